#include "calc/root_stresses.h"

#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "calc/detail/tooth_angle_tangent.h"
#include "calc/errors.h"
#include "calc/sine_cosine.h"

namespace firtree {

namespace {

using X = Extended;

// The extended values nearest to pi (significand C90FDAA22168C235) and to 0.2
// (significand CCCCCCCCCCCCCCCD); the compiler rounds these literals to nearest.
constexpr X kPi = 3.14159265358979323846264338327950288L;
constexpr X kFifth = 0.2L;

inline X ArcTangent(X y, X x) { return atan2l(y, x); }

// The values of detail::kCalculationLanes designs, side by side. Every operation is
// the scalar one, lane by lane.
template <class T>
struct Lanes {
  static constexpr std::size_t kCount = detail::kCalculationLanes;
  std::array<T, kCount> v;

  Lanes() = default;
  explicit Lanes(X scalar) { v.fill(static_cast<T>(scalar)); }
  template <class U>
  explicit Lanes(const Lanes<U>& other) : Lanes(Map([&](std::size_t k) { return other.v[k]; })) {}

  // {f(0), f(1), ...}: written out, so that the lanes stay in registers.
  template <class F>
  static Lanes Map(const F& f) {
    return [&]<std::size_t... k>(std::index_sequence<k...>) {
      Lanes lanes;
      ((lanes.v[k] = static_cast<T>(f(k))), ...);
      return lanes;
    }
    (std::make_index_sequence<kCount>());
  }
};

using XLanes = Lanes<X>;
using DoubleLanes = Lanes<double>;

// Not every operator takes every mix of lanes and numbers in the steps.
#define FIRTREE_LANE_OPERATOR(op)                                                \
  [[maybe_unused]] inline XLanes operator op(const XLanes& a, const XLanes& b) { \
    return XLanes::Map([&](std::size_t k) { return a.v[k] op b.v[k]; });         \
  }                                                                              \
  [[maybe_unused]] inline XLanes operator op(const XLanes& a, X b) {             \
    return XLanes::Map([&](std::size_t k) { return a.v[k] op b; });              \
  }                                                                              \
  [[maybe_unused]] inline XLanes operator op(X a, const XLanes& b) {             \
    return XLanes::Map([&](std::size_t k) { return a op b.v[k]; });              \
  }
FIRTREE_LANE_OPERATOR(+)
FIRTREE_LANE_OPERATOR(-)
FIRTREE_LANE_OPERATOR(*)
FIRTREE_LANE_OPERATOR(/)
#undef FIRTREE_LANE_OPERATOR

struct SineCosineLanes {
  XLanes sine, cosine;
};

using firtree::SineAndCosine;
inline SineCosineLanes SineAndCosine(const XLanes& x) {
  SineCosineLanes result;
  for (std::size_t k = 0; k < XLanes::kCount; ++k) {
    const SineCosine one = SineAndCosine(x.v[k]);
    result.sine.v[k] = one.sine;
    result.cosine.v[k] = one.cosine;
  }
  return result;
}

// How Evaluate meets a failing operation. A division fails for a zero
// divisor, the invalid operation when the dividend is zero too; a stored
// result fails when its rounding to double lies beyond the double range.
//
// Flagging: the first failure is noted with its step, and the steps run on
// over whatever the failing operation gave (an infinity or a NaN, every
// exception masked), so nothing later can hide it.
struct Flagging {
  FailureKind failure = FailureKind::kNone;
  int failedStep = 0;
  int completedSteps = 0;

  [[gnu::noinline, gnu::cold]] void Fail(FailureKind what) {
    if (failure != FailureKind::kNone) return;
    failure = what;
    failedStep = completedSteps + 1;
  }
  X Divide(X dividend, X divisor) {
    if (divisor == 0) [[unlikely]]
      Fail(dividend == 0 ? FailureKind::kInvalidOp : FailureKind::kZeroDivide);
    return dividend / divisor;
  }
  double Store(X value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored)) [[unlikely]]
      Fail(FailureKind::kOverflow);
    return stored;
  }
  void CompleteStep() { ++completedSteps; }
};

