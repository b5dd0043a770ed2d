// A study's setting outside its rules. Every study checks its settings in one
// function that throws this, and the faces report it as a usage error
// (firtree-calc, status 2) or a ValueError (Python). How the message reads
// depends on the setting, so that each face puts its own names in front:
//
//   kind of setting                what()                          a face writes
//   a value (samples, seed,        "must be from 0 to 1,000,000,   "--samples must ...",
//   distribution, step, jobs,       not 1,000,001"                 "samples must ..."
//   scan points, input)
//   one entry of a list            "a tolerance is a half-width    "--tolerance e1=-1: a ...",
//   (a tolerance: item())           without sign, ..."             "tolerance of 'e1': a ..."
//   the study as a whole           "needs at least one allowable"  "--solve needs ...",
//   (kAllowables, kTolerances                                      "solve() needs ..."
//   without item())
//   the range (kRange)             "FROM must be less than TO"     "--solve B2=1:0: FROM ...",
//                                                                  with its own names of the ends
//   one allowable (kAllowable)     a whole sentence                as it is
//   the optimiser's (kVary,        a whole sentence                "--optimize: no input ...",
//   kObjective, kStarts,           ("no input to vary is given")   as it is
//   kEvaluations,
//   kOptimizeAllowables)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace firtree::analysis {

enum class Setting : std::uint8_t {
  kInput,               // the input a study is about (solve)
  kRange,               // FROM and TO of an input
  kAllowables,          // the allowable stresses as a whole
  kAllowable,           // one allowable stress
  kTolerances,          // the half-widths; item() says which
  kSamples,             // Monte Carlo samples
  kSeed,                // the seed of the Monte Carlo samples or the optimiser's starts
  kDistribution,        // Monte Carlo distribution
  kStep,                // the sensitivity's relative step
  kJobs,                // worker threads
  kScanPoints,          // the solve's scan
  kVary,                // the optimiser's inputs and their ranges
  kObjective,           // the optimiser's objective and its sense
  kStarts,              // the optimiser's starts
  kEvaluations,         // the optimiser's evaluations per start
  kOptimizeAllowables,  // the optimiser's allowables as a whole
};

// Whether the problem of a setting is a whole sentence that every face writes
// as it is (after the option's words on the command line).
bool IsWholeSentence(Setting setting);

class SettingsError : public std::invalid_argument {
 public:
  SettingsError(Setting setting, const std::string& problem,
                std::optional<std::size_t> item = std::nullopt)
      : std::invalid_argument(problem), setting_(setting), item_(item) {}

  Setting setting() const { return setting_; }
  // For a setting of several entries (the tolerances): the entry's index.
  std::optional<std::size_t> item() const { return item_; }

 private:
  Setting setting_;
  std::optional<std::size_t> item_;
};

// A whole number as the messages and help write it: "1,000,000".
std::string WholeNumberText(unsigned long long n);

// A number in a message: its display text, or nan, inf, -inf.
std::string NumberText(double x);

// The problem of a whole number outside low..high: "must be from 0 to
// 1,000,000, not 1,000,001" ("" inside).
std::string WholeNumberProblem(long long value, long long low, long long high);

}  // namespace firtree::analysis
