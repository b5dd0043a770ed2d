#include "analysis/solve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "analysis/settings_error.h"
#include "calc/errors.h"
#include "calc/number_text.h"

namespace firtree::analysis {

namespace {

struct State {
  DesignOutcome outcome;
  std::uint16_t over = 0;
  bool Holds() const { return outcome.Succeeded() && over == 0; }
};

State Classify(const DesignOutcome& outcome, const Allowables& allowable) {
  State state{outcome, 0};
  if (!outcome.Succeeded()) return state;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (allowable[s] && IsOver(StressOf(outcome.stresses, s), *allowable[s])) {
      state.over = static_cast<std::uint16_t>(state.over | (1U << s));
    }
  }
  return state;
}

class Evaluator {
 public:
  Evaluator(const RootInputs& design, const SolveSettings& settings, long& designs)
      : design_(design), settings_(settings), designs_(designs) {}

  State At(double x) const {
    RootInputs at = design_;
    InputOf(at, settings_.input) = x;
    ++designs_;
    return Classify(CalculateDesign(at), settings_.allowable);
  }

 private:
  const RootInputs& design_;
  const SolveSettings& settings_;
  long& designs_;
};

// The end between `good`, where the allowables hold, and `bad`, where they
// do not: bisection down to neighbouring doubles, then the display value on
// the good side whose display neighbour on the bad side fails.
IntervalEnd Refine(const Evaluator& evaluate, double good, double bad, State badState) {
  while (true) {
    const double middle = static_cast<double>(good + (static_cast<long double>(bad) - good) / 2);
    if (middle == good || middle == bad) break;
    State state = evaluate.At(middle);
    if (state.Holds()) {
      good = middle;
    } else {
      bad = middle;
      badState = state;
    }
  }
  const int outward = bad > good ? 1 : -1;
  double end = DisplayValue(good);
  if ((end - good) * outward > 0) end = NextDisplayValue(end, -outward);
  double beyond = NextDisplayValue(end, outward);
  // The states near a boundary need not be monotonic: step along the display
  // grid until the end holds and the value beyond it does not.
  State endState = evaluate.At(end);
  badState = evaluate.At(beyond);
  for (int tries = 0; tries < 64 && !(endState.Holds() && !badState.Holds()); ++tries) {
    if (!endState.Holds()) {
      beyond = end;
      badState = endState;
      end = NextDisplayValue(end, -outward);
      endState = evaluate.At(end);
    } else {
      end = beyond;
      endState = badState;
      beyond = NextDisplayValue(beyond, outward);
      badState = evaluate.At(beyond);
    }
  }
  IntervalEnd result;
  result.value = end;
  result.beyond = beyond;
  if (!badState.outcome.Succeeded()) {
    result.kind = LimitKind::kFailure;
    result.failure = badState.outcome.failure;
    result.failedStep = badState.outcome.failedStep;
  } else {
    result.kind = LimitKind::kAllowable;
    result.over = badState.over;
  }
  return result;
}

IntervalEnd RangeEnd(double value) {
  IntervalEnd end;
  end.value = value;
  end.beyond = value;
  return end;
}

// The exponent of the first significant digit of x's 15-digit display.
int DecimalExponent(double x, bool* leadingOne) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", x);
  const char* digits = buffer[0] == '-' ? buffer + 1 : buffer;
  if (leadingOne != nullptr) {
    *leadingOne = digits[0] == '1';
    for (int i = 2; i < 16 && *leadingOne; ++i) *leadingOne = digits[i] == '0';
  }
  return std::atoi(std::strchr(buffer, 'e') + 1);
}

}  // namespace

double DisplayValue(double x) {
  if (!std::isfinite(x)) return x;
  // Near the largest double the 15-digit text can lie beyond it: x stays.
  try {
    const double value = static_cast<double>(ParseInputValue(FormatResultValue(x, '.'), '.'));
    return std::isfinite(value) ? value : x;
  } catch (const Exception&) {
    return x;
  }
}

double NextDisplayValue(double x, int direction) {
  if (x == 0) return direction * 1e-300;
  bool leadingOne = false;
  const int exponent = DecimalExponent(x, &leadingOne);
  // Towards zero from 1.00000000000000eE the step is a tenth of the usual one.
  const bool shrinking = (x > 0) != (direction > 0);
  const int unitExponent = exponent - 14 - (shrinking && leadingOne ? 1 : 0);
  const Extended unit = ScaleByPowerOfTen(1.0L, unitExponent);
  const double next = DisplayValue(static_cast<double>(x + direction * unit));
  return std::isfinite(next) ? next : x;
}

