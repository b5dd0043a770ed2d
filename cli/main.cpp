// firtree-calc: the fir-tree root calculation from the command line.
#include <iostream>
#include <new>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/message.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return firtree::cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // A cell or line too large for memory: keep the rows already written.
    std::cout.flush();
    firtree::cli::WriteMessage(std::cerr, "out of memory");
    std::cerr.flush();
    return firtree::cli::kUsageError;
  }
}
