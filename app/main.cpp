// firtree: the strength check of a steam-turbine blade's fir-tree root.
#include <cstdio>
#include <cstring>

#include "ui/application.h"
#include "ui/help_viewer.h"
#include "ui/run_program.h"

int main(int argc, char** argv) {
  // Answered before any window exists, so it works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("firtree %s\n", FIRTREE_VERSION);
    return 0;
  }
  firtree::TApplication app(argc, argv);
  firtree::HelpViewer help;  // closed by RunProgram's quit request, destroyed before app
  return firtree::RunProgram(app, help);
}
