#include "calc/root_stresses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "calc/calculation_steps.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"

namespace firtree {
namespace {

// The inputs of the default texts, each the double nearest to its decimal
// value; built with strtod so these tests depend on the calculation alone.
RootInputs Defaults() {
  RootInputs in{};
  for (const InputField& f : kInputFields) {
    in.*f.member = std::strtod(std::string(f.defaultText).c_str(), nullptr);
  }
  return in;
}

double D(const char* text) { return std::strtod(text, nullptr); }
Extended X(const char* text) { return std::strtold(text, nullptr); }

TEST(WorkedExample, NineStressesAreTheExactDoubles) {
  const RootStresses s = CalculateRootStresses(Defaults());
  EXPECT_EQ(s.SectionTension, D("61515612.587010100"));
  EXPECT_EQ(s.SectionBending, D("19400000.000000000"));
  EXPECT_EQ(s.SectionTotal, D("80915612.587010100"));
  EXPECT_EQ(s.ToothBending, D("95682507.510441646"));
  EXPECT_EQ(s.ToothShear, D("31696068.740518972"));
  EXPECT_EQ(s.ToothCrushing, D("42667784.843006313"));
  EXPECT_EQ(s.FirstPairBending, D("191365015.02088329"));
  EXPECT_EQ(s.FirstPairShear, D("25356854.992415179"));
  EXPECT_EQ(s.FirstPairCrushing, D("34134227.874405049"));
}

TEST(WorkedExample, IntermediateCheckpoints) {
  CalculationRecord record;
  const RootStresses s = CalculateRootStresses(Defaults(), &record);
  EXPECT_EQ(record.completedSteps, kCalculationSteps);
  EXPECT_EQ(record.stresses.ToothCrushing, s.ToothCrushing);

  const RootIntermediates& q = record.intermediates;
  struct Checkpoint {
    const char* name;
    double actual;
    const char* expected;
  };
  const Checkpoint doubles[] = {
      {"AngularSpeed", q.AngularSpeed, "314.15926535897933"},
      {"RotationFactor", q.RotationFactor, "774763945.48551464"},
      {"CentreRadius", q.CentreRadius, "0.59499999999999997"},
      {"UpperArea", q.UpperArea, "0.0016500000000000000"},
      {"UpperForce", q.UpperForce, "114093.67552206058"},
      {"SectionForce", q.SectionForce, "369093.67552206060"},
      {"SectionModulus", q.SectionModulus, "4.0000000000000003e-5"},
      {"ToothModulus", q.ToothModulus, "2.5000000000000002e-6"},
      {"BearingWidth", q.BearingWidth, "0.0065000000000000006"},
      {"BendingArm", q.BendingArm, "0.0057499999999999999"},
      {"ThicknessDifference", q.ThicknessDifference, "0.0050000000000000001"},
      {"ToothAngleTangent", q.ToothAngleTangent, "2"},
      {"ShearOffset", q.ShearOffset, "0.0012500000000000000"},
      {"ShearWidth", q.ShearWidth, "0.0087500000000000008"},
      {"ToothArea", q.ToothArea, "7.5000000000000007e-5"},
      {"ToothedLength", q.ToothedLength, "0.045999999999999999"},
      {"HalfAngleTangent", q.HalfAngleTangent, "0.26794919243112270"},
      {"BaseWidth", q.BaseWidth, "0.016188647850568092"},
      {"RootArea", q.RootArea, "0.0035483035203718858"},
      {"RootForce", q.RootForce, "66468.539577159434"},
      {"TeethForce", q.TeethForce, "321468.53957715945"},
      {"ToothForce", q.ToothForce, "41601.090221931154"},
      {"ToothMoment", q.ToothMoment, "239.20626877610414"},
  };
  for (const Checkpoint& c : doubles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, D(c.expected));
  }
  // The two quantities kept in extended, given to 21 digits: equal to within
  // one unit in the last place of extended, the freedom left to the last bits
  // of arctangent and cosine.
  const Extended angle = X("63.4349488229220106437");
  const Extended height = X("0.0444325880092971404403");
  EXPECT_NEAR(static_cast<double>((q.ToothAngle - angle) / angle), 0.0, 0x1p-63);
  EXPECT_NEAR(static_cast<double>((q.ToothedHeight - height) / height), 0.0, 0x1p-63);
}

// A quantity that only an extended evaluation gets right: in double precision
// ToothCrushing comes out one unit in the last place lower.
TEST(WorkedExample, ExtendedPrecisionDiffersFromDoubleEvaluation) {
  EXPECT_NE(CalculateRootStresses(Defaults()).ToothCrushing, D("42667784.843006305"));
}

struct Variation {
  const char* name;
  void (*change)(RootInputs&);
};

// The nine display texts of a design, as the window shows them.
std::vector<std::string> Texts(const RootStresses& s) {
  std::vector<std::string> texts;
  for (const ResultField& f : kResultFields) texts.push_back(FormatResultValue(s.*f.member, '.'));
  return texts;
}

struct FurtherCase {
  Variation variation;
  std::vector<std::string> texts;  // empty entries are not compared
};

class FurtherCases : public testing::TestWithParam<FurtherCase> {};

TEST_P(FurtherCases, GiveTheKnownStresses) {
  const FurtherCase& c = GetParam();
  RootInputs in = Defaults();
  c.variation.change(in);
  const std::vector<std::string> actual = Texts(CalculateRootStresses(in));
  for (size_t i = 0; i < c.texts.size(); ++i) {
    SCOPED_TRACE(kResultFields[i].name);
    if (!c.texts[i].empty()) {
      EXPECT_EQ(actual[i], c.texts[i]);
    }
  }
}

const std::vector<std::string> kNoRotation = {
    "42500000", "19400000", "61900000", "75898684.9763142", "25142421.5242449",
    "33845567.4364835", "151797369.952628", "20113937.2193959", "27076453.9491868"};

INSTANTIATE_TEST_SUITE_P(
    OtherInputs, FurtherCases,
    testing::Values(
        FurtherCase{{"n_0", [](RootInputs& i) { i.n = 0; }}, kNoRotation},
        FurtherCase{{"Rho_0", [](RootInputs& i) { i.Rho = 0; }}, kNoRotation},
        FurtherCase{{"Pu_0", [](RootInputs& i) { i.Pu = 0; }},
                    {"61515612.5870101", "0", "61515612.5870101", "95682507.5104416",
                     "31696068.740519", "42667784.8430063", "191365015.020883",
                     "25356854.9924152", "34134227.874405"}},
        FurtherCase{{"Alpha_0", [](RootInputs& i) { i.Alpha = 0; }},
                    {"", "", "", "95608839.3005969"}},
        FurtherCase{{"Nz_1", [](RootInputs& i) { i.Nz = 1; }},
                    {"", "", "", "352913359.831627", "", "", "176456679.915814"}}),
    [](const testing::TestParamInfo<FurtherCase>& info) { return info.param.variation.name; });

TEST(FurtherCases, AlphaZeroLeavesTheBaseWidthAtA) {
  RootInputs in = Defaults();
  in.Alpha = 0;
  CalculationRecord record;
  CalculateRootStresses(in, &record);
  EXPECT_EQ(record.intermediates.HalfAngleTangent, 0.0);
  EXPECT_EQ(record.intermediates.BaseWidth, in.a);
}

TEST(FurtherCases, NzOneMakesTheToothedLengthE1) {
  RootInputs in = Defaults();
  in.Nz = 1;
  CalculationRecord record;
  CalculateRootStresses(in, &record);
  EXPECT_EQ(record.intermediates.ToothedLength, in.e1);
}

// At 180 degrees the cosine of the half angle is tiny but not zero: no
// failure, and the tooth stresses come out finite and enormous.
TEST(FurtherCases, Alpha180IsNoFailure) {
  RootInputs in = Defaults();
  in.Alpha = 180;
  const RootStresses s = CalculateRootStresses(in);
  EXPECT_TRUE(std::isfinite(s.ToothBending));
  EXPECT_GT(std::fabs(s.ToothBending), 1e20);
}

struct FailureCase {
  Variation variation;
  const char* failureClass;  // "EZeroDivide", "EInvalidOp", "EOverflow"
  const char* message;
  int failingStep;
};

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, FailAtTheFirstFaultingStep) {
  const FailureCase& c = GetParam();
  RootInputs in = Defaults();
  c.variation.change(in);
  CalculationRecord record;
  try {
    CalculateRootStresses(in, &record);
    FAIL() << "no failure";
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.ClassName(), c.failureClass);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(record.completedSteps + 1, c.failingStep);
    // Reports name the divisor of a failing division from the step table.
    if (std::string(c.failureClass) != "EOverflow") {
      EXPECT_FALSE(kCalculationStepTable.at(c.failingStep - 1).divisor.empty());
    }
  }
}

