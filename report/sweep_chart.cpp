#include "report/sweep_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/markup_text.h"
#include "formats/plain_text.h"
#include "report/chart_scale.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 860;  // at least; more when the legend or the y labels need it
constexpr double kLeft = 92;    // at least: room for the y tick labels and title
constexpr double kPlotWidth = 560;
constexpr double kTop = 92;   // room for the chart's title and a one-line subtitle
constexpr double kLine = 16;  // between the lines of a subtitle or a note
constexpr double kPanelHeight = 250;
constexpr double kPanelGap = 92;              // x tick labels and title, and the next panel's title
constexpr double kLegendGap = 22;             // between the plot and its legend
constexpr double kMargin = 8;                 // free at the canvas's edges
constexpr double kAxisTitleX = kMargin + 13;  // the y axis title's baseline (size 13, turned)
constexpr std::size_t kMarkedPoints = 60;     // at most this many designs get markers

// Colour-blind-safe colours that stay apart in grey print, each with its own
// marker shape.
constexpr std::array<const char*, 3> kColours{"#0072B2", "#D55E00", "#009E73"};

// Position s in both arrays means the same stress, and also picks its entry in kColours and its
// marker shape.
struct Panel {
  const char* title;
  std::array<std::size_t, 3> results;  // indices in kResultFields
  std::array<const char*, 3> labels;
};

// These indices select from kResultFields and from the allowables alike, so a change in the order
// of that table must be followed here.
constexpr std::array<Panel, 3> kPanels{{
    {"Section I-I", {0, 1, 2}, {"Tension", "Bending", "Total"}},
    {"Tooth", {3, 4, 5}, {"Bending", "Shear", "Crushing"}},
    {"First pair of teeth", {6, 7, 8}, {"Bending", "Shear", "Crushing"}},
}};

// A stress's marker: a circle, a square or a triangle in its colour.
void Marker(SvgWriter& svg, int shape, double x, double y, const char* colour) {
  const std::string fill = std::string(" fill=\"") + colour + '"';
  switch (shape) {
    case 0: svg.Circle(x, y, 3.2, fill); break;
    case 1: svg.Rect(x - 3, y - 3, 6, 6, fill); break;
    // The triangle reaches 3.8 above the point and 2.6 below it, which puts the point near its
    // centre of area rather than at half its height.
    default: {
      // Built by appending: g++ 12 warns wrongly (-Wrestrict) about
      // "M" + std::string at -O3.
      std::string path(1, 'M');
      path.append(SvgNumber(x)).append(1, ' ').append(SvgNumber(y - 3.8));
      path.append(1, 'L').append(SvgNumber(x + 3.6)).append(1, ' ').append(SvgNumber(y + 2.6));
      path.append(1, 'L').append(SvgNumber(x - 3.6)).append(1, ' ').append(SvgNumber(y + 2.6));
      path.append(1, 'Z');
      svg.Path(path, fill);
      break;
    }
  }
  svg.Raw("\n");
}

// Runs of failed designs that share a message: one gap each.
struct Gap {
  std::size_t first, last;  // indices of points
};

// A failed point extends the last gap only if it directly follows it and has the same message.
// Failures at indices 2, 3 and 5 with one message give the gaps {2, 3} and {5, 5}; with different
// messages at 2 and 3 they would be three gaps.
std::vector<Gap> FailureGaps(const std::vector<SweepPoint>& points) {
  std::vector<Gap> gaps;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].outcome.stresses) continue;
    if (!gaps.empty() && gaps.back().last + 1 == i &&
        points[gaps.back().first].outcome.failureMessage == points[i].outcome.failureMessage) {
      gaps.back().last = i;
    } else {
      gaps.push_back({i, i});
    }
  }
  return gaps;
}

// A stress in the chart's unit.
double Stress(const SweepChartData& chart, double pascals) {
  return analysis::ValueInUnit(pascals, chart.stressPowerOfTen);
}

