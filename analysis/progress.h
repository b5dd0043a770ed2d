// How far a long piece of work has come, for whoever shows it: the designs
// calculated so far and, where the work knows how much there is, the part
// of it done of a total (the designs themselves, the bytes of a file read,
// the local runs of an optimisation).
//
// Whoever starts the work installs a Progress on the thread that calls the
// engine (ProgressScope), with a presenter if it shows it there. The engine
// counts each chunk once it is drained, on that thread (one atomic add a
// chunk, never one a row), and asks the presenter to show the figures
// between chunks and while it waits for its workers; it says when a run ends
// (Pause), so that what is written next does not meet a half-drawn line. The
// counting never changes a result or the order of the work. Another thread
// may read the figures at any time (Read).
//
//   analysis::Progress progress;
//   {
//     const analysis::ProgressScope scope(progress, &line);
//     analysis::SetProgressTotal(designs.size(), analysis::ProgressMeasure::kDesigns);
//     analysis::CalculateMany(designs, outcomes);
//   }
#pragma once

#include <atomic>
#include <cstdint>

namespace firtree::analysis {

// What the total counts: the designs themselves, or parts of something else
// that the work adds with CountProgressDone.
enum class ProgressMeasure : std::uint8_t { kDesigns, kParts };

class Progress {
 public:
  struct Figures {
    std::uint64_t designs = 0;  // calculated so far
    std::uint64_t done = 0;     // of total: designs, or the parts done
    std::uint64_t total = 0;    // 0 when not known
  };

  void AddDesigns(std::uint64_t count) noexcept {
    designs_.fetch_add(count, std::memory_order_relaxed);
  }
  void AddDone(std::uint64_t count) noexcept { done_.fetch_add(count, std::memory_order_relaxed); }
  void SetTotal(std::uint64_t total, ProgressMeasure measure) noexcept {
    measure_.store(measure, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
  }
  Figures Read() const noexcept;

 private:
  std::atomic<std::uint64_t> designs_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<ProgressMeasure> measure_{ProgressMeasure::kDesigns};
};

// Shows a Progress on the thread that installed it.
class ProgressPresenter {
 public:
  virtual ~ProgressPresenter() = default;
  // Called often (between chunks, and every few milliseconds while the engine
  // waits): the presenter decides how often it draws.
  virtual void Show(const Progress::Figures& figures) = 0;
  // A run of the engine has ended (or stopped): what was drawn is taken away
  // until the next Show.
  virtual void Pause() {}
};

// Installs progress (and presenter, when given) for the calling thread for
// the lifetime of this object; the one installed before it is back afterwards.
class ProgressScope {
 public:
  explicit ProgressScope(Progress& progress, ProgressPresenter* presenter = nullptr);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  friend void CountProgressDesigns(std::uint64_t);
  friend void CountProgressDone(std::uint64_t);
  friend void SetProgressTotal(std::uint64_t, ProgressMeasure);
  friend void ShowProgress();
  friend void PauseProgress();
  Progress& progress_;
  ProgressPresenter* presenter_;
  ProgressScope* previous_;
};

// For the engine and the studies, on the thread that started the work; they
// do nothing where no Progress is installed.
void CountProgressDesigns(std::uint64_t count);
void CountProgressDone(std::uint64_t count);
void SetProgressTotal(std::uint64_t total, ProgressMeasure measure);
void ShowProgress();
void PauseProgress();

// Held by a run of the engine: the presenter is paused when the run ends,
// however it ends.
class ProgressRun {
 public:
  ProgressRun() = default;
  ~ProgressRun() { PauseProgress(); }
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;
};

}  // namespace firtree::analysis
