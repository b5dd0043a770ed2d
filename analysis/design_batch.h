// Many designs at once: the calculation of each design, with its failure
// recorded instead of thrown, spread over worker threads. Every study and
// every many-design face of the program (CSV batches, sweeps, the Python
// module) calculates through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "analysis/root_conditions.h"
#include "calc/root_stresses.h"

namespace firtree::analysis {

// Which failure ended a design; kNone when it was calculated.
enum class Failure : std::uint8_t { kNone, kConvertError, kZeroDivide, kInvalidOp, kOverflow };

// What became of one design.
struct DesignOutcome {
  RootStresses stresses{};  // meaningful only when failure == kNone
  Failure failure = Failure::kNone;
  std::int8_t failedStep = 0;    // 1..34 for a calculation failure, else 0
  std::int8_t failedInput = -1;  // index into kInputFields for a conversion failure

  bool Succeeded() const { return failure == Failure::kNone; }
};

// The failure class name as users and scripts see it ("EZeroDivide", ...),
// "" for kNone.
std::string_view FailureClassName(Failure failure);

// The message of a calculation failure (kZeroDivide, kInvalidOp, kOverflow),
// exactly as the window shows it; "" for kNone. A conversion failure's
// message names the text and is made by the caller that has the text.
std::string_view CalculationFailureMessage(Failure failure);

// A calculation failure for people, with the step and the quantity it
// computes: "Floating point division by zero at step 29 (ToothBending)"; the
// message alone for a step outside 1..34.
std::string CalculationFailureText(Failure failure, int step);

// " at step 29 (ToothBending)", what CalculationFailureText adds to the
// message; "" for a step outside 1..34.
std::string StepQuantityText(int step);

// One design, never throwing. Sets the floating-point mode the calculation
// needs for its duration.
DesignOutcome CalculateDesign(const RootInputs& inputs);

// The most worker threads a caller may ask for.
inline constexpr unsigned kMaxJobs = 1024;

// SettingsError (kJobs) for more than kMaxJobs jobs; 0 asks for one per
// processor.
void ValidateJobs(unsigned jobs);

// The number of worker threads `jobs` asks for: jobs itself when it is
// positive, otherwise the number of online processors (at least 1).
unsigned ResolveJobs(unsigned jobs);

// One design's outcome and the root conditions it breaks (analysis/root_conditions.h),
// judged from its calculation's record as far as the calculation got.
struct CheckedOutcome {
  DesignOutcome outcome{};
  RootConditionSet broken = 0;
  bool IsRoot() const { return broken == 0; }
  // Calculated, and a root: its stresses are an answer.
  bool Holds() const { return outcome.Succeeded() && broken == 0; }
};

// CalculateDesign with the verdict, never throwing.
CheckedOutcome CheckOutcome(const RootInputs& inputs);

// outcomes[i] = CheckOutcome(designs[i]) for every i, on ResolveJobs(jobs)
// threads, as CalculateMany (the stresses are the same).
void CheckMany(std::span<const RootInputs> designs, std::span<CheckedOutcome> outcomes,
               unsigned jobs = 0);

// outcomes[i] = CalculateDesign(designs[i]) for every i, on ResolveJobs(jobs)
// threads. The result does not depend on the number of threads. The sizes
// must be equal (std::invalid_argument otherwise).
void CalculateMany(std::span<const RootInputs> designs, std::span<DesignOutcome> outcomes,
                   unsigned jobs = 0);

}  // namespace firtree::analysis
