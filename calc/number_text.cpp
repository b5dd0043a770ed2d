#include "calc/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "calc/errors.h"
#include "calc/floating_point_mode.h"
#include "digits/sixteen_digits.h"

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
// the calculation's own mode, which the public readings set (or, in
// ReadInputValueInCurrentMode, the caller holds) around the readers below.
using ParsingMode = CalculationMode;

[[noreturn]] void FailInvalidText(std::string_view text) {
  throw EConvertError(InvalidNumberMessage(text));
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

static_assert(std::endian::native == std::endian::little);

// Writes 10^14 <= d < 10^15 as "0" and its 15 digits into text[0..16), '0'
// into text[16..32); returns how many of the 15 digits remain without the
// zeros at their end.
int WriteFifteenDigits(std::uint64_t d, char (&text)[32]) {
  digits::WriteSixteenDigits(text, d);
  const __m128i zeros = _mm_set1_epi8('0');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 16), zeros);
  const __m128i written = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const unsigned nonZero =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(written, zeros))) & 0xFFFFu;
  return 31 - std::countl_zero(nonZero);  // the last digit that is not zero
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

namespace {

// The digits of a number text, integer and fraction together, gathered in one
// accumulator. Up to 19 digits the extended accumulator is exact, so those are
// gathered as an integer; later digits continue in extended, one rounded
// multiplication and one rounded addition per digit.
class DigitAccumulator {
 public:
  // Takes the digits from p on; leaves p after them.
  void Take(const char*& p, const char* end) {
    constexpr std::uint64_t kExactLimit = 1000000000000000000u;  // 10^18
    while (p != end && IsDigit(*p) && exact_ < kExactLimit) {
      exact_ = exact_ * 10 + static_cast<unsigned>(*p - '0');
      ++p;
    }
    if (p == end || !IsDigit(*p)) return;
    if (!inExtended_) {
      extended_ = static_cast<Extended>(exact_);
      inExtended_ = true;
    }
    do {
      extended_ = extended_ * 10.0L;
      extended_ = extended_ + static_cast<Extended>(*p - '0');
      ++p;
    } while (p != end && IsDigit(*p));
  }

  Extended Value() const { return inExtended_ ? extended_ : static_cast<Extended>(exact_); }

 private:
  std::uint64_t exact_ = 0;
  Extended extended_ = 0;
  bool inExtended_ = false;
};

// Adds the digits from p on to digits, as an integer modulo 2^64; returns
// where they end.
const char* TakePlainDigits(const char* p, const char* end, std::uint64_t& digits) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    digits = digits * 10 + digit;
  }
  return p;
}

// Reads "E" or "e", a sign and at most two significant digits at p, adding
// their value to exponent; false for anything else.
bool TakeShortExponent(const char*& p, const char* end, int& exponent) {
  if (*p != 'E' && *p != 'e') return false;
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  int e = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    e = e * 10 + static_cast<int>(digit);
    if (e > 99) return false;
  }
  exponent += negative ? -e : e;
  return true;
}

