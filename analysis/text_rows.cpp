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

HeaderCheck MapColumns(std::span<const std::string_view> names, ColumnMap& map,
                       std::span<const std::string> keep) {
  map = ColumnMap();
  map.columns = names.size();
  for (std::size_t column = 0; column < names.size(); ++column) {
    if (names[column].empty()) return {HeaderProblem::kEmptyName, column, 0};
    const InputField* field = FindInputField(names[column]);
    if (field == nullptr) {
      if (std::find(keep.begin(), keep.end(), names[column]) == keep.end()) {
        return {HeaderProblem::kUnknownName, column, 0};
      }
      for (const std::size_t earlier : map.kept) {
        if (names[earlier] == names[column]) return {HeaderProblem::kRepeatedName, column, earlier};
      }
      map.kept.push_back(column);
      continue;
    }
    std::size_t& slot = map.columnOf[IndexOf(*field)];
    if (slot != kNoColumn) return {HeaderProblem::kRepeatedName, column, slot};
    slot = column;
  }
  return {};
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal string alignment distance of two texts in lower case: the
// insertions, deletions, substitutions and swaps of neighbours that turn one
// into the other. Names are short: one row of the table per byte of a.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::string_view NearestInputName(std::string_view name) {
  std::string_view nearest;
  std::size_t least = 3;
  for (const InputField& field : kInputFields) {
    const std::size_t distance = EditDistance(name, field.name);
    if (distance == 0) return field.name;  // the name in another case
    if (distance < least && distance < field.name.size()) {
      least = distance;
      nearest = field.name;
    }
  }
  return nearest;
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
  // An input whose value the base gives has no text to read.
  const DesignOutcome outcome = ReadDesignTexts(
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
