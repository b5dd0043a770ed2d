// Random numbers that are the same on every platform and library version:
// SplitMix64 for the bits, and our own uniform and normal variates built from
// additions, multiplications, divisions and square roots only (each exactly
// rounded by IEEE 754), never the standard library's distributions, whose
// output is not fixed by the standard.
//
// Each Monte Carlo sample has a stream of its own, seeded by (seed, index),
// so sample i is the same whichever thread draws it and however many there are.
#pragma once

#include <cstdint>

namespace firtree::analysis {

// The seeds a user gives (the tolerance study's samples, the optimiser's
// starts): any 64-bit number.
inline constexpr std::uint64_t kDefaultSeed = 1;
inline constexpr std::uint64_t kMaxSeed = UINT64_MAX;

class SampleStream {
 public:
  SampleStream(std::uint64_t seed, std::uint64_t index);

  std::uint64_t NextBits();
  // Uniform on [0, 1), in steps of 2^-53.
  double Uniform();
  // Uniform on [-1, 1].
  double UniformSymmetric();
  // Standard normal cut at +-limit (redrawn beyond it), by Marsaglia's polar
  // method with our own logarithm.
  double TruncatedNormal(double limit);

 private:
  std::uint64_t state_;
};

// Natural logarithm of a positive finite x, from frexp and the atanh series:
// the same bits everywhere. Accurate to a few units in the last place.
double PortableLog(double x);

}  // namespace firtree::analysis
