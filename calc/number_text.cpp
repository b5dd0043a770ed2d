#include "calc/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "calc/errors.h"
#include "calc/floating_point_mode.h"

namespace firtree {

char DecimalMark = '.';

char LocaleDecimalMark() {
  // A locale object of our own: the process's C locale stays as it is.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  char mark = '.';
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') mark = radix[0];
  freelocale(loc);
  return mark;
}

std::string_view DecimalMarkProblem(std::string_view mark) {
  if (mark.size() != 1) return "must be one character";
  const char c = mark[0];
  if (c < '!' || c > '~' || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' ||
      c == 'E') {
    return "must be a printable ASCII character other than a digit, a sign or E";
  }
  return {};
}

void LoadDecimalMark() { DecimalMark = LocaleDecimalMark(); }

namespace {

// Powers of ten for ScaleByPowerOfTen. Each entry is the decimal literal of its
// power, which the compiler rounds to the nearest extended value; 10^0..10^27
// are exact (10^n = 2^n * 5^n, and 5^27 < 2^64 < 5^28 fits the 64-bit
// significand), the rest are within half a unit in the last place.

// 10^a for a = 0..31.
constexpr Extended kUnits[32] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                 1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
                                 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};

// 10^(32b) for b = 1..15, at index b - 1.
constexpr Extended kThirtyTwos[15] = {1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                      1e192L, 1e224L, 1e256L, 1e288L, 1e320L,
                                      1e352L, 1e384L, 1e416L, 1e448L, 1e480L};

// 10^(512c) for c = 1..9, at index c - 1.
constexpr Extended kFiveTwelves[9] = {1e512L,  1e1024L, 1e1536L, 1e2048L, 1e2560L,
                                      1e3072L, 1e3584L, 1e4096L, 1e4608L};

// n = a + 32b + 512c with a <= 31, b <= 15, c <= 9 reaches at most
// 31 + 32 * 15 + 512 * 9 = 5119; from 5120 on the tables end and scaling up
// gives infinity, scaling down zero.
constexpr int kScaleLimit = 31 + 32 * 15 + 512 * 9 + 1;
static_assert(kScaleLimit == 5120);

// Reading a number text may overflow, divide and lose precision: it runs in
// the calculation's own mode.
using ParsingMode = CalculationMode;

[[noreturn]] void FailInvalidText(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 40);
  message += '\'';
  message += text;
  message += "' is not a valid floating point value";
  throw EConvertError(std::move(message));
}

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
  return static_cast<int>(std::floor(log2_low * kLog10Of2)) + 1;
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

