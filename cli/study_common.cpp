#include "cli/study_common.h"

#include <charconv>

#include "analysis/sample_random.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/units.h"
#include "cli/argument_check.h"
#include "cli/exit_status.h"
#include "cli/message.h"
#include "formats/visible_text.h"

namespace firtree::cli {

analysis::TextDesign StudyDesign(const std::vector<analysis::InputAssignment>& assignments,
                                 char mark) {
  return analysis::DesignOfTexts(assignments, mark);
}

int ReportTextFailure(const analysis::InputFailure& failure, std::ostream& err) {
  WriteMessage(err, NamedMessage("input ", kInputFields[failure.input].name,
                                 formats::VisibleText(failure.message)));
  return kDesignFailed;
}

std::string SplitInputArgument(std::string_view argument, std::string_view form,
                               const InputField** field, std::string_view* rest) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    return "expected " + std::string(form) + ", got \"" + formats::VisibleText(argument) + "\"";
  }
  const std::string_view name = argument.substr(0, equals);
  *field = FindInputField(name);
  if (*field == nullptr) {
    return UnknownInputName(name);
  }
  *rest = argument.substr(equals + 1);
  return {};
}

std::string CheckRangeArgument(std::string_view argument) {
  const InputField* field = nullptr;
  std::string_view rest;
  if (std::string problem = SplitInputArgument(argument, "NAME=FROM:TO", &field, &rest);
      !problem.empty()) {
    return problem;
  }
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos) {
    return "expected NAME=FROM:TO, got \"" + formats::VisibleText(argument) + "\"";
  }
  return {};
}

std::string ReadInputText(const InputField& field, std::string_view text, char mark,
                          double& value) {
  RootInputs values{};
  const std::size_t input = IndexOf(field);
  const DesignOutcome read = ReadDesignTexts(
      values, [&](std::size_t i) { return i == input ? &text : nullptr; }, mark, CalculationMode(),
      UnitReading::kAccepted);
  if (!read.Succeeded()) {
    return formats::VisibleText(FailureMessage(read, text, UnitReading::kAccepted, mark));
  }
  value = values.*field.member;
  return {};
}

std::string ReadRangeArgument(std::string_view option, std::string_view argument, char mark,
                              RangeArgument& range) {
  std::string_view rest;
  if (std::string problem = SplitInputArgument(argument, "NAME=FROM:TO", &range.field, &rest);
      !problem.empty()) {
    return std::string(option) + ": " + problem;
  }
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos) {
    return std::string(option) + " takes NAME=FROM:TO, got \"" + formats::VisibleText(argument) +
           "\"";
  }
  range.fromText = std::string(rest.substr(0, colon));
  range.toText = std::string(rest.substr(colon + 1));
  std::string* texts[2] = {&range.fromText, &range.toText};
  double* bounds[2] = {&range.from, &range.to};
  for (int k = 0; k < 2; ++k) {
    const std::string_view text = *texts[k];
    if (std::string problem = ReadInputText(*range.field, text, mark, *bounds[k]);
        !problem.empty()) {
      return std::string(option) + " " + formats::VisibleText(argument) + ": " +
             (k == 0 ? "FROM" : "TO") + ": " + problem;
    }
    // An end given in a unit is shown in the input's own, as every value of
    // the study is ("to 0.5 m", not "to 500mm m").
    if (SplitUnit(text).unit != nullptr) {
      *texts[k] = FormatResultValue(*bounds[k], mark);
    }
  }
  return {};
}

std::string SeedHelp() {
  return "Seed of the random numbers of a study (--tolerance: the Monte Carlo samples; "
         "--optimize: the Latin-hypercube starts), 0 to " +
         analysis::WholeNumberText(analysis::kMaxSeed) + " (default " +
         analysis::WholeNumberText(analysis::kDefaultSeed) + ")";
}

std::string ReadSeed(std::string_view text, std::uint64_t& seed) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error == std::errc() && end == text.data() + text.size()) return {};
  return "--seed takes a whole number from 0 to " + analysis::WholeNumberText(analysis::kMaxSeed) +
         ", got \"" + formats::VisibleText(text) + "\"";
}

namespace {

// The option a settings problem follows; "" for one that reads alone.
std::string SubjectOf(const analysis::SettingsError& error, const SettingWords& words) {
  using analysis::Setting;
  const std::string study(words.study);
  switch (error.setting()) {
    case Setting::kInput:
    case Setting::kRange:
    case Setting::kScanPoints:
      return words.argument.empty() ? study
                                    : study + " " + formats::VisibleText(words.argument) + ":";
    case Setting::kTolerances:
      return error.item() && *error.item() < words.entries.size()
                 ? study + " " + formats::VisibleText(words.entries[*error.item()]) + ":"
                 : study;
    case Setting::kGrid:
      return error.item() && *error.item() < words.entries.size()
                 ? "--grid " + formats::VisibleText(words.entries[*error.item()]) + ":"
                 : "--grid";
    case Setting::kAllowable: return {};
    case Setting::kSamples: return "--samples";
    case Setting::kSeed: return "--seed";
    case Setting::kDistribution: return "--distribution";
    case Setting::kJobs: return "--jobs";
    case Setting::kVary:
    case Setting::kObjective:
    case Setting::kStarts:
    case Setting::kEvaluations: return study + ":";
    case Setting::kAllowables:
    case Setting::kStep: return study;
  }
  return study;
}

}  // namespace

std::string UsageProblem(const analysis::SettingsError& error, const SettingWords& words) {
  const std::string subject = SubjectOf(error, words);
  const std::string problem = error.Problem(analysis::kRangeEndNames);
  return subject.empty() ? problem : subject + " " + problem;
}

}  // namespace firtree::cli
