// firtree-calc's progress line: its text, its drawing, and the built program
// run with standard error on a pseudo-terminal, a file and a pipe. The delay
// before the first line is set to 0 (FIRTREE_PROGRESS_AFTER_MS), so that
// every run of the engine draws it before its first chunk, however fast the
// machine: no test waits for time to pass.
#include "cli/progress_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "firtree_calc_fixture.h"

extern char** environ;

namespace firtree::cli {
namespace {

TEST(ProgressText, SaysDoneRateAndWhatIsLeft) {
  struct Case {
    analysis::Progress::Figures figures;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, "firtree-calc: 0 designs"},
      {{1, 1, 0}, 2, "firtree-calc: 1 design, 0 designs/s"},
      {{1500000, 1500000, 0}, 2, "firtree-calc: 1,500,000 designs, 750,000 designs/s"},
      {{250000, 250000, 1000000},
       1,
       "firtree-calc: 250,000 designs, 250,000 designs/s, 25%, 3 s left"},
      // A total of another measure (a file's bytes): the fraction is of it.
      {{1000, 300, 1000}, 10, "firtree-calc: 1,000 designs, 100 designs/s, 30%, 24 s left"},
      {{10, 1, 100},
       10,
       "firtree-calc: 10 designs, 1 designs/s, 1%, 16 min 30 s"
       " left"},
      {{10, 1, 1000}, 10, "firtree-calc: 10 designs, 1 designs/s, 0%, 2 h 46 min left"},
      // Done, or beyond a total that was an estimate: 100 %, nothing left.
      {{5, 5, 5}, 1, "firtree-calc: 5 designs, 5 designs/s, 100%"},
      {{7, 7, 5}, 1, "firtree-calc: 7 designs, 7 designs/s, 100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.figures, c.seconds), c.text);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;  // the end, or EIO once a terminal's other side is closed
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The line is drawn over itself and erased at the end; nothing before its delay.
TEST(ProgressLine, DrawsOverItselfAndErasesItsLine) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  {
    ProgressLine late(ends[1], std::chrono::hours(1));
    late.Show({5, 5, 10});
    late.Pause();
  }
  {
    ProgressLine line(ends[1], std::chrono::milliseconds(0));
    line.Pause();  // nothing drawn, nothing to erase
    line.Show({5, 5, 0});
    line.Pause();
    line.Pause();
  }
  close(ends[1]);
  const std::string written = ReadAll(ends[0]);
  close(ends[0]);
  EXPECT_EQ(written.substr(0, 15), "\rfirtree-calc: ");
  EXPECT_EQ(written.substr(written.size() - 7), "\x1b[K\r\x1b[K");
  EXPECT_EQ(written.find("\r", 1), written.size() - 4);  // one line, one erasure
}

enum class ErrorTo { kTerminal, kFile };

class ProgressRunTest : public FirtreeCalcTest {
 protected:
  // Runs firtree-calc with standard error on a pseudo-terminal or a file,
  // standard output to a file, and input on standard input (from a pipe when
  // `fromPipe`, else a file).
  RunResult RunCalc(const std::vector<std::string>& args, ErrorTo errorTo,
                    const std::string& input = "", bool fromPipe = false) {
    RunResult result;
    WriteFile(Path("/in"), input);
    int master = -1, slave = -1;
    if (errorTo == ErrorTo::kTerminal) {
      EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    int inPipe[2] = {-1, -1};
    if (fromPipe) {
      EXPECT_EQ(pipe2(inPipe, O_CLOEXEC), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fromPipe) {
      posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, Path("/in").c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, Path("/out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorTo == ErrorTo::kTerminal) {
      posix_spawn_file_actions_adddup2(&actions, slave, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, Path("/err").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    std::vector<std::string> all{FIRTREE_CALC_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"LC_ALL=C", "FIRTREE_PROGRESS_AFTER_MS=0"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, FIRTREE_CALC_EXE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (slave >= 0) close(slave);
    std::thread writer;
    if (fromPipe) {
      close(inPipe[0]);
      writer = std::thread([&] {
        for (std::size_t at = 0; at < input.size();) {
          const ssize_t put = write(inPipe[1], input.data() + at, input.size() - at);
          if (put <= 0) break;
          at += static_cast<std::size_t>(put);
        }
        close(inPipe[1]);
      });
    }
    if (master >= 0) {
      result.err = ReadAll(master);  // until the program has ended and closed it
      close(master);
    }
    if (writer.joinable()) writer.join();
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(Path("/out"));
    if (errorTo == ErrorTo::kFile) result.err = ReadFile(Path("/err"));
    return result;
  }

  static std::string Rows(std::size_t count) {
    std::string text = "B2,e2\n";
    for (std::size_t i = 0; i < count; ++i) {
      text += "0." + std::to_string(150000 + i) + ",0.0" + std::to_string(10000 + i % 977) + "\n";
    }
    return text;
  }
};

// On a terminal the line is drawn and, in the end, erased; in a file there is
// none (unless --progress), and on a terminal none with --no-progress;
// standard output is the same byte for byte in every case.
TEST_F(ProgressRunTest, ShowsTheLineOnATerminalOnlyAndNeverChangesTheOutput) {
  WriteFile(Path("/rows.csv"), Rows(8000));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool total;  // the line shows a fraction done
  };
  const std::vector<Case> cases = {
      {"a batch from a file", {"--csv", Path("/rows.csv"), "--jobs", "2"}, true},
      {"a batch of one thread", {"--csv", Path("/rows.csv"), "--jobs", "1"}, true},
      {"a sweep", {"--sweep", "B2=0.1:0.2:5000", "--format", "json"}, true},
      {"a tolerance study",
       {"--tolerance", "B2=0.001", "--tolerance", "a=0.0001", "--samples", "20000", "--format",
        "csv"},
       true},
      {"a solve", {"--solve", "B2=0.05:0.5", "--allow", "section=100e6"}, true},
      {"an optimisation",
       {"--optimize", "root-force", "--vary", "B2=0.1:0.2", "--allow", "section=1e8", "--starts",
        "2"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult terminal = RunCalc(c.args, ErrorTo::kTerminal);
    const RunResult file = RunCalc(c.args, ErrorTo::kFile);
    EXPECT_EQ(terminal.status, file.status);
    EXPECT_FALSE(file.out.empty());
    EXPECT_EQ(terminal.out, file.out);
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(terminal.err.substr(0, 15), "\rfirtree-calc: ");
    EXPECT_NE(terminal.err.find(" designs"), std::string::npos);
    EXPECT_EQ(terminal.err.find('%') != std::string::npos, c.total) << terminal.err;
    ASSERT_GE(terminal.err.size(), 4u);
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\x1b[K");  // erased at the end

    std::vector<std::string> off = c.args;
    off.push_back("--no-progress");
    const RunResult quiet = RunCalc(off, ErrorTo::kTerminal);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, file.out);
    std::vector<std::string> on = c.args;
    on.push_back("--progress");
    const RunResult forced = RunCalc(on, ErrorTo::kFile);
    EXPECT_EQ(forced.err.substr(0, 15), "\rfirtree-calc: ");
    EXPECT_EQ(forced.out, file.out);
  }
}

// A batch from a pipe has no total: done and rate only. A message written
// after the work (the hint of the other decimal mark) starts on a clean line.
TEST_F(ProgressRunTest, APipeGivesNoTotalAndMessagesFollowAnErasedLine) {
  const std::string rows = Rows(3000);
  const RunResult piped = RunCalc({"--csv", "-"}, ErrorTo::kTerminal, rows, true);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err.substr(0, 15), "\rfirtree-calc: ");
  EXPECT_EQ(piped.err.find('%'), std::string::npos);
  EXPECT_EQ(piped.out, RunCalc({"--csv", "-"}, ErrorTo::kFile, rows, true).out);

  const RunResult hinted = RunCalc({"--csv", "-"}, ErrorTo::kTerminal, "B2\n\"0,15\"\n\"0,16\"\n");
  const std::size_t hint = hinted.err.find("firtree-calc: standard input: every row fails");
  ASSERT_NE(hint, std::string::npos) << hinted.err;
  EXPECT_EQ(hinted.err.substr(hint - 4, 4), "\r\x1b[K");
}

// Ctrl-C with the line on the terminal: the run ends with status 130,
// standard output at a whole row, and the line erased. The test meets the run
// by its output, never by time.
TEST_F(ProgressRunTest, CtrlCLeavesNoHalfLineAndAWholeRow) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> all{FIRTREE_CALC_EXE, "--sweep", "B2=0.1:0.2:1000000", "--jobs", "2"};
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string env[] = {"LC_ALL=C", "FIRTREE_PROGRESS_AFTER_MS=0"};
  char* envp[] = {env[0].data(), env[1].data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, FIRTREE_CALC_EXE, &actions, &attributes, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(slave);
  close(out[1]);
  std::string rows;
  char buffer[65536];
  while (rows.size() < 64 * 1024) {  // the run is under way
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0) << "the sweep ended before it was stopped";
    rows.append(buffer, static_cast<std::size_t>(got));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    rows.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  const std::string err = ReadAll(master);
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(rows.back(), '\n');
  EXPECT_LT(std::count(rows.begin(), rows.end(), '\n'), 1000001);
  EXPECT_EQ(err.substr(0, 15), "\rfirtree-calc: ");
  EXPECT_EQ(err.substr(err.size() - 4), "\r\x1b[K");
}

// Conflicting choices are refused as other options are.
TEST_F(ProgressRunTest, RefusesBothChoices) {
  const RunResult both = RunCalc({"--progress", "--no-progress"}, ErrorTo::kFile);
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--progress cannot be given with --no-progress"), std::string::npos)
      << both.err;
}

}  // namespace
}  // namespace firtree::cli
