/*
 * Draws the stresses of a sweep as lines in three stacked panels, writing the SVG in one pass.
 * MakeFrame first works out what the panels share, namely the x scale, the width of a step and the
 * runs of failures; MakePanelFrame then adds a y scale for each panel, and the Write functions
 * draw from these two frames. As later shapes cover earlier ones, a panel is written as grid,
 * failure bands, plot and legend, in that order. The hatch and clip paths that WriteStart defines
 * are used by id in the panels. The notes on failures come last, in room that ChartHeight has
 * reserved.
 */
#include "report/sweep_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "formats/markup_text.h"
#include "report/chart_scale.h"
#include "report/study_text.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 860;
constexpr double kLeft = 92;  // room for the y tick labels and title
constexpr double kPlotWidth = 560;
constexpr double kTop = 92;  // room for the chart's title
constexpr double kPanelHeight = 250;
constexpr double kPanelGap = 92;  // x tick labels and title, and the next panel's title
// This is 674, which leaves 186 units up to the right edge for the legend.
constexpr double kLegendX = kLeft + kPlotWidth + 22;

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

// What every panel shares: the x axis, the points and their gaps.
struct ChartFrame {
  // Held by reference, so the caller's chart data must outlive the frame.
  const SweepChartData& chart;
  std::string name;
  std::string unit;
  Ticks xTicks;
  LinearScale xs;
  double halfStep;  // half the distance between two points, in x units
  std::vector<Gap> gaps;
};

ChartFrame MakeFrame(const SweepChartData& chart) {
  const std::vector<SweepPoint>& points = chart.points;
  // The x axis: from the smallest to the largest swept value.
  double xLo = std::numeric_limits<double>::infinity();
  double xHi = -xLo;
  for (const SweepPoint& point : points) {
    // Every point is compared, so a sweep that runs downwards gets the same axis as one that runs
    // upwards.
    xLo = std::min(xLo, point.x);
    xHi = std::max(xHi, point.x);
  }
  // Without points the limits would still be infinite and could not be scaled.
  if (points.empty()) xLo = xHi = 0;
  WidenEmpty(xLo, xHi);
  Ticks xTicks = TicksAround(xLo, xHi, 8);
  // The scale runs from the first tick to the last, not from xLo to xHi, so both ends of the axis
  // carry a label.
  const LinearScale xs{xTicks.values.front(), xTicks.values.back(), kLeft, kLeft + kPlotWidth};
  // n points have n - 1 spaces between them: five points from 0 to 8 lie 2 apart, so half a step
  // is 1. A single point has no spacing and takes half of the widened range.
  const double halfStep = points.size() > 1
                              ? (xHi - xLo) / static_cast<double>(points.size() - 1) / 2
                              : (xHi - xLo) / 2;
  // chart.field is dereferenced here and must be set, although its default is null. The ticks may
  // be moved only now that xs has been computed from them.
  return {chart,
          std::string(chart.field->name),
          std::string(chart.field->unit),
          std::move(xTicks),
          xs,
          halfStep,
          FailureGaps(points)};
}

double ChartHeight(const ChartFrame& frame) {
  // The fixed part is 1096 units, and each listed gap adds one line of 16: two gaps give 1128. The
  // limit of six must match the one in WriteGapNotes, or the last notes would fall outside the
  // drawing.
  return kTop + 3 * kPanelHeight + 2 * kPanelGap + 70 +
         16.0 * static_cast<double>(std::min<std::size_t>(frame.gaps.size(), 6));
}

