#include "analysis/progress.h"

namespace firtree::analysis {

namespace {

// The innermost scope of this thread; each links to the one before.
thread_local ProgressScope* current = nullptr;

}  // namespace

Progress::Figures Progress::Read() const noexcept {
  Figures figures;
  figures.designs = designs_.load(std::memory_order_relaxed);
  figures.total = total_.load(std::memory_order_relaxed);
  figures.done = measure_.load(std::memory_order_relaxed) == ProgressMeasure::kDesigns
                     ? figures.designs
                     : done_.load(std::memory_order_relaxed);
  return figures;
}

ProgressScope::ProgressScope(Progress& progress, ProgressPresenter* presenter)
    : progress_(progress), presenter_(presenter), previous_(current) {
  current = this;
}

ProgressScope::~ProgressScope() { current = previous_; }

void CountProgressDesigns(std::uint64_t count) {
  if (current != nullptr) current->progress_.AddDesigns(count);
}

void CountProgressDone(std::uint64_t count) {
  if (current != nullptr) current->progress_.AddDone(count);
}

void SetProgressTotal(std::uint64_t total, ProgressMeasure measure) {
  if (current != nullptr) current->progress_.SetTotal(total, measure);
}

void ShowProgress() {
  if (current != nullptr && current->presenter_ != nullptr) {
    current->presenter_->Show(current->progress_.Read());
  }
}

void PauseProgress() {
  if (current != nullptr && current->presenter_ != nullptr) current->presenter_->Pause();
}

}  // namespace firtree::analysis
