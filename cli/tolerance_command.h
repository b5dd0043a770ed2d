// firtree-calc --tolerance NAME=TOL ... [--samples N] [--seed S]
// [--distribution uniform|normal] [--plot FILE.svg] [NAME=TEXT ...]:
// the worst case by corners and the Monte Carlo distribution of every stress,
// as text, CSV (one row per stress) or JSON, and a histogram chart.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/study_types.h"
#include "analysis/tolerance.h"
#include "cli/output_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace firtree::cli {

struct ToleranceRequest {
  std::vector<std::string> tolerances;  // NAME=TOL as given
  std::string samples;                  // empty: the default
  std::string seed;
  std::string distribution;
  bool Requested() const { return !tolerances.empty(); }
};

CLI::Option* AddToleranceOptions(CLI::App& app, ToleranceRequest& request);

// Checks the form NAME=TOL before the decimal mark is known.
std::string CheckToleranceSyntax(std::string_view argument);

// Runs the study and writes it; plotPath receives the histograms. Returns 0;
// 1 when an input text is no number; 2 for a usage error (negative
// tolerance, an input toleranced twice, bad sample count or seed) or a chart
// that cannot be written.
int RunTolerance(const ToleranceRequest& request,
                 const std::vector<analysis::InputAssignment>& assignments,
                 const OutputOptions& options, const std::optional<std::string>& plotPath,
                 std::ostream& out, std::ostream& err);

void WriteToleranceText(const analysis::ToleranceStudy& study, const OutputOptions& options,
                        std::ostream& out);
void WriteToleranceCsv(const analysis::ToleranceStudy& study, const OutputOptions& options,
                       std::ostream& out);
void WriteToleranceJson(const analysis::ToleranceStudy& study, std::ostream& out);

}  // namespace firtree::cli
