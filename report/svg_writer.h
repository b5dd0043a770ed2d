// The few SVG elements the charts are made of, written to a stream.
// Coordinates get at most two decimals; each element writes its geometry and
// `rest`, its remaining attributes from a leading blank on. Texts are written
// as they are: markup from users must be escaped first.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/chart_scale.h"
#include "report/text_metrics.h"

namespace firtree::report {

// A coordinate: at most two decimals, "." as the mark, no "-0".
std::string SvgNumber(double value);

// The fonts of every chart.
inline constexpr std::string_view kChartFonts =
    "DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif";

// The least room between two labels of an axis.
inline constexpr double kLabelGap = 6;

// Which of an axis's tick labels to show, each given by its extent [low,
// high] along the axis and the tick's multiple of the step: the labels of
// every k-th multiple, k the first of 1, 2, 5, 10, 20, 50, ... at which no two
// come closer than `gap`; a label beyond [min, max] never.
std::vector<bool> ShownLabels(const std::vector<std::pair<double, double>>& extents,
                              const std::vector<long>& multiples, double gap, double min,
                              double max);

// The widest of the tick labels of `ticks` at font size `size`.
double WidestTickLabel(const Ticks& ticks, char mark, double size, std::string_view unit = {});

class SvgWriter {
 public:
  explicit SvgWriter(std::ostream& out) : out_(out) {}

  // The XML declaration that starts an SVG file of its own.
  SvgWriter& Declaration();
  // The <svg> element's start, width by height drawing units.
  SvgWriter& Open(double width, double height, std::string_view fonts, int fontSize,
                  std::string_view rest = {});
  // What a chart file starts with: the declaration, the <svg> element in the
  // chart fonts at 12, its title (escaped here).
  SvgWriter& OpenChart(double width, double height, std::string_view title);
  // A white background over the whole drawing.
  SvgWriter& Background();
  SvgWriter& Close();

  // A panel's frame, with its title (escaped here) in bold above it, cut to
  // the frame's width.
  SvgWriter& Panel(double x, double y, double width, double height, std::string_view title);
  // A plot's frame (class "frame": the rectangle no label may cross).
  SvgWriter& Frame(double x, double y, double width, double height, std::string_view rest);
  // Ticks under a horizontal axis at y: a short mark down and the label
  // (size 10) below it, `unit` after the number; labels that would come
  // closer than kLabelGap or reach beyond [left, right] are left out
  // (ShownLabels).
  SvgWriter& BottomTicks(const LinearScale& x, const Ticks& ticks, double y, char mark,
                         std::string_view unit, double left, double right);
  // Ticks left of a vertical axis at x: a short mark and the label (size 10,
  // ending at x - 7), thinned as BottomTicks does.
  SvgWriter& LeftTicks(const LinearScale& y, const Ticks& ticks, double x, char mark);

  SvgWriter& Line(double x1, double y1, double x2, double y2, std::string_view rest);
  SvgWriter& Rect(double x, double y, double width, double height, std::string_view rest);
  SvgWriter& Circle(double cx, double cy, double r, std::string_view rest);
  SvgWriter& Path(std::string_view d, std::string_view rest);
  SvgWriter& Text(double x, double y, std::string_view rest, std::string_view text);
  // Lines of a wrapped text (WrapText, WrapItems; escaped here) at x, the
  // first's baseline at y and each next one `step` lower.
  SvgWriter& TextLines(double x, double y, double step, std::string_view rest,
                       const std::vector<std::string>& lines);
  // A text turned by -90 degrees about (x, y).
  SvgWriter& UpText(double x, double y, std::string_view rest, std::string_view text);
  SvgWriter& Raw(std::string_view markup);

 private:
  std::ostream& out_;
};

}  // namespace firtree::report