// The subtitle: how many designs, the range, the other inputs.
std::string Subtitle(const ChartFrame& frame) {
  const std::vector<SweepPoint>& points = frame.chart.points;
  // The two ends are the first and last points in sweep order, not the smallest and largest, so a
  // downward sweep reads from the higher value to the lower. The result is finished markup,
  // because Text does not escape it.
  std::string subtitle = CountText(static_cast<long>(points.size()), "design") + ", " +
                         formats::EscapeMarkup(frame.name) + " from " +
                         formats::EscapeMarkup(points.empty() ? "" : points.front().text) + " to " +
                         formats::EscapeMarkup(points.empty() ? "" : points.back().text) +
                         (frame.unit.empty() ? "" : " ") + formats::EscapeMarkup(frame.unit) +
                         "; other inputs: ";
  if (frame.chart.fixed.empty()) return subtitle + "defaults";
  for (std::size_t i = 0; i < frame.chart.fixed.size(); ++i) {
    subtitle += (i ? ", " : "") + formats::EscapeMarkup(frame.chart.fixed[i]);
  }
  return subtitle + ", the rest defaults";
}

// The document's start: size, fonts, the hatch and clip definitions, the title.
void WriteStart(const ChartFrame& frame, SvgWriter& svg) {
  // OpenChart escapes its title itself, so the name goes in as it is here, while the visible
  // heading below has to escape it.
  svg.OpenChart(kWidth, ChartHeight(frame), "Stresses against " + frame.name)
      .Raw(
          "<defs>\n<pattern id=\"hatch\" width=\"6\" height=\"6\" "
          "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><rect width=\"6\" "
          "height=\"6\" fill=\"#fbeaea\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
          "stroke=\"#c0392b\" stroke-width=\"1.2\"/></pattern>\n");
  // The clip areas start at 92, 434 and 776, by the same formula as in MakePanelFrame. Both must
  // change together, or the plots would be cut off in the wrong place. WritePlot refers to the ids
  // plot0 to plot2.
  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    const double top = kTop + static_cast<double>(p) * (kPanelHeight + kPanelGap);
    svg.Raw("<clipPath id=\"plot" + std::to_string(p) + "\">")
        .Rect(kLeft, top, kPlotWidth, kPanelHeight, "")
        .Raw("</clipPath>\n");
  }
  svg.Raw("</defs>\n")
      .Background()
      .Text(kLeft, 28, " font-size=\"17\" font-weight=\"bold\"",
            "Fir-tree root stresses against " + formats::EscapeMarkup(frame.name))
      .Raw("\n")
      .Text(kLeft, 48, " font-size=\"12\" fill=\"#444\"", Subtitle(frame))
      .Raw("\n");
}

// One panel's place and y axis, in MPa, over every value and allowable in it.
struct PanelFrame {
  const Panel& panel;
  std::size_t index;
  double top, bottom;
  Ticks yTicks;
  LinearScale ys;
};

PanelFrame MakePanelFrame(const ChartFrame& frame, std::size_t p) {
  const Panel& panel = kPanels[p];
  const double top = kTop + static_cast<double>(p) * (kPanelHeight + kPanelGap);
  const double bottom = top + kPanelHeight;
  double yLo = std::numeric_limits<double>::infinity();
  double yHi = -yLo;
  for (std::size_t result : panel.results) {
    const ResultField& field = kResultFields[result];
    for (const SweepPoint& point : frame.chart.points) {
      if (!point.outcome.stresses) continue;
      // The division turns pascals into MPa; the y scale takes MPa, so whatever is drawn on it has
      // to be divided in the same way.
      const double v = (*point.outcome.stresses).*field.member / 1e6;
      yLo = std::min(yLo, v);
      yHi = std::max(yHi, v);
    }
    if (frame.chart.allowable[result]) {
      const double v = *frame.chart.allowable[result] / 1e6;
      yLo = std::min(yLo, v);
      yHi = std::max(yHi, v);
    }
  }
  // The limits are still inverted when no design gave a stress and the panel has no allowable.
  if (yLo > yHi) yLo = yHi = 0;
  // Zero is shown when the values lie close enough to it to compare.
  if (yLo > 0 && yLo < yHi / 3) yLo = 0;
  // For negative stresses, -100 to -20 is extended up to zero because -20 lies above -33.3, while
  // -100 to -50 stays as it is.
  if (yHi < 0 && yHi > yLo / 3) yHi = 0;
  WidenEmpty(yLo, yHi);
  // Headroom, so that no line runs along the frame.
  const double pad = (yHi - yLo) * 0.04;
  // An end at exactly zero is left alone, so the axis can start on the zero line: 0 to 100 becomes
  // 0 to 104, not -4 to 104.
  if (yHi != 0) yHi += pad;
  if (yLo != 0) yLo -= pad;
  Ticks yTicks = TicksAround(yLo, yHi, 6);
  // SVG's y grows downwards, so the lowest tick maps to the panel's bottom and the highest to its
  // top.
  const LinearScale ys{yTicks.values.front(), yTicks.values.back(), bottom, top};
  return {panel, p, top, bottom, std::move(yTicks), ys};
}

