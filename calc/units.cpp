#include "calc/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/errors.h"
#include "calc/number_text.h"

namespace firtree {

const std::array<QuantityField, 7> kQuantities{{
    {Quantity::kCount, "a count", "", ""},
    {Quantity::kLength, "a length", "m", "m, cm, mm"},
    {Quantity::kForce, "a force", "N", "N, kN, MN"},
    {Quantity::kDensity, "a density", "kg/m3", "kg/m3, kg/m³, g/cm3, g/cm³"},
    {Quantity::kSpeed, "a speed", "1/min", "1/min, rpm"},
    {Quantity::kAngle, "an angle", "deg", "deg"},
    {Quantity::kStress, "a stress", "Pa", "Pa, kPa, MPa, GPa, N/mm2, N/mm²"},
}};

// One unit a line.
// clang-format off
const std::array<Unit, 19> kUnits{{
    {"m", Quantity::kLength, 0},
    {"cm", Quantity::kLength, -2},
    {"mm", Quantity::kLength, -3},
    {"N", Quantity::kForce, 0},
    {"kN", Quantity::kForce, 3},
    {"MN", Quantity::kForce, 6},
    {"kg/m3", Quantity::kDensity, 0},
    {"kg/m³", Quantity::kDensity, 0},
    {"g/cm3", Quantity::kDensity, 3},
    {"g/cm³", Quantity::kDensity, 3},
    {"1/min", Quantity::kSpeed, 0},
    {"rpm", Quantity::kSpeed, 0},
    {"deg", Quantity::kAngle, 0},
    {"Pa", Quantity::kStress, 0},
    {"kPa", Quantity::kStress, 3},
    {"MPa", Quantity::kStress, 6},
    {"GPa", Quantity::kStress, 9},
    {"N/mm2", Quantity::kStress, 6},
    {"N/mm²", Quantity::kStress, 6},
}};
// clang-format on

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view DropTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string NoUnitOf(std::string_view name, Quantity quantity, std::string_view unit) {
  const QuantityField& field = QuantityOf(quantity);
  std::string message;
  message += name;
  message += ": \"";
  message += unit;
  message += "\" is no unit of ";
  message += field.name;
  if (field.unitList.empty()) {
    message += ", which takes none";
  } else {
    message += " (";
    message += field.unitList;
    message += ')';
  }
  return message;
}

const Unit* FindUnit(std::string_view text) {
  const auto it =
      std::find_if(kUnits.begin(), kUnits.end(), [&](const Unit& u) { return u.text == text; });
  return it == kUnits.end() ? nullptr : &*it;
}

const Unit* FindUnit(Quantity quantity, std::string_view text) {
  const Unit* unit = FindUnit(text);
  return unit != nullptr && unit->quantity == quantity ? unit : nullptr;
}

UnitSplit SplitUnit(std::string_view text) {
  const std::string_view trimmed = DropTrailingBlanks(text);
  const Unit* best = nullptr;
  for (const Unit& unit : kUnits) {
    if (!trimmed.ends_with(unit.text)) continue;
    if (best != nullptr && best->text.size() >= unit.text.size()) continue;
    const std::size_t before = trimmed.size() - unit.text.size();
    // "mm" of "150mmm" is no unit: the unit is the whole word.
    if (before > 0 && IsLetter(trimmed[before - 1])) continue;
    best = &unit;
  }
  if (best == nullptr) return {text, nullptr};
  return {DropTrailingBlanks(trimmed.substr(0, trimmed.size() - best->text.size())), best};
}

Extended ReadValueWithUnit(std::string_view text, Quantity quantity, char mark,
                           const CalculationMode& mode) {
  const UnitSplit split = SplitUnit(text);
  if (split.unit == nullptr) return ReadInputValue(text, mark, mode);
  if (split.unit->quantity != quantity || split.number.empty()) {
    return std::numeric_limits<Extended>::quiet_NaN();
  }
  return ReadInputValue(split.number, mark, mode, split.unit->powerOfTen);
}

std::string UnitProblem(std::string_view name, Quantity quantity, std::string_view text,
                        char mark) {
  const CalculationMode mode;
  const UnitSplit split = SplitUnit(text);
  // Only a number with a unit of another quantity is a unit's fault; any
  // other text is no number ("150mmm", "150 x").
  if (split.unit == nullptr || split.unit->quantity == quantity || split.number.empty()) return {};
  if (std::isnan(ReadInputValue(split.number, mark, mode))) return {};
  return NoUnitOf(name, quantity, split.unit->text);
}

Extended ParseValueWithUnit(std::string_view name, Quantity quantity, std::string_view text,
                            char mark) {
  const Extended value = ReadValueWithUnit(text, quantity, mark, CalculationMode());
  if (std::isnan(value)) [[unlikely]] {
    std::string problem = UnitProblem(name, quantity, text, mark);
    throw EConvertError(problem.empty() ? InvalidNumberMessage(text) : std::move(problem));
  }
  return value;
}

}  // namespace firtree
