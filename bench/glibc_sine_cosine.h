// CalculateRootStresses as it is built with glibc's sincosl in place of
// SineAndCosine, in the same program as the real one: calc/root_stresses.cpp
// is compiled once more with its namespace renamed (bench/CMakeLists.txt), so
// the copies are reached through plain C functions. A failure is thrown as the
// copy's own EMathError: a std::exception with the same message.
#pragma once

#include "calc/root_stresses.h"

extern "C" {
void FirtreeGlibcCalculate(const void* inputs, void* stresses);
void FirtreeHookedCalculate(const void* inputs, void* stresses);
// The sine and cosine of the hooked copy: called for h first, then for w.
extern void (*FirtreeTrigHook)(long double x, long double* sine, long double* cosine);
}

namespace firtree::bench {

// With glibc's sine and cosine (and exactly 0 from 2^63 on, as always).
inline RootStresses GlibcCalculateRootStresses(const RootInputs& inputs) {
  RootStresses stresses;
  FirtreeGlibcCalculate(&inputs, &stresses);
  return stresses;
}

// With the sine and cosine that FirtreeTrigHook gives.
inline RootStresses HookedCalculateRootStresses(const RootInputs& inputs) {
  RootStresses stresses;
  FirtreeHookedCalculate(&inputs, &stresses);
  return stresses;
}

}  // namespace firtree::bench
