#include "analysis/sweep.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace firtree::analysis {
namespace {

struct SweepCase {
  const char* name;
  const char* from;
  const char* to;
  long count;
  char mark;
  std::vector<std::string> texts;
};

// The texts of a sweep: the ends as given, the values between with 15 digits
// and the mark.
TEST(Sweep, ValuesAreTextsAnEngineerWouldType) {
  const SweepCase cases[] = {
      {"e2", "0.009", "0.011", 3, '.', {"0.009", "0.01", "0.011"}},
      {"e2", "0,009", "0,011", 3, ',', {"0,009", "0,01", "0,011"}},
      {"e2", "0.0090", "1.1E-2", 3, '.', {"0.0090", "0.01", "1.1E-2"}},    // ends as typed
      {"Nz", "8", "1", 8, '.', {"8", "7", "6", "5", "4", "3", "2", "1"}},  // downwards
      {"Nz", " 4", "9", 1, '.', {" 4"}},                                   // one design: FROM
      {"Pu", "0", "1", 4, '.', {"0", "0.333333333333333", "0.666666666666667", "1"}},
      {"Pu",
       "1.000001",
       "1.000002",
       5,
       '.',
       {"1.000001", "1.00000125", "1.0000015", "1.00000175", "1.000002"}},
      // Steps finer than 15 digits give equal neighbours.
      {"Pu", "1", "1.0000000000000004", 3, '.', {"1", "1", "1.0000000000000004"}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.from + ":" + c.to);
    SweepRange range;
    ASSERT_FALSE(MakeSweepRange(*FindInputField(c.name), c.from, c.to, c.count, c.mark, range));
    ASSERT_EQ(range.count, c.count);
    std::vector<std::string> texts;
    for (long i = 0; i < range.count; ++i) texts.push_back(SweepValueText(range, i, c.mark));
    EXPECT_EQ(texts, c.texts);
    // Each value is its text read as typed; the ends are the range's own.
    EXPECT_EQ(SweepValue(texts.front(), c.mark), range.from);
    EXPECT_EQ(SweepValue(texts.back(), c.mark), c.count == 1 ? range.from : range.to);
  }
}

TEST(Sweep, AnEndThatIsNoNumberIsNamedWithItsMessage) {
  const struct {
    const char* from;
    const char* to;
    char mark;
    bool fromFails;
    const char* message;
  } cases[] = {
      {"0,01", "0.02", '.', true, "'0,01' is not a valid floating point value"},
      {"0.01", "x", '.', false, "'x' is not a valid floating point value"},
      {"0.01", "1e400", '.', false, "Floating point overflow"},
      {"", "", ',', true, "'' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ":" + c.to);
    SweepRange range;
    const auto failure = MakeSweepRange(*FindInputField("e1"), c.from, c.to, 3, c.mark, range);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->from, c.fromFails);
    EXPECT_EQ(failure->message, c.message);
  }
  EXPECT_EQ(SweepValue("0,01", '.'), std::nullopt);
}

// An end with a unit of its input's quantity is the same double as the end
// written with the exponent moved; the values between are the same texts.
TEST(Sweep, EndsWithAUnitReadAsTheExponentMoved) {
  const struct {
    const char* name;
    const char* from;
    const char* to;
    const char* plainFrom;
    const char* plainTo;
    char mark;
  } cases[] = {
      {"B2", "140mm", "160 mm", "140E-3", "160E-3", '.'},
      {"e1", "0,9cm", "1,1 cm", "0,9E-2", "1,1E-2", ','},
      {"Pu", "1kN", "0.0012MN", "1E3", "0.0012E6", '.'},
      {"Rho", "7.85 g/cm3", "8000 kg/m³", "7.85E3", "8000", '.'},
      {"n", "3000rpm", "3600 1/min", "3000", "3600", '.'},
      {"Nz", "4", "6", "4", "6", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.from + ":" + c.to);
    const InputField& field = *FindInputField(c.name);
    SweepRange withUnits;
    SweepRange plain;
    ASSERT_FALSE(MakeSweepRange(field, c.from, c.to, 5, c.mark, withUnits));
    ASSERT_FALSE(MakeSweepRange(field, c.plainFrom, c.plainTo, 5, c.mark, plain));
    EXPECT_EQ(withUnits.from, plain.from);
    EXPECT_EQ(withUnits.to, plain.to);
    for (long i = 1; i + 1 < 5; ++i) {
      EXPECT_EQ(SweepValueText(withUnits, i, c.mark), SweepValueText(plain, i, c.mark));
    }
    // The ends run with their own texts, units and all.
    EXPECT_EQ(SweepValue(c.from, c.mark, field.quantity), plain.from);
    EXPECT_EQ(SweepValue(c.to, c.mark, field.quantity), plain.to);
  }
  EXPECT_EQ(SweepValue("140mm", '.', Quantity::kStress), std::nullopt);
}

TEST(Sweep, AUnitOfAnotherQuantityNamesTheInputAndTheUnit) {
  const struct {
    const char* name;
    const char* from;
    const char* to;
    bool fromFails;
    const char* message;
  } cases[] = {
      {"B2", "140MPa", "0.16", true, "B2: \"MPa\" is no unit of a length (m, cm, mm)"},
      {"Pu", "1", "2 mm", false, "Pu: \"mm\" is no unit of a force (N, kN, MN)"},
      {"Nz", "4mm", "6", true, "Nz: \"mm\" is no unit of a count, which takes none"},
      {"B2", "140 furlong", "0.16", true, "'140 furlong' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.from + ":" + c.to);
    SweepRange range;
    const auto failure = MakeSweepRange(*FindInputField(c.name), c.from, c.to, 3, '.', range);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->from, c.fromFails);
    EXPECT_EQ(failure->message, c.message);
  }
}

TEST(Sweep, CountOutsideItsRangeIsRefused) {
  SweepRange range;
  const InputField& e1 = *FindInputField("e1");
  for (long count : {0L, -1L, kMaxSweepCount + 1}) {
    EXPECT_THROW(MakeSweepRange(e1, "0", "1", count, '.', range), std::invalid_argument) << count;
  }
  EXPECT_FALSE(MakeSweepRange(e1, "0", "1", kMaxSweepCount, '.', range));
  EXPECT_EQ(SweepValueText(range, kMaxSweepCount / 2, '.'), "0.5000005000005");
}

}  // namespace
}  // namespace firtree::analysis
