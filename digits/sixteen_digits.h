// The decimal digits of an integer, sixteen at a time, for the number texts
// (the results' display texts and the shortest texts of doubles).
#pragma once

#include <cstdint>

namespace firtree::digits {

// 10^16: WriteSixteenDigits takes the values below it.
inline constexpr std::uint64_t kSixteenDigits = 10000000000000000u;

// Writes the sixteen digits of value < 10^16, leading zeros too, to
// out[0..16).
void WriteSixteenDigits(char* out, std::uint64_t value);

}  // namespace firtree::digits
