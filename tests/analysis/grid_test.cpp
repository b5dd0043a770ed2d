/*
 * Tests grids of allowed values for inputs, first alone and then inside the two studies that use
 * them. MakeGridStep turns a step into decimal digits and an exponent, and a whole number k names
 * a point, from which GridText and GridValue derive text and double. The study tests run Optimize
 * or SolveForInput without a grid first and use that result as the bound for the run with one.
 * Designs found are then recalculated by HoldsExactly, outside the studies. The last test gives
 * both studies' validation the same unusable grids.
 */
#include "analysis/grid.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/optimize.h"
#include "analysis/root_conditions.h"
#include "analysis/settings_error.h"
#include "analysis/solve.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/root_stresses.h"

namespace firtree::analysis {
namespace {

// The result of the lookup is dereferenced unchecked, so the name must be an input's exact name,
// case included.
std::size_t Input(std::string_view name) { return IndexOf(*FindInputField(name)); }

// The exact calculation of a design, apart from the studies: a root (no
// condition broken) whose stresses all keep their allowables.
bool HoldsExactly(const RootInputs& design, const Allowables& allowable) {
  const CheckedDesign checked = CheckDesign(design, CalculationMode());
  // Must come before CalculateRootStresses, which throws for a design that cannot be calculated;
  // here such a design simply does not hold.
  if (!checked.calculated || !checked.IsRoot()) return false;
  const RootStresses stresses = CalculateRootStresses(design);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    const double stress = StressOf(stresses, s);
    // Written as the negation of "finite and within", so that a NaN or infinite stress counts as
    // over its allowable. A stress without an allowable is not looked at.
    if (allowable[s] && !(std::isfinite(stress) && std::fabs(stress) <= *allowable[s])) {
      return false;
    }
  }
  return true;
}

// x is a point of the grid, and the double of its own text.
void ExpectOnGrid(const GridStep& grid, double x) {
  const std::optional<std::int64_t> k = GridPointOf(grid, x);
  // A failed assertion leaves this helper only, and the calling test goes on; it also keeps the
  // next line from reading an empty optional.
  ASSERT_TRUE(k.has_value()) << x << " is no point of a grid of " << grid.step;
  EXPECT_EQ(static_cast<double>(ParseInputValue(GridText(grid, *k, '.'), '.')), x);
}

// Point k is k x digits x 10^exponent, worked out in whole numbers until the last conversion: step
// 0.0005 is 5 x 10^-4, so k = 301 gives 1505 x 10^-4, or "0.1505". A negative exponent fixes the
// number of decimals, while 12 points of 100 are written "1200" without any.
TEST(Grid, PointsAreTheDoublesOfTheirTexts) {
  struct Case {
    double step;
    std::uint64_t digits;
    int exponent;
    std::int64_t k;
    const char* text;
  };
  const Case cases[] = {
      {1e-5, 1, -5, 3144, "0.03144"},  // a to 0.01 mm
      {1e-5, 1, -5, 3140, "0.03140"},  // the grid's digits, a trailing zero kept
      {0.0005, 5, -4, 301, "0.1505"},  // B2 to 0.5 mm
      {0.0005, 5, -4, 0, "0.0000"},   {0.0005, 5, -4, -3, "-0.0015"},
      {2.5, 25, -1, 3, "7.5"},        {100, 1, 2, 12, "1200"},
      {0.1, 1, -1, 7, "0.7"},  // 7 x 0.1 is not the double of 0.7; the grid's is
      {0.3, 3, -1, 3, "0.9"},         {1.25e-7, 125, -9, 123456, "0.015432000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const GridStep grid = MakeGridStep(Input("a"), c.step);
    EXPECT_EQ(grid.digits, c.digits);
    EXPECT_EQ(grid.exponent, c.exponent);
    EXPECT_EQ(GridText(grid, c.k, '.'), c.text);
    EXPECT_EQ(GridValue(grid, c.k), static_cast<double>(ParseInputValue(c.text, '.')));
    // The way back from the double must return the same k, also for zero and negative points.
    EXPECT_EQ(GridPointOf(grid, GridValue(grid, c.k)), c.k);
  }
  EXPECT_EQ(GridText(MakeGridStep(0, 1e-5), 3144, ','), "0,03144");
}

// Most of these steps have no exact double, so dividing and rounding would go wrong at the points
// themselves: 0.3 / 0.1 is just below 3 in doubles, and its floor is 2. The next double above a
// point must already have k as floor, k + 1 as ceiling and no point of its own.
TEST(Grid, FloorAndCeilAreExactAtAndBetweenPoints) {
  for (const double step : {1e-5, 0.0005, 0.1, 0.3, 2.5, 7e-9}) {
    SCOPED_TRACE(step);
    const GridStep grid = MakeGridStep(0, step);
    for (std::int64_t k = -50; k <= 5000; k += 7) {
      const double x = GridValue(grid, k);
      EXPECT_EQ(GridFloor(grid, x), k);
      EXPECT_EQ(GridCeil(grid, x), k);
      const double above = std::nextafter(x, std::numeric_limits<double>::infinity());
      EXPECT_EQ(GridFloor(grid, above), k);
      EXPECT_EQ(GridCeil(grid, above), k + 1);
      EXPECT_FALSE(GridPointOf(grid, above).has_value());
    }
  }
}

// NaN needs a case of its own because it compares false with everything and would slip past a
// plain test for step <= 0. 0.1 + 0.2 is 0.30000000000000004 as a double, which takes 17
// significant digits.
TEST(Grid, RefusesAStepThatIsNoPositiveNumber) {
  struct Case {
    double step;
    const char* problem;
  };
  const Case cases[] = {
      {0.0, "the resolution must be a positive finite number"},
      {-0.001, "the resolution must be a positive finite number"},
      {std::numeric_limits<double>::infinity(), "the resolution must be a positive finite number"},
      {std::numeric_limits<double>::quiet_NaN(), "the resolution must be a positive finite number"},
      {0.1 + 0.2,
       "the resolution must have at most 15 significant digits, not 3.0000000000000004e-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    try {
      // The 2 is the item number, which the error must hand back so that the grid at fault can be
      // named.
      MakeGridStep(0, c.step, 2);
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.setting(), Setting::kGrid);
      EXPECT_EQ(error.item(), 2U);
      EXPECT_STREQ(error.what(), c.problem);
    }
  }
  // Fifteen digits are a step still.
  EXPECT_EQ(MakeGridStep(0, 0.123456789012345).digits, 123456789012345U);
}

// The worked example with every allowable 10 % above its stress, and B2, a,
// e1, d and Nz free within +-30 %.
OptimizeSettings WorkedExampleProblem() {
  OptimizeSettings settings;
  const RootInputs example = DefaultRootInputs();
  const RootStresses stresses = CalculateRootStresses(example);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    settings.allowable[s] = 1.1 * std::fabs(StressOf(stresses, s));
  }
  for (const char* name : {"B2", "a", "e1", "d", "Nz"}) {
    // The order of the names fixes the places in the result: position[0] belongs to B2.
    const double x = InputOf(example, Input(name));
    settings.vary.push_back({Input(name), 0.7 * x, 1.3 * x});
  }
  settings.starts = 4;
  return settings;
}

