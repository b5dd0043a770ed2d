#include "report/svg_writer.h"

#include <cstdio>

#include "formats/markup_text.h"

namespace firtree::report {

std::string SvgNumber(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

SvgWriter& SvgWriter::Declaration() {
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  return *this;
}

SvgWriter& SvgWriter::Open(double width, double height, std::string_view fonts, int fontSize,
                           std::string_view rest) {
  out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << SvgNumber(width) << "\" height=\""
       << SvgNumber(height) << "\" viewBox=\"0 0 " << SvgNumber(width) << ' ' << SvgNumber(height)
       << "\" font-family=\"" << fonts << "\" font-size=\"" << fontSize << '"' << rest << ">\n";
  return *this;
}

SvgWriter& SvgWriter::OpenChart(double width, double height, std::string_view title) {
  Declaration().Open(width, height, kChartFonts, 12);
  out_ << "<title>" << formats::EscapeMarkup(title) << "</title>\n";
  return *this;
}

SvgWriter& SvgWriter::Background() {
  out_ << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  return *this;
}

SvgWriter& SvgWriter::Close() {
  out_ << "</svg>\n";
  return *this;
}

SvgWriter& SvgWriter::Panel(double x, double y, double width, double height,
                            std::string_view title) {
  return Text(x, y - 8, " font-weight=\"bold\"", formats::EscapeMarkup(title))
      .Raw("\n")
      .Rect(x, y, width, height, " fill=\"#fbfcfe\" stroke=\"#999\"")
      .Raw("\n");
}

SvgWriter& SvgWriter::BottomTicks(const LinearScale& x, const Ticks& ticks, double y, char mark,
                                  std::string_view unit) {
  for (const double t : ticks.values) {
    Line(x(t), y, x(t), y + 4, " stroke=\"#333\"")
        .Raw("\n")
        .Text(x(t), y + 16, " text-anchor=\"middle\" font-size=\"10\"",
              formats::EscapeMarkup(TickText(t, ticks.step, mark)) + std::string(unit))
        .Raw("\n");
  }
  return *this;
}

SvgWriter& SvgWriter::Line(double x1, double y1, double x2, double y2, std::string_view rest) {
  out_ << "<line x1=\"" << SvgNumber(x1) << "\" y1=\"" << SvgNumber(y1) << "\" x2=\""
       << SvgNumber(x2) << "\" y2=\"" << SvgNumber(y2) << '"' << rest << "/>";
  return *this;
}

SvgWriter& SvgWriter::Rect(double x, double y, double width, double height, std::string_view rest) {
  out_ << "<rect x=\"" << SvgNumber(x) << "\" y=\"" << SvgNumber(y) << "\" width=\""
       << SvgNumber(width) << "\" height=\"" << SvgNumber(height) << '"' << rest << "/>";
  return *this;
}

SvgWriter& SvgWriter::Circle(double cx, double cy, double r, std::string_view rest) {
  out_ << "<circle cx=\"" << SvgNumber(cx) << "\" cy=\"" << SvgNumber(cy) << "\" r=\""
       << SvgNumber(r) << '"' << rest << "/>";
  return *this;
}

SvgWriter& SvgWriter::Path(std::string_view d, std::string_view rest) {
  out_ << "<path d=\"" << d << '"' << rest << "/>";
  return *this;
}

SvgWriter& SvgWriter::Text(double x, double y, std::string_view rest, std::string_view text) {
  out_ << "<text x=\"" << SvgNumber(x) << "\" y=\"" << SvgNumber(y) << '"' << rest << '>' << text
       << "</text>";
  return *this;
}

SvgWriter& SvgWriter::UpText(double x, double y, std::string_view rest, std::string_view text) {
  out_ << "<text transform=\"translate(" << SvgNumber(x) << ' ' << SvgNumber(y) << ") rotate(-90)\""
       << rest << '>' << text << "</text>";
  return *this;
}

SvgWriter& SvgWriter::Raw(std::string_view markup) {
  out_ << markup;
  return *this;
}

}  // namespace firtree::report