// One panel's y axis, in MPa, over every value and allowable in it.
Ticks PanelTicks(const SweepChartData& chart, std::size_t p) {
  const Panel& panel = kPanels[p];
  double yLo = std::numeric_limits<double>::infinity();
  double yHi = -yLo;
  for (std::size_t result : panel.results) {
    const ResultField& field = kResultFields[result];
    for (const SweepPoint& point : chart.points) {
      if (!point.outcome.stresses) continue;
      const double v = Stress(chart, (*point.outcome.stresses).*field.member);
      yLo = std::min(yLo, v);
      yHi = std::max(yHi, v);
    }
    if (chart.allowable[result]) {
      const double v = Stress(chart, *chart.allowable[result]);
      yLo = std::min(yLo, v);
      yHi = std::max(yHi, v);
    }
  }
  if (yLo > yHi) yLo = yHi = 0;
  // Zero is shown when the values lie close enough to it to compare.
  if (yLo > 0 && yLo < yHi / 3) yLo = 0;
  if (yHi < 0 && yHi > yLo / 3) yHi = 0;
  WidenEmpty(yLo, yHi);
  // Headroom, so that no line runs along the frame.
  const double pad = (yHi - yLo) * 0.04;
  if (yHi != 0) yHi += pad;
  if (yLo != 0) yLo -= pad;
  return TicksAround(yLo, yHi, 6);
}

// The legend's entries of a panel, in order: each stress, its allowable,
// failed designs and the band above an allowable.
enum class Entry { kStress, kAllowable, kFailed, kAbove };
struct LegendEntry {
  Entry kind;
  std::size_t series;  // for a stress and its allowable
  std::string label;
};

std::vector<LegendEntry> LegendEntries(const SweepChartData& chart, bool failed, std::size_t p) {
  const Panel& panel = kPanels[p];
  std::vector<LegendEntry> entries;
  bool panelAllowable = false;
  for (std::size_t s = 0; s < 3; ++s) {
    entries.push_back({Entry::kStress, s, panel.labels[s]});
    if (chart.allowable[panel.results[s]]) {
      entries.push_back({Entry::kAllowable, s, std::string("allowable, ") + panel.labels[s]});
      panelAllowable = true;
    }
  }
  if (failed) entries.push_back({Entry::kFailed, 0, "design failed"});
  if (panelAllowable) entries.push_back({Entry::kAbove, 0, "above allowable"});
  return entries;
}

// A legend entry's font size: the stresses at 12, the rest at 11.
double EntrySize(const LegendEntry& entry) { return entry.kind == Entry::kStress ? 12 : 11; }

// What every panel shares: the x axis, the points and their gaps, and the
// measured layout: the left edge of the plots, the canvas's width, the
// subtitle's lines and the notes under the panels.
struct ChartFrame {
  const SweepChartData& chart;
  std::string name;
  std::string unit;
  Ticks xTicks;
  LinearScale xs;
  double halfStep;  // half the distance between two points, in x units
  std::vector<Gap> gaps;
  std::vector<Ticks> yTicks;                    // of each panel
  double left;                                  // of the plots
  double width;                                 // of the canvas
  std::vector<std::string> subtitle;            // its lines
  double top;                                   // of the first panel
  std::vector<std::vector<std::string>> notes;  // each gap note's lines

  double legendX() const { return left + kPlotWidth + kLegendGap; }
  double panelTop(std::size_t p) const {
    return top + static_cast<double>(p) * (kPanelHeight + kPanelGap);
  }
};

std::vector<std::string> Subtitle(const SweepChartData& chart);
std::vector<std::string> GapNote(const ChartFrame& frame, std::size_t g);

// The x axis: from the smallest to the largest swept value.
std::pair<double, double> SweptRange(const std::vector<SweepPoint>& points) {
  double xLo = std::numeric_limits<double>::infinity();
  double xHi = -xLo;
  for (const SweepPoint& point : points) {
    xLo = std::min(xLo, point.x);
    xHi = std::max(xHi, point.x);
  }
  if (points.empty()) xLo = xHi = 0;
  WidenEmpty(xLo, xHi);
  return {xLo, xHi};
}

// The plots start right of the widest y tick label and the axis title.
double PlotsLeft(const SweepChartData& chart, const std::vector<Ticks>& yTicks) {
  double widest = 0;
  for (const Ticks& ticks : yTicks) {
    widest = std::max(widest, WidestTickLabel(ticks, chart.mark, 12));
  }
  return std::max(kLeft, std::ceil(kAxisTitleX + TextDescent(13) + kLabelGap + widest + 8));
}

// The widest legend of the panels.
double LegendWidth(const SweepChartData& chart, bool hasGaps) {
  double legend = 0;
  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    for (const LegendEntry& entry : LegendEntries(chart, hasGaps, p)) {
      legend = std::max(legend, 34 + TextWidth(entry.label, EntrySize(entry)));
    }
  }
  return legend;
}

