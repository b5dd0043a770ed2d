#include "analysis/optimize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "analysis/local_search.h"
#include "analysis/ordered_pipeline.h"
#include "analysis/progress.h"
#include "analysis/sample_random.h"
#include "analysis/settings_error.h"
#include "analysis/solve.h"
#include "calc/number_text.h"

namespace firtree::analysis {

namespace {

// Rounds of display steps that bring a rounded optimum back within its
// allowables; rounding moves each input by half a display step at most, so a
// few are needed at most.
constexpr int kMaxDisplaySteps = 64;

using detail::Box;
using detail::FiguresInCurrentMode;
using detail::Minimised;
using detail::Nearer;
using detail::Preferred;
using detail::RunLocalSearch;
using detail::RunOutcome;
using detail::Usable;

std::string InputName(std::size_t input) { return std::string(kInputFields.at(input).name); }

// The starts in the unit box: the given design's values (clamped), then a
// Latin hypercube of `count` points, each dimension's strata shuffled by its
// own seeded stream.
std::vector<std::vector<double>> Starts(const RootInputs& design, const OptimizeSettings& settings,
                                        const std::vector<std::size_t>& continuous) {
  const std::size_t n = continuous.size();
  const std::size_t count = static_cast<std::size_t>(settings.starts);
  std::vector<std::vector<double>> starts(1 + count, std::vector<double>(n));
  for (std::size_t k = 0; k < n; ++k) {
    const VariableRange& range = settings.vary[continuous[k]];
    const long double width = static_cast<long double>(range.to) - range.from;
    const double x = InputOf(design, range.input);
    starts[0][k] = std::isfinite(x)
                       ? std::clamp(static_cast<double>((x - range.from) / width), 0.0, 1.0)
                       : 0.5;
    SampleStream stream(settings.seed, k);
    std::vector<std::size_t> strata(count);
    for (std::size_t i = 0; i < count; ++i) strata[i] = i;
    for (std::size_t i = count; i > 1; --i) {
      std::swap(strata[i - 1], strata[stream.NextBits() % i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      starts[1 + i][k] =
          (static_cast<double>(strata[i]) + stream.Uniform()) / static_cast<double>(count);
    }
  }
  return starts;
}

// The display value of x within [from, to]: stepped inwards when rounding
// takes it outside.
double DisplayWithin(double x, double from, double to) {
  double value = DisplayValue(x);
  for (int i = 0; i < kMaxDisplaySteps && value < from; ++i) value = NextDisplayValue(value, +1);
  for (int i = 0; i < kMaxDisplaySteps && value > to; ++i) value = NextDisplayValue(value, -1);
  return std::clamp(value, from, to);
}

// The optimum as display values that hold: each continuous input rounded to
// its display value, then, while some allowable is exceeded, the one display
// step of one input that restores them with the best objective (or, while
// none does, that brings the largest reserve factor). Empty when no such design is
// found within kMaxDisplaySteps steps.
std::optional<std::pair<RootInputs, DesignFigures>> ToDisplayValues(
    RootInputs design, const OptimizeSettings& settings, long& designs, int& steps) {
  // Inputs on a grid keep their grid points (ToGridPoints).
  auto displayed = [&](const VariableRange& range) {
    return !IsCountInput(range.input) && FindGrid(settings.grid, range.input) == nullptr;
  };
  for (const VariableRange& range : settings.vary) {
    if (!displayed(range)) continue;
    InputOf(design, range.input) =
        DisplayWithin(InputOf(design, range.input), range.from, range.to);
  }
  DesignFigures figures = FiguresInCurrentMode(design, settings);
  ++designs;
  for (steps = 0; !figures.feasible && steps < kMaxDisplaySteps; ++steps) {
    std::optional<std::pair<RootInputs, DesignFigures>> choice;
    for (const VariableRange& range : settings.vary) {
      if (!displayed(range)) continue;
      for (int direction : {-1, +1}) {
        RootInputs next = design;
        double& x = InputOf(next, range.input);
        x = NextDisplayValue(x, direction);
        if (x < range.from || x > range.to) continue;
        const DesignFigures nextFigures = FiguresInCurrentMode(next, settings);
        ++designs;
        if (!choice || Preferred(nextFigures, choice->second, settings.sense)) {
          choice = std::pair{next, nextFigures};
        }
      }
    }
    if (!choice) break;
    design = choice->first;
    figures = choice->second;
  }
  if (!figures.feasible) return std::nullopt;
  return std::pair{design, figures};
}

// The varied range of an input.
const VariableRange* RangeOf(const OptimizeSettings& settings, std::size_t input) {
  for (const VariableRange& range : settings.vary) {
    if (range.input == input) return &range;
  }
  return nullptr;
}

// The grid points within a gridded input's range: kFrom..kTo.
struct GridSpan {
  std::int64_t from = 0;
  std::int64_t to = 0;
};
GridSpan SpanOf(const GridStep& grid, const VariableRange& range) {
  return {GridCeil(grid, range.from), GridFloor(grid, range.to)};
}

// The grid point of x nearest to it within the span.
std::int64_t NearestGridPoint(const GridStep& grid, const GridSpan& span, double x) {
  if (!std::isfinite(x)) return span.from;
  const std::int64_t below = std::clamp(GridFloor(grid, x), span.from, span.to);
  const std::int64_t above = std::clamp(below + 1, span.from, span.to);
  return std::fabs(GridValue(grid, above) - x) < std::fabs(GridValue(grid, below) - x) ? above
                                                                                       : below;
}

// The optimum on the grid. Around the run's end, up to four grid points of
// each gridded input (the two on either side of its value), and every
// combination of them: where no other continuous input is varied, each
// combination is calculated and the best that holds taken, and while none
// holds, single grid steps of one input at a time from the nearest one;
// where others are, they are optimised again for each combination with the
// gridded inputs held (a local run from the end's values, then
// ToDisplayValues), so that they make up for the grid, and the best that
// holds is taken. Empty when no design on the grid that holds is found so.
std::optional<std::pair<RootInputs, DesignFigures>> ToGridPoints(const RootInputs& end,
                                                                 const OptimizeSettings& settings,
                                                                 long& designs, int& steps) {
  std::vector<std::size_t> rest;  // the other continuous inputs, indices into settings.vary
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    const std::size_t input = settings.vary[v].input;
    if (!IsCountInput(input) && FindGrid(settings.grid, input) == nullptr) rest.push_back(v);
  }
  const std::size_t gridded = settings.grid.size();
  const std::size_t limit = rest.empty() ? kMaxGridCombinations : kMaxGridSearches;
  std::size_t perInput = 4;
  while (perInput > 1 && std::pow(static_cast<double>(perInput), static_cast<double>(gridded)) >
                             static_cast<double>(limit)) {
    perInput /= 2;
  }
  std::vector<std::vector<std::int64_t>> points;
  for (const GridStep& grid : settings.grid) {
    const GridSpan span = SpanOf(grid, *RangeOf(settings, grid.input));
    const double x = InputOf(end, grid.input);
    std::vector<std::int64_t> near;
    if (perInput == 1) {
      near.push_back(NearestGridPoint(grid, span, x));
    } else {
      const std::int64_t below = std::isfinite(x) ? GridFloor(grid, x) : span.from;
      const std::int64_t first = below - static_cast<std::int64_t>(perInput / 2) + 1;
      for (std::int64_t k = first; k < first + static_cast<std::int64_t>(perInput); ++k) {
        const std::int64_t inside = std::clamp(k, span.from, span.to);
        if (near.empty() || near.back() != inside) near.push_back(inside);
      }
    }
    points.push_back(std::move(near));
  }
  // The end's other inputs as a point of their unit box, for the local runs.
  std::vector<double> start;
  for (const std::size_t v : rest) {
    const VariableRange& range = settings.vary[v];
    const long double width = static_cast<long double>(range.to) - range.from;
    const double x = InputOf(end, range.input);
    start.push_back(std::isfinite(x)
                        ? std::clamp(static_cast<double>((x - range.from) / width), 0.0, 1.0)
                        : 0.5);
  }
  std::optional<std::pair<RootInputs, DesignFigures>> choice;
  auto consider = [&](const RootInputs& design, const DesignFigures& figures) {
    if (!choice || Preferred(figures, choice->second, settings.sense)) {
      choice = std::pair{design, figures};
    }
  };
  std::vector<std::size_t> at(gridded, 0);
  while (true) {
    RootInputs next = end;
    for (std::size_t g = 0; g < gridded; ++g) {
      InputOf(next, settings.grid[g].input) = GridValue(settings.grid[g], points[g][at[g]]);
    }
    if (rest.empty()) {
      consider(next, FiguresInCurrentMode(next, settings));
      ++designs;
    } else {
      const RunOutcome run = RunLocalSearch(settings, Box{next, rest}, start, nullptr);
      designs += run.designs;
      int displaySteps = 0;
      if (auto held =
              ToDisplayValues(run.seen ? run.design : next, settings, designs, displaySteps)) {
        consider(held->first, held->second);
      }
    }
    std::size_t g = 0;
    while (g < gridded && ++at[g] == points[g].size()) at[g++] = 0;
    if (g == gridded) break;
  }
  // Single grid steps from the nearest design while none holds.
  for (steps = 0; rest.empty() && !choice->second.feasible && steps < kMaxDisplaySteps; ++steps) {
    std::optional<std::pair<RootInputs, DesignFigures>> step;
    for (const GridStep& grid : settings.grid) {
      const GridSpan span = SpanOf(grid, *RangeOf(settings, grid.input));
      for (int direction : {-1, +1}) {
        RootInputs next = choice->first;
        double& x = InputOf(next, grid.input);
        const std::int64_t k = *GridPointOf(grid, x) + direction;
        if (k < span.from || k > span.to) continue;
        x = GridValue(grid, k);
        const DesignFigures figures = FiguresInCurrentMode(next, settings);
        ++designs;
        if (!step || Preferred(figures, step->second, settings.sense)) {
          step = std::pair{next, figures};
        }
      }
    }
    if (!step) break;
    choice = std::move(step);
  }
  if (!choice || !choice->second.feasible) return std::nullopt;
  return choice;
}

// Every combination of the counts' whole numbers, the first count varying
// slowest, each as the given design with those counts.
std::vector<RootInputs> CountCombinations(const RootInputs& design,
                                          const OptimizeSettings& settings) {
  std::vector<RootInputs> combinations{design};
  for (const VariableRange& range : settings.vary) {
    if (!IsCountInput(range.input)) continue;
    std::vector<RootInputs> next;
    for (const RootInputs& base : combinations) {
      for (double value : CountValues(range)) {
        next.push_back(base);
        InputOf(next.back(), range.input) = value;
      }
    }
    combinations = std::move(next);
  }
  return combinations;
}

// How many whole numbers lie within the range (0 for one that is not finite).
double WholeNumbersWithin(const VariableRange& range) {
  if (!std::isfinite(range.from) || !std::isfinite(range.to)) return 0;
  return std::max(0.0, std::floor(range.to) - std::ceil(range.from) + 1);
}

void CheckRange(const VariableRange& range) {
  const std::string name = InputName(range.input);
  if (!std::isfinite(range.from) || !std::isfinite(range.to)) {
    throw SettingsError(Setting::kVary, "the range of " + name + " must be finite");
  }
  if (!(range.from < range.to)) {
    throw SettingsError(Setting::kVary, "the range of " + name + ": FROM must be less than TO");
  }
  if (IsCountInput(range.input) && WholeNumbersWithin(range) == 0) {
    throw SettingsError(Setting::kVary, "the range of " + name + " holds no whole number");
  }
}

// The varied inputs: at least one, each once, each range sound, and not too
// many combinations of the counts. Returns which inputs are varied.
std::array<bool, kInputCount> CheckVary(const std::vector<VariableRange>& vary) {
  if (vary.empty()) throw SettingsError(Setting::kVary, "no input to vary is given");
  std::array<bool, kInputCount> varied{};
  double combinations = 1;
  for (const VariableRange& range : vary) {
    if (range.input >= kInputCount) throw SettingsError(Setting::kVary, "no such input");
    if (varied[range.input]) {
      throw SettingsError(Setting::kVary, InputName(range.input) + " is varied twice");
    }
    varied[range.input] = true;
    CheckRange(range);
    if (IsCountInput(range.input)) {
      combinations *= WholeNumbersWithin(range);
      if (combinations > static_cast<double>(kMaxCountCombinations)) {
        throw SettingsError(Setting::kVary, "the counts' ranges hold more than " +
                                                std::to_string(kMaxCountCombinations) +
                                                " combinations");
      }
    }
  }
  return varied;
}

void CheckObjective(const OptimizeSettings& settings, const std::array<bool, kInputCount>& varied) {
  if (settings.objective == ObjectiveKind::kInput) {
    if (settings.objectiveInput >= kInputCount) {
      throw SettingsError(Setting::kObjective, "no such input");
    }
    if (!varied[settings.objectiveInput]) {
      throw SettingsError(Setting::kObjective, "the objective " +
                                                   InputName(settings.objectiveInput) +
                                                   " is not among the inputs varied");
    }
  }
  if (settings.objective == ObjectiveKind::kReserveFactor && settings.sense != Sense::kMaximize) {
    throw SettingsError(Setting::kObjective, "the reserve factor can only be maximised");
  }
}

}  // namespace

Sense NaturalSense(ObjectiveKind kind) {
  return kind == ObjectiveKind::kReserveFactor ? Sense::kMaximize : Sense::kMinimize;
}

std::optional<ObjectiveName> FindObjective(std::string_view name) {
  if (name == "root-force") return ObjectiveName{ObjectiveKind::kRootForce, 0};
  if (name == "reserve-factor") return ObjectiveName{ObjectiveKind::kReserveFactor, 0};
  if (const InputField* field = FindInputField(name)) {
    return ObjectiveName{ObjectiveKind::kInput, IndexOf(*field)};
  }
  return std::nullopt;
}

std::string ObjectiveNamesText() {
  std::string text = "root-force, reserve-factor, or an input's name (";
  for (const InputField& field : kInputFields) {
    if (&field != kInputFields.data()) text += ", ";
    text += field.name;
  }
  return text + ")";
}

std::string_view SenseName(Sense sense) {
  return sense == Sense::kMaximize ? "maximize" : "minimize";
}

std::string_view ObjectiveNameOf(const OptimizeSettings& settings) {
  switch (settings.objective) {
    case ObjectiveKind::kRootForce: return "root-force";
    case ObjectiveKind::kReserveFactor: return "reserve-factor";
    case ObjectiveKind::kInput: return kInputFields.at(settings.objectiveInput).name;
  }
  return "";
}

std::vector<std::string> OptimizeNotes(const OptimizeSettings& settings,
                                       const OptimizeResult& result) {
  std::vector<std::string> notes;
  if (result.gridMissed) {
    notes.push_back(
        "no grid point near the designs found holds every allowable: there is no optimum on "
        "the grid, and the design shown is the best design found on its nearest grid points");
  } else if (!result.found && result.rootSeen) {
    notes.push_back(
        "no root within the ranges holds every allowable: there is no optimum, and the root "
        "shown has the largest reserve factor found");
  } else if (!result.found) {
    notes.push_back(
        "no design tried within the ranges is a fir-tree root: there is no optimum, and the "
        "design shown breaks the root conditions listed");
  }
  if (result.nonFiniteDesigns > 0) {
    notes.push_back(std::to_string(result.nonFiniteDesigns) + " of the " +
                    std::to_string(result.designs) +
                    " designs had an input, the objective or a stress that is no finite number "
                    "and were rejected");
  }
  if (result.disagreeingRuns > 0) {
    notes.push_back(std::to_string(result.disagreeingRuns) + " of " +
                    std::to_string(result.feasibleRuns) +
                    " starts with the optimum's counts ended more than 0.1 % from the best " +
                    std::string(ObjectiveNameOf(settings)) +
                    ": the ranges hold several local optima, and more starts may find a "
                    "better one");
  }
  if (!result.startFigures.outcome.Succeeded()) {
    notes.push_back("the starting design fails: " +
                    std::string(FailureClassName(result.startFigures.outcome.failure)) +
                    " at step " + std::to_string(result.startFigures.outcome.failedStep));
  } else if (!result.startFigures.root) {
    notes.push_back("the starting design is no fir-tree root");
  } else if (!result.startFigures.feasible) {
    notes.push_back("the starting design exceeds an allowable");
  }
  return notes;
}

bool IsCountInput(std::size_t input) {
  return input < kInputCount &&
         (kInputFields[input].name == "Nz" || kInputFields[input].name == "Zl");
}

std::vector<double> CountValues(const VariableRange& range) {
  std::vector<double> values;
  const double count = WholeNumbersWithin(range);
  for (double i = 0; i < count; ++i) values.push_back(std::ceil(range.from) + i);
  return values;
}

void ValidateOptimizeSettings(const OptimizeSettings& settings) {
  const std::array<bool, kInputCount> varied = CheckVary(settings.vary);
  for (std::size_t i = 0; i < settings.grid.size(); ++i) {
    const VariableRange* range = RangeOf(settings, settings.grid[i].input);
    CheckGridEntry(settings.grid, i,
                   range ? std::optional<GridRange>({range->from, range->to}) : std::nullopt);
  }
  CheckStudyAllowables(settings.allowable, true);
  CheckObjective(settings, varied);
  if (settings.starts < 0 || settings.starts > kMaxOptimizeStarts) {
    throw SettingsError(Setting::kStarts,
                        "the starts must lie between 0 and " + std::to_string(kMaxOptimizeStarts));
  }
  if (settings.localEvaluations < 1 || settings.localEvaluations > kMaxLocalEvaluations) {
    throw SettingsError(Setting::kEvaluations, "the evaluations per start must lie between 1 and " +
                                                   std::to_string(kMaxLocalEvaluations));
  }
  ValidateJobs(settings.jobs);
}

DesignFigures EvaluateDesign(const RootInputs& design, const OptimizeSettings& settings) {
  const CalculationMode mode;
  return FiguresInCurrentMode(design, settings);
}

namespace {

// The local runs to make: one per combination of the counts (its box) and
// start, run i from start i % perBox in box i / perBox.
struct RunPlan {
  std::vector<Box> boxes;
  std::vector<std::vector<double>> starts;
  std::size_t perBox = 1;
  std::size_t Runs() const { return boxes.size() * perBox; }
};

RunPlan PlanRuns(const RootInputs& design, const OptimizeSettings& settings) {
  RunPlan plan;
  std::vector<std::size_t> continuous;
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    if (!IsCountInput(settings.vary[v].input)) continuous.push_back(v);
  }
  for (const RootInputs& base : CountCombinations(design, settings)) {
    plan.boxes.push_back({base, continuous});
  }
  plan.starts = Starts(design, settings, continuous);
  plan.perBox = continuous.empty() ? 1 : plan.starts.size();
  return plan;
}

// Every run of the plan on the engine's workers; each writes its own slot,
// so the outcome does not depend on the number of threads.
std::vector<RunOutcome> RunAll(const OptimizeSettings& settings, const RunPlan& plan) {
  std::vector<RunOutcome> outcomes(plan.Runs());
  SetProgressTotal(outcomes.size(), ProgressMeasure::kParts);  // the local runs
  ForEachIndex(
      settings.jobs, outcomes.size(), 1,
      [&](std::size_t i) {
        outcomes[i] = RunLocalSearch(settings, plan.boxes[i / plan.perBox],
                                     plan.starts[i % plan.perBox], nullptr);
      },
      [&](std::size_t begin, std::size_t end) {
        CountProgressDone(end - begin);
        std::size_t designs = 0;
        for (std::size_t i = begin; i < end; ++i) {
          designs += static_cast<std::size_t>(std::max(0L, static_cast<long>(outcomes[i].designs)));
        }
        return designs;
      });
  return outcomes;
}

void RecordRuns(const std::vector<RunOutcome>& outcomes, std::size_t perBox,
                OptimizeResult& result) {
  result.runs.resize(outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    result.runs[i] = {i / perBox, i % perBox, outcomes[i].figures.feasible,
                      outcomes[i].figures.objective, outcomes[i].designs};
    result.designs += outcomes[i].designs;
    result.nonRootDesigns += outcomes[i].nonRoot;
    result.nonFiniteDesigns += outcomes[i].nonFinite;
    result.rootSeen = result.rootSeen || outcomes[i].rootSeen;
  }
}

// The runs best first: those that hold every allowable by objective, then
// the rest nearest first (Nearer); the run order breaks ties.
std::vector<std::size_t> BestFirst(const std::vector<RunOutcome>& outcomes, Sense sense) {
  std::vector<std::size_t> order(outcomes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const DesignFigures& fa = outcomes[a].figures;
    const DesignFigures& fb = outcomes[b].figures;
    if (outcomes[a].seen != outcomes[b].seen) return outcomes[a].seen;
    if (fa.feasible != fb.feasible) return fa.feasible;
    if (!fa.feasible) return Nearer(fa, fb);
    return Minimised(fa.objective, sense) < Minimised(fb.objective, sense);
  });
  return order;
}

// Sets the optimum: the best run whose end holds as display values; when no
// run holds, the nearest design of any run (Nearer) as display values, or
// the starting design within the ranges where no run kept one; and the
// history of the run it comes from, run again with its history kept. Returns
// that run. The runs' ends are taken to display values on the workers, as
// many at a time as there are workers, best first, the first batch beside the
// history of the best run (the one that wins but where its end does not hold):
// the optimum, its designs and its steps are those of trying them one after
// another. The caller holds the calculation's floating-point mode.
std::size_t ChooseOptimum(const OptimizeSettings& settings, const RunPlan& plan,
                          const std::vector<RunOutcome>& outcomes, OptimizeResult& result) {
  const std::vector<std::size_t> order = BestFirst(outcomes, settings.sense);
  auto history = [&](std::size_t run, std::vector<OptimizeStep>& steps) {
    RunLocalSearch(settings, plan.boxes[run / plan.perBox], plan.starts[run % plan.perBox], &steps);
  };
  std::size_t feasible = 0;
  while (feasible < order.size() && outcomes[order[feasible]].figures.feasible) ++feasible;
  struct Tried {
    std::optional<std::pair<RootInputs, DesignFigures>> held;
    long designs = 0;
    int steps = 0;
  };
  const std::size_t batch = ResolveJobs(settings.jobs);
  std::vector<Tried> tried;
  std::vector<OptimizeStep> frontHistory;
  for (std::size_t first = 0; first == 0 || first < feasible; first += batch) {
    const std::size_t count = std::min(batch, feasible - first);
    tried.assign(count, Tried{});
    const std::size_t tasks = count + (first == 0 ? 1 : 0);
    ForEachIndex(settings.jobs, tasks, 1, [&](std::size_t k, const CalculationMode&) {
      if (k == count) {
        history(order.front(), frontHistory);
        return;
      }
      Tried& one = tried[k];
      one.held =
          settings.grid.empty()
              ? ToDisplayValues(outcomes[order[first + k]].design, settings, one.designs, one.steps)
              : ToGridPoints(outcomes[order[first + k]].design, settings, one.designs, one.steps);
    });
    for (std::size_t k = 0; k < count; ++k) {
      result.designs += tried[k].designs;
      result.displaySteps = tried[k].steps;
      if (!tried[k].held) continue;
      const std::size_t run = order[first + k];
      result.found = true;
      std::tie(result.optimum, result.figures) = *tried[k].held;
      if (run == order.front()) {
        result.history = std::move(frontHistory);
      } else {
        history(run, result.history);
      }
      return run;
    }
  }
  result.history = std::move(frontHistory);
  const std::size_t widest = order.front();
  result.optimum = outcomes[widest].seen ? outcomes[widest].design : result.start;
  for (const VariableRange& range : settings.vary) {
    double& x = InputOf(result.optimum, range.input);
    if (!outcomes[widest].seen && !(x >= range.from && x <= range.to)) {
      x = std::isfinite(x) ? std::clamp(x, range.from, range.to) : range.from;
    }
    if (const GridStep* grid = FindGrid(settings.grid, range.input)) {
      x = GridValue(*grid, NearestGridPoint(*grid, SpanOf(*grid, range), x));
    } else if (!IsCountInput(range.input)) {
      x = DisplayWithin(x, range.from, range.to);
    }
  }
  result.figures = FiguresInCurrentMode(result.optimum, settings);
  result.gridMissed = !settings.grid.empty() && feasible > 0;
  return widest;
}

// The runs of the optimum's counts that held every allowable, and those of
// them that ended elsewhere.
void CountDisagreements(const OptimizeSettings& settings, std::size_t combination,
                        OptimizeResult& result) {
  const double best = Minimised(result.figures.objective, settings.sense);
  for (const LocalRun& run : result.runs) {
    if (run.combination != combination || !run.feasible) continue;
    ++result.feasibleRuns;
    const double gap = Minimised(run.objective, settings.sense) - best;
    if (gap > kDisagreementTolerance * std::max(std::fabs(best), 1e-300)) {
      ++result.disagreeingRuns;
    }
  }
}

// The allowables reached at the optimum: within kActiveTolerance of the
// allowable, or of the worst reserve factor when the reserve factor is maximised.
void MarkActiveStresses(const OptimizeSettings& settings, OptimizeResult& result) {
  const double worst = settings.objective == ObjectiveKind::kReserveFactor && result.found
                           ? result.figures.reserveFactor
                           : 1.0;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (!settings.allowable[s] || !Usable(result.figures)) continue;
    const double stress = std::fabs(StressOf(result.figures.outcome.stresses, s));
    result.activeStress[s] =
        stress != 0 && *settings.allowable[s] / stress <= worst * (1 + kActiveTolerance);
  }
}