struct GridCase {
  const char* what;
  std::vector<std::pair<const char*, double>> steps;
  double cost;  // the most the grid may add to the free optimum's root force, relatively
};

// The optimum without a grid is calculated once and bounds each case from below, since a grid only
// takes designs away. Each case adds its steps to a fresh copy of the same settings.
TEST(OptimizeOnAGrid, TheOptimumIsOnTheGridAndHoldsEveryAllowable) {
  const GridCase cases[] = {
      {"a to 0.01 mm", {{"a", 1e-5}}, 1e-3},
      {"B2 to 0.5 mm", {{"B2", 5e-4}}, 1e-3},
      {"four dimensions", {{"B2", 5e-4}, {"a", 1e-5}, {"e1", 1e-5}, {"d", 1e-5}}, 1e-2},
      {"coarse: d to 1 mm", {{"d", 1e-3}, {"e1", 2e-4}}, 5e-2},
      {"a step of no short binary form", {{"a", 3e-4}}, 1e-2},
  };
  const OptimizeSettings continuous = WorkedExampleProblem();
  const OptimizeResult free = Optimize(DefaultRootInputs(), continuous);
  ASSERT_TRUE(free.found);
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    OptimizeSettings settings = continuous;
    for (const auto& [name, step] : c.steps)
      settings.grid.push_back(MakeGridStep(Input(name), step));
    const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
    ASSERT_TRUE(result.found);
    EXPECT_FALSE(result.gridMissed);
    for (const GridStep& grid : settings.grid)
      ExpectOnGrid(grid, InputOf(result.optimum, grid.input));
    // Recalculated from the inputs alone, so the verdict does not rest on the figures the
    // optimiser reports about itself.
    EXPECT_TRUE(HoldsExactly(result.optimum, settings.allowable));
    EXPECT_TRUE(result.figures.feasible);
    // The grid costs a little: never better than the free optimum, and no
    // more than its steps can explain.
    EXPECT_GE(result.figures.objective, free.figures.objective);
    // A cost of 1e-3 allows a root force up to 1.001 times the free one, the coarse case 1.05
    // times.
    EXPECT_LT(result.figures.objective, (1 + c.cost) * free.figures.objective);
    // The output has a "grid" member, with one key per grid, only if the settings have a grid; the
    // check after the loop covers its absence.
    const Output out = OptimizeOutput(settings, result, '.');
    ASSERT_NE(out.Find("grid"), nullptr);
    EXPECT_EQ(out.Find("grid")->keys().size(), settings.grid.size());
  }
  EXPECT_EQ(OptimizeOutput(continuous, free, '.').Find("grid"), nullptr);
}

