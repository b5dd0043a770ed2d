#include "calc/root_stresses.h"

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

// A division as the checked floating-point unit does it: a zero divisor is a
// failure, the invalid operation when the dividend is zero too.
[[noreturn]] void ThrowZeroDivisor(X dividend) {
  if (dividend == 0) throw EInvalidOp();
  throw EZeroDivide();
}

inline X Divide(X dividend, X divisor) {
  if (divisor == 0) [[unlikely]]
    ThrowZeroDivisor(dividend);
  return dividend / divisor;
}

// The 34 steps. With kRecording, each step's value goes into the record as it
// is stored and completedSteps counts it, so a failure leaves the record at
// the step that failed; without, nothing but the stresses is kept.
template <bool kRecording>
RootStresses Evaluate(const RootInputs& in, CalculationRecord* record) {
  // Every input enters each operation exactly, as an extended operand. An
  // Operand reads its double at each use rather than holding 23 extended
  // values, which would not fit the eight x87 registers.
  struct Operand {
    const double& value;
    operator X() const { return value; }
  };
  const Operand Rho{in.Rho}, n{in.n}, Cl{in.Cl}, Cb{in.Cb}, Cp{in.Cp}, Zl{in.Zl}, Nz{in.Nz},
      Pu{in.Pu}, B2{in.B2}, a{in.a}, Rk{in.Rk}, Alpha{in.Alpha}, S{in.S}, d{in.d}, L{in.L},
      L1{in.L1}, e1{in.e1}, e2{in.e2}, R{in.R}, r{in.r}, Gap{in.Gap}, Ll{in.Ll}, t{in.t};
  const X pi = kPi;

  // The half-angle argument, its sine and its cosine: the same cosine in steps
  // 21, 22 and 27.
  const X h = ((Alpha / 2) * pi) / 180;
  const SineCosine trigH = SineAndCosine(h);
  const X cosH = trigH.cosine;

  // Each step's result is stored as a double (steps 15 and 21 stay extended);
  // a step counts as completed once its result is stored. (record is used
  // only when recording; a default capture keeps clang from warning otherwise.)
  auto stored = [&](X value) {
    const double result = StoreAsDouble(value);
    if constexpr (kRecording) record->values[record->completedSteps++] = result;
    return result;
  };
  auto kept = [&](X value) {
    if constexpr (kRecording) record->values[record->completedSteps++] = value;
    return value;
  };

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
  const X ToothAngle = kept((atan2l(Divide(d, X(ThicknessDifference)), X(1)) * 180) / pi);
  double ToothAngleTangent;
  {  // 16: the sine and the cosine come from one reduction of w.
    const SineCosine trigW = SineAndCosine((ToothAngle * pi) / 180);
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
  if (record == nullptr) return Evaluate<false>(in, nullptr);
  *record = CalculationRecord{};
  record->stresses = Evaluate<true>(in, record);
  return record->stresses;
}

}  // namespace firtree
