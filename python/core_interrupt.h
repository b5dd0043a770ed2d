// The stop check of firtree._core's long calls.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>
#include <optional>

#include "analysis/progress.h"
#include "analysis/stop_check.h"

namespace firtree::python {

namespace py = pybind11;

// Ctrl-C while a long call runs without the interpreter: the engine calls
// this check between chunks on the calling thread. On the main thread, the
// one Python runs signal handlers on, it takes the interpreter back briefly,
// at most every kStopCheckInterval, and runs the pending handlers; the
// exception of one (KeyboardInterrupt) stops the run, the workers are joined
// and the exception is raised in the caller. Elsewhere it does nothing.
//
// For tests, firtree._core._stop_hook, when not None, is a tuple (check,
// announce, resume, give_up): at its check-th check (from 1) a run started
// while it is set writes one byte to the file descriptor announce and waits,
// without the interpreter, until it reads one from resume; after give_up
// seconds without one it stops with TimeoutError. A test meets a run while it
// runs this way, on any machine: a thread that reads announce and writes
// resume shows that it ran while the run was in hand, which it could not if
// the run kept the interpreter; the wakeup descriptor of Python's signals as
// resume holds the run until a signal came. After the wait the run goes on,
// and its next check looks for signals at once.
//
// Installed on the calling thread, with the interpreter held, before the
// interpreter is released.
analysis::StopCheck PendingSignalsStop();

// The progress bar of a long call, when the caller asked for one:
// firtree._progress.current() of the calling thread, a function of
// (designs, done, total) that updates it (None when no bar is wanted). Show
// takes the interpreter for the update only, at most every kShowEvery; the
// figures come from the engine's count (analysis/progress.h), which the run
// installs on the thread that calls the engine. Made and destroyed with the
// interpreter held.
class ProgressShown : public analysis::ProgressPresenter {
 public:
  static constexpr std::chrono::milliseconds kShowEvery{100};

  ProgressShown();
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;

  bool Wanted() const { return !update_.is_none(); }
  analysis::Progress& Count() { return progress_; }
  // Without the interpreter; what the update raises is thrown here.
  void Show(const analysis::Progress::Figures& figures) override;
  // With the interpreter, once the work is done: its last figures.
  void Finish();

 private:
  py::object update_;
  analysis::Progress progress_;
  std::optional<std::chrono::steady_clock::time_point> shown_;
};

// Runs work without the interpreter on a thread of its own, which calls the
// engine there, while the calling thread watches for Ctrl-C on its own
// schedule: every kStopCheckInterval it takes the interpreter back and runs
// the pending signal handlers. Waiting for the interpreter (a busy Python
// thread holds it) thus never holds up the engine's filling and draining. The
// exception of a handler (KeyboardInterrupt) stops the run at its next check,
// the run's thread and its workers are joined, and the exception is raised in
// the caller; what work throws is rethrown here. The test hook of
// PendingSignalsStop holds the run at its check-th check, on the run's
// thread. Called with the interpreter held.
void RunWatchingSignals(const std::function<void()>& work);

}  // namespace firtree::python
