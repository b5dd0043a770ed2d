// Tick values of the sweep chart's axes.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calc/root_stresses.h"
#include "report/sweep_chart.h"

namespace firtree::report {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

struct TickCase {
  double lo, hi;
  int target;
  std::vector<double> ticks;
};

TEST(NiceTicks, StepsOfOneTwoOrFiveCoveringTheRange) {
  const TickCase cases[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}},
      {0, 97.3, 5, {0, 20, 40, 60, 80, 100}},
      {1, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0.004, 0.016, 8, {0.004, 0.006, 0.008, 0.01, 0.012, 0.014, 0.016}},
      {61.5, 61.5, 5, {55, 60, 65, 70}},  // one value: widened by 10 %
      {0, 0, 5, {-1, -0.5, 0, 0.5, 1}},   // nothing: widened to -1..1
      {-30, 45, 5, {-40, -20, 0, 20, 40, 60}},
      {190.5, 200.1, 5, {190, 192, 194, 196, 198, 200, 202}},
      {1e305, 5e305, 4, {1e305, 2e305, 3e305, 4e305, 5e305}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    const std::vector<double> ticks = NiceTicks(c.lo, c.hi, c.target);
    const double tolerance = (c.ticks.back() - c.ticks.front()) * 1e-12;
    EXPECT_THAT(ticks, Pointwise(DoubleNear(tolerance), c.ticks));
  }
}

// The chart of designs at xs (every one with the same stresses): its SVG.
std::string Chart(const char* name, const std::vector<double>& xs, char mark = '.') {
  SweepChartData chart;
  chart.field = FindInputField(name);
  chart.mark = mark;
  for (double x : xs) {
    SweepPoint point;
    point.x = x;
    point.text = std::to_string(x);
    point.outcome.stresses = RootStresses{1e8, 2e7, 1.2e8, 9e7, 3e7, 4e7, 1.9e8, 2.5e7, 3.4e7};
    chart.points.push_back(point);
  }
  std::ostringstream out;
  WriteSweepChart(chart, out);
  return out.str();
}

// The x axis's tick labels of the first panel.
std::vector<std::string> XTickLabels(const std::string& svg) {
  static const std::regex label("text-anchor=\"middle\">([^<]*)</text>");
  std::vector<std::string> labels;
  for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
    if (!labels.empty() && (*it)[1] == labels.front()) break;  // the next panel's axis
    labels.push_back((*it)[1]);
  }
  return labels;
}

// Every tick of an axis has a label of its own, with as many digits as the
// range needs.
TEST(SweepChart, TickLabelsTellEveryTickApart) {
  const struct {
    const char* name;
    std::vector<double> xs;
    char mark;
    std::vector<std::string> someLabels;
  } cases[] = {
      {"Pu", {1.000001, 1.0000015, 1.000002}, '.', {"1.000001", "1.0000012", "1.000002"}},
      {"Cl", {1e8, 1e8 + 4, 1e8 + 8}, '.', {"100000000", "100000004", "100000008"}},
      {"e2", {0.004, 0.01, 0.016}, '.', {"0.004", "0.010", "0.016"}},
      {"e1", {2e-6, 3e-6}, ',', {"2e-06", "2,2e-06", "3e-06"}},
      {"Rho", {7850.0001, 7850.0003}, ',', {"7850,00010", "7850,00030"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> labels = XTickLabels(Chart(c.name, c.xs, c.mark));
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size())
        << ::testing::PrintToString(labels);
    for (const std::string& label : c.someLabels) {
      EXPECT_THAT(labels, ::testing::Contains(label)) << ::testing::PrintToString(labels);
    }
  }
}

TEST(SweepChart, CountsItsDesignsInWords) {
  EXPECT_THAT(Chart("Nz", {4}), ::testing::HasSubstr(">1 design, Nz from "));
  EXPECT_THAT(Chart("Nz", {4, 5}), ::testing::HasSubstr(">2 designs, Nz from "));
}

}  // namespace
}  // namespace firtree::report
