// Tick values of the sweep chart's axes.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/sweep_chart.h"

namespace firtree::cli {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

// The target is a wish and not the number of ticks returned: 0 to 97.3 with target 5 gives six.
struct TickCase {
  double lo, hi;
  int target;
  std::vector<double> ticks;
};

TEST(NiceTicks, StepsOfOneTwoOrFiveCoveringTheRange) {
  // For the single value 61.5, widening by 10 % gives 55.35 to 67.65, which steps of 5 cover from
  // 55 to 70.
  const TickCase cases[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}},
      {0, 97.3, 5, {0, 20, 40, 60, 80, 100}},
      {1, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0.004, 0.016, 8, {0.004, 0.006, 0.008, 0.01, 0.012, 0.014, 0.016}},
      {61.5, 61.5, 5, {55, 60, 65, 70}},        // one value: widened by 10 %
      {0, 0, 5, {-1, -0.5, 0, 0.5, 1}},          // nothing: widened to -1..1
      {-30, 45, 5, {-40, -20, 0, 20, 40, 60}},
      {190.5, 200.1, 5, {190, 192, 194, 196, 198, 200, 202}},
      {1e305, 5e305, 4, {1e305, 2e305, 3e305, 4e305, 5e305}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    const std::vector<double> ticks = NiceTicks(c.lo, c.hi, c.target);
    // Scales with the span, as the cases run from 0.012 to 4e305 and no fixed tolerance suits
    // both. Pointwise also requires equal lengths.
    const double tolerance = (c.ticks.back() - c.ticks.front()) * 1e-12;
    EXPECT_THAT(ticks, Pointwise(DoubleNear(tolerance), c.ticks));
  }
}

}  // namespace
}  // namespace firtree::cli
