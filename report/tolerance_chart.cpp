#include "report/tolerance_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/number_text.h"
#include "formats/markup_text.h"
#include "formats/plain_text.h"
#include "report/chart_scale.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kPanelWidth = 320;
constexpr double kPanelHeight = 190;
constexpr double kMargin = 8;  // free at the canvas's edges
constexpr double kLeft = 40;   // of the titles
constexpr double kColumnGap = 24;
constexpr double kRowGap = 78;
constexpr double kLine = 18;     // between the lines of the heading
constexpr double kBarRoom = 16;  // above the tallest bar: room for the allowable's label
constexpr int kBins = 40;

// The panel's range in the chart's unit: the samples and the corner extremes, widened by
// 5 % on each side (and around a single value).
std::pair<double, double> PanelRange(const analysis::ToleranceResult& result, std::size_t s,
                                     const ChartUnits& units) {
  const analysis::StressDistribution& d = (*result.monteCarlo->stresses)[s];
  double lo = units.Stress(d.minimum);
  double hi = units.Stress(d.maximum);
  if (result.corners.found[s]) {
    lo = std::min(lo, units.Stress(result.corners.lowest[s].value));
    hi = std::max(hi, units.Stress(result.corners.highest[s].value));
  }
  return PaddedRange(lo, hi);
}

// The bins of a histogram: they divide the samples' own range; a single
// value gets one narrow bin.
struct Histogram {
  double start = 0, width = 1;  // in the chart's unit
  std::vector<long> counts;
  long most = 0;
};

Histogram Bin(const std::vector<double>& values, const analysis::StressDistribution& d, double lo,
              double hi, const ChartUnits& units) {
  Histogram h;
  const double first = units.Stress(d.minimum);
  const double span = units.Stress(d.maximum) - first;
  const int bins = span > 0 ? kBins : 1;
  h.width = span > 0 ? span / kBins : (hi - lo) / kBins;
  h.start = span > 0 ? first : first - h.width / 2;
  h.counts.assign(static_cast<std::size_t>(bins), 0);
  for (const double v : values) {
    const int bin =
        std::clamp(static_cast<int>((units.Stress(v) - h.start) / h.width), 0, bins - 1);
    ++h.counts[static_cast<std::size_t>(bin)];
  }
  h.most = *std::max_element(h.counts.begin(), h.counts.end());
  return h;
}

// The count axis's ticks: whole counts from 0 to the fullest bin.
Ticks CountTicks(long most) {
  Ticks ticks = TicksWithin(0, static_cast<double>(std::max(most, 1L)), 4);
  std::erase_if(ticks.values, [](double t) { return t != std::floor(t); });
  return ticks;
}

// The place of everything: the room left of each panel for its count axis,
// the canvas's width, the heading's lines.
struct Layout {
  double axisRoom = 0;  // the count axis's title and labels, left of a panel
  double width = 0;
  std::vector<std::string> inputs, samples;  // the heading's lines
  double top = 0;                            // of the first row of panels

  double panelX(std::size_t s) const {
    return kMargin + axisRoom + static_cast<double>(s % 3) * (kPanelWidth + kColumnGap + axisRoom);
  }
  double panelY(std::size_t s) const {
    return top + static_cast<double>(s / 3) * (kPanelHeight + kRowGap);
  }
};

// The count axis's title, turned, at this distance left of the panel.
constexpr double kCountTitle = 10;

void WriteHistogram(const Histogram& h, const LinearScale& x, const LinearScale& y, double x0,
                    char mark, SvgWriter& svg) {
  for (std::size_t b = 0; b < h.counts.size(); ++b) {
    if (h.counts[b] == 0) continue;
    const double top = y(static_cast<double>(h.counts[b]));
    const double left = x(h.start + static_cast<double>(b) * h.width);
    const double right = x(h.start + static_cast<double>(b + 1) * h.width);
    svg.Rect(left, top, std::max(right - left - 0.6, 0.6), y.a - top, " fill=\"#4a78b5\"")
        .Raw("\n");
  }
  svg.LeftTicks(y, CountTicks(h.most), x0, mark);
}

