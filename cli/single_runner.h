// Runs one design given as NAME=TEXT assignments and writes its nine results.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/study_types.h"
#include "cli/output_options.h"
#include "report/report_optimize.h"

namespace firtree::cli {

// Inputs not assigned keep their default texts. Writes the results to out and
// returns 0, or kOverAllowable (3) when a stress is over its given
// allowable; on a failure writes its message to err, exactly as the window
// shows it, writes nothing to out and returns 1. Before either, a warning on
// err for each root condition the design breaks (analysis/root_conditions.h),
// judged as far as the calculation got; JSON output lists them as "checks". With reportPath, also
// writes the calculation report there, for a failed design too; a report that cannot be written
// returns 2.
int RunSingleDesign(const std::vector<analysis::InputAssignment>& assignments,
                    const OutputOptions& options, std::ostream& out, std::ostream& err,
                    const std::optional<std::string>& reportPath = std::nullopt);

// Writes the calculation report of the design of the assignments to path (a
// failed design's too), with the sensitivity section and, when given, the
// optimisation section; false, with the reason on err, when the file cannot be
// written.
bool WriteDesignReport(const std::vector<analysis::InputAssignment>& assignments,
                       const OutputOptions& options, const std::string& path,
                       std::optional<report::OptimizeReport> optimization, std::ostream& err);

}  // namespace firtree::cli
