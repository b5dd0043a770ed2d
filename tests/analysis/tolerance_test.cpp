/*
 * Checks the tolerance analysis against answers found by another route: reference numbers, closed
 * formulas, or the same designs calculated one at a time. It starts with the random streams, the
 * Wilson interval and the quantile, then runs CalculateTolerance as a whole, both its corner
 * search and its Monte Carlo samples, and ends with the reading of tolerance texts. Many
 * comparisons are exact, not near, because a result must depend on the design and settings alone
 * and not on how the work was split. The helpers build settings, calculate a design directly or
 * draw the samples serially, so that a test can set their results beside those of
 * CalculateTolerance.
 */
#include "analysis/tolerance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "analysis/optimize.h"
#include "analysis/sample_random.h"
#include "calc/errors.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

// The name must be that of an existing input field, since the result of the lookup is dereferenced
// untested.
std::size_t Input(std::string_view name) { return IndexOf(*FindInputField(name)); }
// The index serves both kResultFields and the arrays with one entry per stress, so the stresses
// must keep the same positions in both.
std::size_t Stress(std::string_view name) { return IndexOf(*FindResultField(name)); }

// Takes the design by value, so the caller's copy stays as it was whatever the calculation does
// with its argument.
RootStresses StressesAt(RootInputs design) { return CalculateRootStresses(design); }

TEST(SampleStream, GivesTheSplitMix64Sequence) {
  // Reference values from an independent implementation of SplitMix64 seeded
  // as the stream is: state = mix(mix(seed) + index * golden).
  SampleStream first(1, 0);
  EXPECT_EQ(first.NextBits(), 0x4181b152fb77616fULL);
  EXPECT_EQ(first.NextBits(), 0x169c646d52269d62ULL);
  EXPECT_EQ(first.NextBits(), 0x4a5de8d8d53b7280ULL);
  // With index 0 the index term of the state vanishes; a second seed with index 7 brings both
  // arguments into the check.
  SampleStream other(42, 7);
  EXPECT_EQ(other.NextBits(), 0xa42dcfdd2f9a2b74ULL);
}

TEST(SampleStream, VariatesHaveTheirDistributions) {
  constexpr int kDraws = 200000;
  double sumU = 0, sumU2 = 0, sumZ = 0, sumZ2 = 0, largest = 0;
  for (int i = 0; i < kDraws; ++i) {
    SampleStream stream(9, static_cast<std::uint64_t>(i));
    const double u = stream.UniformSymmetric();
    const double z = stream.TruncatedNormal(3.0);
    ASSERT_LE(std::fabs(u), 1.0);
    sumU += u;
    sumU2 += u * u;
    sumZ += z;
    sumZ2 += z * z;
    largest = std::max(largest, std::fabs(z));
  }
  EXPECT_NEAR(sumU / kDraws, 0, 0.005);
  EXPECT_NEAR(sumU2 / kDraws, 1.0 / 3, 0.005);  // variance of U(-1, 1)
  EXPECT_NEAR(sumZ / kDraws, 0, 0.01);
  // The variance of a standard normal cut at +-3: 1 - 6 phi(3) / (2 Phi(3) - 1).
  EXPECT_NEAR(sumZ2 / kDraws, 0.97334, 0.01);
  EXPECT_LE(largest, 3.0);
  // Guards against a cut that is too tight. About 0.1 % of the draws, some 200 of them, should lie
  // between 2.9 and 3 in magnitude.
  EXPECT_GT(largest, 2.9);
}

TEST(SampleStream, PortableLogMatchesTheLibrary) {
  for (const double x : {1e-300, 1e-10, 0.01, 0.5, 0.7071, 0.9999999, 1.0, 1.5, 2.0, 1e10, 1e300}) {
    SCOPED_TRACE(x);
    // The bound is absolute while the logarithm is below 1 in magnitude and relative above it. At
    // x = 1 it is 4e-16; at 1e300, where the logarithm is about 690.8, it is about 2.8e-13.
    EXPECT_NEAR(PortableLog(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x))));
  }
}

