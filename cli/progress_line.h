// firtree-calc's progress line: one line on standard error, drawn over
// itself, that says how far long work has come ("firtree-calc: 1,200,000
// designs, 850,000 designs/s, 40%, 2 s left"; done and rate alone where the
// total is not known, as for a batch from a pipe). It appears once the work
// has run for a while (kProgressAfter, or FIRTREE_PROGRESS_AFTER_MS
// milliseconds), is drawn at most every kProgressEvery, and is erased when a
// run of the engine ends, is stopped or the command ends, so that messages
// and results written afterwards start on a clean line. It is written to the
// file descriptor itself, never through the streams of the results, whose
// bytes it never changes.
//
//   const ProgressDisplay progress(WantProgress(choice, writesRows), csvPath);
//   status = Dispatch(...);
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/progress.h"

namespace firtree::cli {

// --progress, --no-progress, or neither.
enum class ProgressChoice { kAuto, kOn, kOff };

// Whether a command shows its progress: as the option says, otherwise when
// standard error is a terminal, and, for a command that writes rows as it
// goes (--csv, --sweep), standard output is not the terminal as well (where
// the rows would run through the line).
bool WantProgress(ProgressChoice choice, bool writesRows);

inline constexpr std::chrono::milliseconds kProgressAfter{1000};
inline constexpr std::chrono::milliseconds kProgressEvery{100};

// The delay before the first line: FIRTREE_PROGRESS_AFTER_MS when it holds
// a whole number of milliseconds, else kProgressAfter.
std::chrono::milliseconds ProgressDelay();

// The line's text for the figures after `seconds` of work.
std::string ProgressText(const analysis::Progress::Figures& figures, double seconds);

// Draws the line on a file descriptor.
class ProgressLine : public analysis::ProgressPresenter {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressLine(int fd, std::chrono::milliseconds after);
  ~ProgressLine() override { Pause(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const analysis::Progress::Figures& figures) override;
  void Pause() override;

 private:
  void Write(const std::string& text) const;

  int fd_;
  Clock::time_point start_;
  std::chrono::milliseconds after_;
  std::optional<Clock::time_point> lastDrawn_;
  bool drawn_ = false;  // a line is on the terminal
};

// The progress of one command, installed on the calling thread when wanted:
// the count, the line on standard error, and for a --csv file (or standard
// input that is a file) its size as the total.
class ProgressDisplay {
 public:
  ProgressDisplay(bool wanted, const std::optional<std::string>& csvPath);

 private:
  analysis::Progress progress_;
  std::optional<ProgressLine> line_;
  std::optional<analysis::ProgressScope> scope_;
};

}  // namespace firtree::cli
