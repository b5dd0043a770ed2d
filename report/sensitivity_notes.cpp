/*
 * Turns the kinds of sensitivity cells into short English notes, for a whole input row or a single
 * cell. SensitivityCellNote borrows the row's wording where the cause lies in the input, and words
 * the other cases itself. An empty string means that there is nothing to explain.
 */
#include "report/sensitivity_notes.h"

#include <algorithm>
#include <string>

#include "calc/number_text.h"
#include "report/study_text.h"

namespace firtree::cli {

using analysis::CellKind;
using analysis::SensitivityCell;
using analysis::SensitivityTable;

std::string DesignFailureText(const SensitivityTable& table) {
  return FailureText(table.nominal.failure, table.nominal.failedStep);
}

// The order of the tests is the precedence: a failed step is reported even if other cells of the
// row hold derivatives.
std::string RowNote(const SensitivityTable& table, std::size_t input, char mark) {
  const InputField& field = kInputFields[input];
  for (const SensitivityCell& cell : table.cells[input]) {
    if (cell.kind == CellKind::kStepFails) {
      return "the step to " + std::string(field.name) + " = " +
             FormatResultValue(cell.failedAt, mark) +
             " fails: " + FailureText(cell.failure, cell.failedStep);
    }
  }
  // Needs the whole row out of range; a single such cell is explained only by SensitivityCellNote.
  if (std::all_of(table.cells[input].begin(), table.cells[input].end(),
                  [](const SensitivityCell& c) { return c.kind == CellKind::kOutOfRange; })) {
    return "a step of " + std::string(field.name) + " lies beyond the range of a double";
  }
  if (std::any_of(table.cells[input].begin(), table.cells[input].end(),
                  [](const SensitivityCell& c) { return c.kind == CellKind::kDerivative; })) {
    return std::string(field.name) + " is 0: absolute derivative, Pa per " +
           (field.unit.empty() ? std::string("unit") : std::string(field.unit));
  }
  return {};
}

std::string SensitivityCellNote(const SensitivityTable& table, std::size_t input,
                                std::size_t stress) {
  const SensitivityCell& cell = table.cells[input][stress];
  switch (cell.kind) {
    case CellKind::kElasticity: return {};
    // This function takes no decimal mark, so the borrowed notes use the point.
    case CellKind::kDerivative: return RowNote(table, input, '.');
    case CellKind::kStepFails: return RowNote(table, input, '.');
    case CellKind::kDesignFails: return "the design fails: " + DesignFailureText(table);
    case CellKind::kStressZero:
      return std::string(kResultFields[stress].name) + " is 0 at this design: no relative change";
    case CellKind::kOutOfRange: return "the figure or the step lies beyond the range of a double";
  }
  return {};
}

}  // namespace firtree::cli
