#include "analysis/local_search.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <nlopt.hpp>
#include <optional>

#include "analysis/root_conditions.h"
#include "analysis/sensitivity.h"
#include "analysis/stop_check.h"

namespace firtree::analysis::detail {

namespace {

constexpr int kRootForceStep = 25;
// The constraint value of a design that fails: far beyond any allowable.
constexpr double kFailedConstraint = 1e3;
// Bisection steps between a design that holds and one that does not.
constexpr int kBisections = 60;

bool AllFinite(const RootInputs& design, const OptimizeSettings& settings) {
  for (const VariableRange& range : settings.vary) {
    if (!std::isfinite(InputOf(design, range.input))) return false;
  }
  return true;
}

}  // namespace

// A design's figures; the caller holds the calculation's floating-point mode.
DesignFigures FiguresInCurrentMode(const RootInputs& design, const OptimizeSettings& settings) {
  DesignFigures figures;
  figures.finite = AllFinite(design, settings);
  CalculationRecord record;
  const CalculationMode mode;
  figures.outcome = CalculateDesign(design, mode, &record);
  figures.broken = BrokenRootConditions(design, record);
  if (!figures.outcome.Succeeded()) return figures;
  figures.rootForce = static_cast<double>(record.Value(kRootForceStep));
  figures.reserveFactor = std::numeric_limits<double>::infinity();
  figures.root = figures.broken.empty();
  figures.feasible = figures.root;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    const double stress = StressOf(figures.outcome.stresses, s);
    if (!std::isfinite(stress)) figures.finite = false;
    if (!settings.allowable[s]) continue;
    const double allowable = *settings.allowable[s];
    if (const std::optional<double> factor = ReserveFactor(stress, allowable)) {
      figures.reserveFactor = std::min(figures.reserveFactor, *factor);
    }
    if (IsOver(stress, allowable)) figures.feasible = false;
  }
  switch (settings.objective) {
    case ObjectiveKind::kRootForce: figures.objective = figures.rootForce; break;
    case ObjectiveKind::kInput: figures.objective = InputOf(design, settings.objectiveInput); break;
    case ObjectiveKind::kReserveFactor: figures.objective = figures.reserveFactor; break;
  }
  if (!std::isfinite(figures.objective) && settings.objective != ObjectiveKind::kReserveFactor) {
    figures.finite = false;
  }
  if (!figures.finite) figures.feasible = false;
  return figures;
}

namespace {

// Thrown on a worker whose run is being stopped: the rest of its local run
// is not wanted.
struct RunAbandoned : std::exception {
  const char* what() const noexcept override { return "the optimisation is being stopped"; }
};

// A local run of the optimiser from one start, in the unit box of the
// continuous variables (plus the reserve factor's bound z when maximising it).
class LocalSearch {
 public:
  LocalSearch(const OptimizeSettings& settings, const Box& box, std::vector<OptimizeStep>* history)
      : settings_(settings), box_(box), history_(history) {
    for (std::size_t s = 0; s < kStressCount; ++s) {
      if (settings.allowable[s]) limited_.push_back(s);
    }
  }

  // Runs from the point `start` of the unit box; returns the best design that
  // holds every allowable (or, failing that, the one with the largest reserve factor).
  std::pair<RootInputs, DesignFigures> Run(const std::vector<double>& start) {
    const std::size_t n = box_.continuous.size();
    if (n == 0) {
      Record(Figures(box_.base));
      return {best_, bestFigures_};
    }
    const DesignFigures first = Figures(DesignAt(start.data()));
    objectiveScale_ = Usable(first) && first.objective != 0 ? std::fabs(first.objective) : 1.0;
    std::vector<double> u = start;
    if (settings_.objective == ObjectiveKind::kReserveFactor) {
      const double worst = Usable(first) && first.reserveFactor > 0 ? 1 / first.reserveFactor : 1.0;
      u.push_back(std::clamp(worst, 0.0, 1.0));
    }
    // The optimiser ends on the active allowables, as often just beyond them
    // as within: its last point, not the best one that held (which NLopt
    // returns), is where it converged. A second run from there with the
    // allowables tightened a little ends within them; the last bits come from
    // bisection between the two ends.
    const std::vector<double> end = Minimise(u, 0);
    if (Figures(DesignAt(end.data())).feasible) return {best_, bestFigures_};
    for (const double tightening : {1e-10, 1e-8, 1e-6}) {
      const std::vector<double> within = Minimise(end, tightening);
      if (Figures(DesignAt(within.data())).feasible) {
        Bisect(within, end);
        return {best_, bestFigures_};
      }
    }
    if (bestFigures_.feasible) Bisect(UnitPoint(best_), end);
    return {best_, bestFigures_};
  }

