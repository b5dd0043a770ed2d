#include "analysis/stop_check.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/design_batch.h"
#include "analysis/ordered_pipeline.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

struct Stopped {};

// A number that threads wait on. A wait gives up after a guard of 30 s (the
// test then fails) so that a fault cannot hang the test; nothing is timed.
class Count {
 public:
  void Add() {
    {
      const std::lock_guard lock(mutex_);
      ++value_;
    }
    changed_.notify_all();
  }
  int Value() {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  bool WaitFor(int atLeast) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return value_ >= atLeast; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int value_ = 0;
};

// A check that counts its calls, notes the threads it was called on, and
// throws Stopped from its `stopAt`-th call on (never when stopAt is 0). Its
// calls are also counted into `seen`, which the work can wait on.
struct CountingCheck {
  explicit CountingCheck(int stopAt = 0) : stopAt(stopAt) {}
  int stopAt;
  int calls = 0;
  std::vector<std::thread::id> threads;
  Count seen;

  std::function<void()> Function() {
    return [this] {
      threads.push_back(std::this_thread::get_id());
      seen.Add();
      if (++calls == stopAt) throw Stopped();
    };
  }
};

// Runs `count` indices in chunks of `perChunk` through ForEachIndex, each
// index doing `each` first; returns how many were begun and done, and whether
// Stopped came out.
struct RunEnd {
  std::size_t begun = 0;
  std::size_t ran = 0;
  bool stopped = false;
};

RunEnd RunIndices(unsigned jobs, std::size_t count, std::size_t perChunk,
                  const std::function<void()>& each, std::atomic<std::size_t>& ran) {
  RunEnd run;
  std::atomic<std::size_t> begun = 0;
  try {
    ForEachIndex(jobs, count, perChunk, [&](std::size_t) {
      begun.fetch_add(1, std::memory_order_relaxed);
      if (each) each();
      ran.fetch_add(1, std::memory_order_relaxed);
    });
  } catch (const Stopped&) {
    run.stopped = true;
  }
  run.begun = begun.load();
  run.ran = ran.load();
  return run;
}

// Load for an index: a pause of its own.
std::function<void()> Taking(std::chrono::microseconds each) {
  return [each] { std::this_thread::sleep_for(each); };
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
      run = RunIndices(c.jobs, kCount, kPerChunk, Taking(std::chrono::microseconds(100)), ran);
    }
    EXPECT_EQ(run.stopped, c.stopped);
    // Every worker is joined before the run returns or throws: each index
    // begun was done, and none is begun afterwards.
    EXPECT_EQ(run.begun, run.ran);
    EXPECT_EQ(ran.load(), run.ran);
    if (!c.stopped) {
      EXPECT_EQ(run.ran, kCount);
      EXPECT_GE(check.calls, static_cast<int>(kCount / kPerChunk));
      continue;
    }
    EXPECT_EQ(check.calls, c.stopAt);
    // Stopped early: at most the chunks in flight (2 x jobs + 2) had started.
    EXPECT_LE(run.ran, (2 * c.jobs + 2 + c.stopAt) * kPerChunk);
    EXPECT_LT(run.ran, kCount);
    for (const std::thread::id id : check.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(StopCheck, IsCalledWhileTheCallerWaitsForALongChunk) {
  // Two chunks of one index on two workers; each index is held until the
  // check has been called three more times than for the two fills, which the
  // caller can only do while it waits for them.
  {
    CountingCheck check;
    std::atomic<std::size_t> ran = 0;
    const StopCheck stop(check.Function());
    std::atomic<bool> met = true;
    const RunEnd run = RunIndices(
        2, 2, 1,
        [&] {
          if (!check.seen.WaitFor(2 + 3)) met = false;
        },
        ran);
    EXPECT_TRUE(met) << "the check was called " << check.seen.Value() << " times";
    EXPECT_EQ(run.ran, 2u);
  }
  // Six chunks of 2000 items are filled (six calls), then the caller waits:
  // the items are held until the check has thrown, at the third call while
  // it waits, and then until their worker's StopPoint says the run is being
  // stopped. Each worker gives up its chunk at its first StopPoint.
  {
    CountingCheck check(9);
    std::atomic<std::size_t> ran = 0;
    std::atomic<bool> heard = true;
    RunEnd run;
    {
      const StopCheck stop(check.Function());
      run = RunIndices(
          2, 40000, 2000,
          [&] {
            if (!check.seen.WaitFor(9)) heard = false;
            while (!StopPoint()) std::this_thread::yield();
          },
          ran);
    }
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(heard);
    EXPECT_EQ(check.calls, 9);
    EXPECT_LE(ran.load(),
              2 * (kStopPointEvery - 1));  // neither worker went past its first StopPoint
  }
  // With one job the calling thread works the chunk and asks the check
  // itself at each StopPoint: the first call is before the fill, the second
  // after kStopPointEvery - 1 items.
  {
    CountingCheck check(2);
    std::atomic<std::size_t> ran = 0;
    const StopCheck stop(check.Function());
    EXPECT_TRUE(RunIndices(1, 2000, 2000, Taking(std::chrono::microseconds(10)), ran).stopped);
    EXPECT_EQ(ran.load(), kStopPointEvery - 1);
  }
}

TEST(StopCheck, AppliesToItsThreadOnlyAndRestoresTheOneBefore) {
  CountingCheck outer;
  CountingCheck inner(1);
  std::atomic<std::size_t> ran = 0;
  const StopCheck outerStop(outer.Function());
  {
    const StopCheck innerStop(inner.Function());
    EXPECT_TRUE(RunIndices(1, 10, 1, nullptr, ran).stopped);
    // Another thread's run does not see this thread's checks.
    std::thread([] {
      std::atomic<std::size_t> elsewhere = 0;
      EXPECT_FALSE(RunIndices(1, 10, 1, nullptr, elsewhere).stopped);
      EXPECT_EQ(elsewhere.load(), 10u);
    }).join();
  }
  EXPECT_EQ(outer.calls, 0);
  ran = 0;
  EXPECT_FALSE(RunIndices(1, 10, 1, nullptr, ran).stopped);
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
