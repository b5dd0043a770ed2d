// The 80-bit extended type in which every formula and conversion is evaluated.
#pragma once

#include <limits>

namespace firtree {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "firtree needs the x87 80-bit extended type for long double");
static_assert(std::numeric_limits<double>::is_iec559, "firtree needs IEEE doubles");

// Rounds an extended value to double, as every stored quantity is rounded.
// A finite value whose rounding lies beyond the double range fails with
// EOverflow; one below the subnormal range becomes zero without failure.
double StoreAsDouble(Extended value);

}  // namespace firtree
