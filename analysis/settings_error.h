// A study's setting outside its rules. Every study checks its settings in one
// function that throws this, and the faces report it as a usage error
// (firtree-calc, status 2) or a ValueError (Python).
//
// The error says which setting (and, for a list of entries, which entry), and
// what is wrong with it: the limits a value is outside, the ends of a range,
// or a problem in words. Each face puts its own name of the setting in front
// of Problem(), and names a range's ends as it names them:
//
//   Outside(kSamples, -1, 0, 1'000'000)
//     Problem():        "must be from 0 to 1,000,000, not -1"
//     firtree-calc:     "--samples must be from 0 to 1,000,000, not -1"
//     Python:           "samples must be from 0 to 1,000,000, not -1"
//   RangeOrder(kRange, 0.5, 0.05)
//     Problem():        "FROM must be less than TO"
//     firtree-calc:     "--solve B2=0.5:0.05: FROM must be less than TO"
//     Python:           "solve(): lo must be less than hi"   (Problem({"lo", "hi"}))
//   SettingsError(kTolerances, "a tolerance is a half-width ...", 0)
//     firtree-calc:     "--tolerance e1=-1: a tolerance is a half-width ..."
//     Python:           "tolerance of 'e1': a tolerance is a half-width ..."
//   SettingsError(kVary, "no input to vary is given")
//     firtree-calc:     "--optimize: no input to vary is given"
//     Python:           "no input to vary is given"
//
// A problem in words reads after the face's name of the setting: a predicate
// ("needs at least one allowable") where the face names the setting, a
// sentence of its own where the face names only the study or nothing (the
// optimiser's settings, one allowable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace firtree::analysis {

enum class Setting : std::uint8_t {
  kInput,         // the input a study is about (solve)
  kRange,         // FROM and TO of an input
  kAllowables,    // the allowable stresses as a whole
  kAllowable,     // one allowable stress
  kTolerances,    // the half-widths; item() says which
  kSamples,       // Monte Carlo samples
  kSeed,          // the seed of the Monte Carlo samples or the optimiser's starts
  kDistribution,  // Monte Carlo distribution
  kStep,          // the sensitivity's relative step
  kJobs,          // worker threads
  kScanPoints,    // the solve's scan
  kVary,          // the optimiser's inputs and their ranges
  kObjective,     // the optimiser's objective and its sense
  kStarts,        // the optimiser's starts
  kEvaluations,   // the optimiser's evaluations per start
  kGrid,          // the resolutions of gridded inputs; item() says which
};

// How a face names the two ends of a range in a message.
struct RangeEndNames {
  std::string_view from;
  std::string_view to;
};

// firtree-calc's names, which what() uses: NAME=FROM:TO.
inline constexpr RangeEndNames kRangeEndNames{"FROM", "TO"};

class SettingsError : public std::invalid_argument {
 public:
  enum class Kind : std::uint8_t {
    kStated,          // a problem in words
    kOutside,         // a whole number outside low()..high()
    kRangeNotFinite,  // an end of the range is no finite number
    kRangeOrder,      // FROM is not less than TO
  };

  // A problem in words; item: the entry of a setting of several (the tolerances).
  SettingsError(Setting setting, const std::string& problem,
                std::optional<std::size_t> item = std::nullopt);

  // value is outside low..high.
  static SettingsError Outside(Setting setting, long long value, long long low, long long high);
  // The range from..to has an end that is no finite number.
  static SettingsError RangeNotFinite(Setting setting, double from, double to);
  // The range from..to does not rise.
  static SettingsError RangeOrder(Setting setting, double from, double to);

  Setting setting() const { return setting_; }
  Kind kind() const { return kind_; }
  // For a setting of several entries (the tolerances): the entry's index.
  std::optional<std::size_t> item() const { return item_; }
  // kOutside: the value and its limits.
  long long value() const { return figures_.value; }
  long long low() const { return figures_.low; }
  long long high() const { return figures_.high; }
  // kRangeNotFinite, kRangeOrder: the ends as given.
  double from() const { return figures_.from; }
  double to() const { return figures_.to; }

  // The problem, after a face's name of the setting, with the face's names of
  // a range's ends.
  std::string Problem(RangeEndNames ends = kRangeEndNames) const;

 private:
  struct Figures {
    long long value = 0;
    long long low = 0;
    long long high = 0;
    double from = 0;
    double to = 0;
  };
  SettingsError(Setting setting, Kind kind, const Figures& figures);
  static std::string Text(Kind kind, const std::string& stated, const Figures& figures,
                          RangeEndNames ends);

  Setting setting_;
  Kind kind_ = Kind::kStated;
  std::string stated_;
  std::optional<std::size_t> item_;
  Figures figures_;
};

// A whole number as the messages and help write it: "1,000,000".
std::string WholeNumberText(unsigned long long n);

// A number in a message: its display text, or nan, inf, -inf.
std::string NumberText(double x);

// The problem of a whole number outside low..high: "must be from 0 to
// 1,000,000, not 1,000,001" ("" inside).
std::string WholeNumberProblem(long long value, long long low, long long high);

}  // namespace firtree::analysis
