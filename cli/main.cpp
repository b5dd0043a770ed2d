// firtree-calc: the fir-tree root calculation from the command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/input_stream.h"
#include "cli/interruption.h"
#include "cli/message.h"

namespace {

// A standard stream that the caller closed (>&-) is held by /dev/null, opened
// the other way round: a file the run opens never takes its number (and
// never receives the results), and reading or writing it fails as it would
// have, with EBADF.
void HoldClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
  std::ios::sync_with_stdio(false);
  firtree::cli::InstallInterruptionHandlers();
  // Ctrl-C or SIGTERM: the run stops where it can stop cleanly; the rows
  // formed by then are whole, and they are written out before the exit.
  const firtree::analysis::StopCheck stop = firtree::cli::InterruptionCheck();
  firtree::cli::InputStream in(STDIN_FILENO);
  int status;
  try {
    status = firtree::cli::RunCommandLine(argc, argv, in, std::cout, std::cerr);
  } catch (const firtree::cli::Interrupted&) {
    status = firtree::cli::kInterrupted;
  } catch (const std::bad_alloc&) {
    // A cell or line too large for memory: keep the rows already written.
    std::cout.flush();
    firtree::cli::WriteMessage(std::cerr, "out of memory");
    std::cerr.flush();
    return firtree::cli::kUsageError;
  }
  std::cout.flush();
  // A run that the signal came too late to stop still says it came.
  return firtree::cli::InterruptionSignal() != 0 ? firtree::cli::kInterrupted : status;
}
