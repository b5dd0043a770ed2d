#include "analysis/tolerance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/ordered_pipeline.h"
#include "analysis/progress.h"
#include "analysis/sample_random.h"
#include "analysis/sensitivity.h"
#include "analysis/settings_error.h"
#include "analysis/stop_check.h"
#include "calc/number_text.h"
#include "calc/units.h"

namespace firtree::analysis {

namespace {

// Samples a worker draws and calculates at a time in the Monte Carlo method:
// enough that handing them out costs nothing, few enough that the last ones
// of a study keep every worker busy.
constexpr std::size_t kSamplesPerRange = 2048;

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

void Record(CornerResult& result, const CheckedOutcome& checked, Corner corner) {
  const DesignOutcome& outcome = checked.outcome;
  ++result.designs;
  if (outcome.Succeeded() && !checked.IsRoot()) {
    result.nonRoots.Add(checked.broken);
    return;
  }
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
    std::vector<CheckedOutcome> outcomes(single.size());
    CheckMany(single, outcomes, settings.jobs);
    result.designs += static_cast<long>(single.size());
    for (std::size_t s = 0; s < kStressCount; ++s) {
      Corner up = 0;
      Corner down = 0;
      for (std::size_t k = 0; k < tolerances.size(); ++k) {
        const CheckedOutcome& low = outcomes[2 * k];
        const CheckedOutcome& high = outcomes[2 * k + 1];
        if (!low.Holds() || !high.Holds()) continue;
        const double rise = StressOf(high.outcome.stresses, s) - StressOf(low.outcome.stresses, s);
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
  std::vector<CheckedOutcome> outcomes(designs.size());
  CheckMany(designs, outcomes, settings.jobs);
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

// One range of samples, drawn and calculated on a worker. Its roots' stresses
// go straight into the study's value arrays, from the range's own first index
// on: the ranges before it can only have fewer roots than samples, so the
// drain that moves them down to where the roots before them end never meets
// a range still being worked.
struct SampleRange {
  std::size_t start = 0;
  std::size_t count = 0;
  std::size_t roots = 0;
  long failed = 0;
  std::array<long, 5> failedBy{};
  NonRoots nonRoots;

  void Work(const RootInputs& design, const ToleranceSettings& settings,
            const std::array<double*, kStressCount>& columns, const CalculationMode& mode) {
    roots = 0;
    failed = 0;
    failedBy = {};
    nonRoots = {};
    for (std::size_t i = 0; i < count; ++i) {
      if (i % kStopPointEvery == kStopPointEvery - 1 && StopPoint()) return;
      const CheckedOutcome checked = CheckOutcome(DrawSample(design, settings, start + i), mode);
      const DesignOutcome& outcome = checked.outcome;
      if (outcome.Succeeded() && !checked.IsRoot()) {
        nonRoots.Add(checked.broken);
        continue;
      }
      if (!outcome.Succeeded()) {
        ++failed;
        ++failedBy[static_cast<std::size_t>(outcome.failure)];
        continue;
      }
      const std::size_t at = start + roots++;
      for (std::size_t s = 0; s < kStressCount; ++s) columns[s][at] = StressOf(outcome.stresses, s);
    }
  }

  // Adds the range's tallies to result, and its roots' stresses after the
  // `kept` before them.
  void Drain(const std::array<double*, kStressCount>& columns, std::size_t& kept,
             MonteCarloResult& result) const {
    if (kept != start) {
      for (std::size_t s = 0; s < kStressCount; ++s) {
        std::copy_n(columns[s] + start, roots, columns[s] + kept);
      }
    }
    kept += roots;
    result.failed += failed;
    for (std::size_t f = 0; f < failedBy.size(); ++f) result.failedBy[f] += failedBy[f];
    result.nonRoots.designs += nonRoots.designs;
    for (std::size_t c = 0; c < nonRoots.byCondition.size(); ++c) {
      result.nonRoots.byCondition[c] += nonRoots.byCondition[c];
    }
  }
};

MonteCarloResult RunMonteCarlo(const RootInputs& design, const ToleranceSettings& settings) {
  MonteCarloResult result;
  result.samples = settings.samples;
  const std::size_t total = static_cast<std::size_t>(settings.samples);
  const unsigned jobs = ResolveJobs(settings.jobs);
  // Room for every sample, each stress's array sized (and its pages first
  // touched) on a worker of its own.
  ForEachIndex(std::min<unsigned>(jobs, kStressCount), kStressCount, 1,
               [&](std::size_t s) { result.values[s].resize(total); });
  std::array<double*, kStressCount> columns{};
  for (std::size_t s = 0; s < kStressCount; ++s) columns[s] = result.values[s].data();
  std::size_t next = 0;
  std::size_t kept = 0;  // roots so far, in sample order
  RunInOrder<SampleRange>(
      jobs,
      [&](SampleRange& range) {
        range.start = next;
        range.count = std::min(kSamplesPerRange, total - next);
        next += range.count;
        return next < total;
      },
      [&](SampleRange& range, const CalculationMode& mode) {
        range.Work(design, settings, columns, mode);
      },
      [&](const SampleRange& range) {
        range.Drain(columns, kept, result);
        CountProgressDesigns(range.count);
      });
  for (std::vector<double>& values : result.values) values.resize(kept);
  const long succeeded = result.samples - result.failed - result.nonRoots.designs;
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

void NonRoots::Add(RootConditionSet broken) {
  ++designs;
  for (std::size_t i = 0; i < kRootConditions.size(); ++i) {
    if (broken & (RootConditionSet{1} << i)) ++byCondition[i];
  }
}

std::string NonRootConditionsText(const NonRoots& nonRoots) {
  std::string text;
  for (std::size_t i = 0; i < kRootConditions.size(); ++i) {
    if (nonRoots.byCondition[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += kRootConditions[i].name;
    text += ' ';
    text += std::to_string(nonRoots.byCondition[i]);
  }
  return text;
}

bool AnyRootFigures(const ToleranceResult& result) {
  for (const bool found : result.corners.found) {
    if (found) return true;
  }
  return result.monteCarlo && result.monteCarlo->stresses.has_value();
}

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

Distribution DistributionOf(std::string_view name) {
  for (std::size_t d = 0; d < kDistributionNames.size(); ++d) {
    if (kDistributionNames[d] == name) return static_cast<Distribution>(d);
  }
  throw SettingsError(Setting::kDistribution,
                      "must be 'uniform' or 'normal', not '" + std::string(name) + "'");
}

std::string DistributionDescription(Distribution distribution) {
  return distribution == Distribution::kNormal
             ? "normal (the tolerance is 3 standard deviations, cut there)"
             : "uniform";
}

namespace {

// The problem of a half-width of input at design, "" when it is sound.
std::string HalfWidthProblem(std::size_t input, double halfWidth, const RootInputs& design) {
  if (!(halfWidth >= 0)) {
    return "a tolerance is a half-width without sign, 0 or more, not " + NumberText(halfWidth);
  }
  const double x = InputOf(design, input);
  if (!std::isfinite(halfWidth) || !std::isfinite(x + halfWidth) || !std::isfinite(x - halfWidth)) {
    return "takes " + std::string(kInputFields[input].name) + " beyond the range of a double";
  }
  return {};
}

}  // namespace

InputTolerance ToleranceOf(std::size_t input, const GivenWidth& given, const RootInputs& design,
                           char mark) {
  if (input >= kInputCount) throw SettingsError(Setting::kTolerances, "names no input", 0);
  long double value = 0;
  bool percent = false;
  if (given.number) {
    value = *given.number;
  } else {
    std::string_view text = given.text;
    percent = text.ends_with('%');
    if (percent) {
      text.remove_suffix(1);
      value = ParseInputValue(text, mark);
    } else {
      // An absolute half-width is a value of the input: its units.
      const InputField& field = kInputFields[input];
      value = ParseValueWithUnit(field.name, field.quantity, text, mark);
    }
  }
  if (!(value >= 0)) {
    throw SettingsError(Setting::kTolerances,
                        "a tolerance is a half-width without sign, 0 or more, not " +
                            (given.number ? NumberText(*given.number) : given.text),
                        0);
  }
  const double x = InputOf(design, input);
  const long double width = percent ? std::fabs(static_cast<long double>(x)) * value / 100 : value;
  InputTolerance tolerance{input, static_cast<double>(width), given};
  if (std::string problem = HalfWidthProblem(input, tolerance.halfWidth, design);
      !problem.empty()) {
    throw SettingsError(Setting::kTolerances, problem, 0);
  }
  return tolerance;
}

void ValidateToleranceSettings(const ToleranceSettings& settings, const RootInputs& design) {
  if (settings.tolerances.empty()) {
    throw SettingsError(Setting::kTolerances, "needs at least one toleranced input");
  }
  for (std::size_t k = 0; k < settings.tolerances.size(); ++k) {
    const InputTolerance& t = settings.tolerances[k];
    if (t.input >= kInputCount) throw SettingsError(Setting::kTolerances, "names no input", k);
    if (std::string problem = HalfWidthProblem(t.input, t.halfWidth, design); !problem.empty()) {
      throw SettingsError(Setting::kTolerances, problem, k);
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (settings.tolerances[j].input == t.input) {
        throw SettingsError(
            Setting::kTolerances,
            std::string(kInputFields[t.input].name) + " is toleranced more than once", k);
      }
    }
  }
  if (settings.samples < kMinSamples || settings.samples > kMaxSamples) {
    throw SettingsError::Outside(Setting::kSamples, settings.samples, kMinSamples, kMaxSamples);
  }
  CheckStudyAllowables(settings.allowable, false);
  ValidateJobs(settings.jobs);
}

ToleranceResult CalculateTolerance(const RootInputs& design, const ToleranceSettings& settings) {
  ValidateToleranceSettings(settings, design);
  ToleranceResult result;
  const CheckedOutcome nominal = CheckOutcome(design, CalculationMode());
  result.nominal = nominal.outcome;
  result.nominalBroken = nominal.broken;
  {
    // Every corner (or the ends of each input and two corners a stress) and sample.
    const std::size_t inputs = settings.tolerances.size();
    const std::uint64_t corners =
        inputs <= kMaxCornerInputs ? std::uint64_t{1} << inputs : 2 * inputs + 2 * kStressCount;
    SetProgressTotal(corners + static_cast<std::uint64_t>(std::max(0L, settings.samples)),
                     ProgressMeasure::kDesigns);
  }
  result.corners = RunCorners(design, settings);
  if (settings.samples > 0) result.monteCarlo = RunMonteCarlo(design, settings);
  return result;
}

std::vector<double> CornerValues(const RootInputs& design,
                                 const std::vector<InputTolerance>& tolerances, Corner corner) {
  std::vector<double> values;
  const RootInputs at = AtCorner(design, tolerances, corner);
  for (const InputTolerance& tolerance : tolerances) values.push_back(InputOf(at, tolerance.input));
  return values;
}

namespace {

void AddNonRoots(Output& out, const NonRoots& nonRoots) {
  out.Add("non_root", nonRoots.designs);
  Output& by = out.Add("non_root_by", Output::Object());
  for (std::size_t i = 0; i < kRootConditions.size(); ++i) {
    if (nonRoots.byCondition[i] > 0) by.Add(kRootConditions[i].name, nonRoots.byCondition[i]);
  }
}

Output TolerancesOutput(const RootInputs& design, const ToleranceSettings& settings) {
  Output list = Output::List();
  for (const InputTolerance& tolerance : settings.tolerances) {
    Output& one = list.Append(Output::Object());
    const Quantity quantity = kInputFields[tolerance.input].quantity;
    one.Add("input", kInputFields[tolerance.input].name);
    one.Add("nominal", Output(InputOf(design, tolerance.input), quantity));
    one.Add("half_width", Output(tolerance.halfWidth, quantity));
    one.Add("given", tolerance.given.number ? Output(*tolerance.given.number, quantity)
                                            : Output(tolerance.given.text));
  }
  return list;
}

// The corner extremes of stress s; every value null where no corner of s
// calculated.
Output CornerStressOutput(const RootInputs& design, const ToleranceSettings& settings,
                          const CornerResult& corners, std::size_t s) {
  const bool found = corners.found[s];
  auto at = [&](Corner corner) {
    Output inputs = Output::Object();
    const std::vector<double> values =
        found ? CornerValues(design, settings.tolerances, corner) : std::vector<double>();
    for (std::size_t k = 0; k < settings.tolerances.size(); ++k) {
      inputs.Add(kInputFields[settings.tolerances[k].input].name,
                 found ? Output(values[k], kInputFields[settings.tolerances[k].input].quantity)
                       : Output());
    }
    return inputs;
  };
  Output one = Output::Object();
  one.Add("lowest", found ? Output(corners.lowest[s].value, Quantity::kStress) : Output());
  one.Add("lowest_at", at(corners.lowest[s].corner));
  one.Add("highest", found ? Output(corners.highest[s].value, Quantity::kStress) : Output());
  one.Add("highest_at", at(corners.highest[s].corner));
  return one;
}

Output CornersOutput(const RootInputs& design, const ToleranceSettings& settings,
                     const CornerResult& corners) {
  Output out = Output::Object();
  out.Add("exhaustive", corners.exhaustive);
  out.Add("designs", corners.designs);
  out.Add("failed", corners.failed);
  AddNonRoots(out, corners.nonRoots);
  Output& stresses = out.Add("stresses", Output::Object());
  for (std::size_t s = 0; s < kStressCount; ++s) {
    stresses.Add(kResultFields[s].name,
                 corners.found[s] ? CornerStressOutput(design, settings, corners, s) : Output());
  }
  return out;
}

// The distribution of one stress (every value null without one), with its
// exceedance where `exceedance` asks for it (null without one).
Output DistributionOutput(const StressDistribution* d, const std::optional<double>& allowable,
                          bool exceedance) {
  auto figure = [&](double x) { return d != nullptr ? Output(x, Quantity::kStress) : Output(); };
  Output one = Output::Object();
  one.Add("min", figure(d != nullptr ? d->minimum : 0));
  for (std::size_t q = 0; q < kQuantileNames.size(); ++q)
    one.Add(kQuantileNames[q], figure(d != nullptr ? d->quantiles[q] : 0));
  one.Add("max", figure(d != nullptr ? d->maximum : 0));
  if (!exceedance) return one;
  Output& e = one.Add("exceedance", Output::Object());
  const Exceedance* over = d != nullptr && d->exceedance && allowable ? &*d->exceedance : nullptr;
  e.Add("allowable", over != nullptr ? Output(*allowable, Quantity::kStress) : Output());
  e.Add("over", over != nullptr ? Output(over->over) : Output());
  e.Add("probability", over != nullptr ? Output(over->probability) : Output());
  e.Add("ci95",
        over != nullptr ? Output::Pair(over->low, over->high) : Output::Pair(Output(), Output()));
  return one;
}

Output MonteCarloOutput(const ToleranceSettings& settings, const MonteCarloResult& mc) {
  Output out = Output::Object();
  out.Add("samples", mc.samples);
  out.Add("seed", static_cast<unsigned long>(settings.seed));
  out.Add("distribution", kDistributionNames[static_cast<std::size_t>(settings.distribution)]);
  out.Add("failed", mc.failed);
  AddNonRoots(out, mc.nonRoots);
  Output& stresses = out.Add("stresses", Output::Object());
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (!mc.stresses) {
      stresses.Add(kResultFields[s].name, Output());
      continue;
    }
    const StressDistribution& d = (*mc.stresses)[s];
    stresses.Add(kResultFields[s].name,
                 DistributionOutput(&d, settings.allowable[s],
                                    d.exceedance.has_value() && settings.allowable[s]));
  }
  return out;
}

}  // namespace

Output ToleranceRows(const RootInputs& design, const ToleranceSettings& settings,
                     const ToleranceResult& result) {
  const std::optional<MonteCarloResult>& mc = result.monteCarlo;
  const bool nonRoots = result.corners.nonRoots.designs > 0 || (mc && mc->nonRoots.designs > 0);
  const bool exceedance = AnyAllowable(settings.allowable);
  Output rows = Output::List();
  for (std::size_t s = 0; s < kStressCount; ++s) {
    Output& row = rows.Append(Output::Object());
    row.Add("stress", kResultFields[s].name);
    row.Add("nominal", result.nominal.Succeeded()
                           ? Output(StressOf(result.nominal.stresses, s), Quantity::kStress)
                           : Output());
    Output& corners = row.Add("corners", CornerStressOutput(design, settings, result.corners, s));
    if (nonRoots) corners.Add("non_root", result.corners.nonRoots.designs);
    const StressDistribution* d = mc && mc->stresses ? &(*mc->stresses)[s] : nullptr;
    Output& samples =
        row.Add("monte_carlo", DistributionOutput(d, settings.allowable[s], exceedance));
    samples.Add("failed", mc ? Output(mc->failed) : Output());
    if (nonRoots) samples.Add("non_root", mc ? Output(mc->nonRoots.designs) : Output());
  }
  return rows;
}

Output ToleranceOutput(const RootInputs& design, const ToleranceSettings& settings,
                       const ToleranceResult& result, char mark) {
  Output study = Output::Object();
  study.Add("tolerances", TolerancesOutput(design, settings));
  study.Add("nominal",
            result.nominal.Succeeded() ? StressesOutput(result.nominal.stresses) : Output());
  Output& checks = study.Add("nominal_checks", Output::List());
  if (result.nominalBroken != 0) {
    for (const BrokenCondition& broken : CheckDesign(design, CalculationMode()).broken) {
      checks.Append(BrokenConditionText(broken, mark));
    }
  }
  study.Add("corners", CornersOutput(design, settings, result.corners));
  study.Add("monte_carlo",
            result.monteCarlo ? MonteCarloOutput(settings, *result.monteCarlo) : Output());
  return study;
}

}  // namespace firtree::analysis
