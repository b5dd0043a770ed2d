// The 80-bit extended type in which every formula and conversion is evaluated.
#pragma once

#include <cmath>
#include <limits>

namespace firtree {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "firtree needs the x87 80-bit extended type for long double");
static_assert(std::numeric_limits<double>::is_iec559, "firtree needs IEEE doubles");

// Raises EOverflow; kept out of line so that the checks stay small.
[[noreturn]] void ThrowOverflow();

// Rounds an extended value to double, as every stored quantity is rounded.
// A finite value whose rounding lies beyond the double range fails with
// EOverflow; one below the subnormal range becomes zero without failure.
inline double StoreAsDouble(Extended value) {
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) [[unlikely]]
    ThrowOverflow();
  return stored;
}

}  // namespace firtree