// The corner extremes (dotted) and the allowable (dashed, labelled inside the
// frame, right of the line or, where there is no room, left of it) as
// vertical lines; returns the note for an allowable outside the range and the
// probability of exceeding it.
std::string WriteMarkers(const analysis::ToleranceRun& study, std::size_t s, const LinearScale& x,
                         double y0, char mark, const ChartUnits& units, SvgWriter& svg) {
  const analysis::ToleranceResult& result = study.result;
  auto vertical = [&](double mpa, const char* style, const std::string& label) {
    const double px = x(mpa);
    svg.Line(px, y0, px, y0 + kPanelHeight, style).Raw("\n");
    if (label.empty()) return;
    const bool right = px + 3 + TextWidth(label, 10) <= x.b - 2;
    svg.Text(right ? px + 3 : px - 3, y0 + 12,
             right ? " font-size=\"10\" fill=\"#b00000\""
                   : " font-size=\"10\" fill=\"#b00000\" text-anchor=\"end\"",
             formats::EscapeMarkup(label))
        .Raw("\n");
  };
  if (result.corners.found[s]) {
    for (const double v : {result.corners.lowest[s].value, result.corners.highest[s].value}) {
      vertical(units.Stress(v), " stroke=\"#555\" stroke-width=\"1\" stroke-dasharray=\"2 3\"", "");
    }
  }
  const std::optional<double>& allowable = study.settings.allowable[s];
  std::string note;
  if (!allowable) return note;
  const double a = units.Stress(*allowable);
  const std::string text = "allowable " + WithMinusSigns(formats::Significant(a, 6, mark));
  if (a >= x.from && a <= x.to) {
    vertical(a, " stroke=\"#c0392b\" stroke-width=\"2\" stroke-dasharray=\"7 4\"", text);
  } else {
    note = text + (a > x.to ? " (beyond, right)" : " (beyond, left)");
  }
  if (const auto& e = (*result.monteCarlo->stresses)[s].exceedance) {
    note += (note.empty() ? "" : "; ") + std::string("P(over) ") +
            formats::Significant(100 * e->probability, 3, mark) + " %";
  }
  return note;
}

void WritePanel(const analysis::ToleranceRun& study, std::size_t s, const Layout& layout, char mark,
                const ChartUnits& units, SvgWriter& svg) {
  const analysis::ToleranceResult& result = study.result;
  const std::vector<double>& values = result.monteCarlo->values[s];
  const double x0 = layout.panelX(s);
  const double y0 = layout.panelY(s);
  svg.Panel(x0, y0, kPanelWidth, kPanelHeight,
            std::string(kResultFields[s].name) + ", " + units.stressUnit);
  if (values.empty()) {
    svg.Text(x0 + kPanelWidth / 2, y0 + kPanelHeight / 2,
             " text-anchor=\"middle\" fill=\"#b00000\"", "every sample failed")
        .Raw("\n");
    return;
  }
  const auto [lo, hi] = PanelRange(result, s, units);
  const LinearScale x{lo, hi, x0, x0 + kPanelWidth};
  const Histogram h = Bin(values, (*result.monteCarlo->stresses)[s], lo, hi, units);
  const LinearScale y{0, static_cast<double>(std::max(h.most, 1L)), y0 + kPanelHeight,
                      y0 + kBarRoom};
  WriteHistogram(h, x, y, x0, mark, svg);
  svg.UpText(x0 - layout.axisRoom + kCountTitle, y0 + kPanelHeight / 2,
             " text-anchor=\"middle\" font-size=\"10\" fill=\"#444\"", "samples per bin")
      .Raw("\n");
  const std::string note = WriteMarkers(study, s, x, y0, mark, units, svg);
  // The x axis: round ticks with as many digits as their step needs, the
  // labels within the panel's share of the width.
  svg.BottomTicks(x, TicksWithin(lo, hi, 4), y0 + kPanelHeight, mark, {}, x0 - layout.axisRoom / 2,
                  x0 + kPanelWidth + kColumnGap / 2);
  if (!note.empty()) {
    svg.Text(x0, y0 + kPanelHeight + 32, " font-size=\"10\" fill=\"#b00000\"",
             formats::EscapeMarkup(FitText(note, 10, false, kPanelWidth)))
        .Raw("\n");
  }
}

