// The units a chart's axes and labels are in: its stresses in 10^power Pa
// (MPa unless the output's units choose another), its inputs in the units the
// output chooses for their quantities (their own where none is chosen).
#pragma once

#include <string>

#include "analysis/units.h"
#include "calc/fields.h"
#include "calc/number_text.h"

namespace firtree::report {

struct ChartUnits {
  int stressPowerOfTen = 6;
  std::string stressUnit = "MPa";
  analysis::OutputUnits inputs{};

  // A stress in the chart's unit.
  double Stress(double pascals) const { return analysis::ValueInUnit(pascals, stressPowerOfTen); }
  // An input's value as a display text in its unit, and that unit's text.
  std::string InputText(const InputField& field, double value, char mark) const {
    return FormatResultValue(value, mark, inputs.PowerOfTen(field.quantity));
  }
  std::string_view InputUnit(const InputField& field) const {
    const Unit* unit = inputs.Chosen(field.quantity);
    return unit != nullptr ? unit->text : field.unit;
  }
};

// The chart units of the output's units: the stresses in MPa unless units
// chooses their unit.
inline ChartUnits ChartUnitsOf(const analysis::OutputUnits& units) {
  ChartUnits chart;
  if (const Unit* stress = units.Chosen(Quantity::kStress)) {
    chart.stressPowerOfTen = stress->powerOfTen;
    chart.stressUnit = std::string(stress->text);
  }
  chart.inputs = units;
  return chart;
}

}  // namespace firtree::report
