#include "cli/interruption.h"

#include <atomic>

namespace firtree::cli {

namespace {

// Lock-free, so the handler may set it.
std::atomic<int> signalCame{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteSignal(int signal) { signalCame.store(signal, std::memory_order_relaxed); }

}  // namespace

sigset_t InterruptionSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void InstallInterruptionHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  // Both signals held while the handler runs; once it has run, the default
  // action is back for the next one.
  action.sa_mask = InterruptionSignals();
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal ignored when the program started (nohup, a background job of
    // a shell without job control) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int InterruptionSignal() noexcept { return signalCame.load(std::memory_order_relaxed); }

void ThrowIfInterrupted() {
  if (InterruptionSignal() != 0) throw Interrupted();
}

analysis::StopCheck InterruptionCheck() { return analysis::StopCheck(ThrowIfInterrupted); }

}  // namespace firtree::cli