// Flagging for designs side by side: whether any of them failed. Which one,
// how and at what step, the designs tell when calculated alone.
struct LanesFlagging {
  bool failed = false;

  X Divide(X dividend, X divisor) {
    if (divisor == 0) [[unlikely]]
      failed = true;
    return dividend / divisor;
  }

  XLanes Divide(const XLanes& dividend, const XLanes& divisor) {
    return XLanes::Map([&](std::size_t k) {
      if (divisor.v[k] == 0) [[unlikely]]
        failed = true;
      return dividend.v[k] / divisor.v[k];
    });
  }
  DoubleLanes Store(const XLanes& value) {
    return DoubleLanes::Map([&](std::size_t k) {
      const double stored = static_cast<double>(value.v[k]);
      if (std::isinf(stored)) [[unlikely]]
        failed = true;
      return stored;
    });
  }
  void CompleteStep() {}
};

// What Evaluate computes over: one design, or detail::kCalculationLanes designs side
// by side.
struct OneDesign {
  using Inputs = RootInputs;
  using Value = X;
  using Double = double;
  using Stresses = RootStresses;
  // An Operand reads its double at each use rather than holding 23 extended
  // values, which would not fit the eight x87 registers.
  struct Operand {
    const double& value;
    operator Value() const { return value; }
  };
  static Operand Input(const Inputs& in, double RootInputs::*member) { return {in.*member}; }
};

struct DesignLanes {
  using Inputs = std::span<const RootInputs, detail::kCalculationLanes>;
  using Value = XLanes;
  using Double = DoubleLanes;
  struct Stresses {
    Double SectionTension, SectionBending, SectionTotal, ToothBending, ToothShear, ToothCrushing,
        FirstPairBending, FirstPairShear, FirstPairCrushing;
  };
  struct Operand {
    const RootInputs* in;
    double RootInputs::*member;
    operator Value() const {
      return Value::Map([&](std::size_t k) { return X(in[k].*member); });
    }
  };
  static Operand Input(const Inputs& in, double RootInputs::*member) { return {in.data(), member}; }
};

// Step 16's value before its rounding to double, from step 15's quotient q,
// through the arctangent (step 15's value) and one sine and cosine: the long
// road, the same operations as the steps themselves.
template <class Checks>
X TangentTheLongWay(X q, Checks& checks) {
  const X toothAngle = (ArcTangent(q, X(1)) * 180) / kPi;
  const SineCosine trig = SineAndCosine((toothAngle * kPi) / 180);
  return checks.Divide(trig.sine, trig.cosine);
}

// The same value, or q itself where both round to the same double
// (detail::TangentIsQuotient): the short road.
template <class Checks>
X TangentOfQuotient(X q, Checks& checks) {
  if (detail::TangentIsQuotient(q)) [[likely]]
    return q;
  return TangentTheLongWay(q, checks);
}
template <class Checks>
XLanes TangentOfQuotient(const XLanes& q, Checks& checks) {
  return XLanes::Map([&](std::size_t k) { return TangentOfQuotient(q.v[k], checks); });
}

