// Tolerance study: what manufacturing tolerances on some inputs do to the
// nine stresses.
//
// Each toleranced input lies within its nominal value +- a half-width. Two
// answers:
//   - the worst case by the corner (vertex) method: every combination of the
//     toleranced inputs at their ends, up to kMaxCornerInputs of them (2^16
//     designs). With more, each input is first moved alone to both ends, and
//     for each stress the two corners are run that put every input at the end
//     that moves that stress up (or down): exact when each stress changes
//     monotonically with every input, as the formulas' stresses do over small
//     tolerances.
//   - Monte Carlo: N designs with every toleranced input drawn independently,
//     uniform over +-half-width, or normal with the half-width as three
//     standard deviations, cut at +-half-width. Sample i is drawn from a
//     stream seeded by (seed, i), so the result depends on the seed only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/design_batch.h"
#include "analysis/study_types.h"

namespace firtree::analysis {

inline constexpr std::size_t kMaxCornerInputs = 16;
inline constexpr long kDefaultSamples = 100000;
inline constexpr long kMaxSamples = 1000000;
// Quantiles reported by the Monte Carlo method: the +-3 sigma range of a
// normal distribution and the median.
inline constexpr std::array<double, 3> kToleranceQuantiles{0.00135, 0.5, 0.99865};

enum class Distribution : std::uint8_t { kUniform, kNormal };

struct InputTolerance {
  std::size_t input = 0;  // index into kInputFields
  double halfWidth = 0;   // in the input's unit, >= 0
};

struct ToleranceSettings {
  std::vector<InputTolerance> tolerances;  // distinct inputs
  long samples = kDefaultSamples;          // 0 skips the Monte Carlo method
  std::uint64_t seed = 1;
  Distribution distribution = Distribution::kUniform;
  StressLimits allowable{};  // for the exceedance probabilities
  unsigned jobs = 0;
};

// Which end each toleranced input is at, bit k for tolerances[k] (1 = upper).
using Corner = std::uint32_t;

struct CornerExtreme {
  double value = 0;
  Corner corner = 0;
};

struct CornerResult {
  bool exhaustive = true;  // every corner was run
  long designs = 0;        // designs run
  long failed = 0;         // of those, designs that failed
  Failure firstFailure = Failure::kNone;
  Corner firstFailedCorner = 0;            // when failed > 0 and exhaustive
  std::array<bool, kStressCount> found{};  // false when no corner succeeded
  std::array<CornerExtreme, kStressCount> lowest{};
  std::array<CornerExtreme, kStressCount> highest{};
};

struct Exceedance {
  long over = 0;           // successful samples whose stress is over the allowable
  double probability = 0;  // over / successful samples
  double low = 0;          // 95 % confidence interval (Wilson score)
  double high = 0;
};

struct StressDistribution {
  double minimum = 0;
  std::array<double, kToleranceQuantiles.size()> quantiles{};
  double maximum = 0;
  std::optional<Exceedance> exceedance;  // where an allowable is given
};

struct MonteCarloResult {
  long samples = 0;
  long failed = 0;                 // designs that failed
  std::array<long, 5> failedBy{};  // count per Failure value
  // Empty when every sample failed.
  std::optional<std::array<StressDistribution, kStressCount>> stresses;
  // The successful samples' stresses, for histograms; reordered by the
  // selection of the quantiles, so in no particular order.
  std::array<std::vector<double>, kStressCount> values;
};

struct ToleranceResult {
  DesignOutcome nominal{};
  CornerResult corners;
  std::optional<MonteCarloResult> monteCarlo;
};

// A tolerance study as it ran: the design, the settings, the half widths as
// given, and the result; the outputs and the chart are written from it.
struct ToleranceStudy {
  RootInputs design{};
  ToleranceSettings settings;
  std::vector<std::string> widthTexts;  // TOL as given, per tolerance
  ToleranceResult result;
};

// Throws std::invalid_argument for an input toleranced twice, a negative or
// non-finite half-width, or samples outside 0..kMaxSamples.
ToleranceResult CalculateTolerance(const RootInputs& design, const ToleranceSettings& settings);

// The quantile p of values: linear interpolation between the order
// statistics at (n - 1) p, found by selection (linear time, no full sort);
// reorders values.
double Quantile(std::vector<double>& values, double p);

// Wilson score interval for k successes in n trials at 95 % confidence.
Exceedance WilsonInterval(long k, long n);

}  // namespace firtree::analysis
