/*
 * Draws a tolerance study as a grid of histograms, one panel for each stress. WriteToleranceChart
 * writes the heading, then WritePanel fixes a panel's range and draws bars, marker lines and ticks
 * on one common scale, with a note below for what does not fit inside. The index s selects the
 * same stress in the samples, distributions, corners and allowables. Without a Monte Carlo result
 * only the heading is written.
 */
#include "report/tolerance_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/number_text.h"
#include "formats/markup_text.h"
#include "report/chart_scale.h"
#include "report/study_text.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 1080;
constexpr double kPanelWidth = 320;
constexpr double kPanelHeight = 190;
constexpr double kLeft = 40;
constexpr double kTop = 92;
constexpr double kColumnGap = 30;
constexpr double kRowGap = 78;
constexpr int kBins = 40;

// The panel's range in MPa: the samples and the corner extremes, widened by
// 5 % on each side (and around a single value).
std::pair<double, double> PanelRange(const analysis::ToleranceResult& result, std::size_t s) {
  // Needs a Monte Carlo result with its distributions present; WritePanel calls this only after it
  // has found samples.
  const analysis::StressDistribution& d = (*result.monteCarlo->stresses)[s];
  double lo = d.minimum / 1e6;
  double hi = d.maximum / 1e6;
  // The corner extremes can lie beyond all samples, and the range has to include them for their
  // dotted lines to stay inside the panel.
  if (result.corners.found[s]) {
    lo = std::min(lo, result.corners.lowest[s].value / 1e6);
    hi = std::max(hi, result.corners.highest[s].value / 1e6);
  }
  return PaddedRange(lo, hi);
}

// The bars of the histogram: the bins divide the samples' own range; a single
// value gets one narrow bar.
void WriteHistogram(const std::vector<double>& values, const analysis::StressDistribution& d,
                    const LinearScale& x, double y0, SvgWriter& svg) {
  const double first = d.minimum / 1e6;
  const double span = d.maximum / 1e6 - first;
  // Without a span the bin width would be zero and the division below would fail. The single bar
  // is instead a fortieth of the panel, 8 units, centred on the value.
  const int bins = span > 0 ? kBins : 1;
  const double binWidth = span > 0 ? span / kBins : (x.to - x.from) / kBins;
  const double binStart = span > 0 ? first : first - binWidth / 2;
  std::vector<long> counts(static_cast<std::size_t>(bins), 0);
  for (const double v : values) {
    // For samples from 100 to 180 MPa the bins are 2 wide, so the largest gives (180 - 100) / 2 =
    // 40, one past the end, and is clamped into bin 39.
    const int bin = std::clamp(static_cast<int>((v / 1e6 - binStart) / binWidth), 0, bins - 1);
    ++counts[static_cast<std::size_t>(bin)];
  }
  // Heights are relative to the fullest bin, which takes 178 of the 190 units. values must not be
  // empty, or most would be zero and divide the heights.
  const long most = *std::max_element(counts.begin(), counts.end());
  for (int b = 0; b < bins; ++b) {
    if (counts[static_cast<std::size_t>(b)] == 0) continue;
    const double h = (kPanelHeight - 12) *
                     static_cast<double>(counts[static_cast<std::size_t>(b)]) /
                     static_cast<double>(most);
    const double left = x(binStart + b * binWidth);
    const double right = x(binStart + (b + 1) * binWidth);
    // The 0.6 taken off leaves a thin gap between neighbouring bars, and the same figure is the
    // least width, so a narrow bar never vanishes or turns negative.
    svg.Rect(left, y0 + kPanelHeight - h, std::max(right - left - 0.6, 0.6), h, " fill=\"#4a78b5\"")
        .Raw("\n");
  }
}

// The corner extremes (dotted) and the allowable (dashed, labelled) as
// vertical lines; returns the note for an allowable outside the range and the
// probability of exceeding it.
std::string WriteMarkers(const analysis::ToleranceRun& study, std::size_t s, const LinearScale& x,
                         double y0, char mark, SvgWriter& svg) {
  const analysis::ToleranceResult& result = study.result;
  auto vertical = [&](double mpa, const char* style, const std::string& label) {
    const double px = x(mpa);
    svg.Line(px, y0, px, y0 + kPanelHeight, style).Raw("\n");
    if (!label.empty()) {
      svg.Text(px + 3, y0 + 12, " font-size=\"10\" fill=\"#b00000\"", formats::EscapeMarkup(label))
          .Raw("\n");
    }
  };
  if (result.corners.found[s]) {
    for (const double v : {result.corners.lowest[s].value, result.corners.highest[s].value}) {
      vertical(v / 1e6, " stroke=\"#555\" stroke-width=\"1\" stroke-dasharray=\"2 3\"", "");
    }
  }
  const std::optional<double>& allowable = study.settings.allowable[s];
  std::string note;
  if (!allowable) return note;
  const double a = *allowable / 1e6;
  const std::string text = "allowable " + Significant(a, 6, mark);
  // The allowable does not widen the panel, as a distant one would squeeze the histogram. In a
  // panel from 100 to 200, an allowable of 250 draws no line and gives the note "allowable 250
  // (beyond, right)".
  if (a >= x.from && a <= x.to) {
    vertical(a, " stroke=\"#c0392b\" stroke-width=\"2\" stroke-dasharray=\"7 4\"", text);
  } else {
    note = text + (a > x.to ? " (beyond, right)" : " (beyond, left)");
  }
  // Reached only with an allowable set. A probability of 0.0123 reads "P(over) 1.23 %", after a
  // semicolon if the note already has text.
  if (const auto& e = (*result.monteCarlo->stresses)[s].exceedance) {
    note += (note.empty() ? "" : "; ") + std::string("P(over) ") +
            Significant(100 * e->probability, 3, mark) + " %";
  }
  return note;
}

