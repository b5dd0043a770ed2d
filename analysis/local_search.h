// One local run of the optimiser (analysis/optimize.h) from one start: NLopt's
// SLSQP in the unit box of the continuous inputs, with the stresses' ratios to
// their allowables as constraints and central-difference gradients, then a
// second run with the allowables tightened a little and bisection between the
// two ends for the last bits. Also the comparison of designs that the search
// and the optimiser's choice of the best run share.
//
//   Box box{design, {0, 1}};          // vary[0] and vary[1] are continuous
//   RunOutcome run = RunLocalSearch(settings, box, {0.5, 0.5}, nullptr);  // from the centre
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/optimize.h"

namespace firtree::analysis::detail {

// A design's figures; the caller holds the calculation's floating-point mode.
DesignFigures FiguresInCurrentMode(const RootInputs& design, const OptimizeSettings& settings);

// The figures of a design the optimiser can use: calculated, a finite root.
inline bool Usable(const DesignFigures& figures) {
  return figures.outcome.Succeeded() && figures.root && figures.finite;
}

// The objective as a figure to minimise.
inline double Minimised(double objective, Sense sense) {
  return sense == Sense::kMaximize ? -objective : objective;
}

// `a` is better than `b`: both hold every allowable, and a's objective is
// smaller in the minimised sense.
inline bool Better(const DesignFigures& a, const DesignFigures& b, Sense sense) {
  if (!a.feasible) return false;
  if (!b.feasible) return true;
  return Minimised(a.objective, sense) < Minimised(b.objective, sense);
}

// Of two designs that do not hold, `a` is nearer to one that does: a finite
// root before any other design, then the larger reserve factor among roots and the
// fewer broken conditions among the rest.
inline bool Nearer(const DesignFigures& a, const DesignFigures& b) {
  if (Usable(a) != Usable(b)) return Usable(a);
  if (Usable(a)) return a.reserveFactor > b.reserveFactor;
  if (a.finite != b.finite) return a.finite;
  return a.broken.size() < b.broken.size();
}

// `a` is to be kept over `b`: better, or while neither holds, nearer.
inline bool Preferred(const DesignFigures& a, const DesignFigures& b, Sense sense) {
  return Better(a, b, sense) || (!a.feasible && !b.feasible && Nearer(a, b));
}

// One combination of count values: the design with those counts, and the
// continuous variables around it.
struct Box {
  RootInputs base{};
  std::vector<std::size_t> continuous;  // indices into settings.vary
};

// What one local run found: the best design that holds every allowable (or,
// failing that, the one with the largest reserve factor) and its figures,
// and what it calculated on the way.
struct RunOutcome {
  RootInputs design{};
  DesignFigures figures{};
  long designs = 0;
  long nonRoot = 0;
  long nonFinite = 0;
  bool rootSeen = false;
  bool seen = false;  // design is one the run calculated, finite and within the box
};

// A local run of the optimiser from the point `start` of the unit box of
// box's continuous variables; history, where given, takes every evaluation.
RunOutcome RunLocalSearch(const OptimizeSettings& settings, const Box& box,
                          const std::vector<double>& start, std::vector<OptimizeStep>* history);

}  // namespace firtree::analysis::detail
