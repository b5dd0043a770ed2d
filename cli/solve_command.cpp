#include "cli/solve_command.h"

#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "formats/csv_writer.h"

namespace firtree::cli {

using analysis::IntervalEnd;
using analysis::LimitKind;

namespace {

std::vector<std::string_view> OverStresses(const IntervalEnd& end) {
  std::vector<std::string_view> names;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    if (end.over & (1U << s)) names.push_back(kResultFields[s].name);
  }
  return names;
}

std::string Joined(const std::vector<std::string_view>& names, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? std::string(last) : std::string(", ");
    text += names[i];
  }
  return text;
}

std::string EndText(const SolveStudy& study, const IntervalEnd& end, bool upper, char mark) {
  if (end.kind == LimitKind::kRangeEnd) return upper ? study.toText : study.fromText;
  return FormatResultValue(end.value, mark);
}

// For the CSV: "range", "allowable SectionTotal", "failure EZeroDivide step 29".
std::string LimitCode(const IntervalEnd& end) {
  switch (end.kind) {
    case LimitKind::kRangeEnd: return "range";
    case LimitKind::kAllowable: return "allowable " + Joined(OverStresses(end), " ");
    case LimitKind::kFailure:
      return "failure " + std::string(analysis::FailureClassName(end.failure)) + " step " +
             std::to_string(end.failedStep);
  }
  return {};
}

// The sentence of what bounds one end.
std::string LimitSentence(const SolveStudy& study, const IntervalEnd& end, bool upper, char mark) {
  const std::string at = EndText(study, end, upper, mark);
  switch (end.kind) {
    case LimitKind::kRangeEnd:
      return at + " is the " + (upper ? "upper" : "lower") + " end of the range";
    case LimitKind::kAllowable: {
      const std::vector<std::string_view> names = OverStresses(end);
      return "at " + at + " " + Joined(names, " and ") +
             (names.size() == 1 ? " reaches its" : " reach their") + " allowable (over it at " +
             FormatResultValue(end.beyond, mark) + ")";
    }
    case LimitKind::kFailure:
      return "at " + FormatResultValue(end.beyond, mark) +
             " the calculation fails: " + FailureText(end.failure, end.failedStep);
  }
  return {};
}

std::string ParseRange(const SolveRequest& request, char mark, SolveStudy& study) {
  const InputField* field = nullptr;
  std::string_view rest;
  if (std::string problem = SplitInputArgument(*request.range, "NAME=FROM:TO", &field, &rest);
      !problem.empty()) {
    return problem;
  }
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos) {
    return "--solve takes NAME=FROM:TO, got \"" + *request.range + "\"";
  }
  study.field = field;
  study.fromText = std::string(rest.substr(0, colon));
  study.toText = std::string(rest.substr(colon + 1));
  double bounds[2] = {0, 0};
  const std::string* texts[2] = {&study.fromText, &study.toText};
  for (int k = 0; k < 2; ++k) {
    try {
      RootInputs scratch{};
      AssignInputValue(scratch, *field, *texts[k], mark);
      bounds[k] = scratch.*field->member;
    } catch (const Exception& failure) {
      return "--solve " + *request.range + ": " + (k == 0 ? "FROM" : "TO") + ": " +
             failure.Message();
    }
  }
  if (!(bounds[0] < bounds[1])) {
    return "--solve " + *request.range + ": FROM must be less than TO";
  }
  study.settings.input = IndexOf(*field);
  study.settings.from = bounds[0];
  study.settings.to = bounds[1];
  return {};
}

}  // namespace

std::string CheckSolveSyntax(std::string_view argument) {
  const InputField* field = nullptr;
  std::string_view rest;
  if (std::string problem = SplitInputArgument(argument, "NAME=FROM:TO", &field, &rest);
      !problem.empty()) {
    return problem;
  }
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos) {
    return "expected NAME=FROM:TO, got \"" + std::string(argument) + "\"";
  }
  return {};
}

CLI::Option* AddSolveOptions(CLI::App& app, SolveRequest& request) {
  return app
      .add_option("--solve", request.range,
                  "Find where NAME within FROM..TO keeps every --allow allowable")
      ->type_name("NAME=FROM:TO")
      ->check(
          CLI::Validator([](std::string& text) { return CheckSolveSyntax(text); }, "", "Solve"));
}

