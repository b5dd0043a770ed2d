#include "formats/shortest_double.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "digits/sixteen_digits.h"
#include "formats/shortest_double_table.h"

namespace firtree::formats {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kSignificandBits = 52;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kSignificandBits) - 1;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kSignificandBits;
constexpr int kExponentBias = 1075;  // a normal double is c * 2^(e - 1075)
constexpr int kSubnormalExponent = -1074;

// floor(q log10 2), floor(q log10 2 + log10 3/4) and floor(e log2 10) by a
// multiplication and a shift: exact for |q|, |e| up to 1,100 (a test checks
// the range the writer uses).
int FloorLog10OfPowerOf2(int q) { return (q * 1262611) >> 22; }
int FloorLog10OfThreeQuartersOfPowerOf2(int q) { return (q * 1262611 - 524032) >> 22; }
int FloorLog2OfPowerOf10(int e) { return (e * 1741647) >> 19; }

// g * x / 2^128 rounded to odd: its integer part, with the lowest bit set
// when the 64 bits below it are not all zero. The lowest 64 bits of the
// 192-bit product are left out: g is above the power of ten it stands for by
// less than 1, so they hold the approximation's excess (below x < 2^61) and
// an exact product's fraction would otherwise look like a fraction; and a
// scaled double that is not a whole number is farther than 2^-64 from one,
// so its fraction shows in the 64 bits kept.
std::uint64_t ScaledRoundedToOdd(const shortest_double::PowerOfTen& g, std::uint64_t x) {
  const auto lowTop = static_cast<std::uint64_t>((static_cast<Wide>(g.low) * x) >> 64);
  const Wide kept = static_cast<Wide>(g.high) * x + lowTop;
  const auto integer = static_cast<std::uint64_t>(kept >> 64);
  return integer | static_cast<std::uint64_t>(static_cast<std::uint64_t>(kept) != 0);
}

DecimalDouble WithoutTrailingZeros(std::uint64_t digits, int exponent) {
  while (digits % 100 == 0) {
    digits /= 100;
    exponent += 2;
  }
  if (digits % 10 == 0) {
    digits /= 10;
    exponent += 1;
  }
  return {digits, exponent};
}

// The digits of a positive finite double c * 2^q.
DecimalDouble Shortest(std::uint64_t c, int q, bool nearerBelow) {
  // In units of 2^(q - 2): the value 4c, and the bounds of the interval of
  // reals that round to it, halfway to each neighbour. The lower neighbour
  // is half as far as the upper one at a power of two above the subnormals.
  // The bounds belong to the interval when c is even (ties go to even).
  const std::uint64_t middle = c << 2;
  const std::uint64_t upper = middle + 2;
  std::uint64_t lower;
  int k;  // the power of ten the interval's width is scaled by: 1 <= width < 10
  if (nearerBelow) {
    lower = middle - 1;
    k = FloorLog10OfThreeQuartersOfPowerOf2(q);
  } else {
    lower = middle - 2;
    k = FloorLog10OfPowerOf2(q);
  }
  const std::uint64_t open = c & 1;  // 1 when the bounds are outside

  // x * 2^(q-2) * 10^-k = (x << shift) * g / 2^128 with 2 <= shift <= 6.
  const shortest_double::PowerOfTen& g =
      shortest_double::kPowersOfTen[-k - shortest_double::kSmallestPowerOfTen];
  const int shift = q + FloorLog2OfPowerOf10(-k) + 2;
  // Four times the scaled values, rounded to odd: comparing them with four
  // times an integer is exact.
  const std::uint64_t value4 = ScaledRoundedToOdd(g, middle << shift);
  const std::uint64_t lower4 = ScaledRoundedToOdd(g, lower << shift) + open;
  const std::uint64_t upper4 = ScaledRoundedToOdd(g, upper << shift) - open;
  const std::uint64_t s = value4 >> 2;

  // One digit fewer: the interval, narrower than 10, holds at most one
  // multiple of ten.
  const std::uint64_t tens = s / 10;
  const bool tensIn = lower4 <= tens * 40;
  const bool nextTensIn = (tens + 1) * 40 <= upper4;
  if (tensIn != nextTensIn) return WithoutTrailingZeros(tensIn ? tens : tens + 1, k + 1);

  // At this scale s or s + 1, whichever lies inside, or the nearer if both
  // do (at least one does: the interval is at least 1 wide), ties to even.
  // Neither is a multiple of ten here: that one would have been taken above.
  const bool sIn = lower4 <= s * 4;
  const bool nextIn = (s + 1) * 4 <= upper4;
  if (sIn != nextIn) return {sIn ? s : s + 1, k};
  const std::uint64_t half4 = s * 4 + 2;
  return {value4 < half4 || (value4 == half4 && (s & 1) == 0) ? s : s + 1, k};
}

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The exponent of scientific text: e+05, e-308.
char* WriteExponent(char* out, int exponent) {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
  }
  std::memcpy(out, kDigitPairs + 2 * (magnitude % 100), 2);
  return out + 2;
}