// The 34 steps, over one design or several side by side (Designs). Checks
// meets the failing operations (Flagging or LanesFlagging).
// With kRecording, each step's value goes into the record as it is stored and
// completedSteps counts it, so a failure leaves the record at the step that
// failed; without, nothing but the stresses is kept. Without a record, steps
// 15 and 16 take the short road where it gives the long road's bits, unless
// kLongTangent asks for the long road everywhere.
template <class Designs, class Checks, bool kRecording, bool kLongTangent = false>
typename Designs::Stresses Evaluate(const typename Designs::Inputs& in, CalculationRecord* record,
                                    Checks& checks) {
  using X = typename Designs::Value;
  using Stored = typename Designs::Double;
  // Every input enters each operation exactly, as an extended operand.
  auto input = [&](double RootInputs::*member) { return Designs::Input(in, member); };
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
    const Stored result = checks.Store(value);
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

  typename Designs::Stresses s;
  const Stored AngularSpeed = stored((pi * n) / 30);                                // 1
  const Stored RotationFactor = stored((Rho * X(AngularSpeed)) * X(AngularSpeed));  // 2
  const Stored CentreRadius = stored(Rk - L1);                                      // 3
  const Stored UpperArea = stored((t * L) + (((a + t) * X(0.5)) * (L1 - L)));       // 4
  const Stored UpperForce =                                                         // 5
      stored(((X(RotationFactor) * X(UpperArea)) * B2) * X(CentreRadius));
  const Stored SectionForce = stored(((Cl + Cb) + Cp) + X(UpperForce));        // 6
  s.SectionTension = stored(Divide(X(SectionForce), B2 * a));                  // 7
  const Stored SectionModulus = stored(((B2 * a) * a) / 6);                    // 8
  s.SectionBending = stored(Divide(((Ll / 2) + L1) * Pu, X(SectionModulus)));  // 9
  s.SectionTotal = stored(X(s.SectionBending) + X(s.SectionTension));          // 10
  const Stored ToothModulus = stored(((B2 * e1) * e1) / 6);                    // 11
  const Stored BearingWidth = stored(((d - R) - r) - Gap);                     // 12
  const Stored BendingArm = stored(((X(BearingWidth) / 2) + R) + Gap);         // 13
  const Stored ThicknessDifference = stored(e1 - e2);                          // 14
  // 15: the quotient is rounded first, so a zero difference fails here even
  // though the arctangent of an unbounded quotient would exist.
  Stored ToothAngleTangent;
  if constexpr (kRecording) {
    const X ToothAngle = kept((ArcTangent(Divide(d, X(ThicknessDifference)), X(1)) * 180) / pi);
    // 16: the sine and the cosine come from one reduction of w.
    const auto trigW = SineAndCosine((ToothAngle * pi) / 180);
    ToothAngleTangent = stored(Divide(trigW.sine, trigW.cosine));
  } else {
    // Nothing later reads the angle itself, only its tangent.
    const X quotient = Divide(d, X(ThicknessDifference));
    checks.CompleteStep();
    if constexpr (kLongTangent) {
      ToothAngleTangent = stored(TangentTheLongWay(quotient, checks));
    } else {
      ToothAngleTangent = stored(TangentOfQuotient(quotient, checks));
    }
  }
  const Stored ShearOffset = stored(Divide(Gap + R, X(ToothAngleTangent)));          // 17
  const Stored ShearWidth = stored(e1 - X(ShearOffset));                             // 18
  const Stored ToothArea = stored((e1 - (X(0.5) * X(ThicknessDifference))) * d);     // 19
  const Stored ToothedLength = stored(((Nz - 1) * S) + e1);                          // 20
  const X ToothedHeight = kept(cosH * X(ToothedLength));                             // 21
  const Stored HalfAngleTangent = stored(Divide(trigH.sine, cosH));                  // 22
  const Stored BaseWidth = stored(a - ((ToothedHeight * 2) * X(HalfAngleTangent)));  // 23
  const Stored RootArea = stored(                                                    // 24
      ((((ToothedHeight * X(0.5)) * (X(BaseWidth) + a)) + X(UpperArea)) +
       ((2 * X(ToothArea)) * (Nz - 1))) +
      ((2 * d) * e1));
  const Stored RootForce = stored(Divide(  // 25
      ((((X(RotationFactor) * X(RootArea)) * 2) * pi) * X(CentreRadius)) * X(CentreRadius), Zl));
  const Stored TeethForce = stored(((Cl + Cb) + Cp) + X(RootForce));         // 26
  const Stored ToothForce = stored(Divide(X(TeethForce), (cosH * 2) * Nz));  // 27
  const Stored ToothMoment = stored(X(ToothForce) * X(BendingArm));          // 28
  s.ToothBending = stored(Divide(X(ToothMoment), X(ToothModulus)));          // 29
  s.ToothShear = stored(Divide(X(ToothForce), B2 * X(ShearWidth)));          // 30
  s.ToothCrushing = stored(Divide(X(ToothForce), B2 * X(BearingWidth)));     // 31
  s.FirstPairBending = stored((X(0.5) * Nz) * X(s.ToothBending));            // 32
  s.FirstPairShear = stored((kFifth * Nz) * X(s.ToothShear));                // 33
  s.FirstPairCrushing = stored((kFifth * Nz) * X(s.ToothCrushing));          // 34
  return s;
}

}  // namespace

