// Optimising a design: the combination of several inputs, each within its
// range, that gives the best objective while every given allowable holds.
//
// Objectives: the root's own centrifugal force (the calculation's RootForce,
// the lightest root), one input (the narrowest, thinnest... root), or the
// reserve factor, the smallest allowable / stress over the stresses that have
// an allowable. Constraints: the design is a fir-tree root (every
// condition of analysis/root_conditions.h holds) and every stress with an
// allowable stays within it (IsOver); a design whose calculation fails, that
// is no root, or whose inputs, objective or stresses are not all finite is
// infeasible. Where no root within the ranges holds every allowable there is
// no optimum: the result says so (found is false) and why.
//
// The counts Nz and Zl take the whole numbers within their ranges, and every
// combination of them is tried. For each, the continuous inputs go to NLopt's
// SLSQP (sequential quadratic programming) in the unit box of the ranges,
// with gradients by the same central differences as the sensitivity study
// (a relative step of kDefaultSensitivityStep), from several starts: the
// given design (its values clamped into the box) and a seeded Latin
// hypercube, so that a local optimum is not taken for the answer. The reserve factor
// is maximised as the smallest z with |stress| / allowable <= z for every
// stress, which keeps every function smooth.
//
// The optimiser works in doubles; the reported optimum is a design a user
// can type: every varied input is its 15-significant-digit display value,
// and the design is checked by the exact calculation of those values. Where
// rounding to 15 digits pushes a stress over its allowable, the design steps
// back to the nearest display values that hold.
//
// With a grid for some varied inputs (settings.grid), the reported optimum
// takes grid points for them: around the end of a run, up to four grid
// points of each gridded input (the two on either side of its value) are
// tried in every combination (two points each, then the nearest one, where
// there would be more than kMaxGridCombinations, or kMaxGridSearches when
// other continuous inputs are varied: those are then optimised again for
// each combination, the gridded inputs held, so that they make up for the
// grid). The best that holds every allowable is taken; where none holds and
// every continuous input is gridded, single grid steps of one input at a
// time, up to 64, towards designs that hold. Where no run's end comes onto
// the grid so, there is no optimum (found is false, gridMissed says why),
// and the design shown is the best run's end on its nearest grid points.
//
//   root-force, B2, a, e1, d within +-30 % of the worked example and Nz in
//   3..5, allowables 10 % above its stresses: Nz = 5, a narrower root whose
//   first-pair bending stress reaches its allowable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/design_batch.h"
#include "analysis/grid.h"
#include "analysis/root_conditions.h"
#include "analysis/sample_random.h"
#include "analysis/study_output.h"
#include "analysis/study_types.h"
#include "analysis/units.h"

