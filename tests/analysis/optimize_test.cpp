#include "analysis/optimize.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "analysis/sample_random.h"
#include "analysis/solve.h"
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
  return ConvertInputTexts(
      [&](const InputField& field) {
        static thread_local std::string text;
        text = FormatResultValue(design.*field.member, '.');
        return std::string_view(text);
      },
      '.');
}

bool Holds(const RootStresses& stresses, const StressLimits& allowable) {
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
        case ObjectiveKind::kInput:
          objective = InputOf(designs[i], settings.objectiveInput);
          break;
        case ObjectiveKind::kMargin: {
          objective = INFINITY;
          for (std::size_t s = 0; s < kStressCount; ++s) {
            if (!settings.allowable[s]) continue;
            objective = std::min(objective, *settings.allowable[s] /
                                                std::fabs(StressOf(outcomes[i].stresses, s)));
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
// than 0.1 %. bench/ runs the same check with a million designs
// (optimize_check); the suite keeps to fewer.
TEST(Optimize, BeatsRandomDesignsOfTheWorkedExample) {
  constexpr std::size_t kRandomDesigns = 200000;
  struct Case {
    const char* name;
    ObjectiveKind objective;
    const char* input;
  };
  const Case cases[] = {
      {"root-force", ObjectiveKind::kRootForce, ""},
      {"B2", ObjectiveKind::kInput, "B2"},
      {"margin", ObjectiveKind::kMargin, ""},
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
    const double ours = settings.sense == Sense::kMaximize ? -result.figures.objective
                                                           : result.figures.objective;
    EXPECT_GE(best, ours - 1e-3 * std::fabs(ours));
    // Better than the worked example itself, which holds too.
    EXPECT_LT(ours, settings.sense == Sense::kMaximize ? -result.startFigures.objective
                                                       : result.startFigures.objective);
  }
}

}  // namespace
}  // namespace firtree::analysis
