// Random designs calculated with firtree's sine and cosine and with glibc's,
// compared bit for bit; each design whose results differ is calculated once
// more with our sines and cosines moved one unit in the last place towards
// glibc's wherever the two differ, which must give glibc's results exactly.
//
//   trig_bit_differences [DESIGNS] [SEED]     (default 1000000 designs, seed 1)
//
// Two sets of designs: every input drawn uniformly within +-50 % of its
// default; and the same with Alpha anywhere in [0, 360] degrees, which takes
// in the designs near 180 degrees whose cosine of h is nearly zero. Prints
// per set: designs, designs with a differing sine or cosine, designs whose
// results (or failure) differ, and how many of those the one-unit moves
// reproduce; exits 1 when one is not reproduced.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>

#include "bench/glibc_sine_cosine.h"
#include "calc/fields.h"
#include "calc/floating_point_mode.h"
#include "calc/root_stresses.h"
#include "calc/sine_cosine.h"

namespace {

using firtree::RootInputs;
using firtree::RootStresses;
using X = long double;

// One calculation's outcome: the nine results' bits, or the failure's message.
struct Outcome {
  bool failed = false;
  std::string message;
  RootStresses stresses{};

  bool operator==(const Outcome& other) const {
    return failed == other.failed && message == other.message &&
           std::memcmp(&stresses, &other.stresses, sizeof stresses) == 0;
  }
};

template <typename Calculate>
Outcome Run(Calculate calculate, const RootInputs& in) {
  Outcome outcome;
  try {
    outcome.stresses = calculate(in);
  } catch (const std::exception& failure) {
    outcome.failed = true;
    outcome.message = failure.what();
  }
  return outcome;
}

// The two sines and cosines a calculation asks for: h first, then w.
struct TrigValues {
  int calls = 0;
  X arguments[2]{};
  X sine[2]{}, cosine[2]{};
};

// What the hook does: record our values, or give the given ones.
TrigValues recorded;
const TrigValues* given = nullptr;

void Hook(X x, X* sine, X* cosine) {
  const int call = recorded.calls++;
  if (call < 2) recorded.arguments[call] = x;
  if (given != nullptr && call < given->calls) {
    *sine = given->sine[call];
    *cosine = given->cosine[call];
    return;
  }
  const firtree::SineCosine ours = firtree::SineAndCosine(x);
  *sine = ours.sine;
  *cosine = ours.cosine;
  if (call < 2) {
    recorded.sine[call] = ours.sine;
    recorded.cosine[call] = ours.cosine;
  }
}

int StepsApart(X a, X b) {
  int steps = 0;
  while (a != b && steps < 10) {
    a = std::nextafter(a, b);
    ++steps;
  }
  return steps;
}

struct Tally {
  long designs = 0;
  long trigDiffer = 0;       // some sine or cosine differs from glibc's
  long resultsDiffer = 0;    // the results or the failure differ
  long reproduced = 0;       // ... and the one-unit moves give glibc's
  long movedValues[5] = {};  // designs whose results differ, by values moved
  long beyondOneUnit = 0;    // a sine or cosine more than one unit from glibc's
};

RootInputs RandomDesign(std::mt19937_64& random, bool anyAlpha) {
  const RootInputs defaults = firtree::DefaultRootInputs();
  RootInputs in = defaults;
  std::uniform_real_distribution<double> factor(0.5, 1.5);
  for (const firtree::InputField& field : firtree::kInputFields) {
    in.*field.member = defaults.*field.member * factor(random);
  }
  if (anyAlpha) in.Alpha = std::uniform_real_distribution<double>(0, 360)(random);
  return in;
}

Tally Study(long designs, std::uint64_t seed, bool anyAlpha) {
  std::mt19937_64 random(seed);
  Tally tally;
  for (long i = 0; i < designs; ++i) {
    const RootInputs in = RandomDesign(random, anyAlpha);
    ++tally.designs;
    const Outcome ours =
        Run([](const RootInputs& x) { return firtree::CalculateRootStresses(x); }, in);
    const Outcome glibc = Run(firtree::bench::GlibcCalculateRootStresses, in);

    recorded = TrigValues{};
    given = nullptr;
    const Outcome hooked = Run(firtree::bench::HookedCalculateRootStresses, in);
    if (!(hooked == ours)) {
      std::fprintf(stderr, "design %ld: the hooked copy does not repeat the calculation\n", i);
      std::exit(2);
    }
    // glibc's values for the same arguments, one unit from ours at most.
    TrigValues moved = recorded;
    int movedValues = 0;
    for (int call = 0; call < recorded.calls && call < 2; ++call) {
      const X x = recorded.arguments[call];
      X glibcSine = 0, glibcCosine = 0;
      if (std::fabs(x) < 0x1p63L) sincosl(x, &glibcSine, &glibcCosine);
      for (auto [ourValue, glibcValue] :
           {std::pair{&moved.sine[call], glibcSine}, std::pair{&moved.cosine[call], glibcCosine}}) {
        const int steps = StepsApart(*ourValue, glibcValue);
        if (steps == 0) continue;
        ++movedValues;
        if (steps > 1) ++tally.beyondOneUnit;
        *ourValue = std::nextafter(*ourValue, glibcValue);  // one unit towards glibc's
      }
    }
    if (movedValues > 0) ++tally.trigDiffer;
    if (ours == glibc) continue;
    ++tally.resultsDiffer;
    ++tally.movedValues[movedValues];
    recorded = TrigValues{};
    given = &moved;
    if (Run(firtree::bench::HookedCalculateRootStresses, in) == glibc) {
      ++tally.reproduced;
    } else {
      std::fprintf(stderr, "design %ld: the moved values do not give glibc's results\n", i);
    }
    given = nullptr;
  }
  return tally;
}

void Print(const char* what, const Tally& t) {
  std::printf("%s\n", what);
  std::printf("  designs                                   %ld\n", t.designs);
  std::printf("  a sine or cosine differs from glibc's     %ld\n", t.trigDiffer);
  std::printf("  ... by more than one unit                 %ld\n", t.beyondOneUnit);
  std::printf("  results (or failure) differ               %ld\n", t.resultsDiffer);
  std::printf("  ... of these with 1/2/3/4 values moved    %ld/%ld/%ld/%ld\n", t.movedValues[1],
              t.movedValues[2], t.movedValues[3], t.movedValues[4]);
  std::printf("  ... glibc's results after one-unit moves  %ld\n", t.reproduced);
}

}  // namespace

int main(int argc, char** argv) {
  const long designs = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  firtree::CalculationMode mode;
  FirtreeTrigHook = Hook;
  const Tally near = Study(designs, seed, false);
  Print("every input within +-50 % of its default", near);
  const Tally anyAlpha = Study(designs, seed + 1, true);
  Print("the same with Alpha anywhere in [0, 360] degrees", anyAlpha);
  const bool ok =
      near.reproduced == near.resultsDiffer && anyAlpha.reproduced == anyAlpha.resultsDiffer;
  return ok ? 0 : 1;
}
