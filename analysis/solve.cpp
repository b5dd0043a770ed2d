#include "analysis/solve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "analysis/optimize.h"
#include "analysis/progress.h"
#include "analysis/settings_error.h"
#include "calc/errors.h"
#include "calc/number_text.h"

namespace firtree::analysis {

namespace {

struct State {
  CheckedOutcome checked;
  std::uint16_t over = 0;
  bool Holds() const { return checked.Holds() && over == 0; }
};

State Classify(const CheckedOutcome& checked, const Allowables& allowable) {
  State state{checked, 0};
  if (!checked.outcome.Succeeded()) return state;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (allowable[s] && IsOver(StressOf(checked.outcome.stresses, s), *allowable[s])) {
      state.over = static_cast<std::uint16_t>(state.over | (1U << s));
    }
  }
  return state;
}

class Evaluator {
 public:
  Evaluator(const RootInputs& design, const SolveSettings& settings, long& designs)
      : design_(design), settings_(settings), designs_(designs) {}

  RootInputs DesignAt(double x) const {
    RootInputs at = design_;
    InputOf(at, settings_.input) = x;
    return at;
  }

  State At(double x) const {
    ++designs_;
    return Classify(CheckOutcome(DesignAt(x), CalculationMode()), settings_.allowable);
  }

 private:
  const RootInputs& design_;
  const SolveSettings& settings_;
  long& designs_;
};

// What bounds an interval at `end`, from the state at `beyond`: a root
// condition before a failure, a failure before an allowable.
IntervalEnd EndAt(const Evaluator& evaluate, double end, double beyond, const State& badState) {
  IntervalEnd result;
  result.value = end;
  result.beyond = beyond;
  if (!badState.checked.IsRoot()) {
    result.kind = LimitKind::kRoot;
    result.conditions = CheckDesign(evaluate.DesignAt(beyond), CalculationMode()).broken;
  } else if (!badState.checked.outcome.Succeeded()) {
    result.kind = LimitKind::kFailure;
    result.failure = badState.checked.outcome.failure;
    result.failedStep = badState.checked.outcome.failedStep;
  } else {
    result.kind = LimitKind::kAllowable;
    result.over = badState.over;
  }
  return result;
}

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
  return EndAt(evaluate, end, beyond, badState);
}

IntervalEnd RangeEnd(double value) {
  IntervalEnd end;
  end.value = value;
  end.beyond = value;
  return end;
}

// Grid steps an interval's end on the grid may move inwards.
constexpr int kMaxGridTries = 64;

// The end of an interval at grid point k, `outward` the direction away from
// the interval: what bounds it, read at the next grid point beyond.
IntervalEnd GridEnd(const Evaluator& evaluate, const SolveSettings& settings, const GridStep& grid,
                    std::int64_t k, int outward, const IntervalEnd& found) {
  const double value = GridValue(grid, k);
  const double beyond = GridValue(grid, k + outward);
  if (beyond < settings.from || beyond > settings.to) return RangeEnd(value);
  const State state = evaluate.At(beyond);
  if (!state.Holds()) return EndAt(evaluate, value, beyond, state);
  IntervalEnd end = found;
  end.value = value;
  return end;
}

// The interval with its ends on the grid, or nothing where no grid point
// within it holds.
std::optional<SolveInterval> OntoGrid(const Evaluator& evaluate, const SolveSettings& settings,
                                      const GridStep& grid, const SolveInterval& interval) {
  std::int64_t low = GridCeil(grid, interval.from.value);
  std::int64_t high = GridFloor(grid, interval.to.value);
  auto holds = [&](std::int64_t k) { return evaluate.At(GridValue(grid, k)).Holds(); };
  bool lowHolds = false;
  for (int tries = 0; low <= high && tries < kMaxGridTries; ++tries, ++low) {
    if ((lowHolds = holds(low))) break;
  }
  if (!lowHolds) return std::nullopt;
  bool highHolds = high == low;
  for (int tries = 0; !highHolds && high > low && tries < kMaxGridTries; ++tries, --high) {
    if ((highHolds = holds(high))) break;
  }
  if (!highHolds) return std::nullopt;
  return SolveInterval{GridEnd(evaluate, settings, grid, low, -1, interval.from),
                       GridEnd(evaluate, settings, grid, high, +1, interval.to)};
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
    throw SettingsError::RangeNotFinite(Setting::kRange, settings.from, settings.to);
  }
  if (!(settings.from < settings.to)) {
    throw SettingsError::RangeOrder(Setting::kRange, settings.from, settings.to);
  }
  CheckStudyAllowables(settings.allowable, true);
  if (settings.scanPoints < 2) throw SettingsError(Setting::kScanPoints, "must be 2 or more");
  if (IsCountInput(settings.input)) {
    const double whole = std::floor(settings.to) - std::ceil(settings.from) + 1;
    if (whole < 1) {
      throw SettingsError(Setting::kRange, "holds no whole number of " +
                                               std::string(kInputFields[settings.input].name));
    }
    if (whole > kMaxSolveCounts) {
      throw SettingsError(Setting::kRange, "holds more than " + NumberText(kMaxSolveCounts) +
                                               " whole numbers of " +
                                               std::string(kInputFields[settings.input].name));
    }
  }
  for (std::size_t i = 0; i < settings.grid.size(); ++i) {
    const bool solved = settings.grid[i].input == settings.input;
    CheckGridEntry(settings.grid, i,
                   solved ? std::optional<GridRange>({settings.from, settings.to}) : std::nullopt);
  }
  ValidateJobs(settings.jobs);
}

