// Runs a test in a fresh directory of its own (the picture and help tests read
// files from the current directory), and removes it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace firtree::testing {

class ScratchDirectory {
 public:
  ScratchDirectory()
      : old_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             ("firtree-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

#ifdef FIRTREE_SHIPPED_DIAGRAM
// A scratch directory that holds a copy of the built root diagram as "1.bmp",
// for tests of the window, which reads it at every repaint.
class ScratchDirectoryWithDiagram : public ScratchDirectory {
 public:
  ScratchDirectoryWithDiagram() {
    std::filesystem::copy_file(FIRTREE_SHIPPED_DIAGRAM, path() / "1.bmp");
  }
};
#endif

}  // namespace firtree::testing
