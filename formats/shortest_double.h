// The shortest decimal digits that read back as the same double under
// round-to-nearest-even, the nearest to the value where several are as short,
// ties to an even last digit: the digits std::to_chars gives, without its
// general machinery.
//
//   ShortestDecimal(0.3)  -> {3, -1}
//   ShortestDecimal(1e23) -> {1, 23}   (the double 99999999999999991611392)
//   WriteShortestScientific(out, 1234.5) -> "1.2345e+03"
//
// The digits come from scaling the value and the bounds of the interval that
// rounds to it by a power of ten, each product rounded to odd from a 127-bit
// approximation of the power; the comparisons with the nearest integers are
// exact on those products. The table of powers is generated with exact
// integers by scripts/shortest_double_table.py.
#pragma once

#include <cstddef>
#include <cstdint>

namespace firtree::formats {

// |value| = digits * 10^exponent, digits with no trailing zero ({0, 0} for
// zero).
struct DecimalDouble {
  std::uint64_t digits;
  int exponent;
};

// For a finite value; the sign is dropped.
DecimalDouble ShortestDecimal(double value);

// The number of decimal digits of a nonzero number (1 for 0).
int DecimalDigitCount(std::uint64_t value);

// The count decimal digits of value (count = DecimalDigitCount) written at
// out; returns out + count.
char* WriteDecimalDigits(char* out, std::uint64_t value, int count);

// digits (count of them) as "d.ddde+xx", "d.ddde-xxx" or "de+xx", with
// exponent that of the first digit, at out; returns the end.
char* WriteScientificDigits(char* out, std::uint64_t digits, int count, int exponent);

// The longest text of the writers below: "-2.2250738585072014e-308" is 24.
inline constexpr std::size_t kShortestTextCapacity = 32;

// std::to_chars(out, ..., value, std::chars_format::scientific)'s bytes for
// a finite value ("-d.ddde+xx"); returns their end.
char* WriteShortestScientific(char* out, double value);

// std::to_chars(out, ..., value)'s bytes for a finite value: the fixed form
// ("1234.5", "0.001") when it is no longer than the scientific one, else the
// scientific; returns their end.
char* WriteShortest(char* out, double value);

}  // namespace firtree::formats