  long designs() const { return designs_; }
  long nonRoot() const { return nonRoot_; }
  long nonFinite() const { return nonFinite_; }
  bool rootSeen() const { return rootSeen_; }
  bool seen() const { return seen_; }

 private:
  struct Point {
    std::vector<double> u;
    bool gradient = false;
    double objective = 0;
    std::vector<double> constraints;
    std::vector<double> objectiveGradient;    // n
    std::vector<double> constraintGradients;  // m x n, row major
  };

  double Lower(std::size_t k) const { return settings_.vary[box_.continuous[k]].from; }
  double Upper(std::size_t k) const { return settings_.vary[box_.continuous[k]].to; }
  std::size_t Input(std::size_t k) const { return settings_.vary[box_.continuous[k]].input; }

  RootInputs DesignAt(const double* u) const {
    RootInputs design = box_.base;
    for (std::size_t k = 0; k < box_.continuous.size(); ++k) {
      const long double from = Lower(k);
      const long double width = static_cast<long double>(Upper(k)) - from;
      double x = u[k] >= 1 ? Upper(k) : static_cast<double>(from + width * u[k]);
      InputOf(design, Input(k)) = std::clamp(x, Lower(k), Upper(k));
    }
    return design;
  }

  bool InBox(const RootInputs& design) const {
    for (std::size_t k = 0; k < box_.continuous.size(); ++k) {
      const double x = InputOf(design, Input(k));
      if (x < Lower(k) || x > Upper(k)) return false;
    }
    return true;
  }

  DesignFigures Figures(const RootInputs& design) {
    ++designs_;
    DesignFigures figures = FiguresInCurrentMode(design, settings_);
    if (!figures.finite) {
      ++nonFinite_;  // never kept, whatever the optimiser makes of it
      return figures;
    }
    if (figures.outcome.Succeeded() && !figures.root) ++nonRoot_;
    if (figures.root) rootSeen_ = true;
    if (InBox(design)) Consider(design, figures);
    return figures;
  }

  // Keeps the best design seen: one that holds every allowable with the best
  // objective, or while there is none, the one with the largest reserve factor.
  void Consider(const RootInputs& design, const DesignFigures& figures) {
    if (!seen_ || Preferred(figures, bestFigures_, settings_.sense)) {
      best_ = design;
      bestFigures_ = figures;
      seen_ = true;
    }
  }

  // The figures the optimiser minimises: the objective scaled, and per
  // limited stress |stress| / allowable - 1 (or - z for the reserve factor).
  double ScaledObjective(const DesignFigures& figures, double z) const {
    if (settings_.objective == ObjectiveKind::kReserveFactor) return z;
    if (!Usable(figures)) return kFailedConstraint;
    if (settings_.objective == ObjectiveKind::kInput) return 0;  // linear: set from u directly
    return Minimised(figures.objective, settings_.sense) / objectiveScale_;
  }
  double Ratio(const DesignFigures& figures, std::size_t j) const {
    if (!Usable(figures)) return kFailedConstraint;
    const std::size_t s = limited_[j];
    return std::fabs(StressOf(figures.outcome.stresses, s)) / *settings_.allowable[s];
  }