constexpr const char* kZeroDivide = "Floating point division by zero";
constexpr const char* kInvalid = "Invalid floating point operation";
constexpr const char* kOverflow = "Floating point overflow";

INSTANTIATE_TEST_SUITE_P(
    Divisors, Failures,
    testing::Values(
        FailureCase{{"B2_0", [](RootInputs& i) { i.B2 = 0; }}, "EZeroDivide", kZeroDivide, 7},
        FailureCase{{"a_0", [](RootInputs& i) { i.a = 0; }}, "EZeroDivide", kZeroDivide, 7},
        FailureCase{{"B2_0_and_no_force",
                     [](RootInputs& i) { i.B2 = 0; i.Cl = i.Cb = i.Cp = 0; }},
                    "EInvalidOp", kInvalid, 7},
        // B2 x a x a / 6 underflows to zero only at step 9.
        FailureCase{{"SectionModulus_underflows",
                     [](RootInputs& i) { i.B2 = 1e-200; i.a = 1e-70; }},
                    "EZeroDivide", kZeroDivide, 9},
        FailureCase{{"e2_equals_e1", [](RootInputs& i) { i.e2 = 0.01; }}, "EZeroDivide",
                    kZeroDivide, 15},
        FailureCase{{"e2_equals_e1_and_d_0",
                     [](RootInputs& i) { i.e2 = 0.01; i.d = 0; }},
                    "EInvalidOp", kInvalid, 15},
        FailureCase{{"d_0", [](RootInputs& i) { i.d = 0; }}, "EZeroDivide", kZeroDivide, 17},
        FailureCase{{"Alpha_1e22", [](RootInputs& i) { i.Alpha = 1e22; }}, "EInvalidOp",
                    kInvalid, 22},
        FailureCase{{"Alpha_minus_1e22", [](RootInputs& i) { i.Alpha = -1e22; }}, "EInvalidOp",
                    kInvalid, 22},
        FailureCase{{"Zl_0", [](RootInputs& i) { i.Zl = 0; }}, "EZeroDivide", kZeroDivide, 25},
        FailureCase{{"Nz_0", [](RootInputs& i) { i.Nz = 0; }}, "EZeroDivide", kZeroDivide, 27},
        FailureCase{{"e1_0", [](RootInputs& i) { i.e1 = 0; }}, "EZeroDivide", kZeroDivide, 29},
        // ShearOffset = (Gap + R) / 2 = 0.00125 with the default angle.
        FailureCase{{"ShearWidth_0", [](RootInputs& i) { i.e1 = 0.00125; i.e2 = 0.00125 - 0.005; }},
                    "EZeroDivide", kZeroDivide, 30},
        // d equal to R + r + Gap: the bearing width is exactly zero.
        FailureCase{{"d_0_0035", [](RootInputs& i) { i.d = 0.0035; }}, "EZeroDivide",
                    kZeroDivide, 31}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.variation.name; });

