#include "analysis/design_batch.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/ordered_pipeline.h"
#include "analysis/settings_error.h"
#include "calc/calculation_steps.h"
#include "calc/errors.h"

namespace firtree::analysis {

CheckedOutcome CheckOutcome(const RootInputs& inputs, const CalculationMode& mode) {
  CheckedOutcome checked;
  CalculationRecord record;
  checked.outcome = CalculateDesign(inputs, mode, &record);
  checked.broken = BrokenRootConditionSet(inputs, record);
  return checked;
}

void CalculateAll(std::span<const RootInputs> designs, std::span<DesignOutcome> outcomes,
                  const CalculationMode& mode) {
  constexpr std::size_t kLanes = firtree::detail::kCalculationLanes;
  std::array<RootStresses, kLanes> stresses;
  std::size_t i = 0;
  for (; i + kLanes <= designs.size(); i += kLanes) {
    if (firtree::detail::CalculateTogether(designs.subspan(i).first<kLanes>(), stresses, mode)) {
      for (std::size_t k = 0; k < kLanes; ++k) outcomes[i + k] = DesignOutcome{stresses[k]};
    } else {
      for (std::size_t k = 0; k < kLanes; ++k)
        outcomes[i + k] = CalculateDesign(designs[i + k], mode);
    }
  }
  for (; i < designs.size(); ++i) outcomes[i] = CalculateDesign(designs[i], mode);
}

std::string StepQuantityText(int step) {
  if (step < 1 || step > kCalculationSteps) return {};
  return " at step " + std::to_string(step) + " (" +
         std::string(kCalculationStepTable[static_cast<std::size_t>(step - 1)].quantity) + ")";
}

std::string CalculationFailureText(FailureKind failure, int step) {
  return std::string(FailureKindMessage(failure)) + StepQuantityText(step);
}

void ValidateJobs(unsigned jobs) {
  if (jobs > kMaxJobs) {
    throw SettingsError::Outside(Setting::kJobs, jobs, 1, kMaxJobs);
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
  // firtree::detail::kCalculationLanes.
  constexpr std::size_t kGroupsPerChunk = 4096 / firtree::detail::kCalculationLanes;
  const std::size_t groups = (designs.size() + firtree::detail::kCalculationLanes - 1) /
                             firtree::detail::kCalculationLanes;
  ForEachIndex(
      jobs, groups, kGroupsPerChunk,
      [&](std::size_t group, const CalculationMode& mode) {
        const std::size_t begin = group * firtree::detail::kCalculationLanes;
        const std::size_t count =
            std::min(firtree::detail::kCalculationLanes, designs.size() - begin);
        CalculateAll(designs.subspan(begin, count), outcomes.subspan(begin, count), mode);
      },
      [&](std::size_t begin, std::size_t end) {
        return std::min(end * firtree::detail::kCalculationLanes, designs.size()) -
               begin * firtree::detail::kCalculationLanes;
      });
}

void CheckMany(std::span<const RootInputs> designs, std::span<CheckedOutcome> outcomes,
               unsigned jobs) {
  if (designs.size() != outcomes.size()) {
    throw std::invalid_argument("CheckMany: designs and outcomes differ in size");
  }
  constexpr std::size_t kPerChunk = 4096;
  ForEachIndex(
      jobs, designs.size(), kPerChunk,
      [&](std::size_t i, const CalculationMode& mode) {
        outcomes[i] = CheckOutcome(designs[i], mode);
      },
      [](std::size_t begin, std::size_t end) { return end - begin; });
}

}  // namespace firtree::analysis
