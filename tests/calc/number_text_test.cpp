#include "calc/number_text.h"

#include <fpu_control.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/compile_locale.h"
#include "tests/support/worked_example.h"

#include "calc/detail/number_reading.h"
#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/fields.h"
#include "calc/floating_point_mode.h"

namespace firtree {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Extended kInfL = std::numeric_limits<Extended>::infinity();
// Bit 6 of the x87 control word always reads back as one.
constexpr fpu_control_t kReservedBit = 0x40;

std::string Quoted(const std::string& text) {
  return "'" + text + "' is not a valid floating point value";
}

// ---------------------------------------------------------------------------
// ParseInputValue

struct ParseCase {
  std::string text;
  char mark;
  Extended value;  // expected extended value (sign included)
};

void ExpectSameExtended(Extended expected, Extended actual) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual));
    return;
  }
  EXPECT_EQ(expected, actual);
  EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << "sign of zero";
}

void CheckParses(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" mark '" + std::string(1, c.mark) + "'");
    try {
      ExpectSameExtended(c.value, ParseInputValue(c.text, c.mark));
    } catch (const EConvertError& e) {
      ADD_FAILURE() << "unexpected failure: " << e.what();
    }
  }
}

void CheckRejects(const std::vector<std::string>& texts, char mark) {
  for (const auto& text : texts) {
    SCOPED_TRACE("text \"" + text + "\" mark '" + std::string(1, mark) + "'");
    try {
      const Extended v = ParseInputValue(text, mark);
      ADD_FAILURE() << "accepted, value " << static_cast<double>(v);
    } catch (const EConvertError& e) {
      EXPECT_EQ(Quoted(text), e.Message());
      EXPECT_EQ("EConvertError", e.ClassName());
    }
  }
}

TEST(ParseInputValueTest, PlainNumbers) {
  CheckParses({
      {"7850", '.', 7850},
      {"0.15", '.', 15.0L / 100.0L},
      {"  12.5  ", '.', 12.5L},
      {"+5", '.', 5},
      {"1.5e3", '.', 1500},
      {"1.5E+3", '.', 1500},
      {"15E2", '.', 1500},
      {"1.e3", '.', 1000},
      {".5", '.', 0.5L},
      {"5.", '.', 5},
      {"-110437183.045677", '.', -110437183045677.0L / 1e6L},
      {"0,15", ',', 15.0L / 100.0L},
      {"7850", ',', 7850},
      {"-1,5E-7", ',', -15.0L / 1e8L},
  });
}

TEST(ParseInputValueTest, ZeroAndNegativeZero) {
  CheckParses({
      {"0", '.', 0.0L},
      {"-0", '.', -0.0L},
      {".", '.', 0.0L},
      {".E5", '.', 0.0L},
      {"-.", '.', -0.0L},
      {"0E4999", '.', 0.0L},
      {"-0.000", '.', -0.0L},
      {",", ',', 0.0L},
  });
}

TEST(ParseInputValueTest, ExponentWithoutDigitsAndLeadingZeros) {
  CheckParses({
      {"1E", '.', 1},
      {"1e+", '.', 1},
      {"1E-", '.', 1},
      {"1e0000000000000003", '.', 1000},
      {"1E0500", '.', 0xF9B2FF649B8695D7p1597L},  // 10^20 x (10^480 rounded), rounded
      {"25e-1", '.', 2.5L},
  });
}

TEST(ParseInputValueTest, ExtendedRangeLimits) {
  CheckParses({
      {"1E4932", '.', 0xD72CB2A95C7EF6CDp16320L},
      {"1e-400", '.', 0x4AFF3F03E48F7D7Dp-1391L},
      {"1E-4999", '.', 0.0L},
      {"-1E-4999", '.', -0.0L},
  });
  // Just below the largest extended value still fits.
  EXPECT_TRUE(std::isfinite(ParseInputValue("1.1897e4932", '.')));
  CheckRejects({"2E4932", "1E4999", "1.2e4932", "-2E4932"}, '.');
}

TEST(ParseInputValueTest, AccumulatorOverflowIsInvalidEvenAfterTheMark) {
  // 5000 digits, almost all after the mark: the value would be 1.111..., but
  // the accumulator that gathers the digits overflows on the way.
  std::string text = "1." + std::string(4999, '1');
  CheckRejects({text}, '.');
  // With fewer digits the same shape is fine.
  const std::string short_text = "1." + std::string(40, '1');
  EXPECT_NEAR(1.1111111111111111111L, ParseInputValue(short_text, '.'), 1e-18L);
  // Leading zeros add nothing to the accumulator.
  const std::string zeros = "0." + std::string(6000, '0') + "1";
  EXPECT_EQ(0.0L, ParseInputValue(zeros, '.'));
}

