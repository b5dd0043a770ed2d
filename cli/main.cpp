// firtree-calc: the fir-tree root calculation from the command line.
#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return firtree::cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}
