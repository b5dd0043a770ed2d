// The floating-point mode the calculation and the number texts are written
// for, held by a scope.
//
// The x87 unit computes with a 64-bit significand, rounds to nearest and has
// every exception masked: the calculation detects its failures itself, so
// nothing may trap. A FloatingPointMode sets that for its lifetime when the
// caller's mode differs in the bits that matter, and puts the caller's mode
// back on every way out. Only the x87 control word is saved: nothing here
// changes the SSE unit's control bits. (fegetenv/fesetenv, i.e.
// fnstenv/fldenv, would cost several times a whole number conversion.)
#pragma once

#include <fpu_control.h>
#include <xmmintrin.h>

namespace firtree {

// Fields of the x87 control word: bits 0-5 mask the six exceptions (0x3F),
// bits 8-9 set the precision (0x300: 11 is the 64-bit significand), bits
// 10-11 the rounding (0xC00: 00 is to nearest). Bit 6 is reserved (it reads as
// 1, so the usual word is 0x37F) and bit 12 has no effect on x86-64.
inline constexpr fpu_control_t kX87ExceptionMasks = 0x3F;
inline constexpr fpu_control_t kX87PrecisionAndRounding = 0x300 | 0xC00;  // = 0xF00

// The control word the calculation computes under: every exception masked,
// 64-bit significand, round to nearest (0x33F).
inline constexpr fpu_control_t kWorkingControlWord = _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                                                     _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM |
                                                     _FPU_EXTENDED | _FPU_RC_NEAREST;
static_assert((kWorkingControlWord & kX87ExceptionMasks) == kX87ExceptionMasks);
static_assert((kWorkingControlWord & kX87PrecisionAndRounding) == 0x300);

// Bits 0-5 of MXCSR are the SSE unit's six sticky exception flags.
inline constexpr unsigned kSseExceptionFlags = 0x3F;

// Runs the enclosed arithmetic under kWorkingControlWord whenever the caller's
// control word differs from it in the bits of kNeeded.
//
// kAlwaysClear: the status flags of both the x87 and the SSE unit are left
// cleared even when the caller's mode was kept, so no flag raised here can
// trip a caller whose traps are unmasked. Otherwise only a changed mode is
// put back with the x87 flags cleared.
template <fpu_control_t kNeeded, bool kAlwaysClear>
class FloatingPointMode {
 public:
  FloatingPointMode() {
    _FPU_GETCW(savedControlWord_);
    changed_ = (savedControlWord_ & kNeeded) != (kWorkingControlWord & kNeeded);
    if (changed_) {
      fpu_control_t working = kWorkingControlWord;
      _FPU_SETCW(working);
    }
  }
  ~FloatingPointMode() {
    if (kAlwaysClear || changed_) __asm__ volatile("fnclex");
    if (changed_) _FPU_SETCW(savedControlWord_);
    if constexpr (kAlwaysClear) {
      const unsigned sse = _mm_getcsr();
      if ((sse & kSseExceptionFlags) != 0) _mm_setcsr(sse & ~kSseExceptionFlags);
    }
  }
  FloatingPointMode(const FloatingPointMode&) = delete;
  FloatingPointMode& operator=(const FloatingPointMode&) = delete;

 private:
  fpu_control_t savedControlWord_;
  bool changed_;
};

// The whole calculation, and the reading of a number text: they may overflow,
// divide by zero and lose precision, so they need every exception masked as
// well as 64-bit precision and rounding to nearest (0x3F | 0xF00 = 0xF3F), and
// they leave every flag cleared. A worker thread holds one for its whole life.
using CalculationMode = FloatingPointMode<kX87ExceptionMasks | kX87PrecisionAndRounding, true>;

// Writing a number text only ever raises the inexact flag, so it runs under
// the caller's mode whenever that already computes at 64-bit precision, rounds
// to nearest and keeps inexact silent (the program's own mode does).
using FormattingMode = FloatingPointMode<kX87PrecisionAndRounding | _FPU_MASK_PM, false>;

}  // namespace firtree
