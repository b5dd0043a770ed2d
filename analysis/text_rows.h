// Designs given as rows of input texts, as a user types them: the reading
// and the calculation of a row, with its failure recorded, for the batch
// engine's workers (analysis/row_engine.h).
//
// A row holds one text per column; a ColumnMap says which column gives each of
// the 23 inputs. An input without a column takes its default value
// (DefaultRootInputs), whatever the decimal mark, or the row's base value.
//
//   names {"e1", "Rho"}, mark '.', row {"0", "7850"}
//     -> failure kZeroDivide, failedStep 29
//   row {"0,01", "7850"}
//     -> failure kConvertError, failedInput = IndexOf(e1's field),
//        message "'0,01' is not a valid floating point value"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/design_batch.h"
#include "analysis/root_conditions.h"
#include "calc/fields.h"

namespace firtree::analysis {

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

struct ColumnMap {
  std::size_t columns = 0;
  // Indexed like kInputFields (read order): the column of that input's text,
  // or kNoColumn for its default value.
  std::array<std::size_t, kInputFields.size()> columnOf{};
  // The values of the inputs without a column where they are not the
  // defaults (a design file's, under a batch).
  std::optional<RootInputs> base;
  // The columns that are no input, passed through as they are (--keep), in
  // column order.
  std::vector<std::size_t> kept;

  ColumnMap() { columnOf.fill(kNoColumn); }
};

enum class HeaderProblem : std::uint8_t { kNone, kEmptyName, kUnknownName, kRepeatedName };

struct HeaderCheck {
  HeaderProblem problem = HeaderProblem::kNone;
  std::size_t column = 0;       // the column (0-based) with the problem
  std::size_t firstColumn = 0;  // for kRepeatedName: where the name came first
};

// Maps column names (RootInputs member names, case-sensitive, in any order and
// any subset) to the inputs; a name in keep (no input name) is a kept column.
// The first problem, in column order, is returned and map is then not to be
// used.
HeaderCheck MapColumns(std::span<const std::string_view> names, ColumnMap& map,
                       std::span<const std::string> keep = {});

// The input name nearest to a name that is none, to suggest in its place: the
// one that differs only in case, else the first (in read order) of the least
// Damerau-Levenshtein distance (of the names in lower case) when that is at
// most 2 and less than the input name's length (so that "ID" does not become
// "B2"); "" when none is near.
std::string_view NearestInputName(std::string_view name);

// Calculates rows of one map and mark: a row converts only its own texts, the
// inputs without a column take their default values. Shared by threads (it
// only reads itself).
class TextRowCalculator {
 public:
  TextRowCalculator(const ColumnMap& map, char mark);

  // Up to kCalculationLanes rows at once. Each row's texts are read in read
  // order, each as ParseInputValue reads it with the mark and rounded to
  // double, and the design calculated: outcomes[k] is row k's, its first
  // failure a text that is no number (kConvertError) or beyond the double
  // range (kOverflow), both with failedInput set, or a step's failure. The
  // inputs without a column take their default values, or bases[k] where
  // bases is not empty; given[k] (when given is not empty) names the inputs
  // whose value bases[k] holds although they have a column (bit i for
  // kInputFields[i]): their texts are not read. messages[k] (when messages is
  // not empty) gets the failure's message, as the window shows it. With
  // broken not empty, broken[k] gets the root conditions that row k breaks
  // (BrokenRootConditions of its inputs and the record of its calculation,
  // judged as far as the calculation got; empty for a row whose texts do not
  // read) and the rows are calculated one by one with their record, else the
  // rows that read side by side (CalculateAll); the outcomes are the same.
  // The thread must hold a CalculationMode.
  void Calculate(std::span<const std::span<const std::string_view>> rows,
                 std::span<const RootInputs> bases, std::span<const std::uint32_t> given,
                 std::span<DesignOutcome> outcomes, std::span<std::string> messages,
                 std::span<std::vector<BrokenCondition>> broken, const CalculationMode& mode) const;

 private:
  // Converts the row's texts into inputs (which hold the other inputs'
  // values); the failure of the first text that fails.
  DesignOutcome Convert(std::span<const std::string_view> row, std::uint32_t given,
                        RootInputs& inputs, const CalculationMode& mode,
                        std::string* message) const;
  // The row's text of an input, nullptr for an input without a column.
  const std::string_view* ColumnText(std::span<const std::string_view> row,
                                     std::size_t input) const {
    const std::size_t column = columnOf_[input];
    return column == kNoColumn ? nullptr : &row[column];
  }

  std::array<std::size_t, kInputFields.size()> columnOf_{};
  RootInputs defaults_{};
  char mark_;
};

}  // namespace firtree::analysis
