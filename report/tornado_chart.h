// The tornado chart of a sensitivity table: for one stress, the inputs that
// move it most, each as two bars, the % change of the stress when the input
// rises 1 % (dark) and falls 1 % (light), largest at the top. An inline SVG
// element for the report.
#pragma once

#include <cstddef>
#include <ostream>

#include "analysis/sensitivity.h"

namespace firtree::report {

inline constexpr std::size_t kTornadoBars = 8;

void WriteTornadoChart(const analysis::SensitivityTable& table, std::size_t stress, char mark,
                       std::ostream& out);

}  // namespace firtree::report
