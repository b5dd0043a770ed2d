#include "report/svg_writer.h"

#include <cmath>
#include <cstdio>
#include <limits>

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

std::vector<bool> ShownLabels(const std::vector<std::pair<double, double>>& extents,
                              const std::vector<long>& multiples, double gap, double min,
                              double max) {
  const std::size_t n = extents.size();
  std::vector<bool> shown(n, false);
  const auto apartEvery = [&](long k) {
    bool apart = true;
    const std::pair<double, double>* last = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      shown[i] = multiples[i] % k == 0 && extents[i].first >= min && extents[i].second <= max;
      if (!shown[i]) continue;
      if (last != nullptr && extents[i].first < last->second + gap &&
          last->first < extents[i].second + gap) {
        apart = false;
      }
      last = &extents[i];
    }
    return apart;
  };
  // At most 64 ticks: past k = 100 at most one label is left, apart whatever k.
  for (long power = 1; power <= 100; power *= 10) {
    for (const long factor : {1, 2, 5}) {
      if (apartEvery(factor * power)) return shown;
    }
  }
  apartEvery(1000);
  return shown;
}

double WidestTickLabel(const Ticks& ticks, char mark, double size, std::string_view unit) {
  double widest = 0;
  for (const double t : ticks.values) {
    widest = std::max(widest, TextWidth(TickText(t, ticks.step, mark) + std::string(unit), size));
  }
  return widest;
}

namespace {

// The tick's multiple of the step.
std::vector<long> Multiples(const Ticks& ticks) {
  std::vector<long> multiples;
  for (const double t : ticks.values) multiples.push_back(std::lround(t / ticks.step));
  return multiples;
}

}  // namespace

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
  return Text(x, y - 8, " font-weight=\"bold\"",
              formats::EscapeMarkup(FitText(title, 12, true, width)))
      .Raw("\n")
      .Frame(x, y, width, height, " fill=\"#fbfcfe\" stroke=\"#999\"")
      .Raw("\n");
}

SvgWriter& SvgWriter::Frame(double x, double y, double width, double height,
                            std::string_view rest) {
  return Rect(x, y, width, height, std::string(" class=\"frame\"") + std::string(rest));
}

SvgWriter& SvgWriter::BottomTicks(const LinearScale& x, const Ticks& ticks, double y, char mark,
                                  std::string_view unit, double left, double right) {
  std::vector<std::string> labels;
  std::vector<std::pair<double, double>> extents;
  for (const double t : ticks.values) {
    labels.push_back(TickText(t, ticks.step, mark) + std::string(unit));
    const double half = TextWidth(labels.back(), 10) / 2;
    extents.emplace_back(x(t) - half, x(t) + half);
  }
  const std::vector<bool> shown = ShownLabels(extents, Multiples(ticks), kLabelGap, left, right);
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double at = x(ticks.values[i]);
    Line(at, y, at, y + 4, " stroke=\"#333\"").Raw("\n");
    if (!shown[i]) continue;
    Text(at, y + 16, " text-anchor=\"middle\" font-size=\"10\"", formats::EscapeMarkup(labels[i]))
        .Raw("\n");
  }
  return *this;
}

SvgWriter& SvgWriter::LeftTicks(const LinearScale& y, const Ticks& ticks, double x, char mark) {
  std::vector<std::pair<double, double>> extents;
  for (const double t : ticks.values) {
    // Along the axis downwards: from the label's top to its foot.
    extents.emplace_back(y(t) + 4 - TextAscent(10), y(t) + 4 + TextDescent(10));
  }
  constexpr double kAnywhere = std::numeric_limits<double>::infinity();
  const std::vector<bool> shown = ShownLabels(extents, Multiples(ticks), 2, -kAnywhere, kAnywhere);
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double at = y(ticks.values[i]);
    Line(x - 4, at, x, at, " stroke=\"#333\"").Raw("\n");
    if (!shown[i]) continue;
    Text(x - 7, at + 4, " text-anchor=\"end\" font-size=\"10\"",
         formats::EscapeMarkup(TickText(ticks.values[i], ticks.step, mark)))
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

SvgWriter& SvgWriter::TextLines(double x, double y, double step, std::string_view rest,
                                const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Text(x, y + step * static_cast<double>(i), rest, formats::EscapeMarkup(lines[i])).Raw("\n");
  }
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
