#include "cli/whole_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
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

#include "analysis/stop_check.h"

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

// Each test runs with each kind of temporary file.
class WholeFileTest : public ::testing::TestWithParam<WholeFileTemporary> {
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
      std::error_code error;  // a link that leads nowhere is no folder
      if (entry.is_directory(error)) fs::permissions(entry.path(), fs::perms::all);
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(WholeFileTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
  const fs::path target = dir_ / "report.html";
  EXPECT_EQ(WriteWholeFile(
                target, [](std::ostream& out) { out << "first"; }, GetParam()),
            "");
  EXPECT_EQ(ReadAll(target), "first");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666 & ~mask));
  fs::permissions(target, fs::perms(0640));
  EXPECT_EQ(WriteWholeFile(
                target, [](std::ostream& out) { out << "second, longer"; }, GetParam()),
            "");
  EXPECT_EQ(ReadAll(target), "second, longer");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  // Through a symbolic link: the file it names is replaced, the link stays.
  fs::create_symlink("report.html", dir_ / "link.html");
  EXPECT_EQ(WriteWholeFile(
                dir_ / "link.html", [](std::ostream& out) { out << "third"; }, GetParam()),
            "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link.html")));
  EXPECT_EQ(ReadAll(target), "third");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"link.html", "report.html"}));
  // A device is written to, not replaced by a file (nor is its folder written).
  EXPECT_EQ(WriteWholeFile(
                "/dev/null", [](std::ostream& out) { out << "gone"; }, GetParam()),
            "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_P(WholeFileTest, AFailureLeavesTheOldFileAsItWasAndNoTemporaryFile) {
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
      const std::string problem = WriteWholeFile(
          target, [&](std::ostream& out) { out << text; }, GetParam());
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

TEST_P(WholeFileTest, ASymbolicLinkIsWrittenThroughAndStaysALink) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it names
    const char* written;                                     // through the first link
    const char* reason;                                      // "" when written
  };
  const std::string absolute = (dir_ / "absolute.html").string();
  const Case cases[] = {
      {"a link to no file yet", {{"new.html", "made.html"}}, "made.html", ""},
      {"a chain of links ending at no file",
       {{"first.html", "second.html"}, {"second.html", "sub/third.html"}},
       "sub/third.html",
       ""},
      {"a link to an absolute path", {{"far.html", absolute.c_str()}}, "absolute.html", ""},
      {"a link to an existing file", {{"old.html", "kept.html"}}, "kept.html", ""},
      {"links that name each other",
       {{"ping.html", "pong.html"}, {"pong.html", "ping.html"}},
       nullptr,
       "Too many levels of symbolic links"},
      {"a link into a missing folder",
       {{"lost.html", "missing/x.html"}},
       nullptr,
       "No such file or directory"},
  };
  fs::create_directory(dir_ / "sub");
  WriteText(dir_ / "kept.html", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, names] : c.links) fs::create_symlink(names, dir_ / name);
    const std::vector<std::string> before = Names(dir_);
    const fs::path link = dir_ / c.links.front().first;
    EXPECT_EQ(WriteWholeFile(
                  link, [&](std::ostream& out) { out << c.what; }, GetParam()),
              c.reason);
    for (const auto& [name, names] : c.links) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / name))) << name;
      EXPECT_EQ(fs::read_symlink(dir_ / name), names);
    }
    std::vector<std::string> expected = before;
    if (c.written != nullptr) {
      EXPECT_EQ(ReadAll(dir_ / c.written), c.what);
      const std::string top = fs::path(c.written).begin()->string();
      if (std::find(expected.begin(), expected.end(), top) == expected.end()) {
        expected.push_back(top);
        std::sort(expected.begin(), expected.end());
      }
    }
    EXPECT_EQ(Names(dir_), expected) << "a file beside them";
  }
  EXPECT_EQ(Names(dir_ / "sub"), std::vector<std::string>{"third.html"});
}

TEST_P(WholeFileTest, AStopBeforeTheFileIsCompleteLeavesTheOldFileAndNoTemporaryFile) {
  struct Stopped {};
  const fs::path target = dir_ / "report.html";
  WriteText(target, "old");
  // The stop comes at the first check, or only at the second (the text is
  // in the temporary file by then).
  for (const int checksBefore : {0, 1}) {
    SCOPED_TRACE(checksBefore);
    int checks = 0;
    const analysis::StopCheck stop([&] {
      if (checks++ == checksBefore) throw Stopped();
    });
    EXPECT_THROW(WriteWholeFile(
                     target, [](std::ostream& out) { out << "new"; }, GetParam()),
                 Stopped);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"report.html"});
  }
}

// What an inotify watch of the folder sees while a file is written there:
// whether a temporary file was written to under its name.
TEST_P(WholeFileTest, AnUnnamedTemporaryFileGetsItsNameOnlyWhenItIsComplete) {
  const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files";
  ::close(probe);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO), 0);
  const std::string text(1 << 20, 'x');
  ASSERT_EQ(WriteWholeFile(
                dir_ / "report.html", [&](std::ostream& out) { out << text; }, GetParam()),
            "");
  std::vector<std::string> created, written;
  alignas(inotify_event) char events[1 << 16];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = event->len > 0 ? event->name : "";
      if ((event->mask & IN_CREATE) != 0) created.push_back(name);
      if ((event->mask & IN_MODIFY) != 0 && name.starts_with(".firtree-")) {
        written.push_back(name);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_TRUE(created[0].starts_with(".firtree-")) << created[0];
  if (GetParam() == WholeFileTemporary::kUnnamedWherePossible) {
    // Named once complete: no write to a temporary file's name (the kernel
    // reports the writes of an unnamed file under a name of its own, "#" and
    // the inode, that the folder never lists).
    EXPECT_EQ(written, std::vector<std::string>());
  } else {
    // The watch does see the writes of a named temporary file.
    EXPECT_FALSE(written.empty());
  }
  EXPECT_EQ(ReadAll(dir_ / "report.html"), text);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"report.html"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, WholeFileTest,
                         ::testing::Values(WholeFileTemporary::kUnnamedWherePossible,
                                           WholeFileTemporary::kNamed),
                         [](const ::testing::TestParamInfo<WholeFileTemporary>& info) {
                           return info.param == WholeFileTemporary::kNamed ? "Named" : "Unnamed";
                         });

}  // namespace
}  // namespace firtree::cli
