#include "analysis/progress.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/design_batch.h"
#include "analysis/optimize.h"
#include "analysis/ordered_pipeline.h"
#include "analysis/solve.h"
#include "analysis/stop_check.h"
#include "analysis/tolerance.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

std::size_t Input(std::string_view name) { return IndexOf(*FindInputField(name)); }
std::size_t Stress(std::string_view name) { return IndexOf(*FindResultField(name)); }

// What a presenter was asked to do, in order: the designs of each Show, and
// -1 for each Pause.
class Recorder : public ProgressPresenter {
 public:
  void Show(const Progress::Figures& figures) override {
    calls.push_back(static_cast<long long>(figures.designs));
  }
  void Pause() override { calls.push_back(-1); }
  std::vector<long long> calls;
};

// Designs of B2 from 0.1 up, one of them failing (e2 = 0 divides by zero).
std::vector<RootInputs> Designs(std::size_t count) {
  std::vector<RootInputs> designs(count, DefaultRootInputs());
  for (std::size_t i = 0; i < count; ++i) {
    InputOf(designs[i], Input("B2")) = 0.1 + 1e-6 * static_cast<double>(i);
  }
  InputOf(designs[count / 3], Input("e2")) = 0;
  return designs;
}

bool SameOutcomes(const std::vector<DesignOutcome>& a, const std::vector<DesignOutcome>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].failure != b[i].failure || a[i].failedStep != b[i].failedStep) return false;
    for (std::size_t s = 0; s < kStressCount; ++s) {
      if (std::bit_cast<std::uint64_t>(StressOf(a[i].stresses, s)) !=
          std::bit_cast<std::uint64_t>(StressOf(b[i].stresses, s))) {
        return false;
      }
    }
  }
  return true;
}

// Every design is counted once, whatever the number of threads and however
// the last group or chunk falls; the outcomes are those of a run without
// progress; the presenter is shown the count between chunks and paused once
// the run has ended.
TEST(Progress, CountsEveryDesignOnceAndChangesNoOutcome) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{13}, std::size_t{10007}}) {
    const std::vector<RootInputs> designs = Designs(count);
    std::vector<DesignOutcome> plain(count);
    CalculateMany(designs, plain, 3);
    for (const unsigned jobs : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << count << " designs, " << jobs << " jobs");
      Progress progress;
      Recorder recorder;
      std::vector<DesignOutcome> counted(count);
      {
        const ProgressScope scope(progress, &recorder);
        CalculateMany(designs, counted, jobs);
        EXPECT_EQ(progress.Read().designs, count);
        std::vector<CheckedOutcome> checked(count);
        CheckMany(designs, checked, jobs);
      }
      EXPECT_TRUE(SameOutcomes(plain, counted));
      const Progress::Figures figures = progress.Read();
      EXPECT_EQ(figures.designs, 2 * count);
      EXPECT_EQ(figures.done, 2 * count);  // the designs are the measure by default
      EXPECT_EQ(figures.total, 0u);
      ASSERT_FALSE(recorder.calls.empty());
      EXPECT_EQ(recorder.calls.front(), 0);  // shown before the first chunk
      EXPECT_EQ(recorder.calls.back(), -1);  // paused at the end of each run
      long long last = 0;
      for (const long long call : recorder.calls) {
        if (call < 0) continue;
        EXPECT_GE(call, last);  // counts only grow
        last = call;
      }
    }
  }
}

// Work that is not designs counts none, and without a scope nothing is
// counted or shown.
TEST(Progress, CountsOnlyWhatTheWorkSaysAndNothingWithoutAScope) {
  Progress progress;
  {
    const ProgressScope scope(progress);
    ForEachIndex(2, 1000, 10, [](std::size_t) {});
    EXPECT_EQ(progress.Read().designs, 0u);
    ForEachIndex(
        2, 1000, 10, [](std::size_t) {},
        [](std::size_t begin, std::size_t end) { return 2 * (end - begin); });
    EXPECT_EQ(progress.Read().designs, 2000u);
    SetProgressTotal(100, ProgressMeasure::kParts);
    CountProgressDone(40);
    const Progress::Figures figures = progress.Read();
    EXPECT_EQ(figures.done, 40u);
    EXPECT_EQ(figures.total, 100u);
  }
  const std::vector<RootInputs> designs = Designs(100);
  std::vector<DesignOutcome> outcomes(designs.size());
  CalculateMany(designs, outcomes, 2);
  CountProgressDone(5);
  EXPECT_EQ(progress.Read().designs, 2000u);
  EXPECT_EQ(progress.Read().done, 40u);
}

