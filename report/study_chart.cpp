/*
 * Formats coordinates and picks round axis ticks for the charts; the step RoundTicks settles on
 * sets how many decimals TickText needs.
 */
#include "report/study_chart.h"

#include <cmath>
#include <cstdio>

namespace firtree::report {

std::string SvgNumber(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::vector<double> RoundTicks(double low, double high, int count) {
  const double raw = (high - low) / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  // Takes the first round step not below raw: 0 to 10 with count 4 gives raw 2.5, hence step 5 and
  // ticks 0, 5 and 10.
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  for (double k = std::floor(low / step); k * step <= high + step * 1e-9; k += 1) {
    if (k * step >= low - step * 1e-9) ticks.push_back(k * step);
  }
  return ticks;
}

std::string TickText(double value, double step, char mark) {
  // The 1e-9 keeps a step such as 0.001 from losing a whole power to rounding in log10.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals,
                std::fabs(value) < step * 1e-6 ? 0.0 : value);
  std::string text = buffer;
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  return text;
}

}  // namespace firtree::report
