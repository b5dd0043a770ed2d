#include "calc/root_stresses.h"

#include <cmath>

#include "calc/errors.h"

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
  if (divisor == 0) [[unlikely]] ThrowZeroDivisor(dividend);
  return dividend / divisor;
}

// Sine and cosine give exactly 0 from a magnitude of 2^63 on, where the
// extended unit gives up reducing the argument. glibc would reduce it
// properly, so that range needs its own branch.
constexpr X kTrigLimit = 0x1p63L;
X Sine(X x) { return std::fabs(x) >= kTrigLimit ? X(0) : sinl(x); }
X Cosine(X x) { return std::fabs(x) >= kTrigLimit ? X(0) : cosl(x); }

// The 34 steps; `step` counts those completed, for the record of a failure.
RootStresses Evaluate(const RootInputs& in, CalculationRecord& rec, int& step) {
  RootIntermediates& q = rec.intermediates;
  RootStresses& s = rec.stresses;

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

  // The half-angle argument and its cosine, the same value in steps 21, 22, 27.
  const X h = ((Alpha / 2) * pi) / 180;
  const X cosH = Cosine(h);

  // Each step's result is stored as a double (steps 15 and 21 stay extended);
  // a step counts as completed once its result is stored.
  auto stored = [&step](X value) {
    const double result = StoreAsDouble(value);
    ++step;
    return result;
  };
  auto kept = [&step](X value) {
    ++step;
    return value;
  };

  q.AngularSpeed = stored((pi * n) / 30);                                              // 1
  q.RotationFactor = stored((Rho * X(q.AngularSpeed)) * X(q.AngularSpeed));            // 2
  q.CentreRadius = stored(Rk - L1);                                                    // 3
  q.UpperArea = stored((t * L) + (((a + t) * X(0.5)) * (L1 - L)));                     // 4
  q.UpperForce =                                                                       // 5
      stored(((X(q.RotationFactor) * X(q.UpperArea)) * B2) * X(q.CentreRadius));
  q.SectionForce = stored(((Cl + Cb) + Cp) + X(q.UpperForce));                         // 6
  s.SectionTension = stored(Divide(X(q.SectionForce), B2 * a));                        // 7
  q.SectionModulus = stored(((B2 * a) * a) / 6);                                       // 8
  s.SectionBending = stored(Divide(((Ll / 2) + L1) * Pu, X(q.SectionModulus)));        // 9
  s.SectionTotal = stored(X(s.SectionBending) + X(s.SectionTension));                  // 10
  q.ToothModulus = stored(((B2 * e1) * e1) / 6);                                       // 11
  q.BearingWidth = stored(((d - R) - r) - Gap);                                        // 12
  q.BendingArm = stored(((X(q.BearingWidth) / 2) + R) + Gap);                          // 13
  q.ThicknessDifference = stored(e1 - e2);                                             // 14
  // 15: the quotient is rounded first, so a zero difference fails here even
  // though the arctangent of an unbounded quotient would exist.
  q.ToothAngle = kept((atan2l(Divide(d, X(q.ThicknessDifference)), X(1)) * 180) / pi);
  {  // 16: the sine is taken first and held while the cosine is computed.
    const X w = (q.ToothAngle * pi) / 180;
    const X sine = Sine(w);
    const X cosine = Cosine(w);
    q.ToothAngleTangent = stored(Divide(sine, cosine));
  }
  q.ShearOffset = stored(Divide(Gap + R, X(q.ToothAngleTangent)));                     // 17
  q.ShearWidth = stored(e1 - X(q.ShearOffset));                                        // 18
  q.ToothArea = stored((e1 - (X(0.5) * X(q.ThicknessDifference))) * d);                // 19
  q.ToothedLength = stored(((Nz - 1) * S) + e1);                                       // 20
  q.ToothedHeight = kept(cosH * X(q.ToothedLength));                                   // 21
  {  // 22: as in 16, the sine first.
    const X sine = Sine(h);
    q.HalfAngleTangent = stored(Divide(sine, cosH));
  }
  q.BaseWidth = stored(a - ((q.ToothedHeight * 2) * X(q.HalfAngleTangent)));           // 23
  q.RootArea = stored(                                                                 // 24
      ((((q.ToothedHeight * X(0.5)) * (X(q.BaseWidth) + a)) + X(q.UpperArea)) +
       ((2 * X(q.ToothArea)) * (Nz - 1))) +
      ((2 * d) * e1));
  q.RootForce = stored(Divide(                                                         // 25
      ((((X(q.RotationFactor) * X(q.RootArea)) * 2) * pi) * X(q.CentreRadius)) *
          X(q.CentreRadius),
      Zl));
  q.TeethForce = stored(((Cl + Cb) + Cp) + X(q.RootForce));                            // 26
  q.ToothForce = stored(Divide(X(q.TeethForce), (cosH * 2) * Nz));                     // 27
  q.ToothMoment = stored(X(q.ToothForce) * X(q.BendingArm));                           // 28
  s.ToothBending = stored(Divide(X(q.ToothMoment), X(q.ToothModulus)));                // 29
  s.ToothShear = stored(Divide(X(q.ToothForce), B2 * X(q.ShearWidth)));                // 30
  s.ToothCrushing = stored(Divide(X(q.ToothForce), B2 * X(q.BearingWidth)));           // 31
  s.FirstPairBending = stored((X(0.5) * Nz) * X(s.ToothBending));                      // 32
  s.FirstPairShear = stored((kFifth * Nz) * X(s.ToothShear));                          // 33
  s.FirstPairCrushing = stored((kFifth * Nz) * X(s.ToothCrushing));                    // 34

  return s;
}

}  // namespace

RootStresses CalculateRootStresses(const RootInputs& in, CalculationRecord* record) {
  CalculationRecord local;
  CalculationRecord& rec = record != nullptr ? (*record = CalculationRecord{}) : local;
  int step = 0;
  try {
    const RootStresses s = Evaluate(in, rec, step);
    rec.completedSteps = step;
    return s;
  } catch (...) {
    rec.completedSteps = step;
    throw;
  }
}

}  // namespace firtree