void ValidateSolveSettings(const SolveSettings& settings) {
  if (settings.input >= kInputCount) throw SettingsError(Setting::kInput, "is no input");
  if (!std::isfinite(settings.from) || !std::isfinite(settings.to)) {
    throw SettingsError(Setting::kRange, "FROM and TO must be finite numbers, not " +
                                             NumberText(settings.from) + " and " +
                                             NumberText(settings.to));
  }
  if (!(settings.from < settings.to)) {
    throw SettingsError(Setting::kRange, "FROM must be less than TO");
  }
  if (!AnyAllowable(settings.allowable)) {
    throw SettingsError(Setting::kAllowables,
                        "needs at least one allowable (" + AllowableNamesText() + ")");
  }
  for (const std::optional<double>& allowable : settings.allowable) {
    if (allowable && !AllowableValueProblem(*allowable).empty()) {
      throw SettingsError(Setting::kAllowables, "has an allowable that " +
                                                    std::string(AllowableValueProblem(*allowable)));
    }
  }
  if (settings.scanPoints < 2) throw SettingsError(Setting::kScanPoints, "must be 2 or more");
  ValidateJobs(settings.jobs);
}

std::string SolvedInputGivenProblem(std::size_t input) {
  return "input \"" + std::string(kInputFields.at(input).name) + "\" is both solved for and given";
}

SolveResult SolveForInput(const RootInputs& design, const SolveSettings& settings) {
  ValidateSolveSettings(settings);
  SolveResult result;
  const std::size_t count = static_cast<std::size_t>(settings.scanPoints);
  std::vector<double> xs(count);
  std::vector<RootInputs> designs(count, design);
  for (std::size_t j = 0; j < count; ++j) {
    const long double t = static_cast<long double>(j) / static_cast<long double>(count - 1);
    xs[j] = j + 1 == count
                ? settings.to
                : static_cast<double>(settings.from +
                                      (static_cast<long double>(settings.to) - settings.from) * t);
    InputOf(designs[j], settings.input) = xs[j];
  }
  std::vector<DesignOutcome> outcomes(count);
  CalculateMany(designs, outcomes, settings.jobs);
  result.designs = settings.scanPoints;

  std::vector<State> states(count);
  for (std::size_t j = 0; j < count; ++j) states[j] = Classify(outcomes[j], settings.allowable);

  const Evaluator evaluate(design, settings, result.designs);
  std::size_t j = 0;
  while (j < count) {
    if (!states[j].Holds()) {
      ++j;
      continue;
    }
    SolveInterval interval;
    interval.from = j == 0 ? RangeEnd(xs[0]) : Refine(evaluate, xs[j], xs[j - 1], states[j - 1]);
    std::size_t last = j;
    while (last + 1 < count && states[last + 1].Holds()) ++last;
    interval.to = last + 1 == count ? RangeEnd(xs[last])
                                    : Refine(evaluate, xs[last], xs[last + 1], states[last + 1]);
    result.intervals.push_back(interval);
    j = last + 1;
  }
  return result;
}

std::vector<std::string_view> OverStresses(const IntervalEnd& end) {
  std::vector<std::string_view> names;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (end.over & (1U << s)) names.push_back(kResultFields[s].name);
  }
  return names;
}

namespace {

Output LimitOutput(const IntervalEnd& end) {
  Output limit = Output::Object();
  switch (end.kind) {
    case LimitKind::kRangeEnd: limit.Add("kind", "range"); break;
    case LimitKind::kAllowable: {
      limit.Add("kind", "allowable");
      Output& names = limit.Add("stresses", Output::List());
      for (const std::string_view name : OverStresses(end)) names.Append(name);
      limit.Add("beyond", end.beyond);
      break;
    }
    case LimitKind::kFailure:
      limit.Add("kind", "failure");
      limit.Add("class", FailureClassName(end.failure));
      limit.Add("message", CalculationFailureMessage(end.failure));
      limit.Add("step", static_cast<int>(end.failedStep));
      limit.Add("beyond", end.beyond);
      break;
  }
  return limit;
}

}  // namespace

Output SolveOutput(const SolveSettings& settings, const SolveResult& result) {
  Output study = Output::Object();
  study.Add("input", kInputFields.at(settings.input).name);
  study.Add("range", Output::Pair(settings.from, settings.to));
  Output& intervals = study.Add("intervals", Output::List());
  for (const SolveInterval& interval : result.intervals) {
    Output& one = intervals.Append(Output::Object());
    one.Add("from", interval.from.value);
    one.Add("to", interval.to.value);
    one.Add("from_limit", LimitOutput(interval.from));
    one.Add("to_limit", LimitOutput(interval.to));
  }
  study.Add("designs", result.designs);
  return study;
}

}  // namespace firtree::analysis
