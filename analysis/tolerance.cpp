#include "analysis/tolerance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/ordered_pipeline.h"
#include "analysis/sample_random.h"
#include "analysis/stop_check.h"

namespace firtree::analysis {

namespace {

// Designs per call of CalculateMany in the Monte Carlo method: large enough
// to keep every worker busy, small enough that the inputs and outcomes in
// flight stay a few megabytes whatever N is.
constexpr std::size_t kChunk = 1 << 15;

RootInputs AtCorner(const RootInputs& design, const std::vector<InputTolerance>& tolerances,
                    Corner corner) {
  RootInputs at = design;
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    const double x = InputOf(design, tolerances[k].input);
    const double w = tolerances[k].halfWidth;
    InputOf(at, tolerances[k].input) = (corner >> k) & 1U ? x + w : x - w;
  }
  return at;
}

void Record(CornerResult& result, const DesignOutcome& outcome, Corner corner) {
  ++result.designs;
  if (!outcome.Succeeded()) {
    if (result.failed++ == 0) {
      result.firstFailure = outcome.failure;
      result.firstFailedCorner = corner;
    }
    return;
  }
  for (std::size_t s = 0; s < kStressCount; ++s) {
    const double v = StressOf(outcome.stresses, s);
    if (!result.found[s] || v < result.lowest[s].value) result.lowest[s] = {v, corner};
    if (!result.found[s] || v > result.highest[s].value) result.highest[s] = {v, corner};
    result.found[s] = true;
  }
}

CornerResult RunCorners(const RootInputs& design, const ToleranceSettings& settings) {
  const std::vector<InputTolerance>& tolerances = settings.tolerances;
  CornerResult result;
  std::vector<Corner> corners;
  if (tolerances.size() <= kMaxCornerInputs) {
    const Corner count = Corner{1} << tolerances.size();
    for (Corner c = 0; c < count; ++c) corners.push_back(c);
  } else {
    // Each input alone at both ends tells which end raises each stress.
    result.exhaustive = false;
    std::vector<RootInputs> single;
    for (const InputTolerance& tolerance : tolerances) {
      for (const double sign : {-1.0, 1.0}) {
        RootInputs at = design;
        InputOf(at, tolerance.input) += sign * tolerance.halfWidth;
        single.push_back(at);
      }
    }
    std::vector<DesignOutcome> outcomes(single.size());
    CalculateMany(single, outcomes, settings.jobs);
    result.designs += static_cast<long>(single.size());
    for (std::size_t s = 0; s < kStressCount; ++s) {
      Corner up = 0;
      Corner down = 0;
      for (std::size_t k = 0; k < tolerances.size(); ++k) {
        const DesignOutcome& low = outcomes[2 * k];
        const DesignOutcome& high = outcomes[2 * k + 1];
        if (!low.Succeeded() || !high.Succeeded()) continue;
        const double rise = StressOf(high.stresses, s) - StressOf(low.stresses, s);
        if (rise > 0) up |= Corner{1} << k;
        if (rise < 0) down |= Corner{1} << k;
      }
      corners.push_back(up);
      corners.push_back(down);
    }
  }
  std::vector<RootInputs> designs;
  designs.reserve(corners.size());
  for (const Corner c : corners) designs.push_back(AtCorner(design, tolerances, c));
  std::vector<DesignOutcome> outcomes(designs.size());
  CalculateMany(designs, outcomes, settings.jobs);
  for (std::size_t i = 0; i < corners.size(); ++i) Record(result, outcomes[i], corners[i]);
  return result;
}

RootInputs DrawSample(const RootInputs& design, const ToleranceSettings& settings,
                      std::uint64_t index) {
  SampleStream stream(settings.seed, index);
  RootInputs at = design;
  for (const InputTolerance& tolerance : settings.tolerances) {
    const double u = settings.distribution == Distribution::kUniform
                         ? stream.UniformSymmetric()
                         : stream.TruncatedNormal(3.0) / 3.0;
    InputOf(at, tolerance.input) += u * tolerance.halfWidth;
  }
  return at;
}

MonteCarloResult RunMonteCarlo(const RootInputs& design, const ToleranceSettings& settings) {
  MonteCarloResult result;
  result.samples = settings.samples;
  const std::size_t total = static_cast<std::size_t>(settings.samples);
  for (std::vector<double>& values : result.values) values.reserve(total);
  std::vector<RootInputs> designs;
  std::vector<DesignOutcome> outcomes;
  for (std::size_t start = 0; start < total; start += kChunk) {
    const std::size_t count = std::min(kChunk, total - start);
    designs.resize(count);
    outcomes.resize(count);
    for (std::size_t i = 0; i < count; ++i) designs[i] = DrawSample(design, settings, start + i);
    CalculateMany(designs, outcomes, settings.jobs);
    for (const DesignOutcome& outcome : outcomes) {
      if (!outcome.Succeeded()) {
        ++result.failed;
        ++result.failedBy[static_cast<std::size_t>(outcome.failure)];
        continue;
      }
      for (std::size_t s = 0; s < kStressCount; ++s) {
        result.values[s].push_back(StressOf(outcome.stresses, s));
      }
    }
  }
  const long succeeded = result.samples - result.failed;
  if (succeeded == 0) return result;
  result.stresses.emplace();
  auto summarise = [&](std::size_t s) {
    std::vector<double>& values = result.values[s];
    StressDistribution& d = (*result.stresses)[s];
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    d.minimum = *lowest;
    d.maximum = *highest;
    for (std::size_t q = 0; q < kToleranceQuantiles.size(); ++q) {
      if (StopPoint()) return;  // a run being stopped wants no summary
      d.quantiles[q] = Quantile(values, kToleranceQuantiles[q]);
    }
    if (settings.allowable[s]) {
      const double limit = *settings.allowable[s];
      const long over = static_cast<long>(
          std::count_if(values.begin(), values.end(), [&](double v) { return IsOver(v, limit); }));
      d.exceedance = WilsonInterval(over, succeeded);
    }
  };
  // One stress a chunk, through the engine: the caller's stop check is asked
  // between them as in the sampling above, and within one between its passes.
  const auto threads =
      static_cast<unsigned>(std::min<std::size_t>(ResolveJobs(settings.jobs), kStressCount));
  ForEachIndex(threads, kStressCount, 1, summarise);
  return result;
}

}  // namespace

