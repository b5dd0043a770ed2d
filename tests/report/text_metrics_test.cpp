// Text measured in the charts' font: the widths of DejaVu Sans, the lines a
// text is wrapped into and the cut of a text that does not fit.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/text_metrics.h"

namespace firtree::report {
namespace {

// At size 2048 a width is in the font's own units (2048 to the em); the
// figures are the advances of DejaVuSans.ttf and DejaVuSans-Bold.ttf.
TEST(TextWidth, AdvancesOfTheFontInEachRange) {
  const struct {
    const char* text;
    bool bold;
    double width;
  } cases[] = {
      {"", false, 0},
      {"0", false, 1303},
      {"0", true, 1425},
      {"A W", false, 1401 + 651 + 2025},
      {"A W", true, 1585 + 713 + 2259},
      {"\u2212\u00b1", false, 1716 + 1716},  // minus sign and plus-minus: other ranges
      {"\u0416", false, 2206},               // Cyrillic
      {"\u0416", true, 2507},
      {"\u4e00", false, 2048},  // a character the table does not hold: one em
      {"\xff"
       "0",
       false, 2048 + 1303},           // a byte that is no UTF-8: one em, then on
      {"\xe2\x88", false, 2 * 2048},  // a sequence cut short: each byte one em
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TextWidth(c.text, 2048, c.bold), c.width) << c.text;
  }
  EXPECT_DOUBLE_EQ(TextWidth("00", 10), 2 * 1303 * 10 / 2048.0);
  EXPECT_DOUBLE_EQ(TextAscent(2048) + TextDescent(2048), 1901 + 483);
}

TEST(TextBox, AnchoredAndTurned) {
  const double w = TextWidth("label", 10);
  const double up = TextAscent(10), down = TextDescent(10);
  const struct {
    Anchor anchor;
    double left;
  } cases[] = {{Anchor::kStart, 100}, {Anchor::kMiddle, 100 - w / 2}, {Anchor::kEnd, 100 - w}};
  for (const auto& c : cases) {
    const Box flat = TextBox("label", 100, 50, 10, false, c.anchor);
    EXPECT_DOUBLE_EQ(flat.left, c.left);
    EXPECT_DOUBLE_EQ(flat.right, c.left + w);
    EXPECT_DOUBLE_EQ(flat.top, 50 - up);
    EXPECT_DOUBLE_EQ(flat.bottom, 50 + down);
    // Turned: the text runs upwards from y = 100 (start), its top to the left.
    const Box turned = UpTextBox("label", 50, 100, 10, false, c.anchor);
    EXPECT_DOUBLE_EQ(turned.bottom, 200 - c.left);
    EXPECT_DOUBLE_EQ(turned.top, 200 - c.left - w);
    EXPECT_DOUBLE_EQ(turned.left, 50 - up);
    EXPECT_DOUBLE_EQ(turned.right, 50 + down);
  }
  EXPECT_FALSE(Overlap({0, 0, 10, 10}, {10, 0, 20, 10}));  // sharing an edge
  EXPECT_TRUE(Overlap({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_TRUE(Inside({1, 1, 9, 9}, {0, 0, 10, 10}));
  EXPECT_FALSE(Inside({1, 1, 11, 9}, {0, 0, 10, 10}));
}

TEST(WrapText, LinesNoWiderThanAskedBrokenAtBlanks) {
  const double em = TextWidth("0", 10);  // every digit is as wide
  const struct {
    const char* text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 100, {""}},
      {"00 00 00", 100, {"00 00 00"}},
      {"00 00 00", 5.5 * em, {"00 00", "00"}},
      {"00  00", 2.5 * em, {"00", "00"}},            // blanks between lines dropped
      {"0000000 0", 3 * em, {"000", "000", "0 0"}},  // a long word broken where it must be
      {"00", 0.5 * em, {"0", "0"}},                  // a character a line at least
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapText(c.text, 10, false, c.width), c.lines) << c.text << " in " << c.width;
  }
}

TEST(WrapItems, BrokenOnlyBetweenItems) {
  const double em = TextWidth("0", 10);
  const double comma = TextWidth(",", 10), blank = TextWidth(" ", 10);
  const std::vector<std::string> items{"0 0", "0 0", "0 0"};
  const struct {
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {100 * em, {"0 0, 0 0, 0 0"}},
      {6 * em + 2 * blank + comma, {"0 0, 0 0,", "0 0"}},
      {2 * em + blank + comma, {"0 0,", "0 0,", "0 0"}},
      {1.5 * em, {"0", "0,", "0", "0,", "0", "0"}},  // an item wider than a line: by words
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapItems(items, ", ", 10, false, c.width), c.lines) << c.width;
  }
}

TEST(FitText, CutWithAnEllipsisToTheWidth) {
  const double em = TextWidth("0", 10);
  const double ellipsis = TextWidth("\u2026", 10);
  EXPECT_EQ(FitText("0000", 10, false, 4 * em), "0000");
  EXPECT_EQ(FitText("0000", 10, false, 3 * em), "0\u2026");  // the ellipsis is wider than a digit
  EXPECT_EQ(FitText("0000", 10, false, 2 * em + ellipsis), "00\u2026");
  EXPECT_EQ(FitText("00 000", 10, false, 3 * em + ellipsis), "00\u2026");  // no blank before it
  EXPECT_EQ(FitText("0\u0416\u0416", 10, false, em + ellipsis + 1), "0\u2026");  // whole characters
}

TEST(WithMinusSigns, EveryHyphenMinus) {
  EXPECT_EQ(WithMinusSigns("-2 %"), "\u22122 %");
  EXPECT_EQ(WithMinusSigns("-1.5E-5"), "\u22121.5E\u22125");
  EXPECT_EQ(WithMinusSigns("0.5"), "0.5");
}

}  // namespace
}  // namespace firtree::report
