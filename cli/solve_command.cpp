#include "cli/solve_command.h"

#include <memory>
#include <utility>

#include <CLI/CLI.hpp>

#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/argument_check.h"
#include "cli/design_option.h"
#include "cli/exit_status.h"
#include "cli/grid_option.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/study_json.h"
#include "formats/csv_writer.h"

namespace firtree::cli {

using formats::CountText;

using analysis::IntervalEnd;
using analysis::LimitKind;

namespace {

std::string Joined(const std::vector<std::string_view>& names, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? std::string(last) : std::string(", ");
    text += names[i];
  }
  return text;
}

// A value of the solved input, in the unit --units chooses for it: a grid
// point to its grid's digits, any other value as its display text.
std::string ValueText(const SolveRun& run, double value, const OutputOptions& options) {
  return analysis::GridOrDisplayText(run.settings.grid, run.settings.input, value, options.mark,
                                     options.units.PowerOfTen(run.field->quantity));
}

std::string EndText(const SolveRun& run, const IntervalEnd& end, bool upper,
                    const OutputOptions& options) {
  // A range end as given, unless a count's range ends on a whole number within
  // it, or --units writes the input in a unit of its choosing.
  const double given = upper ? run.settings.to : run.settings.from;
  if (end.kind == LimitKind::kRangeEnd && end.value == given &&
      options.units.Chosen(run.field->quantity) == nullptr) {
    return upper ? run.toText : run.fromText;
  }
  return ValueText(run, end.value, options);
}

// For the CSV: "range", "allowable SectionTotal", "failure EZeroDivide step 29".
std::string LimitCode(const IntervalEnd& end) {
  switch (end.kind) {
    case LimitKind::kRangeEnd: return "range";
    case LimitKind::kAllowable: return "allowable " + Joined(analysis::OverStresses(end), " ");
    case LimitKind::kFailure:
      return "failure " + std::string(FailureClassName(end.failure)) + " step " +
             std::to_string(end.failedStep);
    case LimitKind::kRoot: return "root " + analysis::BrokenConditionNames(end.conditions);
  }
  return {};
}

// The sentence of what bounds one end.
std::string LimitSentence(const SolveRun& run, const IntervalEnd& end, bool upper,
                          const OutputOptions& options) {
  const char mark = options.mark;
  const std::string at = EndText(run, end, upper, options);
  switch (end.kind) {
    case LimitKind::kRangeEnd:
      // On a grid the range's end need not be a point of it.
      if (end.value != (upper ? run.settings.to : run.settings.from)) {
        return at + " is the " + (upper ? "last" : "first") + " grid point of the range";
      }
      return at + " is the " + (upper ? "upper" : "lower") + " end of the range";
    case LimitKind::kAllowable: {
      const std::vector<std::string_view> names = analysis::OverStresses(end);
      return "at " + at + " " + Joined(names, " and ") +
             (names.size() == 1 ? " reaches its" : " reach their") + " allowable (over it at " +
             ValueText(run, end.beyond, options) + ")";
    }
    case LimitKind::kFailure:
      return "at " + ValueText(run, end.beyond, options) + " the calculation fails: " +
             analysis::CalculationFailureText(end.failure, end.failedStep);
    case LimitKind::kRoot: {
      std::string sentence =
          "at " + at + (upper ? " the roots end" : " the roots begin") + " (at " +
          ValueText(run, end.beyond, options) +
          " the design is no root: " + analysis::BrokenConditionsText(end.conditions, mark);
      return sentence + ")";
    }
  }
  return {};
}

// Reads NAME=FROM:TO with the mark into run; returns the usage problem, or "".
std::string ParseRange(const std::string& argument, char mark, SolveRun& run) {
  RangeArgument range;
  if (std::string problem = ReadRangeArgument("--solve", argument, mark, range); !problem.empty()) {
    return problem;
  }
  run.field = range.field;
  run.fromText = std::move(range.fromText);
  run.toText = std::move(range.toText);
  run.settings.input = IndexOf(*range.field);
  run.settings.from = range.from;
  run.settings.to = range.to;
  return {};
}

}  // namespace

void WriteSolveText(const SolveRun& run, const OutputOptions& options, std::ostream& out) {
  const std::string name(run.field->name);
  const Unit* chosen = options.units.Chosen(run.field->quantity);
  const std::string_view unitText = chosen ? chosen->text : run.field->unit;
  const std::string unit = unitText.empty() ? "" : " " + std::string(unitText);
  if (run.result.intervals.empty()) {
    out << (run.settings.grid.empty() ? "No value of " : "No grid point of ") << name << " from "
        << (chosen ? ValueText(run, run.settings.from, options) : run.fromText) << " to "
        << (chosen ? ValueText(run, run.settings.to, options) : run.toText) << unit
        << " is a root that keeps every allowable (" << CountText(run.result.designs, "design")
        << " calculated).\n";
    return;
  }
  for (const analysis::SolveInterval& interval : run.result.intervals) {
    out << name << " from " << EndText(run, interval.from, false, options) << " to "
        << EndText(run, interval.to, true, options) << unit << ": all allowables hold; "
        << LimitSentence(run, interval.from, false, options) << "; "
        << LimitSentence(run, interval.to, true, options) << ".\n";
  }
}

