#include "cli/optimize_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/argument_check.h"
#include "cli/design_option.h"
#include "cli/exit_status.h"
#include "cli/grid_option.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/single_runner.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/study_json.h"
#include "cli/whole_file.h"
#include "formats/csv_writer.h"
#include "formats/visible_text.h"
#include "report/allowable_stresses.h"
#include "report/optimize_chart.h"

namespace firtree::cli {

using formats::CountText;
using formats::Significant;
using report::OptimizeReport;
using report::ReserveFactorText;
using report::WriteOptimizeChart;

namespace {

// Columns of text: the first left-aligned, the others right-aligned.
void WriteColumns(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      if (c > 0) line += "  ";
      line += c == 0 ? row[c] + pad : pad + row[c];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

std::string PositionText(analysis::RangePosition position) {
  switch (position) {
    case analysis::RangePosition::kAtFrom: return "lower end";
    case analysis::RangePosition::kAtTo: return "upper end";
    case analysis::RangePosition::kInside: return "";
  }
  return "";
}

std::string ReserveFactorOf(const analysis::DesignFigures& figures,
                            const std::optional<double>& allowable, std::size_t s, char mark) {
  if (!allowable || !figures.root) return "";
  return ReserveFactorText(
      analysis::CheckAllowable(analysis::StressOf(figures.outcome.stresses, s), *allowable, true)
          .reserveFactor,
      mark);
}

std::string StressTableText(const analysis::DesignFigures& figures, std::size_t s,
                            const OutputOptions& options) {
  if (!figures.outcome.Succeeded()) return "fails";
  return TableStressText(analysis::StressOf(figures.outcome.stresses, s), options);
}

// The objective's unit after a figure: " N", " m", or "" (the reserve factor);
// the unit --units chooses for its quantity where it chooses one.
std::string ObjectiveUnit(const analysis::OptimizeSettings& settings,
                          const OutputOptions& options) {
  if (const Unit* unit = options.units.Chosen(analysis::ObjectiveQuantity(settings))) {
    return " " + std::string(unit->text);
  }
  switch (settings.objective) {
    case analysis::ObjectiveKind::kRootForce: return " N";
    case analysis::ObjectiveKind::kInput:
      return " " + std::string(kInputFields[settings.objectiveInput].unit);
    case analysis::ObjectiveKind::kReserveFactor: return "";
  }
  return "";
}

// What was optimised over which inputs, how much was calculated, and the
// objective at the optimum against the starting design.
void WriteOptimizeSummary(const OptimizeStudy& study, const OutputOptions& options,
                          std::ostream& out) {
  const char mark = options.mark;
  const analysis::OptimizeSettings& settings = study.settings;
  const analysis::OptimizeResult& result = study.result;
  const std::string objective(analysis::ObjectiveNameOf(settings));
  std::string names;
  for (const analysis::VariableRange& range : settings.vary) {
    names += (names.empty() ? "" : ", ") + std::string(kInputFields[range.input].name);
  }
  const char* sense = settings.sense == analysis::Sense::kMaximize ? "Maximize" : "Minimize";
  out << sense << ' ' << objective << " over " << names << ": "
      << CountText(static_cast<long>(result.runs.size()), "local run") << ", "
      << CountText(result.designs, "design") << " calculated.\n";
  if (result.gridMissed) {
    out << "No grid point near the designs found holds every allowable; the best design found "
           "on its nearest grid points:\n";
  } else if (!result.found && result.rootSeen) {
    out << "No design within the ranges holds every allowable; the root with the largest "
           "reserve factor found:\n";
  } else if (!result.found) {
    out << "No design within the ranges holds every allowable: none of those tried is a "
           "fir-tree root. The design shown breaks:\n";
    for (const analysis::BrokenCondition& broken : result.figures.broken) {
      out << "  " << analysis::BrokenConditionText(broken, mark) << '\n';
    }
  }
  if (!result.figures.root || !result.figures.finite) return;
  const std::string unit = ObjectiveUnit(settings, options);
  const Quantity quantity = analysis::ObjectiveQuantity(settings);
  out << objective << ' ' << DisplayText(result.figures.objective, quantity, options) << unit
      << (result.found ? " at the optimum" : " at the design shown");
  if (result.startFigures.root && result.startFigures.finite) {
    const double start = result.startFigures.objective;
    out << ", " << DisplayText(start, quantity, options) << unit << " at the starting design";
    if (start != 0 && std::isfinite(start)) {
      const double change = 100 * (result.figures.objective - start) / std::fabs(start);
      out << " (" << (change > 0 ? "+" : "") << Significant(change, 3, mark) << " %)";
    }
  }
  out << ".\n";
}

// The varied inputs: range, start, optimum and the end of the range it is at;
// an input's unit after its name ("B2, mm") where --units chooses one.
void WriteVariedInputs(const OptimizeStudy& study, const OutputOptions& options,
                       std::ostream& out) {
  const analysis::OptimizeSettings& settings = study.settings;
  const analysis::OptimizeResult& result = study.result;
  const bool gridded = !settings.grid.empty();
  std::vector<std::vector<std::string>> rows{{"Input", "From", "To", "Start", "Optimum", ""}};
  if (gridded) rows.front().insert(rows.front().begin() + 3, "Grid");
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    const analysis::VariableRange& range = settings.vary[v];
    const InputField& field = kInputFields[range.input];
    const Unit* unit = options.units.Chosen(field.quantity);
    rows.push_back(
        {std::string(field.name) + (unit ? ", " + std::string(unit->text) : ""),
         DisplayText(range.from, field.quantity, options),
         DisplayText(range.to, field.quantity, options),
         DisplayText(analysis::InputOf(result.start, range.input), field.quantity, options),
         analysis::GridOrDisplayText(settings.grid, range.input,
                                     analysis::InputOf(result.optimum, range.input), options.mark,
                                     options.units.PowerOfTen(field.quantity)),
         PositionText(result.position[v])});
    if (gridded) {
      const analysis::GridStep* grid = analysis::FindGrid(settings.grid, range.input);
      rows.back().insert(rows.back().begin() + 3,
                         grid ? DisplayText(grid->step, field.quantity, options) : std::string());
    }
  }
  WriteColumns(rows, out);
}

// Every stress in MPa (or the stresses' unit of --units) with its allowable,
// at the start and at the optimum, with its reserve factors and whether the
// optimum reaches it.
void WriteStressComparison(const OptimizeStudy& study, const OutputOptions& options,
                           std::ostream& out) {
  const analysis::OptimizeSettings& settings = study.settings;
  const analysis::OptimizeResult& result = study.result;
  const char mark = options.mark;
  std::vector<std::vector<std::string>> rows{{"Stress, " + std::string(TableStressUnit(options)),
                                              "Allowable", "Start", "Reserve factor", "Optimum",
                                              "Reserve factor", ""}};
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    const std::optional<double>& allowable = settings.allowable[s];
    rows.push_back({std::string(kResultFields[s].name),
                    allowable ? TableStressText(*allowable, options) : "",
                    StressTableText(result.startFigures, s, options),
                    ReserveFactorOf(result.startFigures, allowable, s, mark),
                    StressTableText(result.figures, s, options),
                    ReserveFactorOf(result.figures, allowable, s, mark),
                    result.activeStress[s] ? "reached" : ""});
  }
  WriteColumns(rows, out);
}

// The index of the input in settings.vary, if it is varied.
std::optional<std::size_t> VaryIndexOf(const analysis::OptimizeSettings& settings,
                                       std::size_t input) {
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    if (settings.vary[v].input == input) return v;
  }
  return std::nullopt;
}

}  // namespace

