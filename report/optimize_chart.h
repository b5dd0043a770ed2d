// The chart of an optimisation: the objective and the worst reserve factor of
// each design the optimiser asked for in the run that found the optimum, in the
// order it asked, with the optimum's objective and the reserve factor 1 (an allowable
// reached) as dashed lines. One self-contained SVG file.
#pragma once

#include <ostream>

#include "analysis/optimize.h"
#include "report/chart_units.h"

namespace firtree::report {

// The chart as a file of its own (with the XML declaration), or as an <svg>
// element to place in a page.
// units: the objective's (a root force in N, an input in its own unit unless
// units.inputs chooses one).
void WriteOptimizeChart(const analysis::OptimizeSettings& settings,
                        const analysis::OptimizeResult& result, char mark, std::ostream& out,
                        const ChartUnits& units = {});
void WriteOptimizeSvg(const analysis::OptimizeSettings& settings,
                      const analysis::OptimizeResult& result, char mark, std::ostream& out,
                      const ChartUnits& units = {});

}  // namespace firtree::report
