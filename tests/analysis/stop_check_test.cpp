#include "analysis/stop_check.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/design_batch.h"
#include "analysis/ordered_pipeline.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

struct Stopped {};

// A check that counts its calls, notes the threads it was called on, and
// throws Stopped from its `stopAt`-th call on (never when stopAt is 0).
struct CountingCheck {
  explicit CountingCheck(int stopAt = 0) : stopAt(stopAt) {}
  int stopAt;
  int calls = 0;
  std::vector<std::thread::id> threads;

  std::function<void()> Function() {
    return [this] {
      threads.push_back(std::this_thread::get_id());
      if (++calls == stopAt) throw Stopped();
    };
  }
};

// Runs `count` indices in chunks of `perChunk` through ForEachIndex, each
// index taking `each`; returns how many ran and whether Stopped came out.
struct RunEnd {
  std::size_t ran = 0;
  bool stopped = false;
};

RunEnd RunIndices(unsigned jobs, std::size_t count, std::size_t perChunk,
                  std::chrono::microseconds each, std::atomic<std::size_t>& ran) {
  RunEnd run;
  try {
    ForEachIndex(jobs, count, perChunk, [&](std::size_t) {
      if (each.count() > 0) std::this_thread::sleep_for(each);
      ran.fetch_add(1, std::memory_order_relaxed);
    });
  } catch (const Stopped&) {
    run.stopped = true;
  }
  run.ran = ran.load();
  return run;
}

TEST(StopCheck, StopsTheRunBetweenChunksOnTheCallingThreadWithNoWorkerLeftRunning) {
  struct Case {
    unsigned jobs;
    int stopAt;  // 0: never
    bool stopped;
  };
  const Case cases[] = {
      {1, 0, false}, {1, 1, true}, {1, 5, true}, {4, 0, false}, {4, 1, true}, {4, 5, true},
  };
  constexpr std::size_t kCount = 400;
  constexpr std::size_t kPerChunk = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE("jobs " + std::to_string(c.jobs) + ", stop at call " + std::to_string(c.stopAt));
    CountingCheck check(c.stopAt);
    std::atomic<std::size_t> ran = 0;
    RunEnd run;
    {
      const StopCheck stop(check.Function());
      run = RunIndices(c.jobs, kCount, kPerChunk, std::chrono::microseconds(100), ran);
    }
    EXPECT_EQ(run.stopped, c.stopped);
    if (!c.stopped) {
      EXPECT_EQ(run.ran, kCount);
      EXPECT_GE(check.calls, static_cast<int>(kCount / kPerChunk));
      continue;
    }
    EXPECT_EQ(check.calls, c.stopAt);
    // Stopped early: at most the chunks in flight (2 x jobs + 2) had started.
    EXPECT_LE(run.ran, (2 * c.jobs + 2 + c.stopAt) * kPerChunk);
    EXPECT_LT(run.ran, kCount);
    // Every worker is gone: nothing runs after the exception has left.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran.load(), run.ran);
    for (const std::thread::id id : check.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(StopCheck, IsCalledWhileTheCallerWaitsForALongChunk) {
  // Two chunks of 150 ms each on two workers: the caller waits about 150 ms
  // for the first, and asks at least every kStopCheckInterval meanwhile.
  CountingCheck check;
  std::atomic<std::size_t> ran = 0;
  {
    const StopCheck stop(check.Function());
    RunIndices(2, 2, 1, std::chrono::milliseconds(150), ran);
  }
  EXPECT_GE(check.calls, 150 / kStopCheckInterval.count() / 2);
  // Six chunks of 2000 items of 1 ms are filled (six calls), then the caller
  // waits: the third call while it waits stops the run, and the two workers
  // give up their chunks at their next StopPoint, long before their 2 s.
  check = CountingCheck(9);
  ran = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    const StopCheck stop(check.Function());
    EXPECT_TRUE(RunIndices(2, 40000, 2000, std::chrono::milliseconds(1), ran).stopped);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_LT(ran.load(), 2 * 2000u);  // neither worker finished its chunk
  // With one job the calling thread works the chunk and asks the check
  // itself at each StopPoint: the first call is before the fill, the second
  // after kStopPointEvery - 1 items.
  check = CountingCheck(2);
  ran = 0;
  {
    const StopCheck stop(check.Function());
    EXPECT_TRUE(RunIndices(1, 2000, 2000, std::chrono::microseconds(10), ran).stopped);
  }
  EXPECT_EQ(ran.load(), kStopPointEvery - 1);
}

TEST(StopCheck, AppliesToItsThreadOnlyAndRestoresTheOneBefore) {
  CountingCheck outer;
  CountingCheck inner(1);
  std::atomic<std::size_t> ran = 0;
  const StopCheck outerStop(outer.Function());
  {
    const StopCheck innerStop(inner.Function());
    EXPECT_TRUE(RunIndices(1, 10, 1, {}, ran).stopped);
    // Another thread's run does not see this thread's checks.
    std::thread([] {
      std::atomic<std::size_t> elsewhere = 0;
      EXPECT_FALSE(RunIndices(1, 10, 1, {}, elsewhere).stopped);
      EXPECT_EQ(elsewhere.load(), 10u);
    }).join();
  }
  EXPECT_EQ(outer.calls, 0);
  ran = 0;
  EXPECT_FALSE(RunIndices(1, 10, 1, {}, ran).stopped);
  EXPECT_EQ(outer.calls, 10);
  // An empty check is no check.
  const StopCheck none(nullptr);
  EXPECT_NO_THROW(CheckForStop());
}

TEST(StopCheck, StopsCalculateManyOnOneThreadAndOnWorkers) {
  std::vector<RootInputs> designs(100000, DefaultRootInputs());
  std::vector<DesignOutcome> outcomes(designs.size());
  for (const unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    CountingCheck check(3);
    const StopCheck stop(check.Function());
    EXPECT_THROW(CalculateMany(designs, outcomes, jobs), Stopped);
  }
}

}  // namespace
}  // namespace firtree::analysis
