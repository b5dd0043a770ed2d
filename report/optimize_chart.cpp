#include "report/optimize_chart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/markup_text.h"
#include "report/chart_scale.h"
#include "report/study_text.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 760;
constexpr double kLeft = 90;
constexpr double kPanelWidth = 620;
constexpr double kPanelHeight = 200;
constexpr double kTop = 84;
constexpr double kRowGap = 64;

// The range of the values shown, with `mark` (a line drawn across) inside
// it, padded for the chart.
std::pair<double, double> Range(const std::vector<double>& values, double mark) {
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return PaddedRange(std::min(*lo, mark), std::max(*hi, mark));
}

struct Panel {
  std::string title;
  std::function<double(const analysis::OptimizeStep&)> value;
  double line = 0;  // drawn dashed across the panel
  std::string lineLabel;
};

// The y axis's ticks and the panel's dashed line with its label.
void WriteYAxis(const Panel& panel, const LinearScale& y, char mark, SvgWriter& svg) {
  const Ticks ticks = TicksWithin(y.from, y.to, 5);
  for (const double t : ticks.values) {
    svg.Line(kLeft - 4, y(t), kLeft, y(t), " stroke=\"#333\"")
        .Raw("\n")
        .Text(kLeft - 7, y(t) + 4, " text-anchor=\"end\" font-size=\"10\"",
              formats::EscapeMarkup(TickText(t, ticks.step, mark)))
        .Raw("\n");
  }
  svg.Line(kLeft, y(panel.line), kLeft + kPanelWidth, y(panel.line),
           " stroke=\"#c0392b\" stroke-width=\"1.5\" stroke-dasharray=\"7 4\"")
      .Raw("\n")
      .Text(kLeft + kPanelWidth - 4, y(panel.line) - 4,
            " text-anchor=\"end\" font-size=\"10\" fill=\"#b00000\"",
            formats::EscapeMarkup(panel.lineLabel))
      .Raw("\n");
}

void WritePanel(const Panel& panel, const analysis::OptimizeResult& result, const LinearScale& x,
                double y0, char mark, SvgWriter& svg) {
  svg.Panel(kLeft, y0, kPanelWidth, kPanelHeight, panel.title);
  std::vector<double> values;
  for (const analysis::OptimizeStep& step : result.history) {
    if (step.calculated && std::isfinite(panel.value(step))) values.push_back(panel.value(step));
  }
  if (values.empty()) return;
  const auto [lo, hi] = Range(values, panel.line);
  const LinearScale y{lo, hi, y0 + kPanelHeight, y0};
  WriteYAxis(panel, y, mark, svg);
  // The designs in the order asked for, joined; filled where every allowable
  // holds, hollow where one does not.
  std::string path;
  for (const analysis::OptimizeStep& s : result.history) {
    if (!s.calculated || !std::isfinite(panel.value(s))) continue;
    path += (path.empty() ? "M" : " L") + SvgNumber(x(static_cast<double>(s.evaluation))) + ' ' +
            SvgNumber(y(panel.value(s)));
  }
  svg.Path(path, " fill=\"none\" stroke=\"#4a78b5\" stroke-width=\"1\"").Raw("\n");
  for (const analysis::OptimizeStep& s : result.history) {
    if (!s.calculated || !std::isfinite(panel.value(s))) continue;
    svg.Circle(
           x(static_cast<double>(s.evaluation)), y(panel.value(s)), 3,
           std::string(" stroke=\"#4a78b5\" fill=\"") + (s.feasible ? "#4a78b5" : "#ffffff") + '"')
        .Raw("\n");
  }
}

void WriteEvaluationAxis(const LinearScale& x, double y0, char mark, SvgWriter& svg) {
  // Only whole evaluations.
  Ticks ticks = TicksWithin(x.from, x.to, 6);
  std::erase_if(ticks.values, [](double t) { return t != std::floor(t); });
  svg.BottomTicks(x, ticks, y0 + kPanelHeight, mark)
      .Text(kLeft + kPanelWidth / 2, y0 + kPanelHeight + 34, " text-anchor=\"middle\"",
            "evaluation of the optimiser")
      .Raw("\n");
}

}  // namespace

void WriteOptimizeChart(const analysis::OptimizeSettings& settings,
                        const analysis::OptimizeResult& result, char mark, std::ostream& out) {
  SvgWriter(out).Declaration();
  WriteOptimizeSvg(settings, result, mark, out);
}

void WriteOptimizeSvg(const analysis::OptimizeSettings& settings,
                      const analysis::OptimizeResult& result, char mark, std::ostream& out) {
  const std::string objective(analysis::ObjectiveNameOf(settings));
  SvgWriter svg(out);
  svg.Open(kWidth, kTop + 2 * kPanelHeight + kRowGap + 48, kChartFonts, 12)
      .Raw("<title>Optimisation</title>\n")
      .Background()
      .Text(
          kLeft, 30, " font-size=\"17\" font-weight=\"bold\"",
          formats::EscapeMarkup("Optimisation: " +
                                std::string(analysis::SenseName(settings.sense)) + " " + objective))
      .Raw("\n")
      .Text(
          kLeft, 50, " fill=\"#444\"",
          formats::EscapeMarkup("The run that found the optimum: " +
                                CountText(static_cast<long>(result.history.size()), "evaluation") +
                                ". Filled: every allowable holds; hollow: one does not."))
      .Raw("\n");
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
    WritePanel(panels[p], result, x, y0, mark, svg);
    if (p == 1) WriteEvaluationAxis(x, y0, mark, svg);
  }
  svg.Close();
}

}  // namespace firtree::report