TEST(ParseInputValueTest, ExponentReadingStopsAtFiveHundred) {
  CheckRejects({"1E5000", "1E-5000", "1e50000", "1E4990"}, '.');
  CheckParses({
      {"1E499", '.', 0x31F0997A8581512Bp1596L},
      {"1E-499", '.', 0x5204C8540269409p-1716L},
      {"1E500", '.', 0xF9B2FF649B8695D7p1597L},
      {"1E-500", '.', 0x10675B44007B735p-1717L},
      {"1E0000499", '.', 0x31F0997A8581512Bp1596L},
  });
}

// "\xA0\x35" is a no-break space before a 5.
TEST(ParseInputValueTest, InvalidSyntax) {
  CheckRejects({"",     "   ",  "0,15", " 1,5 ", "1 000", "- 5",     "--5",  "+-5",      "1 E5",
                "1E 5", "1.5.", "1..5", "INF",   "NAN",   "inf",     "0x10", "E5",       "e5",
                "+",    "-",    "+E5",  "1E+-5", "1e5.",  "1,000.5", "12a",  "\xA0\x35", "5\xA0"},
               '.');
  CheckRejects({"0.15", "1.5", "7850.", "1,,5"}, ',');
}

TEST(ParseInputValueTest, OnlySpacesAreBlanks) {
  CheckRejects({"\t12.5", "12.5\t", " \t12.5", "12.5\n", "\r12", "\v1", "\f1"}, '.');
  CheckParses({{"     -12.5", '.', -12.5L}, {"12.5      ", '.', 12.5L}});
}

TEST(ParseInputValueTest, MessageKeepsTheTextByteForByte) {
  const std::string text = std::string("'12\0x' \xC0\xFF", 9);
  try {
    ParseInputValue(text, '.');
    FAIL() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_EQ("'" + text + "' is not a valid floating point value", e.Message());
  }
}

TEST(ParseInputValueTest, AccumulatorRoundsEachStepBeyondNineteenDigits) {
  // 20 and more digits: each multiplication by ten and each addition is rounded
  // to extended, then the accumulator is divided by 10^(digits after the mark).
  // The expected values were worked out in exact rational arithmetic, rounding
  // to a 64-bit significand at each of those steps; a correctly rounded
  // reading of the same texts differs in the last bits of several.
  CheckParses({
      {"12345678901234567890123", '.', 0xA750AD939D9C5091p10L},
      {"99999999999999999999", '.', 0x56BC75E2D631p20L},  // exactly 10^20 after rounding
      {"18446744073709551617", '.', 0x1p64L},             // 2^64 + 1 rounds to 2^64
      {"0.123456789012345678901234567", '.', 0x7E6B74DD1BD97C7p-62L},
      {"314159265358979323846264338327950288", '.', 0xF204FD98DB6613CBp54L},
      {"12345678901234567890.123", '.', 0x55AA54C6758F8569p1L},
      {"1234567890.12345678901234", '.', 0x499602D21F9ADD37p-32L},
      {"9999999999999999999.9", '.', 0x1158E460913Dp19L},  // exactly 10^19 after rounding
  });
}

// The general reading alone, failing as ParseInputValue fails.
Extended ReadGenerally(std::string_view text, char mark) {
  const CalculationMode mode;
  Extended value;
  if (!detail::ReadGeneralNumber(text, mark, value))
    throw EConvertError(InvalidNumberMessage(text));
  return value;
}

// The same text through ParseInputValue and through the general reading:
// the same value to the bit, or the same failure.
void ExpectSameAsGeneralReading(const std::string& text, char mark = '.') {
  SCOPED_TRACE("text \"" + text + "\" mark '" + std::string(1, mark) + "'");
  std::optional<Extended> general;
  std::string general_failure;
  try {
    general = ReadGenerally(text, mark);
  } catch (const EConvertError& e) {
    general_failure = e.Message();
  }
  try {
    const Extended value = ParseInputValue(text, mark);
    ASSERT_TRUE(general) << "the general reading fails: " << general_failure;
    ExpectSameExtended(*general, value);
  } catch (const EConvertError& e) {
    EXPECT_FALSE(general) << "the general reading gives " << static_cast<double>(*general);
    EXPECT_EQ(general_failure, e.Message());
  }
}

