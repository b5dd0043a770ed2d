#include "report/optimize_chart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/markup_text.h"
#include "formats/plain_text.h"
#include "report/chart_scale.h"
#include "report/svg_writer.h"

namespace firtree::report {

namespace {

constexpr double kWidth = 760;  // at least
constexpr double kLeft = 90;    // at least: room for the y tick labels
constexpr double kPanelWidth = 620;
constexpr double kRightRoom = kWidth - kLeft - kPanelWidth;
constexpr double kPanelHeight = 200;
constexpr double kTop = 84;  // below a title and a subtitle of one line each
constexpr double kLine = 20;
constexpr double kRowGap = 64;
constexpr double kMargin = 8;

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

// The panel's values, in the order asked for.
std::vector<double> Values(const Panel& panel, const analysis::OptimizeResult& result) {
  std::vector<double> values;
  for (const analysis::OptimizeStep& step : result.history) {
    if (step.calculated && std::isfinite(panel.value(step))) values.push_back(panel.value(step));
  }
  return values;
}

// The y axis of a panel's values.
LinearScale YScale(const std::vector<double>& values, const Panel& panel, double y0) {
  const auto [lo, hi] = Range(values, panel.line);
  return {lo, hi, y0 + kPanelHeight, y0};
}

Ticks YTicks(const LinearScale& y) { return TicksWithin(y.from, y.to, 5); }

// The label of the dashed line: at the frame's right, above the line where
// it has room in the frame, else below it; drawn over the points with a
// white halo.
void WriteLineLabel(const Panel& panel, const LinearScale& y, double left, SvgWriter& svg) {
  const double at = y(panel.line);
  const double top = std::min(y.a, y.b);
  const double above = at - 4;
  const double baseline = above - TextAscent(10) >= top + 2 ? above : at + 4 + TextAscent(10);
  svg.Text(left + kPanelWidth - 4, baseline,
           " text-anchor=\"end\" font-size=\"10\" fill=\"#b00000\" stroke=\"#ffffff\" "
           "stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"",
           formats::EscapeMarkup(panel.lineLabel))
      .Raw("\n");
}

void WritePanel(const Panel& panel, const analysis::OptimizeResult& result, const LinearScale& x,
                double left, double y0, char mark, SvgWriter& svg) {
  svg.Panel(left, y0, kPanelWidth, kPanelHeight, panel.title);
  const std::vector<double> values = Values(panel, result);
  if (values.empty()) return;
  const LinearScale y = YScale(values, panel, y0);
  svg.LeftTicks(y, YTicks(y), left, mark);
  // The dashed line first, under the designs.
  svg.Line(left, y(panel.line), left + kPanelWidth, y(panel.line),
           " stroke=\"#c0392b\" stroke-width=\"1.5\" stroke-dasharray=\"7 4\"")
      .Raw("\n");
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
  WriteLineLabel(panel, y, left, svg);
}

void WriteEvaluationAxis(const LinearScale& x, double left, double y0, double width, char mark,
                         SvgWriter& svg) {
  // Only whole evaluations.
  Ticks ticks = TicksWithin(x.from, x.to, 6);
  std::erase_if(ticks.values, [](double t) { return t != std::floor(t); });
  svg.BottomTicks(x, ticks, y0 + kPanelHeight, mark, {}, kMargin, width - kMargin)
      .Text(left + kPanelWidth / 2, y0 + kPanelHeight + 34, " text-anchor=\"middle\"",
            "evaluation of the optimiser")
      .Raw("\n");
}

}  // namespace

void WriteOptimizeChart(const analysis::OptimizeSettings& settings,
                        const analysis::OptimizeResult& result, char mark, std::ostream& out,
                        const ChartUnits& units) {
  SvgWriter(out).Declaration();
  WriteOptimizeSvg(settings, result, mark, out, units);
}

void WriteOptimizeSvg(const analysis::OptimizeSettings& settings,
                      const analysis::OptimizeResult& result, char mark, std::ostream& out,
                      const ChartUnits& units) {
  const std::string objective(analysis::ObjectiveNameOf(settings));
  // The objective in the unit the output chooses for its quantity: a root
  // force in N, an input in its own unit, unless one is chosen.
  const bool force = settings.objective == analysis::ObjectiveKind::kRootForce;
  const Unit* unit = units.inputs.Chosen(analysis::ObjectiveQuantity(settings));
  const int power = unit != nullptr ? unit->powerOfTen : 0;
  const std::string unitTitle = unit != nullptr ? ", " + std::string(unit->text)
                                : force         ? ", N"
                                                : "";
  const double optimum = analysis::ValueInUnit(result.figures.objective, power);
  const Panel panels[] = {
      {objective + unitTitle,
       [power](const analysis::OptimizeStep& s) {
         return analysis::ValueInUnit(s.objective, power);
       },
       optimum, "optimum " + WithMinusSigns(formats::Significant(optimum, 6, mark))},
      {"worst reserve factor, allowable / stress",
       [](const analysis::OptimizeStep& s) { return s.reserveFactor; }, 1.0, "allowable reached"},
  };
  // The panels start right of the widest y tick label.
  double widest = 0;
  for (const Panel& panel : panels) {
    const std::vector<double> values = Values(panel, result);
    if (!values.empty()) {
      widest = std::max(widest, WidestTickLabel(YTicks(YScale(values, panel, 0)), mark, 10));
    }
  }
  const double left = std::max(kLeft, std::ceil(kMargin + widest + 7));
  const double width = left + kPanelWidth + kRightRoom;
  // The title and the subtitle, each in as many lines as the width needs.
  const std::vector<std::string> title = WrapText(
      "Optimisation: " + std::string(analysis::SenseName(settings.sense)) + " " + objective, 17,
      true, width - left - kMargin);
  const std::vector<std::string> subtitle =
      WrapText("The run that found the optimum: " +
                   formats::CountText(static_cast<long>(result.history.size()), "evaluation") +
                   ". Filled: every allowable holds; hollow: one does not.",
               12, false, width - left - kMargin);
  const double extra = kLine * static_cast<double>(title.size() + subtitle.size() - 2);
  SvgWriter svg(out);
  svg.Open(width, kTop + extra + 2 * kPanelHeight + kRowGap + 48, kChartFonts, 12)
      .Raw("<title>Optimisation</title>\n")
      .Background();
  svg.TextLines(left, 30, kLine, " font-size=\"17\" font-weight=\"bold\"", title)
      .TextLines(left, 30 + kLine * static_cast<double>(title.size()), kLine, " fill=\"#444\"",
                 subtitle);
  const double last = result.history.empty()
                          ? 2.0
                          : std::max(2.0, static_cast<double>(result.history.back().evaluation));
  const LinearScale x{1, last, left + 8, left + kPanelWidth - 8};
  for (int p = 0; p < 2; ++p) {
    const double y0 = kTop + extra + p * (kPanelHeight + kRowGap);
    WritePanel(panels[p], result, x, left, y0, mark, svg);
    if (p == 1) WriteEvaluationAxis(x, left, y0, width, mark, svg);
  }
  svg.Close();
}

}  // namespace firtree::report
