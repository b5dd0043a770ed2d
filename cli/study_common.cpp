#include "cli/study_common.h"

#include "calc/errors.h"
#include "cli/exit_status.h"
#include "cli/message.h"
#include "formats/visible_text.h"

namespace firtree::cli {

analysis::TextDesign StudyDesign(const std::vector<analysis::InputAssignment>& assignments,
                                 char mark) {
  return analysis::DesignOfTexts(assignments, mark);
}

int ReportTextFailure(const analysis::InputFailure& failure, std::ostream& err) {
  WriteMessage(err, "input " + std::string(kInputFields[failure.input].name) + ": " +
                        formats::VisibleText(failure.message));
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
    return "unknown input name \"" + formats::VisibleText(name) +
           "\" (input names are listed by --help)";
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

std::string UsageProblem(std::string_view option, const analysis::SettingsError& error) {
  return std::string(option) + " " + error.what();
}

}  // namespace firtree::cli
