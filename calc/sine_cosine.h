// Sine and cosine of one extended argument, from one argument reduction.
#pragma once

#include "calc/extended.h"

namespace firtree {

struct SineCosine {
  Extended sine;
  Extended cosine;
};

// Up to this magnitude the argument is reduced by pi/2 in four parts (calc/
// sine_cosine.cpp); above it, up to 2^63, glibc's sincosl reduces it. It is
// 2^25 times the first part of pi/2, so the multiple n of pi/2 is at most 2^25.
inline constexpr Extended kSineCosineReductionBound = 0x1.921fb54444p25L;

// sin x and cos x of x in radians. Below the reduction bound each lies within
// one unit in the last place of extended precision (0.78 at most over a
// million random arguments and the hard cases); from there to 2^63 they are
// glibc's (1.4 units at most in the same run). From a magnitude of 2^63 on
// both are exactly 0, as the extended unit's own sine and cosine give up there.
SineCosine SineAndCosine(Extended x);

}  // namespace firtree
