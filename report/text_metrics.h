// How wide a text is in the charts' font, so that the charts can be laid out
// with no label over another: the advance widths of DejaVu Sans (regular and
// bold), the first family every chart names, from a table made from the font
// files (report/text_metrics_table.inc, scripts/font_metrics.py).
//
// A width is the sum of the glyphs' advances, without kerning: DejaVu Sans
// kerns few pairs, and only closer, so a text is drawn at most this wide. A
// character the table does not hold counts one em, wider than nearly every
// glyph of any fallback font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace firtree::report {

// A text's width in drawing units at font size `size`; the text is UTF-8 as
// it is shown (markup not yet escaped); a byte that is no UTF-8 counts as an
// unknown character.
double TextWidth(std::string_view text, double size, bool bold = false);

// The font's line extents above and below the baseline at `size`.
double TextAscent(double size);
double TextDescent(double size);

// A rectangle in drawing units, y downwards.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Whether two boxes share more than an edge.
bool Overlap(const Box& a, const Box& b);
// Whether `inner` lies wholly within `outer`.
bool Inside(const Box& inner, const Box& outer);

enum class Anchor { kStart, kMiddle, kEnd };

// The box of a text at (x, y), its baseline's start, middle or end there.
Box TextBox(std::string_view text, double x, double y, double size, bool bold, Anchor anchor);
// The box of a text turned by -90 degrees about (x, y), read upwards.
Box UpTextBox(std::string_view text, double x, double y, double size, bool bold, Anchor anchor);

// The text in lines of at most `width`, broken at blanks (a word wider than a
// line is broken where it must be); at least one line.
std::vector<std::string> WrapText(std::string_view text, double size, bool bold, double width);

// Items joined by `separator` in lines of at most `width`, broken only
// between items (the separator's trailing blanks dropped at a line's end); an
// item wider than a line is wrapped as WrapText does.
std::vector<std::string> WrapItems(const std::vector<std::string>& items,
                                   std::string_view separator, double size, bool bold,
                                   double width);

// The text, or as much of its start as fits in `width` with "…" after it.
std::string FitText(std::string_view text, double size, bool bold, double width);

// The text with each hyphen-minus as a minus sign (U+2212), as every chart
// writes a negative number and an exponent's sign.
std::string WithMinusSigns(std::string_view text);

}  // namespace firtree::report
