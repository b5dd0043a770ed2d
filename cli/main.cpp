// firtree-calc: the fir-tree root calculation from the command line.
#include <iostream>
#include <new>

#include "cli/command_line.h"
#include "cli/exit_status.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return firtree::cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // A cell or line too large for memory: keep the rows already written.
    std::cout.flush();
    std::cerr << "firtree-calc: out of memory" << std::endl;
    return firtree::cli::kUsageError;
  }
}