// glibc's strtold rounds correctly to extended; read in the C locale.
Extended CorrectlyRounded(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtold_l(text.c_str(), nullptr, c_locale);
}

// A plain text (a sign, digits with at most one mark, an exponent) of up to
// 19 digits whose decimal exponent is within +-27: its value is one correctly
// rounded multiplication or division of exact numbers.
bool WithinOneRoundedStep(const std::string& text) {
  int digits = 0, fraction = 0, marks = 0;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      ++marks;
    } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++digits;
      fraction += marks;
    } else {
      return false;
    }
  }
  int exponent = 0;
  if (i < text.size()) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (text.find_first_not_of("0123456789", j) != std::string::npos) return false;
    exponent = std::atoi(text.c_str() + i + 1);
  }
  return marks <= 1 && digits >= 1 && digits <= 19 && std::abs(exponent - fraction) <= 27;
}

TEST(ParseInputValueTest, PlainTextsAgreeWithTheGeneralReadingAndCorrectRounding) {
  // The edges of the short road: 19 digits and 20, 2^63 and 2^64 in digits,
  // decimal exponents +-27 and +-28, exact halves between two extended values
  // (3 * 5^27 and 3689348814741910325 * 5 are odd 65-bit integers), values
  // far beyond and near the ends of the range, and texts the short road
  // leaves to the general one (spaces, ".", exponents of three digits).
  const std::vector<std::string> edges = {
      "9999999999999999999",
      "99999999999999999999",
      "1000000000000000000",
      "9223372036854775807",
      "9223372036854775808",
      "18446744073709551615",
      "18446744073709551616",
      "0.0000000000000000001",
      "0.00000000000000000001",
      "1E27",
      "1E28",
      "1E-27",
      "1E-28",
      "9999999999999999999E27",
      "9999999999999999999E-27",
      "123456789.0123456789E8",
      "1.234567890123456789",
      "-1.234567890123456789E-8",
      "3E27",
      "3E-27",
      "3689348814741910325E1",
      "3689348814741910325.E1",
      "7378697629483820651E1",
      "1E99",
      "1E100",
      "1E-4950",
      "1E-4951",
      "3.6E-4951",
      "1.18973149535723176502E4932",
      "1.19E4932",
      ".5",
      "5.",
      ".",
      "-.E5",
      "+0",
      "-0.000",
      "0E99",
      "0E100",
      "1E",
      "1E+",
      "1e-0",
      "1E099",
      " 1.5",
      "1.5 ",
      "1.5E 2",
      "1..5",
      "1.5E2.0",
      "--1",
      "",
      "0x10",
      "1,5",
  };
  // Marks that are not the point: the sign and the spaces are read first.
  for (const char* text : {" 5", "  5 5", "- 5", "5 ", "+,5", "5,5E2", "5E5"}) {
    ExpectSameAsGeneralReading(text, ' ');
    ExpectSameAsGeneralReading(text, ',');
    ExpectSameAsGeneralReading(text, 'E');
  }
  for (const auto& text : edges) {
    ExpectSameAsGeneralReading(text);
    if (WithinOneRoundedStep(text)) {
      SCOPED_TRACE("text \"" + text + "\"");
      ExpectSameExtended(CorrectlyRounded(text), ParseInputValue(text, '.'));
    }
  }

  // Random texts of 1 to 22 digits with the mark anywhere, signs and
  // exponents around the limits.
  std::mt19937_64 random(18);
  int short_road = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (random() % 4 == 0) text += random() % 2 == 0 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 22);
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) text.insert(text.size() - random() % (digits + 1), ".");
    if (random() % 2 == 0) {
      text += random() % 2 == 0 ? 'E' : 'e';
      text += std::to_string(static_cast<int>(random() % 81) - 40);
    }
    ExpectSameAsGeneralReading(text);
    if (WithinOneRoundedStep(text)) {
      ++short_road;
      SCOPED_TRACE("text \"" + text + "\"");
      ExpectSameExtended(CorrectlyRounded(text), ParseInputValue(text, '.'));
    }
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(short_road, 50000);  // the draw reaches both roads
}

