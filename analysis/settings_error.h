// A study's setting outside its rules. Every study checks its settings in one
// function that throws this; the problem is said so that it follows the
// face's own name of the setting ("--samples", "samples"), and the faces
// report it as a usage error (firtree-calc, status 2) or a ValueError
// (Python).
//
//   SettingsError(Setting::kSamples, "must be from 0 to 1,000,000, not 1,000,001")
//     firtree-calc: --samples must be from 0 to 1,000,000, not 1,000,001
//     ValueError: samples must be from 0 to 1,000,000, not 1,000,001
//
// A missing allowable is the study's problem: its name comes first
// ("--solve needs at least one allowable ...", "solve() needs ...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace firtree::analysis {

enum class Setting : std::uint8_t {
  kInput,         // the input a study is about (solve)
  kRange,         // FROM and TO of an input
  kAllowables,    // allowable stresses
  kTolerances,    // the half-widths; item() says which
  kSamples,       // Monte Carlo samples
  kSeed,          // Monte Carlo seed
  kDistribution,  // Monte Carlo distribution
  kStep,          // the sensitivity's relative step
  kJobs,          // worker threads
  kScanPoints,    // the solve's scan
};

class SettingsError : public std::invalid_argument {
 public:
  SettingsError(Setting setting, const std::string& problem, std::size_t item = 0)
      : std::invalid_argument(problem), setting_(setting), item_(item) {}

  Setting setting() const { return setting_; }
  // For a setting of several entries (the tolerances): the entry's index.
  std::size_t item() const { return item_; }

 private:
  Setting setting_;
  std::size_t item_;
};

// A whole number as the messages and help write it: "1,000,000".
std::string WholeNumberText(unsigned long long n);

// A number in a message: its display text, or nan, inf, -inf.
std::string NumberText(double x);

// The problem of a whole number outside low..high: "must be from 0 to
// 1,000,000, not 1,000,001" ("" inside).
std::string WholeNumberProblem(long long value, long long low, long long high);

}  // namespace firtree::analysis
