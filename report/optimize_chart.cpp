#include "report/optimize_chart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/markup_text.h"
#include "report/study_chart.h"
#include "report/study_text.h"

namespace firtree::cli {

namespace {

constexpr double kWidth = 760;
constexpr double kLeft = 90;
constexpr double kPanelWidth = 620;
constexpr double kPanelHeight = 200;
constexpr double kTop = 84;
constexpr double kRowGap = 64;

// The range of the values shown, with `marks` (lines drawn across) inside it,
// widened by 5 % on each side (and around a single value).
std::pair<double, double> Range(const std::vector<double>& values, std::vector<double> marks) {
  marks.insert(marks.end(), values.begin(), values.end());
  double lo = *std::min_element(marks.begin(), marks.end());
  double hi = *std::max_element(marks.begin(), marks.end());
  if (!(hi > lo)) {
    const double half = std::max(std::fabs(lo) * 1e-3, 1e-9);
    lo -= half;
    hi += half;
  }
  const double pad = (hi - lo) * 0.05;
  return {lo - pad, hi + pad};
}

struct Panel {
  std::string title;
  std::function<double(const analysis::OptimizeStep&)> value;
  double line = 0;  // drawn dashed across the panel
  std::string lineLabel;
};

void WritePanel(const Panel& panel, const analysis::OptimizeResult& result, const LinearScale& x,
                double y0, char mark, std::ostream& out) {
  out << "<text x=\"" << SvgNumber(kLeft) << "\" y=\"" << SvgNumber(y0 - 8)
      << "\" font-weight=\"bold\">" << formats::EscapeMarkup(panel.title) << "</text>\n"
      << "<rect x=\"" << SvgNumber(kLeft) << "\" y=\"" << SvgNumber(y0) << "\" width=\""
      << SvgNumber(kPanelWidth) << "\" height=\"" << SvgNumber(kPanelHeight)
      << "\" fill=\"#fbfcfe\" stroke=\"#999\"/>\n";
  std::vector<double> values;
  for (const analysis::OptimizeStep& step : result.history) {
    if (step.calculated && std::isfinite(panel.value(step))) values.push_back(panel.value(step));
  }
  if (values.empty()) return;
  const auto [lo, hi] = Range(values, {panel.line});
  const LinearScale y{lo, hi, y0 + kPanelHeight, y0};
  const std::vector<double> ticks = RoundTicks(lo, hi, 5);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : hi - lo;
  for (const double t : ticks) {
    out << "<line x1=\"" << SvgNumber(kLeft - 4) << "\" y1=\"" << SvgNumber(y(t)) << "\" x2=\""
        << SvgNumber(kLeft) << "\" y2=\"" << SvgNumber(y(t)) << "\" stroke=\"#333\"/>\n<text x=\""
        << SvgNumber(kLeft - 7) << "\" y=\"" << SvgNumber(y(t) + 4)
        << "\" text-anchor=\"end\" font-size=\"10\">"
        << formats::EscapeMarkup(TickText(t, step, mark)) << "</text>\n";
  }
  out << "<line x1=\"" << SvgNumber(kLeft) << "\" y1=\"" << SvgNumber(y(panel.line)) << "\" x2=\""
      << SvgNumber(kLeft + kPanelWidth) << "\" y2=\"" << SvgNumber(y(panel.line))
      << "\" stroke=\"#c0392b\" stroke-width=\"1.5\" stroke-dasharray=\"7 4\"/>\n<text x=\""
      << SvgNumber(kLeft + kPanelWidth - 4) << "\" y=\"" << SvgNumber(y(panel.line) - 4)
      << "\" text-anchor=\"end\" font-size=\"10\" fill=\"#b00000\">"
      << formats::EscapeMarkup(panel.lineLabel) << "</text>\n";
  // The designs in the order asked for, joined; filled where every allowable
  // holds, hollow where one does not.
  std::string path;
  for (const analysis::OptimizeStep& s : result.history) {
    if (!s.calculated || !std::isfinite(panel.value(s))) continue;
    path += (path.empty() ? "M" : " L") + SvgNumber(x(static_cast<double>(s.evaluation))) + ' ' +
            SvgNumber(y(panel.value(s)));
  }
  out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"#4a78b5\" stroke-width=\"1\"/>\n";
  for (const analysis::OptimizeStep& s : result.history) {
    if (!s.calculated || !std::isfinite(panel.value(s))) continue;
    out << "<circle cx=\"" << SvgNumber(x(static_cast<double>(s.evaluation))) << "\" cy=\""
        << SvgNumber(y(panel.value(s))) << "\" r=\"3\" stroke=\"#4a78b5\" fill=\""
        << (s.feasible ? "#4a78b5" : "#ffffff") << "\"/>\n";
  }
}

void WriteEvaluationAxis(const LinearScale& x, double y0, char mark, std::ostream& out) {
  const std::vector<double> ticks = RoundTicks(x.from, x.to, 6);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  for (const double t : ticks) {
    if (t != std::floor(t)) continue;
    out << "<line x1=\"" << SvgNumber(x(t)) << "\" y1=\"" << SvgNumber(y0 + kPanelHeight)
        << "\" x2=\"" << SvgNumber(x(t)) << "\" y2=\"" << SvgNumber(y0 + kPanelHeight + 4)
        << "\" stroke=\"#333\"/>\n<text x=\"" << SvgNumber(x(t)) << "\" y=\""
        << SvgNumber(y0 + kPanelHeight + 16) << "\" text-anchor=\"middle\" font-size=\"10\">"
        << formats::EscapeMarkup(TickText(t, step, mark)) << "</text>\n";
  }
  out << "<text x=\"" << SvgNumber(kLeft + kPanelWidth / 2) << "\" y=\""
      << SvgNumber(y0 + kPanelHeight + 34) << "\" text-anchor=\"middle\">"
      << "evaluation of the optimiser</text>\n";
}

}  // namespace

void WriteOptimizeChart(const analysis::OptimizeSettings& settings,
                        const analysis::OptimizeResult& result, char mark, std::ostream& out) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  WriteOptimizeSvg(settings, result, mark, out);
}

