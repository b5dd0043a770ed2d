#include "python/core_interrupt.h"

#include <poll.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

namespace firtree::python {

namespace py = pybind11;

namespace {

struct StopHook {
  long long check = 0;
  int announce = -1, resume = -1;
  std::chrono::milliseconds giveUp{0};
};

// Python runs signal handlers on its main thread only.
bool OnMainThread() {
  const py::object mainThread = py::module_::import("threading").attr("main_thread")();
  return py::int_(mainThread.attr("ident")).cast<unsigned long>() == PyThread_get_thread_ident();
}

// The test hook set in firtree._core._stop_hook, if any.
std::optional<StopHook> CurrentStopHook() {
  const py::object hook = py::module_::import("firtree._core").attr("_stop_hook");
  if (hook.is_none()) return std::nullopt;
  const auto fields = hook.cast<std::tuple<long long, int, int, double>>();
  return StopHook{std::get<0>(fields), std::get<1>(fields), std::get<2>(fields),
                  std::chrono::milliseconds(static_cast<long long>(std::get<3>(fields) * 1000))};
}

[[noreturn]] void RaiseFromHook(PyObject* kind, const std::string& message) {
  const py::gil_scoped_acquire acquired;
  PyErr_SetString(kind, message.c_str());
  throw py::error_already_set();
}

// Without the interpreter: announces the run and waits for the byte that resumes it.
void HoldAtHook(const StopHook& hook) {
  const char byte = 'r';
  while (write(hook.announce, &byte, 1) != 1) {
    if (errno != EINTR) RaiseFromHook(PyExc_OSError, "the stop hook cannot announce the run");
  }
  const auto giveUpAt = std::chrono::steady_clock::now() + hook.giveUp;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUpAt - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      RaiseFromHook(PyExc_TimeoutError,
                    "the stop hook waited in vain for the byte that resumes the run");
    }
    pollfd wait{hook.resume, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) RaiseFromHook(PyExc_OSError, "the stop hook cannot wait");
    char got = 0;
    if (ready > 0 && read(hook.resume, &got, 1) == 1) return;
  }
}

}  // namespace

analysis::StopCheck PendingSignalsStop() {
  const bool onMain = OnMainThread();
  const std::optional<StopHook> hook = CurrentStopHook();
  if (!onMain && !hook) return analysis::StopCheck(nullptr);
  return analysis::StopCheck([onMain, hook, checks = 0LL,
                              last = std::chrono::steady_clock::time_point(),
                              held = false]() mutable {
    if (hook && ++checks == hook->check) {
      HoldAtHook(*hook);
      held = true;
      return;
    }
    if (!onMain) return;
    const auto now = std::chrono::steady_clock::now();
    if (!held && now - last < analysis::kStopCheckInterval) return;
    last = now;
    held = false;
    const py::gil_scoped_acquire acquired;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  });
}

namespace {

// What stops the run's thread when the caller was interrupted.
struct RunStopped {};

// The run's thread: work under a stop check that looks only at a flag (and
// the test hook), and word to the watching caller when it ends.
class RunThread {
 public:
  RunThread(const std::function<void()>& work, std::optional<StopHook> hook)
      : work_(work), hook_(hook) {
    const analysis::WorkersTakeNoInterrupts signalsToTheCaller;
    thread_ = std::jthread([this] { Run(); });
  }
  ~RunThread() { Stop(); }
  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;

  // Waits for the end of the run up to interval; true when it ended.
  bool WaitFor(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, interval, [this] { return done_; });
  }
  // Stops the run at its next check and joins its thread.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // What the run threw, but its being stopped.
  std::exception_ptr Error() const { return error_; }

 private:
  void Run() {
    try {
      const analysis::StopCheck check([this, checks = 0LL]() mutable {
        if (hook_ && ++checks == hook_->check) HoldAtHook(*hook_);
        if (stop_.load(std::memory_order_relaxed)) throw RunStopped{};
      });
      work_();
    } catch (const RunStopped&) {
    } catch (...) {
      error_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
  }

  const std::function<void()>& work_;
  std::optional<StopHook> hook_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::exception_ptr error_;
  std::jthread thread_;  // last: started once the rest is in place
};

}  // namespace

ProgressShown::ProgressShown()
    : update_(py::module_::import("firtree._progress").attr("current")()) {}

void ProgressShown::Show(const analysis::Progress::Figures& figures) {
  const auto now = std::chrono::steady_clock::now();
  if (!Wanted() || (shown_ && now - *shown_ < kShowEvery)) return;
  shown_ = now;
  const py::gil_scoped_acquire acquired;
  update_(figures.designs, figures.done, figures.total);
}

void ProgressShown::Finish() {
  if (!Wanted()) return;
  const analysis::Progress::Figures figures = progress_.Read();
  update_(figures.designs, figures.done, figures.total);
}

void RunWatchingSignals(const std::function<void()>& work) {
  const bool onMain = OnMainThread();
  const std::optional<StopHook> hook = CurrentStopHook();
  ProgressShown progress;
  bool interrupted = false;
  std::exception_ptr error;
  {
    const py::gil_scoped_release released;
    if (!onMain && !hook && !progress.Wanted()) {
      work();
      return;
    }
    // The engine counts on the run's thread; this thread shows the count.
    const std::function<void()> counted = [&] {
      const analysis::ProgressScope scope(progress.Count());
      work();
    };
    RunThread run(counted, hook);
    while (!run.WaitFor(analysis::kStopCheckInterval)) {
      try {
        progress.Show(progress.Count().Read());
      } catch (...) {
        error = std::current_exception();
        break;
      }
      if (!onMain) continue;
      const py::gil_scoped_acquire acquired;
      // A handler's exception stays set on this thread until it is raised below.
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        break;
      }
    }
    run.Stop();
    if (!error) error = run.Error();
  }
  if (interrupted) throw py::error_already_set();
  if (error) std::rethrow_exception(error);
  progress.Finish();
}

}  // namespace firtree::python
