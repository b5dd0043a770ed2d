// The floating-point mode the calculation is written for, held by a scope.
//
// The x87 unit computes with a 64-bit significand, rounds to nearest and has
// every exception masked (the calculation detects its failures itself, so
// nothing may trap). A CalculationMode sets that for its lifetime and puts the
// thread's own mode back, flags cleared, on the way out: a worker thread holds
// one for its whole life; a caller's mode is never left changed.
#pragma once

#include <fpu_control.h>
#include <xmmintrin.h>

#include "analysis/design_batch.h"

namespace firtree::analysis {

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
  // 0x37F: all six exceptions masked, 64-bit significand, round to nearest.
  static constexpr fpu_control_t kWorking = _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                                            _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM |
                                            _FPU_EXTENDED | _FPU_RC_NEAREST;
  static constexpr unsigned kSseFlags = 0x3F;  // the six sticky exception flags
  fpu_control_t saved_;
  bool changed_;
};

// CalculateDesign without setting the mode: for a thread that holds a
// CalculationMode already (a worker calculating thousands of designs).
DesignOutcome CalculateInCurrentMode(const RootInputs& inputs);

}  // namespace firtree::analysis