RangePosition PositionWithin(const OptimizeSettings& settings, const VariableRange& range,
                             double x) {
  // On a grid, the range's first and last grid points are its ends.
  if (const GridStep* grid = FindGrid(settings.grid, range.input)) {
    const GridSpan span = SpanOf(*grid, range);
    if (x == GridValue(*grid, span.to)) return RangePosition::kAtTo;
    if (x == GridValue(*grid, span.from)) return RangePosition::kAtFrom;
    return RangePosition::kInside;
  }
  if (IsCountInput(range.input)) {
    const auto values = CountValues(range);
    if (x == values.back()) return RangePosition::kAtTo;
    if (x == values.front()) return RangePosition::kAtFrom;
    return RangePosition::kInside;
  }
  const double tolerance = 1e-9 * (range.to - range.from);
  if (x - range.from <= tolerance) return RangePosition::kAtFrom;
  if (range.to - x <= tolerance) return RangePosition::kAtTo;
  return RangePosition::kInside;
}

// The settings the search runs on: a gridded input's range narrowed to its
// first and last grid points (where they differ), so that the runs end where
// grid points are near, not beyond the last one.
OptimizeSettings WithinGrid(const OptimizeSettings& settings) {
  OptimizeSettings searched = settings;
  for (VariableRange& range : searched.vary) {
    const GridStep* grid = FindGrid(settings.grid, range.input);
    if (grid == nullptr) continue;
    const GridSpan span = SpanOf(*grid, range);
    if (span.from < span.to)
      range = {range.input, GridValue(*grid, span.from), GridValue(*grid, span.to)};
  }
  return searched;
}

}  // namespace

