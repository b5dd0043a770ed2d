// Reads arguments, one hexadecimal text a line ("0x8000000000000000p-63"),
// and prints for each: the sine and the cosine that SineAndCosine gives, each
// as "sign significand exponent" (value = sign * significand * 2^exponent,
// the significand an integer of 64 bits). sine_cosine_accuracy.py drives it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "calc/sine_cosine.h"

namespace {

void Print(long double value) {
  if (value == 0) {
    std::printf(" %d 0 0", std::signbit(value) ? -1 : 1);
    return;
  }
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(value), &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  std::printf(" %d %llu %d", value < 0 ? -1 : 1, static_cast<unsigned long long>(significand),
              exponent - 64);
}

}  // namespace

int main() {
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char* end = nullptr;
    const long double x = std::strtold(line, &end);
    if (end == line) {
      std::fprintf(stderr, "not a number: %s", line);
      return 2;
    }
    const firtree::SineCosine result = firtree::SineAndCosine(x);
    Print(result.sine);
    Print(result.cosine);
    std::putchar('\n');
  }
  return 0;
}
