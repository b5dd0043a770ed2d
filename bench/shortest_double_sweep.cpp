// The shortest-digit writer against std::to_chars, scientific and plain, on
// COUNT random bit patterns and COUNT random short decimals (1 to 17 digits,
// any exponent), seeded: the long run of what the unit test samples.
//
//   shortest_double_sweep [COUNT] [SEED]     # default 10,000,000 and 1
//
// Prints each difference (at most 20) and the totals; exits 1 on any.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "formats/shortest_double.h"

namespace {

std::uint64_t differences = 0;
std::uint64_t compared = 0;

void Compare(double value) {
  if (!std::isfinite(value)) return;
  ++compared;
  for (bool scientific : {true, false}) {
    std::array<char, 64> ours, library;
    const char* ours_end = scientific
                               ? firtree::formats::WriteShortestScientific(ours.data(), value)
                               : firtree::formats::WriteShortest(ours.data(), value);
    const char* library_end =
        scientific ? std::to_chars(library.data(), library.data() + library.size(), value,
                                   std::chars_format::scientific)
                         .ptr
                   : std::to_chars(library.data(), library.data() + library.size(), value).ptr;
    const std::string_view a(ours.data(), static_cast<std::size_t>(ours_end - ours.data()));
    const std::string_view b(library.data(),
                             static_cast<std::size_t>(library_end - library.data()));
    if (a != b) {
      if (++differences <= 20) {
        std::printf("%s: ours %.*s, to_chars %.*s (bits 0x%016llx)\n",
                    scientific ? "scientific" : "plain", static_cast<int>(a.size()), a.data(),
                    static_cast<int>(b.size()), b.data(),
                    static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::mt19937_64 random(seed);
  for (std::uint64_t i = 0; i < count; ++i) Compare(std::bit_cast<double>(random()));
  char text[48];
  for (std::uint64_t i = 0; i < count; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::uint64_t significand = random() % 100000000000000000u;
    for (int d = digits; d < 17; ++d) significand /= 10;
    const int exponent = static_cast<int>(random() % 650) - 340;
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(significand),
                  exponent);
    Compare(std::strtod(text, nullptr));
  }
  std::printf("%llu doubles compared (seed %llu), %llu differences\n",
              static_cast<unsigned long long>(compared), static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(differences));
  return differences == 0 ? 0 : 1;
}
