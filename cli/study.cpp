#include "cli/study.h"

#include "cli/sweep_runner.h"

namespace firtree::cli {

std::vector<std::unique_ptr<Study>> MakeStudies() {
  std::vector<std::unique_ptr<Study>> studies;
  studies.push_back(MakeSweepStudy());
  return studies;
}

}  // namespace firtree::cli