// The plain-decimal road against the general reading on short texts: every
// length from 1 to 17, with the mark at every place or none, with and
// without a sign; then a stray byte at every place of a 16-byte text. Each
// text sits in a heap block of its own size, so that a read beyond it is
// caught under the address sanitizer.
TEST(ParseInputValueTest, ShortTextsAtEveryLengthAndMarkPlace) {
  const auto expect_same = [](const std::string& text, char mark) {
    const auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    const std::string_view exact(block.get(), text.size());
    SCOPED_TRACE("text \"" + text + "\" mark '" + std::string(1, mark) + "'");
    const Extended general = [&] {
      try {
        return ReadGenerally(text, mark);
      } catch (const EConvertError&) {
        return std::numeric_limits<Extended>::quiet_NaN();
      }
    }();
    const Extended value = ReadInputValue(exact, mark, CalculationMode());
    if (std::isnan(general)) {
      EXPECT_TRUE(std::isnan(value)) << static_cast<double>(value);
    } else {
      ExpectSameExtended(general, value);
    }
  };
  const std::string digits = "98765432109876543";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    for (std::size_t at = 0; at <= length + 1; ++at) {  // length + 1: no mark
      for (const std::string sign : {"", "-", "+"}) {
        std::string text = digits.substr(0, length);
        if (at <= length) text.insert(at, ".");
        expect_same(sign + text, '.');
        std::replace(text.begin(), text.end(), '.', ',');
        expect_same(sign + text, ',');
        expect_same(sign + text, '.');  // a stray comma
      }
    }
  }
  // '/' and ':' lie next to the digits; bytes of 0x80 and more are negative
  // to a signed compare; a NUL is a stray byte like any other.
  for (const char stray : {'/', ':', '\x80', '\xff', '\0', ' ', 'e', '-', '+', '.'}) {
    for (std::size_t at = 0; at < 16; ++at) {
      std::string text = "1234567.89012345";
      text[at] = stray;
      expect_same(text, '.');
      expect_same(text, ',');
    }
  }
  for (const char* text : {"-", "+", ".", "-.", "+.", "--1", "-+1", "1-", "1.2.3",
                           "0000000000000000", "-000000000000000", "9999999999999999",
                           ".999999999999999", "999999999999999.", "-0", "-.0", "+0."}) {
    expect_same(text, '.');
  }
  // A mark that is also a sign comes after the sign.
  for (const char* text : {"-5", "--5", "5-", "-5-", "+5", "++5", "-"}) {
    expect_same(text, '-');
    expect_same(text, '+');
  }
}

