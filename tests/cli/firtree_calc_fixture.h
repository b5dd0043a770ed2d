// Runs the built firtree-calc as a user runs it: arguments, standard input,
// environment and working directory given; standard output, error and exit
// status taken.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/csv_reader.h"

namespace firtree::cli {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a CSV text, cell by cell, as firtree-calc's reader reads them.
inline std::vector<std::vector<std::string>> ReadCsv(const std::string& text,
                                                     char separator = ',') {
  std::istringstream in(text);
  formats::CsvReader reader(in, separator);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> cells;
  while (reader.Next(cells)) records.push_back(cells);
  return records;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class FirtreeCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "firtree-calc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char* name) const { return dir_ + name; }

  // Runs firtree-calc with args, input on its standard input, and the
  // environment env (by default the C locale, whose decimal mark is ".").
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                const std::vector<std::string>& env = {"LC_ALL=C"}) {
    WriteFile(Path("/in"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, Path("/in").c_str(), O_RDONLY, 0);
    if (!outputTarget_) {
      posix_spawn_file_actions_addopen(&actions, 1, Path("/out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else if (outputTarget_->empty()) {
      posix_spawn_file_actions_addclose(&actions, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, outputTarget_->c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, Path("/err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // In its own directory, so that files it looks up there are the test's.
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    std::vector<char*> argv{const_cast<char*>(exe_.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Under the sanitizer run the child obeys the same options and suppressions.
    std::vector<std::string> entries = env;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, exe_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << exe_;
      return result;
    }
    int wait = 0;
    waitpid(pid, &wait, 0);
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    if (!outputTarget_) result.out = ReadFile(Path("/out"));
    result.err = ReadFile(Path("/err"));
    return result;
  }

  std::string dir_;
  // Where the program's standard output goes instead of the file read back
  // as out: a path such as /dev/full, or "" for a closed standard output.
  std::optional<std::string> outputTarget_;
  // The program run: the built one, or a copy placed elsewhere by a test.
  std::string exe_ = FIRTREE_CALC_EXE;
};

}  // namespace firtree::cli
