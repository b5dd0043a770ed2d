// The axes of every chart: a linear scale from values to drawing units, round
// ticks (1, 2 or 5 times a power of ten) and their labels.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace firtree::report {

// Linear map of [from, to] onto [a, b].
struct LinearScale {
  double from, to, a, b;
  double operator()(double v) const { return a + (v - from) / (to - from) * (b - a); }
};

// A range of one value (low >= high) widened by 10 % of the value on each
// side, or to -1..1 around zero.
void WidenEmpty(double& low, double& high);

// The range [low, high] widened by 5 % on each side, a single value first
// by a thousandth of it (at least 1e-9): for a chart whose axis ends are
// not ticks.
std::pair<double, double> PaddedRange(double low, double high);

// Ticks k * step, step 1, 2 or 5 times a power of ten chosen for about
// `count` of them over the range.
struct Ticks {
  std::vector<double> values;  // ascending; at most 64
  double step = 1;
};

// Ticks covering [low, high]: the first at or below low, the last at or
// above high, so that they can be the axis's ends; a range of one value is
// widened first (WidenEmpty).
Ticks TicksAround(double low, double high, int count);

// Ticks inside [low, high] (low < high), for an axis whose ends are fixed.
Ticks TicksWithin(double low, double high, int count);

// A tick's label, with the decimal mark and the minus sign U+2212: as few
// decimals as the step needs.
// Large values and fine steps are written with as many significant digits as
// tell two neighbouring ticks apart (at least 3): for ticks 1.0000012 and
// 1.0000014, 8 digits, not "1" twice.
std::string TickText(double value, double step, char mark);

}  // namespace firtree::report
