// The optimisation study on the worked example with allowables 10 % above
// its stresses: five continuous inputs (B2, a, e1, d, t within +-30 %) and
// one count with four values (Nz from 2 to 5), on 2 threads; the goal is a
// second. The peer calculates the same number of designs with CalculateMany
// on 2 threads: the ratio is the optimiser's own price per design. The same
// study with its answer on a grid shows what the grid adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "analysis/design_batch.h"
#include "analysis/optimize.h"
#include "calc/fields.h"

namespace {

using namespace firtree;
using namespace firtree::analysis;

OptimizeSettings Settings() {
  OptimizeSettings settings;
  settings.jobs = 2;
  const RootInputs example = DefaultRootInputs();
  const RootStresses stresses = CalculateRootStresses(example);
  for (std::size_t s = 0; s < kStressCount; ++s) {
    settings.allowable[s] = 1.1 * std::fabs(StressOf(stresses, s));
  }
  for (const char* name : {"B2", "a", "e1", "d", "t"}) {
    const std::size_t input = IndexOf(*FindInputField(name));
    const double x = InputOf(example, input);
    settings.vary.push_back({input, 0.7 * x, 1.3 * x});
  }
  settings.vary.push_back({IndexOf(*FindInputField("Nz")), 2, 5});
  return settings;
}

long designsPerStudy = 0;

void OptimizeStudy(benchmark::State& state) {
  const RootInputs design = DefaultRootInputs();
  const OptimizeSettings settings = Settings();
  for (auto _ : state) {
    OptimizeResult result = Optimize(design, settings);
    designsPerStudy = result.designs;
    benchmark::DoNotOptimize(result.figures);
  }
  state.counters["designs"] = static_cast<double>(designsPerStudy);
}
BENCHMARK(OptimizeStudy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same study on a grid: every continuous input (B2 to 0.5 mm, the others
// to 0.01 mm), whose grid combinations are calculated directly, and a alone,
// for whose every combination the other inputs are optimised again.
void OptimizeOnGrid(benchmark::State& state) {
  const RootInputs design = DefaultRootInputs();
  OptimizeSettings settings = Settings();
  for (const char* name : state.range(0) == 0 ? std::vector<const char*>{"B2", "a", "e1", "d", "t"}
                                              : std::vector<const char*>{"a"}) {
    const std::size_t input = IndexOf(*FindInputField(name));
    settings.grid.push_back(MakeGridStep(input, std::string_view(name) == "B2" ? 5e-4 : 1e-5));
  }
  long designs = 0;
  bool found = false;
  for (auto _ : state) {
    OptimizeResult result = Optimize(design, settings);
    designs = result.designs;
    found = result.found;
    benchmark::DoNotOptimize(result.figures);
  }
  state.counters["designs"] = static_cast<double>(designs);
  state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(OptimizeOnGrid)
    ->ArgName("only_a")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void CalculateManyPeer(benchmark::State& state) {
  std::vector<RootInputs> designs(static_cast<std::size_t>(designsPerStudy), DefaultRootInputs());
  for (std::size_t i = 0; i < designs.size(); ++i) {
    designs[i].e1 += 1e-9 * static_cast<double>(i % 1000);
  }
  std::vector<DesignOutcome> outcomes(designs.size());
  for (auto _ : state) {
    CalculateMany(designs, outcomes, 2);
    benchmark::DoNotOptimize(outcomes.data());
  }
  state.counters["designs"] = static_cast<double>(designs.size());
}
BENCHMARK(CalculateManyPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