void WriteOptimizeText(const OptimizeStudy& study, const OutputOptions& options,
                       std::ostream& out) {
  WriteOptimizeSummary(study, options, out);
  out << '\n';
  WriteVariedInputs(study, options, out);
  out << '\n';
  WriteStressComparison(study, options, out);
  out << (study.result.found ? "\nThe optimum, to type back:"
                             : "\nThe design shown (no optimum), to type back:");
  // In a unit --units chooses, the text carries it: "a=31.4400521563371mm"
  // reads back as the same double.
  for (const InputField& field : kInputFields) {
    const Unit* unit = options.units.Chosen(field.quantity);
    out << ' ' << field.name << '='
        << analysis::GridOrDisplayText(study.settings.grid, IndexOf(field),
                                       study.result.optimum.*field.member, options.mark,
                                       options.units.PowerOfTen(field.quantity))
        << (unit ? unit->text : std::string_view());
  }
  out << '\n';
  for (const std::string& note : analysis::OptimizeNotes(study.settings, study.result)) {
    out << "Note: " << note << ".\n";
  }
}

void WriteOptimizeCsv(const OptimizeStudy& study, const OutputOptions& options, std::ostream& out) {
  const analysis::OptimizeSettings& settings = study.settings;
  const analysis::OptimizeResult& result = study.result;
  formats::CsvWriter writer(out, CsvSeparator(options));
  // Where --units writes some quantity in a unit other than SI, a last
  // column "unit" names each row's unit.
  const bool unitColumn = !options.units.IsSi();
  // The grid's column, only where there is a grid: the step of a gridded input.
  const bool gridded = !settings.grid.empty();
  auto record = [&](std::initializer_list<std::string> cells, Quantity quantity,
                    const std::string& grid = {}) {
    for (const std::string& cell : cells) writer.Cell(cell);
    if (gridded) writer.Cell(grid);
    if (unitColumn) {
      writer.Cell(quantity != Quantity::kCount ? std::string(OutputUnitText(options, quantity))
                                               : std::string());
    }
    writer.EndRecord();
  };
  Quantity quantity = Quantity::kCount;
  auto number = [&](double value) { return QuantityText(value, quantity, options); };
  auto objective = [&](const analysis::DesignFigures& figures) {
    return figures.root && figures.finite ? number(figures.objective) : "";
  };
  auto stress = [&](const analysis::DesignFigures& figures, std::size_t s) {
    return figures.outcome.Succeeded() ? number(analysis::StressOf(figures.outcome.stresses, s))
                                       : "";
  };
  auto reserveFactor = [&](const analysis::DesignFigures& figures, std::size_t s) -> std::string {
    if (!settings.allowable[s] || !figures.root) return "";
    const std::optional<double> factor = analysis::ReserveFactor(
        analysis::StressOf(figures.outcome.stresses, s), *settings.allowable[s]);
    return factor ? ResultText(*factor, options) : "";
  };
  for (const char* name : {"name", "kind", "from", "to", "allowable", "start", "optimum",
                           "start_reserve_factor", "optimum_reserve_factor", "at"}) {
    writer.Cell(name);
  }
  if (gridded) writer.Cell("grid");
  if (unitColumn) writer.Cell("unit");
  writer.EndRecord();
  quantity = analysis::ObjectiveQuantity(settings);
  record({std::string(analysis::ObjectiveNameOf(settings)), "objective", "", "", "",
          objective(result.startFigures), objective(result.figures), "", "",
          std::string(analysis::SenseName(settings.sense))},
         quantity);
  for (std::size_t i = 0; i < analysis::kInputCount; ++i) {
    const std::optional<std::size_t> v = VaryIndexOf(settings, i);
    const analysis::VariableRange* range = v ? &settings.vary[*v] : nullptr;
    quantity = kInputFields[i].quantity;
    record({std::string(kInputFields[i].name), "input", range ? number(range->from) : "",
            range ? number(range->to) : "", "", number(analysis::InputOf(result.start, i)),
            number(analysis::InputOf(result.optimum, i)), "", "",
            v ? std::string(analysis::PositionName(result.position[*v])) : ""},
           quantity,
           analysis::FindGrid(settings.grid, i) ? number(analysis::FindGrid(settings.grid, i)->step)
                                                : "");
  }
  quantity = Quantity::kStress;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    record({std::string(kResultFields[s].name), "stress", "", "",
            settings.allowable[s] ? number(*settings.allowable[s]) : "",
            stress(result.startFigures, s), stress(result.figures, s),
            reserveFactor(result.startFigures, s), reserveFactor(result.figures, s),
            result.activeStress[s] ? "reached" : ""},
           quantity);
  }
}