// Writes 0 <= d < 10^15 as exactly 15 digits.
void WriteFifteenDigits(std::uint64_t d, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::uint32_t high = static_cast<std::uint32_t>(d / 100000000u);  // 7 digits
  std::uint32_t low = static_cast<std::uint32_t>(d % 100000000u);   // 8 digits
  for (int i = 14; i >= 8; i -= 2) {
    const std::uint32_t pair = low % 100;
    low /= 100;
    out[i - 1] = kPairs[2 * pair];
    out[i] = kPairs[2 * pair + 1];
  }
  for (int i = 6; i >= 1; i -= 2) {
    const std::uint32_t pair = high % 100;
    high /= 100;
    out[i - 1] = kPairs[2 * pair];
    out[i] = kPairs[2 * pair + 1];
  }
  out[0] = static_cast<char>('0' + high);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an exponent part, "E" or "e", a sign and digits, all optional after
// the letter, from p on; leaves p after what it took. Reading stops right
// after the digit that brings the value to 500.
int ReadExponent(const char*& p, const char* end) {
  int exponent = 0;
  if (p == end || (*p != 'E' && *p != 'e')) return 0;
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  while (p != end && IsDigit(*p) && exponent < 500) {
    exponent = exponent * 10 + (*p - '0');
    ++p;
  }
  return negative ? -exponent : exponent;
}

// Writes 0.d1d2...dm x 10^k, the m significant digits at the start of the 15
// in digit_text (zeros after the m-th), in fixed notation for 1 <= k <= 15,
// as "0." and -k zeros then the digits for -3 <= k <= 0, else in scientific
// notation.
std::size_t LayOut(bool negative, const char* digit_text, int m, int k, char mark,
                   std::span<char, kResultTextCapacity> out) {
  char* p = out.data();
  if (negative) *p++ = '-';
  if (k >= 1 && k <= 15) {
    if (m <= k) {
      std::memcpy(p, digit_text, static_cast<std::size_t>(k));  // zeros beyond m
      p += k;
    } else {
      std::memcpy(p, digit_text, static_cast<std::size_t>(k));
      p += k;
      *p++ = mark;
      std::memcpy(p, digit_text + k, static_cast<std::size_t>(m - k));
      p += m - k;
    }
  } else if (k >= -3 && k <= 0) {
    *p++ = '0';
    *p++ = mark;
    for (int i = 0; i < -k; ++i) *p++ = '0';
    std::memcpy(p, digit_text, static_cast<std::size_t>(m));
    p += m;
  } else {
    *p++ = digit_text[0];
    if (m > 1) {
      *p++ = mark;
      std::memcpy(p, digit_text + 1, static_cast<std::size_t>(m - 1));
      p += m - 1;
    }
    *p++ = 'E';
    int e = k - 1;
    if (e < 0) {
      *p++ = '-';
      e = -e;
    }
    char exponent_text[4];
    int len = 0;
    do {
      exponent_text[len++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e != 0);
    while (len > 0) *p++ = exponent_text[--len];
  }
  return static_cast<std::size_t>(p - out.data());
}

}  // namespace

Extended ScaleByPowerOfTen(Extended x, int n) {
  if (n == 0) return x;
  if (n >= kScaleLimit) {
    if (x == 0 || std::isnan(x)) return x;
    return std::copysign(std::numeric_limits<Extended>::infinity(), x);
  }
  if (n <= -kScaleLimit) return x * 0.0L;
  const bool up = n > 0;
  const unsigned m = static_cast<unsigned>(up ? n : -n);
  const unsigned a = m % 32;
  const unsigned b = (m / 32) % 16;
  const unsigned c = m / 512;
  if (up) {
    if (a != 0) x = x * kUnits[a];
    if (b != 0) x = x * kThirtyTwos[b - 1];
    if (c != 0) x = x * kFiveTwelves[c - 1];
  } else {
    if (a != 0) x = x / kUnits[a];
    if (b != 0) x = x / kThirtyTwos[b - 1];
    if (c != 0) x = x / kFiveTwelves[c - 1];
  }
  return x;
}

Extended ParseInputValue(std::string_view text, char mark) {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // The digits of the number, integer and fraction together, go into one
  // accumulator. Up to 19 digits the extended accumulator is exact, so those
  // are gathered as an integer; later digits continue in extended, one
  // rounded multiplication and one rounded addition per digit.
  constexpr std::uint64_t kExactLimit = 1000000000000000000u;  // 10^18
  std::uint64_t exact = 0;
  Extended accumulator = 0;
  bool in_extended = false;
  bool took_number = false;
  std::int64_t fraction_digits = 0;

  ParsingMode mode;

  auto take_digits = [&](bool fraction) {
    const char* const first = p;
    // The integer part of the accumulator, while it stays exact.
    while (p != end && IsDigit(*p) && exact < kExactLimit) {
      exact = exact * 10 + static_cast<unsigned>(*p - '0');
      ++p;
    }
    if (p != end && IsDigit(*p)) {
      if (!in_extended) {
        accumulator = static_cast<Extended>(exact);
        in_extended = true;
      }
      do {
        accumulator = accumulator * 10.0L;
        accumulator = accumulator + static_cast<Extended>(*p - '0');
        ++p;
      } while (p != end && IsDigit(*p));
    }
    if (fraction) fraction_digits += p - first;
    if (p != first) took_number = true;
  };

  take_digits(false);
  if (p != end && *p == mark) {
    ++p;
    took_number = true;
    take_digits(true);
  }
  if (!took_number) FailInvalidText(text);

  const int exponent = ReadExponent(p, end);
  while (p != end && *p == ' ') ++p;
  if (p != end) FailInvalidText(text);

  if (!in_extended) accumulator = static_cast<Extended>(exact);
  if (std::isinf(accumulator)) FailInvalidText(text);

  const std::int64_t decimal_exponent = exponent - fraction_digits;
  Extended value;
  if (decimal_exponent == 0) {
    value = accumulator;
  } else if (decimal_exponent < 0 && decimal_exponent > -32) {
    value = accumulator / kUnits[-decimal_exponent];  // the common case, inline
  } else {
    const int n =
        decimal_exponent < -kScaleLimit ? -kScaleLimit : static_cast<int>(decimal_exponent);
    value = ScaleByPowerOfTen(accumulator, n);
    if (std::isinf(value) || std::isnan(value)) FailInvalidText(text);
  }
  return negative ? -value : value;
}

Extended ParseInputValue(std::string_view text) { return ParseInputValue(text, DecimalMark); }

namespace {

std::size_t CopyText(std::string_view text, std::span<char, kResultTextCapacity> out) {
  std::memcpy(out.data(), text.data(), text.size());
  return text.size();
}

}  // namespace

std::size_t FormatResultValue(double value, char mark, std::span<char, kResultTextCapacity> out) {
  if (std::isnan(value)) return CopyText("NAN", out);
  if (std::isinf(value)) return CopyText(value < 0 ? "-INF" : "INF", out);
  if (value == 0) return CopyText("0", out);

  const bool negative = std::signbit(value);
  const Extended magnitude = std::fabs(static_cast<Extended>(value));
  std::uint64_t n = 0;
  int k = EstimateDecimalExponent(value);
  {
    FormattingMode mode;
    // The estimate may miss k by one near a power of ten; N then lands a
    // factor of ten outside [10^17, 10^18] and k is moved towards it.
    for (int attempt = 0;; ++attempt) {
      const Extended scaled = ScaleByPowerOfTen(magnitude, 18 - k);
      if (scaled > 1e18L + 0.5L && attempt < 3) {
        ++k;
      } else if (scaled < 1e17L - 0.5L && attempt < 3) {
        --k;
      } else {
        n = RoundToInteger(scaled);
        break;
      }
    }
  }
  if (n == 1000000000000000000u) {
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
  char digit_text[16];
  WriteFifteenDigits(digits, digit_text);
  int m = 15;
  while (digit_text[m - 1] == '0') --m;

  return LayOut(negative, digit_text, m, k, mark, out);
}

std::string FormatResultValue(double value, char mark) {
  std::array<char, kResultTextCapacity> text;
  return std::string(text.data(), FormatResultValue(value, mark, text));
}

std::string FormatResultValue(double value) { return FormatResultValue(value, DecimalMark); }

}  // namespace firtree