INSTANTIATE_TEST_SUITE_P(
    Overflows, Failures,
    testing::Values(
        FailureCase{{"Rho_1e305", [](RootInputs& i) { i.Rho = 1e305; }}, "EOverflow", kOverflow, 2},
        FailureCase{{"CentreRadius", [](RootInputs& i) { i.Rk = 1e308; i.L1 = -1e308; }}, "EOverflow",
                    kOverflow, 3},
        FailureCase{{"forces_sum", [](RootInputs& i) { i.Cl = i.Cb = 1e308; }}, "EOverflow",
                    kOverflow, 6},
        FailureCase{{"tooth_bending", [](RootInputs& i) { i.e1 = 1e-160; i.e2 = -0.005; }},
                    "EOverflow", kOverflow, 29}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.variation.name; });

TEST(Inputs, NoSignOrRangeChecks) {
  // Negative and subnormal inputs go through the same steps without failure.
  RootInputs in = Defaults();
  in.Pu = -1940;
  in.Gap = 4.9406564584124654e-324;
  const RootStresses s = CalculateRootStresses(in);
  EXPECT_EQ(s.SectionBending, -19400000.0);
  EXPECT_EQ(s.SectionTotal, s.SectionTension - 19400000.0);
}

TEST(Record, StopsAtTheFailureWithEarlierQuantitiesKept) {
  RootInputs in = Defaults();
  in.e1 = 0;
  CalculationRecord record;
  EXPECT_THROW(CalculateRootStresses(in, &record), EZeroDivide);
  EXPECT_EQ(record.completedSteps, 28);
  EXPECT_EQ(record.intermediates.ToothModulus, 0.0);
  EXPECT_NE(record.intermediates.ToothMoment, 0.0);
  EXPECT_EQ(record.stresses.ToothBending, 0.0);
}

