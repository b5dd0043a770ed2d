#include "analysis/design_batch.h"

#include <fpu_control.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "calc/errors.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

std::vector<RootInputs> MixedDesigns(std::size_t count) {
  std::vector<RootInputs> designs(count, DefaultRootInputs());
  for (std::size_t i = 0; i < count; ++i) {
    RootInputs& d = designs[i];
    d.B2 = 0.1 + 0.001 * static_cast<double>(i % 97);
    d.n = 3000 + static_cast<double>(i % 13);
    switch (i % 7) {
      case 3: d.e1 = 0; break;                 // step 11 stores 0, step 29 divides by it
      case 5: d.B2 = 0; d.Cl = 0; d.Cb = 0; d.Cp = 0; d.Rho = 0; break;  // 0 / 0
      case 6: d.Pu = 1e308; d.Ll = 1e10; break;  // overflow
      default: break;
    }
  }
  return designs;
}

bool SameBits(const RootStresses& a, const RootStresses& b) {
  for (const ResultField& f : kResultFields) {
    if (std::bit_cast<std::uint64_t>(a.*f.member) != std::bit_cast<std::uint64_t>(b.*f.member))
      return false;
  }
  return true;
}

TEST(CalculateDesign, AgreesWithTheThrowingCalculation) {
  for (const RootInputs& design : MixedDesigns(21)) {
    const DesignOutcome outcome = CalculateDesign(design);
    CalculationRecord record;
    try {
      const RootStresses expected = CalculateRootStresses(design, &record);
      ASSERT_TRUE(outcome.Succeeded());
      EXPECT_TRUE(SameBits(outcome.stresses, expected));
    } catch (const EMathError& failure) {
      ASSERT_FALSE(outcome.Succeeded());
      EXPECT_EQ(FailureClassName(outcome.failure), failure.ClassName());
      EXPECT_EQ(CalculationFailureMessage(outcome.failure), failure.Message());
      EXPECT_EQ(outcome.failedStep, record.completedSteps + 1);
    }
  }
}

TEST(CalculateDesign, NamesEachFailureAndItsStep) {
  struct Case {
    const char* what;
    void (*change)(RootInputs&);
    Failure failure;
    int step;
  };
  const Case cases[] = {
      {"e1 = 0 gives a zero tooth modulus", [](RootInputs& d) { d.e1 = 0; }, Failure::kZeroDivide, 29},
      {"B2 = 0 with no force", [](RootInputs& d) { d.B2 = 0; d.Cl = d.Cb = d.Cp = d.Rho = 0; },
       Failure::kInvalidOp, 7},
      {"a huge steam force", [](RootInputs& d) { d.Pu = 1e308; d.Ll = 1e10; }, Failure::kOverflow, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RootInputs design = DefaultRootInputs();
    c.change(design);
    const DesignOutcome outcome = CalculateDesign(design);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.failedStep, c.step);
    EXPECT_EQ(outcome.failedInput, -1);
  }
}

TEST(CalculateMany, GivesTheSameOutcomesOnAnyNumberOfThreads) {
  const std::vector<RootInputs> designs = MixedDesigns(1001);
  std::vector<DesignOutcome> expected(designs.size());
  for (std::size_t i = 0; i < designs.size(); ++i) expected[i] = CalculateDesign(designs[i]);
  for (unsigned jobs : {1u, 2u, 3u, 8u, 0u}) {
    SCOPED_TRACE(jobs);
    std::vector<DesignOutcome> outcomes(designs.size());
    CalculateMany(designs, outcomes, jobs);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      ASSERT_EQ(outcomes[i].failure, expected[i].failure) << "design " << i;
      ASSERT_EQ(outcomes[i].failedStep, expected[i].failedStep) << "design " << i;
      if (expected[i].Succeeded()) {
        ASSERT_TRUE(SameBits(outcomes[i].stresses, expected[i].stresses)) << "design " << i;
      }
    }
  }
}

TEST(CalculateMany, TakesEmptyAndMismatchedSpans) {
  std::vector<RootInputs> none;
  std::vector<DesignOutcome> noOutcomes;
  EXPECT_NO_THROW(CalculateMany(none, noOutcomes, 4));
  std::vector<RootInputs> two(2, DefaultRootInputs());
  std::vector<DesignOutcome> one(1);
  EXPECT_THROW(CalculateMany(two, one, 1), std::invalid_argument);
}

TEST(CalculateMany, LeavesTheCallersModeAsItWas) {
  fpu_control_t before;
  _FPU_GETCW(before);
  // A caller that rounds upwards at double precision.
  fpu_control_t odd = (before & ~(_FPU_RC_ZERO | _FPU_EXTENDED)) | _FPU_RC_UP | _FPU_DOUBLE;
  _FPU_SETCW(odd);
  std::vector<RootInputs> designs(4, DefaultRootInputs());
  std::vector<DesignOutcome> outcomes(designs.size());
  CalculateMany(designs, outcomes, 2);
  const DesignOutcome single = CalculateDesign(designs[0]);
  fpu_control_t after;
  _FPU_GETCW(after);
  _FPU_SETCW(before);
  EXPECT_EQ(after, odd);
  _FPU_SETCW(before);
  const DesignOutcome reference = CalculateDesign(designs[0]);
  EXPECT_TRUE(SameBits(single.stresses, reference.stresses));
  for (const DesignOutcome& o : outcomes) EXPECT_TRUE(SameBits(o.stresses, reference.stresses));
}

TEST(ResolveJobs, TakesAPositiveCountAsItIs) {
  EXPECT_EQ(ResolveJobs(3), 3u);
  EXPECT_GE(ResolveJobs(0), 1u);
}

}  // namespace
}  // namespace firtree::analysis
