#include "calc/root_stresses.h"

#include <array>
#include <cmath>

#include "calc/errors.h"
#include "calc/sine_cosine.h"

namespace firtree {

void ThrowOverflow() { throw EOverflow(); }

namespace {

using X = Extended;

// The extended values nearest to pi (significand C90FDAA22168C235) and to 0.2
// (significand CCCCCCCCCCCCCCCD); the compiler rounds these literals to nearest.
constexpr X kPi = 3.14159265358979323846264338327950288L;
constexpr X kFifth = 0.2L;

inline X ArcTangent(X y, X x) { return atan2l(y, x); }

// How Evaluate meets a failing operation. A division fails for a zero
// divisor, the invalid operation when the dividend is zero too; a stored
// result fails when its rounding to double lies beyond the double range.
//
// Throwing: the failure's exception, at once.
struct Throwing {
  [[noreturn]] static void FailZeroDivisor(X dividend) {
    if (dividend == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  X Divide(X dividend, X divisor) {
    if (divisor == 0) [[unlikely]]
      FailZeroDivisor(dividend);
    return dividend / divisor;
  }
  double Store(X value) { return StoreAsDouble(value); }
  void CompleteStep() {}
};

// Flagging: the first failure is noted and the steps run on over whatever the
// failing operation gave (an infinity or a NaN, every exception masked), so
// nothing later can hide it. kCounting also counts the completed steps, to
// tell at which step the failure came; without, only its kind is known.
template <bool kCounting>
struct Flagging {
  CalculationFailure failure = CalculationFailure::kNone;
  int failedStep = 0;
  int completedSteps = 0;

  [[gnu::noinline, gnu::cold]] void Fail(CalculationFailure what) {
    if (failure != CalculationFailure::kNone) return;
    failure = what;
    failedStep = completedSteps + 1;
  }
  X Divide(X dividend, X divisor) {
    if (divisor == 0) [[unlikely]]
      Fail(dividend == 0 ? CalculationFailure::kInvalidOp : CalculationFailure::kZeroDivide);
    return dividend / divisor;
  }
  double Store(X value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored)) [[unlikely]]
      Fail(CalculationFailure::kOverflow);
    return stored;
  }
  void CompleteStep() {
    if constexpr (kCounting) ++completedSteps;
  }
};

// An operand reads its input's double at each use rather than holding 23
// extended values, which would not fit the eight x87 registers.
struct Operand {
  const double& value;
  operator X() const { return value; }
};

// The 34 steps. Checks meets the failing operations (Throwing or Flagging).
// With kRecording, each step's value goes into the record as it is stored and
// completedSteps counts it, so a failure leaves the record at the step that
// failed; without, nothing but the stresses is kept.
template <class Checks, bool kRecording>
RootStresses Evaluate(const RootInputs& in, CalculationRecord* record, Checks& checks) {
  // Every input enters each operation exactly, as an extended operand.
  auto input = [&](double RootInputs::*member) { return Operand{in.*member}; };
  const auto Rho = input(&RootInputs::Rho), n = input(&RootInputs::n), Cl = input(&RootInputs::Cl),
             Cb = input(&RootInputs::Cb), Cp = input(&RootInputs::Cp), Zl = input(&RootInputs::Zl),
             Nz = input(&RootInputs::Nz), Pu = input(&RootInputs::Pu), B2 = input(&RootInputs::B2),
             a = input(&RootInputs::a), Rk = input(&RootInputs::Rk),
             Alpha = input(&RootInputs::Alpha), S = input(&RootInputs::S),
             d = input(&RootInputs::d), L = input(&RootInputs::L), L1 = input(&RootInputs::L1),
             e1 = input(&RootInputs::e1), e2 = input(&RootInputs::e2), R = input(&RootInputs::R),
             r = input(&RootInputs::r), Gap = input(&RootInputs::Gap), Ll = input(&RootInputs::Ll),
             t = input(&RootInputs::t);
  const X pi(kPi);

  // The half-angle argument, its sine and its cosine: the same cosine in steps
  // 21, 22 and 27.
  const X h = ((Alpha / 2) * pi) / 180;
  const auto trigH = SineAndCosine(h);
  const X cosH = trigH.cosine;

  // Each step's result is stored as a double (steps 15 and 21 stay extended);
  // a step counts as completed once its result is stored. (record is used
  // only when recording; a default capture keeps clang from warning otherwise.)
  auto stored = [&](X value) {
    const double result = checks.Store(value);
    checks.CompleteStep();
    if constexpr (kRecording) record->values[record->completedSteps++] = result;
    return result;
  };
  auto kept = [&](X value) {
    checks.CompleteStep();
    if constexpr (kRecording) record->values[record->completedSteps++] = value;
    return value;
  };
  auto Divide = [&](X dividend, X divisor) { return checks.Divide(dividend, divisor); };

  RootStresses s;
  const double AngularSpeed = stored((pi * n) / 30);                                // 1
  const double RotationFactor = stored((Rho * X(AngularSpeed)) * X(AngularSpeed));  // 2
  const double CentreRadius = stored(Rk - L1);                                      // 3
  const double UpperArea = stored((t * L) + (((a + t) * X(0.5)) * (L1 - L)));       // 4
  const double UpperForce =                                                         // 5
      stored(((X(RotationFactor) * X(UpperArea)) * B2) * X(CentreRadius));
  const double SectionForce = stored(((Cl + Cb) + Cp) + X(UpperForce));        // 6
  s.SectionTension = stored(Divide(X(SectionForce), B2 * a));                  // 7
  const double SectionModulus = stored(((B2 * a) * a) / 6);                    // 8
  s.SectionBending = stored(Divide(((Ll / 2) + L1) * Pu, X(SectionModulus)));  // 9
  s.SectionTotal = stored(X(s.SectionBending) + X(s.SectionTension));          // 10
  const double ToothModulus = stored(((B2 * e1) * e1) / 6);                    // 11
  const double BearingWidth = stored(((d - R) - r) - Gap);                     // 12
  const double BendingArm = stored(((X(BearingWidth) / 2) + R) + Gap);         // 13
  const double ThicknessDifference = stored(e1 - e2);                          // 14
  // 15: the quotient is rounded first, so a zero difference fails here even
  // though the arctangent of an unbounded quotient would exist.
  const X ToothAngle = kept((ArcTangent(Divide(d, X(ThicknessDifference)), X(1)) * 180) / pi);
  double ToothAngleTangent;
  {  // 16: the sine and the cosine come from one reduction of w.
    const auto trigW = SineAndCosine((ToothAngle * pi) / 180);
    ToothAngleTangent = stored(Divide(trigW.sine, trigW.cosine));
  }
  const double ShearOffset = stored(Divide(Gap + R, X(ToothAngleTangent)));          // 17
  const double ShearWidth = stored(e1 - X(ShearOffset));                             // 18
  const double ToothArea = stored((e1 - (X(0.5) * X(ThicknessDifference))) * d);     // 19
  const double ToothedLength = stored(((Nz - 1) * S) + e1);                          // 20
  const X ToothedHeight = kept(cosH * X(ToothedLength));                             // 21
  const double HalfAngleTangent = stored(Divide(trigH.sine, cosH));                  // 22
  const double BaseWidth = stored(a - ((ToothedHeight * 2) * X(HalfAngleTangent)));  // 23
  const double RootArea = stored(                                                    // 24
      ((((ToothedHeight * X(0.5)) * (X(BaseWidth) + a)) + X(UpperArea)) +
       ((2 * X(ToothArea)) * (Nz - 1))) +
      ((2 * d) * e1));
  const double RootForce = stored(Divide(  // 25
      ((((X(RotationFactor) * X(RootArea)) * 2) * pi) * X(CentreRadius)) * X(CentreRadius), Zl));
  const double TeethForce = stored(((Cl + Cb) + Cp) + X(RootForce));         // 26
  const double ToothForce = stored(Divide(X(TeethForce), (cosH * 2) * Nz));  // 27
  const double ToothMoment = stored(X(ToothForce) * X(BendingArm));          // 28
  s.ToothBending = stored(Divide(X(ToothMoment), X(ToothModulus)));          // 29
  s.ToothShear = stored(Divide(X(ToothForce), B2 * X(ShearWidth)));          // 30
  s.ToothCrushing = stored(Divide(X(ToothForce), B2 * X(BearingWidth)));     // 31
  s.FirstPairBending = stored((X(0.5) * Nz) * X(s.ToothBending));            // 32
  s.FirstPairShear = stored((kFifth * Nz) * X(s.ToothShear));                // 33
  s.FirstPairCrushing = stored((kFifth * Nz) * X(s.ToothCrushing));          // 34
  return s;
}

}  // namespace

RootStresses CalculateRootStresses(const RootInputs& in, CalculationRecord* record) {
  Throwing checks;
  if (record == nullptr) return Evaluate<Throwing, false>(in, nullptr, checks);
  *record = CalculationRecord{};
  record->stresses = Evaluate<Throwing, true>(in, record, checks);
  return record->stresses;
}

CalculationOutcome CalculateRootStressesOrFailure(const RootInputs& in) noexcept {
  CalculationOutcome outcome;
  Flagging<false> checks;
  outcome.stresses = Evaluate<Flagging<false>, false>(in, nullptr, checks);
  if (checks.failure == CalculationFailure::kNone) return outcome;
  // Only a failed design pays for counting the steps: the calculation again,
  // which fails the same way, as it keeps no state.
  Flagging<true> counting;
  Evaluate<Flagging<true>, false>(in, nullptr, counting);
  return {RootStresses{}, counting.failure, counting.failedStep};
}

}  // namespace firtree
