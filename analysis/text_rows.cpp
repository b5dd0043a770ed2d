#include "analysis/text_rows.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/calculation_mode.h"
#include "analysis/design_texts.h"
#include "analysis/ordered_pipeline.h"
#include "analysis/study_types.h"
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

TextRowCalculator::TextRowCalculator(const ColumnMap& map, char mark)
    : columnOf_(map.columnOf), mark_(mark) {
  // An input without a column takes its default value, whatever the mark: the
  // user never typed its text. Converted as a worker would convert it.
  const CalculationMode mode;
  defaults_ = DefaultRootInputs();
}

DesignOutcome TextRowCalculator::Convert(std::span<const std::string_view> row, RootInputs& inputs,
                                         std::string* message) const {
  DesignOutcome outcome;
  InputFailure failure;
  const auto textOf = [&](std::size_t input) -> const std::string_view* {
    const std::size_t column = columnOf_[input];
    return column == kNoColumn ? nullptr : &row[column];
  };
  if (ConvertInputTexts(inputs, mark_, textOf, &failure)) return outcome;
  outcome.failure = failure.failure;
  outcome.failedInput = static_cast<std::int8_t>(failure.input);
  if (message != nullptr) *message = std::move(failure.message);
  return outcome;
}

DesignOutcome TextRowCalculator::operator()(std::span<const std::string_view> row,
                                            std::string* message) const {
  RootInputs inputs = defaults_;
  const DesignOutcome converted = Convert(row, inputs, message);
  if (!converted.Succeeded()) return converted;
  DesignOutcome outcome = CalculateInCurrentMode(inputs);
  if (!outcome.Succeeded() && message != nullptr) {
    *message = CalculationFailureMessage(outcome.failure);
  }
  return outcome;
}

DesignOutcome TextRowCalculator::operator()(std::span<const std::string_view> row,
                                            const RootInputs& base) const {
  RootInputs inputs = base;
  const DesignOutcome converted = Convert(row, inputs, nullptr);
  if (!converted.Succeeded()) return converted;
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

namespace {

// Rows per round of CalculateColumns: memory for the designs stays bounded
// however long the columns are, and each round still keeps every worker busy
// for many designs.
constexpr std::size_t kColumnRoundRows = 1 << 16;

}  // namespace

bool CalculateColumns(const DesignColumns& columns, char mark, unsigned jobs,
                      const RowRecorder& record, const std::function<bool()>& keepGoing) {
  ColumnMap map;
  map.columns = columns.texts.size();
  for (std::size_t c = 0; c < columns.texts.size(); ++c) {
    map.columnOf.at(columns.texts[c].first) = c;
  }
  const RootInputs defaults = DefaultRootInputs();
  const std::size_t round = std::min(columns.rows, kColumnRoundRows);
  std::vector<RootInputs> designs(round);
  std::vector<DesignOutcome> outcomes(round);
  std::vector<std::string_view> cells(round * map.columns);
  std::string message;
  for (std::size_t begin = 0; begin < columns.rows; begin += round) {
    if (begin > 0 && keepGoing && !keepGoing()) return false;
    const std::size_t count = std::min(round, columns.rows - begin);
    const std::span<RootInputs> batch(designs.data(), count);
    const std::span<DesignOutcome> batchOutcomes(outcomes.data(), count);
    std::fill(batch.begin(), batch.end(), defaults);
    for (const auto& [input, values] : columns.numbers) {
      for (std::size_t i = 0; i < count; ++i) InputOf(batch[i], input) = values[begin + i];
    }
    for (std::size_t c = 0; c < map.columns; ++c) {
      const std::string_view* texts = columns.texts[c].second + begin;
      for (std::size_t i = 0; i < count; ++i) cells[i * map.columns + c] = texts[i];
    }
    const std::span<const std::string_view> batchCells(cells.data(), count * map.columns);
    if (map.columns == 0) {
      CalculateMany(batch, batchOutcomes, jobs);
    } else {
      CalculateTextRows(map, batchCells, mark, batch, batchOutcomes, jobs);
    }
    for (std::size_t i = 0; i < count; ++i) {
      message.clear();
      AppendFailureMessage(message, outcomes[i], map,
                           batchCells.subspan(i * map.columns, map.columns), mark);
      record(begin + i, outcomes[i], message);
    }
  }
  return true;
}

}  // namespace firtree::analysis
