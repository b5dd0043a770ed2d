#include "analysis/text_rows.h"

#include <stdexcept>

#include "analysis/calculation_mode.h"
#include "analysis/ordered_pipeline.h"
#include "calc/errors.h"

namespace firtree::analysis {

namespace {

std::string_view TextOf(const ColumnMap& map, std::span<const std::string_view> row,
                        std::size_t input) {
  const std::size_t column = map.columnOf[input];
  return column == kNoColumn ? kInputFields[input].defaultText : row[column];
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

TextRowCalculator::TextRowCalculator(const ColumnMap& map, char mark) : mark_(mark) {
  // The defaults are rounded to double as a worker would round them.
  const CalculationMode mode;
  for (std::size_t input = 0; input < kInputFields.size(); ++input) {
    Input& slot = inputs_[input];
    slot = {map.columnOf[input], 0, {}, false};
    if (slot.column != kNoColumn) continue;
    RootInputs scratch{};
    try {
      AssignInputValue(scratch, kInputFields[input], kInputFields[input].defaultText, mark);
      slot.value = scratch.*kInputFields[input].member;
    } catch (const EConvertError& failure) {
      slot.failure = failure.Message();
    } catch (const EOverflow& failure) {
      slot.failure = failure.Message();
      slot.overflow = true;
    }
  }
}

DesignOutcome TextRowCalculator::operator()(std::span<const std::string_view> row,
                                            std::string* message) const {
  RootInputs inputs{};
  DesignOutcome outcome;
  std::size_t input = 0;
  try {
    for (; input < kInputFields.size(); ++input) {
      const Input& slot = inputs_[input];
      if (slot.column != kNoColumn) {
        AssignInputValue(inputs, kInputFields[input], row[slot.column], mark_);
      } else if (slot.failure.empty()) {
        inputs.*kInputFields[input].member = slot.value;
      } else {
        outcome.failure = slot.overflow ? Failure::kOverflow : Failure::kConvertError;
        if (message != nullptr) *message = slot.failure;
        break;
      }
    }
  } catch (const EConvertError& failure) {
    outcome.failure = Failure::kConvertError;
    if (message != nullptr) *message = failure.Message();
  } catch (const EOverflow& failure) {
    outcome.failure = Failure::kOverflow;
    if (message != nullptr) *message = failure.Message();
  }
  if (!outcome.Succeeded()) {
    outcome.failedInput = static_cast<std::int8_t>(input);
    return outcome;
  }
  outcome = CalculateInCurrentMode(inputs);
  if (!outcome.Succeeded() && message != nullptr) {
    *message = CalculationFailureMessage(outcome.failure);
  }
  return outcome;
}

DesignOutcome CalculateTextRow(const ColumnMap& map, std::span<const std::string_view> row,
                               char mark) {
  const TextRowCalculator calculate(map, mark);
  const CalculationMode mode;
  return calculate(row);
}

void AppendFailureMessage(std::string& out, const DesignOutcome& outcome, const ColumnMap& map,
                          std::span<const std::string_view> row, char mark) {
  if (outcome.Succeeded()) return;
  if (outcome.failedInput < 0) {
    out += CalculationFailureMessage(outcome.failure);
    return;
  }
  // The conversion is repeated for its message, which names the text.
  const auto input = static_cast<std::size_t>(outcome.failedInput);
  RootInputs scratch{};
  try {
    AssignInputValue(scratch, kInputFields[input], TextOf(map, row, input), mark);
  } catch (const Exception& failure) {
    out += failure.Message();
    return;
  }
  out += CalculationFailureMessage(outcome.failure);
}

std::string FailureMessage(const DesignOutcome& outcome, const ColumnMap& map,
                           std::span<const std::string_view> row, char mark) {
  std::string message;
  AppendFailureMessage(message, outcome, map, row, mark);
  return message;
}

void CalculateTextRows(const ColumnMap& map, std::span<const std::string_view> cells, char mark,
                       std::span<DesignOutcome> outcomes, unsigned jobs) {
  if (cells.size() != outcomes.size() * map.columns) {
    throw std::invalid_argument("CalculateTextRows: cells are not outcomes x columns");
  }
  constexpr std::size_t kRowsPerChunk = 1024;
  const TextRowCalculator calculate(map, mark);
  ForEachIndex(jobs, outcomes.size(), kRowsPerChunk, [&](std::size_t i) {
    outcomes[i] = calculate(cells.subspan(i * map.columns, map.columns));
  });
}

}  // namespace firtree::analysis
