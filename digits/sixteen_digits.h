// The decimal digits of an integer, sixteen at a time, and the powers of ten
// below 2^64, for the number texts (the results' display texts and the
// shortest texts of doubles).
#pragma once

#include <cstdint>

namespace firtree::digits {

// 10^p for p = 0..19, every power of ten below 2^64.
inline constexpr std::uint64_t kPowersOfTen[20] = {1u,
                                                   10u,
                                                   100u,
                                                   1000u,
                                                   10000u,
                                                   100000u,
                                                   1000000u,
                                                   10000000u,
                                                   100000000u,
                                                   1000000000u,
                                                   10000000000u,
                                                   100000000000u,
                                                   1000000000000u,
                                                   10000000000000u,
                                                   100000000000000u,
                                                   1000000000000000u,
                                                   10000000000000000u,
                                                   100000000000000000u,
                                                   1000000000000000000u,
                                                   10000000000000000000u};

// 10^16: WriteSixteenDigits takes the values below it.
inline constexpr std::uint64_t kSixteenDigits = kPowersOfTen[16];

// Writes the sixteen digits of value < 10^16, leading zeros too, to
// out[0..16).
void WriteSixteenDigits(char* out, std::uint64_t value);

}  // namespace firtree::digits
