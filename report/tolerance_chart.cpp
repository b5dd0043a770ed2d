#include "report/tolerance_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/number_text.h"
#include "formats/markup_text.h"
#include "report/study_chart.h"
#include "report/study_text.h"

namespace firtree::cli {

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
  const analysis::StressDistribution& d = (*result.monteCarlo->stresses)[s];
  double lo = d.minimum / 1e6;
  double hi = d.maximum / 1e6;
  if (result.corners.found[s]) {
    lo = std::min(lo, result.corners.lowest[s].value / 1e6);
    hi = std::max(hi, result.corners.highest[s].value / 1e6);
  }
  if (!(hi > lo)) {
    const double half = std::max(std::fabs(lo) * 1e-3, 1e-9);
    lo -= half;
    hi += half;
  }
  const double pad = (hi - lo) * 0.05;
  return {lo - pad, hi + pad};
}

// The bars of the histogram: the bins divide the samples' own range; a single
// value gets one narrow bar.
void WriteHistogram(const std::vector<double>& values, const analysis::StressDistribution& d,
                    const LinearScale& x, double y0, std::ostream& out) {
  const double first = d.minimum / 1e6;
  const double span = d.maximum / 1e6 - first;
  const int bins = span > 0 ? kBins : 1;
  const double binWidth = span > 0 ? span / kBins : (x.to - x.from) / kBins;
  const double binStart = span > 0 ? first : first - binWidth / 2;
  std::vector<long> counts(static_cast<std::size_t>(bins), 0);
  for (const double v : values) {
    const int bin = std::clamp(static_cast<int>((v / 1e6 - binStart) / binWidth), 0, bins - 1);
    ++counts[static_cast<std::size_t>(bin)];
  }
  const long most = *std::max_element(counts.begin(), counts.end());
  for (int b = 0; b < bins; ++b) {
    if (counts[static_cast<std::size_t>(b)] == 0) continue;
    const double h = (kPanelHeight - 12) *
                     static_cast<double>(counts[static_cast<std::size_t>(b)]) /
                     static_cast<double>(most);
    const double left = x(binStart + b * binWidth);
    const double right = x(binStart + (b + 1) * binWidth);
    out << "<rect x=\"" << SvgNumber(left) << "\" y=\"" << SvgNumber(y0 + kPanelHeight - h)
        << "\" width=\"" << SvgNumber(std::max(right - left - 0.6, 0.6)) << "\" height=\""
        << SvgNumber(h) << "\" fill=\"#4a78b5\"/>\n";
  }
}

// The corner extremes (dotted) and the allowable (dashed, labelled) as
// vertical lines; returns the note for an allowable outside the range and the
// probability of exceeding it.
std::string WriteMarkers(const analysis::ToleranceRun& study, std::size_t s, const LinearScale& x,
                         double y0, char mark, std::ostream& out) {
  const analysis::ToleranceResult& result = study.result;
  auto vertical = [&](double mpa, const char* style, const std::string& label) {
    const double px = x(mpa);
    out << "<line x1=\"" << SvgNumber(px) << "\" y1=\"" << SvgNumber(y0) << "\" x2=\""
        << SvgNumber(px) << "\" y2=\"" << SvgNumber(y0 + kPanelHeight) << "\" " << style << "/>\n";
    if (!label.empty()) {
      out << "<text x=\"" << SvgNumber(px + 3) << "\" y=\"" << SvgNumber(y0 + 12)
          << "\" font-size=\"10\" fill=\"#b00000\">" << formats::EscapeMarkup(label) << "</text>\n";
    }
  };
  if (result.corners.found[s]) {
    for (const double v : {result.corners.lowest[s].value, result.corners.highest[s].value}) {
      vertical(v / 1e6, "stroke=\"#555\" stroke-width=\"1\" stroke-dasharray=\"2 3\"", "");
    }
  }
  const std::optional<double>& allowable = study.settings.allowable[s];
  std::string note;
  if (!allowable) return note;
  const double a = *allowable / 1e6;
  const std::string text = "allowable " + Significant(a, 6, mark);
  if (a >= x.from && a <= x.to) {
    vertical(a, "stroke=\"#c0392b\" stroke-width=\"2\" stroke-dasharray=\"7 4\"", text);
  } else {
    note = text + (a > x.to ? " (beyond, right)" : " (beyond, left)");
  }
  if (const auto& e = (*result.monteCarlo->stresses)[s].exceedance) {
    note += (note.empty() ? "" : "; ") + std::string("P(over) ") +
            Significant(100 * e->probability, 3, mark) + " %";
  }
  return note;
}

