// A description of the 34 steps of the calculation, for reports that show
// every step with its formula and value. The values themselves come from the
// CalculationRecord of the one calculation that ran: record.Value(step.number).
#pragma once

#include <array>
#include <string_view>

#include "calc/root_stresses.h"

namespace firtree {

struct CalculationStep {
  int number;                 // 1..34
  std::string_view quantity;  // the quantity's name; a RootStresses member for the nine results
  std::string_view unit;      // "Pa", "m", "N", "" for pure numbers
  std::string_view formula;   // the formula as evaluated, with the quantities' names
  std::string_view divisor;   // the divisor that can be zero, "" when none can
  bool extended;              // kept in extended precision (steps 15 and 21)
  bool stress;                // one of the nine results
};

// In step order; kCalculationStepTable[i].number == i + 1.
extern const std::array<CalculationStep, kCalculationSteps> kCalculationStepTable;

}  // namespace firtree
