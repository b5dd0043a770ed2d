#include "analysis/design_batch.h"

#include <fpu_control.h>
#include <xmmintrin.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "calc/errors.h"

namespace firtree::analysis {

namespace {

// The x87 mode the calculation is written for: 64-bit significand, rounding
// to nearest, every exception masked (the calculation detects its failures
// itself, so nothing may trap). Set for the duration of a scope and put back,
// flags cleared, on the way out: a thread's caller never sees it changed.
class CalculationMode {
 public:
  CalculationMode() {
    _FPU_GETCW(saved_);
    changed_ = saved_ != kWorking;
    if (changed_) {
      fpu_control_t working = kWorking;
      _FPU_SETCW(working);
    }
  }
  ~CalculationMode() {
    __asm__ volatile("fnclex");
    if (changed_) _FPU_SETCW(saved_);
    const unsigned sse = _mm_getcsr();
    if ((sse & kSseFlags) != 0) _mm_setcsr(sse & ~kSseFlags);
  }
  CalculationMode(const CalculationMode&) = delete;
  CalculationMode& operator=(const CalculationMode&) = delete;

 private:
  static constexpr fpu_control_t kWorking = _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                                            _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM |
                                            _FPU_EXTENDED | _FPU_RC_NEAREST;
  static constexpr unsigned kSseFlags = 0x3F;  // the six sticky exception flags
  fpu_control_t saved_;
  bool changed_;
};

// The calculation under whatever mode the thread already has.
DesignOutcome Calculate(const RootInputs& inputs) {
  DesignOutcome outcome;
  CalculationRecord record;
  try {
    outcome.stresses = CalculateRootStresses(inputs, &record);
  } catch (const EZeroDivide&) {
    outcome.failure = Failure::kZeroDivide;
  } catch (const EInvalidOp&) {
    outcome.failure = Failure::kInvalidOp;
  } catch (const EOverflow&) {
    outcome.failure = Failure::kOverflow;
  }
  if (!outcome.Succeeded()) outcome.failedStep = static_cast<std::int8_t>(record.completedSteps + 1);
  return outcome;
}

}  // namespace

std::string_view FailureClassName(Failure failure) {
  switch (failure) {
    case Failure::kNone: return "";
    case Failure::kConvertError: return "EConvertError";
    case Failure::kZeroDivide: return "EZeroDivide";
    case Failure::kInvalidOp: return "EInvalidOp";
    case Failure::kOverflow: return "EOverflow";
  }
  return "";
}

std::string_view CalculationFailureMessage(Failure failure) {
  switch (failure) {
    case Failure::kZeroDivide: return "Floating point division by zero";
    case Failure::kInvalidOp: return "Invalid floating point operation";
    case Failure::kOverflow: return "Floating point overflow";
    case Failure::kNone:
    case Failure::kConvertError: return "";
  }
  return "";
}

DesignOutcome CalculateDesign(const RootInputs& inputs) {
  const CalculationMode mode;
  return Calculate(inputs);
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
  const std::size_t count = designs.size();
  const std::size_t threads = std::min<std::size_t>(ResolveJobs(jobs), std::max<std::size_t>(count, 1));
  auto work = [&](std::size_t begin, std::size_t end) {
    const CalculationMode mode;
    for (std::size_t i = begin; i < end; ++i) outcomes[i] = Calculate(designs[i]);
  };
  if (threads <= 1) {
    work(0, count);
    return;
  }
  // Contiguous slices, one per thread; the calling thread takes the first.
  std::vector<std::jthread> workers;
  workers.reserve(threads - 1);
  const std::size_t slice = (count + threads - 1) / threads;
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t begin = std::min(count, t * slice);
    const std::size_t end = std::min(count, begin + slice);
    workers.emplace_back(work, begin, end);
  }
  work(0, std::min(count, slice));
}

}  // namespace firtree::analysis