void WriteSolveText(const SolveStudy& study, char mark, std::ostream& out) {
  const std::string name(study.field->name);
  const std::string unit = study.field->unit.empty() ? "" : " " + std::string(study.field->unit);
  if (study.result.intervals.empty()) {
    out << "No value of " << name << " from " << study.fromText << " to " << study.toText << unit
        << " keeps every allowable (" << Count(study.result.designs, "design") << " calculated).\n";
    return;
  }
  for (const analysis::SolveInterval& interval : study.result.intervals) {
    out << name << " from " << EndText(study, interval.from, false, mark) << " to "
        << EndText(study, interval.to, true, mark) << unit << ": all allowables hold; "
        << LimitSentence(study, interval.from, false, mark) << "; "
        << LimitSentence(study, interval.to, true, mark) << ".\n";
  }
}

void WriteSolveCsv(const SolveStudy& study, const OutputOptions& options, std::ostream& out) {
  CsvWriter writer(out);
  for (const char* head : {"input", "from", "to", "from_limit", "to_limit"}) writer.Cell(head);
  writer.EndRecord();
  for (const analysis::SolveInterval& interval : study.result.intervals) {
    writer.Cell(study.field->name);
    writer.Cell(interval.from.kind == LimitKind::kRangeEnd
                    ? study.fromText
                    : ResultText(interval.from.value, options));
    writer.Cell(interval.to.kind == LimitKind::kRangeEnd ? study.toText
                                                         : ResultText(interval.to.value, options));
    writer.Cell(LimitCode(interval.from));
    writer.Cell(LimitCode(interval.to));
    writer.EndRecord();
  }
}

void WriteSolveJson(const SolveStudy& study, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  auto limit = [](const IntervalEnd& end) {
    Json object;
    switch (end.kind) {
      case LimitKind::kRangeEnd: object["kind"] = "range"; break;
      case LimitKind::kAllowable: {
        object["kind"] = "allowable";
        Json names = Json::array();
        for (const std::string_view name : OverStresses(end)) names.push_back(name);
        object["stresses"] = names;
        object["beyond"] = end.beyond;
        break;
      }
      case LimitKind::kFailure:
        object["kind"] = "failure";
        object["class"] = analysis::FailureClassName(end.failure);
        object["message"] = analysis::CalculationFailureMessage(end.failure);
        object["step"] = end.failedStep;
        object["beyond"] = end.beyond;
        break;
    }
    return object;
  };
  Json intervals = Json::array();
  for (const analysis::SolveInterval& interval : study.result.intervals) {
    intervals.push_back({{"from", interval.from.value},
                         {"to", interval.to.value},
                         {"from_limit", limit(interval.from)},
                         {"to_limit", limit(interval.to)}});
  }
  Json object;
  object["input"] = study.field->name;
  object["range"] = {study.settings.from, study.settings.to};
  object["intervals"] = intervals;
  object["designs"] = study.result.designs;
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int RunSolve(const SolveRequest& request, const std::vector<analysis::InputAssignment>& assignments,
             const OutputOptions& options, std::ostream& out, std::ostream& err) {
  SolveStudy study;
  std::string problem = ParseRange(request, options.mark, study);
  if (problem.empty() && !AnyAllowable(options.allowable)) {
    problem = "--solve needs at least one allowable (--allow GROUP=PASCALS)";
  }
  for (const analysis::InputAssignment& assignment : assignments) {
    if (problem.empty() && assignment.field == study.field) {
      problem = "input \"" + std::string(study.field->name) + "\" is both solved for and given";
    }
  }
  if (!problem.empty()) {
    WriteMessage(err, problem);
    return kStudyUsageError;
  }
  const std::optional<RootInputs> design = StudyDesign(assignments, options.mark, err);
  if (!design) return 1;
  study.settings.allowable = options.allowable;
  study.result = analysis::SolveForInput(*design, study.settings);
  switch (options.format) {
    case OutputFormat::Text: WriteSolveText(study, options.mark, out); break;
    case OutputFormat::Csv: WriteSolveCsv(study, options, out); break;
    case OutputFormat::Json: WriteSolveJson(study, out); break;
  }
  return 0;
}

namespace {

// --solve NAME=FROM:TO as a study of the command line.
class SolveCommand : public Study {
 public:
  CLI::Option* AddOptions(CLI::App& app) override { return AddSolveOptions(app, request_); }
  bool Chosen() const override { return request_.Requested(); }
  std::string Validate(const CommonRun&) override { return {}; }
  int Run(const CommonRun& run, std::ostream& out, std::ostream& err) override {
    return RunSolve(request_, run.assignments, run.options, out, err);
  }

 private:
  SolveRequest request_;
};

}  // namespace

std::unique_ptr<Study> MakeSolveStudy() { return std::make_unique<SolveCommand>(); }

}  // namespace firtree::cli
