// The floating-point mode of a thread that calculates designs: the
// calculation's own mode (calc/floating_point_mode.h), which a worker thread
// holds for its whole life; a caller's mode is never left changed.
#pragma once

#include <span>

#include "analysis/design_batch.h"
#include "calc/floating_point_mode.h"

namespace firtree::analysis {

// CalculateDesign without setting the mode: for a thread that holds a
// CalculationMode already (a worker calculating thousands of designs).
DesignOutcome CalculateInCurrentMode(const RootInputs& inputs);

// The same, with the record of its steps (CalculateRootStresses' record, for a
// failed design the steps before the failing one): for judging the steps.
DesignOutcome CalculateInCurrentMode(const RootInputs& inputs, CalculationRecord& record);

// CheckOutcome without setting the mode.
CheckedOutcome CheckOutcomeInCurrentMode(const RootInputs& inputs);

// outcomes[i] = CalculateInCurrentMode(designs[i]) for every i (the spans are
// of equal size): kCalculationLanes designs at a time by
// CalculateRootStressesTogether, one by one in a group where one fails and
// for the last few.
void CalculateAllInCurrentMode(std::span<const RootInputs> designs,
                               std::span<DesignOutcome> outcomes);

}  // namespace firtree::analysis