TEST(OptimizeOnAGrid, TheSameOnAnyNumberOfThreadsAndAtTheGridsEnds) {
  OptimizeSettings settings = WorkedExampleProblem();
  // B2's range ends at 0.195, between grid points of 0.7 mm: the last one is its end.
  settings.grid = {MakeGridStep(Input("B2"), 7e-4), MakeGridStep(Input("a"), 1e-5)};
  settings.jobs = 1;
  const OptimizeResult one = Optimize(DefaultRootInputs(), settings);
  settings.jobs = 3;
  const OptimizeResult three = Optimize(DefaultRootInputs(), settings);
  ASSERT_TRUE(one.found);
  for (const InputField& field : kInputFields) {
    EXPECT_EQ(one.optimum.*field.member, three.optimum.*field.member) << field.name;
  }
  // Even the number of designs calculated must not depend on the threads.
  EXPECT_EQ(one.designs, three.designs);
  EXPECT_EQ(InputOf(one.optimum, Input("B2")), 0.1946);  // 278 x 0.0007
  // 0.195 / 0.0007 is about 278.6, so point 278 is the last within the range. It counts as the
  // range's end although 0.0004 is left above it.
  EXPECT_EQ(one.position[0], RangePosition::kAtTo);
}

// Gap within [0.004, 0.0069] keeps a crushing allowable of 200 MPa below
// about 0.00561: a grid of 6 mm has one point in the range, 0.006, beyond it.
TEST(OptimizeOnAGrid, SaysWhenNoGridPointHolds) {
  OptimizeSettings settings;
  settings.objective = ObjectiveKind::kInput;
  settings.objectiveInput = Input("Gap");
  settings.vary.push_back({Input("Gap"), 0.004, 0.0069});
  settings.allowable[IndexOf(*FindResultField("ToothCrushing"))] = 200e6;
  settings.starts = 2;
  // An optimum exists without the grid, so the failure below is due to the grid alone.
  ASSERT_TRUE(Optimize(DefaultRootInputs(), settings).found);
  settings.grid.push_back(MakeGridStep(Input("Gap"), 0.006));
  const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
  EXPECT_FALSE(result.found);
  EXPECT_TRUE(result.gridMissed);
  // Although nothing was found, optimum still carries the grid point that was tried, which lets
  // the notes speak about a concrete design.
  EXPECT_EQ(InputOf(result.optimum, Input("Gap")), 0.006);
  EXPECT_FALSE(HoldsExactly(result.optimum, settings.allowable));
  const std::vector<std::string> notes = OptimizeNotes(settings, result);
  ASSERT_FALSE(notes.empty());
  // rfind with position 0 compares the beginning only; the rest of the note is left open.
  EXPECT_EQ(notes.front().rfind("no grid point near the designs found holds every allowable", 0),
            0U);
}

