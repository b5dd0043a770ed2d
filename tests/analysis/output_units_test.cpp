// The units of the output: the list that chooses them, and a value in a unit.
#include "analysis/units.h"

#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/study_output.h"

namespace firtree::analysis {
namespace {

using ::testing::HasSubstr;

TEST(ParseOutputUnitsTest, EachUnitChoosesItsQuantity) {
  const OutputUnits units = ParseOutputUnits(" mm , MPa,kN,g/cm³");
  EXPECT_EQ(units.UnitText(Quantity::kLength), "mm");
  EXPECT_EQ(units.PowerOfTen(Quantity::kLength), -3);
  EXPECT_EQ(units.PowerOfTen(Quantity::kStress), 6);
  EXPECT_EQ(units.PowerOfTen(Quantity::kForce), 3);
  EXPECT_EQ(units.PowerOfTen(Quantity::kDensity), 3);
  EXPECT_EQ(units.UnitText(Quantity::kDensity), "g/cm³");
  // The others stay in SI units.
  EXPECT_EQ(units.Chosen(Quantity::kSpeed), nullptr);
  EXPECT_EQ(units.UnitText(Quantity::kSpeed), "1/min");
  EXPECT_EQ(units.PowerOfTen(Quantity::kAngle), 0);
  EXPECT_EQ(units.UnitText(Quantity::kCount), "");
  EXPECT_TRUE(units.AnyChosen());
  EXPECT_FALSE(units.IsSi());
}

TEST(ParseOutputUnitsTest, SiUnitsAndNoneAreSi) {
  EXPECT_FALSE(OutputUnits().AnyChosen());
  EXPECT_TRUE(OutputUnits().IsSi());
  const OutputUnits si = ParseOutputUnits("m,N,kg/m3,rpm,deg,Pa");
  EXPECT_TRUE(si.AnyChosen());
  EXPECT_TRUE(si.IsSi());
  EXPECT_EQ(si.UnitText(Quantity::kSpeed), "rpm");
  EXPECT_FALSE(ParseOutputUnits("N/mm2").IsSi());
}

TEST(ParseOutputUnitsTest, ErrorsNameTheItem) {
  struct Case {
    const char* list;
    const char* message;
  };
  const std::string all = "; a unit is one of " + OutputUnitList();
  for (const Case& c : {
           Case{"", "item 1 is empty"},
           Case{" ", "item 1 is empty"},
           Case{"mm,", "item 2 is empty"},
           Case{"mm,,MPa", "item 2 is empty"},
           Case{"furlong", "\"furlong\" is no unit"},
           Case{"mpa", "\"mpa\" is no unit"},        // units are case-sensitive
           Case{"mm MPa", "\"mm MPa\" is no unit"},  // separated by commas only
           Case{"mm,cm", "\"cm\": a second unit of a length (after \"mm\")"},
           Case{"MPa,N/mm2", "\"N/mm2\": a second unit of a stress (after \"MPa\")"},
           Case{"m,m", "\"m\": a second unit of a length (after \"m\")"},
       }) {
    SCOPED_TRACE(c.list);
    try {
      ParseOutputUnits(c.list);
      ADD_FAILURE() << "no error";
    } catch (const OutputUnitsError& error) {
      const std::string what = error.what();
      EXPECT_THAT(what, HasSubstr(c.message));
      // An empty item and an unknown unit list every unit.
      if (std::string(c.message).find("second") == std::string::npos) {
        EXPECT_THAT(what, HasSubstr(all));
      }
    }
  }
}

TEST(ValueInUnitTest, IsOneCorrectlyRoundedOperation) {
  for (const double x : {61515612.587010104, 19400000.0, 0.15, 1e-300, -3.7e12}) {
    EXPECT_EQ(ValueInUnit(x, 0), x);
    EXPECT_EQ(ValueInUnit(x, 6), x / 1e6);
    EXPECT_EQ(ValueInUnit(x, 3), x / 1e3);
    EXPECT_EQ(ValueInUnit(x, 9), x / 1e9);
    EXPECT_EQ(ValueInUnit(x, -3), x * 1e3);
    EXPECT_EQ(ValueInUnit(x, -2), x * 1e2);
  }
}

TEST(QuantitiesInTest, FindsTheQuantitiesOfNestedNumbers) {
  Output study = Output::Object();
  study.Add("count", 3);
  study.Add("plain", 0.5);
  Output& list = study.Add("list", Output::List());
  list.Append(Output::Pair(0.1, 0.2, Quantity::kLength));
  study.Add("nominal", StressesOutput(RootStresses{}));
  const auto in = QuantitiesIn(study);
  EXPECT_TRUE(in[static_cast<std::size_t>(Quantity::kLength)]);
  EXPECT_TRUE(in[static_cast<std::size_t>(Quantity::kStress)]);
  EXPECT_FALSE(in[static_cast<std::size_t>(Quantity::kForce)]);
  EXPECT_FALSE(in[static_cast<std::size_t>(Quantity::kCount)]);
  EXPECT_EQ(QuantityKey(Quantity::kLength), "length");
  EXPECT_EQ(QuantityKey(Quantity::kStress), "stress");
}

}  // namespace
}  // namespace firtree::analysis
