#include "report/report_optimize.h"

#include <cmath>
#include <optional>
#include <string>

#include "calc/number_text.h"
#include "formats/markup_text.h"
#include "formats/plain_text.h"
#include "report/allowable_stresses.h"
#include "report/optimize_chart.h"

namespace firtree::report {

namespace {

using analysis::DesignFigures;
using analysis::RangePosition;

std::string Text(double value, char mark, int powerOfTen = 0) {
  return formats::EscapeMarkup(FormatResultValue(value, mark, powerOfTen));
}

std::string ReserveFactorCell(const DesignFigures& figures, double allowable, std::size_t s,
                              char mark) {
  // A reserve factor of a root's positive stress alone.
  const std::optional<double> factor =
      figures.root
          ? analysis::ReserveFactor(analysis::StressOf(figures.outcome.stresses, s), allowable)
          : std::nullopt;
  return formats::EscapeMarkup(ReserveFactorText(factor, mark));
}

std::string StressText(const DesignFigures& figures, std::size_t s, char mark, int powerOfTen) {
  if (!figures.outcome.Succeeded()) return "failed";
  return Text(analysis::StressOf(figures.outcome.stresses, s), mark, powerOfTen);
}

// The varied inputs, each in the unit units chooses for it (its unit after
// its name: "B2, mm").
void WriteInputs(const OptimizeReport& report, char mark, const analysis::OutputUnits& units,
                 std::ostream& out) {
  const analysis::OptimizeResult& result = report.result;
  out << "<table>\n<thead><tr><th>Input</th><th class=\"num\">From</th><th class=\"num\">To</th>"
         "<th class=\"num\">Start</th><th class=\"num\">Optimum</th><th>At</th></tr></thead>\n"
         "<tbody>\n";
  for (std::size_t v = 0; v < report.settings.vary.size(); ++v) {
    const analysis::VariableRange& range = report.settings.vary[v];
    const RangePosition position = result.position[v];
    const InputField& field = kInputFields[range.input];
    const Unit* unit = units.Chosen(field.quantity);
    const int p = units.PowerOfTen(field.quantity);
    out << "<tr><td>"
        << formats::EscapeMarkup(std::string(field.name) +
                                 (unit != nullptr ? ", " + std::string(unit->text) : ""))
        << "</td><td class=\"num\">" << Text(range.from, mark, p) << "</td><td class=\"num\">"
        << Text(range.to, mark, p) << "</td><td class=\"num\">"
        << Text(analysis::InputOf(result.start, range.input), mark, p) << "</td><td class=\"num\">"
        << Text(analysis::InputOf(result.optimum, range.input), mark, p) << "</td><td>"
        << (position == RangePosition::kAtFrom ? "lower end"
            : position == RangePosition::kAtTo ? "upper end"
                                               : "")
        << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

void WriteStresses(const OptimizeReport& report, char mark, const analysis::OutputUnits& units,
                   std::ostream& out) {
  const analysis::OptimizeResult& result = report.result;
  const std::string unit = formats::EscapeMarkup(units.UnitText(Quantity::kStress));
  const int p = units.PowerOfTen(Quantity::kStress);
  out << "<table>\n<thead><tr><th>Stress</th><th class=\"num\">Allowable, " << unit
      << "</th><th class=\"num\">Start, " << unit
      << "</th><th class=\"num\">Reserve factor</th><th class=\"num\">Optimum, " << unit
      << "</th><th class=\"num\">Reserve factor</th><th>Check</th></tr></thead>\n<tbody>\n";
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    const std::optional<double>& allowable = report.settings.allowable[s];
    out << "<tr><td>" << formats::EscapeMarkup(kResultFields[s].name) << "</td><td class=\"num\">"
        << (allowable ? Text(*allowable, mark, p) : "") << "</td><td class=\"num\">"
        << StressText(result.startFigures, s, mark, p) << "</td><td class=\"num\">"
        << (allowable ? ReserveFactorCell(result.startFigures, *allowable, s, mark) : "")
        << "</td><td class=\"num\">" << StressText(result.figures, s, mark, p)
        << "</td><td class=\"num\">"
        << (allowable ? ReserveFactorCell(result.figures, *allowable, s, mark) : "") << "</td><td>"
        << (result.activeStress[s] ? "reached" : "") << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

}  // namespace

void WriteOptimizeSection(const OptimizeReport& report, char mark, std::ostream& out,
                          const analysis::OutputUnits& units) {
  const analysis::OptimizeSettings& settings = report.settings;
  const analysis::OptimizeResult& result = report.result;
  const std::string objective(analysis::ObjectiveNameOf(settings));
  out << "<h2>Optimisation</h2>\n<p>"
      << (result.found ? "This design is the optimum"
                       : "There is no optimum: no fir-tree root within the ranges below holds "
                         "every allowable. This design is the nearest found")
      << " of the ranges below: "
      << formats::EscapeMarkup(std::string(analysis::SenseName(settings.sense))) << " <b>"
      << formats::EscapeMarkup(objective) << "</b>";
  const auto usable = [](const analysis::DesignFigures& f) { return f.root && f.finite; };
  if (usable(result.startFigures) && usable(result.figures)) {
    // In the unit units chooses for the objective's quantity, named after it.
    const Quantity quantity = analysis::ObjectiveQuantity(settings);
    const Unit* unit = units.Chosen(quantity);
    const int p = units.PowerOfTen(quantity);
    std::string named;
    if (unit != nullptr) {
      named = " ";
      named += formats::EscapeMarkup(unit->text);
    }
    out << ", " << Text(result.figures.objective, mark, p) << named << " against "
        << Text(result.startFigures.objective, mark, p) << named << " at the starting design";
  }
  out << (result.found ? ", with every stress at or below its allowable. " : ". ")
      << "The reserve factor of a stress is its allowable / the stress (below 1 is over). "
      << formats::EscapeMarkup(formats::CountText(result.designs, "design")) << " calculated in "
      << formats::EscapeMarkup(
             formats::CountText(static_cast<long>(result.runs.size()), "local run"))
      << ".</p>\n";
  WriteInputs(report, mark, units, out);
  WriteStresses(report, mark, units, out);
  for (const std::string& note : analysis::OptimizeNotes(settings, result)) {
    out << "<p class=\"note\">" << formats::EscapeMarkup(note) << "</p>\n";
  }
  out << "<figure>\n";
  WriteOptimizeSvg(settings, result, mark, out, ChartUnitsOf(units));
  out << "</figure>\n";
}

}  // namespace firtree::report
