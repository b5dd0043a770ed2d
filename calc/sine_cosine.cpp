// Extended sine and cosine: Cody-Waite reduction by pi/2, then minimax
// polynomials on [-pi/4, pi/4] (constants from scripts/fit_sine_cosine.sh).
//
// Reduction. n is the integer nearest to x * 2/pi and r = x - n pi/2, held as
// hi + lo. pi/2 is split into P1 + P2 + P3 + P4: P1..P3 have 39 significant
// bits, so with |n| <= 2^25 each n * Pk is exact, and P4 carries the next 64
// bits; the four differ from pi/2 by less than 2^-187.
// - x - n P1 is exact: x and n P1 lie within a factor of two of each other.
// - Subtracting n P2 and n P3 goes through two exact two-sums; only the sum of
//   their error terms, n P4 and lo itself are rounded, which with the parts'
//   own error puts hi + lo within 2^-127 |r| + 2^-159 of r.
// - Below 2^26 no extended number comes closer to a multiple of pi/2 than
//   2^-67.2 (from the continued fraction of pi/2 in each binade's units:
//   scripts/sine_cosine_cases.py), so hi + lo is r to a relative 2^-91 at
//   worst, before the kernels' own error.
// Kernels. The polynomials differ from sin and cos by at most 2^-72.0 and
// 2^-71.6 relative; evaluated with the small terms first and the final sum
// last, sin and cos of hi + lo come out within one unit in the last place
// (first order in lo: sin(hi + lo) = sin hi + lo cos hi, cos(hi + lo) =
// cos hi - lo hi, with |lo| below 2^-50 |hi|).
#include "calc/sine_cosine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/sine_cosine_constants.h"

namespace firtree {

namespace {

using X = Extended;
using namespace sine_cosine;

// Adding this to a value of magnitude below 2^62 rounds it to an integer: the
// sum's significand is then 3 * 2^62 + n, whose low bits are n modulo 4.
constexpr X kRoundingShift = 0x1.8p63L;

// Below this magnitude sin x rounds to x and cos x to 1: x^2/6 and x^2/2 are
// below half a unit in the last place.
constexpr X kTinyArgument = 0x1p-32L;

constexpr X kSignificantTrig = 0x1p63L;

// Adding this to a value in [0, 0.31] and subtracting it again rounds the value
// to a multiple of 2^-16.
constexpr X kLeadShift = 0x1.8p47L;

// sin and cos of hi + lo for |hi + lo| a little above pi/4 at most.
template <bool kWithLow>
inline SineCosine Kernel(X hi, X lo) {
  const X z = hi * hi;
  X sinPoly = kSin17;
  sinPoly = sinPoly * z + kSin15;
  sinPoly = sinPoly * z + kSin13;
  sinPoly = sinPoly * z + kSin11;
  sinPoly = sinPoly * z + kSin9;
  sinPoly = sinPoly * z + kSin7;
  sinPoly = sinPoly * z + kSin5;
  sinPoly = sinPoly * z + kSin3;
  X cosPoly = kCos16;
  cosPoly = cosPoly * z + kCos14;
  cosPoly = cosPoly * z + kCos12;
  cosPoly = cosPoly * z + kCos10;
  cosPoly = cosPoly * z + kCos8;
  cosPoly = cosPoly * z + kCos6;
  cosPoly = cosPoly * z + kCos4;
  // cos hi = (1 - a) - ((z/2 - a) - z^2 Q(z)), with a = z/2 rounded to a
  // multiple of 2^-16: 1 - a and z/2 - a are exact, and what is rounded before
  // the last subtraction is below 2^-6, so that its error stays far below a
  // unit of the result even where z/2 is near 0.3.
  const X halfZ = z * X(0.5);
  const X a = (halfZ + kLeadShift) - kLeadShift;
  const X lead = 1 - a;
  const X cosTail = (halfZ - a) - ((z * z) * cosPoly);
  const X sinTail = (hi * z) * sinPoly;
  if constexpr (kWithLow) {
    const X cosHi = lead - cosTail;
    return {hi + (sinTail + (lo * cosHi)), lead - (cosTail + (lo * hi))};
  } else {
    return {hi + sinTail, lead - cosTail};
  }
}

[[gnu::noinline]] SineCosine Unreduced(X x) {
  if (std::fabs(x) >= kSignificantTrig) return {0, 0};
  SineCosine result;
  sincosl(x, &result.sine, &result.cosine);
  return result;
}

}  // namespace

SineCosine SineAndCosine(X x) {
  const X magnitude = std::fabs(x);
  if (magnitude <= X(0.78539816339744830961L)) {  // about pi/4: the kernels hold a little beyond
    if (magnitude < kTinyArgument) return {x, 1};
    return Kernel<false>(x, 0);
  }
  if (!(magnitude < kSineCosineReductionBound)) [[unlikely]]
    return Unreduced(x);

  const X shifted = x * kTwoOverPi + kRoundingShift;
  const X n = shifted - kRoundingShift;
  std::uint64_t significand;
  static_assert(sizeof(X) >= sizeof significand);
  std::memcpy(&significand, &shifted, sizeof significand);  // x86: significand first
  const unsigned quadrant = static_cast<unsigned>(significand & 3);

  // r = ((x - n P1) - n P2) - n P3 - n P4, the two middle steps as two-sums.
  const X t = x - n * X(kHalfPi1);
  const X a2 = n * X(kHalfPi2);
  const X s = t - a2;
  const X sBack = s - t;
  const X e = (t - (s - sBack)) - (a2 + sBack);
  const X a3 = n * X(kHalfPi3);
  const X hi = s - a3;
  const X hiBack = hi - s;
  const X e2 = (s - (hi - hiBack)) - (a3 + hiBack);
  const X lo = (e + e2) - n * kHalfPi4;

  const SineCosine k = Kernel<true>(hi, lo);
  switch (quadrant) {
    case 0: return k;
    case 1: return {k.cosine, -k.sine};
    case 2: return {-k.sine, -k.cosine};
    default: return {-k.cosine, k.sine};
  }
}

}  // namespace firtree
