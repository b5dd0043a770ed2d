// Drawing helpers of the study charts (tolerance histograms, tornado).
#pragma once

#include <string>
#include <vector>

namespace firtree::report {

// A coordinate for SVG: at most two decimals, "." as the mark.
std::string SvgNumber(double value);

// About `count` round ticks (1, 2 or 5 times a power of ten) covering
// [low, high]; low < high.
std::vector<double> RoundTicks(double low, double high, int count);

// A tick's label with as many decimals as the tick step needs and the mark.
std::string TickText(double value, double step, char mark);

// Linear map of [from, to] onto [a, b].
struct LinearScale {
  double from, to, a, b;
  double operator()(double v) const { return a + (v - from) / (to - from) * (b - a); }
};

}  // namespace firtree::report
