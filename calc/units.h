// Units after a number: each is a power of ten applied to the text's exponent,
// so "150mm" reads exactly as "150E-3" does and gives the double of 0.15 m.
//
//   SplitUnit("150 mm")  ->  {"150", &kUnits[mm]}
//   SplitUnit("0.15")    ->  {"0.15", nullptr}
//   B2 = "150 MPa"       ->  'B2: "MPa" is no unit of a length (m, cm, mm)'
//
// Output in another unit moves the decimal mark of the same 15 digits
// (FormatResultValue's powerOfTen), never rounds again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/extended.h"
#include "calc/floating_point_mode.h"

namespace firtree {

// What an input or a result measures. Counts take no unit.
enum class Quantity : std::uint8_t { kCount, kLength, kForce, kDensity, kSpeed, kAngle, kStress };

struct QuantityField {
  Quantity quantity;
  std::string_view name;      // for messages: "a length"
  std::string_view siUnit;    // the calculation's own unit: "m", "" for a count
  std::string_view unitList;  // every unit it takes, for messages: "m, cm, mm"
};

// Indexed by Quantity.
extern const std::array<QuantityField, 7> kQuantities;

inline const QuantityField& QuantityOf(Quantity quantity) {
  return kQuantities[static_cast<std::size_t>(quantity)];
}

struct Unit {
  std::string_view text;  // as typed after the number: "mm", "kg/m³"
  Quantity quantity;
  int powerOfTen;  // a value in this unit is 10^powerOfTen of the SI unit
};

// Every unit a number text may carry.
extern const std::array<Unit, 19> kUnits;

// The unit of that exact text (case-sensitive: "MPa", not "mpa"), nullptr
// when none.
const Unit* FindUnit(std::string_view text);

// The unit of quantity with that text, nullptr when the quantity has none of
// that name.
const Unit* FindUnit(Quantity quantity, std::string_view text);

// A number text and the unit it ends with: trailing blanks dropped, then the
// longest unit the text ends with (not part of a longer word: "150mmm" ends
// with no unit), then the blanks before it. unit is nullptr when the text ends
// with no unit; number is then the whole text.
struct UnitSplit {
  std::string_view number;
  const Unit* unit = nullptr;
};
UnitSplit SplitUnit(std::string_view text);

// Reads a text that may end with a unit of quantity: the number text read as
// ReadInputValue reads it, with the unit's power of ten added to its
// exponent. A quiet NaN where the text is no number, or its unit is not one of
// quantity (UnitProblem then says which).
Extended ReadValueWithUnit(std::string_view text, Quantity quantity, char mark,
                           const CalculationMode& mode);

// What is wrong with the unit of a text that ReadValueWithUnit does not take
// with mark, "" when its fault is not a unit. name is the input or result the
// text is for:
//   B2, length, "150 MPa"  ->  'B2: "MPa" is no unit of a length (m, cm, mm)'
//   B2, length, "150mmm"   ->  "" (no unit: the text is no number)
//   Zl, count,  "92mm"     ->  'Zl: "mm" is no unit of a count, which takes none'
std::string UnitProblem(std::string_view name, Quantity quantity, std::string_view text, char mark);

// The message of a unit that quantity does not take, for the input or result
// name: 'B2: "MPa" is no unit of a length (m, cm, mm)'.
std::string NoUnitOf(std::string_view name, Quantity quantity, std::string_view unit);

// ReadValueWithUnit that fails with EConvertError: UnitProblem's message where
// there is one, else InvalidNumberMessage(text). For a single text (a study's
// range, an allowable).
Extended ParseValueWithUnit(std::string_view name, Quantity quantity, std::string_view text,
                            char mark);

}  // namespace firtree