// The panel's title, grid, ticks and axis titles.
void WriteAxes(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const char mark = frame.chart.mark;
  // This group stays open across the other parts of the panel; WriteSweepChart closes it after the
  // legend. The index gives the letters (a), (b) and (c).
  svg.Raw("<g>\n")
      .Text(kLeft, at.top - 10, " font-size=\"14\" font-weight=\"bold\"",
            std::string("(") + static_cast<char>('a' + at.index) + ") " + at.panel.title)
      .Raw("\n");
  // The grid is written before any data so that bands and lines cover it. The 4 units added to the
  // label's y lower its baseline, which brings the digits about level with their line.
  for (double tick : at.yTicks.values) {
    const double y = at.ys(tick);
    svg.Line(kLeft, y, kLeft + kPlotWidth, y, " stroke=\"#dddddd\" stroke-width=\"0.8\"")
        .Text(kLeft - 8, y + 4, " text-anchor=\"end\"", TickText(tick, at.yTicks.step, mark))
        .Raw("\n");
  }
  for (double tick : frame.xTicks.values) {
    const double x = frame.xs(tick);
    svg.Line(x, at.top, x, at.bottom, " stroke=\"#eeeeee\" stroke-width=\"0.8\"")
        .Line(x, at.bottom, x, at.bottom + 5, " stroke=\"#000\"")
        .Text(x, at.bottom + 19, " text-anchor=\"middle\"", TickText(tick, frame.xTicks.step, mark))
        .Raw("\n");
  }
  svg.Text(kLeft + kPlotWidth / 2, at.bottom + 40, " text-anchor=\"middle\" font-size=\"13\"",
           formats::EscapeMarkup(frame.name) + (frame.unit.empty() ? "" : ", ") +
               formats::EscapeMarkup(frame.unit))
      .Raw("\n")
      .UpText(kLeft - 64, at.top + kPanelHeight / 2, " text-anchor=\"middle\" font-size=\"13\"",
              "Stress, MPa")
      .Raw("\n");
}

// A hatched band, labelled with the message, where designs failed.
void WriteGaps(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const std::vector<SweepPoint>& points = frame.chart.points;
  for (const Gap& gap : frame.gaps) {
    // The band reaches half a step past its outer points, so even one failure gets a step's width:
    // failures at 4 and 6 in steps of 2 cover 3 to 7. It is drawn outside the clip group and so
    // has to be limited to the plot's edges here.
    const double x0 = std::max(frame.xs.a, frame.xs(points[gap.first].x - frame.halfStep));
    const double x1 = std::min(frame.xs.b, frame.xs(points[gap.last].x + frame.halfStep));
    const double left = std::min(x0, x1);
    // In a dense sweep a single failure could be too narrow to see, hence at least 4 units.
    const double width = std::max(std::fabs(x1 - x0), 4.0);
    svg.Rect(left, at.top, width, kPanelHeight,
             " fill=\"url(#hatch)\" stroke=\"#c0392b\" stroke-width=\"0.8\"")
        .UpText(left + width / 2 + 4, at.bottom - 6, " font-size=\"10\" fill=\"#a0281b\"",
                formats::EscapeMarkup(points[gap.first].outcome.failureMessage))
        .Raw("\n");
  }
}

