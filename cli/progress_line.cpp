/*
 * Decides whether a command shows progress, composes the line's text and writes it straight to a
 * file descriptor. A wanted ProgressDisplay builds the line first, then a scope that ties its
 * count to that line, and sets a total only when the CSV input has a known size. From then on Show
 * passes two time checks before it draws, and Pause erases what Show drew; both go through Write.
 */
#include "cli/progress_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "analysis/settings_error.h"

namespace firtree::cli {

// Only kAuto leaves the switch and looks at the terminals. A command that writes rows to a
// terminal gets no line, but the same command with its output redirected does.
bool WantProgress(ProgressChoice choice, bool writesRows) {
  switch (choice) {
    case ProgressChoice::kOn: return true;
    case ProgressChoice::kOff: return false;
    case ProgressChoice::kAuto: break;
  }
  return isatty(STDERR_FILENO) == 1 && !(writesRows && isatty(STDOUT_FILENO) == 1);
}

std::chrono::milliseconds ProgressDelay() {
  const char* text = std::getenv("FIRTREE_PROGRESS_AFTER_MS");
  if (text == nullptr) return kProgressAfter;
  const std::string_view given(text);
  unsigned long milliseconds = 0;
  const auto [end, error] =
      std::from_chars(given.data(), given.data() + given.size(), milliseconds);
  // The whole text must be digits: "250ms" stops at the "m", "-5" is refused and a number too
  // large sets the error, so each gives the default delay.
  if (error != std::errc() || end != given.data() + given.size() || given.empty()) {
    return kProgressAfter;
  }
  // Capped at one hour; 0 is accepted and lets the first line appear at once.
  return std::chrono::milliseconds(static_cast<long long>(std::min(milliseconds, 3'600'000UL)));
}

namespace {

// Rounds up before splitting, so the seconds never read 60: 59.2 becomes "1 min 0 s". From an hour
// on the seconds are dropped: 3725 gives "1 h 2 min".
std::string DurationText(double seconds) {
  const auto whole = static_cast<unsigned long long>(std::ceil(seconds));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) {
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  }
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace

std::string ProgressText(const analysis::Progress::Figures& figures, double seconds) {
  std::string text = "firtree-calc: " + analysis::WholeNumberText(figures.designs) +
                     (figures.designs == 1 ? " design" : " designs");
  if (seconds > 0) {
    text += ", " +
            analysis::WholeNumberText(
                static_cast<unsigned long long>(static_cast<double>(figures.designs) / seconds)) +
            " designs/s";
  }
  if (figures.total > 0) {
    // Held to 1 if done runs past the total; the floor below keeps 99.9% at "99%" until the work
    // is complete.
    const double fraction =
        std::min(1.0, static_cast<double>(figures.done) / static_cast<double>(figures.total));
    text += ", " + std::to_string(static_cast<int>(std::floor(fraction * 100))) + "%";
    // Assumes a steady pace: 40% after 2 s leaves 2 * 0.6 / 0.4 = 3 s. A fraction of 0 would
    // divide by zero.
    if (fraction > 0 && fraction < 1 && seconds > 0) {
      text += ", " + DurationText(seconds * (1 - fraction) / fraction) + " left";
    }
  }
  return text;
}

ProgressLine::ProgressLine(int fd, std::chrono::milliseconds after)
    : fd_(fd), start_(Clock::now()), after_(after) {}

void ProgressLine::Show(const analysis::Progress::Figures& figures) {
  const Clock::time_point now = Clock::now();
  if (now - start_ < after_) return;
  // Pause does not reset lastDrawn_, so a line drawn again after an erase still keeps the
  // interval.
  if (lastDrawn_ && now - *lastDrawn_ < kProgressEvery) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Back to the start of the line, the text, and the rest of a longer line erased.
  std::string line = "\r";
  line += ProgressText(figures, seconds);
  line += "\x1b[K";
  Write(line);
  drawn_ = true;
}

void ProgressLine::Pause() {
  if (!drawn_) return;
  Write("\r\x1b[K");
  drawn_ = false;
}

void ProgressLine::Write(const std::string& text) const {
  // Standard error is unbuffered; a line that cannot be written is given up.
  for (std::size_t at = 0; at < text.size();) {
    // A partial write goes on from where it stopped, and an interrupted one is retried.
    const ssize_t written = ::write(fd_, text.data() + at, text.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += static_cast<std::size_t>(written);
  }
}

namespace {

// The bytes of a --csv input that is a file, or 0.
std::uint64_t InputFileBytes(const std::string& path) {
  struct stat status {};
  // "-" is standard input, which has a size only when redirected from a file; a pipe gives 0, and
  // the percentage is then left out.
  const int result = path == "-" ? fstat(STDIN_FILENO, &status) : stat(path.c_str(), &status);
  if (result != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

ProgressDisplay::ProgressDisplay(bool wanted, const std::optional<std::string>& csvPath) {
  if (!wanted) return;
  line_.emplace(STDERR_FILENO, ProgressDelay());
  // The scope keeps a pointer to line_, so it must be declared after it: members are destroyed in
  // reverse order.
  scope_.emplace(progress_, &*line_);
  if (csvPath) {
    if (const std::uint64_t bytes = InputFileBytes(*csvPath); bytes > 0) {
      progress_.SetTotal(bytes, analysis::ProgressMeasure::kParts);
    }
  }
}

}  // namespace firtree::cli
