// Solving for a dimension: where, for one input within [from, to] and the
// other inputs as given, the design is a fir-tree root (every condition of
// analysis/root_conditions.h holds) and every given allowable holds.
//
// The range is scanned at evenly spaced points; every change between a point
// where all allowables hold and one where they do not is then refined by
// bisection and placed on the grid of display values (15 significant digits,
// the texts a user types): at a returned end the allowables hold, and at the
// next display value beyond it they do not. Each end says what bounds it:
// the end of the range, the root conditions broken just beyond it, the
// stresses that exceed their allowables there, or the failure of the
// calculation there.
//
// A count (Nz, Zl) takes the whole numbers within [from, to], every one of
// them, and its interval ends are whole numbers.
//
// With a grid for the input, each interval's ends are then taken onto it: the
// lower end rounded up to a grid point, the upper end rounded down, each
// calculated again and stepped inwards (up to 64 grid steps) while the
// allowables do not hold there; an interval with no grid point that holds so
// is left out. What bounds a grid end is read at the next grid point beyond
// it (or is the range's end, where that lies outside the range); where that
// point still holds, the bound found between the two stays.
//
// A stretch where the allowables hold (or fail) that is narrower than the
// scan spacing, (to - from) / (scanPoints - 1), can be missed.
//
//   B2 in [0.05, 0.5] with SectionTotal <= 100e6 at the default design:
//   one interval, from B2 = 0.116...(SectionTotal reaches its allowable) to 0.5
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/design_batch.h"
#include "analysis/grid.h"
#include "analysis/study_output.h"
#include "analysis/study_types.h"

namespace firtree::analysis {

inline constexpr long kDefaultScanPoints = 1001;
inline constexpr double kMaxSolveCounts = 1000000;  // whole numbers of a count's range

struct SolveSettings {
  std::size_t input = 0;  // index into kInputFields
  double from = 0;        // from < to
  double to = 0;
  Allowables allowable{};                // at least one
  long scanPoints = kDefaultScanPoints;  // 2 or more
  unsigned jobs = 0;
  // At most one entry, for the solved input: the interval ends are then
  // points of its grid (analysis/grid.h).
  std::vector<GridStep> grid;
};

enum class LimitKind : std::uint8_t {
  kRangeEnd,   // from or to itself
  kAllowable,  // beyond it, `over` stresses exceed their allowables
  kFailure,    // beyond it, the calculation fails
  kRoot,       // beyond it, the design is no root: `conditions` are broken there
};

struct IntervalEnd {
  double value = 0;  // where the allowables still hold
  LimitKind kind = LimitKind::kRangeEnd;
  double beyond = 0;                         // the next display value outside the interval
  std::uint16_t over = 0;                    // bit s: stress s is over its allowable at `beyond`
  FailureKind failure = FailureKind::kNone;  // for kFailure
  std::int8_t failedStep = 0;
  std::vector<BrokenCondition> conditions;  // for kRoot, with their values at `beyond`
};

struct SolveInterval {
  IntervalEnd from;
  IntervalEnd to;
};

struct SolveResult {
  std::vector<SolveInterval> intervals;  // in increasing order of the input
  long designs = 0;                      // designs calculated
};

// The one check of the settings: SettingsError for an input index out of
// range, a bound that is not finite, from not below to, no allowable or one
// that is not a positive finite number, fewer than 2 scan points, a count's
// range with no whole number or more than kMaxSolveCounts of them, or more
// than kMaxJobs jobs; a grid entry for another input, one that
// CheckGridEntry refuses, or a range with no point of the grid (kGrid).
void ValidateSolveSettings(const SolveSettings& settings);

// The problem of a design that also gives the solved input a value.
std::string SolvedInputGivenProblem(std::size_t input);

// Validates the settings (above), then solves.
SolveResult SolveForInput(const RootInputs& design, const SolveSettings& settings);

// The study as plain values, the shape of firtree-calc's JSON and of the
// Python module's dict:
//   {"input": "B2", "range": [from, to], "intervals": [{"from", "to",
//    "from_limit", "to_limit"}...], "designs": n}
// a limit being {"kind": "range"}, {"kind": "allowable", "stresses": [...],
// "beyond": x}, {"kind": "root", "conditions": [names], "checks": [texts],
// "beyond": x} or {"kind": "failure", "class", "message", "step", "beyond"}.
Output SolveOutput(const SolveSettings& settings, const SolveResult& result, char mark = '.');

// The names of the stresses over their allowables at an end, in display order.
std::vector<std::string_view> OverStresses(const IntervalEnd& end);

// The value x as a user sees and types it: its 15-significant-digit display
// text read back.
double DisplayValue(double x);

// The next display value after the display value x, upwards (direction +1)
// or downwards (-1); x itself where there is none within the double range.
double NextDisplayValue(double x, int direction);

}  // namespace firtree::analysis
