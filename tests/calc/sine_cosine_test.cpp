/*
 * Holds SineAndCosine to three standards: a table of correctly rounded values for difficult
 * arguments, exact results for huge and tiny arguments, and the long double sinl and cosl on
 * random arguments. StepsApart measures the difference in neighbouring extended numbers, for the
 * table and the random arguments alike, so the tolerance shrinks with the value instead of being
 * one fixed amount. The table allows one step and the comparison with sinl and cosl two, while the
 * huge and tiny arguments must match exactly. The tests share no changing state and can run in any
 * order.
 */
#include "calc/sine_cosine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace firtree {
namespace {

// How many extended steps apart two values are, up to 3 (3 means 3 or more).
int StepsApart(Extended a, Extended b) {
  int steps = 0;
  // The cap keeps the loop short however far apart the values are, and makes it end for a NaN,
  // which differs from everything including itself and so counts as 3. The two zeros compare equal
  // and are 0 steps apart, so a wrong sign of zero has to be tested separately.
  while (a != b && steps < 3) {
    // Moves a to the very next extended number in the direction of b. If b is the second number
    // above a, the loop runs twice and the result is 2; the order of the arguments does not change
    // the count.
    a = std::nextafter(a, b);
    ++steps;
  }
  return steps;
}

// One row of the table: an argument and the two values expected for it. The numbers are written as
// a 64-bit integer times a power of two, so no decimal conversion can disturb the last bit:
// 0xC90FDAA22168C235P-63L is that integer times 2^-63, about 1.5708.
struct HardCase {
  // Shown by SCOPED_TRACE when the row fails, so a new row needs a text that tells it from its
  // neighbours.
  const char* what;
  // Must be exactly the argument the expected values were worked out for: near a multiple of pi/2,
  // one unit more in x changes the small one of the two results completely.
  Extended x;
  Extended sine;    // rounded to nearest extended
  Extended cosine;  // rounded to nearest extended
};

// Arguments whose reduction or kernel is hardest: each binade's extended number
// closest to a multiple of pi/2 up to the reduction bound, and the next one up;
// multiples of pi/2 rounded; the edges of every branch.
constexpr HardCase kHardCases[] = {
    {"closest to 1 pi/2 below 2^1", 0xC90FDAA22168C235P-63L, 0x8000000000000000P-63L,
     -0xECE675D1FC8F8CBBP-129L},
    {"neighbour above of the closest to 1 pi/2", 0xC90FDAA22168C236P-63L, 0x8000000000000000P-63L,
     -0x9D9CCEBA3F91F197P-126L},
    {"closest to 2 pi/2 below 2^2", 0xC90FDAA22168C235P-62L, -0xECE675D1FC8F8CBBP-128L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 2 pi/2", 0xC90FDAA22168C236P-62L, -0x9D9CCEBA3F91F197P-125L,
     -0x8000000000000000P-63L},
    {"closest to 5 pi/2 below 2^3", 0xFB53D14AA9C2F2C2P-61L, 0x8000000000000000P-63L,
     -0xA0804D19EECDBFA9P-129L},
    {"neighbour above of the closest to 5 pi/2", 0xFB53D14AA9C2F2C3P-61L, 0x8000000000000000P-63L,
     -0x85040268CF766DFDP-124L},
    {"closest to 5 pi/2 below 2^4", 0x7DA9E8A554E17961P-60L, 0x8000000000000000P-63L,
     -0xA0804D19EECDBFA9P-129L},
    {"neighbour above of the closest to 5 pi/2", 0x7DA9E8A554E17962P-60L, 0x8000000000000000P-63L,
     -0x8282013467BB36FFP-123L},
    {"closest to 10 pi/2 below 2^5", 0x7DA9E8A554E17961P-59L, -0xA0804D19EECDBFA9P-128L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 10 pi/2", 0x7DA9E8A554E17962P-59L,
     -0x8282013467BB36FFP-122L, -0x8000000000000000P-63L},
    {"closest to 37 pi/2 below 2^6", 0xE87A54CB76A1208DP-58L, 0x8000000000000000P-63L,
     0xE1587C533FA05476P-128L},
    {"neighbour above of the closest to 37 pi/2", 0xE87A54CB76A1208EP-58L, 0x8000000000000000P-63L,
     -0xFC7A9E0EB3017EAEP-122L},
    {"closest to 57 pi/2 below 2^7", 0xB3121EB865C14CF7P-57L, 0x8000000000000000P-63L,
     -0xBF503BC13BF655B7P-129L},
    {"neighbour above of the closest to 57 pi/2", 0xB3121EB865C14CF8P-57L, 0x8000000000000000P-63L,
     -0x805FA81DE09DFB2BP-120L},
    {"closest to 114 pi/2 below 2^8", 0xB3121EB865C14CF7P-56L, -0xBF503BC13BF655B7P-128L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 114 pi/2", 0xB3121EB865C14CF8P-56L,
     -0x805FA81DE09DFB2BP-119L, -0x8000000000000000P-63L},
    {"closest to 131 pi/2 below 2^9", 0x66E31CE0F7189B61P-55L, -0x8000000000000000P-63L,
     -0xB1846D62F0A2BF08P-127L},
    {"neighbour above of the closest to 131 pi/2", 0x66E31CE0F7189B62P-55L,
     -0x8000000000000000P-63L, 0xFF4E7B929D0F5D41P-119L},
    {"closest to 359 pi/2 below 2^10", 0x8CFA9DCCAE6CF42CP-54L, -0x8000000000000000P-63L,
     0xDCBCE5E4B5396AF8P-131L},
    {"neighbour above of the closest to 359 pi/2", 0x8CFA9DCCAE6CF42DP-54L,
     -0x8000000000000000P-63L, 0x800372F39792D4E6P-117L},
    {"closest to 359 pi/2 below 2^11", 0x467D4EE657367A16P-53L, -0x8000000000000000P-63L,
     0xDCBCE5E4B5396AF8P-131L},
    {"neighbour above of the closest to 359 pi/2", 0x467D4EE657367A17P-53L,
     -0x8000000000000000P-63L, 0x8001B979CBC96A73P-116L},
    {"closest to 359 pi/2 below 2^12", 0x233EA7732B9B3D0BP-52L, -0x8000000000000000P-63L,
     0xDCBCE5E4B5396AF8P-131L},
    {"neighbour above of the closest to 359 pi/2", 0x233EA7732B9B3D0CP-52L,
     -0x8000000000000000P-63L, 0x8000DCBCE5E4B539P-115L},
    {"closest to 718 pi/2 below 2^13", 0x233EA7732B9B3D0BP-51L, -0xDCBCE5E4B5396AF8P-130L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 718 pi/2", 0x233EA7732B9B3D0CP-51L,
     -0x8000DCBCE5E4B539P-114L, -0x8000000000000000P-63L},
    {"closest to 1436 pi/2 below 2^14", 0x233EA7732B9B3D0BP-50L, 0xDCBCE5E4B5396AF8P-129L,
     0x8000000000000000P-63L},
    {"neighbour above of the closest to 1436 pi/2", 0x233EA7732B9B3D0CP-50L,
     0x8000DCBCE5E4B539P-113L, 0x8000000000000000P-63L},
    {"closest to 2872 pi/2 below 2^15", 0x233EA7732B9B3D0BP-49L, 0xDCBCE5E4B5396AF8P-128L,
     0x8000000000000000P-63L},
    {"neighbour above of the closest to 2872 pi/2", 0x233EA7732B9B3D0CP-49L,
     0x8000DCBCE5E4B539P-112L, 0x8000000000000000P-63L},
    {"closest to 40179 pi/2 below 2^16", 0xF689068EA8831991P-48L, -0x8000000000000000P-63L,
     0xA746E61D1B0260F1P-128L},
    {"neighbour above of the closest to 40179 pi/2", 0xF689068EA8831992P-48L,
     -0x8000000000000000P-63L, 0x800053A3730E8D81P-111L},
    {"closest to 34435 pi/2 below 2^17", 0x69A52F8DBE73EE43P-47L, -0x8000000000000000P-63L,
     -0x891972D627B83A7FP-127L},
    {"neighbour above of the closest to 34435 pi/2", 0x69A52F8DBE73EE44P-47L,
     -0x8000000000000000P-63L, 0xFFFF76E68D29D848P-111L},
    {"closest to 114793 pi/2 below 2^18", 0xB0171B0E337B83EAP-46L, 0x8000000000000000P-63L,
     -0xF16B9A379A513391P-130L},
    {"neighbour above of the closest to 114793 pi/2", 0xB0171B0E337B83EBP-46L,
     0x8000000000000000P-63L, -0x8000078B5CD1BCD3P-109L},
    {"closest to 114793 pi/2 below 2^19", 0x580B8D8719BDC1F5P-45L, 0x8000000000000000P-63L,
     -0xF16B9A379A513391P-130L},
    {"neighbour above of the closest to 114793 pi/2", 0x580B8D8719BDC1F6P-45L,
     0x8000000000000000P-63L, -0x800003C5AE68DE69P-108L},
    {"closest to 229586 pi/2 below 2^20", 0x580B8D8719BDC1F5P-44L, -0xF16B9A379A513391P-129L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 229586 pi/2", 0x580B8D8719BDC1F6P-44L,
     -0x800003C5AE68DE69P-107L, -0x8000000000000000P-63L},
    {"closest to 459172 pi/2 below 2^21", 0x580B8D8719BDC1F5P-43L, 0xF16B9A379A513391P-128L,
     0x8000000000000000P-63L},
    {"neighbour above of the closest to 459172 pi/2", 0x580B8D8719BDC1F6P-43L,
     0x800003C5AE68DE69P-106L, 0x8000000000000000P-63L},
    {"closest to 2089221 pi/2 below 2^22", 0xC84D32B0CE81B9F1P-42L, 0x8000000000000000P-63L,
     0x8D848E89DBD171A1P-129L},
    {"neighbour above of the closest to 2089221 pi/2", 0xC84D32B0CE81B9F2P-42L,
     0x8000000000000000P-63L, -0xFFFFFEE4F6E2EC48P-106L},
    {"closest to 4178442 pi/2 below 2^23", 0xC84D32B0CE81B9F1P-41L, 0x8D848E89DBD171A1P-128L,
     -0x8000000000000000P-63L},
    {"neighbour above of the closest to 4178442 pi/2", 0xC84D32B0CE81B9F2P-41L,
     -0xFFFFFEE4F6E2EC48P-105L, -0x8000000000000000P-63L},
    {"closest to 7186007 pi/2 below 2^24", 0xAC3CC9666150BBF2P-40L, -0x8000000000000000P-63L,
     0x87482F5035741E58P-127L},
    {"neighbour above of the closest to 7186007 pi/2", 0xAC3CC9666150BBF3P-40L,
     -0x8000000000000000P-63L, 0x80000087482F5035P-103L},
    {"closest to 7186007 pi/2 below 2^25", 0x561E64B330A85DF9P-39L, -0x8000000000000000P-63L,
     0x87482F5035741E58P-127L},
    {"neighbour above of the closest to 7186007 pi/2", 0x561E64B330A85DFAP-39L,
     -0x8000000000000000P-63L, 0x80000043A417A81BP-102L},
    {"1 pi/2 rounded", 0xC90FDAA22168C235P-63L, 0x8000000000000000P-63L, -0xECE675D1FC8F8CBBP-129L},
    {"1 pi/2 rounded, negated", -0xC90FDAA22168C235P-63L, -0x8000000000000000P-63L,
     -0xECE675D1FC8F8CBBP-129L},
    {"2 pi/2 rounded", 0xC90FDAA22168C235P-62L, -0xECE675D1FC8F8CBBP-128L,
     -0x8000000000000000P-63L},
    {"2 pi/2 rounded, negated", -0xC90FDAA22168C235P-62L, 0xECE675D1FC8F8CBBP-128L,
     -0x8000000000000000P-63L},
    {"3 pi/2 rounded", 0x96CBE3F9990E91A8P-61L, -0x8000000000000000P-63L, 0xD8D66C2EBEB5D4C6P-126L},
    {"3 pi/2 rounded, negated", -0x96CBE3F9990E91A8P-61L, 0x8000000000000000P-63L,
     0xD8D66C2EBEB5D4C6P-126L},
    {"4 pi/2 rounded", 0xC90FDAA22168C235P-61L, 0xECE675D1FC8F8CBBP-127L, 0x8000000000000000P-63L},
    {"4 pi/2 rounded, negated", -0xC90FDAA22168C235P-61L, -0xECE675D1FC8F8CBBP-127L,
     0x8000000000000000P-63L},
    {"5 pi/2 rounded", 0xFB53D14AA9C2F2C2P-61L, 0x8000000000000000P-63L, -0xA0804D19EECDBFA9P-129L},
    {"5 pi/2 rounded, negated", -0xFB53D14AA9C2F2C2P-61L, -0x8000000000000000P-63L,
     -0xA0804D19EECDBFA9P-129L},
    {"7 pi/2 rounded", 0xAFEDDF4DDD3BA9EEP-60L, -0x8000000000000000P-63L,
     -0xB0B658E8430264DCP-126L},
    {"7 pi/2 rounded, negated", -0xAFEDDF4DDD3BA9EEP-60L, 0x8000000000000000P-63L,
     -0xB0B658E8430264DCP-126L},
    {"100 pi/2 rounded", 0x9D1462CEAA19D7B9P-56L, -0xE6EBF3F3F2AFDA0EP-122L,
     0x8000000000000000P-63L},
    {"100 pi/2 rounded, negated", -0x9D1462CEAA19D7B9P-56L, 0xE6EBF3F3F2AFDA0EP-122L,
     0x8000000000000000P-63L},
    {"1000003 pi/2 rounded", 0xBFBF88503FA2F219P-43L, -0x8000000000000000P-63L,
     -0xFD8A9AE013A84A53P-109L},
    {"1000003 pi/2 rounded, negated", -0xBFBF88503FA2F219P-43L, 0x8000000000000000P-63L,
     -0xFD8A9AE013A84A53P-109L},
    {"pi/4 rounded", 0xC90FDAA22168C235P-64L, 0xB504F333F9DE6485P-64L, 0xB504F333F9DE6484P-64L},
    {"pi/4 rounded, one unit up", 0xC90FDAA22168C236P-64L, 0xB504F333F9DE6485P-64L,
     0xB504F333F9DE6483P-64L},
    {"pi/4 rounded, one unit down", 0xC90FDAA22168C234P-64L, 0xB504F333F9DE6484P-64L,
     0xB504F333F9DE6485P-64L},
    {"the reduction bound", 0xC90FDAA222000000P-38L, 0x973DCB3AACD91D58P-78L,
     0xFFFFFFFD35305AAFP-64L},
    {"one unit below the reduction bound", 0xC90FDAA221FFFFFFP-38L, 0x973DCA3AACD92023P-78L,
     0xFFFFFFFD35306422P-64L},
    {"one unit above the reduction bound", 0xC90FDAA222000001P-38L, 0x973DCC3AACD91A8DP-78L,
     0xFFFFFFFD3530513BP-64L},
    {"one unit below 2^63", 0xFFFFFFFFFFFFFFFFP-1L, 0xDF327E112ABEEF8FP-64L,
     0xFAC035EC484929C2P-65L},
    {"one unit below -2^63", -0xFFFFFFFFFFFFFFFFP-1L, -0xDF327E112ABEEF8FP-64L,
     0xFAC035EC484929C2P-65L},
    {"2^-32, the tiny limit", 0x8000000000000000P-95L, 0x8000000000000000P-95L,
     0x8000000000000000P-63L},
    {"one unit below 2^-32", 0xFFFFFFFFFFFFFFFFP-96L, 0xFFFFFFFFFFFFFFFFP-96L,
     0x8000000000000000P-63L},
    {"1e-300", 0xAB70FE17C79AC6CAP-1060L, 0xAB70FE17C79AC6CAP-1060L, 0x8000000000000000P-63L},
    {"2^-16000", 0x8000000000000000P-16063L, 0x8000000000000000P-16063L, 0x8000000000000000P-63L},
    {"one degree", 0x8EFA351294E9C8AEP-69L, 0x8EF8595C4EE8F2B0P-69L, 0xFFF604BFAD7C4DCFP-64L},
    {"63.43 degrees, the worked example's w", 0x8DB70C975DF22363P-63L, 0xE4F92E2DFF6EC9ABP-64L,
     0xE4F92E2DFF6EC9ADP-65L},
    {"179.9999 degrees", 0xC90FD35018F51E86P-62L, 0xEA410E747555D508P-83L,
     -0xFFFFFFFFFE534A02P-64L},
};

// One step is a unit in the last place of the expected value itself, so results near zero must be
// right relative to their own size. For "1 pi/2 rounded" the cosine is about -2.5e-20 and one step
// is 2^-129. A reduction that carried pi/2 only to the precision of x would give zero there, or a
// number with few correct bits, and fail, although the absolute error would look negligible.
TEST(SineAndCosine, HardArgumentsWithinOneUnitOfTheRoundedValue) {
  for (const HardCase& c : kHardCases) {
    SCOPED_TRACE(c.what);
    const SineCosine got = SineAndCosine(c.x);
    // The value is streamed as a double, which is enough to recognise it but does not show the
    // last bits; the step count in the failure gives the size of the error.
    EXPECT_LE(StepsApart(got.sine, c.sine), 1) << static_cast<double>(got.sine);
    EXPECT_LE(StepsApart(got.cosine, c.cosine), 1) << static_cast<double>(got.cosine);
  }
}

TEST(SineAndCosine, ExactlyZeroFrom2To63On) {
  constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
  // Starts with the limit itself and the next number above it, where a comparison with the wrong
  // strictness or a rounded constant would show, and goes on to magnitudes beyond the range of
  // double.
  const Extended cases[] = {0x1p63L, -0x1p63L, std::nextafter(0x1p63L, kInf),
                            1e300L,  -1e4000L, kInf};
  for (const Extended x : cases) {
    SCOPED_TRACE(static_cast<double>(x));
    const SineCosine got = SineAndCosine(x);
    EXPECT_EQ(got.sine, 0);
    EXPECT_EQ(got.cosine, 0);
  }
}

// For a small enough x the sine rounds to x and the cosine to 1. With x = 2^-40 the next term of
// the sine, x^3/6, is less than 2^-82 of x, and the cosine falls short of 1 by 2^-81, both far
// less than half a unit of a 64-bit significand. That is why equality is asked for here and not a
// number of steps.
TEST(SineAndCosine, TinyArgumentsKeepTheirSign) {
  for (const Extended x : {0.0L, -0.0L, 0x1p-40L, -0x1p-40L}) {
    SCOPED_TRACE(static_cast<double>(x));
    const SineCosine got = SineAndCosine(x);
    EXPECT_EQ(got.sine, x);
    // Needed beside the equality above, because -0.0 == 0.0 is true: a sine of +0 for the argument
    // -0 would pass without it.
    EXPECT_EQ(std::signbit(got.sine), std::signbit(x));
    EXPECT_EQ(got.cosine, 1);
  }
}

// A quick guard beside the mpmath comparison (sine_cosine_accuracy.py): glibc
// is within a unit too, so the two may be two units apart, never more.
TEST(SineAndCosine, WithinTwoUnitsOfGlibcEverywhere) {
  // An interval to draw from, with the text that names it in a failure.
  struct Range {
    const char* what;
    Extended low, high;
  };
  // The first interval reaches a little past a full turn on both sides. The other two meet at
  // kSineCosineReductionBound, so arguments on either side of that bound are tried. Uniform draws
  // from the wide intervals seldom land near zero, which leaves the small arguments to the first
  // interval and to the table.
  const Range ranges[] = {
      {"the angles of a design", -7, 7},
      {"up to the reduction bound", -kSineCosineReductionBound, kSineCosineReductionBound},
      {"beyond the bound", kSineCosineReductionBound, 0x1p40L}};
  // A fixed seed, so that a failing argument turns up again on the next run with the same library.
  // The generator is shared by all the ranges, so adding or reordering ranges changes the
  // arguments drawn for the later ones.
  std::mt19937_64 random(20261215);
  for (const Range& range : ranges) {
    SCOPED_TRACE(range.what);
    std::uniform_real_distribution<long double> pick(range.low, range.high);
    int worst = 0;
    for (int i = 0; i < 100000; ++i) {
      const Extended x = pick(random);
      const SineCosine got = SineAndCosine(x);
      // The worse of the two results counts, so one number per argument is enough to judge both.
      const int steps = std::max(StepsApart(got.sine, sinl(x)), StepsApart(got.cosine, cosl(x)));
      // Reports only when the difference grows. StepsApart never exceeds 3, so worst rises at most
      // three times, and only the rise to 3 breaks the limit: a range gives at most one failure,
      // for the first argument that is too far off, instead of up to 100000 of them.
      if (steps > worst) {
        worst = steps;
        EXPECT_LE(steps, 2) << "x = " << static_cast<double>(x);
      }
    }
  }
}

}  // namespace
}  // namespace firtree
