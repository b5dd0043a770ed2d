#include "cli/study_common.h"

#include <cstdio>

#include "calc/calculation_steps.h"
#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/message.h"
#include "cli/visible_text.h"

namespace firtree::cli {

std::optional<RootInputs> StudyDesign(const std::vector<InputAssignment>& assignments, char mark,
                                      std::ostream& err) {
  RootInputs design = DefaultRootInputs();
  // In read order, as the window converts, so that the first bad text is named.
  for (const InputField& field : kInputFields) {
    for (const InputAssignment& assignment : assignments) {
      if (assignment.field != &field) continue;
      try {
        AssignInputValue(design, field, assignment.text, mark);
      } catch (const Exception& failure) {
        WriteMessage(err, "input " + std::string(field.name) + ": " + VisibleText(failure.Message()));
        return std::nullopt;
      }
    }
  }
  return design;
}

std::string Count(long n, std::string_view singular, std::string_view plural) {
  std::string text = std::to_string(n) + " ";
  if (n == 1) return text + std::string(singular);
  return text + (plural.empty() ? std::string(singular) + "s" : std::string(plural));
}

std::string Significant(double value, int digits, char mark) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  std::string text = buffer;
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  // The exponent as the window writes it: "1.23E-5", not "1.23e-05".
  const std::size_t e = text.find('e');
  if (e != std::string::npos) {
    const bool negative = text[e + 1] == '-';
    std::size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0') ++digits;
    text = text.substr(0, e) + (negative ? "E-" : "E") + text.substr(digits);
  }
  return text;
}

std::string FailureText(analysis::Failure failure, int step) {
  std::string text(analysis::CalculationFailureMessage(failure));
  if (step >= 1 && step <= kCalculationSteps) {
    text += " at step " + std::to_string(step) + " (" +
            std::string(kCalculationStepTable[static_cast<std::size_t>(step - 1)].quantity) + ")";
  }
  return text;
}

std::string SplitInputArgument(std::string_view argument, std::string_view form,
                               const InputField** field, std::string_view* rest) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    return "expected " + std::string(form) + ", got \"" + VisibleText(argument) + "\"";
  }
  const std::string_view name = argument.substr(0, equals);
  *field = FindInputField(name);
  if (*field == nullptr) {
    return "unknown input name \"" + VisibleText(name) + "\" (input names are listed by --help)";
  }
  *rest = argument.substr(equals + 1);
  return {};
}

}  // namespace firtree::cli
