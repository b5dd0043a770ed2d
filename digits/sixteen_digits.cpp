#include "digits/sixteen_digits.h"

#include <emmintrin.h>

namespace firtree::digits {

// Four groups of four digits in 16-bit lanes, each split into its two pairs
// (x / 100 = x * 5243 >> 19 for x < 10^4), each pair into its two digits
// (y / 10 = y * 6554 >> 16 for y < 100), tens and ones interleaved as bytes.
void WriteSixteenDigits(char* out, std::uint64_t value) {
  const std::uint64_t high = value / 100000000u;
  const auto low = static_cast<std::uint32_t>(value - high * 100000000u);
  const auto high32 = static_cast<std::uint32_t>(high);
  const __m128i fours =
      _mm_set_epi16(0, 0, 0, 0, static_cast<short>(low % 10000), static_cast<short>(low / 10000),
                    static_cast<short>(high32 % 10000), static_cast<short>(high32 / 10000));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i rest = _mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
  const __m128i pairs = _mm_unpacklo_epi16(hundreds, rest);
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  const __m128i digits =
      _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits);
}

}  // namespace firtree::digits
