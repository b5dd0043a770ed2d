#include "analysis/settings_error.h"

#include <cmath>

#include "calc/number_text.h"

namespace firtree::analysis {

bool IsWholeSentence(Setting setting) {
  switch (setting) {
    case Setting::kAllowable:
    case Setting::kVary:
    case Setting::kObjective:
    case Setting::kStarts:
    case Setting::kEvaluations:
    case Setting::kOptimizeAllowables: return true;
    default: return false;
  }
}

std::string WholeNumberText(unsigned long long n) {
  const std::string digits = std::to_string(n);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string NumberText(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return FormatResultValue(x, '.');
}

std::string WholeNumberProblem(long long value, long long low, long long high) {
  if (value >= low && value <= high) return {};
  auto text = [](long long n) {
    std::string out(n < 0 ? "-" : "");
    out += WholeNumberText(n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                 : static_cast<unsigned long long>(n));
    return out;
  };
  return "must be from " + text(low) + " to " + text(high) + ", not " + text(value);
}

}  // namespace firtree::analysis
