#include "analysis/optimize.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "analysis/sample_random.h"
#include "analysis/settings_error.h"
#include "analysis/solve.h"
#include "analysis/stop_check.h"
#include "calc/fields.h"
#include "calc/number_text.h"

namespace firtree::analysis {
namespace {

std::size_t Input(std::string_view name) { return IndexOf(*FindInputField(name)); }

// The worked example with every allowable 10 % above its stress, and B2, a,
// e1, d and Nz free within +-30 %: the problem the optimiser is judged by.
OptimizeSettings WorkedExampleProblem(ObjectiveKind objective = ObjectiveKind::kRootForce) {
  OptimizeSettings settings;
  settings.objective = objective;
  settings.sense = NaturalSense(objective);
  const RootInputs example = DefaultRootInputs();
  const RootStresses stresses = CalculateRootStresses(example);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    settings.allowable[s] = 1.1 * std::fabs(StressOf(stresses, s));
  }
  for (const char* name : {"B2", "a", "e1", "d", "Nz"}) {
    const double x = InputOf(example, Input(name));
    settings.vary.push_back({Input(name), 0.7 * x, 1.3 * x});
  }
  return settings;
}

// The design a user gets by typing the optimum's texts back.
RootInputs FromTexts(const RootInputs& design) {
  std::array<std::string, kInputFields.size()> texts;
  std::array<std::string_view, kInputFields.size()> views;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = FormatResultValue(design.*kInputFields[i].member, '.');
    views[i] = texts[i];
  }
  RootInputs typed{};
  EXPECT_TRUE(ReadDesignTexts(
                  typed, [&](std::size_t i) { return &views[i]; }, '.', CalculationMode(),
                  UnitReading::kAccepted)
                  .Succeeded());
  return typed;
}

bool Holds(const RootStresses& stresses, const Allowables& allowable) {
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (allowable[s] && IsOver(StressOf(stresses, s), *allowable[s])) return false;
  }
  return true;
}

double RootForceOf(const RootInputs& design) {
  CalculationRecord record;
  CalculateRootStresses(design, &record);
  return static_cast<double>(record.Value(25));
}

// Seeded random designs of the settings' box (counts uniform over their
// whole numbers) through the batch engine; the best objective among those
// that hold every allowable, in the minimised sense.
double BestRandomObjective(const RootInputs& design, const OptimizeSettings& settings,
                           std::size_t count, std::uint64_t seed, std::size_t* feasible) {
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<RootInputs> designs;
  std::vector<DesignOutcome> outcomes;
  double best = INFINITY;
  *feasible = 0;
  for (std::size_t first = 0; first < count; first += kBlock) {
    const std::size_t size = std::min(kBlock, count - first);
    designs.assign(size, design);
    outcomes.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      SampleStream stream(seed, first + i);
      for (const VariableRange& range : settings.vary) {
        double& x = InputOf(designs[i], range.input);
        if (IsCountInput(range.input)) {
          const auto values = CountValues(range);
          x = values[stream.NextBits() % values.size()];
        } else {
          x = range.from + (range.to - range.from) * stream.Uniform();
        }
      }
    }
    CalculateMany(designs, outcomes, 0);
    for (std::size_t i = 0; i < size; ++i) {
      if (!outcomes[i].Succeeded() || !Holds(outcomes[i].stresses, settings.allowable)) continue;
      ++*feasible;
      double objective = 0;
      switch (settings.objective) {
        case ObjectiveKind::kRootForce: objective = RootForceOf(designs[i]); break;
        case ObjectiveKind::kInput: objective = InputOf(designs[i], settings.objectiveInput); break;
        case ObjectiveKind::kReserveFactor: {
          objective = INFINITY;
          for (std::size_t s = 0; s < kStressCount; ++s) {
            if (!settings.allowable[s]) continue;
            objective = std::min(
                objective, *settings.allowable[s] / std::fabs(StressOf(outcomes[i].stresses, s)));
          }
          break;
        }
      }
      if (settings.sense == Sense::kMaximize) objective = -objective;
      best = std::min(best, objective);
    }
  }
  return best;
}

