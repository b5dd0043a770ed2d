// The units results and input values are written in: one unit per quantity,
// the calculation's own (SI) unless a list names another.
//
//   ParseOutputUnits("mm,MPa")  ->  lengths in mm, stresses in MPa, the rest SI
//   ParseOutputUnits("mm,cm")   ->  OutputUnitsError: '"cm": a second unit of a
//                                   length (after "mm")'
//
// A value in a unit is written with FormatResultValue's powerOfTen: the same
// 15 digits with the mark moved.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/units.h"

namespace firtree::analysis {

class OutputUnits {
 public:
  // Every quantity in its SI unit, none chosen.
  OutputUnits() = default;

  // Chooses unit for its quantity.
  void Choose(const Unit& unit) { chosen_[Index(unit.quantity)] = &unit; }
  // The unit chosen for quantity, nullptr when none was.
  const Unit* Chosen(Quantity quantity) const { return chosen_[Index(quantity)]; }
  // Whether any unit was chosen (a list was given).
  bool AnyChosen() const;

  // The power of ten of quantity's unit (0: SI).
  int PowerOfTen(Quantity quantity) const;
  // The text of quantity's unit: the chosen one's, or the SI unit's ("Pa",
  // "" for a count).
  std::string_view UnitText(Quantity quantity) const;
  // Whether every quantity is written as the calculation holds it (every
  // chosen unit has the power of ten 0).
  bool IsSi() const;

 private:
  static std::size_t Index(Quantity quantity) { return static_cast<std::size_t>(quantity); }
  std::array<const Unit*, kQuantities.size()> chosen_{};
};

// A list of units that ParseOutputUnits does not take.
class OutputUnitsError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Units separated by commas, each one of kUnits' texts (blanks around an
// item are dropped): each chooses the unit of its quantity. An empty item, a
// text that is no unit and a second unit for a quantity are errors naming the
// item; the first two list every unit.
OutputUnits ParseOutputUnits(std::string_view list);

// The key a quantity's unit is named by in a "units" member: "length",
// "force", "density", "speed", "angle", "stress" ("" for a count).
std::string_view QuantityKey(Quantity quantity);

// Every unit text, as the messages list them: "m, cm, mm, N, ...".
std::string OutputUnitList();

// value (in SI units) in the unit of a power of ten, as one correctly rounded
// division (or multiplication) of doubles: value / 10^powerOfTen.
double ValueInUnit(double value, int powerOfTen);

}  // namespace firtree::analysis
