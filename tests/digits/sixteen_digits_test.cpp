#include "digits/sixteen_digits.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace firtree::digits {
namespace {

std::string Written(std::uint64_t value) {
  std::string text(17, '#');  // a byte past the sixteen stays as it is
  WriteSixteenDigits(text.data(), value);
  return text;
}

std::string Expected(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016" PRIu64 "#", value);
  return text;
}

// Every group of four digits and every digit within it at its ends: powers of
// ten and the numbers just below them, all nines and all digits, then random
// values of every length.
TEST(SixteenDigitsTest, WritesEveryDigitWithLeadingZeros) {
  std::uint64_t power = 1;
  for (int p = 0; p <= 16; ++p, power *= 10) {
    for (const std::uint64_t value : {power, power - 1, power + 1, 5 * power - 1}) {
      if (value >= kSixteenDigits) continue;
      EXPECT_EQ(Written(value), Expected(value));
    }
  }
  for (const std::uint64_t value :
       {std::uint64_t{0}, std::uint64_t{1234567890123456}, std::uint64_t{9999999999999999},
        std::uint64_t{1000000099990000}, std::uint64_t{9000900090009000}}) {
    EXPECT_EQ(Written(value), Expected(value));
  }
  std::mt19937_64 random(16);
  for (int i = 0; i < 1000000; ++i) {
    const std::uint64_t value = random() % kSixteenDigits >> (random() % 54);
    ASSERT_EQ(Written(value), Expected(value));
  }
}

}  // namespace
}  // namespace firtree::digits
