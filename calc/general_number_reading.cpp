// The general road of the number reading, which takes any number text:
// blanks, a sign, digits of any count around the mark, an exponent of any
// size, blanks.
#include <cmath>
#include <cstdint>

#include "calc/detail/number_reading.h"
#include "calc/detail/number_scanning.h"
#include "calc/detail/powers_of_ten.h"
#include "calc/number_text.h"

namespace firtree::detail {

bool ReadGeneralNumber(std::string_view text, char mark, Extended& value, int powerOfTen) {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  DigitAccumulator digits;
  const char* const integer = p;
  digits.Take(p, end);
  bool tookNumber = p != integer;
  std::int64_t fractionDigits = 0;
  if (p != end && *p == mark) {
    const char* const fraction = ++p;
    tookNumber = true;
    digits.Take(p, end);
    fractionDigits = p - fraction;
  }
  if (!tookNumber) return false;

  const int exponent = TakeExponent(p, end);
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  const Extended accumulator = digits.Value();
  if (std::isinf(accumulator)) return false;

  const std::int64_t decimalExponent = exponent - fractionDigits + powerOfTen;
  Extended magnitude;
  if (decimalExponent == 0) {
    magnitude = accumulator;
  } else if (decimalExponent < 0 && decimalExponent > -32) {
    magnitude = accumulator / kSmallPowersOfTen[-decimalExponent];
  } else {
    const int n = decimalExponent < -kScaleLimit ? -kScaleLimit : static_cast<int>(decimalExponent);
    magnitude = ScaleByPowerOfTen(accumulator, n);
    if (std::isinf(magnitude) || std::isnan(magnitude)) return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace firtree::detail
