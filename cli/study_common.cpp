#include "cli/study_common.h"

#include "calc/errors.h"
#include "cli/message.h"
#include "formats/visible_text.h"

namespace firtree::cli {

std::optional<RootInputs> StudyDesign(const std::vector<analysis::InputAssignment>& assignments,
                                      char mark, std::ostream& err) {
  RootInputs design = DefaultRootInputs();
  // In read order, as the window converts, so that the first bad text is named.
  for (const InputField& field : kInputFields) {
    for (const analysis::InputAssignment& assignment : assignments) {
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
