// firtree-calc --optimize OBJECTIVE --vary NAME=FROM:TO ... --allow NAME=PASCALS
// ... [NAME=TEXT ...]: the design within the ranges with the best objective
// that holds every given allowable; as text, CSV or JSON, with the chart of
// the optimiser's run (--plot) and the report of the optimum (--report).
#pragma once

#include <ostream>

#include "analysis/optimize.h"
#include "cli/output_options.h"

namespace firtree::cli {

// One run of the optimisation: its settings and what was found.
struct OptimizeStudy {
  analysis::OptimizeSettings settings;
  analysis::OptimizeResult result;
};

void WriteOptimizeText(const OptimizeStudy& study, const OutputOptions& options, std::ostream& out);
void WriteOptimizeCsv(const OptimizeStudy& study, const OutputOptions& options, std::ostream& out);
void WriteOptimizeJson(const OptimizeStudy& study, const OutputOptions& options, std::ostream& out);

}  // namespace firtree::cli
