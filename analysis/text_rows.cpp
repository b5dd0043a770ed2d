#include "analysis/text_rows.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "calc/errors.h"

namespace firtree::analysis {

namespace {

// A converted design calculated with its record, and the conditions it
// breaks, judged as far as the calculation got.
DesignOutcome CalculateAndJudge(const RootInputs& inputs, std::vector<BrokenCondition>& broken,
                                const CalculationMode& mode) {
  CalculationRecord record;
  const DesignOutcome outcome = CalculateDesign(inputs, mode, &record);
  AppendBrokenRootConditions(inputs, record, broken);
  return outcome;
}

}  // namespace

HeaderCheck MapColumns(std::span<const std::string_view> names, ColumnMap& map) {
  map = ColumnMap();
  map.columns = names.size();
  for (std::size_t column = 0; column < names.size(); ++column) {
    if (names[column].empty()) return {HeaderProblem::kEmptyName, column, 0};
    const InputField* field = FindInputField(names[column]);
    if (field == nullptr) return {HeaderProblem::kUnknownName, column, 0};
    std::size_t& slot = map.columnOf[IndexOf(*field)];
    if (slot != kNoColumn) return {HeaderProblem::kRepeatedName, column, slot};
    slot = column;
  }
  return {};
}

TextRowCalculator::TextRowCalculator(const ColumnMap& map, char mark)
    : columnOf_(map.columnOf), mark_(mark) {
  // An input without a column takes its default value, whatever the mark: the
  // user never typed its text.
  defaults_ = map.base.value_or(DefaultRootInputs());
}

DesignOutcome TextRowCalculator::Convert(std::span<const std::string_view> row, std::uint32_t given,
                                         RootInputs& inputs, const CalculationMode& mode,
                                         std::string* message) const {
  const DesignOutcome outcome =
      given == 0 ? ReadDesignTexts(
                       inputs, [&](std::size_t input) { return ColumnText(row, input); }, mark_,
                       mode, UnitReading::kAccepted)
                 : ReadDesignTexts(
                       inputs,
                       [&](std::size_t input) {
                         return (given >> input & 1U) != 0 ? nullptr : ColumnText(row, input);
                       },
                       mark_, mode, UnitReading::kAccepted);
  if (!outcome.Succeeded() && message != nullptr) {
    *message =
        FailureMessage(outcome, row[columnOf_[static_cast<std::size_t>(outcome.failedInput)]],
                       UnitReading::kAccepted, mark_);
  }
  return outcome;
}

void TextRowCalculator::Calculate(std::span<const std::span<const std::string_view>> rows,
                                  std::span<const RootInputs> bases,
                                  std::span<const std::uint32_t> given,
                                  std::span<DesignOutcome> outcomes,
                                  std::span<std::string> messages,
                                  std::span<std::vector<BrokenCondition>> broken,
                                  const CalculationMode& mode) const {
  constexpr std::size_t kLanes = firtree::detail::kCalculationLanes;
  const auto fits = [&](std::size_t size) { return size == 0 || size == rows.size(); };
  if (rows.size() > kLanes || outcomes.size() != rows.size() || !fits(messages.size()) ||
      !fits(bases.size()) || !fits(broken.size()) || given.size() > bases.size()) {
    throw std::invalid_argument(
        "TextRowCalculator::Calculate: rows, bases, outcomes and messages differ");
  }
  for (std::vector<BrokenCondition>& row : broken) row.clear();
  std::array<RootInputs, kLanes> designs;
  std::array<std::size_t, kLanes> rowOf;  // the row of each converted design
  std::size_t converted = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    designs[converted] = bases.empty() ? defaults_ : bases[k];
    const DesignOutcome conversion =
        Convert(rows[k], given.empty() ? 0 : given[k], designs[converted], mode,
                messages.empty() ? nullptr : &messages[k]);
    if (conversion.Succeeded()) {
      rowOf[converted++] = k;
    } else {
      outcomes[k] = conversion;
    }
  }
  std::array<DesignOutcome, kLanes> calculated;
  if (broken.empty()) {
    CalculateAll(std::span(designs).first(converted), std::span(calculated).first(converted), mode);
  } else {
    // The side-by-side road keeps no record to judge.
    for (std::size_t i = 0; i < converted; ++i) {
      calculated[i] = CalculateAndJudge(designs[i], broken[rowOf[i]], mode);
    }
  }
  for (std::size_t i = 0; i < converted; ++i) {
    const std::size_t k = rowOf[i];
    outcomes[k] = calculated[i];
    if (!outcomes[k].Succeeded() && !messages.empty()) messages[k] = FailureMessage(outcomes[k]);
  }
}

}  // namespace firtree::analysis
