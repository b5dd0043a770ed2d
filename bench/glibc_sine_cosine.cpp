// Compiled with firtree renamed (bench/CMakeLists.txt): the SineAndCosine of
// one renamed copy of the calculation, and its entry point. FIRTREE_HOOKED
// picks the hooked copy, else the glibc one.
#include <cmath>

#include "calc/root_stresses.h"
#include "calc/sine_cosine.h"

#ifdef FIRTREE_HOOKED
extern "C" void (*FirtreeTrigHook)(long double, long double*, long double*);
void (*FirtreeTrigHook)(long double, long double*, long double*) = nullptr;
#endif

namespace firtree {

SineCosine SineAndCosine(Extended x) {
  SineCosine result;
#ifdef FIRTREE_HOOKED
  FirtreeTrigHook(x, &result.sine, &result.cosine);
#else
  if (std::fabs(x) >= 0x1p63L) return {0, 0};
  sincosl(x, &result.sine, &result.cosine);
#endif
  return result;
}

}  // namespace firtree

#ifdef FIRTREE_HOOKED
extern "C" void FirtreeHookedCalculate(const void* inputs, void* stresses) {
#else
extern "C" void FirtreeGlibcCalculate(const void* inputs, void* stresses) {
#endif
  *static_cast<firtree::RootStresses*>(stresses) =
      firtree::CalculateRootStresses(*static_cast<const firtree::RootInputs*>(inputs));
}
