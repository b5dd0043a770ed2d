#include "analysis/stop_check.h"

#include <pthread.h>

#include <utility>

namespace firtree::analysis {

namespace {

// The innermost check of this thread; each StopCheck links to the one before.
thread_local StopCheck* current = nullptr;
// On a worker thread: the flag of the run it works for.
thread_local const std::atomic<bool>* runStopping = nullptr;

}  // namespace

StopCheck::StopCheck(std::function<void()> check) : check_(std::move(check)), previous_(current) {
  current = this;
}

StopCheck::~StopCheck() { current = previous_; }

void CheckForStop() {
  if (current != nullptr && current->check_) current->check_();
}

bool StopPoint() {
  if (runStopping != nullptr) return runStopping->load(std::memory_order_relaxed);
  CheckForStop();
  return false;
}

WorkerOfRun::WorkerOfRun(const std::atomic<bool>& stopping) : previous_(runStopping) {
  runStopping = &stopping;
}

WorkerOfRun::~WorkerOfRun() { runStopping = previous_; }

WorkersTakeNoInterrupts::WorkersTakeNoInterrupts() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
}

WorkersTakeNoInterrupts::~WorkersTakeNoInterrupts() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace firtree::analysis
