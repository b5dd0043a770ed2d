// The notes of a sensitivity table, shared by its outputs and the report:
// why a cell or a row has no elasticity, and how the design failed.
#pragma once

#include <cstddef>
#include <string>

#include "analysis/sensitivity.h"

namespace firtree::cli {

// The failure of the design itself, with its step and quantity.
std::string DesignFailureText(const analysis::SensitivityTable& table);

// The note of a whole row, when its input is zero or a step fails; "" otherwise.
std::string RowNote(const analysis::SensitivityTable& table, std::size_t input, char mark);

// Why a cell has no elasticity, or what its figure is when not one:
// "" for a plain elasticity.
std::string SensitivityCellNote(const analysis::SensitivityTable& table, std::size_t input,
                                std::size_t stress);

}  // namespace firtree::cli