TEST(Record, IsResetByEachCalculation) {
  CalculationRecord record;
  CalculateRootStresses(Defaults(), &record);
  RootInputs in = Defaults();
  in.Rho = 1e305;
  EXPECT_THROW(CalculateRootStresses(in, &record), EOverflow);
  EXPECT_EQ(record.completedSteps, 1);
  EXPECT_EQ(record.intermediates.UpperArea, 0.0);
}

TEST(StepTable, ValuesFollowTheRecord) {
  CalculationRecord record;
  const RootStresses s = CalculateRootStresses(Defaults(), &record);
  for (const CalculationStep& step : kCalculationStepTable) {
    SCOPED_TRACE(step.number);
    EXPECT_EQ(&step - kCalculationStepTable.data() + 1, step.number);
    EXPECT_NE(StepValue(record, step.number), 0.0L);
    if (step.stress) {
      const ResultField* field = FindResultField(step.quantity);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(static_cast<double>(StepValue(record, step.number)), s.*field->member);
    }
  }
  EXPECT_EQ(StepValue(record, 15), record.intermediates.ToothAngle);
  EXPECT_EQ(StepValue(record, 28), record.intermediates.ToothMoment);
}

TEST(StoreAsDouble, RoundsAndDetectsOverflow) {
  const Extended largest = std::numeric_limits<double>::max();
  // Beyond the largest double but below the rounding boundary: the largest double.
  EXPECT_EQ(StoreAsDouble(largest * (1 + 0x1p-55L)), std::numeric_limits<double>::max());
  EXPECT_THROW(StoreAsDouble(largest * 2), EOverflow);
  EXPECT_THROW(StoreAsDouble(-largest * 2), EOverflow);
  EXPECT_EQ(StoreAsDouble(1e-400L), 0.0);
  EXPECT_EQ(StoreAsDouble(0.15L), 0.15);
}

}  // namespace
}  // namespace firtree
