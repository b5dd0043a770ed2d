// firtree-calc run with pipes that the test holds: what it writes while its
// input is still open, and how it ends on SIGINT and SIGTERM. The test meets
// the running program by what comes out of its pipe, by its signal handlers
// being in place while it waits for input that never comes, or, for a study
// that writes only at its end, by its progress line held in the middle of the
// work: standard error is a pipe that the test has filled, so the program's
// first progress write waits until the test reads. Never by time; the
// 30-second limit on each wait only keeps a broken build from hanging the
// test.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/whole_file.h"
#include "firtree_calc_fixture.h"

namespace firtree::cli {
namespace {

constexpr auto kGuard = std::chrono::seconds(30);

// What firtree-calc's standard input is.
enum class Input {
  kPipe,
  kTerminal,  // a pseudo-terminal without echo, in its line mode
};

// Where firtree-calc's standard error goes.
enum class Errors {
  kFile,  // the file "err" in the test's folder
  // A pipe the test has filled, so that the first write waits until the test
  // reads; with the progress line shown at once (FIRTREE_PROGRESS_AFTER_MS=0).
  kFullPipe,
};

// The bytes put into a pipe of errors before the program starts.
constexpr char kFiller = 'x';

// firtree-calc started with its standard input and output held here.
class LiveRun {
 public:
  LiveRun(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
          Input kind = Input::kPipe, Errors errors = Errors::kFile)
      : kind_(kind) {
    int in[2], out[2], err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (errors == Errors::kFullPipe && !FullPipe(err)) return;
    if (kind == Input::kPipe) {
      if (pipe2(in, O_CLOEXEC) != 0) return;
    } else {
      in[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (in[1] < 0 || grantpt(in[1]) != 0 || unlockpt(in[1]) != 0) return;
      in[0] = ::open(ptsname(in[1]), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios mode{};
      if (in[0] < 0 || tcgetattr(in[0], &mode) != 0) return;
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      if (tcsetattr(in[0], TCSANOW, &mode) != 0) return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errors == Errors::kFullPipe) {
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The signals as a shell leaves them to a program it starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries{"LC_ALL=C"};
    if (errors == Errors::kFullPipe) entries.emplace_back("FIRTREE_PROGRESS_AFTER_MS=0");
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
  }
  ~LiveRun() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (drain_.joinable()) drain_.join();
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    if (errors_ >= 0) ::close(errors_);
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Writes text to its standard input; false once it reads no more.
  bool Write(std::string_view text) { return WriteAll(input_, text); }
  // The end of the input: a closed pipe, or Ctrl-D at the start of a line
  // of the terminal (closed only once the program has ended: a terminal
  // whose other side is gone cannot be read).
  void CloseInput() {
    if (input_ < 0) return;
    if (kind_ == Input::kTerminal && status_ == kRunning) {
      Write("\x04");
      return;
    }
    ::close(input_);
    input_ = -1;
  }

  // Reads its output until `done` holds of it, or the output ends (false),
  // or the guard passes (false).
  template <class Done>
  bool ReadUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!done(out_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd wait{output_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no output within the guard's time; so far:\n" << out_;
        stuck_ = true;
        return false;
      }
      char bytes[65536];
      const ssize_t got = ::read(output_, bytes, sizeof bytes);
      if (got <= 0) return done(out_);
      out_.append(bytes, static_cast<std::size_t>(got));
    }
    return true;
  }
  bool ReadLines(std::size_t lines) {
    return ReadUntil([lines](const std::string& out) {
      return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= lines;
    });
  }
  bool ReadBytes(std::size_t bytes) {
    return ReadUntil([bytes](const std::string& out) { return out.size() >= bytes; });
  }
  // Reads the rest of its output and waits for it to end; returns its exit
  // status, or 128 + the signal that ended it.
  int Finish() {
    ReadErrors();
    bool ended = false;
    ReadUntil([&ended](const std::string&) { return ended; });
    // The output has ended: the program closed it, on its way out (unless
    // it is stuck, and then it is ended here).
    if (stuck_) ::kill(pid_, SIGKILL);
    int wait = 0;
    ::waitpid(pid_, &wait, 0);
    status_ = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    CloseInput();
    if (drain_.joinable()) drain_.join();
    return status_;
  }
  // Waits until the program has its handlers of SIGINT and SIGTERM in place
  // (its SigCgt in /proc), or has ended.
  bool WaitForHandlers() const {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    const unsigned long long wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      if (!status) return true;
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0 &&
            (std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted) {
          return true;
        }
      }
      sched_yield();
    }
    ADD_FAILURE() << "the handlers were not installed within the guard's time";
    return false;
  }
  // Waits until the program's main thread waits to write to its full pipe
  // of errors (/proc's syscall of it: write, 1, on file descriptor 2), or
  // has ended.
  bool WaitForAHeldWriteOfErrors() const {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
      if (!call && std::filesystem::exists("/proc/" + std::to_string(pid_) + "/status")) {
        ADD_FAILURE() << "this system shows no /proc/PID/syscall";
        return false;
      }
      std::string number, fd;
      if (!(call >> number)) return true;  // ended
      if (number == "1" && call >> fd && fd == "0x2") return true;
      sched_yield();
    }
    ADD_FAILURE() << "no write to standard error was held within the guard's time";
    return false;
  }
  // Reads the pipe of errors from here on, on a thread of its own, to its end.
  void ReadErrors() {
    if (errors_ < 0 || drain_.joinable()) return;
    drain_ = std::jthread([this] {
      char bytes[65536];
      for (ssize_t got; (got = ::read(errors_, bytes, sizeof bytes)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;
        errors_read_.append(bytes, static_cast<std::size_t>(got));
      }
    });
  }
  // What the program wrote to its pipe of errors, once Finish has returned.
  std::string ErrorText() const {
    const std::size_t filler = errors_read_.find_first_not_of(kFiller);
    return filler == std::string::npos ? "" : errors_read_.substr(filler);
  }
  const std::string& Out() const { return out_; }

 private:
  static constexpr int kRunning = -1;
  Input kind_;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  int status_ = kRunning;
  bool stuck_ = false;  // a wait for its output passed the guard
  std::string out_;
  int errors_ = -1;  // the pipe of errors, Errors::kFullPipe
  std::string errors_read_;
  std::jthread drain_;

  // A pipe whose every byte is taken: a write to it waits for a read.
  static bool FullPipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    const std::string block(65536, kFiller);
    while (::write(ends[1], block.data(), block.size()) > 0) {
    }
    while (::write(ends[1], block.data(), 1) == 1) {
    }
    // The flag is each open end's, which the program and the test share:
    // from here on their writes and reads wait.
    return errno == EAGAIN && ::fcntl(ends[1], F_SETFL, 0) == 0 &&
           ::fcntl(ends[0], F_SETFL, 0) == 0;
  }
};

class LiveRunTest : public FirtreeCalcTest {
 protected:
  void SetUp() override {
    FirtreeCalcTest::SetUp();
    // A write into a pipe whose reader has gone fails instead of ending the test.
    ::signal(SIGPIPE, SIG_IGN);
  }
  // The names in the test's folder that the program may have left.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".firtree-", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(LiveRunTest, RowsFromAPipeOrATerminalComeOutAsTheyAreDone) {
  struct Piece {
    const char* text;   // written to the pipe
    std::size_t lines;  // output lines that come before more is written
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"a row at a time", {{"B2\n0.15\n", 2}, {"0.16\n", 3}, {"0.17\n0.18\n", 5}}},
      {"the header before any row", {{"B2,e1\n", 1}, {"0.15,0.01\n", 2}, {"0.16,0.011\n", 3}}},
      {"a row cut in two", {{"B2\n0.15\n0.1", 2}, {"6\n", 3}}},
      {"a quoted cell with a line feed cut", {{"B2,e1\n\"0.15\",\"0.0", 1}, {"1\"\n", 2}}},
      {"a design that fails", {{"e1\n0\n", 2}, {"0.01\n", 3}}},
  };
  for (const Case& c : cases) {
    for (const auto& [input_kind, from] :
         {std::pair(Input::kPipe, "a pipe"), std::pair(Input::kTerminal, "a terminal")}) {
      for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(c.what) + ", from " + from + ", --jobs " + jobs);
        const std::vector<std::string> args{"--jobs", jobs, "--csv", "-"};
        std::string input;
        LiveRun run(exe_, args, dir_, input_kind);
        ASSERT_TRUE(run.Started());
        for (const Piece& piece : c.pieces) {
          input += piece.text;
          ASSERT_TRUE(run.Write(piece.text));
          ASSERT_TRUE(run.ReadLines(piece.lines));
          EXPECT_EQ(std::count(run.Out().begin(), run.Out().end(), '\n'), piece.lines);
        }
        run.CloseInput();
        EXPECT_EQ(run.Finish(), 0);
        // The same bytes as the input read from a file at once.
        const RunResult whole = Run(args, input);
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(run.Out(), whole.out);
      }
    }
  }
}