TEST(WilsonInterval, MatchesKnownIntervals) {
  struct Case {
    long k, n;
    double low, high;
  };
  // The interval is symmetric under exchanging hits and misses: 100 of 100 starts at 1 - 0.0369935
  // = 0.9630065, and the two ends for 50 of 100 add up to 1.
  const Case cases[] = {
      {0, 100, 0, 0.0369935},  // z^2 / (n + z^2)
      {50, 100, 0.403832, 0.596168},
      {100, 100, 0.9630065, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n));
    const Exceedance e = WilsonInterval(c.k, c.n);
    EXPECT_NEAR(e.low, c.low, 1e-6);
    EXPECT_NEAR(e.high, c.high, 1e-6);
    // The probability is the plain share k / n, not the middle of the interval: for 0 of 100 it is
    // 0, though the interval is centred near 0.018.
    EXPECT_DOUBLE_EQ(e.probability, static_cast<double>(c.k) / c.n);
  }
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  std::vector<double> v{5, 3, 1, 4, 2};
  EXPECT_EQ(Quantile(v, 0), 1);
  EXPECT_EQ(Quantile(v, 0.5), 3);
  EXPECT_EQ(Quantile(v, 1), 5);
  // The position among the sorted values is q * (n - 1). Here 0.1 * 4 = 0.4 lies between 1 and 2
  // and gives 1.4; below, 0.99865 * 4 = 3.9946 gives 4.9946.
  EXPECT_DOUBLE_EQ(Quantile(v, 0.1), 1.4);
  EXPECT_DOUBLE_EQ(Quantile(v, 0.99865), 4.9946);
  // A large set against the sorted order statistics.
  std::vector<double> many;
  // 10007 is prime, so multiplying by 7919 modulo 10007 puts each of 0 to 10006 in the set once,
  // out of order. Each value equals its own rank, and the quantile at q must therefore be q *
  // 10006.
  for (int i = 0; i < 10007; ++i) many.push_back(static_cast<double>((i * 7919) % 10007));
  EXPECT_DOUBLE_EQ(Quantile(many, 0.00135), 0.00135 * 10006);
  EXPECT_DOUBLE_EQ(Quantile(many, 0.5), 5003);
}

TEST(Tolerance, ZeroToleranceGivesTheNominalDesignEverywhere) {
  const RootInputs design = DefaultRootInputs();
  ToleranceSettings settings;
  settings.tolerances = {{Input("e1"), 0}, {Input("Gap"), 0}, {Input("B2"), 0}};
  settings.samples = 1000;
  const ToleranceResult result = CalculateTolerance(design, settings);
  const RootStresses nominal = StressesAt(design);
  ASSERT_TRUE(result.monteCarlo && result.monteCarlo->stresses);
  // Corners are counted, not distinct designs: three inputs make 2^3 = 8 even though all eight
  // coincide here.
  EXPECT_EQ(result.corners.designs, 8);
  EXPECT_EQ(result.corners.failed, 0);
  EXPECT_EQ(result.monteCarlo->failed, 0);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    const double v = StressOf(nominal, s);
    EXPECT_EQ(result.corners.lowest[s].value, v);
    EXPECT_EQ(result.corners.highest[s].value, v);
    const StressDistribution& d = (*result.monteCarlo->stresses)[s];
    EXPECT_EQ(d.minimum, v);
    EXPECT_EQ(d.maximum, v);
    // Interpolating between two equal order statistics has to return exactly that value, with no
    // rounding from weights.
    for (const double q : d.quantiles) EXPECT_EQ(q, v);
  }
}