template <typename Word>
Word LoadWord(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The 1 <= n <= 16 bytes of a text in memory order, zeros after them, as a
// vector. Only the text's own bytes are read: two loads of 8 (or 4, or 1)
// bytes that overlap in the middle, where their bytes are the same.
__m128i LoadShortText(const char* p, std::size_t n) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (n >= 8) {
    low = LoadWord<std::uint64_t>(p);
    if (n > 8) high = LoadWord<std::uint64_t>(p + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    low = LoadWord<std::uint32_t>(p) |
          (std::uint64_t{LoadWord<std::uint32_t>(p + n - 4)} << (8 * (n - 4)));
  } else {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    low = byte(0) | byte(n / 2) | byte(n - 1);
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// The number that eight digit values, one a byte and the first in memory the
// most significant, write: pairs, then fours, then the eight, each step one
// multiplication that adds 10, 100 or 10^4 times a lane to its neighbour.
std::uint64_t EightDigitNumber(std::uint64_t digits) {
  digits = ((digits & 0x0F0F0F0F0F0F0F0Fu) * (10 * 256 + 1)) >> 8;
  digits = ((digits & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
  return ((digits & 0x0000FFFF0000FFFFu) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

// ParsePlainDecimal's texts of at most 16 bytes without an exponent, a sign
// and digits with at most one mark, read a vector at a time. The bytes are
// classed at once, the bytes after the mark move one place down over it, and
// the digits, with zeros after them to fill 16, are one integer X in two
// multiplications of eight: X = D * 10^(16 - L) for the L digits (the sign
// counting as a leading zero) that make D, so the value D / 10^f, f digits
// after the mark, is X / 10^(16 - L + f) rounded once, as exact as D / 10^f
// (and 16 - L + f <= 16, the fraction's digits being among the L).
// False, with value untouched, for any other text; the caller sees that the
// mark is not a digit or a space.
bool ReadShortPlainDecimal(std::string_view text, char mark, Extended& value) {
  const std::size_t n = text.size();
  const __m128i bytes = LoadShortText(text.data(), n);
  const __m128i others = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8('0')),
                                      _mm_cmpgt_epi8(bytes, _mm_set1_epi8('9')));
  const unsigned inText = (1u << n) - 1;
  const bool negative = text[0] == '-';
  const unsigned sign = negative || text[0] == '+' ? 1u : 0u;
  const unsigned marks =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(mark)))) &
      inText & ~sign;
  const unsigned strays =
      static_cast<unsigned>(_mm_movemask_epi8(others)) & inText & ~marks & ~sign;
  if (strays != 0 || (marks & (marks - 1)) != 0) return false;
  const int markAt = std::countr_zero(marks | (1u << 16));  // 16: no mark
  const int length = static_cast<int>(n) - (marks != 0 ? 1 : 0);
  if (length == static_cast<int>(sign)) return false;  // no digit
  const int fraction = marks != 0 ? static_cast<int>(n) - 1 - markAt : 0;

  __m128i digits = _mm_andnot_si128(others, _mm_sub_epi8(bytes, _mm_set1_epi8('0')));
  const __m128i before =
      _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(markAt)),
                     _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  digits = _mm_or_si128(_mm_and_si128(before, digits),
                        _mm_andnot_si128(before, _mm_srli_si128(digits, 1)));
  // Up to 8 digits fill the first half alone: X = D * 10^(8 - L) from it.
  std::uint64_t filled = EightDigitNumber(static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)));
  int scale = 8 - length + fraction;
  if (length > 8) {
    filled = filled * 100000000u + EightDigitNumber(static_cast<std::uint64_t>(
                                       _mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits))));
    scale += 8;
  }
  const Extended magnitude = static_cast<Extended>(filled) / kUnits[scale];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The texts a spreadsheet or a user mostly gives: a sign, 1 to 19 digits
