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
