// The charts' axes: round ticks around or within a range, their labels, and
// the ranges padded for a chart.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/chart_scale.h"

namespace firtree::report {
namespace {

using ::testing::DoubleNear;
using ::testing::Pointwise;

struct TickCase {
  double lo, hi;
  int target;
  std::vector<double> ticks;
  double step;
};

void ExpectTicks(const Ticks& ticks, const TickCase& c) {
  const double tolerance = (c.ticks.back() - c.ticks.front()) * 1e-12;
  EXPECT_THAT(ticks.values, Pointwise(DoubleNear(tolerance), c.ticks));
  EXPECT_NEAR(ticks.step, c.step, c.step * 1e-12);
}

TEST(TicksAround, StepsOfOneTwoOrFiveCoveringTheRange) {
  const TickCase cases[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}, 20},
      {0, 97.3, 5, {0, 20, 40, 60, 80, 100}, 20},
      {1, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {0.004, 0.016, 8, {0.004, 0.006, 0.008, 0.01, 0.012, 0.014, 0.016}, 0.002},
      {61.5, 61.5, 5, {55, 60, 65, 70}, 5},   // one value: widened by 10 %
      {0, 0, 5, {-1, -0.5, 0, 0.5, 1}, 0.5},  // nothing: widened to -1..1
      {-30, 45, 5, {-40, -20, 0, 20, 40, 60}, 20},
      {190.5, 200.1, 5, {190, 192, 194, 196, 198, 200, 202}, 2},
      {1e305, 5e305, 4, {1e305, 2e305, 3e305, 4e305, 5e305}, 1e305},
      {-4.2, 4.2, 4, {-5, 0, 5}, 5},  // symmetric, as the tornado's axis
      {-1.1, 1.1, 4, {-2, -1, 0, 1, 2}, 1},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    ExpectTicks(TicksAround(c.lo, c.hi, c.target), c);
  }
}

TEST(TicksWithin, StepsOfOneTwoOrFiveInsideTheRange) {
  const TickCase cases[] = {
      {60.8, 62.3, 4, {61, 61.5, 62}, 0.5},
      {0.2, 1.8, 4, {0.5, 1, 1.5}, 0.5},
      {-0.3, 0.3, 4, {-0.2, 0, 0.2}, 0.2},
      {-0.05, 0.55, 4, {0, 0.2, 0.4}, 0.2},  // the first multiple is 0, not -0
      {1, 17, 6, {5, 10, 15}, 5},
      {19.32, 19.48, 4, {19.35, 19.4, 19.45}, 0.05},
      {5, 5, 4, {4.5, 5, 5.5}, 0.5},  // one value: widened, not a step of zero
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    const Ticks ticks = TicksWithin(c.lo, c.hi, c.target);
    ExpectTicks(ticks, c);
    for (double t : ticks.values) EXPECT_FALSE(std::signbit(t) && t == 0) << "-0 among the ticks";
  }
}

TEST(TickText, AsManyDigitsAsTheStepNeedsWithTheMark) {
  const struct {
    double value, step;
    char mark;
    const char* text;
  } cases[] = {
      {40, 20, '.', "40"},
      {61.5, 0.5, ',', "61,5"},
      {19.35, 0.05, '.', "19.35"},
      {0.01, 0.002, '.', "0.010"},
      {0, 0.5, '.', "0.0"},                      // zero like its neighbours
      {-2, 1, '.', "\u22122"},                   // the minus sign, not a hyphen
      {1.0000012, 0.0000002, '.', "1.0000012"},  // fine step: significant digits
      {100000004, 2, '.', "100000004"},          // large value: every digit
      {2.2e-6, 2e-7, ',', "2,2e\u221206"},
      {3e7, 1e7, '.', "3e+07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TickText(c.value, c.step, c.mark), c.text) << c.value << " step " << c.step;
  }
}

TEST(PaddedRange, FivePercentEachSideAndASingleValueWidened) {
  const struct {
    double lo, hi, low, high;
  } cases[] = {
      {10, 20, 9.5, 20.5},
      {-1, 1, -1.1, 1.1},
      {100, 100, 99.89, 100.11},  // a thousandth of the value, then 5 %
      {0, 0, -1.1e-9, 1.1e-9},
  };
  for (const auto& c : cases) {
    const auto [low, high] = PaddedRange(c.lo, c.hi);
    EXPECT_NEAR(low, c.low, std::fabs(c.low) * 1e-12) << c.lo << ".." << c.hi;
    EXPECT_NEAR(high, c.high, std::fabs(c.high) * 1e-12) << c.lo << ".." << c.hi;
  }
}

}  // namespace
}  // namespace firtree::report