OptimizeResult Optimize(const RootInputs& design, const OptimizeSettings& given) {
  ValidateOptimizeSettings(given);
  const OptimizeSettings settings = WithinGrid(given);
  OptimizeResult result;
  result.start = design;
  result.startFigures = EvaluateDesign(design, settings);
  result.designs = 1;
  const RunPlan plan = PlanRuns(design, settings);
  const std::vector<RunOutcome> outcomes = RunAll(settings, plan);
  RecordRuns(outcomes, plan.perBox, result);

  const CalculationMode mode;
  const std::size_t winner = ChooseOptimum(settings, plan, outcomes, result);
  CountDisagreements(settings, winner / plan.perBox, result);
  MarkActiveStresses(settings, result);
  for (const VariableRange& range : given.vary) {
    result.position.push_back(PositionWithin(given, range, InputOf(result.optimum, range.input)));
  }
  return result;
}

std::string_view PositionName(RangePosition position) {
  switch (position) {
    case RangePosition::kAtFrom: return "from";
    case RangePosition::kAtTo: return "to";
    case RangePosition::kInside: return "inside";
  }
  return "";
}

Quantity ObjectiveQuantity(const OptimizeSettings& settings) {
  switch (settings.objective) {
    case ObjectiveKind::kRootForce: return Quantity::kForce;
    case ObjectiveKind::kInput: return kInputFields[settings.objectiveInput].quantity;
    case ObjectiveKind::kReserveFactor: return Quantity::kCount;
  }
  return Quantity::kCount;
}