// around the mark and an exponent, nothing else, with the value of the digits
// times 10^e for |e| <= 27. The digits are then an exact integer and 10^|e| an
// exact extended value (kUnits), so one rounded multiplication or division
// gives the correctly rounded value, the very operation the general reading
// ends with for such a text. False, with value untouched, for any other text,
// and for a mark that is a space (which the general reading skips first).
bool ParsePlainDecimal(std::string_view text, char mark, Extended& value) {
  if (mark == ' ') return false;
  if (text.size() - 1 < 16 && static_cast<unsigned char>(mark - '0') > 9 &&
      ReadShortPlainDecimal(text, mark, value)) {
    return true;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const first = p;
  std::uint64_t digits = 0;
  p = TakePlainDigits(p, end, digits);
  std::ptrdiff_t count = p - first;
  int exponent = 0;
  if (p != end && *p == mark) {
    const char* const fraction = ++p;
    p = TakePlainDigits(p, end, digits);
    count += p - fraction;
    if (count > 19) return false;
    exponent = -static_cast<int>(p - fraction);
  }
  if (count == 0 || count > 19) return false;
  if (p != end && !TakeShortExponent(p, end, exponent)) return false;
  if (p != end || exponent < -27 || exponent > 27) return false;

  const Extended exact = static_cast<Extended>(digits);
  const Extended magnitude = exponent < 0 ? exact / kUnits[-exponent] : exact * kUnits[exponent];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The general reading: false for a text it does not take.
bool ReadGeneral(std::string_view text, char mark, Extended& result) {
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
  bool took_number = p != integer;
  std::int64_t fraction_digits = 0;
  if (p != end && *p == mark) {
    const char* const fraction = ++p;
    took_number = true;
    digits.Take(p, end);
    fraction_digits = p - fraction;
  }
  if (!took_number) return false;

  const int exponent = ReadExponent(p, end);
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  const Extended accumulator = digits.Value();
  if (std::isinf(accumulator)) return false;

  const std::int64_t decimal_exponent = exponent - fraction_digits;
  Extended value;
  if (decimal_exponent == 0) {
    value = accumulator;
  } else if (decimal_exponent < 0 && decimal_exponent > -32) {
    value = accumulator / kUnits[-decimal_exponent];
  } else {
    const int n =
        decimal_exponent < -kScaleLimit ? -kScaleLimit : static_cast<int>(decimal_exponent);
    value = ScaleByPowerOfTen(accumulator, n);
    if (std::isinf(value) || std::isnan(value)) return false;
  }
  result = negative ? -value : value;
  return true;
}

}  // namespace

std::string InvalidNumberMessage(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 40);
  message += '\'';
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

Extended ParseInputValueGeneral(std::string_view text, char mark) {
  const ParsingMode mode;
  Extended value;
  if (!ReadGeneral(text, mark, value)) FailInvalidText(text);
  return value;
}

Extended ReadInputValueInCurrentMode(std::string_view text, char mark) {
  Extended value;
  if (ParsePlainDecimal(text, mark, value) || ReadGeneral(text, mark, value)) return value;
  return std::numeric_limits<Extended>::quiet_NaN();
}

Extended ReadInputValue(std::string_view text, char mark) {
  const ParsingMode mode;
  return ReadInputValueInCurrentMode(text, mark);
}

Extended ParseInputValue(std::string_view text, char mark) {
  const Extended value = ReadInputValue(text, mark);
  if (std::isnan(value)) [[unlikely]]
    FailInvalidText(text);
  return value;
}

Extended ParseInputValue(std::string_view text) { return ParseInputValue(text, DecimalMark); }

namespace {

std::size_t CopyText(std::string_view text, std::span<char, kResultTextCapacity> out) {
  std::memcpy(out.data(), text.data(), text.size());
  return text.size();
}

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kEighteenDigits = 1000000000000000000u;  // 10^18
constexpr std::uint64_t kSeventeenDigits = 100000000000000000u;  // 10^17

// Whether the s low bits dropped from x (1 <= s <= 63), which are rest, make
// x / 2^s round up to nearest, ties to even.
bool RoundsUp(std::uint64_t kept, std::uint64_t rest, int s) {
  const std::uint64_t half = std::uint64_t{1} << (s - 1);
  return rest > half || (rest == half && (kept & 1) != 0);
}

// The loop of EighteenDigitsInExtended in integers, for |value| = c * 2^e
// with 10^17 <= |value| * 10^p < 10^18 reached at some p = 18 - k in 1..19:
// c * 10^p is exact in 128 bits (below 2^117); it is rounded to 64
// significant bits as the extended multiplication rounds it, and the result
// to an integer as RoundToInteger does (both to nearest, ties to even). The
// extended loop's tests, scaled > 10^18 + 1/2 and scaled < 10^17 - 1/2, are
// then N > 10^18 and N < 10^17 of the rounded N. False where it does not
// apply: the extended loop then runs from the start.
bool EighteenDigitsInIntegers(double value, int& k, std::uint64_t& n) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) return false;  // subnormal: far outside the powers here
  const std::uint64_t c = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075;
  int estimate = k;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = 18 - estimate;
    if (p < 1 || p > 19) return false;
    const Wide product = static_cast<Wide>(c) * digits::kPowersOfTen[p];
    const auto high = static_cast<std::uint64_t>(product >> 64);
    const auto low = static_cast<std::uint64_t>(product);
    // scaled = significand * 2^t, the significand of 64 bits at most
    std::uint64_t significand = low;
    int t = e;
    if (high != 0) {
      const int s = 64 - std::countl_zero(high);  // 1..53 bits to drop
      significand = (high << (64 - s)) | (low >> s);
      t += s;
      if (RoundsUp(significand, low & ((std::uint64_t{1} << s) - 1), s)) {
        if (++significand == 0) {  // carried to 2^64
          significand = std::uint64_t{1} << 63;
          ++t;
        }
      }
    }
    std::uint64_t digits;
    if (t >= 0) {
      digits = t > 63 || (significand >> (63 - t)) != 0 ? ~std::uint64_t{0} : significand << t;
    } else if (t <= -64) {
      digits = 0;  // below 1/2 (t = -64 at most rounds to 1): far below 10^17
    } else {
      const int r = -t;
      digits = significand >> r;
      if (RoundsUp(digits, significand & ((std::uint64_t{1} << r) - 1), r)) ++digits;
    }
    if (digits > kEighteenDigits) {
      ++estimate;
    } else if (digits < kSeventeenDigits) {
      --estimate;
    } else {
      k = estimate;
      n = digits;
      return true;
    }
  }
  return false;
}

