// Chunks of work through worker threads, handed back in the order they were
// made, with a fixed number of chunks in flight.
//
//   fill(chunk)  on the calling thread: fills the next chunk (its buffers are
//                reused from an earlier round); returns false when no chunk
//                follows this one. The chunk it filled is still worked and
//                drained, so a source that stops at an error keeps the rows
//                before it.
//   work(chunk, mode)  on a worker thread, which holds the calculation's
//                floating-point mode (mode, a CalculationMode) for its whole
//                life; must touch nothing but the chunk and what it only reads.
//   drain(chunk) on the calling thread, chunk by chunk in fill order.
//   ready()      (optional) on the calling thread, before a fill while chunks
//                are in flight: false when fill would wait for its input (a
//                pipe with nothing in it yet). The chunks in flight are then
//                worked and drained first, so that what is complete goes out
//                before the wait.
//
// With one job everything runs on the calling thread, the mode held around
// each work call. An exception from work is thrown on the calling thread when
// its chunk's turn to drain comes; an exception from fill or drain stops the
// workers and propagates. Memory is that of 2 x jobs + 2 chunks.
//
// The progress installed on the calling thread (analysis/progress.h) is shown
// before each fill and while the caller waits for a worker, and paused when
// the run ends; what a drain counts into it is up to the drain.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "analysis/design_batch.h"
#include "analysis/progress.h"
#include "analysis/stop_check.h"
#include "calc/floating_point_mode.h"

namespace firtree::analysis {

namespace detail {

template <class Chunk, class Fill, class Work, class Drain>
void RunInOrderAlone(Fill& fill, Work& work, Drain& drain) {
  Chunk chunk;
  for (bool more = true; more;) {
    CheckForStop();
    ShowProgress();
    more = fill(chunk);
    {
      const CalculationMode mode;
      work(chunk, mode);
    }
    drain(chunk);
  }
}

// Chunks in a ring of slots, numbered in fill order: the caller fills while a
// slot is free, workers take them in that order, the caller drains the oldest.
// The crew's destructor stops and joins the workers, however the run ends.
template <class Chunk, class Work>
class WorkerCrew {
 public:
  WorkerCrew(unsigned threads, Work& work)
      : ring_(2 * static_cast<std::size_t>(threads) + 2), work_(work) {
    threads_.reserve(threads);
    const WorkersTakeNoInterrupts signalsToTheCaller;
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Serve(); });
  }
  ~WorkerCrew() {
    // Reached with chunks in hand only when an exception ends the run.
    stopping_ = true;
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    queued_.notify_all();
  }
  WorkerCrew(const WorkerCrew&) = delete;
  WorkerCrew& operator=(const WorkerCrew&) = delete;

  std::size_t InFlight() const { return filled_ - drained_; }
  bool Full() const { return InFlight() == ring_.size(); }

  // The slot the next fill goes into.
  Chunk& NextToFill() {
    Slot& slot = ring_[filled_ % ring_.size()];
    slot.done = false;
    slot.error = nullptr;
    return slot.chunk;
  }
  void Queue() {
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
    }
    queued_.notify_one();
  }
  // The oldest chunk once it is worked, checking for a stop while it waits;
  // what its work threw is thrown here.
  Chunk& WaitForOldest() {
    Slot& slot = ring_[drained_ % ring_.size()];
    {
      std::unique_lock lock(mutex_);
      waitedFor_ = &slot;  // only its worker wakes the caller
      while (!finished_.wait_for(lock, kStopCheckInterval, [&] { return slot.done; })) {
        lock.unlock();
        CheckForStop();
        ShowProgress();
        lock.lock();
      }
      waitedFor_ = nullptr;
    }
    if (slot.error) std::rethrow_exception(slot.error);
    return slot.chunk;
  }
  void Drained() { ++drained_; }

 private:
  struct Slot {
    Chunk chunk;
    bool done = false;
    std::exception_ptr error;
  };

  void Serve() {
    const CalculationMode mode;
    const WorkerOfRun of(stopping_);
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return stop_ || taken_ < filled_; });
      if (stop_) return;
      Slot& slot = ring_[taken_++ % ring_.size()];
      lock.unlock();
      try {
        work_(slot.chunk, mode);
      } catch (...) {
        slot.error = std::current_exception();
      }
      lock.lock();
      slot.done = true;
      if (&slot == waitedFor_) finished_.notify_one();
    }
  }

  std::vector<Slot> ring_;
  Work& work_;
  std::mutex mutex_;
  std::condition_variable queued_;    // a chunk to work, or stop
  std::condition_variable finished_;  // the chunk the caller waits for is done
  const Slot* waitedFor_ = nullptr;   // that chunk, while the caller waits
  std::size_t filled_ = 0;            // chunks filled so far (sequence numbers)
  std::size_t taken_ = 0;             // chunks taken by workers
  std::size_t drained_ = 0;           // on the calling thread only
  bool stop_ = false;
  std::atomic<bool> stopping_ = false;  // set when the run ends: chunks in hand are not wanted
  // Last, so that the workers are joined before the state they use goes.
  std::vector<std::jthread> threads_;
};

