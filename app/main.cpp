// firtree: the strength check of a steam-turbine blade's fir-tree root.
#include "ui/application.h"
#include "ui/help_viewer.h"
#include "ui/run_program.h"

int main(int argc, char** argv) {
  firtree::TApplication app(argc, argv);
  firtree::HelpViewer help;  // closed by RunProgram's quit request, destroyed before app
  return firtree::RunProgram(app, help);
}