std::string SolvedInputGivenProblem(std::size_t input) {
  return "input \"" + std::string(kInputFields.at(input).name) + "\" is both solved for and given";
}

SolveResult SolveForInput(const RootInputs& design, const SolveSettings& settings) {
  ValidateSolveSettings(settings);
  SolveResult result;
  const bool whole = IsCountInput(settings.input);
  std::vector<double> xs;
  if (whole) {
    // Every whole number of the range: the neighbours of an end are whole too.
    for (double x = std::ceil(settings.from); x <= settings.to; ++x) xs.push_back(x);
  } else {
    const std::size_t count = static_cast<std::size_t>(settings.scanPoints);
    xs.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
      const long double t = static_cast<long double>(j) / static_cast<long double>(count - 1);
      xs[j] =
          j + 1 == count
              ? settings.to
              : static_cast<double>(settings.from +
                                    (static_cast<long double>(settings.to) - settings.from) * t);
    }
  }
  const std::size_t count = xs.size();
  std::vector<RootInputs> designs(count, design);
  for (std::size_t j = 0; j < count; ++j) InputOf(designs[j], settings.input) = xs[j];
  std::vector<CheckedOutcome> outcomes(count);
  SetProgressTotal(count, ProgressMeasure::kDesigns);
  CheckMany(designs, outcomes, settings.jobs);
  result.designs = static_cast<long>(count);

  std::vector<State> states(count);
  for (std::size_t j = 0; j < count; ++j) states[j] = Classify(outcomes[j], settings.allowable);

  const Evaluator evaluate(design, settings, result.designs);
  auto refine = [&](std::size_t good, std::size_t bad) {
    if (whole) return EndAt(evaluate, xs[good], xs[bad], states[bad]);
    return Refine(evaluate, xs[good], xs[bad], states[bad]);
  };
  std::size_t j = 0;
  while (j < count) {
    if (!states[j].Holds()) {
      ++j;
      continue;
    }
    SolveInterval interval;
    interval.from = j == 0 ? RangeEnd(xs[0]) : refine(j, j - 1);
    std::size_t last = j;
    while (last + 1 < count && states[last + 1].Holds()) ++last;
    interval.to = last + 1 == count ? RangeEnd(xs[last]) : refine(last, last + 1);
    result.intervals.push_back(interval);
    j = last + 1;
  }
  if (!settings.grid.empty()) {
    std::vector<SolveInterval> gridded;
    for (const SolveInterval& interval : result.intervals) {
      if (auto on = OntoGrid(evaluate, settings, settings.grid.front(), interval)) {
        gridded.push_back(std::move(*on));
      }
    }
    result.intervals = std::move(gridded);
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

Output LimitOutput(const IntervalEnd& end, char mark, Quantity quantity) {
  Output limit = Output::Object();
  switch (end.kind) {
    case LimitKind::kRangeEnd: limit.Add("kind", "range"); break;
    case LimitKind::kAllowable: {
      limit.Add("kind", "allowable");
      Output& names = limit.Add("stresses", Output::List());
      for (const std::string_view name : OverStresses(end)) names.Append(name);
      limit.Add("beyond", Output(end.beyond, quantity));
      break;
    }
    case LimitKind::kRoot: {
      limit.Add("kind", "root");
      Output& names = limit.Add("conditions", Output::List());
      Output& checks = limit.Add("checks", Output::List());
      for (const BrokenCondition& broken : end.conditions) {
        names.Append(broken.condition->name);
        checks.Append(BrokenConditionText(broken, mark));
      }
      limit.Add("beyond", Output(end.beyond, quantity));
      break;
    }
    case LimitKind::kFailure:
      limit.Add("kind", "failure");
      limit.Add("class", FailureClassName(end.failure));
      limit.Add("message", FailureKindMessage(end.failure));
      limit.Add("step", static_cast<int>(end.failedStep));
      limit.Add("beyond", Output(end.beyond, quantity));
      break;
  }
  return limit;
}

}  // namespace

Output SolveOutput(const SolveSettings& settings, const SolveResult& result, char mark) {
  Output study = Output::Object();
  study.Add("input", kInputFields.at(settings.input).name);
  const Quantity quantity = kInputFields.at(settings.input).quantity;
  study.Add("range", Output::Pair(settings.from, settings.to, quantity));
  Output& intervals = study.Add("intervals", Output::List());
  for (const SolveInterval& interval : result.intervals) {
    Output& one = intervals.Append(Output::Object());
    one.Add("from", Output(interval.from.value, quantity));
    one.Add("to", Output(interval.to.value, quantity));
    one.Add("from_limit", LimitOutput(interval.from, mark, quantity));
    one.Add("to_limit", LimitOutput(interval.to, mark, quantity));
  }
  if (!settings.grid.empty()) study.Add("grid", Output(settings.grid.front().step, quantity));
  study.Add("designs", result.designs);
  return study;
}

}  // namespace firtree::analysis