// Where a stress is above its allowable: a broad red band under the line; a
// lone point gets a ring.
void WriteOverBand(const ChartFrame& frame, const PanelFrame& at, std::size_t result,
                   SvgWriter& svg) {
  const ResultField& field = kResultFields[result];
  // Dereferenced without a test: callers must pass only a result that has an allowable, as
  // WritePlot does.
  const double allowable = *frame.chart.allowable[result];
  std::string path;
  std::size_t run = 0;
  double lastX = 0;
  double lastY = 0;
  // A run of one point leaves a lone M in the path, which strokes nothing, so the ring is what
  // shows it. Resetting run makes the next point above the allowable start a new subpath.
  const auto endRun = [&] {
    if (run == 1) {
      svg.Circle(lastX, lastY, 6, " fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.6\"")
          .Raw("\n");
    }
    run = 0;
  };
  for (const SweepPoint& point : frame.chart.points) {
    // A failed design counts as not over and so also ends a run. The comparison uses the stress
    // before its conversion to MPa, in the unit of the allowable.
    const bool over = point.outcome.stresses &&
                      CheckAllowable((*point.outcome.stresses).*field.member, allowable).over;
    if (!over) {
      endRun();
      continue;
    }
    lastX = frame.xs(point.x);
    lastY = at.ys((*point.outcome.stresses).*field.member / 1e6);
    // All runs share one path: points 1, 2 and 4 above the allowable give M, L and M, and a ring
    // around point 4.
    path += run == 0 ? 'M' : 'L';
    path.append(SvgNumber(lastX)).append(1, ' ').append(SvgNumber(lastY));
    ++run;
  }
  // No later point ends a run that lasts to the end of the sweep, so a lone last point would
  // otherwise get no ring.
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
    // A failure lifts the pen: the next good point starts with M, so no line is drawn across the
    // failed designs.
    if (!point.outcome.stresses) {
      open = false;
      continue;
    }
    const double v = (*point.outcome.stresses).*field.member / 1e6;
    path += open ? 'L' : 'M';
    path.append(SvgNumber(frame.xs(point.x))).append(1, ' ').append(SvgNumber(at.ys(v)));
    open = true;
  }
  if (!path.empty()) {
    svg.Path(path, std::string(" fill=\"none\" stroke=\"") + kColours[s] +
                       "\" stroke-width=\"1.8\" stroke-linejoin=\"round\"")
        .Raw("\n");
  }
  // Sixty points spread over 560 units lie at most about 9.5 apart, and the markers are 6 to 7.2
  // wide; with more points they would soon run together.
  if (points.size() > 60) return;
  for (const SweepPoint& point : points) {
    if (!point.outcome.stresses) continue;
    Marker(svg, static_cast<int>(s), frame.xs(point.x),
           at.ys((*point.outcome.stresses).*field.member / 1e6), kColours[s]);
  }
}

// The allowables as dashed lines, the bands above them and the series,
// clipped to the plot; then the frame.
void WritePlot(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const Allowables& allowable = frame.chart.allowable;
  // The clip keeps broad strokes, rings and markers near an edge from spilling over the tick
  // labels.
  svg.Raw("<g clip-path=\"url(#plot" + std::to_string(at.index) + ")\">\n");
  for (std::size_t s = 0; s < 3; ++s) {
    const std::size_t result = at.panel.results[s];
    if (!allowable[result]) continue;
    const double y = at.ys(*allowable[result] / 1e6);
    svg.Line(kLeft, y, kLeft + kPlotWidth, y,
             std::string(" stroke=\"") + kColours[s] +
                 "\" stroke-width=\"1.3\" stroke-dasharray=\"7 4\"")
        .Raw("\n");
  }
  // The bands of all three stresses come before any series, so that no band covers another
  // stress's line.
  for (std::size_t result : at.panel.results) {
    if (allowable[result]) WriteOverBand(frame, at, result, svg);
  }
  for (std::size_t s = 0; s < 3; ++s) WriteSeries(frame, at, s, svg);
  // The frame is drawn after the clip group ends, since the clip would cut off the outer half of
  // its stroke; it also covers the line ends at the border.
  svg.Raw("</g>\n")
      .Rect(kLeft, at.top, kPlotWidth, kPanelHeight,
            " fill=\"none\" stroke=\"#000\" stroke-width=\"1\"")
      .Raw("\n");
}

