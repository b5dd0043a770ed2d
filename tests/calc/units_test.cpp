#include "calc/units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"

namespace firtree {
namespace {

// The first input of a quantity, or nullptr (stresses are no input).
const InputField* InputOf(Quantity quantity) {
  for (const InputField& field : kInputFields) {
    if (field.quantity == quantity) return &field;
  }
  return nullptr;
}

// A text read as a design reads its inputs (units accepted), or, for a
// quantity no input has, as an allowable reads it. NaN where it fails.
double ReadAs(Quantity quantity, const std::string& text, char mark = '.',
              std::string* message = nullptr) {
  const InputField* field = InputOf(quantity);
  if (field == nullptr) {
    try {
      return static_cast<double>(ParseValueWithUnit("ToothShear", quantity, text, mark));
    } catch (const EConvertError& e) {
      if (message != nullptr) *message = e.what();
      return std::nan("");
    }
  }
  RootInputs inputs{};
  const std::size_t index = IndexOf(*field);
  const std::string_view view = text;
  const DesignOutcome read = ReadDesignTexts(
      inputs, [&](std::size_t i) { return i == index ? &view : nullptr; }, mark, CalculationMode(),
      UnitReading::kAccepted);
  if (!read.Succeeded()) {
    if (message != nullptr) *message = FailureMessage(read, view, UnitReading::kAccepted, mark);
    return std::nan("");
  }
  return inputs.*field->member;
}

// The same number text with its exponent moved by n: "1.5E2", 3 -> "1.5E5".
std::string MoveExponent(const std::string& number, int n) {
  const std::size_t e = number.find_first_of("Ee");
  if (e == std::string::npos) return number + "E" + std::to_string(n);
  return number.substr(0, e) + "E" + std::to_string(std::stoi(number.substr(e + 1)) + n);
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Units, EveryUnitIsAPowerOfTenOnTheExponent) {
  // Edge classes: integers, fractions, exponents, more than 19 digits (the
  // general road), exponents that leave the short road once moved, halfway
  // cases of the double rounding, the smallest and largest magnitudes.
  const std::string fixed[] = {"150",
                               "0.15",
                               "1.5E2",
                               "-3",
                               "7e-5",
                               "12345678901234567890123",
                               "0.000123456789012345678",
                               "1E25",
                               "1E-26",
                               "5E300",
                               "1e-310",
                               "9007199254740993",
                               "2.5",
                               "0",
                               "-0",
                               ".5",
                               "5.",
                               "+42"};
  std::mt19937_64 random(20270101);
  for (const Unit& unit : kUnits) {
    SCOPED_TRACE(std::string(unit.text));
    std::vector<std::string> numbers(std::begin(fixed), std::end(fixed));
    for (int k = 0; k < 400; ++k) {
      std::string digits = std::to_string(random() % 10000000000000000000u);
      const std::size_t point = random() % (digits.size() + 1);
      digits.insert(point, ".");
      if (random() % 2 == 0) digits += "E" + std::to_string(static_cast<int>(random() % 80) - 40);
      numbers.push_back(digits);
    }
    for (const std::string& number : numbers) {
      const double expected = ReadAs(unit.quantity, MoveExponent(number, unit.powerOfTen));
      for (const std::string& text :
           {number + std::string(unit.text), number + " " + std::string(unit.text),
            " " + number + "  " + std::string(unit.text) + " "}) {
        SCOPED_TRACE(text);
        const double read = ReadAs(unit.quantity, text);
        EXPECT_TRUE(SameDouble(read, expected) || (std::isnan(read) && std::isnan(expected)))
            << read << " against " << expected;
      }
    }
  }
}

TEST(Units, SiUnitsReadAsThePlainNumber) {
  EXPECT_EQ(ReadAs(Quantity::kLength, "0.15 m"), 0.15);
  EXPECT_EQ(ReadAs(Quantity::kLength, "150mm"), ReadAs(Quantity::kLength, "0.15"));
  EXPECT_EQ(ReadAs(Quantity::kSpeed, "3000 rpm"), 3000);
  EXPECT_EQ(ReadAs(Quantity::kSpeed, "3000 1/min"), 3000);
  EXPECT_EQ(ReadAs(Quantity::kDensity, "7.85 g/cm3"), 7850);
  EXPECT_EQ(ReadAs(Quantity::kDensity, "7850 kg/m³"), 7850);
  EXPECT_EQ(ReadAs(Quantity::kStress, "89MPa"), 89e6);
  EXPECT_EQ(ReadAs(Quantity::kStress, "89 N/mm2"), 89e6);
  EXPECT_EQ(ReadAs(Quantity::kForce, "220 kN"), 220000);
  EXPECT_EQ(ReadAs(Quantity::kAngle, "30deg"), 30);
  EXPECT_EQ(ReadAs(Quantity::kLength, "0,15 m", ','), 0.15);
}

// An input's unit as help and reports show it is its quantity's SI unit,
// which reads as the plain number.
TEST(Units, EachInputsUnitIsItsQuantitysSiUnit) {
  for (const InputField& field : kInputFields) {
    SCOPED_TRACE(std::string(field.name));
    EXPECT_EQ(field.unit, QuantityOf(field.quantity).siUnit);
  }
  for (const QuantityField& quantity : kQuantities) {
    SCOPED_TRACE(std::string(quantity.name));
    EXPECT_EQ(&QuantityOf(quantity.quantity), &quantity);
    if (quantity.siUnit.empty()) continue;
    const Unit* unit = FindUnit(quantity.quantity, quantity.siUnit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->powerOfTen, 0);
  }
}

TEST(Units, AUnitOfAnotherQuantityNamesBoth) {
  struct Case {
    Quantity quantity;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {Quantity::kLength, "150 MPa", "B2: \"MPa\" is no unit of a length (m, cm, mm)"},
      {Quantity::kForce, "3mm", "Cl: \"mm\" is no unit of a force (N, kN, MN)"},
      {Quantity::kCount, "92mm", "Zl: \"mm\" is no unit of a count, which takes none"},
      {Quantity::kSpeed, "3000 deg", "n: \"deg\" is no unit of a speed (1/min, rpm)"},
      {Quantity::kDensity, "7850 N",
       "Rho: \"N\" is no unit of a density (kg/m3, kg/m³, g/cm3, g/cm³)"},
      {Quantity::kAngle, "30 m", "Alpha: \"m\" is no unit of an angle (deg)"},
      {Quantity::kStress, "89 kN",
       "ToothShear: \"kN\" is no unit of a stress (Pa, kPa, MPa, GPa, N/mm2, N/mm²)"},
      // No unit at all, or no number before it: the text is no number.
      {Quantity::kLength, "150mmm", "'150mmm' is not a valid floating point value"},
      {Quantity::kLength, "150 x", "'150 x' is not a valid floating point value"},
      {Quantity::kLength, "mm", "'mm' is not a valid floating point value"},
      {Quantity::kLength, "1,5 MPa", "'1,5 MPa' is not a valid floating point value"},
      {Quantity::kLength, "150 MM", "'150 MM' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string message;
    EXPECT_TRUE(std::isnan(ReadAs(c.quantity, c.text, '.', &message)));
    EXPECT_EQ(message, c.message);
  }
  // The message of the reading itself, with the default mark.
  RootInputs inputs{};
  const std::string_view text = "150 MPa";
  const std::size_t b2 = IndexOf(*FindInputField("B2"));
  const DesignOutcome read = ReadDesignTexts(
      inputs, [&](std::size_t i) { return i == b2 ? &text : nullptr; }, '.', CalculationMode(),
      UnitReading::kAccepted);
  EXPECT_EQ(FailureMessage(read, text, UnitReading::kAccepted), cases[0].message);
}

TEST(Units, TheWindowsReadingTakesNoUnit) {
  RootInputs inputs{};
  const std::string_view text = "150mm";
  const DesignOutcome read = ReadDesignTexts(
      inputs, [&](std::size_t i) { return i == 8 ? &text : nullptr; }, '.', CalculationMode(),
      UnitReading::kNone);
  EXPECT_EQ(read.failure, FailureKind::kConvertError);
  EXPECT_EQ(FailureMessage(read, text), "'150mm' is not a valid floating point value");
}

TEST(Units, AnOverflowWithAUnitIsAnOverflow) {
  RootInputs inputs{};
  const std::string_view text = "1E306 MN";
  const std::size_t cl = IndexOf(*FindInputField("Cl"));
  const DesignOutcome read = ReadDesignTexts(
      inputs, [&](std::size_t i) { return i == cl ? &text : nullptr; }, '.', CalculationMode(),
      UnitReading::kAccepted);
  EXPECT_EQ(read.failure, FailureKind::kOverflow);
}

// Output in a unit moves the mark of the same 15 digits.
TEST(Units, OutputInAUnitMovesTheMarkOfTheSameDigits) {
  struct Case {
    double value;
    int powerOfTen;
    const char* text;
  };
  const Case cases[] = {
      {61515612.5870101, 6, "61.5156125870101"},
      {61515612.5870101, 3, "61515.6125870101"},
      {61515612.5870101, 9, "0.0615156125870101"},
      {0.0314400521563371, -3, "31.4400521563371"},
      {0.0314400521563371, -2, "3.14400521563371"},
      {-2.5e-4, 6, "-2.5E-10"},
      {123456789012345678.0, 6, "123456789012.346"},
      {9.99999999999999e20, 6, "999999999999999"},
      {9.99999999999999e21, 6, "9.99999999999999E15"},
      {0, 6, "0"},
      {1e-300, 9, "1E-309"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatResultValue(c.value, '.', c.powerOfTen), c.text);
  }
  // Over many values: the digits are the SI text's.
  std::mt19937_64 random(7);
  auto digitsOf = [](std::string text) {
    if (const std::size_t e = text.find('E'); e != std::string::npos) text.resize(e);
    std::string digits;
    for (char ch : text) {
      if (ch >= '0' && ch <= '9' && !(digits.empty() && ch == '0')) digits += ch;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits;
  };
  for (int k = 0; k < 20000; ++k) {
    double value;
    const std::uint64_t bits = random() >> 2 | 0x3000000000000000u;
    std::memcpy(&value, &bits, sizeof value);
    for (int power : {-3, -2, 3, 6, 9}) {
      ASSERT_EQ(digitsOf(FormatResultValue(value, '.', power)),
                digitsOf(FormatResultValue(value, '.')))
          << value << " in 10^" << power;
    }
  }
}

TEST(Units, SplitFindsTheLongestUnitAWordEndsWith) {
  struct Case {
    const char* text;
    const char* number;
    const char* unit;  // "" for none
  };
  const Case cases[] = {
      {"150mm", "150", "mm"},     {"150 mm ", "150", "mm"},       {"89kPa", "89", "kPa"},
      {"3000rpm", "3000", "rpm"}, {"30001/min", "3000", "1/min"}, {"150mmm", "150mmm", ""},
      {"0.15", "0.15", ""},       {"1E5 N/mm2", "1E5", "N/mm2"},  {"7.85g/cm³", "7.85", "g/cm³"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UnitSplit split = SplitUnit(c.text);
    EXPECT_EQ(split.number, c.number);
    EXPECT_EQ(split.unit == nullptr ? std::string_view() : split.unit->text, c.unit);
  }
}

}  // namespace
}  // namespace firtree