void WritePanel(const analysis::ToleranceRun& study, std::size_t s, double x0, double y0, char mark,
                SvgWriter& svg) {
  const analysis::ToleranceResult& result = study.result;
  const std::vector<double>& values = result.monteCarlo->values[s];
  svg.Panel(x0, y0, kPanelWidth, kPanelHeight, std::string(kResultFields[s].name) + ", MPa");
  // Has to come before the range and the bars, which dereference the distributions and divide by
  // the fullest bin.
  if (values.empty()) {
    svg.Text(x0 + kPanelWidth / 2, y0 + kPanelHeight / 2,
             " text-anchor=\"middle\" fill=\"#b00000\"", "every sample failed")
        .Raw("\n");
    return;
  }
  const auto [lo, hi] = PanelRange(result, s);
  const LinearScale x{lo, hi, x0, x0 + kPanelWidth};
  WriteHistogram(values, (*result.monteCarlo->stresses)[s], x, y0, svg);
  const std::string note = WriteMarkers(study, s, x, y0, mark, svg);
  // The x axis: round ticks with as many digits as their step needs.
  svg.BottomTicks(x, TicksWithin(lo, hi, 4), y0 + kPanelHeight, mark);
  if (!note.empty()) {
    svg.Text(x0, y0 + kPanelHeight + 32, " font-size=\"10\" fill=\"#b00000\"",
             formats::EscapeMarkup(note))
        .Raw("\n");
  }
}

// The title and what was studied: the inputs with their tolerances, the
// samples and the failures.
void WriteHeading(const analysis::ToleranceRun& study, char mark, SvgWriter& svg) {
  // inputs is collected as plain text and escaped once when written, whereas samples is put
  // together from parts that are already markup.
  std::string inputs;
  for (std::size_t k = 0; k < study.settings.tolerances.size(); ++k) {
    const analysis::InputTolerance& t = study.settings.tolerances[k];
    inputs += (k > 0 ? ", " : "") + std::string(kInputFields[t.input].name) + " " +
              FormatResultValue(analysis::InputOf(study.design, t.input), mark) + " \u00b1 " +
              FormatResultValue(t.halfWidth, mark);
  }
  std::string samples;
  // Without a Monte Carlo result samples stays empty, and so does its line in the heading.
  if (const auto& mc = study.result.monteCarlo) {
    samples =
        formats::EscapeMarkup(CountText(mc->samples, "sample")) + ", " +
        (study.settings.distribution == analysis::Distribution::kNormal ? "normal" : "uniform") +
        ", seed " + std::to_string(study.settings.seed) + "; " +
        formats::EscapeMarkup(CountText(mc->failed, "design")) +
        " failed. Dotted: the corner method's extremes; dashed red: the allowable.";
  }
  svg.Text(kLeft, 30, " font-size=\"17\" font-weight=\"bold\"",
           "Fir-tree root stresses under tolerances")
      .Raw("\n")
      .Text(kLeft, 50, " fill=\"#444\"", formats::EscapeMarkup(inputs))
      .Raw("\n")
      .Text(kLeft, 68, " fill=\"#444\"", samples)
      .Raw("\n");
}

}  // namespace

void WriteToleranceChart(const analysis::ToleranceRun& study, char mark, std::ostream& out) {
  SvgWriter svg(out);
  // The height is 862: three rows of panels, two gaps and 44 units below the last row for its tick
  // labels and the note at 32.
  svg.OpenChart(kWidth, kTop + 3 * kPanelHeight + 2 * kRowGap + 44, "Tolerance study").Background();
  WriteHeading(study, mark, svg);
  if (study.result.monteCarlo) {
    for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
      // Fills the grid row by row, with integer division giving the row: s = 4 is column 1 of row
      // 1, at x0 = 390 and y0 = 360.
      const double x0 = kLeft + static_cast<double>(s % 3) * (kPanelWidth + kColumnGap);
      const double y0 = kTop + static_cast<double>(s / 3) * (kPanelHeight + kRowGap);
      WritePanel(study, s, x0, y0, mark, svg);
    }
  }
  svg.Close();
}

}  // namespace firtree::report