// The optimum holds every allowable when its texts are typed back and
// calculated, and no random design of the box that holds beats it by more
// than 0.1 %. The suite draws 200,000 designs per objective;
// FIRTREE_OPTIMIZE_RANDOM_DESIGNS sets another number (bench/optimize_goal.sh
// runs a million).
TEST(Optimize, BeatsRandomDesignsOfTheWorkedExample) {
  const char* asked = std::getenv("FIRTREE_OPTIMIZE_RANDOM_DESIGNS");
  const std::size_t kRandomDesigns = asked != nullptr ? std::stoul(asked) : 200000;
  struct Case {
    const char* name;
    ObjectiveKind objective;
    const char* input;
  };
  const Case cases[] = {
      {"root-force", ObjectiveKind::kRootForce, ""},
      {"B2", ObjectiveKind::kInput, "B2"},
      {"reserve-factor", ObjectiveKind::kReserveFactor, ""},
  };
  const RootInputs example = DefaultRootInputs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptimizeSettings settings = WorkedExampleProblem(c.objective);
    if (c.objective == ObjectiveKind::kInput) settings.objectiveInput = Input(c.input);
    const OptimizeResult result = Optimize(example, settings);
    ASSERT_TRUE(result.found);

    const RootInputs typed = FromTexts(result.optimum);
    for (std::size_t i = 0; i < kInputCount; ++i) {
      EXPECT_EQ(InputOf(typed, i), InputOf(result.optimum, i)) << kInputFields[i].name;
    }
    const RootStresses stresses = CalculateRootStresses(typed);
    EXPECT_TRUE(Holds(stresses, settings.allowable));
    for (std::size_t s = 0; s < kStressCount; ++s) {
      EXPECT_EQ(StressOf(stresses, s), StressOf(result.figures.outcome.stresses, s));
    }

    std::size_t feasible = 0;
    const double best = BestRandomObjective(example, settings, kRandomDesigns, 7, &feasible);
    EXPECT_GT(feasible, 100u);
    const double ours =
        settings.sense == Sense::kMaximize ? -result.figures.objective : result.figures.objective;
    EXPECT_GE(best, ours - 1e-3 * std::fabs(ours));
    std::printf("%s: optimum %.15g, best of %zu random designs that hold (of %zu) %.15g\n", c.name,
                result.figures.objective, feasible, kRandomDesigns,
                settings.sense == Sense::kMaximize ? -best : best);
    // Better than the worked example itself, which holds too.
    EXPECT_LT(ours, settings.sense == Sense::kMaximize ? -result.startFigures.objective
                                                       : result.startFigures.objective);
  }
}

}  // namespace
}  // namespace firtree::analysis