  // The figures at u, with central-difference gradients when asked for.
  const Point& At(const double* u, bool gradient) {
    const std::size_t n = box_.continuous.size();
    const bool epigraph = settings_.objective == ObjectiveKind::kReserveFactor;
    const std::size_t dimension = n + (epigraph ? 1 : 0);
    if (point_.u.size() == dimension && std::equal(u, u + dimension, point_.u.begin()) &&
        (point_.gradient || !gradient)) {
      return point_;
    }
    StopPointInCallback();
    point_.u.assign(u, u + dimension);
    point_.gradient = gradient;
    const double z = epigraph ? u[n] : 1.0;
    const RootInputs design = DesignAt(u);
    const DesignFigures figures = Figures(design);
    Record(figures);
    const std::size_t m = limited_.size();
    point_.objective = ScaledObjective(figures, z);
    point_.constraints.resize(m);
    for (std::size_t j = 0; j < m; ++j) point_.constraints[j] = Ratio(figures, j) - z;
    if (settings_.objective == ObjectiveKind::kInput) {
      const std::size_t k = ObjectiveVariable();
      const double x = InputOf(design, Input(k));
      point_.objective = Minimised(x, settings_.sense) / (Upper(k) - Lower(k));
    }
    if (!gradient) return point_;
    point_.objectiveGradient.assign(dimension, 0.0);
    point_.constraintGradients.assign(m * dimension, 0.0);
    if (epigraph) {
      point_.objectiveGradient[n] = 1;
      for (std::size_t j = 0; j < m; ++j) point_.constraintGradients[j * dimension + n] = -1;
    }
    for (std::size_t k = 0; k < n; ++k) Differentiate(design, figures, k, dimension, z);
    return point_;
  }

  // The derivatives along continuous variable k, as the sensitivity study
  // takes them: x moved by the relative step both ways, rounded to double,
  // the difference actually run as the denominator; one-sided where a side
  // fails, none where both do.
  void Differentiate(const RootInputs& design, const DesignFigures& centre, std::size_t k,
                     std::size_t dimension, double z) {
    const double x = InputOf(design, Input(k));
    const long double scale = x != 0 ? std::fabs(x) : Upper(k) - Lower(k);
    const long double h = kDefaultSensitivityStep;
    RootInputs minus = design;
    RootInputs plus = design;
    InputOf(minus, Input(k)) = static_cast<double>(x - scale * h);
    InputOf(plus, Input(k)) = static_cast<double>(x + scale * h);
    DesignFigures low = Figures(minus);
    DesignFigures high = Figures(plus);
    double xLow = InputOf(minus, Input(k));
    double xHigh = InputOf(plus, Input(k));
    if (!Usable(low)) {
      low = centre;
      xLow = x;
    }
    if (!Usable(high)) {
      high = centre;
      xHigh = x;
    }
    if (xLow == xHigh || !Usable(centre)) return;
    // Per unit of u: the range's width times the derivative in x.
    const long double perU =
        (static_cast<long double>(Upper(k)) - Lower(k)) / (static_cast<long double>(xHigh) - xLow);
    if (settings_.objective == ObjectiveKind::kInput) {
      if (k == ObjectiveVariable()) point_.objectiveGradient[k] = Minimised(1.0, settings_.sense);
    } else if (settings_.objective == ObjectiveKind::kRootForce) {
      point_.objectiveGradient[k] = static_cast<double>(
          (static_cast<long double>(ScaledObjective(high, z)) - ScaledObjective(low, z)) * perU);
    }
    for (std::size_t j = 0; j < limited_.size(); ++j) {
      point_.constraintGradients[j * dimension + k] =
          static_cast<double>((static_cast<long double>(Ratio(high, j)) - Ratio(low, j)) * perU);
    }
  }

  std::size_t ObjectiveVariable() const {
    for (std::size_t k = 0; k < box_.continuous.size(); ++k) {
      if (Input(k) == settings_.objectiveInput) return k;
    }
    return box_.continuous.size();
  }

  void Record(const DesignFigures& figures) {
    ++evaluations_;
    if (history_ == nullptr) return;
    history_->push_back({evaluations_, Usable(figures), figures.objective, figures.reserveFactor,
                         figures.feasible});
  }

  static double Objective(unsigned dimension, const double* u, double* gradient, void* data) {
    auto& self = *static_cast<LocalSearch*>(data);
    const Point& point = self.At(u, gradient != nullptr);
    if (gradient != nullptr) std::copy_n(point.objectiveGradient.begin(), dimension, gradient);
    return point.objective;
  }

  static void Constraints(unsigned m, double* result, unsigned dimension, const double* u,
                          double* gradient, void* data) {
    auto& self = *static_cast<LocalSearch*>(data);
    const Point& point = self.At(u, gradient != nullptr);
    for (unsigned j = 0; j < m; ++j) result[j] = point.constraints[j] + self.tightening_;
    if (gradient != nullptr) {
      std::copy_n(point.constraintGradients.begin(), std::size_t{m} * dimension, gradient);
    }
  }