// The layout: the count axes as wide as the widest count needs, the heading
// (what was studied: the inputs with their tolerances in their units, the
// samples and the failures) wrapped to the canvas.
Layout MakeLayout(const analysis::ToleranceRun& study, char mark, const ChartUnits& units) {
  Layout layout;
  double widest = TextWidth("0", 10);
  if (const auto& mc = study.result.monteCarlo) {
    for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
      if (mc->values[s].empty()) continue;
      const auto [lo, hi] = PanelRange(study.result, s, units);
      const Histogram h = Bin(mc->values[s], (*mc->stresses)[s], lo, hi, units);
      widest = std::max(widest, WidestTickLabel(CountTicks(h.most), mark, 10));
    }
  }
  layout.axisRoom = std::ceil(kCountTitle + TextDescent(10) + 4 + widest + 7);
  layout.width = 2 * kMargin + 3 * (layout.axisRoom + kPanelWidth) + 2 * kColumnGap;
  std::vector<std::string> inputs;
  for (const analysis::InputTolerance& t : study.settings.tolerances) {
    const InputField& field = kInputFields[t.input];
    // Built by appending: g++ 12 warns wrongly (-Wrestrict) about the same
    // text made of operator+ on a string and a literal.
    std::string unit;
    if (!units.InputUnit(field).empty()) {
      unit += ' ';
      unit += units.InputUnit(field);
    }
    std::string text(field.name);
    text += ' ';
    text += WithMinusSigns(units.InputText(field, analysis::InputOf(study.design, t.input), mark));
    text += unit;
    text += " \u00b1 ";
    text += WithMinusSigns(units.InputText(field, t.halfWidth, mark));
    text += unit;
    inputs.push_back(std::move(text));
  }
  std::string samples;
  if (const auto& mc = study.result.monteCarlo) {
    samples =
        formats::CountText(mc->samples, "sample") + ", " +
        (study.settings.distribution == analysis::Distribution::kNormal ? "normal" : "uniform") +
        ", seed " + std::to_string(study.settings.seed) + "; " +
        formats::CountText(mc->failed, "design") +
        " failed. Bars: samples per bin; dotted: the corner method's extremes; dashed "
        "red: the allowable.";
  }
  const double room = layout.width - kLeft - kMargin;
  layout.inputs = WrapItems(inputs, ", ", 12, false, room);
  if (!samples.empty()) layout.samples = WrapText(samples, 12, false, room);
  // The heading's last line is 24 above the first panel.
  layout.top =
      50 + kLine * static_cast<double>(layout.inputs.size() + layout.samples.size() - 1) + 24;
  return layout;
}

void WriteHeading(const Layout& layout, SvgWriter& svg) {
  svg.Text(kLeft, 30, " font-size=\"17\" font-weight=\"bold\"",
           "Fir-tree root stresses under tolerances")
      .Raw("\n");
  svg.TextLines(kLeft, 50, kLine, " fill=\"#444\"", layout.inputs)
      .TextLines(kLeft, 50 + kLine * static_cast<double>(layout.inputs.size()), kLine,
                 " fill=\"#444\"", layout.samples);
}

}  // namespace

void WriteToleranceChart(const analysis::ToleranceRun& study, char mark, std::ostream& out,
                         const ChartUnits& units) {
  const Layout layout = MakeLayout(study, mark, units);
  SvgWriter svg(out);
  svg.OpenChart(layout.width, layout.top + 3 * kPanelHeight + 2 * kRowGap + 44, "Tolerance study")
      .Background();
  WriteHeading(layout, svg);
  if (study.result.monteCarlo) {
    for (std::size_t s = 0; s < analysis::kStressCount; ++s)
      WritePanel(study, s, layout, mark, units, svg);
  }
  svg.Close();
}

}  // namespace firtree::report