namespace {

// The texts of the inputs in units: with `grid`, a gridded input's to its
// grid's digits.
Output DesignOutput(const OptimizeSettings& settings, const RootInputs& inputs,
                    const DesignFigures& figures, char mark, const std::vector<GridStep>& grid,
                    const OutputUnits& units) {
  Output out = Output::Object();
  Output& texts = out.Add("inputs", Output::Object());
  // A text in a unit other than the calculation's carries it ("28.63mm"), so
  // that the texts given back as inputs are the same design.
  for (const InputField& field : kInputFields) {
    const int powerOfTen = units.PowerOfTen(field.quantity);
    std::string text =
        GridOrDisplayText(grid, IndexOf(field), inputs.*field.member, mark, powerOfTen);
    if (powerOfTen != 0) text += units.UnitText(field.quantity);
    texts.Add(field.name, text);
  }
  const Quantity objective = ObjectiveQuantity(settings);
  const bool calculated = figures.outcome.Succeeded();
  // The figures of a root alone: those of any other design describe nothing.
  const bool usable = Usable(figures);
  out.Add("holds", figures.feasible);
  out.Add("root", figures.root);
  Output& checks = out.Add("checks", Output::List());
  for (const BrokenCondition& broken : figures.broken) {
    checks.Append(BrokenConditionText(broken, mark));
  }
  out.Add("objective", usable ? Output(figures.objective, objective) : Output());
  out.Add("root_force", usable ? Output(figures.rootForce, Quantity::kForce) : Output());
  out.Add("reserve_factor", usable && std::isfinite(figures.reserveFactor)
                                ? Output(figures.reserveFactor)
                                : Output());
  Output& stresses = out.Add("stresses", Output::Object());
  Output& factors = out.Add("reserve_factors", Output::Object());
  for (std::size_t s = 0; s < kStressCount; ++s) {
    const std::string_view name = kResultFields[s].name;
    const double stress = calculated ? StressOf(figures.outcome.stresses, s) : 0;
    stresses.Add(name, calculated ? Output(stress, Quantity::kStress) : Output());
    if (settings.allowable[s]) {
      const std::optional<double> factor =
          usable ? ReserveFactor(stress, *settings.allowable[s]) : std::nullopt;
      factors.Add(name, factor ? Output(*factor) : Output());
    }
  }
  if (calculated) {
    out.Add("failure", Output());
  } else {
    Output& failure = out.Add("failure", Output::Object());
    failure.Add("class", FailureClassName(figures.outcome.failure));
    failure.Add("message", FailureKindMessage(figures.outcome.failure));
    failure.Add("step", static_cast<int>(figures.outcome.failedStep));
  }
  return out;
}

}  // namespace

