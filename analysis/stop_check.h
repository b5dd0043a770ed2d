// Stopping a long run from outside: a Ctrl-C in the Python module, a time
// budget in a test. Whoever starts a run installs a check on the thread that
// calls the engine; the engine calls it on that thread between chunks, and at
// least every few milliseconds while it waits for its workers, never on a
// worker. A check stops the run by throwing: the workers finish the chunk in
// hand, or give it up at their next StopPoint, and are joined before the
// exception leaves the engine: no thread is left behind and the caller's
// buffers are no longer touched.
//
//   {
//     const analysis::StopCheck stop([] { if (interrupted) throw Interrupted(); });
//     analysis::CalculateMany(designs, outcomes);  // may throw Interrupted
//   }
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace firtree::analysis {

// Installs a check for the calling thread for the lifetime of this object;
// the check that was installed before it (if any) is back afterwards.
class StopCheck {
 public:
  explicit StopCheck(std::function<void()> check);
  ~StopCheck();
  StopCheck(const StopCheck&) = delete;
  StopCheck& operator=(const StopCheck&) = delete;

 private:
  friend void CheckForStop();
  std::function<void()> check_;
  StopCheck* previous_;
};

// How long the engine waits for a worker at most before it calls the check again.
inline constexpr std::chrono::milliseconds kStopCheckInterval{10};

// Calls the check installed on this thread, if any; what it throws leaves here.
void CheckForStop();

// For long loops inside a chunk of work, every few hundred items: true when
// the run the chunk belongs to is being stopped, and the rest of the chunk is
// not wanted. On the thread that started the run (which works the chunks
// itself when there is one job) it calls CheckForStop instead.
bool StopPoint();

// Items between two StopPoints in the engine's own loops.
inline constexpr std::size_t kStopPointEvery = 256;

// Held by each worker thread of a run: StopPoint on that thread reads
// `stopping`, which the run sets when it ends early.
class WorkerOfRun {
 public:
  explicit WorkerOfRun(const std::atomic<bool>& stopping);
  ~WorkerOfRun();
  WorkerOfRun(const WorkerOfRun&) = delete;
  WorkerOfRun& operator=(const WorkerOfRun&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Held while a run starts its worker threads: they start with SIGINT and
// SIGTERM blocked (the calling thread's own mask is back afterwards), so that
// these signals go to the thread that started the run, which checks for a
// stop and may be waiting for input, never to a worker.
class WorkersTakeNoInterrupts {
 public:
  WorkersTakeNoInterrupts();
  ~WorkersTakeNoInterrupts();
  WorkersTakeNoInterrupts(const WorkersTakeNoInterrupts&) = delete;
  WorkersTakeNoInterrupts& operator=(const WorkersTakeNoInterrupts&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace firtree::analysis
