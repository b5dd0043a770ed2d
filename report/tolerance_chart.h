// The chart of a tolerance study: one histogram per stress of the Monte Carlo
// samples, in MPa, with the corner method's extremes as dotted lines and the
// allowable, where given, as a dashed red line. One self-contained SVG file.
#pragma once

#include <ostream>

#include "analysis/tolerance.h"

namespace firtree::report {

void WriteToleranceChart(const analysis::ToleranceRun& study, char mark, std::ostream& out);

}  // namespace firtree::report