DesignOutcome CalculateDesign(const RootInputs& in, const CalculationMode& /*mode*/,
                              CalculationRecord* record) noexcept {
  Flagging checks;
  DesignOutcome outcome;
  if (record == nullptr) {
    outcome.stresses = Evaluate<OneDesign, Flagging, false>(in, nullptr, checks);
  } else {
    *record = CalculationRecord{};
    outcome.stresses = Evaluate<OneDesign, Flagging, true>(in, record, checks);
  }
  if (checks.failure == FailureKind::kNone) [[likely]] {
    if (record != nullptr) record->stresses = outcome.stresses;
    return outcome;
  }
  if (record != nullptr) {
    // The steps ran on over the failure; the record keeps those before it.
    record->completedSteps = checks.failedStep - 1;
    for (auto i = static_cast<std::size_t>(record->completedSteps); i < kCalculationSteps; ++i) {
      record->values[i] = 0;
    }
  }
  return {RootStresses{}, checks.failure, static_cast<std::int8_t>(checks.failedStep), -1};
}

RootStresses CalculateRootStresses(const RootInputs& in, CalculationRecord* record) {
  const CalculationMode mode;
  const DesignOutcome outcome = CalculateDesign(in, mode, record);
  if (!outcome.Succeeded()) ThrowFailure(outcome.failure, {});
  return outcome.stresses;
}

void ThrowFailure(FailureKind kind, std::string message) {
  switch (kind) {
    case FailureKind::kConvertError: throw EConvertError(std::move(message));
    case FailureKind::kZeroDivide: throw EZeroDivide();
    case FailureKind::kInvalidOp: throw EInvalidOp();
    case FailureKind::kOverflow: throw EOverflow();
    case FailureKind::kNone: break;
  }
  throw std::logic_error("ThrowFailure without a failure");
}

void ThrowOverflow() { throw EOverflow(); }

namespace detail {

Extended ToothAngleTangentTheLongWay(Extended q) {
  Flagging checks;
  return TangentTheLongWay(q, checks);
}

DesignOutcome CalculateDesignTheLongWay(const RootInputs& in, const CalculationMode& /*mode*/) {
  Flagging checks;
  const RootStresses stresses = Evaluate<OneDesign, Flagging, false, true>(in, nullptr, checks);
  if (checks.failure == FailureKind::kNone) return {stresses, FailureKind::kNone, 0, -1};
  return {RootStresses{}, checks.failure, static_cast<std::int8_t>(checks.failedStep), -1};
}

bool CalculateTogether(std::span<const RootInputs, detail::kCalculationLanes> inputs,
                       std::span<RootStresses, detail::kCalculationLanes> stresses,
                       const CalculationMode& /*mode*/) noexcept {
  LanesFlagging checks;
  const DesignLanes::Stresses s =
      Evaluate<DesignLanes, LanesFlagging, false>(inputs, nullptr, checks);
  if (checks.failed) return false;
  for (std::size_t k = 0; k < detail::kCalculationLanes; ++k) {
    stresses[k] = {s.SectionTension.v[k],   s.SectionBending.v[k], s.SectionTotal.v[k],
                   s.ToothBending.v[k],     s.ToothShear.v[k],     s.ToothCrushing.v[k],
                   s.FirstPairBending.v[k], s.FirstPairShear.v[k], s.FirstPairCrushing.v[k]};
  }
  return true;
}

}  // namespace detail

}  // namespace firtree
