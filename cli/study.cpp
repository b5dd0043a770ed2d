/*
 * Builds one new instance of each study command through its factory and hands their ownership to
 * the caller.
 */
#include "cli/study.h"

namespace firtree::cli {

std::vector<std::unique_ptr<StudyCommand>> MakeStudyCommands() {
  std::vector<std::unique_ptr<StudyCommand>> commands;
  commands.push_back(MakeSweepCommand());
  commands.push_back(MakeSensitivityCommand());
  commands.push_back(MakeToleranceCommand());
  commands.push_back(MakeSolveCommand());
  commands.push_back(MakeOptimizeCommand());
  return commands;
}

}  // namespace firtree::cli