namespace firtree::analysis {
namespace {

std::size_t Stress(std::string_view name) { return IndexOf(*FindResultField(name)); }

OptimizeSettings OneInputProblem(const char* input, double from, double to, const char* stress,
                                 double allowable) {
  OptimizeSettings settings;
  settings.objective = ObjectiveKind::kInput;
  settings.objectiveInput = Input(input);
  settings.vary = {{Input(input), from, to}};
  settings.allowable[Stress(stress)] = allowable;
  return settings;
}

TEST(OptimizeSettings, ObjectivesByName) {
  struct Case {
    const char* name;
    bool found;
    ObjectiveKind kind;
    const char* input;
    Sense sense;
  };
  const Case cases[] = {
      {"root-force", true, ObjectiveKind::kRootForce, "", Sense::kMinimize},
      {"reserve-factor", true, ObjectiveKind::kReserveFactor, "", Sense::kMaximize},
      {"B2", true, ObjectiveKind::kInput, "B2", Sense::kMinimize},
      {"b2", false, ObjectiveKind::kRootForce, "", Sense::kMinimize},
      {"RootForce", false, ObjectiveKind::kRootForce, "", Sense::kMinimize},
      {"", false, ObjectiveKind::kRootForce, "", Sense::kMinimize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto objective = FindObjective(c.name);
    ASSERT_EQ(objective.has_value(), c.found);
    if (!c.found) continue;
    EXPECT_EQ(objective->kind, c.kind);
    if (c.kind == ObjectiveKind::kInput) {
      EXPECT_EQ(objective->input, Input(c.input));
    }
    EXPECT_EQ(NaturalSense(c.kind), c.sense);
    OptimizeSettings settings;
    settings.objective = objective->kind;
    settings.objectiveInput = objective->input;
    EXPECT_EQ(ObjectiveNameOf(settings), c.name);
  }
}

TEST(OptimizeSettings, RefusesWhatCannotRun) {
  const std::string kNoAllowable = "needs at least one allowable (" + AllowableNamesText() + ")";
  struct Case {
    const char* name;
    void (*change)(OptimizeSettings&);
    const char* message;
    Setting setting;
  };
  const Case cases[] = {
      {"no input", [](OptimizeSettings& s) { s.vary.clear(); }, "no input to vary is given",
       Setting::kVary},
      {"twice", [](OptimizeSettings& s) { s.vary.push_back(s.vary[0]); }, "B2 is varied twice",
       Setting::kVary},
      {"reversed",
       [](OptimizeSettings& s) {
         s.vary[0] = {Input("B2"), 0.2, 0.1};
       },
       "the range of B2: FROM must be less than TO", Setting::kVary},
      {"infinite", [](OptimizeSettings& s) { s.vary[0].to = INFINITY; },
       "the range of B2 must be finite", Setting::kVary},
      {"no whole count",
       [](OptimizeSettings& s) {
         s.vary.push_back({Input("Nz"), 4.2, 4.8});
       },
       "the range of Nz holds no whole number", Setting::kVary},
      {"too many counts",
       [](OptimizeSettings& s) {
         s.vary.push_back({Input("Nz"), 1, 200});
         s.vary.push_back({Input("Zl"), 1, 200});
       },
       "the counts' ranges hold more than 10000 combinations", Setting::kVary},
      {"no allowable", [](OptimizeSettings& s) { s.allowable = {}; }, kNoAllowable.c_str(),
       Setting::kAllowables},
      {"zero allowable", [](OptimizeSettings& s) { s.allowable[0] = 0.0; },
       "has an allowable that must be a positive number of pascals", Setting::kAllowables},
      {"objective not varied", [](OptimizeSettings& s) { s.objectiveInput = Input("a"); },
       "the objective a is not among the inputs varied", Setting::kObjective},
      {"smallest reserve factor",
       [](OptimizeSettings& s) {
         s.objective = ObjectiveKind::kReserveFactor;
         s.sense = Sense::kMinimize;
       },
       "the reserve factor can only be maximised", Setting::kObjective},
      {"starts", [](OptimizeSettings& s) { s.starts = 1001; },
       "the starts must lie between 0 and 1000", Setting::kStarts},
      {"evaluations", [](OptimizeSettings& s) { s.localEvaluations = 0; },
       "the evaluations per start must lie between 1 and 100000", Setting::kEvaluations},
      {"jobs", [](OptimizeSettings& s) { s.jobs = kMaxJobs + 1; },
       "must be from 1 to 1,024, not 1,025", Setting::kJobs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptimizeSettings settings = OneInputProblem("B2", 0.05, 0.5, "SectionTotal", 100e6);
    EXPECT_NO_THROW(ValidateOptimizeSettings(settings));
    c.change(settings);
    try {
      ValidateOptimizeSettings(settings);
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.setting(), c.setting);
    }
  }
}

// With one input, the smallest value that holds is what the solve study
// finds: the display value at which the allowable holds and one display step
// lower it does not.
TEST(Optimize, OneInputMeetsTheSolveStudy) {
  struct Case {
    const char* input;
    double from, to;
    const char* stress;
    double allowable;
  };
  const Case cases[] = {
      {"B2", 0.05, 0.5, "SectionTotal", 100e6},
      {"a", 0.02, 0.08, "SectionBending", 30e6},
      {"e1", 0.006, 0.02, "ToothBending", 80e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const OptimizeSettings settings = OneInputProblem(c.input, c.from, c.to, c.stress, c.allowable);
    const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
    SolveSettings solve;
    solve.input = Input(c.input);
    solve.from = c.from;
    solve.to = c.to;
    solve.allowable = settings.allowable;
    const SolveResult solved = SolveForInput(DefaultRootInputs(), solve);
    ASSERT_TRUE(result.found);
    ASSERT_FALSE(solved.intervals.empty());
    EXPECT_EQ(InputOf(result.optimum, Input(c.input)), solved.intervals[0].from.value);
    EXPECT_TRUE(result.activeStress[Stress(c.stress)]);
    EXPECT_EQ(result.position[0], RangePosition::kInside);
  }
}

// Counts alone: every whole number is calculated, and the best is the one a
// plain loop finds.
TEST(Optimize, CountsAreSearchedOverEveryWholeNumber) {
  OptimizeSettings settings;
  settings.objective = ObjectiveKind::kRootForce;
  settings.vary = {{Input("Nz"), 0.5, 8.5}, {Input("Zl"), 85, 95}};
  settings.allowable[Stress("FirstPairBending")] = 200e6;
  settings.allowable[Stress("ToothShear")] = 30e6;
  const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
  EXPECT_EQ(result.runs.size(), 8u * 11u);

  double best = INFINITY;
  RootInputs bestDesign{};
  for (double nz = 1; nz <= 8; ++nz) {
    for (double zl = 85; zl <= 95; ++zl) {
      RootInputs design = DefaultRootInputs();
      design.Nz = nz;
      design.Zl = zl;
      const RootStresses stresses = CalculateRootStresses(design);
      if (!Holds(stresses, settings.allowable)) continue;
      if (RootForceOf(design) < best) {
        best = RootForceOf(design);
        bestDesign = design;
      }
    }
  }
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.figures.objective, best);
  EXPECT_EQ(result.optimum.Nz, bestDesign.Nz);
  EXPECT_EQ(result.optimum.Zl, 95);
  EXPECT_EQ(result.position[1], RangePosition::kAtTo);
}

// A design whose calculation fails within the ranges is only infeasible:
// the tooth's bearing width d - R - r - Gap is zero at d = 0.0035.
// A stop asked for while a local run is under way ends it there: the check's
// own exception leaves Optimize, though NLopt's callbacks stand between them.
// With one job and one run the engine asks once before the run; the second
// check comes from within it.
TEST(Optimize, StopsWithinALocalRun) {
  struct Stopped {};
  OptimizeSettings settings = WorkedExampleProblem();
  settings.vary.pop_back();  // Nz: one combination of counts
  settings.starts = 0;       // the given design alone
  settings.jobs = 1;
  int checks = 0;
  const StopCheck stop([&] {
    if (++checks == 2) throw Stopped();
  });
  EXPECT_THROW(Optimize(DefaultRootInputs(), settings), Stopped);
  EXPECT_EQ(checks, 2);
}

TEST(Optimize, FailingDesignsAreInfeasible) {
  const OptimizeSettings settings = OneInputProblem("d", 0.0035, 0.02, "ToothCrushing", 60e6);
  const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
  ASSERT_TRUE(result.found);
  EXPECT_GT(result.optimum.d, 0.0035);
  EXPECT_LE(result.figures.outcome.stresses.ToothCrushing, 60e6);
  RootInputs at = DefaultRootInputs();
  at.d = 0.0035;
  EXPECT_EQ(EvaluateDesign(at, settings).outcome.failure, FailureKind::kZeroDivide);
}

// The crushing stress grows without bound towards Gap = 0.007, where the
// bearing width 0.007 - Gap goes through zero; beyond it the designs are no
// root, whatever their stresses, and starts there find no answer. The largest
// Gap that holds is a root below the bearing face's end.
TEST(Optimize, DesignsThatAreNoRootAreNoAnswer) {
  OptimizeSettings settings = OneInputProblem("Gap", 0, 0.01, "ToothCrushing", 200e6);
  settings.sense = Sense::kMaximize;
  const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
  ASSERT_TRUE(result.found);
  EXPECT_LT(result.optimum.Gap, 0.007);
  EXPECT_TRUE(CheckDesign(result.optimum, CalculationMode()).IsRoot());
  EXPECT_TRUE(result.figures.root);
  EXPECT_GT(result.figures.outcome.stresses.ToothCrushing, 0);
  EXPECT_LE(result.figures.outcome.stresses.ToothCrushing, 200e6);
  EXPECT_GT(result.nonRootDesigns, 0);
  EXPECT_LT(result.feasibleRuns, 1 + kDefaultOptimizeStarts);
  EXPECT_EQ(result.disagreeingRuns, 0);
}

// Two teeth and 50 blades: no root within the box holds both allowables, and
// the optimiser asks for points of NaN on the way. Neither is an answer: no
// optimum, and the design shown is a finite root.
TEST(Optimize, NeverAnswersWithADesignThatIsNoRootOrNoNumber) {
  OptimizeSettings settings;
  settings.vary = {{Input("B2"), 0.1, 0.2}, {Input("a"), 0.03, 0.05}};
  settings.allowable[Stress("SectionTotal")] = 1e8;
  settings.allowable[Stress("ToothBending")] = 1.2e8;
  RootInputs design = DefaultRootInputs();
  design.Nz = 2;
  design.Zl = 50;
  const OptimizeResult result = Optimize(design, settings);
  EXPECT_FALSE(result.found);
  EXPECT_FALSE(result.figures.feasible);
  EXPECT_GT(result.nonFiniteDesigns, 0);
  EXPECT_TRUE(result.rootSeen);
  for (std::size_t i = 0; i < kInputCount; ++i) {
    EXPECT_TRUE(std::isfinite(InputOf(result.optimum, i))) << kInputFields[i].name;
  }
  EXPECT_TRUE(CheckDesign(result.optimum, CalculationMode()).IsRoot());
  const std::vector<std::string> notes = OptimizeNotes(settings, result);
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[1], std::to_string(result.nonFiniteDesigns) + " of the " +
                          std::to_string(result.designs) +
                          " designs had an input, the objective or a stress that is no finite "
                          "number and were rejected");

  // No design of the box is a root at all (the tooth thicker at its tip):
  // the one shown says which conditions it breaks.
  design.e2 = 0.012;
  const OptimizeResult none = Optimize(design, settings);
  EXPECT_FALSE(none.found);
  EXPECT_FALSE(none.rootSeen);
  EXPECT_FALSE(none.figures.root);
  ASSERT_FALSE(none.figures.broken.empty());
  EXPECT_EQ(none.figures.broken[0].condition->name, "tooth-taper");
  EXPECT_EQ(OptimizeNotes(settings, none)[0],
            "no design tried within the ranges is a fir-tree root: there is no optimum, and the "
            "design shown breaks the root conditions listed");
}

TEST(Optimize, SaysWhenNoDesignHolds) {
  OptimizeSettings settings = OneInputProblem("B2", 0.1, 0.2, "SectionTotal", 1e6);
  settings.objective = ObjectiveKind::kReserveFactor;
  settings.sense = Sense::kMaximize;
  const OptimizeResult result = Optimize(DefaultRootInputs(), settings);
  EXPECT_FALSE(result.found);
  EXPECT_FALSE(result.figures.feasible);
  // The largest reserve factor seen: the widest root.
  EXPECT_EQ(result.optimum.B2, 0.2);
  EXPECT_LT(result.figures.reserveFactor, 1);
  EXPECT_EQ(
      OptimizeNotes(settings, result),
      (std::vector<std::string>{"no root within the ranges holds every allowable: there is "
                                "no optimum, and the root shown has the largest reserve factor "
                                "found",
                                "the starting design exceeds an allowable"}));
}

// The largest value of an input, the largest reserve factor, and a result that does
// not depend on the number of threads.
TEST(Optimize, MaximisesAndIsTheSameOnAnyNumberOfThreads) {
  OptimizeSettings settings = WorkedExampleProblem(ObjectiveKind::kReserveFactor);
  settings.jobs = 1;
  const OptimizeResult one = Optimize(DefaultRootInputs(), settings);
  ASSERT_TRUE(one.found);
  // Also a problem that no design holds, whose optimum and history are those
  // of the widest run.
  OptimizeSettings none = OneInputProblem("B2", 0.1, 0.2, "SectionTotal", 1e6);
  none.objective = ObjectiveKind::kReserveFactor;
  none.sense = Sense::kMaximize;
  for (OptimizeSettings* problem : {&settings, &none}) {
    problem->jobs = 1;
    const OptimizeResult alone = Optimize(DefaultRootInputs(), *problem);
    EXPECT_FALSE(alone.history.empty());
    for (const unsigned jobs : {2U, 3U, 16U}) {
      SCOPED_TRACE(testing::Message() << "jobs " << jobs << ", found " << alone.found);
      problem->jobs = jobs;
      const OptimizeResult other = Optimize(DefaultRootInputs(), *problem);
      EXPECT_EQ(other.found, alone.found);
      for (std::size_t i = 0; i < kInputCount; ++i) {
        EXPECT_EQ(InputOf(other.optimum, i), InputOf(alone.optimum, i));
      }
      EXPECT_EQ(other.figures.objective, alone.figures.objective);
      EXPECT_EQ(other.figures.reserveFactor, alone.figures.reserveFactor);
      EXPECT_EQ(other.designs, alone.designs);
      EXPECT_EQ(other.displaySteps, alone.displaySteps);
      EXPECT_EQ(other.feasibleRuns, alone.feasibleRuns);
      EXPECT_EQ(other.disagreeingRuns, alone.disagreeingRuns);
      ASSERT_EQ(other.history.size(), alone.history.size());
      for (std::size_t k = 0; k < alone.history.size(); ++k) {
        EXPECT_EQ(other.history[k].evaluation, alone.history[k].evaluation);
        EXPECT_EQ(other.history[k].calculated, alone.history[k].calculated);
        EXPECT_EQ(other.history[k].objective, alone.history[k].objective);
        EXPECT_EQ(other.history[k].reserveFactor, alone.history[k].reserveFactor);
        EXPECT_EQ(other.history[k].feasible, alone.history[k].feasible);
      }
    }
  }
  // The section's tension depends on B2 and a alone: both at their upper
  // ends, where it sets the reserve factor.
  EXPECT_EQ(one.position[0], RangePosition::kAtTo);
  EXPECT_EQ(one.position[1], RangePosition::kAtTo);
  EXPECT_TRUE(one.activeStress[Stress("SectionTension")]);
  EXPECT_FALSE(one.activeStress[Stress("SectionBending")]);

  OptimizeSettings widest = OneInputProblem("e1", 0.005, 0.02, "ToothShear", 40e6);
  widest.sense = Sense::kMaximize;
  widest.vary[0] = {Input("e1"), 0.005, 0.0099};
  const OptimizeResult largest = Optimize(DefaultRootInputs(), widest);
  ASSERT_TRUE(largest.found);
  EXPECT_EQ(largest.optimum.e1, 0.0099);
  EXPECT_EQ(largest.position[0], RangePosition::kAtTo);
}

}  // namespace
}  // namespace firtree::analysis