TEST(ParseInputValueTest, AssignmentToDouble) {
  struct Row {
    std::string text;
    std::optional<double> stored;  // nullopt: the assignment overflows
  };
  const std::vector<Row> rows = {
      {"0.15", 0.15},
      {"1e-400", 0.0},
      {"1E-4999", 0.0},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      // Between the largest double and the next rounding boundary.
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1E0500", std::nullopt},
      {"1E4932", std::nullopt},
      {"1.8e308", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const Extended v = ParseInputValue(row.text, '.');
    if (row.stored) {
      EXPECT_EQ(*row.stored, StoreAsDouble(v));
    } else {
      try {
        StoreAsDouble(v);
        ADD_FAILURE() << "no overflow";
      } catch (const EOverflow& e) {
        EXPECT_STREQ("Floating point overflow", e.what());
      }
    }
  }
}

// The readings without exceptions against the throwing ones, for one text:
// the same value to the bit, or a failure with the same message; read into a
// design's input, the same double or the same failure, the input left alone.
void ExpectSameWithoutExceptions(const std::string& text, char mark) {
  SCOPED_TRACE("text \"" + text + "\" mark '" + std::string(1, mark) + "'");
  const Extended read = ReadInputValue(text, mark, CalculationMode());
  const bool took = !std::isnan(read);
  RootInputs assigned{};
  assigned.B2 = -1;
  const std::size_t b2 = IndexOf(*FindInputField("B2"));
  const std::string_view view = text;
  const DesignOutcome outcome = ReadDesignTexts(
      assigned, [&](std::size_t i) { return i == b2 ? &view : nullptr; }, mark, CalculationMode(),
      UnitReading::kNone);
  std::string message = "(none)";
  try {
    const Extended value = ParseInputValue(text, mark);
    ASSERT_TRUE(took);
    ExpectSameExtended(value, read);
    try {
      const double stored = StoreAsDouble(value);
      EXPECT_TRUE(outcome.Succeeded());
      EXPECT_EQ(std::bit_cast<std::uint64_t>(stored), std::bit_cast<std::uint64_t>(assigned.B2));
      return;
    } catch (const EOverflow& e) {
      EXPECT_EQ(outcome.failure, FailureKind::kOverflow);
      message = e.Message();
    }
  } catch (const EConvertError& e) {
    EXPECT_FALSE(took);
    EXPECT_EQ(InvalidNumberMessage(text), e.Message());
    EXPECT_EQ(outcome.failure, FailureKind::kConvertError);
    message = e.Message();
  }
  EXPECT_EQ(outcome.failedInput, static_cast<int>(b2));
  EXPECT_EQ(FailureMessage(outcome, text), message);
  EXPECT_EQ(assigned.B2, -1);
}

TEST(ReadInputValueTest, AgreesWithTheThrowingReadings) {
  // Numbers on both roads, texts that are no number, values beyond the
  // extended range (no number) and beyond the double range (overflow).
  for (const char* text : {"0.15",
                           " 12.5  ",
                           ".E5",
                           "1E",
                           "-0",
                           "1e-400",
                           "1.7976931348623158e308",
                           "1.8e308",
                           "1E4932",
                           "1E5000",
                           "99999999999999999999999999E4920",
                           "0,15",
                           "1..5",
                           "",
                           " ",
                           "x",
                           "1.5E2.0",
                           "--1",
                           "0x10",
                           "1E0500",
                           "12345678901234567890123",
                           "0.0000000000000000001"}) {
    ExpectSameWithoutExceptions(text, '.');
    ExpectSameWithoutExceptions(text, ',');
  }
  // Random texts of the characters that matter, under the marks that differ.
  std::mt19937_64 random(18);
  constexpr std::string_view kAlphabet = "0123456789012345678901234567890123456789.,eE+- x";
  for (int i = 0; i < 50000 && !testing::Test::HasFailure(); ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 14);
    for (int k = 0; k < length; ++k) text += kAlphabet[random() % kAlphabet.size()];
    ExpectSameWithoutExceptions(text, "., "[i % 3]);
  }
}

// The default texts typed with "," read under a "," mark as the defaults do
// under "."; under "." the first of them with a comma is no number.
TEST(ParseInputValueTest, CommaDefaultTexts) {
  for (std::size_t i = 0; i < kInputFields.size(); ++i) {
    SCOPED_TRACE(kInputFields[i].name);
    EXPECT_EQ(ParseInputValue(kInputFields[i].defaultText, '.'),
              ParseInputValue(test_support::kCommaDefaultTexts[i], ','));
  }
  CheckRejects({std::string(test_support::kCommaDefaultTexts[8])}, '.');
}

