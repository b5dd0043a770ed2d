// The sweep chart's axes: every tick labelled apart; the designs counted.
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
      {"e1", {2e-6, 3e-6}, ',', {"2e\u221206", "2,2e\u221206", "3e\u221206"}},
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
