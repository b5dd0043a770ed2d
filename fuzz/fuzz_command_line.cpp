// Runs firtree-calc's whole command line in process: the input is the
// arguments, each ended by a NUL byte, then a second NUL and standard input
// (no second NUL: no standard input). The run goes through the same entry as
// main(), with standard output and error in memory, in a scratch folder that
// holds two CSV files (designs.csv, semicolons.csv) for --csv to name and
// takes any report or chart written.
//
// It must end with a status of 0 to 3, status 1 and 2 with a message, and
// leave no file but the ones asked for. Arguments with a '/' are not run:
// only the scratch folder is ever written. A run that the engine still works
// on after kBudget is stopped through the engine's stop check (a long sweep
// or a million Monte Carlo samples are no hang, just slow under sanitizers).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stop_check.h"
#include "cli/command_line.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kBudget = std::chrono::seconds(3);
constexpr std::size_t kKeptOutput = 1 << 16;

struct Seed {
  const char* name;
  const char* text;
};
constexpr Seed kSeeds[] = {
    {"designs.csv", "Rho,e1,B2\n7850,0.01,0.15\n7850,0,0.15\n\"7850\",\"0,01\",x\n"},
    {"semicolons.csv", "sep=;\r\nNz;Gap;L\r\n4;0,0005;0,04\r\n5;;\r\n"},
};

// Standard output: counted, the first kKeptOutput bytes kept, so a million
// rows of JSON cost no memory.
class CountingBuf : public std::streambuf {
 public:
  std::size_t size = 0;
  std::string kept;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      const char one = traits_type::to_char_type(c);
      Keep(&one, 1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    Keep(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  void Keep(const char* text, std::size_t count) {
    size += count;
    if (kept.size() < kKeptOutput) kept.append(text, std::min(count, kKeptOutput - kept.size()));
  }
};

struct OverBudget {};

fs::path scratch;

void ResetScratch() {
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch)) {
    fs::remove_all(entry.path());
  }
  for (const Seed& seed : kSeeds) std::ofstream(scratch / seed.name, std::ios::binary) << seed.text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "fuzz-command-line-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch = pattern;
  fs::current_path(scratch);
  std::atexit([] { fs::remove_all(scratch); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find(std::string_view("\0\0", 2));
  const std::string_view head = input.substr(0, end);
  const std::string standardInput(end == std::string_view::npos ? std::string_view()
                                                                : input.substr(end + 2));
  std::vector<std::string> arguments{"firtree-calc"};
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t stop = std::min(head.find('\0', start), head.size());
    arguments.emplace_back(head.substr(start, stop - start));
    start = stop + 1;
  }
  if (arguments.size() > 64) return -1;
  for (const std::string& argument : arguments) {
    if (argument.find('/') != std::string::npos) return -1;  // no path out of the scratch folder
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  ResetScratch();
  std::istringstream in(standardInput);
  CountingBuf outBuf;
  std::ostream out(&outBuf);
  std::ostringstream err;
  const auto deadline = std::chrono::steady_clock::now() + kBudget;
  int status = 0;
  try {
    const firtree::analysis::StopCheck budget([deadline] {
      if (std::chrono::steady_clock::now() > deadline) throw OverBudget();
    });
    status =
        firtree::cli::RunCommandLine(static_cast<int>(arguments.size()), argv.data(), in, out, err);
  } catch (const OverBudget&) {
    return 0;
  }

  const std::string message = err.str();
  if (status < 0 || status > 3) {
    std::fprintf(stderr, "exit status %d\n", status);
    std::abort();
  }
  if ((status == 1 || status == 2) && message.empty()) {
    std::fprintf(stderr, "exit status %d without a message\n", status);
    std::abort();
  }
  // Every file in the folder is a seed or was asked for by name: no temporary
  // file is left behind.
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch)) {
    const std::string name = entry.path().filename().string();
    bool named = false;
    for (const Seed& seed : kSeeds) named = named || name == seed.name;
    for (const std::string& argument : arguments) {
      named = named || argument == name || argument.ends_with("=" + name);
    }
    if (!named) {
      std::fprintf(stderr, "a file nobody asked for was left behind: %s\n", name.c_str());
      std::abort();
    }
  }
  return 0;
}
