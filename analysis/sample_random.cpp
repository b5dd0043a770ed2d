/*
 * Turns a seed and a sample index into a repeatable stream of numbers. NextBits steps and mixes
 * the 64-bit state, and the variates draw from it, so the order of calls decides what each one
 * returns. The normal variate takes its logarithm from PortableLog.
 */
#include "analysis/sample_random.h"

#include <cmath>

namespace firtree::analysis {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

SampleStream::SampleStream(std::uint64_t seed, std::uint64_t index)
    : state_(Mix(Mix(seed) + index * kGolden)) {}

std::uint64_t SampleStream::NextBits() {
  state_ += kGolden;
  return Mix(state_);
}

double SampleStream::Uniform() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

double SampleStream::UniformSymmetric() {
  // 2^53 + 1 equally likely values from -1 to 1, both ends included.
  const std::uint64_t k = NextBits() % ((1ULL << 53) + 1);
  // k = 0 gives -1, k = 2^52 gives 0 and k = 2^53 gives 1.
  return static_cast<double>(static_cast<std::int64_t>(k) - (1LL << 52)) * 0x1.0p-52;
}

double SampleStream::TruncatedNormal(double limit) {
  for (;;) {
    const double u = 2 * Uniform() - 1;
    const double v = 2 * Uniform() - 1;
    const double s = u * u + v * v;
    // s = 0 would divide by zero below.
    if (s >= 1 || s == 0) continue;
    const double z = u * std::sqrt(-2 * PortableLog(s) / s);
    if (z >= -limit && z <= limit) return z;
  }
}

double PortableLog(double x) {
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // x = m * 2^exponent, 0.5 <= m < 1
  // Moves m to about 0.707..1.414, around 1, where the series converges fast: x = 1 arrives as 0.5
  // * 2^1 and becomes 1 * 2^0, so its logarithm is exactly 0.
  if (m < 0.70710678118654752) {
    m *= 2;
    --exponent;
  }
  // log(m) = 2 atanh(z) = 2 (z + z^3/3 + z^5/5 + ...), |z| <= 0.1716.
  const double z = (m - 1) / (m + 1);
  const double z2 = z * z;
  double term = z;
  double sum = 0;
  for (int k = 1; k <= 41; k += 2) {
    sum += term / k;
    term *= z2;
  }
  constexpr double kLn2 = 0.69314718055994530942;
  return 2 * sum + exponent * kLn2;
}

}  // namespace firtree::analysis