double Quantile(std::vector<double>& values, double p) {
  if (values.empty()) throw std::invalid_argument("no values");
  const long double h = static_cast<long double>(values.size() - 1) * p;
  const std::size_t below = static_cast<std::size_t>(h);
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(below);
  std::nth_element(values.begin(), nth, values.end());
  const double low = *nth;
  if (below + 1 >= values.size()) return low;
  // The next order statistic is the smallest of those after it.
  const double high = *std::min_element(nth + 1, values.end());
  const long double fraction = h - static_cast<long double>(below);
  return static_cast<double>(low + fraction * (static_cast<long double>(high) - low));
}

Exceedance WilsonInterval(long k, long n) {
  Exceedance e;
  e.over = k;
  if (n <= 0) return e;
  constexpr double z = 1.959963984540054;  // the 97.5 % point of the standard normal
  const double nn = static_cast<double>(n);
  const double p = static_cast<double>(k) / nn;
  const double denominator = 1 + z * z / nn;
  const double centre = (p + z * z / (2 * nn)) / denominator;
  const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / denominator;
  e.probability = p;
  e.low = k == 0 ? 0.0 : std::max(0.0, centre - half);
  e.high = k == n ? 1.0 : std::min(1.0, centre + half);
  return e;
}

ToleranceResult CalculateTolerance(const RootInputs& design, const ToleranceSettings& settings) {
  for (std::size_t k = 0; k < settings.tolerances.size(); ++k) {
    const InputTolerance& t = settings.tolerances[k];
    if (t.input >= kInputCount) throw std::invalid_argument("no such input");
    if (!(t.halfWidth >= 0) || !std::isfinite(t.halfWidth)) {
      throw std::invalid_argument("a tolerance must be a finite number, 0 or more");
    }
    const double x = InputOf(design, t.input);
    if (!std::isfinite(x + t.halfWidth) || !std::isfinite(x - t.halfWidth)) {
      throw std::invalid_argument("a tolerance takes its input beyond the range of a double");
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (settings.tolerances[j].input == t.input) {
        throw std::invalid_argument("an input is toleranced twice");
      }
    }
  }
  if (settings.samples < 0 || settings.samples > kMaxSamples) {
    throw std::invalid_argument("the number of samples is out of range");
  }
  ToleranceResult result;
  result.nominal = CalculateDesign(design);
  result.corners = RunCorners(design, settings);
  if (settings.samples > 0) result.monteCarlo = RunMonteCarlo(design, settings);
  return result;
}

}  // namespace firtree::analysis
