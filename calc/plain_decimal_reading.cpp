// The short road of the number reading: a sign, at most 19 digits around the
// mark and a short exponent, read as one exact integer scaled once.
#include <cstdint>

#include "calc/detail/number_reading.h"
#include "calc/detail/number_scanning.h"
#include "calc/detail/powers_of_ten.h"

namespace firtree::detail {

// The digits are an exact integer and 10^|e| an exact extended value
// (kSmallPowersOfTen up to 10^27), so one rounded multiplication or division
// gives the correctly rounded value.
bool ReadPlainDecimal(std::string_view text, char mark, Extended& value, int powerOfTen) {
  if (mark == ' ') return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const first = p;
  std::uint64_t digits = 0;
  p = TakeDigits(p, end, digits);
  std::ptrdiff_t count = p - first;
  int exponent = 0;
  if (p != end && *p == mark) {
    const char* const fraction = ++p;
    p = TakeDigits(p, end, digits);
    count += p - fraction;
    if (count > 19) return false;
    exponent = -static_cast<int>(p - fraction);
  }
  if (count == 0 || count > 19) return false;
  if (p != end && !TakeShortExponent(p, end, exponent)) return false;
  exponent += powerOfTen;
  if (p != end || exponent < -27 || exponent > 27) return false;

  const Extended exact = static_cast<Extended>(digits);
  const Extended magnitude =
      exponent < 0 ? exact / kSmallPowersOfTen[-exponent] : exact * kSmallPowersOfTen[exponent];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace firtree::detail