// The same problem is solved with and without a grid, and the intervals are compared pairwise,
// which needs equal numbers of them. Each end must move inwards by less than one step: with a step
// of 0.0005, a lower end of 0.1234 would become 0.1235, since 0.1230 is already outside.
TEST(SolveOnAGrid, EndsAreGridPointsInsideTheInterval) {
  struct Case {
    const char* input;
    double from, to;
    const char* stress;
    double allowable;
    double step;
  };
  const Case cases[] = {
      {"B2", 0.05, 0.5, "SectionTotal", 100e6, 5e-4},
      {"B2", 0.05, 0.5, "SectionTotal", 100e6, 3e-3},
      {"Gap", 0, 0.01, "SectionTotal", 1e8, 1e-5},
      {"Gap", 0, 0.01, "ToothCrushing", 200e6, 1e-4},
      {"e1", 0.005, 0.02, "ToothBending", 90e6, 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.stress + " step " + std::to_string(c.step));
    SolveSettings settings;
    settings.input = Input(c.input);
    settings.from = c.from;
    settings.to = c.to;
    settings.allowable[IndexOf(*FindResultField(c.stress))] = c.allowable;
    const SolveResult free = SolveForInput(DefaultRootInputs(), settings);
    settings.grid.push_back(MakeGridStep(settings.input, c.step));
    const SolveResult result = SolveForInput(DefaultRootInputs(), settings);
    ASSERT_EQ(result.intervals.size(), free.intervals.size());
    const GridStep& grid = settings.grid.front();
    for (std::size_t i = 0; i < result.intervals.size(); ++i) {
      const SolveInterval& on = result.intervals[i];
      const SolveInterval& off = free.intervals[i];
      ExpectOnGrid(grid, on.from.value);
      ExpectOnGrid(grid, on.to.value);
      // The lower end rounded up, the upper one down: inside the interval.
      EXPECT_GE(on.from.value, off.from.value);
      EXPECT_LE(on.to.value, off.to.value);
      // One point further out lies beyond the free interval, so the end was not moved in further
      // than needed.
      EXPECT_LT(GridValue(grid, *GridPointOf(grid, on.from.value) - 1), off.from.value);
      EXPECT_GT(GridValue(grid, *GridPointOf(grid, on.to.value) + 1), off.to.value);
      // Rounding must not push an end over the allowable, so both are recalculated as complete
      // designs.
      for (const double x : {on.from.value, on.to.value}) {
        RootInputs design = DefaultRootInputs();
        InputOf(design, settings.input) = x;
        EXPECT_TRUE(HoldsExactly(design, settings.allowable)) << x;
      }
      // Moving an end onto the grid keeps the reason why the interval stops there.
      EXPECT_EQ(on.from.kind, off.from.kind);
      EXPECT_EQ(on.to.kind, off.to.kind);
    }
    EXPECT_NE(SolveOutput(settings, result).Find("grid"), nullptr);
  }
}

// The free interval ends near 0.0056 and the neighbouring points are 0 and 0.006, so rounding
// inwards would put the lower end above the upper one. Such an interval is dropped, not widened to
// reach a point.
TEST(SolveOnAGrid, AnIntervalWithoutAGridPointIsLeftOut) {
  SolveSettings settings;
  settings.input = Input("Gap");
  settings.from = 0.004;
  settings.to = 0.0069;
  settings.allowable[IndexOf(*FindResultField("ToothCrushing"))] = 200e6;
  ASSERT_EQ(SolveForInput(DefaultRootInputs(), settings).intervals.size(), 1U);
  settings.grid.push_back(MakeGridStep(settings.input, 0.006));
  EXPECT_TRUE(SolveForInput(DefaultRootInputs(), settings).intervals.empty());
}

// The last step in each list is the one at fault, hence the item steps.size() - 1: for B2 given
// twice that is item 1. A step of 1e-17 is smaller than the gap between doubles near 0.1, about
// 1.4e-17, and the points 0 and 0.3 miss the range 0.1 to 0.2.
TEST(GridSettings, RefusesAGridTheStudyCannotUse) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, double>> steps;
    const char* problem;
  };
  const Case cases[] = {
      {"an input not varied", {{"e1", 1e-5}}, "e1 is not among the inputs the study moves"},
      {"twice", {{"B2", 1e-3}, {"B2", 1e-4}}, "B2 has a grid already"},
      {"a count", {{"Nz", 1}}, "Nz is a count: it takes whole numbers, a grid of its own"},
      {"too fine", {{"B2", 1e-17}}, "the resolution is too fine for the range of B2"},
      {"no point in the range", {{"B2", 0.3}}, "the range of B2 holds no point of its grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OptimizeSettings optimize;
    optimize.vary = {{Input("B2"), 0.1, 0.2}, {Input("Nz"), 3, 5}};
    optimize.allowable[0] = 1e8;
    SolveSettings solve;
    solve.input = Input("B2");
    solve.from = 0.1;
    solve.to = 0.2;
    solve.allowable[0] = 1e8;
    for (const auto& [name, step] : c.steps) {
      // The size before the insertion is the new grid's own index, which the error reports as its
      // item.
      optimize.grid.push_back(MakeGridStep(Input(name), step, optimize.grid.size()));
    }
    solve.grid = optimize.grid;
    // The solve study moves a single input, so it has to move Nz itself here; with B2 the grid
    // would be refused as one for an input not moved.
    if (std::string_view(c.what) == "a count")
      solve.input = Input("Nz"), solve.from = 3, solve.to = 5;
    for (int study = 0; study < 2; ++study) {
      try {
        // Study 0 is the optimiser, study 1 the solver; both must refuse with the same setting,
        // item and beginning of the message.
        study == 0 ? ValidateOptimizeSettings(optimize) : ValidateSolveSettings(solve);
        ADD_FAILURE() << "no error";
      } catch (const SettingsError& error) {
        EXPECT_EQ(error.setting(), Setting::kGrid);
        EXPECT_EQ(error.item(), c.steps.size() - 1);
        EXPECT_EQ(std::string(error.what()).rfind(c.problem, 0), 0U) << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace firtree::analysis
