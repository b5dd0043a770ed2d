// Conversion between the texts a user types or reads and numbers.
//
// ParseInputValue reads the text of an input field:
//   "  12.5  " -> 12.5      ".E5" -> 0        "1E" -> 1
//   "0,15"     -> EConvertError "'0,15' is not a valid floating point value"
//                 (when the decimal mark is ".")
// FormatResultValue writes a result with up to 15 significant digits:
//   61515612.587010100 -> "61515612.5870101"
//   0.000099999        -> "9.9999E-5"
//   999999999999999.5  -> "1E15"
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "calc/extended.h"
#include "calc/floating_point_mode.h"

namespace firtree {

// The program's one decimal separator, "." until LoadDecimalMark reads the
// user's. Only LoadDecimalMark writes it; the window passes it to every
// conversion. It belongs to the user-interface thread.
extern char DecimalMark;

// Sets DecimalMark from the decimal separator of the user's numeric locale
// (LC_ALL, LC_NUMERIC, LANG), without touching the process's C locale. A
// separator of more than one byte, or none, gives ".". Never fails.
void LoadDecimalMark();

// The separator LoadDecimalMark would choose, without setting it.
char LocaleDecimalMark();

// What is wrong with a decimal mark given as a text ("" when nothing): it is
// one printable ASCII character other than a digit, a sign or E. The problem
// follows the words "the decimal mark".
std::string_view DecimalMarkProblem(std::string_view mark);

// Converts an input text; fails with EConvertError for a text that is not a
// number, or whose value overflows the extended range.
Extended ParseInputValue(std::string_view text, char mark);

// ParseInputValue without exceptions, for readers of many texts, under the
// mode the caller holds (a batch worker holds one for its whole life; a
// single reading passes CalculationMode()): a quiet NaN (which no number text
// reads as) where ParseInputValue fails. InvalidNumberMessage(text) is then
// the message of that failure. powerOfTen is added to the text's exponent: a
// unit's (calc/units.h), so that ("150", mm's -3) reads as "150E-3" does.
Extended ReadInputValue(std::string_view text, char mark, const CalculationMode& mode,
                        int powerOfTen = 0);

// "'text' is not a valid floating point value": the message of a text that
// ParseInputValue does not take.
std::string InvalidNumberMessage(std::string_view text);

// Converts a result to its display text. Never fails. With powerOfTen, the
// text of the value in a unit of 10^powerOfTen: the same 15 digits with the
// mark moved (61515612.5870101 Pa, 6 -> "61.5156125870101"), never rounded
// again.
std::string FormatResultValue(double value, char mark, int powerOfTen = 0);

// The longest display text: sign, 15 digits, mark, "E-", three exponent
// digits ("-1.23456789012345E-308" is 22 bytes).
inline constexpr std::size_t kResultTextCapacity = 32;

// The same text written into out, without allocating; returns its length.
// For writers that format many results into a buffer of their own.
std::size_t FormatResultValue(double value, char mark, std::span<char, kResultTextCapacity> out,
                              int powerOfTen = 0);

// Scales x by 10^n in extended (n > 0 multiplies, n < 0 divides) by the
// method both conversions share: 10^a, then 10^(32b), then 10^(512c).
Extended ScaleByPowerOfTen(Extended x, int n);

}  // namespace firtree