Output OptimizeOutput(const OptimizeSettings& settings, const OptimizeResult& result, char mark,
                      const OutputUnits& units) {
  Output out = Output::Object();
  out.Add("objective", ObjectiveNameOf(settings));
  out.Add("sense", SenseName(settings.sense));
  out.Add("found", result.found);
  Output& vary = out.Add("vary", Output::List());
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    const VariableRange& range = settings.vary[v];
    Output& one = vary.Append(Output::Object());
    const Quantity quantity = kInputFields[range.input].quantity;
    one.Add("input", kInputFields[range.input].name);
    one.Add("range", Output::Pair(range.from, range.to, quantity));
    one.Add("start", Output(InputOf(result.start, range.input), quantity));
    one.Add("optimum", Output(InputOf(result.optimum, range.input), quantity));
    one.Add("position", PositionName(result.position[v]));
  }
  if (!settings.grid.empty()) {
    Output& grid = out.Add("grid", Output::Object());
    for (const GridStep& one : settings.grid) {
      grid.Add(kInputFields[one.input].name, Output(one.step, kInputFields[one.input].quantity));
    }
  }
  Output& active = out.Add("active_allowables", Output::List());
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (result.activeStress[s]) active.Append(kResultFields[s].name);
  }
  out.Add("start", DesignOutput(settings, result.start, result.startFigures, mark, {}, units));
  out.Add("optimum",
          DesignOutput(settings, result.optimum, result.figures, mark, settings.grid, units));
  out.Add("designs", result.designs);
  out.Add("non_root_designs", result.nonRootDesigns);
  out.Add("non_finite_designs", result.nonFiniteDesigns);
  out.Add("runs", result.runs.size());
  out.Add("feasible_runs", result.feasibleRuns);
  out.Add("disagreeing_runs", result.disagreeingRuns);
  out.Add("display_steps", result.displaySteps);
  Output& history = out.Add("history", Output::List());
  for (const OptimizeStep& step : result.history) {
    Output& one = history.Append(Output::Object());
    one.Add("evaluation", step.evaluation);
    one.Add("objective",
            step.calculated ? Output(step.objective, ObjectiveQuantity(settings)) : Output());
    one.Add("reserve_factor", step.calculated && std::isfinite(step.reserveFactor)
                                  ? Output(step.reserveFactor)
                                  : Output());
    one.Add("holds", step.feasible);
  }
  Output& notes = out.Add("notes", Output::List());
  for (const std::string& note : OptimizeNotes(settings, result)) notes.Append(note);
  return out;
}

}  // namespace firtree::analysis