template <class Chunk, class Fill, class Work, class Drain, class Ready>
void RunInOrderOnWorkers(unsigned threads, Fill& fill, Work& work, Drain& drain, Ready& ready) {
  WorkerCrew<Chunk, Work> crew(threads, work);
  for (bool more = true;;) {
    while (more && !crew.Full()) {
      if (crew.InFlight() > 0 && !ready()) break;  // drain what is in flight before the wait
      CheckForStop();
      ShowProgress();
      more = fill(crew.NextToFill());
      crew.Queue();
    }
    if (crew.InFlight() == 0) return;
    drain(crew.WaitForOldest());
    crew.Drained();
  }
}

}  // namespace detail

template <class Chunk, class Fill, class Work, class Drain, class Ready>
void RunInOrder(unsigned jobs, Fill&& fill, Work&& work, Drain&& drain, Ready&& ready) {
  const unsigned threads = ResolveJobs(jobs);
  const ProgressRun progress;
  if (threads == 1) {
    detail::RunInOrderAlone<Chunk>(fill, work, drain);  // nothing is in flight at a fill
  } else {
    detail::RunInOrderOnWorkers<Chunk>(threads, fill, work, drain, ready);
  }
}

template <class Chunk, class Fill, class Work, class Drain>
void RunInOrder(unsigned jobs, Fill&& fill, Work&& work, Drain&& drain) {
  RunInOrder<Chunk>(jobs, fill, work, drain, [] { return true; });
}

// What ForEachIndex counts as designs done by default: nothing.
struct NoDesignsCounted {
  std::size_t operator()(std::size_t /*begin*/, std::size_t /*end*/) const { return 0; }
};

// Calls each(i) for every i in [0, count), or each(i, mode) for work that
// calculates (mode: the worker's CalculationMode), in ranges of `perChunk` indices
// through the worker threads: for work whose results go to places of their
// own, so nothing is left to drain. designsIn(begin, end), on the calling
// thread once a range is worked, gives the designs it calculated, which are
// counted into the progress.
template <class Each, class Designs = NoDesignsCounted>
void ForEachIndex(unsigned jobs, std::size_t count, std::size_t perChunk, Each&& each,
                  Designs&& designsIn = {}) {
  struct Range {
    std::size_t begin = 0, end = 0;
  };
  std::size_t next = 0;
  RunInOrder<Range>(
      jobs,
      [&](Range& range) {
        range.begin = next;
        range.end = std::min(count, next + perChunk);
        next = range.end;
        return next < count;
      },
      [&](Range& range, const CalculationMode& mode) {
        for (std::size_t i = range.begin; i < range.end; ++i) {
          if ((i - range.begin) % kStopPointEvery == kStopPointEvery - 1 && StopPoint()) return;
          if constexpr (std::is_invocable_v<Each&, std::size_t, const CalculationMode&>) {
            each(i, mode);
          } else {
            each(i);
          }
        }
      },
      [&](Range& range) {
        if (const std::size_t designs = designsIn(range.begin, range.end); designs != 0) {
          CountProgressDesigns(designs);
        }
      });
}

}  // namespace firtree::analysis
