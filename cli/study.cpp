#include "cli/study.h"

namespace firtree::cli {

std::vector<std::unique_ptr<Study>> MakeStudies() {
  std::vector<std::unique_ptr<Study>> studies;
  studies.push_back(MakeSweepStudy());
  studies.push_back(MakeSensitivityStudy());
  studies.push_back(MakeToleranceStudy());
  studies.push_back(MakeSolveStudy());
  studies.push_back(MakeOptimizeStudy());
  return studies;
}

}  // namespace firtree::cli