void WriteOptimizeSvg(const analysis::OptimizeSettings& settings,
                      const analysis::OptimizeResult& result, char mark, std::ostream& out) {
  const double height = kTop + 2 * kPanelHeight + kRowGap + 48;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << SvgNumber(kWidth) << "\" height=\""
      << SvgNumber(height) << "\" viewBox=\"0 0 " << SvgNumber(kWidth) << ' ' << SvgNumber(height)
      << "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif\" "
         "font-size=\"12\">\n<title>Optimisation</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  const std::string objective(analysis::ObjectiveNameOf(settings));
  out << "<text x=\"" << SvgNumber(kLeft) << "\" y=\"30\" font-size=\"17\" font-weight=\"bold\">"
      << formats::EscapeMarkup("Optimisation: " + std::string(analysis::SenseName(settings.sense)) +
                               " " + objective)
      << "</text>\n<text x=\"" << SvgNumber(kLeft) << "\" y=\"50\" fill=\"#444\">"
      << formats::EscapeMarkup("The run that found the optimum: " +
                               CountText(static_cast<long>(result.history.size()), "evaluation") +
                               ". Filled: every allowable holds; hollow: one does not.")
      << "</text>\n";
  const double last = result.history.empty()
                          ? 2.0
                          : std::max(2.0, static_cast<double>(result.history.back().evaluation));
  const LinearScale x{1, last, kLeft + 8, kLeft + kPanelWidth - 8};
  const Panel panels[] = {
      {objective + (settings.objective == analysis::ObjectiveKind::kRootForce ? ", N" : ""),
       [](const analysis::OptimizeStep& s) { return s.objective; }, result.figures.objective,
       "optimum " + Significant(result.figures.objective, 6, mark)},
      {"worst margin, allowable / |stress|",
       [](const analysis::OptimizeStep& s) { return s.margin; }, 1.0, "allowable reached"},
  };
  for (int p = 0; p < 2; ++p) {
    const double y0 = kTop + p * (kPanelHeight + kRowGap);
    WritePanel(panels[p], result, x, y0, mark, out);
    if (p == 1) WriteEvaluationAxis(x, y0, mark, out);
  }
  out << "</svg>\n";
}

}  // namespace firtree::cli