// The caller's floating-point mode comes back unchanged, with no flag set,
// even when the conversion overflowed or failed; traps stay quiet inside.
TEST(ParseInputValueTest, RestoresTheCallersFloatingPointMode) {
  fpu_control_t original;
  _FPU_GETCW(original);
  const std::vector<fpu_control_t> modes = {
      0x037F,  // all masked
      0x1332,  // invalid, zero divide and overflow unmasked
      0x027F,  // 53-bit precision
      0x0F7F,  // round towards zero
  };
  const std::vector<std::string> texts = {"1E4999",  "7850", "0.15",
                                          "1e-4999", "x",    "1." + std::string(5000, '9')};
  for (const fpu_control_t mode : modes) {
    for (const auto& text : texts) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << std::hex << mode << " text " << text.substr(0, 12));
      std::feclearexcept(FE_ALL_EXCEPT);
      fpu_control_t cw = mode;
      _FPU_SETCW(cw);
      std::optional<Extended> value;
      try {
        value = ParseInputValue(text, '.');
      } catch (const EConvertError&) {
      }
      fpu_control_t after;
      _FPU_GETCW(after);
      const int flags = std::fetestexcept(FE_ALL_EXCEPT);
      fpu_control_t restore = original;
      _FPU_SETCW(restore);
      EXPECT_EQ(mode | kReservedBit, after);
      EXPECT_EQ(0, flags);
      if (text == "0.15") {
        ASSERT_TRUE(value);
        EXPECT_EQ(15.0L / 100.0L, *value);  // computed at 64 bits, to nearest
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Powers of ten

TEST(ScaleByPowerOfTenTest, TablesHoldTheNearestExtendedValues) {
  // glibc's strtold rounds correctly; every table entry is reached alone by
  // a scale of exactly its power.
  std::vector<int> powers;
  for (int a = 0; a < 32; ++a) powers.push_back(a);
  for (int b = 1; b < 16; ++b) powers.push_back(32 * b);
  for (int c = 1; c < 10; ++c) powers.push_back(512 * c);
  for (const int n : powers) {
    SCOPED_TRACE(n);
    const std::string text = "1e" + std::to_string(n);
    const Extended expected = std::strtold(text.c_str(), nullptr);
    EXPECT_EQ(expected, ScaleByPowerOfTen(1.0L, n));
    if (n <= 27) {
      Extended exact = 1;
      for (int i = 0; i < n; ++i) exact *= 10;
      EXPECT_EQ(exact, expected) << "10^" << n << " is exact in extended";
    }
  }
}

TEST(ScaleByPowerOfTenTest, SplitsTheExponentInThreeSteps) {
  // 3.25 scaled by 10^n and 10^-n through 10^a, 10^(32b), 10^(512c), each
  // product or quotient rounded to extended (worked out in exact rational
  // arithmetic; n = 4607 uses the largest entry of every table).
  struct Row {
    int n;
    Extended up;
    Extended down;
  };
  const Row rows[] = {
      {1, 32.5L, 0x5333333333333333p-64L},
      {33, 0x280F3117B3079E1Dp50L, 0x86FFED8A39CBD3DFp-171L},
      {100, 0xEDBDCAE88DED57Fp274L, 0x5AFD5866CD90DB7Dp-393L},
      {545, 0x4712F651441D18D9p1750L, 0x4C16F2353D4FDD07p-1871L},
      {700, 0x84860E8F8B613BC3p2264L, 0x519D98F3815EF32Dp-2386L},
      {4607, 0xE278303329AEF4EBp15242L, 0x5F84B505DC1D97EBp-15365L},
      {4999, kInfL, 0.0L},  // beyond the extended range either way
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    EXPECT_EQ(row.up, ScaleByPowerOfTen(3.25L, row.n));
    EXPECT_EQ(row.down, ScaleByPowerOfTen(3.25L, -row.n));
  }
  EXPECT_EQ(kInfL, ScaleByPowerOfTen(1.0L, 5120));
  EXPECT_EQ(-kInfL, ScaleByPowerOfTen(-1e-300L, 6000));
  EXPECT_EQ(0.0L, ScaleByPowerOfTen(1e300L, -5120));
  EXPECT_TRUE(std::signbit(ScaleByPowerOfTen(-1e300L, -5120)));
  EXPECT_EQ(2.5L, ScaleByPowerOfTen(2.5L, 0));
}

// ---------------------------------------------------------------------------
// FormatResultValue

struct FormatCase {
  double value;
  std::string dot;    // with "." as mark
  std::string comma;  // with ","; empty: as dot with "," for "."
};

void CheckFormats(const std::vector<FormatCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.value);
    EXPECT_EQ(c.dot, FormatResultValue(c.value, '.'));
    std::string comma = c.comma;
    if (comma.empty()) {
      comma = c.dot;
      for (char& ch : comma)
        if (ch == '.') ch = ',';
    }
    EXPECT_EQ(comma, FormatResultValue(c.value, ','));
  }
}

TEST(FormatResultValueTest, SpecialValuesAndZeros) {
  CheckFormats({
      {0.0, "0", ""},
      {-0.0, "0", ""},
      {kInf, "INF", ""},
      {-kInf, "-INF", ""},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", ""},
      {-std::numeric_limits<double>::quiet_NaN(), "NAN", ""},
  });
}

TEST(FormatResultValueTest, FixedNotation) {
  CheckFormats({
      {7850, "7850", ""},
      {19400000, "19400000", ""},
      {61515612.5870101, "61515612.5870101", "61515612,5870101"},
      {110437183.045677, "110437183.045677", ""},
      {-110437183.045677, "-110437183.045677", ""},
      {31696068.740518972, "31696068.740519", ""},
      {191365015.02088329, "191365015.020883", ""},
      {0.15, "0.15", ""},
      {1.0 / 3.0, "0.333333333333333", ""},
      {2.0 / 3.0, "0.666666666666667", ""},
      {0.1 + 0.2, "0.3", ""},
      {1, "1", ""},
      {-2.5, "-2.5", ""},
      {123456789012345, "123456789012345", ""},
      {12345678901234.56, "12345678901234.6", ""},
  });
}

