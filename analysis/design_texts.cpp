#include "analysis/design_texts.h"

#include <array>
#include <vector>

namespace firtree::analysis {

TextDesign DesignOfTexts(std::span<const InputText> texts, char mark, const RootInputs& base) {
  std::array<const std::string_view*, kInputFields.size()> textOf{};
  for (const InputText& given : texts) textOf.at(given.input) = &given.text;
  TextDesign design;
  design.inputs = base;
  const CalculationMode mode;
  const DesignOutcome read = ReadDesignTexts(
      design.inputs, [&](std::size_t i) { return textOf[i]; }, mark, mode, UnitReading::kAccepted);
  if (!read.Succeeded()) {
    const auto input = static_cast<std::size_t>(read.failedInput);
    design.failure = InputFailure{
        input, read.failure, FailureMessage(read, *textOf[input], UnitReading::kAccepted, mark)};
  }
  return design;
}

TextDesign DesignOfTexts(std::span<const InputText> texts, char mark) {
  return DesignOfTexts(texts, mark, DefaultRootInputs());
}

TextDesign DesignOfTexts(std::span<const InputAssignment> assignments, char mark) {
  std::vector<InputText> texts;
  texts.reserve(assignments.size());
  for (const InputAssignment& assignment : assignments) {
    texts.push_back({IndexOf(*assignment.field), assignment.text});
  }
  return DesignOfTexts(texts, mark);
}

}  // namespace firtree::analysis