void WriteSolveCsv(const SolveRun& run, const OutputOptions& options, std::ostream& out) {
  formats::CsvWriter writer(out, CsvSeparator(options));
  const Quantity quantity = run.field->quantity;
  // With a unit for the input, every end is written in it, none as given.
  const bool asGiven = options.units.Chosen(quantity) == nullptr;
  writer.Cell("input");
  writer.Cell(ColumnName("from", quantity, options));
  writer.Cell(ColumnName("to", quantity, options));
  writer.Cell("from_limit");
  writer.Cell("to_limit");
  // The grid's column, only where there is a grid: its step.
  const bool gridded = !run.settings.grid.empty();
  if (gridded) writer.Cell(ColumnName("grid", quantity, options));
  writer.EndRecord();
  for (const analysis::SolveInterval& interval : run.result.intervals) {
    writer.Cell(run.field->name);
    writer.Cell(asGiven && interval.from.kind == LimitKind::kRangeEnd &&
                        interval.from.value == run.settings.from
                    ? run.fromText
                    : QuantityText(interval.from.value, quantity, options));
    writer.Cell(asGiven && interval.to.kind == LimitKind::kRangeEnd &&
                        interval.to.value == run.settings.to
                    ? run.toText
                    : QuantityText(interval.to.value, quantity, options));
    writer.Cell(LimitCode(interval.from));
    writer.Cell(LimitCode(interval.to));
    if (gridded) writer.Cell(QuantityText(run.settings.grid.front().step, quantity, options));
    writer.EndRecord();
  }
}

namespace {

// --solve NAME=FROM:TO: the command line's face of analysis/solve.h.
class SolveCommand : public StudyCommand {
 public:
  CLI::Option* AddOptions(CLI::App& app) override {
    return app
        .add_option("--solve", argument_,
                    "Find where NAME within FROM..TO is a fir-tree root that keeps every "
                    "--allow allowable (Nz and Zl: their whole numbers)")
        ->type_name("NAME=FROM:TO")
        ->check(HouseCheck("--solve",
                           [](const std::string& text) { return CheckRangeArgument(text); }));
  }
  bool Chosen() const override { return argument_.has_value(); }
  bool TakesGrid() const override { return true; }

  std::string Validate(const CommonRun& common) override {
    if (std::string problem = ParseRange(*argument_, common.options.mark, run_); !problem.empty()) {
      return problem;
    }
    for (const analysis::InputAssignment& assignment : common.assignments) {
      if (assignment.field == run_.field) {
        return analysis::SolvedInputGivenProblem(run_.settings.input);
      }
    }
    run_.settings.allowable = common.options.allowable;
    run_.settings.jobs = common.options.jobs;
    if (std::string problem =
            ReadGridArguments(common.grid, common.options.mark, run_.settings.grid);
        !problem.empty()) {
      return problem;
    }
    try {
      analysis::ValidateSolveSettings(run_.settings);
    } catch (const analysis::SettingsError& error) {
      return UsageProblem(error, {"--solve", *argument_, common.grid});
    }
    design_ = StudyDesign(common.assignments, common.options.mark);
    return {};
  }

  int Run(const CommonRun& common, std::ostream& out, std::ostream& err) override {
    if (!design_.Converted()) return ReportTextFailure(*design_.failure, err);
    run_.result = analysis::SolveForInput(design_.inputs, run_.settings);
    switch (common.options.format) {
      case OutputFormat::Text: WriteSolveText(run_, common.options, out); break;
      case OutputFormat::Csv: WriteSolveCsv(run_, common.options, out); break;
      case OutputFormat::Json:
        WriteStudyJson(analysis::SolveOutput(run_.settings, run_.result, common.options.mark),
                       common.options, out);
        break;
    }
    if (!run_.result.intervals.empty()) {
      RootInputs lowerEnd = design_.inputs;  // the design at the first interval's lower end
      lowerEnd.*run_.field->member = run_.result.intervals.front().from.value;
      if (!SaveDesignIfAsked(common.options.design, lowerEnd, common.options.mark,
                             common.options.allowable, err)) {
        return kUsageError;
      }
    }
    return run_.result.intervals.empty() ? kNoAnswer : kSuccess;
  }

 private:
  std::optional<std::string> argument_;  // NAME=FROM:TO as given
  SolveRun run_;
  analysis::TextDesign design_;
};

}  // namespace

std::unique_ptr<StudyCommand> MakeSolveCommand() { return std::make_unique<SolveCommand>(); }

}  // namespace firtree::cli