TEST(Tolerance, OneMonotonicInputHasItsExtremesAtTheEnds) {
  const RootInputs design = DefaultRootInputs();
  struct Case {
    const char* input;
    double halfWidth;
    const char* stress;
    bool rising;  // the stress grows with the input
  };
  const Case cases[] = {
      {"Pu", 100, "SectionBending", true},
      {"e1", 0.00002, "ToothBending", false},
      {"B2", 0.001, "SectionTotal", false},
      {"Gap", 0.0001, "ToothCrushing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stress) + " against " + c.input);
    ToleranceSettings settings;
    settings.tolerances = {{Input(c.input), c.halfWidth}};
    // Zero samples is a valid setting that leaves the Monte Carlo part out, so monteCarlo stays
    // empty.
    settings.samples = 0;
    const ToleranceResult result = CalculateTolerance(design, settings);
    RootInputs low = design, high = design;
    InputOf(low, Input(c.input)) -= c.halfWidth;
    InputOf(high, Input(c.input)) += c.halfWidth;
    const double atLow = StressOf(StressesAt(low), Stress(c.stress));
    const double atHigh = StressOf(StressesAt(high), Stress(c.stress));
    const CornerResult& corners = result.corners;
    EXPECT_EQ(corners.lowest[Stress(c.stress)].value, c.rising ? atLow : atHigh);
    EXPECT_EQ(corners.highest[Stress(c.stress)].value, c.rising ? atHigh : atLow);
    // A corner is a bit mask in which bit k set means tolerance k at its upper end. With one
    // tolerance, corner 0 is the low end and corner 1 the high end.
    EXPECT_EQ(corners.highest[Stress(c.stress)].corner, c.rising ? 1u : 0u);
    EXPECT_FALSE(result.monteCarlo.has_value());
  }
}

// The seed is fixed, so calls that differ only in jobs describe the same samples.
ToleranceSettings ThreeInputs(long samples, unsigned jobs) {
  ToleranceSettings settings;
  settings.tolerances = {{Input("e1"), 0.0002}, {Input("B2"), 0.002}, {Input("a"), 0.0005}};
  settings.samples = samples;
  settings.seed = 2024;
  settings.jobs = jobs;
  return settings;
}

// Samples stay inside the box of tolerances because both distributions are limited to one
// half-width either way. That the corners then bound the stresses also relies on no stress having
// an extreme inside this box.
TEST(Tolerance, MonteCarloLiesWithinTheCornerExtremes) {
  for (const Distribution distribution : {Distribution::kUniform, Distribution::kNormal}) {
    ToleranceSettings settings = ThreeInputs(20000, 0);
    settings.distribution = distribution;
    const ToleranceResult result = CalculateTolerance(DefaultRootInputs(), settings);
    ASSERT_TRUE(result.monteCarlo && result.monteCarlo->stresses);
    for (std::size_t s = 0; s < kStressCount; ++s) {
      SCOPED_TRACE(kResultFields[s].name);
      const StressDistribution& d = (*result.monteCarlo->stresses)[s];
      EXPECT_LE(result.corners.lowest[s].value, d.minimum);
      // The chain of comparisons needs kToleranceQuantiles to be in ascending order.
      EXPECT_LE(d.minimum, d.quantiles[0]);
      EXPECT_LE(d.quantiles[0], d.quantiles[1]);
      EXPECT_LE(d.quantiles[1], d.quantiles[2]);
      EXPECT_LE(d.quantiles[2], d.maximum);
      EXPECT_LE(d.maximum, result.corners.highest[s].value);
    }
  }
}

bool SameDistributions(const MonteCarloResult& a, const MonteCarloResult& b) {
  for (std::size_t s = 0; s < kStressCount; ++s) {
    // Compares length and order as well as content. The quantile selections have already reordered
    // these values, but they do so deterministically, so equal sample order before them gives
    // equal order after.
    if (a.values[s] != b.values[s]) return false;
  }
  return a.failed == b.failed;
}

TEST(Tolerance, TheSeedAloneDecidesTheSamples) {
  const RootInputs design = DefaultRootInputs();
  // More samples than one chunk, so that the chunks' order matters too.
  const ToleranceResult one = CalculateTolerance(design, ThreeInputs(40000, 1));
  const ToleranceResult three = CalculateTolerance(design, ThreeInputs(40000, 3));
  EXPECT_TRUE(SameDistributions(*one.monteCarlo, *three.monteCarlo));
  // Without a second seed, a generator that ignored its seed would pass this test.
  ToleranceSettings other = ThreeInputs(40000, 0);
  other.seed = 2025;
  EXPECT_FALSE(SameDistributions(*one.monteCarlo, *CalculateTolerance(design, other).monteCarlo));
}

// The Monte Carlo method the plain way: every sample drawn from its own
// stream, calculated and sorted into its tally one after another.
MonteCarloResult SamplesOneByOne(const RootInputs& design, const ToleranceSettings& settings) {
  MonteCarloResult result;
  result.samples = settings.samples;
  const CalculationMode mode;
  for (long i = 0; i < settings.samples; ++i) {
    // Sample i depends on the seed and i alone, which is what lets workers take the samples in any
    // grouping.
    SampleStream stream(settings.seed, static_cast<std::uint64_t>(i));
    RootInputs at = design;
    for (const InputTolerance& t : settings.tolerances) {
      // One variate is drawn per tolerance, in the order of the list, so reordering the tolerances
      // changes the samples. The normal is cut at 3 and divided by 3, making the half-width three
      // standard deviations: a draw of 1.5 moves the input by half its half-width.
      const double u = settings.distribution == Distribution::kUniform
                           ? stream.UniformSymmetric()
                           : stream.TruncatedNormal(3.0) / 3.0;
      InputOf(at, t.input) += u * t.halfWidth;
    }
    const CheckedOutcome checked = CheckOutcome(at, mode);
    // Each sample goes into exactly one tally. Only designs that calculate and are roots add
    // stresses, so the value vectors can be shorter than the sample count.
    if (!checked.outcome.Succeeded()) {
      ++result.failed;
      ++result.failedBy[static_cast<std::size_t>(checked.outcome.failure)];
    } else if (!checked.IsRoot()) {
      result.nonRoots.Add(checked.broken);
    } else {
      for (std::size_t s = 0; s < kStressCount; ++s) {
        result.values[s].push_back(StressOf(checked.outcome.stresses, s));
      }
    }
  }
  return result;
}

TEST(Tolerance, SamplesOnTheWorkersAreThoseDrawnOneByOne) {
  // Wide tolerances on the tooth, so that some samples are no root and the roots' stresses must
  // close up behind them; sample counts around the workers' ranges and numbers of jobs that split
  // them unevenly.
  RootInputs design = DefaultRootInputs();
  ToleranceSettings settings;
  settings.tolerances = {{Input("e1"), 0.5 * design.e1},
                         {Input("e2"), 0.5 * design.e2},
                         {Input("B2"), 0.3 * design.B2}};
  settings.seed = 5;
  for (const Distribution distribution : {Distribution::kUniform, Distribution::kNormal}) {
    settings.distribution = distribution;
    // In steps of 2048, 30001 samples make 14 full ranges and a remainder of 1329.
    for (const long samples : {1L, 2047L, 2048L, 2049L, 30001L}) {
      settings.samples = samples;
      const MonteCarloResult expected = SamplesOneByOne(design, settings);
      if (samples > 30000) {
        EXPECT_GT(expected.nonRoots.designs, 50);  // in many ranges
      }
      // One sample with 16 jobs also covers having more workers than work.
      for (const unsigned jobs : {1U, 2U, 5U, 16U}) {
        SCOPED_TRACE(testing::Message() << "samples " << samples << ", jobs " << jobs);
        settings.jobs = jobs;
        const MonteCarloResult got = *CalculateTolerance(design, settings).monteCarlo;
        EXPECT_EQ(got.failed, expected.failed);
        EXPECT_EQ(got.failedBy, expected.failedBy);
        EXPECT_EQ(got.nonRoots.designs, expected.nonRoots.designs);
        EXPECT_EQ(got.nonRoots.byCondition, expected.nonRoots.byCondition);
        ASSERT_TRUE(got.stresses.has_value());
        for (std::size_t s = 0; s < kStressCount; ++s) {
          // A fresh copy for each number of jobs, because Quantile reorders the vector it is given
          // and expected is used again.
          std::vector<double> values = expected.values[s];
          ASSERT_EQ(got.values[s].size(), values.size());
          const StressDistribution& d = (*got.stresses)[s];
          EXPECT_EQ(d.minimum, *std::min_element(values.begin(), values.end()));
          EXPECT_EQ(d.maximum, *std::max_element(values.begin(), values.end()));
          for (std::size_t q = 0; q < kToleranceQuantiles.size(); ++q) {
            // The quantiles must be taken in this order, since each selection rearranges the
            // values for the final comparison.
            EXPECT_EQ(d.quantiles[q], Quantile(values, kToleranceQuantiles[q]));
          }
          // The same selections on the same values in the same order leave
          // them in the same order.
          EXPECT_EQ(got.values[s], values);
        }
      }
    }
  }
}

TEST(Tolerance, ExceedanceProbabilityOfALinearStress) {
  // SectionBending is proportional to Pu: with Pu uniform over +-w, the
  // stress is over the value at Pu + w/2 in a quarter of the samples.
  RootInputs design = DefaultRootInputs();
  const double w = 400;
  RootInputs at = design;
  at.Pu += w / 2;
  ToleranceSettings settings;
  settings.tolerances = {{Input("Pu"), w}};
  settings.samples = 40000;
  // Only this stress gets an allowable value; the others must report no exceedance, as ToothShear
  // shows at the end.
  settings.allowable[Stress("SectionBending")] = StressesAt(at).SectionBending;
  const ToleranceResult result = CalculateTolerance(design, settings);
  const std::optional<Exceedance>& e =
      (*result.monteCarlo->stresses)[Stress("SectionBending")].exceedance;
  ASSERT_TRUE(e.has_value());
  EXPECT_LT(e->low, 0.25);
  EXPECT_GT(e->high, 0.25);
  // At a share of 0.25, 40000 samples give a 95 % interval about 0.0085 wide, so 0.02 leaves room
  // while still demanding a narrow interval.
  EXPECT_LT(e->high - e->low, 0.02);
  EXPECT_FALSE((*result.monteCarlo->stresses)[Stress("ToothShear")].exceedance.has_value());
}

TEST(Tolerance, FailedDesignsAreCounted) {
  // e1 within 0.001 +- 0.001 reaches 0, where the tooth modulus is zero.
  RootInputs design = DefaultRootInputs();
  design.e1 = 0.001;
  design.e2 = 0.0005;
  ToleranceSettings settings;
  settings.tolerances = {{Input("e1"), 0.001}};
  settings.samples = 100;
  const ToleranceResult result = CalculateTolerance(design, settings);
  // Corner 0 puts e1 at exactly 0.001 - 0.001 = 0 and fails; corner 1 puts it at 0.002.
  EXPECT_EQ(result.corners.failed, 1);
  EXPECT_EQ(result.corners.firstFailedCorner, 0u);
  EXPECT_EQ(result.corners.firstFailure, FailureKind::kZeroDivide);
  // The count is of samples requested, whether or not some of them fail.
  EXPECT_EQ(result.monteCarlo->samples, 100);
}

TEST(Tolerance, MoreThanSixteenInputsFindTheSameExtremesByDirection) {
  const RootInputs design = DefaultRootInputs();
  ToleranceSettings settings;
  settings.samples = 0;
  // The first 17 inputs that are no count: a count toleranced is never whole.
  for (std::size_t i = 0; settings.tolerances.size() < 17; ++i) {
    // The magnitude is used because a negative half-width is rejected.
    if (!IsCountInput(i)) settings.tolerances.push_back({i, std::fabs(InputOf(design, i)) * 0.001});
  }
  const ToleranceResult result = CalculateTolerance(design, settings);
  EXPECT_FALSE(result.corners.exhaustive);
  // That is 34 + 18 = 52 designs instead of 2^17 = 131072 corners; the full run below shows
  // whether an extreme was missed.
  EXPECT_EQ(result.corners.designs, 2 * 17 + 2 * 9);
  // Every corner, run here directly.
  std::vector<RootInputs> corners;
  for (Corner c = 0; c < (Corner{1} << 17); ++c) {
    RootInputs at = design;
    for (std::size_t k = 0; k < 17; ++k) {
      // Bit k of c decides the end for tolerance k: c = 5 raises tolerances 0 and 2 and lowers the
      // other fifteen.
      InputOf(at, settings.tolerances[k].input) +=
          ((c >> k) & 1U ? 1 : -1) * settings.tolerances[k].halfWidth;
    }
    corners.push_back(at);
  }
  std::vector<DesignOutcome> outcomes(corners.size());
  CalculateMany(corners, outcomes);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    SCOPED_TRACE(kResultFields[s].name);
    double lowest = INFINITY, highest = -INFINITY;
    for (const DesignOutcome& o : outcomes) {
      // A failed outcome has no stresses fit for the extremes, so the test stops before using
      // them.
      ASSERT_TRUE(o.Succeeded());
      lowest = std::min(lowest, StressOf(o.stresses, s));
      highest = std::max(highest, StressOf(o.stresses, s));
    }
    // Exact equality requires the reported extreme to be calculated at a real corner, not
    // estimated from slopes.
    EXPECT_EQ(result.corners.lowest[s].value, lowest);
    EXPECT_EQ(result.corners.highest[s].value, highest);
  }
}

