// The shortest-digit writer gives std::to_chars's bytes, scientific and
// plain, byte for byte.
#include "formats/shortest_double.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/worked_example.h"

namespace firtree::formats {
namespace {

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

std::string Library(double value, bool scientific) {
  std::array<char, 64> text;
  const auto result = scientific ? std::to_chars(text.data(), text.data() + text.size(), value,
                                                 std::chars_format::scientific)
                                 : std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

std::string Ours(double value, bool scientific) {
  std::array<char, kShortestTextCapacity + 16> text;
  const char* end =
      scientific ? WriteShortestScientific(text.data(), value) : WriteShortest(text.data(), value);
  return std::string(static_cast<const char*>(text.data()), end);
}

// Both forms of value against the library's; false (with a failure) on the
// first difference.
bool SameAsLibrary(double value) {
  for (bool scientific : {true, false}) {
    const std::string ours = Ours(value, scientific);
    const std::string library = Library(value, scientific);
    if (ours != library) {
      ADD_FAILURE() << (scientific ? "scientific " : "plain ") << ours << " where the library has "
                    << library << " (bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value)
                    << ")";
      return false;
    }
  }
  return true;
}

// The values where digit generation goes wrong if anything does: the ends of
// the range, every binary exponent with the nearer lower neighbour (powers of
// two) and without (the next double up), powers of ten, whole numbers, and
// the worked example's results.
std::vector<double> EdgeValues() {
  std::vector<double> values = {
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      FromBits(0x000FFFFFFFFFFFFFu),  // the largest subnormal
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      std::nextafter(std::numeric_limits<double>::max(), 0.0),
      1e23,  // the double below 10^23: its bound is nearer the shorter 1e23
      9007199254740991.0,
      9007199254740992.0,
      9007199254740994.0,
      18014398509481988.0,
      0.1,
      0.3,
      2.0 / 3.0,
      5e-324,
      1.7976931348623157e308,
  };
  for (int p = -1074; p <= 1023; ++p) {
    const double power = std::ldexp(1.0, p);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e308));
    values.push_back(power * 3);
  }
  for (int p = -323; p <= 308; ++p) {
    const std::string text = "1e" + std::to_string(p);
    const double power = std::strtod(text.c_str(), nullptr);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e308));
  }
  for (int i = 1; i <= 20000; ++i) values.push_back(i);
  for (double whole = 1; whole <= 9007199254740992.0; whole = whole * 3 + 1) {
    values.push_back(whole);
  }
  for (const auto& result : test_support::kWorkedResults) values.push_back(result.value);
  // Tiny subnormals: one to a few significant bits.
  for (std::uint64_t bits = 1; bits <= 4096; ++bits) values.push_back(FromBits(bits));
  return values;
}

TEST(ShortestDoubleTest, EdgeValuesAsTheLibraryWritesThem) {
  for (double value : EdgeValues()) {
    if (!std::isfinite(value)) continue;  // three times the largest powers of two
    if (!SameAsLibrary(value) || !SameAsLibrary(-value)) break;
  }
}

TEST(ShortestDoubleTest, BoundsThatAreShortDecimalsCountOnlyForEvenSignificands) {
  // c * 2^q with a bound (2c +- 1) 2^(q - 1) a multiple of 10^j: with c even
  // the bound reads back as the double and is its shortest text; with c odd
  // it reads back as the neighbour and must not be written.
  std::mt19937_64 random(52);
  for (int q = 2; q <= 80; ++q) {
    for (int j = 1; j < q && j <= 22; ++j) {
      std::uint64_t five = 1;
      for (int i = 0; i < j; ++i) five *= 5;
      // 2c +- 1 = five * m with m odd and c in [2^52, 2^53].
      const std::uint64_t low = ((std::uint64_t{1} << 53) + five - 1) / five;
      const std::uint64_t high = ((std::uint64_t{1} << 54) - 1) / five;
      if (low > high) continue;
      for (int n = 0; n < 8; ++n) {
        std::uint64_t m = low + random() % (high - low + 1);
        if (m % 2 == 0) m = m + 1 <= high ? m + 1 : m - 1;
        SCOPED_TRACE("q " + std::to_string(q) + " j " + std::to_string(j));
        for (std::uint64_t c : {(five * m - 1) / 2, (five * m + 1) / 2}) {
          if (!SameAsLibrary(std::ldexp(static_cast<double>(c), q))) return;
        }
      }
    }
  }
}

TEST(ShortestDoubleTest, RandomBitPatternsAsTheLibraryWritesThem) {
  std::mt19937_64 random(18);
  for (int i = 0; i < 3000000; ++i) {
    const double value = FromBits(random());
    if (std::isfinite(value) && !SameAsLibrary(value)) break;
  }
}

TEST(ShortestDoubleTest, RandomShortDecimalsAsTheLibraryWritesThem) {
  // What a spreadsheet gives: 1 to 17 significant digits, any exponent, and
  // mostly the exponents of everyday numbers.
  std::mt19937_64 random(6);
  for (int i = 0; i < 3000000; ++i) {
    const int count = 1 + static_cast<int>(random() % 17);
    std::string text;
    for (int d = 0; d < count; ++d) text += static_cast<char>('0' + random() % 10);
    const int exponent =
        i % 4 == 0 ? static_cast<int>(random() % 640) - 330 : static_cast<int>(random() % 30) - 20;
    text += "e" + std::to_string(exponent);
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isfinite(value) && !SameAsLibrary(value)) {
      ADD_FAILURE() << "from " << text;
      break;
    }
  }
}

TEST(ShortestDoubleTest, DecimalPartsAndDigitCounts) {
  const struct {
    double value;
    std::uint64_t digits;
    int exponent;
  } cases[] = {
      {0.0, 0, 0},
      {1.0, 1, 0},
      {-1234.5, 12345, -1},
      {19400000, 194, 5},
      {1e23, 1, 23},
      {5e-324, 5, -324},
      {9007199254740993.0, 9007199254740992, 0},
      {std::numeric_limits<double>::max(), 17976931348623157, 292},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const DecimalDouble decimal = ShortestDecimal(c.value);
    EXPECT_EQ(decimal.digits, c.digits);
    EXPECT_EQ(decimal.exponent, c.exponent);
  }
  std::uint64_t power = 1;
  for (int count = 1; count <= 20; ++count) {
    EXPECT_EQ(DecimalDigitCount(power), count);
    EXPECT_EQ(DecimalDigitCount(power - 1), count == 1 ? 1 : count - 1);
    if (count < 20) power *= 10;
  }
  EXPECT_EQ(DecimalDigitCount(std::numeric_limits<std::uint64_t>::max()), 20);
}

}  // namespace
}  // namespace firtree::formats