// The digits d1 d2 ... dn as "d1.d2...dn" ("d1" alone when n is 1).
char* WriteWithPointAfterFirst(char* out, std::uint64_t digits, int count) {
  WriteDecimalDigits(out + 1, digits, count);
  out[0] = out[1];
  if (count == 1) return out + 1;
  out[1] = '.';
  return out + count + 1;
}

}  // namespace

DecimalDouble ShortestDecimal(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> kSignificandBits) & 0x7FF);
  const std::uint64_t fraction = bits & kFractionMask;
  if (biased == 0) {
    if (fraction == 0) return {0, 0};
    return Shortest(fraction, kSubnormalExponent, false);
  }
  const std::uint64_t c = fraction | kHiddenBit;
  const int q = biased - kExponentBias;
  // A whole number below 2^53: its neighbours are at most 1 away, so no
  // other integer, and no shorter text, reads back as it.
  if (q <= 0 && q > -kSignificandBits - 1) {
    const std::uint64_t whole = c >> -q;
    if (whole << -q == c) return WithoutTrailingZeros(whole, 0);
  }
  return Shortest(c, q, fraction == 0 && biased > 1);
}

int DecimalDigitCount(std::uint64_t value) {
  // log10 2 ~ 1233 / 4096 estimates the count from the bit width, at most
  // one short.
  const int estimate = (std::bit_width(value | 1) * 1233) >> 12;
  return estimate + ((value | 1) >= digits::kPowersOfTen[estimate] ? 1 : 0);
}

char* WriteDecimalDigits(char* out, std::uint64_t value, int count) {
  if (count == 17) {  // the longest shortest digits: one, then sixteen
    const std::uint64_t first = value / digits::kSixteenDigits;
    out[0] = static_cast<char>('0' + first);
    digits::WriteSixteenDigits(out + 1, value - first * digits::kSixteenDigits);
    return out + 17;
  }
  if (count > 8 && count <= 16) {  // sixteen with leading zeros, the last count of them copied
    std::array<char, 16> sixteen;
    digits::WriteSixteenDigits(sixteen.data(), value);
    std::memcpy(out, sixteen.data() + 16 - count, 8);
    std::memcpy(out + count - 8, sixteen.data() + 8, 8);
    return out + count;
  }
  char* p = out + count;
  std::uint64_t rest = value;
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * rest, 2);
  } else {
    p[-1] = static_cast<char>('0' + rest);
  }
  return out + count;
}

char* WriteScientificDigits(char* out, std::uint64_t digits, int count, int exponent) {
  return WriteExponent(WriteWithPointAfterFirst(out, digits, count), exponent);
}

char* WriteShortestScientific(char* out, double value) {
  if (std::signbit(value)) *out++ = '-';
  const DecimalDouble decimal = ShortestDecimal(value);
  const int count = DecimalDigitCount(decimal.digits);
  return WriteScientificDigits(out, decimal.digits, count, decimal.exponent + count - 1);
}

char* WriteShortest(char* out, double value) {
  if (std::signbit(value)) *out++ = '-';
  const DecimalDouble decimal = ShortestDecimal(value);
  const int count = DecimalDigitCount(decimal.digits);
  // value = 0.d1...dn * 10^point.
  const int point = decimal.exponent + count;
  const int scientificExponent = point - 1;
  const int magnitude = scientificExponent < 0 ? -scientificExponent : scientificExponent;
  const int scientificSize = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
  int fixedSize;
  if (point >= count) {
    fixedSize = point;  // digits and zeros
  } else if (point > 0) {
    fixedSize = count + 1;  // a point among the digits
  } else {
    fixedSize = 2 - point + count;  // "0.", zeros, digits
  }
  if (fixedSize > scientificSize) {
    return WriteScientificDigits(out, decimal.digits, count, scientificExponent);
  }
  if (point >= count) {
    // Beyond 2^53 the fixed form shows the double's own digits, which the
    // shortest ones need not be: std::to_chars writes those.
    if (point > 16) {
      return std::to_chars(out, out + kShortestTextCapacity - 1, std::fabs(value)).ptr;
    }
    out = WriteDecimalDigits(out, decimal.digits, count);
    std::memset(out, '0', static_cast<std::size_t>(point - count));
    return out + (point - count);
  }
  if (point > 0) {
    WriteDecimalDigits(out + 1, decimal.digits, count);
    std::memmove(out, out + 1, static_cast<std::size_t>(point));
    out[point] = '.';
    return out + count + 1;
  }
  out[0] = '0';
  out[1] = '.';
  std::memset(out + 2, '0', static_cast<std::size_t>(-point));
  return WriteDecimalDigits(out + 2 - point, decimal.digits, count);
}

}  // namespace firtree::formats