// The x axis: round ticks with as many digits as their step needs.
void WriteXAxis(const LinearScale& x, double y0, char mark, std::ostream& out) {
  const std::vector<double> ticks = RoundTicks(x.from, x.to, 4);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : (x.to - x.from);
  for (const double t : ticks) {
    const double px = x(t);
    out << "<line x1=\"" << SvgNumber(px) << "\" y1=\"" << SvgNumber(y0 + kPanelHeight)
        << "\" x2=\"" << SvgNumber(px) << "\" y2=\"" << SvgNumber(y0 + kPanelHeight + 4)
        << "\" stroke=\"#333\"/>\n<text x=\"" << SvgNumber(px) << "\" y=\""
        << SvgNumber(y0 + kPanelHeight + 16) << "\" text-anchor=\"middle\" font-size=\"10\">"
        << formats::EscapeMarkup(TickText(t, step, mark)) << "</text>\n";
  }
}

void WritePanel(const analysis::ToleranceRun& study, std::size_t s, double x0, double y0, char mark,
                std::ostream& out) {
  const analysis::ToleranceResult& result = study.result;
  const std::vector<double>& values = result.monteCarlo->values[s];
  out << "<text x=\"" << SvgNumber(x0) << "\" y=\"" << SvgNumber(y0 - 8)
      << "\" font-weight=\"bold\">" << formats::EscapeMarkup(kResultFields[s].name)
      << ", MPa</text>\n";
  out << "<rect x=\"" << SvgNumber(x0) << "\" y=\"" << SvgNumber(y0) << "\" width=\""
      << SvgNumber(kPanelWidth) << "\" height=\"" << SvgNumber(kPanelHeight)
      << "\" fill=\"#fbfcfe\" stroke=\"#999\"/>\n";
  if (values.empty()) {
    out << "<text x=\"" << SvgNumber(x0 + kPanelWidth / 2) << "\" y=\""
        << SvgNumber(y0 + kPanelHeight / 2) << "\" text-anchor=\"middle\" fill=\"#b00000\">"
        << "every sample failed</text>\n";
    return;
  }
  const auto [lo, hi] = PanelRange(result, s);
  const LinearScale x{lo, hi, x0, x0 + kPanelWidth};
  WriteHistogram(values, (*result.monteCarlo->stresses)[s], x, y0, out);
  const std::string note = WriteMarkers(study, s, x, y0, mark, out);
  WriteXAxis(x, y0, mark, out);
  if (!note.empty()) {
    out << "<text x=\"" << SvgNumber(x0) << "\" y=\"" << SvgNumber(y0 + kPanelHeight + 32)
        << "\" font-size=\"10\" fill=\"#b00000\">" << formats::EscapeMarkup(note) << "</text>\n";
  }
}

}  // namespace

void WriteToleranceChart(const analysis::ToleranceRun& study, char mark, std::ostream& out) {
  const double height = kTop + 3 * kPanelHeight + 2 * kRowGap + 44;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << SvgNumber(kWidth) << "\" height=\""
      << SvgNumber(height) << "\" viewBox=\"0 0 " << SvgNumber(kWidth) << ' ' << SvgNumber(height)
      << "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif\" "
         "font-size=\"12\">\n<title>Tolerance study</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  std::string inputs;
  for (std::size_t k = 0; k < study.settings.tolerances.size(); ++k) {
    const analysis::InputTolerance& t = study.settings.tolerances[k];
    inputs += (k > 0 ? ", " : "") + std::string(kInputFields[t.input].name) + " " +
              FormatResultValue(analysis::InputOf(study.design, t.input), mark) + " \u00b1 " +
              FormatResultValue(t.halfWidth, mark);
  }
  out << "<text x=\"" << SvgNumber(kLeft) << "\" y=\"30\" font-size=\"17\" font-weight=\"bold\">"
      << "Fir-tree root stresses under tolerances</text>\n<text x=\"" << SvgNumber(kLeft)
      << "\" y=\"50\" fill=\"#444\">" << formats::EscapeMarkup(inputs) << "</text>\n";
  const auto& mc = study.result.monteCarlo;
  out << "<text x=\"" << SvgNumber(kLeft) << "\" y=\"68\" fill=\"#444\">";
  if (mc) {
    out << formats::EscapeMarkup(CountText(mc->samples, "sample")) << ", "
        << (study.settings.distribution == analysis::Distribution::kNormal ? "normal" : "uniform")
        << ", seed " << study.settings.seed << "; "
        << formats::EscapeMarkup(CountText(mc->failed, "design"))
        << " failed. Dotted: the corner method's extremes; dashed red: the allowable.";
  }
  out << "</text>\n";
  if (mc) {
    for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
      const double x0 = kLeft + static_cast<double>(s % 3) * (kPanelWidth + kColumnGap);
      const double y0 = kTop + static_cast<double>(s / 3) * (kPanelHeight + kRowGap);
      WritePanel(study, s, x0, y0, mark, out);
    }
  }
  out << "</svg>\n";
}

}  // namespace firtree::cli
