// A kind of run chosen by an option of its own: the sweep, and the design
// studies. Each lives in its own file and is listed once in MakeStudies
// (cli/study.cpp); the command line adds its options, checks them once the
// common options are read, and runs the one the user chose.
//
// Adding a study: a class like SweepStudy (cli/sweep_runner.cpp) in a new
// file, and its line in MakeStudies.
#pragma once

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
};

class Study {
 public:
  virtual ~Study() = default;

  // Adds the study's options to app; returns the option that chooses it.
  virtual CLI::Option* AddOptions(CLI::App& app) = 0;
  // Whether the arguments chose this study (its option was given).
  virtual bool Chosen() const = 0;
  // Whether the study draws a chart with --plot.
  virtual bool TakesPlot() const { return false; }
  // Whether the study writes the calculation report of a design with --report.
  virtual bool TakesReport() const { return false; }
  // Whether the study writes one row per design, as a batch does (csv by
  // default, no text table); the others write text unless told otherwise.
  virtual bool WritesRows() const { return false; }
  // Checks the study's options against the common ones; returns the usage
  // problem, or "". Called only for the chosen study.
  virtual std::string Validate(const CommonRun& run) = 0;
  // Runs the study; returns the exit status.
  virtual int Run(const CommonRun& run, std::ostream& out, std::ostream& err) = 0;
};

// Every study, in the order of their options in --help.
std::vector<std::unique_ptr<Study>> MakeStudies();

// The studies, each defined beside its presentation.
std::unique_ptr<Study> MakeSweepStudy();
std::unique_ptr<Study> MakeSensitivityStudy();
std::unique_ptr<Study> MakeToleranceStudy();
std::unique_ptr<Study> MakeSolveStudy();
std::unique_ptr<Study> MakeOptimizeStudy();

}  // namespace firtree::cli
