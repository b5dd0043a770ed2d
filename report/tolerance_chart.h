// The chart of a tolerance study: one histogram per stress of the Monte Carlo
// samples, in MPa, its bars on a count axis (samples per bin), with the corner
// method's extremes as dotted lines and the allowable, where given, as a
// dashed red line; the heading gives each tolerance in its input's unit. One
// self-contained SVG file, laid out with the font's measured widths.
#pragma once

#include <ostream>

#include "analysis/tolerance.h"
#include "report/chart_units.h"

namespace firtree::report {

// units: of the axes and the heading (MPa and the inputs' own by default).
void WriteToleranceChart(const analysis::ToleranceRun& study, char mark, std::ostream& out,
                         const ChartUnits& units = {});

}  // namespace firtree::report
