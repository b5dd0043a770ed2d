// The SVG writer: coordinates, the start of a chart, and the elements.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "report/svg_writer.h"

namespace firtree::report {
namespace {

TEST(SvgNumber, AtMostTwoDecimalsAndNoNegativeZero) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {92, "92"},    {92.5, "92.5"}, {0.125, "0.12"},  {3.14159, "3.14"}, {-7.005, "-7"},
      {-0.001, "0"}, {0, "0"},       {1e6, "1000000"}, {649.995, "650"},  {-12.34, "-12.34"},
  };
  for (const auto& c : cases) EXPECT_EQ(SvgNumber(c.value), c.text) << c.value;
}

TEST(SvgWriter, ChartStartsWithDeclarationSizeFontsAndEscapedTitle) {
  std::ostringstream out;
  SvgWriter(out).OpenChart(860, 1120.5, "Stresses against <B2> & more").Background().Close();
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"860\" height=\"1120.5\" "
            "viewBox=\"0 0 860 1120.5\" font-family=\"DejaVu Sans, Liberation Sans, Arial, "
            "Helvetica, sans-serif\" font-size=\"12\">\n"
            "<title>Stresses against &lt;B2&gt; &amp; more</title>\n"
            "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
            "</svg>\n");
}

TEST(SvgWriter, ElementsWriteTheirGeometryThenTheRest) {
  std::ostringstream out;
  SvgWriter(out)
      .Line(1, 2.5, 3, 4, " stroke=\"#000\"")
      .Rect(-0.001, 1.239, 6, 6, "")
      .Circle(10, 20, 3.2, " fill=\"red\"")
      .Path("M0 0L1 1", " fill=\"none\"")
      .Text(5, 6, " text-anchor=\"end\"", "a &amp; b")
      .UpText(7, 8.75, "", "up");
  EXPECT_EQ(out.str(),
            "<line x1=\"1\" y1=\"2.5\" x2=\"3\" y2=\"4\" stroke=\"#000\"/>"
            "<rect x=\"0\" y=\"1.24\" width=\"6\" height=\"6\"/>"
            "<circle cx=\"10\" cy=\"20\" r=\"3.2\" fill=\"red\"/>"
            "<path d=\"M0 0L1 1\" fill=\"none\"/>"
            "<text x=\"5\" y=\"6\" text-anchor=\"end\">a &amp; b</text>"
            "<text transform=\"translate(7 8.75) rotate(-90)\">up</text>");
}

// Tick labels 10 apart, each `width` wide: the labels of every k-th multiple
// of the step, k the first of 1, 2, 5, 10 ... that keeps them a gap apart.
TEST(ShownLabels, EveryKthMultipleThatKeepsThemApart) {
  const struct {
    double width;
    long firstMultiple;
    double max;
    std::vector<bool> shown;
  } cases[] = {
      {8, 0, 100, {true, true, true, true, true}},
      {12, 0, 100, {true, false, true, false, true}},
      {12, 1, 100, {false, true, false, true, false}},   // even multiples, wherever they start
      {25, 0, 100, {true, false, false, false, false}},  // every 5th
      {30, 3, 100, {false, false, true, false, false}},  // every 5th: multiple 5 alone
      {8, 0, 35, {true, true, true, true, false}},       // the last would reach beyond 35
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " from " << c.firstMultiple);
    std::vector<std::pair<double, double>> extents;
    std::vector<long> multiples;
    for (int i = 0; i < 5; ++i) {
      extents.emplace_back(10 * i - c.width / 2, 10 * i + c.width / 2);
      multiples.push_back(c.firstMultiple + i);
    }
    EXPECT_EQ(ShownLabels(extents, multiples, 1, -100, c.max), c.shown);
  }
}

}  // namespace
}  // namespace firtree::report
