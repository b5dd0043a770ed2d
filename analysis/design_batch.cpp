#include "analysis/design_batch.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/calculation_mode.h"
#include "analysis/ordered_pipeline.h"
#include "analysis/settings_error.h"
#include "calc/calculation_steps.h"
#include "calc/errors.h"

namespace firtree::analysis {

namespace {

DesignOutcome OutcomeOf(const CalculationOutcome& calculated) {
  DesignOutcome outcome;
  outcome.stresses = calculated.stresses;
  switch (calculated.failure) {
    case CalculationFailure::kNone: return outcome;
    case CalculationFailure::kZeroDivide: outcome.failure = Failure::kZeroDivide; break;
    case CalculationFailure::kInvalidOp: outcome.failure = Failure::kInvalidOp; break;
    case CalculationFailure::kOverflow: outcome.failure = Failure::kOverflow; break;
  }
  outcome.failedStep = static_cast<std::int8_t>(calculated.failedStep);
  return outcome;
}

}  // namespace

DesignOutcome CalculateInCurrentMode(const RootInputs& inputs) {
  return OutcomeOf(CalculateRootStressesOrFailure(inputs));
}

DesignOutcome CalculateInCurrentMode(const RootInputs& inputs, CalculationRecord& record) {
  return OutcomeOf(CalculateRootStressesOrFailure(inputs, record));
}

CheckedOutcome CheckOutcomeInCurrentMode(const RootInputs& inputs) {
  CheckedOutcome checked;
  CalculationRecord record;
  checked.outcome = CalculateInCurrentMode(inputs, record);
  checked.broken = BrokenRootConditionSet(inputs, record);
  return checked;
}

void CalculateAllInCurrentMode(std::span<const RootInputs> designs,
                               std::span<DesignOutcome> outcomes) {
  constexpr std::size_t kLanes = kCalculationLanes;
  std::array<RootStresses, kLanes> stresses;
  std::size_t i = 0;
  for (; i + kLanes <= designs.size(); i += kLanes) {
    if (CalculateRootStressesTogether(designs.subspan(i).first<kLanes>(), stresses)) {
      for (std::size_t k = 0; k < kLanes; ++k) outcomes[i + k] = DesignOutcome{stresses[k]};
    } else {
      for (std::size_t k = 0; k < kLanes; ++k) {
        outcomes[i + k] = CalculateInCurrentMode(designs[i + k]);
      }
    }
  }
  for (; i < designs.size(); ++i) outcomes[i] = CalculateInCurrentMode(designs[i]);
}

std::string_view FailureClassName(Failure failure) {
  switch (failure) {
    case Failure::kNone: return "";
    case Failure::kConvertError: return EConvertError::kName;
    case Failure::kZeroDivide: return EZeroDivide::kName;
    case Failure::kInvalidOp: return EInvalidOp::kName;
    case Failure::kOverflow: return EOverflow::kName;
  }
  return "";
}

std::string_view CalculationFailureMessage(Failure failure) {
  switch (failure) {
    case Failure::kZeroDivide: return EZeroDivide::kMessage;
    case Failure::kInvalidOp: return EInvalidOp::kMessage;
    case Failure::kOverflow: return EOverflow::kMessage;
    case Failure::kNone:
    case Failure::kConvertError: return "";
  }
  return "";
}

std::string StepQuantityText(int step) {
  if (step < 1 || step > kCalculationSteps) return {};
  return " at step " + std::to_string(step) + " (" +
         std::string(kCalculationStepTable[static_cast<std::size_t>(step - 1)].quantity) + ")";
}

std::string CalculationFailureText(Failure failure, int step) {
  return std::string(CalculationFailureMessage(failure)) + StepQuantityText(step);
}

DesignOutcome CalculateDesign(const RootInputs& inputs) {
  const CalculationMode mode;
  return CalculateInCurrentMode(inputs);
}

CheckedOutcome CheckOutcome(const RootInputs& inputs) {
  const CalculationMode mode;
  return CheckOutcomeInCurrentMode(inputs);
}

void ValidateJobs(unsigned jobs) {
  if (jobs > kMaxJobs) {
    throw SettingsError(Setting::kJobs, WholeNumberProblem(jobs, 1, kMaxJobs));
  }
}

unsigned ResolveJobs(unsigned jobs) {
  if (jobs > 0) return jobs;
  return std::max(1u, std::thread::hardware_concurrency());
}

void CalculateMany(std::span<const RootInputs> designs, std::span<DesignOutcome> outcomes,
                   unsigned jobs) {
  if (designs.size() != outcomes.size()) {
    throw std::invalid_argument("CalculateMany: designs and outcomes differ in size");
  }
  // Ranges of designs through the engine's worker threads, in groups of
  // kCalculationLanes.
  constexpr std::size_t kGroupsPerChunk = 4096 / kCalculationLanes;
  const std::size_t groups = (designs.size() + kCalculationLanes - 1) / kCalculationLanes;
  ForEachIndex(jobs, groups, kGroupsPerChunk, [&](std::size_t group) {
    const std::size_t begin = group * kCalculationLanes;
    const std::size_t count = std::min(kCalculationLanes, designs.size() - begin);
    CalculateAllInCurrentMode(designs.subspan(begin, count), outcomes.subspan(begin, count));
  });
}

void CheckMany(std::span<const RootInputs> designs, std::span<CheckedOutcome> outcomes,
               unsigned jobs) {
  if (designs.size() != outcomes.size()) {
    throw std::invalid_argument("CheckMany: designs and outcomes differ in size");
  }
  constexpr std::size_t kPerChunk = 4096;
  ForEachIndex(jobs, designs.size(), kPerChunk,
               [&](std::size_t i) { outcomes[i] = CheckOutcomeInCurrentMode(designs[i]); });
}

}  // namespace firtree::analysis
