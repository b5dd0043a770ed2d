// The few SVG elements the charts are made of, written to a stream.
// Coordinates get at most two decimals; each element writes its geometry and
// `rest`, its remaining attributes from a leading blank on. Texts are written
// as they are: markup from users must be escaped first.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "report/chart_scale.h"

namespace firtree::report {

// A coordinate: at most two decimals, "." as the mark, no "-0".
std::string SvgNumber(double value);

// The fonts of every chart.
inline constexpr std::string_view kChartFonts =
    "DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif";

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

  // A panel's frame, with its title (escaped here) in bold above it.
  SvgWriter& Panel(double x, double y, double width, double height, std::string_view title);
  // Ticks under a horizontal axis at y: a short mark down and the label
  // below it, `unit` after the number.
  SvgWriter& BottomTicks(const LinearScale& x, const Ticks& ticks, double y, char mark,
                         std::string_view unit = {});

  SvgWriter& Line(double x1, double y1, double x2, double y2, std::string_view rest);
  SvgWriter& Rect(double x, double y, double width, double height, std::string_view rest);
  SvgWriter& Circle(double cx, double cy, double r, std::string_view rest);
  SvgWriter& Path(std::string_view d, std::string_view rest);
  SvgWriter& Text(double x, double y, std::string_view rest, std::string_view text);
  // A text turned by -90 degrees about (x, y).
  SvgWriter& UpText(double x, double y, std::string_view rest, std::string_view text);
  SvgWriter& Raw(std::string_view markup);

 private:
  std::ostream& out_;
};

}  // namespace firtree::report
