// The two readings behind ReadInputValue, declared apart so that tests can
// hold them together: the plain-decimal reading takes the texts a user or a
// spreadsheet mostly gives, the general reading any text. Both read in the
// floating-point mode the caller holds (a CalculationMode), and leave value
// untouched where they do not take the text.
#pragma once

#include <string_view>

#include "calc/extended.h"

namespace firtree::detail {

// A sign, 1 to 19 digits around the mark and an exponent, nothing else, with
// the value of the digits times 10^e for |e| <= 27: one rounded operation
// gives the value, the one the general reading ends with for such a text.
// False for any other text, and for a mark that is a space (which the general
// reading skips first). powerOfTen is added to the text's exponent (a unit's).
bool ReadPlainDecimal(std::string_view text, char mark, Extended& value, int powerOfTen = 0);

// Blanks, a sign, digits with at most one mark, an exponent, blanks: false
// for a text that is no number, or whose value overflows the extended range.
// powerOfTen is added to the text's exponent (a unit's).
bool ReadGeneralNumber(std::string_view text, char mark, Extended& value, int powerOfTen = 0);

}  // namespace firtree::detail