TEST(Tolerance, RejectsSettingsThatMakeNoSense) {
  const RootInputs design = DefaultRootInputs();
  // Each entry breaks one rule: a negative half-width, an input given twice, a NaN half-width, too
  // many samples, and a negative sample count. NaN needs its own case because a test for "less
  // than zero" is false for it. The initializers are positional, so they follow the member order
  // of ToleranceSettings.
  const ToleranceSettings cases[] = {
      {{{Input("e1"), -1e-6}}, 10, 1, Distribution::kUniform, {}, 0},
      {{{Input("e1"), 1e-6}, {Input("e1"), 2e-6}}, 10, 1, Distribution::kUniform, {}, 0},
      {{{Input("e1"), NAN}}, 10, 1, Distribution::kUniform, {}, 0},
      {{{Input("e1"), 1e-6}}, kMaxSamples + 1, 1, Distribution::kUniform, {}, 0},
      {{{Input("e1"), 1e-6}}, -1, 1, Distribution::kUniform, {}, 0},
  };
  for (const ToleranceSettings& settings : cases) {
    EXPECT_THROW(CalculateTolerance(design, settings), std::invalid_argument);
  }
}

// An absolute half-width takes its input's units (the exponent moved); one in
// percent is a share of the input's value, whatever its unit.
TEST(ToleranceOf, AbsoluteWidthsTakeTheInputsUnits) {
  const RootInputs design = DefaultRootInputs();
  const struct {
    const char* input;
    const char* text;
    const char* plain;
    char mark;
  } same[] = {
      {"e1", "0.02mm", "0.02E-3", '.'}, {"e1", "0,002 cm", "0,002E-2", ','},
      {"Pu", "1.5kN", "1.5E3", '.'},    {"Rho", "0.05 g/cm³", "0.05E3", '.'},
      {"n", "30rpm", "30", '.'},        {"Gap", "20%", "20%", '.'},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(std::string(c.input) + "=" + c.text);
    const InputTolerance withUnit = ToleranceOf(Input(c.input), {{}, c.text}, design, c.mark);
    const InputTolerance plain = ToleranceOf(Input(c.input), {{}, c.plain}, design, c.mark);
    // Exact equality holds because the unit shifts the decimal exponent before the number is
    // converted. Multiplying an already rounded 0.02 by 0.001 could differ in the last bit.
    EXPECT_EQ(withUnit.halfWidth, plain.halfWidth);
    // Rules out both readings agreeing merely by being zero; for the percentage this needs a
    // non-zero default Gap.
    EXPECT_GT(withUnit.halfWidth, 0);
  }
  const struct {
    const char* input;
    const char* text;
    const char* message;
  } wrong[] = {
      {"e1", "0.02MPa", "e1: \"MPa\" is no unit of a length (m, cm, mm)"},
      {"Pu", "1 mm", "Pu: \"mm\" is no unit of a force (N, kN, MN)"},
      {"e1", "2mm%", "'2mm' is not a valid floating point value"},
  };
  // The messages show the order of reading: in "2mm%" the percent sign comes off first and the
  // rest must be a bare number, so "2mm" is reported as an invalid number, not as a wrong unit.
  for (const auto& c : wrong) {
    SCOPED_TRACE(std::string(c.input) + "=" + c.text);
    try {
      ToleranceOf(Input(c.input), {{}, c.text}, design, '.');
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& failure) {
      EXPECT_EQ(failure.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace firtree::analysis