namespace firtree::analysis {

enum class ObjectiveKind : std::uint8_t {
  kRootForce,      // the calculation's RootForce, the root's own centrifugal force (N)
  kInput,          // one input's value
  kReserveFactor,  // the reserve factor: the smallest allowable / stress
};

enum class Sense : std::uint8_t { kMinimize, kMaximize };

// The sense an objective is naturally optimised in: the reserve factor is maximised,
// the root force and an input minimised.
Sense NaturalSense(ObjectiveKind kind);

// The objectives by name, as every face takes them: "root-force", "reserve-factor",
// or an input's name ("B2"); empty for any other name.
struct ObjectiveName {
  ObjectiveKind kind = ObjectiveKind::kRootForce;
  std::size_t input = 0;  // for kInput
};
std::optional<ObjectiveName> FindObjective(std::string_view name);
// "root-force, reserve-factor, or an input's name (Rho, n, ..., t)", for messages and help.
std::string ObjectiveNamesText();
std::string_view SenseName(Sense sense);  // "minimize", "maximize"

struct VariableRange {
  std::size_t input = 0;  // index into kInputFields
  double from = 0;        // from < to; for Nz and Zl the whole numbers within
  double to = 0;
};

inline constexpr long kDefaultOptimizeStarts = 8;
inline constexpr long kMaxOptimizeStarts = 1000;
inline constexpr long kDefaultLocalEvaluations = 300;
inline constexpr long kMaxLocalEvaluations = 100000;
inline constexpr std::size_t kMaxCountCombinations = 10000;

struct OptimizeSettings {
  ObjectiveKind objective = ObjectiveKind::kRootForce;
  std::size_t objectiveInput = 0;   // for kInput: index into kInputFields, one of the varied
  Sense sense = Sense::kMinimize;   // the reserve factor is only maximised
  std::vector<VariableRange> vary;  // at least one; each input once
  Allowables allowable{};           // at least one
  // Latin-hypercube starts besides the given design, 0..kMaxOptimizeStarts.
  long starts = kDefaultOptimizeStarts;
  std::uint64_t seed = kDefaultSeed;
  // Function evaluations of one local run, 1..kMaxLocalEvaluations (each
  // calculates 1 + 2 x the continuous variables designs).
  long localEvaluations = kDefaultLocalEvaluations;
  unsigned jobs = 0;  // worker threads, 0 for all cores
  // Varied inputs that take only the points of a grid (analysis/grid.h):
  // the optimum is then a design on the grid that holds every allowable.
  std::vector<GridStep> grid;
};

// The one check of the settings: SettingsError, its problem a whole sentence
// for the user (but for the allowables', CheckStudyAllowables), when they
// cannot be run: no variable, an input varied twice,
// a range that is not finite or not FROM < TO, a count range with no whole
// number in it or too many combinations (kVary); no allowable, an allowable
// that is not a positive number (kAllowables); a grid entry that CheckGridEntry
// refuses, or whose range holds no point of its grid (kGrid); an objective input
// that is not varied, a minimised reserve factor (kObjective); starts or evaluations
// out of their ranges (kStarts, kEvaluations); too many jobs (kJobs).
void ValidateOptimizeSettings(const OptimizeSettings& settings);

// The whole numbers within a count's range, in increasing order.
std::vector<double> CountValues(const VariableRange& range);

// Whether an input is a count (Nz, Zl): searched over its whole numbers.
bool IsCountInput(std::size_t input);

// A design as the optimiser sees it.
struct DesignFigures {
  DesignOutcome outcome{};
  double rootForce = 0;      // the calculation's RootForce, 0 when it failed
  double objective = 0;      // in the objective's own unit and sign
  double reserveFactor = 0;  // smallest allowable / stress (infinite when every stress is 0)
  // Every varied input, and when calculated the objective and every stress,
  // is a finite number. A design that is not is never an answer.
  bool finite = true;
  bool root = false;                    // calculated, and no root condition is broken
  std::vector<BrokenCondition> broken;  // the root conditions the design breaks
  bool feasible = false;                // a finite root, and every allowable holds
};

// The figures of one design under the settings' objective and allowables.
DesignFigures EvaluateDesign(const RootInputs& design, const OptimizeSettings& settings);

// Where a varied input ends up.
enum class RangePosition : std::uint8_t { kInside, kAtFrom, kAtTo };

// One local run: a start and where it ended.
struct LocalRun {
  std::size_t combination = 0;  // index into the count combinations
  std::size_t start = 0;        // 0: the given design, then the Latin-hypercube points
  bool feasible = false;        // it found a design that holds every allowable
  double objective = 0;         // the best such design's objective
  long designs = 0;
};

// One function evaluation of the run that found the optimum, for a chart of
// its convergence: the design the optimiser asked for and how it fared.
struct OptimizeStep {
  long evaluation = 0;       // 1, 2, ...
  bool calculated = false;   // the design's calculation completed
  double objective = 0;      // when calculated
  double reserveFactor = 0;  // its worst reserve factor, when calculated
  bool feasible = false;     // every allowable holds
};

struct OptimizeResult {
  RootInputs start{};
  DesignFigures startFigures{};
  // The optimum: every varied input is a display value, and its figures are
  // those of the exact calculation of that design. When no root holds every
  // allowable (found is false) there is no optimum: this is then the root
  // with the largest reserve factor that was seen, or while none was, the design
  // that broke the fewest root conditions (its figures say which).
  RootInputs optimum{};
  DesignFigures figures{};
  bool found = false;  // some root holds every allowable
  // Per stress: the allowable is reached at the optimum (reserve factor within
  // kActiveTolerance of 1): the constraints that hold the optimum where it is.
  std::array<bool, kStressCount> activeStress{};
  // Per settings.vary entry: where the input ended up in its range.
  std::vector<RangePosition> position;
  std::vector<LocalRun> runs;
  // Runs that held every allowable but ended with an objective worse than the
  // best one of the same counts by more than kDisagreementTolerance.
  long disagreeingRuns = 0;
  long feasibleRuns = 0;
  long designs = 0;  // designs calculated in all
  // Of those, designs that are no root, and designs with an input, the
  // objective or a stress that is not a finite number (which the optimiser
  // can ask for); neither kind is ever taken for an answer.
  long nonRootDesigns = 0;
  long nonFiniteDesigns = 0;
  bool rootSeen = false;  // some design within the ranges was a root
  int displaySteps = 0;   // display steps taken back from the rounded optimum
  // With a grid: some run ended at a design that holds every allowable, but
  // no grid point searched near the ends of the runs holds them all.
  bool gridMissed = false;
  std::vector<OptimizeStep> history;
};

// The most grid-point combinations tried around one run's end: calculated
// directly, or each with a local run of the other continuous inputs.
inline constexpr std::size_t kMaxGridCombinations = 4096;
inline constexpr std::size_t kMaxGridSearches = 16;

// A stress is active when its reserve factor is below 1 + this.
inline constexpr double kActiveTolerance = 1e-6;
// Starts disagree when their optima differ by more than this, relatively.
inline constexpr double kDisagreementTolerance = 1e-3;

// The name of the settings' objective: "root-force", "reserve-factor" or the input's.
std::string_view ObjectiveNameOf(const OptimizeSettings& settings);

// What the objective measures: a root force, the varied input's quantity, or
// a count (a reserve factor).
Quantity ObjectiveQuantity(const OptimizeSettings& settings);

// The warnings a user should read with the result, as sentences: starts that
// ended elsewhere, no design that holds, a starting design that fails.
// Where a varied input ends within its range: "from", "to" or "inside".
std::string_view PositionName(RangePosition position);

// The study as firtree-calc --optimize --format json writes it and Python
// returns it; the inputs of the start and the optimum as display texts with
// mark, in the units chosen for output (the numbers stay SI, tagged with what
// they measure).
Output OptimizeOutput(const OptimizeSettings& settings, const OptimizeResult& result, char mark,
                      const OutputUnits& units = {});

std::vector<std::string> OptimizeNotes(const OptimizeSettings& settings,
                                       const OptimizeResult& result);

// Validates (ValidateOptimizeSettings), then optimises. The result does not
// depend on settings.jobs.
OptimizeResult Optimize(const RootInputs& design, const OptimizeSettings& settings);

}  // namespace firtree::analysis
