// The commands of firtree-calc that run a study, each chosen by an option of
// its own: the sweep and the design studies. Each lives in its own file and is
// listed once in MakeStudyCommands (cli/study.cpp).
//
// Every study command has one lifecycle: the command line adds its options,
// then calls Validate once the common options are read, which checks
// everything (the study's settings through the study's own validation in
// analysis/) and returns a usage problem (status 2); then Run, which only
// runs and presents.
//
// Adding a study: its settings, validation, result and output in analysis/,
// a class like SolveCommand (cli/solve_command.cpp) in a new file, and its
// line in MakeStudyCommands. See docs of the study layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/study_types.h"
#include "cli/output_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace firtree::cli {

// What every kind of run shares once the arguments are checked.
struct CommonRun {
  OutputOptions options;
  std::vector<analysis::InputAssignment> assignments;  // NAME=TEXT, in the order given
  std::optional<std::string> plotPath;                 // --plot, for the studies that draw a chart
  std::optional<std::string> reportPath;  // --report, for the studies that report a design
  std::optional<std::uint64_t> seed;      // --seed, for the studies that draw random numbers
  std::vector<std::string> grid;          // --grid NAME=STEP as given, for the studies on a grid
};

class StudyCommand {
 public:
  virtual ~StudyCommand() = default;

  // Adds the study's options to app; returns the option that chooses it.
  virtual CLI::Option* AddOptions(CLI::App& app) = 0;
  // Whether the arguments chose this study (its option was given).
  virtual bool Chosen() const = 0;
  // Whether the study draws a chart with --plot.
  virtual bool TakesPlot() const { return false; }
  // Whether the study writes the calculation report of a design with --report.
  virtual bool TakesReport() const { return false; }
  // Whether the study draws seeded random numbers and takes --seed.
  virtual bool TakesSeed() const { return false; }
  // Whether the study's answer can be put on a grid with --grid.
  virtual bool TakesGrid() const { return false; }
  // Whether the study writes one row per design, as a batch does (csv by
  // default, no text table); the others write text unless told otherwise.
  virtual bool WritesRows() const { return false; }
  // Checks everything the run needs; returns the usage problem, or "".
  // Called only for the chosen study, once, before Run.
  virtual std::string Validate(const CommonRun& run) = 0;
  // Runs the validated study and writes it; returns the exit status
  // (cli/exit_status.h).
  virtual int Run(const CommonRun& run, std::ostream& out, std::ostream& err) = 0;
};

// Every study command, in the order of their options in --help.
std::vector<std::unique_ptr<StudyCommand>> MakeStudyCommands();

// The commands, each defined beside its presentation.
std::unique_ptr<StudyCommand> MakeSweepCommand();
std::unique_ptr<StudyCommand> MakeSensitivityCommand();
std::unique_ptr<StudyCommand> MakeToleranceCommand();
std::unique_ptr<StudyCommand> MakeSolveCommand();
std::unique_ptr<StudyCommand> MakeOptimizeCommand();

}  // namespace firtree::cli