void WriteOptimizeJson(const OptimizeStudy& study, const OutputOptions& options,
                       std::ostream& out) {
  WriteStudyJson(analysis::OptimizeOutput(study.settings, study.result, options.mark,
                                          options.exact ? analysis::OutputUnits() : options.units),
                 options, out);
}

namespace {

// What the command line asks of the optimisation, as given.
struct OptimizeRequest {
  std::optional<std::string> objective;  // --optimize
  bool maximize = false;
  bool minimize = false;
  std::vector<std::string> vary;  // NAME=FROM:TO as given
  long starts = analysis::kDefaultOptimizeStarts;
  bool Requested() const { return objective.has_value(); }
};

CLI::Option* AddOptimizeOptions(CLI::App& app, OptimizeRequest& request) {
  CLI::Option* optimize =
      app.add_option("--optimize", request.objective,
                     "Find the design within the --vary ranges with the best OBJECTIVE that "
                     "holds every --allow allowable: root-force (the root's own centrifugal "
                     "force, minimized), reserve-factor (the smallest allowable/stress, "
                     "maximized) or "
                     "an input's name (minimized)")
          ->type_name("OBJECTIVE")
          ->check(HouseCheck("--optimize", [](const std::string& text) -> std::string {
            if (analysis::FindObjective(text)) return {};
            return "unknown objective \"" + formats::VisibleText(text) +
                   "\": " + analysis::ObjectiveNamesText();
          }));
  CLI::Option* maximize =
      app.add_flag("--maximize", request.maximize, "With --optimize: maximize the objective")
          ->needs(optimize);
  app.add_flag("--minimize", request.minimize, "With --optimize: minimize the objective")
      ->needs(optimize)
      ->excludes(maximize);
  app.add_option("--vary", request.vary,
                 "With --optimize: an input the optimizer may move, within FROM..TO (Nz and Zl: "
                 "every whole number within); repeat for more inputs")
      ->type_name("NAME=FROM:TO")
      ->allow_extra_args(false)
      ->check(
          HouseCheck("--vary", [](const std::string& text) { return CheckRangeArgument(text); }))
      ->needs(optimize);
  app.add_option("--starts", request.starts,
                 "With --optimize: seeded Latin-hypercube starts besides the given design "
                 "(0 to " +
                     std::to_string(analysis::kMaxOptimizeStarts) + ", default " +
                     std::to_string(analysis::kDefaultOptimizeStarts) + ")")
      ->type_name("N")
      // Digits alone; the range is the optimizer's settings' to name.
      ->check(
          CountCheck("--starts", 0, analysis::kMaxOptimizeStarts, std::numeric_limits<long>::max()))
      ->needs(optimize);
  return optimize;
}

// The settings the request, the common options and --seed ask for; the
// usage problem otherwise.
std::string OptimizeSettingsOf(const OptimizeRequest& request, const OutputOptions& options,
                               std::optional<std::uint64_t> seed,
                               const std::vector<std::string>& grid,
                               analysis::OptimizeSettings& settings) {
  const auto objective = analysis::FindObjective(*request.objective);
  if (!objective) return "unknown objective \"" + formats::VisibleText(*request.objective) + "\"";
  settings.objective = objective->kind;
  settings.objectiveInput = objective->input;
  settings.sense = request.maximize   ? analysis::Sense::kMaximize
                   : request.minimize ? analysis::Sense::kMinimize
                                      : analysis::NaturalSense(objective->kind);
  for (const std::string& text : request.vary) {
    RangeArgument range;
    if (std::string problem = ReadRangeArgument("--vary", text, options.mark, range);
        !problem.empty()) {
      return problem;
    }
    settings.vary.push_back({IndexOf(*range.field), range.from, range.to});
  }
  settings.allowable = options.allowable;
  settings.starts = request.starts;
  settings.seed = seed.value_or(analysis::kDefaultSeed);
  settings.jobs = options.jobs;
  if (std::string problem = ReadGridArguments(grid, options.mark, settings.grid);
      !problem.empty()) {
    return problem;
  }
  try {
    analysis::ValidateOptimizeSettings(settings);
  } catch (const analysis::SettingsError& error) {
    return UsageProblem(error, {"--optimize", "", grid});
  }
  return {};
}

// Writes the chart to path; false when it cannot be written.
bool WriteChart(const OptimizeStudy& study, const std::string& path, const OutputOptions& options,
                std::ostream& err) {
  const std::string problem = WriteWholeFile(path, [&](std::ostream& file) {
    WriteOptimizeChart(study.settings, study.result, options.mark, file,
                       report::ChartUnitsOf(options.units));
  });
  if (problem.empty()) return true;
  WriteMessage(err, path + ": the chart cannot be written: " + problem);
  return false;
}

// The optimum as assignments: every input as its display text.
std::vector<analysis::InputAssignment> OptimumAssignments(const OptimizeStudy& study, char mark) {
  std::vector<analysis::InputAssignment> assignments;
  for (const InputField& field : kInputFields) {
    assignments.push_back(
        {&field, analysis::GridOrDisplayText(study.settings.grid, IndexOf(field),
                                             study.result.optimum.*field.member, mark)});
  }
  return assignments;
}

// --optimize OBJECTIVE --vary NAME=FROM:TO ... as a study of the command line.
class OptimizeCommand : public StudyCommand {
 public:
  CLI::Option* AddOptions(CLI::App& app) override { return AddOptimizeOptions(app, request_); }
  bool Chosen() const override { return request_.Requested(); }
  bool TakesPlot() const override { return true; }
  bool TakesReport() const override { return true; }
  bool TakesSeed() const override { return true; }
  bool TakesGrid() const override { return true; }
  std::string Validate(const CommonRun& run) override {
    study_.settings = {};
    return OptimizeSettingsOf(request_, run.options, run.seed, run.grid, study_.settings);
  }
  int Run(const CommonRun& run, std::ostream& out, std::ostream& err) override {
    const analysis::TextDesign design = StudyDesign(run.assignments, run.options.mark);
    if (!design.Converted()) return ReportTextFailure(*design.failure, err);
    study_.result = analysis::Optimize(design.inputs, study_.settings);
    switch (run.options.format) {
      case OutputFormat::Text: WriteOptimizeText(study_, run.options, out); break;
      case OutputFormat::Csv: WriteOptimizeCsv(study_, run.options, out); break;
      case OutputFormat::Json: WriteOptimizeJson(study_, run.options, out); break;
    }
    if (run.plotPath && !WriteChart(study_, *run.plotPath, run.options, err)) {
      return kUsageError;
    }
    if (run.reportPath &&
        !WriteDesignReport(OptimumAssignments(study_, run.options.mark), run.options,
                           *run.reportPath, OptimizeReport{study_.settings, study_.result}, err)) {
      return kUsageError;
    }
    if (study_.result.found && !SaveDesignIfAsked(run.options.design, study_.result.optimum,
                                                  run.options.mark, run.options.allowable, err)) {
      return kUsageError;
    }
    return study_.result.found ? kSuccess : kNoAnswer;
  }

 private:
  OptimizeRequest request_;
  OptimizeStudy study_;
};

}  // namespace

std::unique_ptr<StudyCommand> MakeOptimizeCommand() { return std::make_unique<OptimizeCommand>(); }

}  // namespace firtree::cli
