#include "analysis/text_rows.h"

#include <stdexcept>

#include "analysis/calculation_mode.h"
#include "analysis/ordered_pipeline.h"
#include "calc/errors.h"

namespace firtree::analysis {

namespace {

// The text of an input that failed to convert: only a column's text can.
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
  // An input without a column takes its default value, whatever the mark: the
  // user never typed its text. Converted as a worker would convert it.
  const CalculationMode mode;
  const RootInputs defaults = DefaultRootInputs();
  for (std::size_t input = 0; input < kInputFields.size(); ++input) {
    inputs_[input] = {map.columnOf[input], defaults.*kInputFields[input].member};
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
      } else {
        inputs.*kInputFields[input].member = slot.value;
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

DesignOutcome TextRowCalculator::operator()(std::span<const std::string_view> row,
                                            const RootInputs& base) const {
  RootInputs inputs = base;
  DesignOutcome outcome;
  std::size_t input = 0;
  try {
    for (; input < kInputFields.size(); ++input) {
      const std::size_t column = inputs_[input].column;
      if (column != kNoColumn) AssignInputValue(inputs, kInputFields[input], row[column], mark_);
    }
  } catch (const EConvertError&) {
    outcome.failure = Failure::kConvertError;
  } catch (const EOverflow&) {
    outcome.failure = Failure::kOverflow;
  }
  if (!outcome.Succeeded()) {
    outcome.failedInput = static_cast<std::int8_t>(input);
    return outcome;
  }
  return CalculateInCurrentMode(inputs);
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

void CalculateTextRows(const ColumnMap& map, std::span<const std::string_view> cells, char mark,
                       std::span<const RootInputs> bases, std::span<DesignOutcome> outcomes,
                       unsigned jobs) {
  if (cells.size() != outcomes.size() * map.columns || bases.size() != outcomes.size()) {
    throw std::invalid_argument("CalculateTextRows: cells or bases do not match the outcomes");
  }
  constexpr std::size_t kRowsPerChunk = 1024;
  const TextRowCalculator calculate(map, mark);
  ForEachIndex(jobs, outcomes.size(), kRowsPerChunk, [&](std::size_t i) {
    outcomes[i] = calculate(cells.subspan(i * map.columns, map.columns), bases[i]);
  });
}

}  // namespace firtree::analysis
