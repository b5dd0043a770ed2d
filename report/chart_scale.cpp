#include "report/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/text_metrics.h"

namespace firtree::report {

namespace {

// The smallest of 1, 2, 5 or 10 times a power of ten that divides the range
// into at most about `count` steps.
double RoundStep(double low, double high, int count) {
  const double raw = (high - low) / std::max(1, count);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (power * factor >= raw) return power * factor;
  }
  return power * 10;
}

// The ticks k * step for k from first to last (a value within a billionth of
// a step of zero is zero).
Ticks Multiples(double first, double last, double step) {
  Ticks ticks{{}, step};
  for (double k = first; k <= last && ticks.values.size() < 64; k += 1) {
    const double tick = k * step;
    ticks.values.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
  }
  return ticks;
}

}  // namespace

void WidenEmpty(double& low, double& high) {
  if (!(high > low)) {
    const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
}

std::pair<double, double> PaddedRange(double low, double high) {
  if (!(high > low)) {
    const double half = std::max(std::fabs(low) * 1e-3, 1e-9);
    low -= half;
    high += half;
  }
  const double pad = (high - low) * 0.05;
  return {low - pad, high + pad};
}

Ticks TicksAround(double low, double high, int count) {
  WidenEmpty(low, high);
  const double step = RoundStep(low, high, count);
  return Multiples(std::floor(low / step + 1e-9), std::ceil(high / step - 1e-9), step);
}

Ticks TicksWithin(double low, double high, int count) {
  WidenEmpty(low, high);
  const double step = RoundStep(low, high, count);
  return Multiples(std::ceil(low / step - 1e-9), std::floor(high / step + 1e-9), step);
}

std::string TickText(double value, double step, char mark) {
  char buffer[48];
  const double magnitude = std::max(std::fabs(value), std::fabs(step));
  if (magnitude >= 1e7 || step < 1e-5) {
    const int needed = static_cast<int>(std::floor(std::log10(magnitude) + 1e-9) -
                                        std::floor(std::log10(step) + 1e-9)) +
                       1;
    std::snprintf(buffer, sizeof buffer, "%.*g", std::clamp(needed, 3, 17), value);
  } else {
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  }
  std::string text(buffer);
  std::replace(text.begin(), text.end(), '.', mark);
  return WithMinusSigns(text);
}

}  // namespace firtree::report
