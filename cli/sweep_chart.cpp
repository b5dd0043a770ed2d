/*
 * Draws a sweep as one SVG image: three stacked panels of three stresses each over a shared x
 * axis, with allowables, hatched gaps for failed designs, a legend and notes. The swept values
 * give the x range and each panel's stresses and allowables its y range; NiceTicks rounds a range
 * outward to whole steps, and a Scale maps its first and last tick to the frame. FailureGaps
 * groups the failed points once for the hatching and the notes. SVG paints later elements over
 * earlier ones, so the order of writing is also the order of layers.
 */
#include "cli/sweep_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "cli/markup_text.h"

namespace firtree::cli {

namespace {

constexpr double kWidth = 860;
constexpr double kLeft = 92;        // room for the y tick labels and title
constexpr double kPlotWidth = 560;
constexpr double kTop = 92;         // room for the chart's title
constexpr double kPanelHeight = 250;
constexpr double kPanelGap = 92;    // x tick labels and title, and the next panel's title
// The legend starts at 92 + 560 + 22 = 674, which leaves 186 of the width of 860 for its lines and
// labels.
constexpr double kLegendX = kLeft + kPlotWidth + 22;

// Colour-blind-safe colours that stay apart in grey print, each with its own
// marker shape.
constexpr std::array<const char*, 3> kColours{"#0072B2", "#D55E00", "#009E73"};

// Position s in a panel ties together a result, its label, its colour in kColours and its marker
// shape. The drawing loops count to 3, so the arrays must keep that length.
struct Panel {
  const char* title;
  std::array<std::size_t, 3> results;  // indices in kResultFields
  std::array<const char*, 3> labels;
};

// The numbers depend on the order of kResultFields and also index the chart's allowables, so
// reordering that table changes what is drawn here. Titles and labels are written without
// EscapeMarkup and must stay free of markup characters. The image height and the position of the
// notes assume three panels.
constexpr std::array<Panel, 3> kPanels{{
    {"Section I-I", {0, 1, 2}, {"Tension", "Bending", "Total"}},
    {"Tooth", {3, 4, 5}, {"Bending", "Shear", "Crushing"}},
    {"First pair of teeth", {6, 7, 8}, {"Bending", "Shear", "Crushing"}},
}};

// Formats coordinates and lengths to two decimals. The chart's decimal mark is not applied here,
// because SVG numbers need a point; TickText handles the numbers meant for people.
std::string Number(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// A tick label: as few decimals as the step needs, with the decimal mark.
std::string TickText(double value, double step, char mark) {
  char buffer[48];
  const double magnitude = std::max(std::fabs(value), std::fabs(step));
  // NiceTicks returns zero as exactly 0.0, so this test catches it and the label is "0" rather
  // than "0.00".
  if (value == 0) {
    std::snprintf(buffer, sizeof buffer, "0");
  } else if (magnitude >= 1e7 || step < 1e-5) {
    // Fixed notation would be too long or lose the digits here: 12500000 becomes "1.25e+07".
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
  } else {
    // A step of 0.05 gives ceil(1.301) = 2 decimals and a step of 20 gives none. The 1e-9 keeps
    // rounding noise in the logarithm of a power of ten from adding a decimal.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  }
  std::string text(buffer);
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  return text;
}

// Linear map from a value range to pixels. lo and hi must differ, or the division fails. pixelLo
// may be the larger pixel, as on the y axis, where bottom maps to lo because SVG's y grows
// downwards.
struct Scale {
  double lo, hi, pixelLo, pixelHi;
  double operator()(double v) const {
    return pixelLo + (v - lo) / (hi - lo) * (pixelHi - pixelLo);
  }
};

// Expands a degenerate or tiny range so that it can be scaled.
void Widen(double& lo, double& hi) {
  // Only a range without positive length changes: 50 to 50 becomes 45 to 55, and 0 to 0 becomes -1
  // to 1, since a tenth of zero would add nothing.
  if (!(hi > lo)) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
}

// Draws a marker centred near (x, y): a circle for 0, a square for 1, a triangle otherwise. The
// shape is the series' position in its panel, so curves and legend agree.
void Marker(std::ostream& out, int shape, double x, double y, const char* colour) {
  switch (shape) {
    case 0:
      out << "<circle cx=\"" << Number(x) << "\" cy=\"" << Number(y)
          << "\" r=\"3.2\" fill=\"" << colour << "\"/>";
      break;
    case 1:
      out << "<rect x=\"" << Number(x - 3) << "\" y=\"" << Number(y - 3)
          << "\" width=\"6\" height=\"6\" fill=\"" << colour << "\"/>";
      break;
    default:
      out << "<path d=\"M" << Number(x) << ' ' << Number(y - 3.8) << "L" << Number(x + 3.6)
          << ' ' << Number(y + 2.6) << "L" << Number(x - 3.6) << ' ' << Number(y + 2.6)
          << "Z\" fill=\"" << colour << "\"/>";
      break;
  }
  out << '\n';
}

// Runs of failed designs that share a message: one gap each.
struct Gap {
  std::size_t first, last;  // indices of points
};

// Walks the points once and extends the last gap while the failure is adjacent and its message the
// same. If points 3 and 4 fail with one message and 5 with another, the gaps are {3, 4} and {5,
// 5}. A design that succeeds in between also starts a new gap.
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

}  // namespace

// Picks the smallest step of 1, 2 or 5 times a power of ten, or the next power, that is at least
// the range divided by target. For 3 to 47 with target 8, raw is 5.5 and power 1, so 1, 2 and 5
// are too small and the step is 10; the ticks run from 0 to 50. The first and last tick enclose
// the range, which lets callers use them as axis ends.
std::vector<double> NiceTicks(double lo, double hi, int target) {
  Widen(lo, hi);
  const double raw = (hi - lo) / std::max(1, target);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10;
  for (double factor : {1.0, 2.0, 5.0}) {
    if (power * factor >= raw) {
      step = power * factor;
      break;
    }
  }
  std::vector<double> ticks;
  // Rounding outward needs a tolerance: 0.3 / 0.1 comes out just below 3, and a plain floor would
  // add an empty step before the data.
  const double first = std::floor(lo / step + 1e-9);
  const double last = std::ceil(hi / step - 1e-9);
  // The cap bounds the loop even where k is so large that adding 1 no longer changes it.
  for (double k = first; k <= last && ticks.size() < 64; k += 1) {
    const double tick = k * step;
    // Snaps rounding residue beside zero to 0.0, which TickText then labels "0".
    ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
  }
  return ticks;
}

// Computes the shared x axis first, then writes the header, the definitions, the panels and the
// notes. Clip paths and the hatch pattern are defined before the panels that refer to them by id.
// Names, value texts and failure messages go through EscapeMarkup, since a stray '<' would break
// the XML.
void WriteSweepChart(const SweepChartData& chart, std::ostream& out) {
  const std::vector<SweepPoint>& points = chart.points;
  const std::string name(chart.field->name);
  const std::string unit(chart.field->unit);
  // Fixed parts add up to 1096; each listed gap adds 16, up to six, matching the spacing and the
  // limit of the notes at the end. Change them together.
  const double height = kTop + 3 * kPanelHeight + 2 * kPanelGap + 70 +
                        16.0 * static_cast<double>(std::min<std::size_t>(FailureGaps(points).size(), 6));

  // The x axis: from the smallest to the largest swept value.
  double xLo = std::numeric_limits<double>::infinity();
  double xHi = -xLo;
  for (const SweepPoint& point : points) {
    xLo = std::min(xLo, point.x);
    xHi = std::max(xHi, point.x);
  }
  // Without points the bounds are still infinite; zero lets Widen make the axis -1 to 1.
  if (points.empty()) xLo = xHi = 0;
  Widen(xLo, xHi);
  const std::vector<double> xTicks = NiceTicks(xLo, xHi, 8);
  const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 1;
  const Scale xs{xTicks.front(), xTicks.back(), kLeft, kLeft + kPlotWidth};
  // Half the mean spacing of the points, by which a gap reaches past its failed designs. Eleven
  // points from 0 to 100 give 5. A single point takes half the widened range, so its gap spans
  // that range.
  const double halfStep =
      points.size() > 1 ? (xHi - xLo) / static_cast<double>(points.size() - 1) / 2 : (xHi - xLo) / 2;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(kWidth) << "\" height=\""
      << Number(height) << "\" viewBox=\"0 0 " << Number(kWidth) << ' ' << Number(height)
      << "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif\" "
         "font-size=\"12\">\n"
      << "<title>Stresses against " << EscapeMarkup(name) << "</title>\n"
      << "<defs>\n<pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fbeaea\"/>"
         "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#c0392b\" stroke-width=\"1.2\"/>"
         "</pattern>\n";
  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    const double top = kTop + static_cast<double>(p) * (kPanelHeight + kPanelGap);
    out << "<clipPath id=\"plot" << p << "\"><rect x=\"" << Number(kLeft) << "\" y=\""
        << Number(top) << "\" width=\"" << Number(kPlotWidth) << "\" height=\""
        << Number(kPanelHeight) << "\"/></clipPath>\n";
  }
  out << "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  out << "<text x=\"" << Number(kLeft) << "\" y=\"28\" font-size=\"17\" font-weight=\"bold\">"
      << "Fir-tree root stresses against " << EscapeMarkup(name)
      << "</text>\n<text x=\"" << Number(kLeft) << "\" y=\"48\" font-size=\"12\" fill=\"#444\">"
      << points.size() << " designs, " << EscapeMarkup(name) << " from "
      << EscapeMarkup(points.empty() ? "" : points.front().text) << " to "
      << EscapeMarkup(points.empty() ? "" : points.back().text) << (unit.empty() ? "" : " ")
      << EscapeMarkup(unit) << "; other inputs: ";
  if (chart.fixed.empty()) {
    out << "defaults";
  } else {
    for (std::size_t i = 0; i < chart.fixed.size(); ++i) {
      out << (i ? ", " : "") << EscapeMarkup(chart.fixed[i]);
    }
    out << ", the rest defaults";
  }
  out << "</text>\n";

  const std::vector<Gap> gaps = FailureGaps(points);
  // Beyond 60 points the markers would crowd the curves, so the lines stand alone.
  const bool markers = points.size() <= 60;

  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    const Panel& panel = kPanels[p];
    const double top = kTop + static_cast<double>(p) * (kPanelHeight + kPanelGap);
    const double bottom = top + kPanelHeight;

    // The y axis in MPa, over every value and allowable of the panel.
    double yLo = std::numeric_limits<double>::infinity();
    double yHi = -yLo;
    for (std::size_t s = 0; s < 3; ++s) {
      const ResultField& field = kResultFields[panel.results[s]];
      for (const SweepPoint& point : points) {
        // Failed designs have no stresses and must not be dereferenced; they show as gaps instead.
        if (!point.outcome.stresses) continue;
        const double v = (*point.outcome.stresses).*field.member / 1e6;
        yLo = std::min(yLo, v);
        yHi = std::max(yHi, v);
      }
      if (chart.allowable[panel.results[s]]) {
        const double v = *chart.allowable[panel.results[s]] / 1e6;
        yLo = std::min(yLo, v);
        yHi = std::max(yHi, v);
      }
    }
    // The bounds are still crossed when every design failed and the panel has no allowable.
    if (yLo > yHi) yLo = yHi = 0;
    // Zero is shown when the values lie close enough to it to compare.
    if (yLo > 0 && yLo < yHi / 3) yLo = 0;
    // The mirror case for negative stresses: from -400 to -100, -100 lies above -133, so the axis
    // reaches up to 0.
    if (yHi < 0 && yHi > yLo / 3) yHi = 0;
    Widen(yLo, yHi);
    // Headroom, so that no line runs along the frame.
    const double pad = (yHi - yLo) * 0.04;
    // A bound at zero gets no headroom, because the ticks would round it out to a whole extra
    // step. Values from 100 to 400 become 0 to 416 and the ticks 0 to 500; with headroom below
    // zero the axis would start at -100.
    if (yHi != 0) yHi += pad;
    if (yLo != 0) yLo -= pad;
    const std::vector<double> yTicks = NiceTicks(yLo, yHi, 6);
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1;
    const Scale ys{yTicks.front(), yTicks.back(), bottom, top};

    out << "<g>\n<text x=\"" << Number(kLeft) << "\" y=\"" << Number(top - 10)
        << "\" font-size=\"14\" font-weight=\"bold\">" << "(" << static_cast<char>('a' + p) << ") "
        << panel.title << "</text>\n";
    // Grid and ticks.
    for (double tick : yTicks) {
      const double y = ys(tick);
      out << "<line x1=\"" << Number(kLeft) << "\" y1=\"" << Number(y) << "\" x2=\""
          << Number(kLeft + kPlotWidth) << "\" y2=\"" << Number(y)
          << "\" stroke=\"#dddddd\" stroke-width=\"0.8\"/>"
          << "<text x=\"" << Number(kLeft - 8) << "\" y=\"" << Number(y + 4)
          << "\" text-anchor=\"end\">" << TickText(tick, yStep, chart.mark) << "</text>\n";
    }
    for (double tick : xTicks) {
      const double x = xs(tick);
      out << "<line x1=\"" << Number(x) << "\" y1=\"" << Number(top) << "\" x2=\"" << Number(x)
          << "\" y2=\"" << Number(bottom) << "\" stroke=\"#eeeeee\" stroke-width=\"0.8\"/>"
          << "<line x1=\"" << Number(x) << "\" y1=\"" << Number(bottom) << "\" x2=\"" << Number(x)
          << "\" y2=\"" << Number(bottom + 5) << "\" stroke=\"#000\"/>"
          << "<text x=\"" << Number(x) << "\" y=\"" << Number(bottom + 19)
          << "\" text-anchor=\"middle\">" << TickText(tick, xStep, chart.mark) << "</text>\n";
    }
    // Axis titles.
    out << "<text x=\"" << Number(kLeft + kPlotWidth / 2) << "\" y=\"" << Number(bottom + 40)
        << "\" text-anchor=\"middle\" font-size=\"13\">" << EscapeMarkup(name)
        << (unit.empty() ? "" : ", ") << EscapeMarkup(unit) << "</text>\n"
        << "<text transform=\"translate(" << Number(kLeft - 64) << ' '
        << Number(top + kPanelHeight / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
           "font-size=\"13\">Stress, MPa</text>\n";

    // Gaps where designs failed.
    for (const Gap& gap : gaps) {
      // The hatching lies outside the clipped group, so its ends are held to the frame here. With
      // points 10 apart, failures at 30 and 40 are hatched from 25 to 45, while one at the left
      // end of the axis starts at the frame.
      const double x0 = std::max(xs.pixelLo, xs(points[gap.first].x - halfStep));
      const double x1 = std::min(xs.pixelHi, xs(points[gap.last].x + halfStep));
      const double left = std::min(x0, x1);
      // At least 4 pixels wide, so that a single failure in a dense sweep stays visible.
      const double width = std::max(std::fabs(x1 - x0), 4.0);
      out << "<rect x=\"" << Number(left) << "\" y=\"" << Number(top) << "\" width=\""
          << Number(width) << "\" height=\"" << Number(kPanelHeight)
          << "\" fill=\"url(#hatch)\" stroke=\"#c0392b\" stroke-width=\"0.8\"/>"
          << "<text transform=\"translate(" << Number(left + width / 2 + 4) << ' '
          << Number(bottom - 6) << ") rotate(-90)\" font-size=\"10\" fill=\"#a0281b\">"
          << EscapeMarkup(points[gap.first].outcome.failureMessage) << "</text>\n";
    }

    // Allowables and series.
    out << "<g clip-path=\"url(#plot" << p << ")\">\n";
    // Allowables come first in the clipped group, then the red bands, the curves and the markers,
    // so the data stays on top. The y range includes the allowables, so their lines fall inside
    // the frame.
    for (std::size_t s = 0; s < 3; ++s) {
      const std::size_t result = panel.results[s];
      if (!chart.allowable[result]) continue;
      const double y = ys(*chart.allowable[result] / 1e6);
      out << "<line x1=\"" << Number(kLeft) << "\" y1=\"" << Number(y) << "\" x2=\""
          << Number(kLeft + kPlotWidth) << "\" y2=\"" << Number(y) << "\" stroke=\""
          << kColours[s] << "\" stroke-width=\"1.3\" stroke-dasharray=\"7 4\"/>\n";
    }
    // Stresses above their allowable: a broad red band under the line; a lone
    // point gets a ring.
    for (std::size_t s = 0; s < 3; ++s) {
      const std::size_t result = panel.results[s];
      if (!chart.allowable[result]) continue;
      const ResultField& field = kResultFields[result];
      std::string path;
      std::size_t run = 0;
      double lastX = 0;
      double lastY = 0;
      // Closes a run of points above the allowable. A path with a lone move command draws nothing,
      // so a run of one gets a ring; longer runs show through the band.
      const auto endRun = [&] {
        if (run == 1) {
          out << "<circle cx=\"" << Number(lastX) << "\" cy=\"" << Number(lastY)
              << "\" r=\"6\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.6\"/>\n";
        }
        run = 0;
      };
      for (const SweepPoint& point : points) {
        // Stress and allowable are compared in their stored unit; the division by 1e6 is for
        // drawing only. A failed design counts as not over and so ends the run.
        const bool over = point.outcome.stresses &&
                          CheckAllowable((*point.outcome.stresses).*field.member,
                                         *chart.allowable[result]).over;
        if (!over) {
          endRun();
          continue;
        }
        lastX = xs(point.x);
        lastY = ys((*point.outcome.stresses).*field.member / 1e6);
        // Each run starts with a move, so one path holds several separate bands.
        path += run == 0 ? 'M' : 'L';
        path.append(Number(lastX)).append(1, ' ').append(Number(lastY));
        ++run;
      }
      // A run that lasts to the final point has not been closed by the loop.
      endRun();
      if (!path.empty()) {
        out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"#e74c3c\" stroke-opacity=\"0.35\" "
               "stroke-width=\"8\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
      }
    }
    for (std::size_t s = 0; s < 3; ++s) {
      const ResultField& field = kResultFields[panel.results[s]];
      std::string path;
      bool open = false;
      for (const SweepPoint& point : points) {
        if (!point.outcome.stresses) {
          // The next valid point starts with a move, so the curve is not drawn across failed
          // designs.
          open = false;
          continue;
        }
        const double v = (*point.outcome.stresses).*field.member / 1e6;
        path += open ? 'L' : 'M';
        path.append(Number(xs(point.x))).append(1, ' ').append(Number(ys(v)));
        open = true;
      }
      if (!path.empty()) {
        out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << kColours[s]
            << "\" stroke-width=\"1.8\" stroke-linejoin=\"round\"/>\n";
      }
      if (markers) {
        for (const SweepPoint& point : points) {
          if (!point.outcome.stresses) continue;
          Marker(out, static_cast<int>(s), xs(point.x),
                 ys((*point.outcome.stresses).*field.member / 1e6), kColours[s]);
        }
      }
    }
    out << "</g>\n";
    // Frame.
    out << "<rect x=\"" << Number(kLeft) << "\" y=\"" << Number(top) << "\" width=\""
        << Number(kPlotWidth) << "\" height=\"" << Number(kPanelHeight)
        << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";

    // Legend.
    double ly = top + 14;
    // ly is the cursor of the legend: each entry moves it down by 20, so optional entries leave no
    // holes and later ones follow directly.
    for (std::size_t s = 0; s < 3; ++s) {
      out << "<line x1=\"" << Number(kLegendX) << "\" y1=\"" << Number(ly) << "\" x2=\""
          << Number(kLegendX + 26) << "\" y2=\"" << Number(ly) << "\" stroke=\"" << kColours[s]
          << "\" stroke-width=\"1.8\"/>";
      Marker(out, static_cast<int>(s), kLegendX + 13, ly, kColours[s]);
      out << "<text x=\"" << Number(kLegendX + 34) << "\" y=\"" << Number(ly + 4) << "\">"
          << panel.labels[s] << "</text>\n";
      ly += 20;
      if (chart.allowable[panel.results[s]]) {
        out << "<line x1=\"" << Number(kLegendX) << "\" y1=\"" << Number(ly) << "\" x2=\""
            << Number(kLegendX + 26) << "\" y2=\"" << Number(ly) << "\" stroke=\""
            << kColours[s] << "\" stroke-width=\"1.3\" stroke-dasharray=\"7 4\"/>"
            << "<text x=\"" << Number(kLegendX + 34) << "\" y=\"" << Number(ly + 4)
            << "\" font-size=\"11\">allowable, " << panel.labels[s] << "</text>\n";
        ly += 20;
      }
    }
    if (!gaps.empty()) {
      out << "<rect x=\"" << Number(kLegendX) << "\" y=\"" << Number(ly - 7)
          << "\" width=\"26\" height=\"14\" fill=\"url(#hatch)\" stroke=\"#c0392b\" "
             "stroke-width=\"0.8\"/><text x=\"" << Number(kLegendX + 34) << "\" y=\""
          << Number(ly + 4) << "\" font-size=\"11\">design failed</text>\n";
      ly += 20;
    }
    // The red band is explained when the panel has at least one allowable, even if no stress
    // exceeds it.
    bool panelAllowable = false;
    for (std::size_t result : panel.results) panelAllowable = panelAllowable || chart.allowable[result];
    if (panelAllowable) {
      out << "<line x1=\"" << Number(kLegendX + 3) << "\" y1=\"" << Number(ly) << "\" x2=\""
          << Number(kLegendX + 23) << "\" y2=\"" << Number(ly)
          << "\" stroke=\"#e74c3c\" stroke-opacity=\"0.35\" stroke-width=\"8\" "
             "stroke-linecap=\"round\"/><text x=\""
          << Number(kLegendX + 34) << "\" y=\"" << Number(ly + 4)
          << "\" font-size=\"11\">above allowable</text>\n";
    }
    out << "</g>\n";
  }

  // Notes on the gaps: which designs failed and why.
  double ny = kTop + 3 * kPanelHeight + 2 * kPanelGap + 50;
  if (!gaps.empty()) {
    out << "<text x=\"" << Number(kLeft) << "\" y=\"" << Number(ny)
        << "\" font-size=\"12\" font-weight=\"bold\">Designs that failed</text>\n";
    // Lists at most six gaps, the number the image height allows for. With 8 gaps, the sixth note
    // ends in "; 2 more gaps".
    for (std::size_t g = 0; g < gaps.size() && g < 6; ++g) {
      ny += 16;
      const SweepPoint& first = points[gaps[g].first];
      const SweepPoint& last = points[gaps[g].last];
      out << "<text x=\"" << Number(kLeft) << "\" y=\"" << Number(ny) << "\" font-size=\"11\">"
          << EscapeMarkup(name) << " = " << EscapeMarkup(first.text);
      if (gaps[g].last != gaps[g].first) out << " to " << EscapeMarkup(last.text);
      out << ": " << EscapeMarkup(first.outcome.failureMessage) << " ("
          << EscapeMarkup(first.outcome.failureClass) << ")";
      if (g == 5 && gaps.size() > 6) out << "; " << gaps.size() - 6 << " more gaps";
      out << "</text>\n";
    }
  }
  out << "</svg>\n";
}

}  // namespace firtree::cli
