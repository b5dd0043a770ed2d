#include "analysis/units.h"

#include <algorithm>

namespace firtree::analysis {

bool OutputUnits::AnyChosen() const {
  return std::any_of(chosen_.begin(), chosen_.end(), [](const Unit* u) { return u != nullptr; });
}

int OutputUnits::PowerOfTen(Quantity quantity) const {
  const Unit* unit = Chosen(quantity);
  return unit == nullptr ? 0 : unit->powerOfTen;
}

std::string_view OutputUnits::UnitText(Quantity quantity) const {
  const Unit* unit = Chosen(quantity);
  return unit == nullptr ? QuantityOf(quantity).siUnit : unit->text;
}

bool OutputUnits::IsSi() const {
  return std::all_of(chosen_.begin(), chosen_.end(),
                     [](const Unit* u) { return u == nullptr || u->powerOfTen == 0; });
}

std::string_view QuantityKey(Quantity quantity) {
  switch (quantity) {
    case Quantity::kCount: return "";
    case Quantity::kLength: return "length";
    case Quantity::kForce: return "force";
    case Quantity::kDensity: return "density";
    case Quantity::kSpeed: return "speed";
    case Quantity::kAngle: return "angle";
    case Quantity::kStress: return "stress";
  }
  return "";
}

std::string OutputUnitList() {
  std::string list;
  for (const Unit& unit : kUnits) {
    if (!list.empty()) list += ", ";
    list += unit.text;
  }
  return list;
}

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

OutputUnits ParseOutputUnits(std::string_view list) {
  OutputUnits units;
  std::size_t start = 0;
  std::size_t number = 1;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item =
        Trimmed(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start));
    if (item.empty()) {
      throw OutputUnitsError("item " + std::to_string(number) + " is empty; a unit is one of " +
                             OutputUnitList());
    }
    const Unit* unit = FindUnit(item);
    if (unit == nullptr) {
      throw OutputUnitsError("\"" + std::string(item) + "\" is no unit; a unit is one of " +
                             OutputUnitList());
    }
    if (const Unit* before = units.Chosen(unit->quantity)) {
      throw OutputUnitsError("\"" + std::string(item) + "\": a second unit of " +
                             std::string(QuantityOf(unit->quantity).name) + " (after \"" +
                             std::string(before->text) + "\")");
    }
    units.Choose(*unit);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    ++number;
  }
  return units;
}

double ValueInUnit(double value, int powerOfTen) {
  // 10^k is exact as a double for k up to 22; the units' powers are within 9.
  double scale = 1;
  for (int k = 0; k < (powerOfTen < 0 ? -powerOfTen : powerOfTen); ++k) scale *= 10;
  return powerOfTen >= 0 ? value / scale : value * scale;
}

}  // namespace firtree::analysis