ChartFrame MakeFrame(const SweepChartData& chart) {
  const std::vector<SweepPoint>& points = chart.points;
  const auto [xLo, xHi] = SweptRange(points);
  Ticks xTicks = TicksAround(xLo, xHi, 8);
  const double halfStep = points.size() > 1
                              ? (xHi - xLo) / static_cast<double>(points.size() - 1) / 2
                              : (xHi - xLo) / 2;
  std::vector<Ticks> yTicks;
  for (std::size_t p = 0; p < kPanels.size(); ++p) yTicks.push_back(PanelTicks(chart, p));
  const double left = PlotsLeft(chart, yTicks);
  std::vector<Gap> gaps = FailureGaps(points);
  // The canvas holds the widest legend beside the plots.
  const double legend = LegendWidth(chart, !gaps.empty());
  const double width =
      std::max(kWidth, std::ceil(left + kPlotWidth + kLegendGap + legend + kMargin));
  const LinearScale xs{xTicks.values.front(), xTicks.values.back(), left, left + kPlotWidth};
  ChartFrame frame{chart,
                   std::string(chart.field->name),
                   chart.xUnit.empty() ? std::string(chart.field->unit) : chart.xUnit,
                   std::move(xTicks),
                   xs,
                   halfStep,
                   std::move(gaps),
                   std::move(yTicks),
                   left,
                   width,
                   {},
                   kTop,
                   {}};
  frame.subtitle = WrapItems(Subtitle(chart), ", ", 12, false, width - left - kMargin);
  frame.top = kTop + kLine * static_cast<double>(frame.subtitle.size() - 1);
  for (std::size_t g = 0; g < frame.gaps.size() && g < 6; ++g) {
    frame.notes.push_back(GapNote(frame, g));
  }
  return frame;
}

double ChartHeight(const ChartFrame& frame) {
  std::size_t noteLines = 0;
  for (const auto& note : frame.notes) noteLines += note.size();
  return frame.top + 3 * kPanelHeight + 2 * kPanelGap + 70 + kLine * static_cast<double>(noteLines);
}

// The subtitle, in items joined by ", ": how many designs, the range, the
// other inputs (not escaped).
std::vector<std::string> Subtitle(const SweepChartData& chart) {
  const std::vector<SweepPoint>& points = chart.points;
  const std::string_view unit = chart.xUnit.empty() ? chart.field->unit : chart.xUnit;
  std::vector<std::string> items{formats::CountText(static_cast<long>(points.size()), "design")};
  std::string range = std::string(chart.field->name) + " from " +
                      WithMinusSigns(points.empty() ? "" : points.front().text) + " to " +
                      WithMinusSigns(points.empty() ? "" : points.back().text) +
                      (unit.empty() ? "" : " ") + std::string(unit) + "; other inputs: ";
  if (chart.fixed.empty()) {
    items.push_back(range + "defaults");
    return items;
  }
  for (std::size_t i = 0; i < chart.fixed.size(); ++i) {
    // "NAME = TEXT": the text with minus signs.
    const std::string& fixed = chart.fixed[i];
    const std::size_t equals = fixed.find(" = ");
    const std::string item =
        equals == std::string::npos
            ? fixed
            : fixed.substr(0, equals + 3) + WithMinusSigns(fixed.substr(equals + 3));
    items.push_back(i == 0 ? range + item : item);
  }
  items.emplace_back("the rest defaults");
  return items;
}

// The document's start: size, fonts, the hatch and clip definitions, the title.
void WriteStart(const ChartFrame& frame, SvgWriter& svg) {
  svg.OpenChart(frame.width, ChartHeight(frame), "Stresses against " + frame.name)
      .Raw(
          "<defs>\n<pattern id=\"hatch\" width=\"6\" height=\"6\" "
          "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><rect width=\"6\" "
          "height=\"6\" fill=\"#fbeaea\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
          "stroke=\"#c0392b\" stroke-width=\"1.2\"/></pattern>\n");
  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    svg.Raw("<clipPath id=\"plot" + std::to_string(p) + "\">")
        .Rect(frame.left, frame.panelTop(p), kPlotWidth, kPanelHeight, "")
        .Raw("</clipPath>\n");
  }
  svg.Raw("</defs>\n")
      .Background()
      .Text(frame.left, 28, " font-size=\"17\" font-weight=\"bold\"",
            "Fir-tree root stresses against " + formats::EscapeMarkup(frame.name))
      .Raw("\n");
  svg.TextLines(frame.left, 48, kLine, " font-size=\"12\" fill=\"#444\"", frame.subtitle);
}