  // One run of SLSQP from `start` with every allowable tightened by
  // `tightening` (a fraction of it); returns the last point it evaluated.
  std::vector<double> Minimise(std::vector<double> u, double tightening) {
    const unsigned dimension = static_cast<unsigned>(u.size());
    nlopt::opt optimizer(nlopt::LD_SLSQP, dimension);
    optimizer.set_lower_bounds(std::vector<double>(dimension, 0.0));
    optimizer.set_upper_bounds(std::vector<double>(dimension, 1.0));
    optimizer.set_min_objective(&LocalSearch::Objective, this);
    optimizer.add_inequality_mconstraint(&LocalSearch::Constraints, this,
                                         std::vector<double>(limited_.size(), 0.0));
    optimizer.set_ftol_rel(1e-12);
    optimizer.set_xtol_rel(1e-12);
    optimizer.set_maxeval(static_cast<int>(settings_.localEvaluations));
    tightening_ = tightening;
    double value = 0;
    try {
      optimizer.optimize(u, value);
    } catch (const std::exception&) {
      // Round-off limits and the like end a run where it got to.
    }
    if (stopped_) std::rethrow_exception(stopped_);
    return point_.u;
  }

  // Asks every kStopPointEvery designs whether the run is being stopped
  // (analysis/stop_check.h). NLopt turns what a callback throws into a
  // failure of its own, so the reason is kept, NLopt told to stop, and the
  // reason thrown again by Minimise once NLopt has returned.
  void StopPointInCallback() {
    if (designs_ < nextStopPoint_) return;
    nextStopPoint_ = designs_ + static_cast<long>(kStopPointEvery);
    try {
      if (StopPoint()) stopped_ = std::make_exception_ptr(RunAbandoned());
    } catch (...) {
      stopped_ = std::current_exception();
    }
    if (stopped_) throw nlopt::forced_stop();
  }

  // A design's continuous inputs as a point of the unit box.
  std::vector<double> UnitPoint(const RootInputs& design) const {
    std::vector<double> u(box_.continuous.size());
    for (std::size_t k = 0; k < u.size(); ++k) {
      const long double width = static_cast<long double>(Upper(k)) - Lower(k);
      u[k] = static_cast<double>((InputOf(design, Input(k)) - Lower(k)) / width);
    }
    return u;
  }

  // The design nearest to `bad` on the segment from `good`, where every
  // allowable holds, to `bad`, where one does not, by bisection down to
  // neighbouring doubles. It is kept as the run's best when it is better.
  void Bisect(std::vector<double> good, const std::vector<double>& end) {
    const std::size_t n = box_.continuous.size();
    good.resize(n);
    std::vector<double> bad(end.begin(), end.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<double> middle(n);
    for (int i = 0; i < kBisections; ++i) {
      for (std::size_t k = 0; k < n; ++k) middle[k] = good[k] + (bad[k] - good[k]) / 2;
      if (middle == good || middle == bad) break;
      const DesignFigures figures = Figures(DesignAt(middle.data()));
      (figures.feasible ? good : bad) = middle;
    }
  }

  const OptimizeSettings& settings_;
  const Box& box_;
  std::vector<OptimizeStep>* history_;
  std::vector<std::size_t> limited_;  // stresses with an allowable
  double objectiveScale_ = 1;
  double tightening_ = 0;
  Point point_;
  RootInputs best_{};
  DesignFigures bestFigures_{};
  bool seen_ = false;
  long designs_ = 0;
  long nonRoot_ = 0;
  long nonFinite_ = 0;
  bool rootSeen_ = false;
  long evaluations_ = 0;
  long nextStopPoint_ = 0;
  std::exception_ptr stopped_;  // why the run stops early, if it does
};

}  // namespace

RunOutcome RunLocalSearch(const OptimizeSettings& settings, const Box& box,
                          const std::vector<double>& start, std::vector<OptimizeStep>* history) {
  LocalSearch search(settings, box, history);
  auto [design, figures] = search.Run(start);
  return {design,
          figures,
          search.designs(),
          search.nonRoot(),
          search.nonFinite(),
          search.rootSeen(),
          search.seen()};
}

}  // namespace firtree::analysis::detail
