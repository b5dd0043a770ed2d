// What the study commands share: the design they start from, input arguments
// split into name and text, and settings problems as usage problems. Number
// texts and plurals for people are in formats/plain_text.h.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/design_texts.h"
#include "analysis/settings_error.h"
#include "analysis/study_types.h"
#include "formats/plain_text.h"

namespace firtree::cli {

// The design of the assignments; inputs not given take their default values.
analysis::TextDesign StudyDesign(const std::vector<analysis::InputAssignment>& assignments,
                                 char mark);

// Writes the failure of a design's text, naming its input ("firtree-calc:
// input B2: '0,15' is not a valid floating point value"); returns
// kDesignFailed.
int ReportTextFailure(const analysis::InputFailure& failure, std::ostream& err);

// NAME=REST split at the first '='; the name must be an input's.
// Returns the problem, or an empty string.
std::string SplitInputArgument(std::string_view argument, std::string_view form,
                               const InputField** field, std::string_view* rest);

// The form NAME=FROM:TO of --solve and --vary: an input's name and one ':'.
// Returns the problem, or an empty string.
std::string CheckRangeArgument(std::string_view argument);

// The help of --seed, with the seeds' range and default.
std::string SeedHelp();

// The seed of --seed's text; the usage problem of a text that is no whole
// number within the seeds' range, or "".
std::string ReadSeed(std::string_view text, std::uint64_t& seed);

// One input's text as an argument gives it (a unit of its quantity allowed),
// read with the decimal mark into value; returns the problem as firtree-calc
// names the text that fails ("'x' is not a valid floating point value"), or "".
std::string ReadInputText(const InputField& field, std::string_view text, char mark, double& value);

// NAME=FROM:TO of --solve and --vary, read with the decimal mark.
struct RangeArgument {
  const InputField* field = nullptr;
  // FROM and TO as given; one given with a unit as its value's text in the
  // input's own unit ("500mm" as "0.5").
  std::string fromText;
  std::string toText;
  double from = 0;
  double to = 0;
};

// Reads the argument of `option` ("--solve", "--vary") into range; returns
// the usage problem, or "".
std::string ReadRangeArgument(std::string_view option, std::string_view argument, char mark,
                              RangeArgument& range);

// Where a study's settings came from on the command line: its option, its
// argument where it takes one, and the arguments of a setting of several
// entries (--tolerance's).
struct SettingWords {
  std::string_view study;            // "--solve", "--tolerance", "--optimize", ...
  std::string_view argument;         // "B2=0.5:0.05", or ""
  std::vector<std::string> entries;  // the entries' arguments as given, by item()
};

// A study's settings problem as a usage problem, after the option that gave
// the setting: "--samples must be from 0 to 1,000,000, not -1",
// "--tolerance e1=-1: a tolerance is ...", "--solve B2=0.5:0.05: FROM must be
// less than TO", "--optimize: no input to vary is given".
std::string UsageProblem(const analysis::SettingsError& error, const SettingWords& words);

}  // namespace firtree::cli