TEST(FormatResultValueTest, SmallNumbersAndScientificNotation) {
  CheckFormats({
      {0.0001, "0.0001", ""},
      {0.00012345, "0.00012345", ""},
      {0.000099999, "9.9999E-5", ""},
      {0.00001, "1E-5", ""},
      {-1.5e-7, "-1.5E-7", "-1,5E-7"},
      {1e15, "1E15", "1E15"},
      {1234567890123456, "1.23456789012346E15", ""},
      {2.5e20, "2.5E20", ""},
      {1e100, "1E100", ""},
      {-1e-100, "-1E-100", ""},
      {1e22, "1E22", ""},
      {1e23, "1E23", ""},
  });
}

TEST(FormatResultValueTest, CarriesIntoANewDigit) {
  CheckFormats({
      {99999999999999.95, "100000000000000", ""},
      {999999999999999.4, "999999999999999", ""},
      {999999999999999.5, "1E15", ""},
      {9.999999999999995e-5, "0.0001", ""},
      {9.9999999999999999e22, "1E23", ""},
      {0.99999999999999994, "1", ""},
      {9.9999999999999995e-301, "1E-300", ""},
      {-9.99999999999999999e-4, "-0.001", ""},
  });
}

TEST(FormatResultValueTest, CutAtTheFifteenthDigitLooksAtNAlone) {
  CheckFormats({
      {100000000000000.5, "100000000000001", ""},  // exactly half-way: up
      {123456789012344.5, "123456789012345", ""},
      {322626179.82940649986267, "322626179.829407", ""},  // N ends in ...500
      {322626179.8294064, "322626179.829406", ""},
      {1.00000000000000049, "1", ""},  // digits 16..18: 000...
  });
}

TEST(FormatResultValueTest, LimitsOfTheDoubleRange) {
  CheckFormats({
      {std::numeric_limits<double>::max(), "1.79769313486232E308", ""},
      {-std::numeric_limits<double>::max(), "-1.79769313486232E308", ""},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", ""},
      {std::numeric_limits<double>::min(), "2.2250738585072E-308", ""},
      {2.2250738585072009e-308, "2.2250738585072E-308", ""},  // largest subnormal
      {1e-320, "9.99988867182683E-321", ""},
  });
}

TEST(FormatResultValueTest, DecimalExponentAtEveryPowerOfTen) {
  // Just below, at and just above each power of ten the double range holds,
  // the text's decimal exponent follows |v|, never the rounding of the
  // estimate: the 15-digit rounding of each of the three is exactly 10^p, so
  // the text has one non-zero digit and reads back as the double nearest 10^p
  // (strtod rounds correctly). Where the layout changes, the whole text.
  const std::map<int, std::string> layout = {
      {-307, "1E-307"},        {-5, "1E-5"}, {-4, "0.0001"}, {-1, "0.1"},   {0, "1"}, {1, "10"},
      {14, "100000000000000"}, {15, "1E15"}, {22, "1E22"},   {308, "1E308"}};
  for (int p = -307; p <= 308; ++p) {
    const std::string text = "1e" + std::to_string(p);
    const double at = std::strtod(text.c_str(), nullptr);
    for (const double v : {std::nextafter(at, 0.0), at, std::nextafter(at, kInf)}) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << v);
      const std::string s = FormatResultValue(v, '.');
      EXPECT_EQ(std::strtod(s.c_str(), nullptr), at) << s;
      const std::size_t mantissa_end = std::min(s.find('E'), s.size());
      EXPECT_EQ(std::count_if(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(mantissa_end),
                              [](char c) { return c >= '1' && c <= '9'; }),
                1)
          << s;
      if (const auto it = layout.find(p); it != layout.end()) {
        EXPECT_EQ(it->second, s);
      }
    }
  }
}

// The worked example's nine results as the window shows them with either
// mark, and their exact texts read back as the same doubles.
TEST(FormatResultValueTest, WorkedExampleResults) {
  for (const test_support::WorkedResult& r : test_support::kWorkedResults) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.display, FormatResultValue(r.value, '.'));
    EXPECT_EQ(r.comma, FormatResultValue(r.value, ','));
    EXPECT_EQ(r.value, StoreAsDouble(ParseInputValue(r.exact, '.')));
  }
}

