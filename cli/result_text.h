// The text a result is written as.
//
//   display (mark ','):  61515612.587010100 -> "61515612,5870101"  (15 digits)
//   exact:               95682507.510441646 -> "95682507.51044165" (shortest
//                        text that reads back as the same double, mark '.')
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "cli/output_options.h"
#include "formats/exact_text.h"

namespace firtree::cli {

using ResultTextBuffer = std::span<char, kResultTextCapacity>;

// The display text of FormatResultValue, or ExactText when options.exact.
// powerOfTen: the unit the display text is in (OutputPowerOfTen); an exact
// text is always the SI double.
std::string ResultText(double value, const OutputOptions& options, int powerOfTen = 0);

// The same written into buffer, without allocating; valid while buffer is.
std::string_view ResultText(double value, const OutputOptions& options, ResultTextBuffer buffer,
                            int powerOfTen = 0);

// A value of quantity (in SI units) in the unit options choose for it.
std::string QuantityText(double value, Quantity quantity, const OutputOptions& options);

// The unit values of quantity are written in: the chosen one, the SI unit
// with --exact.
std::string_view OutputUnitText(const OutputOptions& options, Quantity quantity);

// A column's name with the unit of its values, "SectionTotal [MPa]", when
// options write some quantity in a unit other than SI (--units); the name
// alone otherwise, and for a count.
std::string ColumnName(std::string_view name, Quantity quantity, const OutputOptions& options);

// The stresses of the studies' text tables and charts: in MPa unless --units
// chooses the stresses' unit.
int TableStressPower(const OutputOptions& options);
std::string_view TableStressUnit(const OutputOptions& options);
// A stress of those tables, to 6 significant digits in that unit.
std::string TableStressText(double pascals, const OutputOptions& options);

// A value of quantity as a display text in the unit --units chooses for it
// (the mark moved), whatever --exact says: the studies' texts for people.
std::string DisplayText(double value, Quantity quantity, const OutputOptions& options);

}  // namespace firtree::cli