// One panel's place and y axis.
struct PanelFrame {
  const Panel& panel;
  std::size_t index;
  double top, bottom;
  const Ticks& yTicks;
  LinearScale ys;
};

PanelFrame MakePanelFrame(const ChartFrame& frame, std::size_t p) {
  const double top = frame.panelTop(p);
  const double bottom = top + kPanelHeight;
  const Ticks& yTicks = frame.yTicks[p];
  const LinearScale ys{yTicks.values.front(), yTicks.values.back(), bottom, top};
  return {kPanels[p], p, top, bottom, yTicks, ys};
}

// The panel's title, grid, ticks and axis titles; tick labels that would
// come too close are left out (ShownLabels).
void WriteAxes(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const char mark = frame.chart.mark;
  const double left = frame.left;
  svg.Raw("<g>\n")
      .Text(left, at.top - 10, " font-size=\"14\" font-weight=\"bold\"",
            std::string("(") + static_cast<char>('a' + at.index) + ") " + at.panel.title)
      .Raw("\n");
  std::vector<std::pair<double, double>> extents;
  std::vector<long> multiples;
  for (double tick : at.yTicks.values) {
    const double y = at.ys(tick) + 4;
    extents.emplace_back(y - TextAscent(12), y + TextDescent(12));
    multiples.push_back(std::lround(tick / at.yTicks.step));
  }
  constexpr double kAnywhere = std::numeric_limits<double>::infinity();
  std::vector<bool> shown = ShownLabels(extents, multiples, 2, -kAnywhere, kAnywhere);
  for (std::size_t i = 0; i < at.yTicks.values.size(); ++i) {
    const double tick = at.yTicks.values[i];
    const double y = at.ys(tick);
    svg.Line(left, y, left + kPlotWidth, y, " stroke=\"#dddddd\" stroke-width=\"0.8\"");
    if (shown[i]) {
      svg.Text(left - 8, y + 4, " text-anchor=\"end\"", TickText(tick, at.yTicks.step, mark));
    }
    svg.Raw("\n");
  }
  extents.clear();
  multiples.clear();
  for (double tick : frame.xTicks.values) {
    const double half = TextWidth(TickText(tick, frame.xTicks.step, mark), 12) / 2;
    extents.emplace_back(frame.xs(tick) - half, frame.xs(tick) + half);
    multiples.push_back(std::lround(tick / frame.xTicks.step));
  }
  shown = ShownLabels(extents, multiples, kLabelGap, kMargin, frame.width - kMargin);
  for (std::size_t i = 0; i < frame.xTicks.values.size(); ++i) {
    const double tick = frame.xTicks.values[i];
    const double x = frame.xs(tick);
    svg.Line(x, at.top, x, at.bottom, " stroke=\"#eeeeee\" stroke-width=\"0.8\"")
        .Line(x, at.bottom, x, at.bottom + 5, " stroke=\"#000\"");
    if (shown[i]) {
      svg.Text(x, at.bottom + 19, " text-anchor=\"middle\"",
               TickText(tick, frame.xTicks.step, mark));
    }
    svg.Raw("\n");
  }
  svg.Text(left + kPlotWidth / 2, at.bottom + 40, " text-anchor=\"middle\" font-size=\"13\"",
           formats::EscapeMarkup(frame.name) + (frame.unit.empty() ? "" : ", ") +
               formats::EscapeMarkup(frame.unit))
      .Raw("\n")
      .UpText(kAxisTitleX, at.top + kPanelHeight / 2, " text-anchor=\"middle\" font-size=\"13\"",
              "Stress, " + formats::EscapeMarkup(frame.chart.stressUnit))
      .Raw("\n");
}