TEST(FormatResultValueTest, SameTextUnderAnotherPrecisionOrRounding) {
  fpu_control_t original;
  _FPU_GETCW(original);
  for (const fpu_control_t mode : {0x1332, 0x027F, 0x0F7F, 0x0040}) {
    SCOPED_TRACE(testing::Message() << std::hex << mode);
    std::feclearexcept(FE_ALL_EXCEPT);
    fpu_control_t cw = mode;
    _FPU_SETCW(cw);
    const std::string a = FormatResultValue(322626179.82940649986267, '.');
    const std::string b = FormatResultValue(2.0 / 3.0, '.');
    fpu_control_t after;
    _FPU_GETCW(after);
    fpu_control_t restore = original;
    _FPU_SETCW(restore);
    EXPECT_EQ("322626179.829407", a);
    EXPECT_EQ("0.666666666666667", b);
    EXPECT_EQ(mode | kReservedBit, after);
  }
}

// A result text read back gives the double to within the 15-digit rounding,
// and the text of that value is the same text again.
TEST(FormatResultValueTest, RoundTripsThroughParseInputValue) {
  std::mt19937_64 random(20240531);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t b = bits(random);
    double v;
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v) || v == 0) continue;
    for (const char mark : {'.', ','}) {
      const std::string text = FormatResultValue(v, mark);
      ASSERT_LE(text.size(), 22u) << text;
      const Extended back = ParseInputValue(text, mark);
      const long double rel = std::fabs((back - v) / static_cast<Extended>(v));
      // Half a unit in the 15th digit, relative to the leading digit of 1.
      ASSERT_LE(rel, 5.0000001e-15L) << std::setprecision(17) << v << " -> " << text;
      ASSERT_EQ(text, FormatResultValue(static_cast<double>(back), mark))
          << std::setprecision(17) << v;
    }
  }
}

// ---------------------------------------------------------------------------
// LoadDecimalMark

// Switches the locale environment variables for one test and puts them back.
class LocaleEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
    saved_mark_ = DecimalMark;
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    DecimalMark = saved_mark_;
    if (!locale_dir_.empty()) std::filesystem::remove_all(locale_dir_);
  }

  // Compiles a locale from the system's sources into a directory of this test
  // and points LOCPATH at it; empty when it cannot be made here.
  std::string MakeLocale(const std::string& source, const std::string& name) {
    if (locale_dir_.empty()) {
      char pattern[] = "/tmp/firtree-locale-XXXXXX";
      if (!mkdtemp(pattern)) return {};
      locale_dir_ = pattern;
    }
    if (!firtree::test_support::CompileLocale(source, locale_dir_, name)) return {};
    setenv("LOCPATH", locale_dir_.c_str(), 1);
    return name;
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};
  std::vector<std::optional<std::string>> saved_;
  char saved_mark_ = '.';
  std::string locale_dir_;
};

TEST_F(LocaleEnvironment, CommaLocaleGivesComma) {
  const std::string name = MakeLocale("ru_RU", "ru_RU.UTF-8");
  if (name.empty())
    GTEST_SKIP() << "cannot compile ru_RU with localedef (Debian package locales missing)";
  setenv("LC_ALL", name.c_str(), 1);
  EXPECT_EQ(',', LocaleDecimalMark());
  DecimalMark = '.';
  LoadDecimalMark();
  EXPECT_EQ(',', DecimalMark);
  // The process's own C locale is not touched.
  EXPECT_STREQ("C", setlocale(LC_NUMERIC, nullptr));
  // LC_NUMERIC alone decides too.
  unsetenv("LC_ALL");
  setenv("LC_NUMERIC", name.c_str(), 1);
  EXPECT_EQ(',', LocaleDecimalMark());
}

TEST_F(LocaleEnvironment, SeparatorOfMoreThanOneByteGivesPoint) {
  // Persian writes U+066B, two bytes in UTF-8.
  const std::string name = MakeLocale("fa_IR", "fa_IR.UTF-8");
  if (name.empty())
    GTEST_SKIP() << "cannot compile fa_IR with localedef (Debian package locales missing)";
  setenv("LC_ALL", name.c_str(), 1);
  DecimalMark = ',';
  LoadDecimalMark();
  EXPECT_EQ('.', DecimalMark);
}

TEST_F(LocaleEnvironment, CAndUnknownLocalesGivePoint) {
  for (const char* locale : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
    SCOPED_TRACE(locale);
    setenv("LC_ALL", locale, 1);
    DecimalMark = ',';
    LoadDecimalMark();
    EXPECT_EQ('.', DecimalMark);
  }
}

}  // namespace
}  // namespace firtree