// The legend beside the panel: each stress, its allowable, failed designs and
// the band above an allowable.
void WriteLegend(const ChartFrame& frame, const PanelFrame& at, SvgWriter& svg) {
  const Allowables& allowable = frame.chart.allowable;
  // ly is the height of the next entry and moves down 20 for each one written, so optional entries
  // leave no holes. With all eight entries the last lies 154 below the panel's top, well inside
  // its 250.
  double ly = at.top + 14;
  for (std::size_t s = 0; s < 3; ++s) {
    const std::string colour = std::string(" stroke=\"") + kColours[s] + "\"";
    svg.Line(kLegendX, ly, kLegendX + 26, ly, colour + " stroke-width=\"1.8\"");
    Marker(svg, static_cast<int>(s), kLegendX + 13, ly, kColours[s]);
    svg.Text(kLegendX + 34, ly + 4, "", at.panel.labels[s]).Raw("\n");
    ly += 20;
    if (allowable[at.panel.results[s]]) {
      svg.Line(kLegendX, ly, kLegendX + 26, ly,
               colour + " stroke-width=\"1.3\" stroke-dasharray=\"7 4\"")
          .Text(kLegendX + 34, ly + 4, " font-size=\"11\"",
                std::string("allowable, ") + at.panel.labels[s])
          .Raw("\n");
      ly += 20;
    }
  }
  // Gaps belong to the whole sweep, so this entry appears in all panels or in none.
  if (!frame.gaps.empty()) {
    svg.Rect(kLegendX, ly - 7, 26, 14,
             " fill=\"url(#hatch)\" stroke=\"#c0392b\" stroke-width=\"0.8\"")
        .Text(kLegendX + 34, ly + 4, " font-size=\"11\"", "design failed")
        .Raw("\n");
    ly += 20;
  }
  // The entry depends on an allowable being set in this panel, not on a stress exceeding it.
  bool panelAllowable = false;
  for (std::size_t result : at.panel.results) panelAllowable = panelAllowable || allowable[result];
  if (panelAllowable) {
    svg.Line(kLegendX + 3, ly, kLegendX + 23, ly,
             " stroke=\"#e74c3c\" stroke-opacity=\"0.35\" stroke-width=\"8\" "
             "stroke-linecap=\"round\"")
        .Text(kLegendX + 34, ly + 4, " font-size=\"11\"", "above allowable")
        .Raw("\n");
  }
}

// Notes under the panels: which designs failed and why (six gaps at most).
void WriteGapNotes(const ChartFrame& frame, SvgWriter& svg) {
  const std::vector<Gap>& gaps = frame.gaps;
  if (gaps.empty()) return;
  // Starts 50 below the last panel, clear of its tick labels at 19 and its axis title at 40.
  double ny = kTop + 3 * kPanelHeight + 2 * kPanelGap + 50;
  svg.Text(kLeft, ny, " font-size=\"12\" font-weight=\"bold\"", "Designs that failed").Raw("\n");
  for (std::size_t g = 0; g < gaps.size() && g < 6; ++g) {
    ny += 16;
    const SweepPoint& first = frame.chart.points[gaps[g].first];
    const SweepPoint& last = frame.chart.points[gaps[g].last];
    std::string note =
        formats::EscapeMarkup(frame.name) + " = " + formats::EscapeMarkup(first.text);
    // A gap of a single design names one value instead of a range.
    if (gaps[g].last != gaps[g].first) note += " to " + formats::EscapeMarkup(last.text);
    note += ": " + formats::EscapeMarkup(first.outcome.failureMessage) + " (" +
            formats::EscapeMarkup(first.outcome.failureClass) + ")";
    // The sixth note also counts the gaps left out, so nine gaps end with "; 3 more gaps" and need
    // no extra line.
    if (g == 5 && gaps.size() > 6)
      note += "; " + CountText(static_cast<long>(gaps.size() - 6), "more gap", "more gaps");
    svg.Text(kLeft, ny, " font-size=\"11\"", note).Raw("\n");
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