// A hatched band, labelled with the message, where designs failed. A label
// is cut to the panel's height, and left out where it would come over the
// one before it.
void WriteGaps(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const std::vector<SweepPoint>& points = frame.chart.points;
  // The last label's extent across the axis; the gaps run left to right or,
  // in a descending sweep, right to left.
  double lastLow = std::numeric_limits<double>::infinity();
  double lastHigh = -lastLow;
  for (const Gap& gap : frame.gaps) {
    const double x0 = std::max(frame.xs.a, frame.xs(points[gap.first].x - frame.halfStep));
    const double x1 = std::min(frame.xs.b, frame.xs(points[gap.last].x + frame.halfStep));
    const double left = std::min(x0, x1);
    const double width = std::max(std::fabs(x1 - x0), 4.0);
    svg.Rect(left, at.top, width, kPanelHeight,
             " fill=\"url(#hatch)\" stroke=\"#c0392b\" stroke-width=\"0.8\"");
    const double x = left + width / 2 + 4;
    const std::string label =
        FitText(points[gap.first].outcome.failureMessage, 10, false, kPanelHeight - 12);
    const double low = x - TextAscent(10);
    const double high = x + TextDescent(10);
    if ((low >= lastHigh + 2 || high <= lastLow - 2) && low >= frame.xs.a + 1 &&
        high <= frame.xs.b - 1) {
      svg.UpText(x, at.bottom - 6, " font-size=\"10\" fill=\"#a0281b\"",
                 formats::EscapeMarkup(label));
      lastLow = low;
      lastHigh = high;
    }
    svg.Raw("\n");
  }
}

// Where a stress is above its allowable: a broad red band under the line; a
// lone point gets a ring.
void WriteOverBand(const ChartFrame& frame, const PanelFrame& at, std::size_t result,
                   SvgWriter& svg) {
  const ResultField& field = kResultFields[result];
  const double allowable = *frame.chart.allowable[result];
  std::string path;
  std::size_t run = 0;
  double lastX = 0;
  double lastY = 0;
  const auto endRun = [&] {
    if (run == 1) {
      svg.Circle(lastX, lastY, 6, " fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.6\"")
          .Raw("\n");
    }
    run = 0;
  };
  for (const SweepPoint& point : frame.chart.points) {
    const bool over = point.outcome.stresses &&
                      analysis::IsOver((*point.outcome.stresses).*field.member, allowable);
    if (!over) {
      endRun();
      continue;
    }
    lastX = frame.xs(point.x);
    lastY = at.ys(Stress(frame.chart, (*point.outcome.stresses).*field.member));
    path += run == 0 ? 'M' : 'L';
    path.append(SvgNumber(lastX)).append(1, ' ').append(SvgNumber(lastY));
    ++run;
  }
  endRun();
  if (!path.empty()) {
    svg.Path(path,
             " fill=\"none\" stroke=\"#e74c3c\" stroke-opacity=\"0.35\" stroke-width=\"8\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\"")
        .Raw("\n");
  }
}

// One stress as a line broken where designs failed, with markers when few.
void WriteSeries(const ChartFrame& frame, const PanelFrame& at, std::size_t s, SvgWriter& svg) {
  const ResultField& field = kResultFields[at.panel.results[s]];
  const std::vector<SweepPoint>& points = frame.chart.points;
  std::string path;
  bool open = false;
  for (const SweepPoint& point : points) {
    if (!point.outcome.stresses) {
      open = false;
      continue;
    }
    const double v = Stress(frame.chart, (*point.outcome.stresses).*field.member);
    path += open ? 'L' : 'M';
    path.append(SvgNumber(frame.xs(point.x))).append(1, ' ').append(SvgNumber(at.ys(v)));
    open = true;
  }
  if (!path.empty()) {
    svg.Path(path, std::string(" fill=\"none\" stroke=\"") + kColours[s] +
                       "\" stroke-width=\"1.8\" stroke-linejoin=\"round\"")
        .Raw("\n");
  }
  if (points.size() > kMarkedPoints) return;
  for (const SweepPoint& point : points) {
    if (!point.outcome.stresses) continue;
    Marker(svg, static_cast<int>(s), frame.xs(point.x),
           at.ys(Stress(frame.chart, (*point.outcome.stresses).*field.member)), kColours[s]);
  }
}

// The allowables as dashed lines, the bands above them and the series,
// clipped to the plot; then the frame.
void WritePlot(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const analysis::Allowables& allowable = frame.chart.allowable;
  const double left = frame.left;
  svg.Raw("<g clip-path=\"url(#plot" + std::to_string(at.index) + ")\">\n");
  for (std::size_t s = 0; s < 3; ++s) {
    const std::size_t result = at.panel.results[s];
    if (!allowable[result]) continue;
    const double y = at.ys(Stress(frame.chart, *allowable[result]));
    svg.Line(left, y, left + kPlotWidth, y,
             std::string(" stroke=\"") + kColours[s] +
                 "\" stroke-width=\"1.3\" stroke-dasharray=\"7 4\"")
        .Raw("\n");
  }
  for (std::size_t result : at.panel.results) {
    if (allowable[result]) WriteOverBand(frame, at, result, svg);
  }
  for (std::size_t s = 0; s < 3; ++s) WriteSeries(frame, at, s, svg);
  svg.Raw("</g>\n")
      .Frame(left, at.top, kPlotWidth, kPanelHeight,
             " fill=\"none\" stroke=\"#000\" stroke-width=\"1\"")
      .Raw("\n");
}

