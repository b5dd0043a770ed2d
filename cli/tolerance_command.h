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

namespace firtree::cli {

// The text and CSV outputs (the JSON is the study's output description).
void WriteToleranceText(const analysis::ToleranceRun& study, const OutputOptions& options,
                        std::ostream& out);
void WriteToleranceCsv(const analysis::ToleranceRun& study, const OutputOptions& options,
                       std::ostream& out);

}  // namespace firtree::cli
