// The report's "Optimisation" section, in the report of an optimum: the
// starting and the optimal design side by side (the varied inputs with their
// ranges, the objective, every stress with its allowable and reserve factors), what
// holds the optimum where it is, and the chart of the optimiser's run.
#pragma once

#include <ostream>

#include "analysis/optimize.h"
#include "analysis/units.h"

namespace firtree::report {

struct OptimizeReport {
  analysis::OptimizeSettings settings;
  analysis::OptimizeResult result;
};

// units: those of the inputs and stresses shown (SI by default).
void WriteOptimizeSection(const OptimizeReport& report, char mark, std::ostream& out,
                          const analysis::OutputUnits& units = {});

}  // namespace firtree::report
