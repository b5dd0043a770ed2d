#include "cli/whole_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace firtree::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// How a process is limited before it writes.
enum class Limit {
  kNone,
  kFileSize,      // files of at most 4096 bytes (RLIMIT_FSIZE), SIGXFSZ ignored: a full disk
  kUnprivileged,  // a user other than root, if the test runs as root: folder permissions hold
};

// Runs fn in a child process under the limit; returns its exit status (or
// 99 when the limit cannot be set up here).
template <class Fn>
int InChild(Limit limit, Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (limit == Limit::kFileSize) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(99);
    }
    if (limit == Limit::kUnprivileged && geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        _exit(99);
    }
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "whole-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Reachable for an unprivileged child too.
    fs::permissions(dir_, fs::perms::all);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::all);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(WholeFileTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
  const fs::path target = dir_ / "report.html";
  EXPECT_EQ(WriteWholeFile(target, [](std::ostream& out) { out << "first"; }), "");
  EXPECT_EQ(ReadAll(target), "first");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666 & ~mask));
  fs::permissions(target, fs::perms(0640));
  EXPECT_EQ(WriteWholeFile(target, [](std::ostream& out) { out << "second, longer"; }), "");
  EXPECT_EQ(ReadAll(target), "second, longer");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  // Through a symbolic link: the file it names is replaced, the link stays.
  fs::create_symlink("report.html", dir_ / "link.html");
  EXPECT_EQ(WriteWholeFile(dir_ / "link.html", [](std::ostream& out) { out << "third"; }), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link.html")));
  EXPECT_EQ(ReadAll(target), "third");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"link.html", "report.html"}));
  // A device is written to, not replaced by a file (nor is its folder written).
  EXPECT_EQ(WriteWholeFile("/dev/null", [](std::ostream& out) { out << "gone"; }), "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(WholeFileTest, AFailureLeavesTheOldFileAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    const char* target;  // in the test's folder
    Limit limit;
    const char* reason;
  };
  const Case cases[] = {
      {"the disk fills half way", "full/report.html", Limit::kFileSize, "File too large"},
      {"the folder is a file", "file/report.html", Limit::kNone, "Not a directory"},
      {"the target is a folder", "full/folder", Limit::kNone, "Is a directory"},
      {"the folder cannot be written", "locked/report.html", Limit::kUnprivileged,
       "Permission denied"},
  };
  fs::create_directory(dir_ / "full");
  fs::create_directories(dir_ / "full" / "folder" / "inside");
  WriteText(dir_ / "file", "a file, not a folder");
  fs::create_directory(dir_ / "locked");
  const std::string old(3000, 'o');  // within the size limit
  WriteText(dir_ / "full" / "report.html", old);
  WriteText(dir_ / "locked" / "report.html", old);
  fs::permissions(dir_ / "locked", fs::perms(0555));
  // 64 KiB: more than the size limit lets through.
  const std::string text(1 << 16, 'n');

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir_ / c.target;
    const fs::path folder = target.parent_path();
    const std::vector<std::string> before =
        fs::is_directory(folder) ? Names(folder) : std::vector<std::string>();
    const std::string message = std::string(c.reason);
    const int status = InChild(c.limit, [&] {
      const std::string problem = WriteWholeFile(target, [&](std::ostream& out) { out << text; });
      return problem == message ? 0 : problem.empty() ? 1 : 2;
    });
    if (status == 99) {
      std::cout << c.what << ": skipped, the limit cannot be set up here\n";
      continue;
    }
    EXPECT_EQ(status, 0) << "1: written after all, 2: another reason";
    if (fs::is_directory(folder)) {
      EXPECT_EQ(Names(folder), before);
    }
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(ReadAll(target), old);
    }
  }
}

}  // namespace
}  // namespace firtree::cli