// A run that is stopped still pauses its presenter, so that no half line is
// left behind, and the scope before it is back afterwards.
TEST(Progress, PausesWhenARunIsStopped) {
  for (const unsigned jobs : {1u, 3u}) {
    Progress outer, inner;
    Recorder recorder;
    const ProgressScope outerScope(outer);
    {
      const ProgressScope scope(inner, &recorder);
      int checks = 0;
      const StopCheck stop([&checks] {
        if (++checks == 3) throw std::runtime_error("stopped");
      });
      const std::vector<RootInputs> designs = Designs(50000);
      std::vector<CheckedOutcome> outcomes(designs.size());
      EXPECT_THROW(CheckMany(designs, outcomes, jobs), std::runtime_error);
    }
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), -1);
    EXPECT_LT(inner.Read().designs, 50000u);
    CountProgressDesigns(7);
    EXPECT_EQ(outer.Read().designs, 7u);
  }
}

// The studies say how much there is, and their work comes to it: the
// tolerance study's corners and samples, the solver's scan, the optimiser's
// local runs.
TEST(Progress, StudiesReachTheTotalTheyGive) {
  const RootInputs design = DefaultRootInputs();
  {
    ToleranceSettings settings;
    settings.tolerances = {{Input("e1"), 0.0002}, {Input("B2"), 0.002}, {Input("a"), 0.0005}};
    settings.samples = 5000;
    settings.jobs = 3;
    Progress progress;
    const ProgressScope scope(progress);
    const ToleranceResult plain = [&] {
      Progress other;
      const ProgressScope none(other);
      return CalculateTolerance(design, settings);
    }();
    const ToleranceResult result = CalculateTolerance(design, settings);
    const Progress::Figures figures = progress.Read();
    EXPECT_EQ(figures.total, 8u + 5000u);
    EXPECT_EQ(figures.done, figures.total);
    ASSERT_TRUE(result.monteCarlo && plain.monteCarlo);
    EXPECT_EQ(result.monteCarlo->values, plain.monteCarlo->values);
  }
  {
    SolveSettings settings;
    settings.input = Input("B2");
    settings.from = 0.05;
    settings.to = 0.5;
    settings.allowable[Stress("SectionTotal")] = 100e6;
    Progress progress;
    const ProgressScope scope(progress);
    SolveForInput(design, settings);
    const Progress::Figures figures = progress.Read();
    EXPECT_EQ(figures.total, static_cast<std::uint64_t>(settings.scanPoints));
    EXPECT_EQ(figures.done, figures.total);
  }
  {
    OptimizeSettings settings;
    settings.objective = ObjectiveKind::kRootForce;
    settings.sense = NaturalSense(settings.objective);
    const RootStresses stresses = CalculateRootStresses(design);
    for (std::size_t s = 0; s < kStressCount; ++s) {
      settings.allowable[s] = 1.1 * std::fabs(StressOf(stresses, s));
    }
    const double b2 = InputOf(design, Input("B2"));
    settings.vary.push_back({Input("B2"), 0.7 * b2, 1.3 * b2});
    settings.starts = 3;
    Progress progress;
    const ProgressScope scope(progress);
    const OptimizeResult result = Optimize(design, settings);
    const Progress::Figures figures = progress.Read();
    EXPECT_EQ(figures.total, 4u);  // the given design and three starts
    EXPECT_EQ(figures.done, figures.total);
    EXPECT_GT(figures.designs, 0u);
    EXPECT_LE(figures.designs, static_cast<std::uint64_t>(result.designs));
  }
}

}  // namespace
}  // namespace firtree::analysis