// The legend beside the panel: each stress (with its marker when the lines
// have markers), its allowable, failed designs and the band above an
// allowable.
void WriteLegend(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const bool markers = frame.chart.points.size() <= kMarkedPoints;
  const double lx = frame.legendX();
  double ly = at.top + 14;
  for (const LegendEntry& entry : LegendEntries(frame.chart, !frame.gaps.empty(), at.index)) {
    const std::string colour = std::string(" stroke=\"") + kColours[entry.series] + "\"";
    const std::string size = entry.kind == Entry::kStress ? "" : " font-size=\"11\"";
    switch (entry.kind) {
      case Entry::kStress:
        svg.Line(lx, ly, lx + 26, ly, colour + " stroke-width=\"1.8\"");
        if (markers)
          Marker(svg, static_cast<int>(entry.series), lx + 13, ly, kColours[entry.series]);
        break;
      case Entry::kAllowable:
        svg.Line(lx, ly, lx + 26, ly, colour + " stroke-width=\"1.3\" stroke-dasharray=\"7 4\"");
        break;
      case Entry::kFailed:
        svg.Rect(lx, ly - 7, 26, 14,
                 " fill=\"url(#hatch)\" stroke=\"#c0392b\" stroke-width=\"0.8\"");
        break;
      case Entry::kAbove:
        svg.Line(lx + 3, ly, lx + 23, ly,
                 " stroke=\"#e74c3c\" stroke-opacity=\"0.35\" stroke-width=\"8\" "
                 "stroke-linecap=\"round\"");
        break;
    }
    svg.Text(lx + 34, ly + 4, size, formats::EscapeMarkup(entry.label)).Raw("\n");
    ly += 20;
  }
}

// A note under the panels: which designs failed and why, in lines that fit
// the canvas.
std::vector<std::string> GapNote(const ChartFrame& frame, std::size_t g) {
  const std::vector<Gap>& gaps = frame.gaps;
  const SweepPoint& first = frame.chart.points[gaps[g].first];
  const SweepPoint& last = frame.chart.points[gaps[g].last];
  std::string note = frame.name + " = " + WithMinusSigns(first.text);
  if (gaps[g].last != gaps[g].first) note += " to " + WithMinusSigns(last.text);
  note += ": " + first.outcome.failureMessage + " (" + first.outcome.failureClass + ")";
  if (g == 5 && gaps.size() > 6)
    note += "; " + formats::CountText(static_cast<long>(gaps.size() - 6), "more gap", "more gaps");
  return WrapText(note, 11, false, frame.width - frame.left - kMargin);
}

// Notes under the panels: which designs failed and why (six gaps at most).
void WriteGapNotes(const ChartFrame& frame, SvgWriter& svg) {
  if (frame.notes.empty()) return;
  double ny = frame.top + 3 * kPanelHeight + 2 * kPanelGap + 50;
  svg.Text(frame.left, ny, " font-size=\"12\" font-weight=\"bold\"", "Designs that failed")
      .Raw("\n");
  for (const std::vector<std::string>& note : frame.notes) {
    svg.TextLines(frame.left, ny + kLine, kLine, " font-size=\"11\"", note);
    ny += kLine * static_cast<double>(note.size());
  }
}

}  // namespace

void WriteSweepChart(const SweepChartData& chart, std::ostream& out) {
  const ChartFrame frame = MakeFrame(chart);
  SvgWriter svg(out);
  WriteStart(frame, svg);
  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    const PanelFrame at = MakePanelFrame(frame, p);
    WriteAxes(frame, at, svg);
    WriteGaps(frame, at, svg);
    WritePlot(frame, at, svg);
    WriteLegend(frame, at, svg);
    // Closes the group that WriteAxes opened for this panel.
    svg.Raw("</g>\n");
  }
  WriteGapNotes(frame, svg);
  svg.Close();
}

}  // namespace firtree::report
