// The chart of a sweep: the nine stresses, in MPa (or the unit of
// stressPowerOfTen), against the swept input, in
// three panels (section I-I, teeth, first pair of teeth), as a standalone SVG
// that browsers show and print. A design that failed leaves a hatched gap
// labelled with its failure's message; an allowable stress is a dashed line
// in its stress's colour, and where a stress is above it, a broad red band
// lies under its line.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/units.h"
#include "calc/fields.h"
#include "calc/root_stresses.h"

namespace firtree::report {

// What became of one design of the sweep.
struct PointOutcome {
  std::optional<RootStresses> stresses;  // empty when the design failed
  std::string failureClass;              // "EZeroDivide", ...
  std::string failureMessage;
};

struct SweepPoint {
  double x = 0;      // the swept input as the design ran with it
  std::string text;  // its text
  PointOutcome outcome;
};

struct SweepChartData {
  const InputField* field = nullptr;  // the swept input
  std::vector<SweepPoint> points;     // in sweep order
  analysis::Allowables allowable{};
  char mark = '.';
  std::vector<std::string> fixed;  // "NAME = TEXT" of the other given inputs
  // The units of the axes: the stresses in 10^stressPowerOfTen Pa (MPa by
  // default); the points' x (and texts) in xUnit where it is not empty, else
  // in the swept input's own unit.
  int stressPowerOfTen = 6;
  std::string stressUnit = "MPa";
  std::string xUnit;
};

void WriteSweepChart(const SweepChartData& chart, std::ostream& out);

}  // namespace firtree::report