// N, the integer nearest |value| * 10^(18 - k) in extended, ties to even, with
// k corrected until N lies in [10^17, 10^18] (k comes in as the estimate).
std::uint64_t EighteenDigitsInExtended(double value, int& k) {
  const Extended magnitude = std::fabs(static_cast<Extended>(value));
  FormattingMode mode;
  // The estimate may miss k by one near a power of ten; N then lands a
  // factor of ten outside [10^17, 10^18] and k is moved towards it.
  for (int attempt = 0;; ++attempt) {
    const int n10 = 18 - k;  // ScaleByPowerOfTen's single step, inline
    const Extended scaled = n10 > 0 && n10 < 32    ? magnitude * kUnits[n10]
                            : n10 < 0 && n10 > -32 ? magnitude / kUnits[-n10]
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

// The display text of a finite non-zero value from its N and k.
inline std::size_t LayOutEighteenDigits(bool negative, std::uint64_t n, int k, char mark,
                                        std::span<char, kResultTextCapacity> out) {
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
  return LayOut(negative, digit_text + 1, m, k, mark, out);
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

// FormatResultValue, with N in integers where they reach it (kIntegers) or
// always in extended.
template <bool kIntegers>
std::size_t FormatResult(double value, char mark, std::span<char, kResultTextCapacity> out) {
  std::size_t size;
  if (SpecialText(value, out, size)) return size;
  int k = EstimateDecimalExponent(value);
  std::uint64_t n;
  if (!kIntegers || !EighteenDigitsInIntegers(value, k, n)) n = EighteenDigitsInExtended(value, k);
  return LayOutEighteenDigits(std::signbit(value), n, k, mark, out);
}

}  // namespace

std::size_t FormatResultValue(double value, char mark, std::span<char, kResultTextCapacity> out) {
  return FormatResult<true>(value, mark, out);
}

std::size_t FormatResultValueInExtended(double value, char mark,
                                        std::span<char, kResultTextCapacity> out) {
  return FormatResult<false>(value, mark, out);
}

std::string FormatResultValue(double value, char mark) {
  std::array<char, kResultTextCapacity> text;
  return std::string(text.data(), FormatResultValue(value, mark, text));
}

std::string FormatResultValue(double value) { return FormatResultValue(value, DecimalMark); }

}  // namespace firtree
