// Writing a result as its display text: up to 15 significant digits cut
// from 18, in fixed or scientific notation.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/detail/powers_of_ten.h"
#include "calc/floating_point_mode.h"
#include "calc/number_text.h"
#include "digits/sixteen_digits.h"

namespace firtree {

namespace {

using detail::kSmallPowersOfTen;

// An estimate of k, the integer with 10^(k-1) <= |v| < 10^k, from the binary
// exponent and the significand taken as a straight line between powers of
// two (log2(1+f) >= f, so it errs low, and only within 0.03 decades of a power
// of ten). The caller corrects a miss by one.
int EstimateDecimalExponent(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  int e;
  if (biased == 0) {  // subnormal: normalise the significand
    const int top = 63 - std::countl_zero(fraction);
    e = -1074 + top;
    fraction = (fraction << (52 - top)) & ((std::uint64_t{1} << 52) - 1);
  } else {
    e = biased - 1023;
  }
  const double log2_low = e + static_cast<double>(fraction) * 0x1p-52;
  constexpr double kLog10Of2 = 0.30102999566398119521;  // log10(2): decades per binary octave
  const double decades = log2_low * kLog10Of2;          // |decades| < 400
  int floor = static_cast<int>(decades);                // towards zero
  if (decades < floor) --floor;
  return floor + 1;
}

// Rounds 0 <= x < 2^63 to the nearest integer, ties to even: adding 2^63 puts
// the units digit at the last bit of the 64-bit significand, whose bits are
// then 2^63 + the integer.
std::uint64_t RoundToInteger(Extended x) {
  const Extended stored = x + 0x1p63L;
  std::uint64_t significand;
  std::memcpy(&significand, &stored, sizeof significand);
  return significand - (std::uint64_t{1} << 63);
}

// Writes 10^14 <= d < 10^15 as "0" and its 15 digits into text[0..16), '0'
// into text[16..32); returns how many of the 15 digits remain without the
// zeros at their end.
int WriteFifteenDigits(std::uint64_t d, char (&text)[32]) {
  digits::WriteSixteenDigits(text, d);
  std::memset(text + 16, '0', 16);
  int m = 15;
  for (; d % 10 == 0; d /= 10) --m;
  return m;
}

// Copies 16 bytes: the layout copies digits 16 at a time into the room
// kResultTextCapacity leaves and moves its end by what it keeps.
void CopySixteen(char* to, const char* from) { std::memcpy(to, from, 16); }

// Writes 0.d1d2...dm x 10^k, the m significant digits at the start of the 15
// in digit_text (zeros after the m-th, and 16 readable bytes from any digit
// on), in fixed notation for 1 <= k <= 15, as "0." and -k zeros then the
// digits for -3 <= k <= 0, else in scientific notation.
std::size_t LayOut(bool negative, const char* digit_text, int m, int k, char mark,
                   std::span<char, kResultTextCapacity> out) {
  char* p = out.data();
  if (negative) *p++ = '-';
  if (k >= 1 && k <= 15) {
    CopySixteen(p, digit_text);  // zeros beyond m
    if (m <= k) return static_cast<std::size_t>(p + k - out.data());
    p[k] = mark;
    CopySixteen(p + k + 1, digit_text + k);  // k <= 14 here: ends within out
    return static_cast<std::size_t>(p + m + 1 - out.data());
  }
  if (k >= -3 && k <= 0) {
    std::memcpy(p, "0.000", 5);
    p[1] = mark;
    p += 2 - k;
    CopySixteen(p, digit_text);
    return static_cast<std::size_t>(p + m - out.data());
  }
  *p = digit_text[0];
  if (m > 1) {
    p[1] = mark;
    CopySixteen(p + 2, digit_text + 1);
    p += m + 1;
  } else {
    p += 1;
  }
  *p++ = 'E';
  int e = k - 1;
  if (e < 0) {
    *p++ = '-';
    e = -e;
  }
  if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
  if (e >= 10) *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  return static_cast<std::size_t>(p - out.data());
}

std::size_t CopyText(std::string_view text, std::span<char, kResultTextCapacity> out) {
  std::memcpy(out.data(), text.data(), text.size());
  return text.size();
}

constexpr std::uint64_t kEighteenDigits = 1000000000000000000u;  // 10^18

// N, the integer nearest |value| * 10^(18 - k) in extended, ties to even, with
// k corrected until N lies in [10^17, 10^18] (k comes in as the estimate).
std::uint64_t EighteenDigitsInExtended(double value, int& k) {
  const Extended magnitude = std::fabs(static_cast<Extended>(value));
  FormattingMode mode;
  // The estimate may miss k by one near a power of ten; N then lands a
  // factor of ten outside [10^17, 10^18] and k is moved towards it.
  for (int attempt = 0;; ++attempt) {
    const int n10 = 18 - k;  // ScaleByPowerOfTen's single step, inline
    const Extended scaled = n10 > 0 && n10 < 32    ? magnitude * kSmallPowersOfTen[n10]
                            : n10 < 0 && n10 > -32 ? magnitude / kSmallPowersOfTen[-n10]
                                                   : ScaleByPowerOfTen(magnitude, n10);
    if (scaled > 1e18L + 0.5L && attempt < 3) {
      ++k;
    } else if (scaled < 1e17L - 0.5L && attempt < 3) {
      --k;
    } else {
      return RoundToInteger(scaled);
    }
  }
}

// The display text of a finite non-zero value from its N and k, in a unit of
// 10^powerOfTen: the digits are cut from N alone, then the mark is moved.
inline std::size_t LayOutEighteenDigits(bool negative, std::uint64_t n, int k, char mark,
                                        std::span<char, kResultTextCapacity> out, int powerOfTen) {
  if (n == kEighteenDigits) {
    n /= 10;
    ++k;
  }
  // The cut to 15 digits looks at N alone: digits 16 to 18 of 500 or more
  // round up.
  std::uint64_t digits = n / 1000;
  if (n % 1000 >= 500) ++digits;
  if (digits == 1000000000000000u) {
    digits = 100000000000000u;
    ++k;
  }
  char digit_text[32];
  const int m = WriteFifteenDigits(digits, digit_text);
  return LayOut(negative, digit_text + 1, m, k - powerOfTen, mark, out);
}

// The texts that are no digits; false for a finite non-zero value.
bool SpecialText(double value, std::span<char, kResultTextCapacity> out, std::size_t& size) {
  if (std::isnan(value)) {
    size = CopyText("NAN", out);
  } else if (std::isinf(value)) {
    size = CopyText(value < 0 ? "-INF" : "INF", out);
  } else if (value == 0) {
    size = CopyText("0", out);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::size_t FormatResultValue(double value, char mark, std::span<char, kResultTextCapacity> out,
                              int powerOfTen) {
  std::size_t size;
  if (SpecialText(value, out, size)) return size;
  int k = EstimateDecimalExponent(value);
  const std::uint64_t n = EighteenDigitsInExtended(value, k);
  return LayOutEighteenDigits(std::signbit(value), n, k, mark, out, powerOfTen);
}

std::string FormatResultValue(double value, char mark, int powerOfTen) {
  std::array<char, kResultTextCapacity> text;
  return std::string(text.data(), FormatResultValue(value, mark, text, powerOfTen));
}

}  // namespace firtree