// Rows of B2 values, `count` of them.
std::string Rows(std::size_t count) {
  std::string rows;
  for (std::size_t i = 0; i < count; ++i) rows += "0.1" + std::to_string(10 + i % 80) + "\n";
  return rows;
}

TEST_F(LiveRunTest, ASignalEndsTheRunAtAWholeRowWithStatus130) {
  enum class Feed {
    kNone,
    kOnce,
    kEndless,
    kFifoNeverOpened,  // --csv fifo, which no one opens for writing
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Feed feed;
    std::size_t outputBytes;  // what comes out before the signal; 0: none is awaited
    bool rows;                // the output is CSV rows
    // Met by its progress line, held at its first write (Errors::kFullPipe)
    // inside the work, which then cannot come to its end.
    bool heldAtProgress = false;
  };
  const Case cases[] = {
      {"a batch waiting for its pipe", {"--csv", "-"}, Feed::kOnce, 1, true},
      {"a batch of an endless pipe", {"--csv", "-"}, Feed::kEndless, 256 * 1024, true},
      {"a batch waiting for a writer of its fifo",
       {"--csv", "fifo"},
       Feed::kFifoNeverOpened,
       0,
       true},
      {"a sweep", {"--sweep", "B2=0.1:0.2:1000000"}, Feed::kNone, 64 * 1024, true},
      {"a sweep with a chart",
       {"--sweep", "B2=0.1:0.2:10000", "--plot", "chart.svg"},
       Feed::kNone,
       1,
       true},
      {"a tolerance study with a chart",
       {"--tolerance", "e1=0.00002", "--tolerance", "B2=0.0005", "--samples", "1000000", "--plot",
        "histogram.svg", "--progress"},
       Feed::kNone,
       0,
       false,
       true},
      {"an optimisation with a report",
       {"--optimize", "root-force", "--vary", "B2=0.105:0.195", "--vary", "a=0.028:0.052", "--vary",
        "e1=0.007:0.013", "--vary", "d=0.007:0.013", "--allow", "section=89e6", "--starts", "1000",
        "--report", "best.html", "--progress"},
       Feed::kNone,
       0,
       false,
       true},
  };
  const std::string once = "B2\n" + Rows(3);
  const std::string block = Rows(1000);
  for (const Case& c : cases) {
    for (const int signal : {SIGINT, SIGTERM}) {
      for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(c.what) + ", " + sigabbrev_np(signal) + ", --jobs " + jobs);
        if (c.feed == Feed::kFifoNeverOpened) {
          std::filesystem::remove(Path("/fifo"));
          ASSERT_EQ(mkfifo(Path("/fifo").c_str(), 0600), 0);
        }
        std::vector<std::string> args{"--jobs", jobs};
        args.insert(args.end(), c.args.begin(), c.args.end());
        LiveRun run(exe_, args, dir_, Input::kPipe,
                    c.heldAtProgress ? Errors::kFullPipe : Errors::kFile);
        ASSERT_TRUE(run.Started());
        std::atomic<bool> stop = false;
        std::jthread feeder;
        if (c.feed == Feed::kOnce) {
          ASSERT_TRUE(run.Write(once));
        }
        if (c.feed == Feed::kEndless) {
          ASSERT_TRUE(run.Write("B2\n"));
          feeder = std::jthread([&] {
            while (!stop && run.Write(block)) {
            }
          });
        }
        if (c.heldAtProgress) {
          ASSERT_TRUE(run.WaitForAHeldWriteOfErrors());
        } else if (c.outputBytes > 0) {
          ASSERT_TRUE(run.ReadBytes(c.outputBytes));
        } else {
          ASSERT_TRUE(run.WaitForHandlers());
        }
        ASSERT_EQ(::kill(run.Pid(), signal), 0);
        const int status = run.Finish();
        stop = true;
        if (feeder.joinable()) feeder.join();
        EXPECT_EQ(status, 130);
        const std::string& out = run.Out();
        if (!out.empty()) {
          EXPECT_EQ(out.back(), '\n') << "the output ends inside a line";
        }
        if (c.rows && !out.empty()) {
          const std::vector<std::vector<std::string>> records = ReadCsv(out);
          ASSERT_FALSE(records.empty());
          for (std::size_t r = 1; r < records.size(); ++r) {
            ASSERT_EQ(records[r].size(), records[0].size()) << "record " << r;
            EXPECT_EQ(records[r].back(), "") << "record " << r << " failed";  // error column
          }
        }
        if (c.heldAtProgress) {
          // Stopped in the middle of its work: no result, and on standard
          // error the progress line alone, erased.
          EXPECT_EQ(out, "");
          const std::string errors = run.ErrorText();
          EXPECT_TRUE(errors.starts_with("\rfirtree-calc: ")) << errors;
          EXPECT_TRUE(errors.ends_with("\r\x1b[K")) << errors;
          EXPECT_EQ(errors.find('\n'), std::string::npos) << errors;
          EXPECT_FALSE(std::filesystem::exists(Path("/histogram.svg")));
          EXPECT_FALSE(std::filesystem::exists(Path("/best.html")));
        } else {
          EXPECT_EQ(ReadFile(Path("/err")), "");
        }
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
        // A chart or a report is there whole, or not at all.
        for (const char* name : {"/chart.svg", "/histogram.svg", "/best.html"}) {
          if (!std::filesystem::exists(Path(name))) continue;
          const std::string text = ReadFile(Path(name));
          EXPECT_TRUE(text.ends_with("</svg>\n") || text.ends_with("</html>\n")) << name;
          std::filesystem::remove(Path(name));
        }
      }
    }
  }
}

}  // namespace
}  // namespace firtree::cli
