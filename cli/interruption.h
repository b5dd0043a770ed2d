// Ctrl-C and SIGTERM in firtree-calc. The handler only notes the signal; the
// run notices it where it can stop cleanly: the engine between chunks (the
// check InterruptionCheck installs), the input while it waits for bytes
// (cli/input_stream.h), and a whole file before it is put in place
// (cli/whole_file.h). What stops throws Interrupted; main writes out the rows
// already formed, which are whole, and exits with kInterrupted. The handler is
// installed for one signal only: a second Ctrl-C ends the program at once.
//
//   InstallInterruptionHandlers();
//   const analysis::StopCheck stop = InterruptionCheck();
//   try { ... } catch (const Interrupted&) { std::cout.flush(); return kInterrupted; }
#pragma once

#include <signal.h>

#include <exception>

#include "analysis/stop_check.h"

namespace firtree::cli {

// Thrown where a run stops for SIGINT or SIGTERM.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// Installs the handlers of SIGINT and SIGTERM (without SA_RESTART, so that a
// wait in a system call ends with EINTR).
void InstallInterruptionHandlers();

// The signal that came (SIGINT or SIGTERM), or 0.
int InterruptionSignal() noexcept;

// Throws Interrupted when a signal came.
void ThrowIfInterrupted();

// The engine's stop check for the calling thread: ThrowIfInterrupted.
analysis::StopCheck InterruptionCheck();

// The signals the handlers take, as a set (for a wait that unblocks them).
sigset_t InterruptionSignals();

}  // namespace firtree::cli
