// --allow NAME=TEXT read into the allowables: the number read like a typed
// input with the decimal mark (and a unit of a stress), the name a stress's
// group, each given once.
#include "cli/allowable_option.h"

#include <cstddef>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;

struct AddCase {
  const char* argument;
  char mark;
  const char* problem;  // "" when accepted
  std::size_t result;
  double value;
};

TEST(AddAllowable, ReadsPositivePascalsLikeATypedInput) {
  const AddCase cases[] = {
      {"section=8e7", '.', "", 2, 8e7},
      {"tooth-bending= 1.5E8 ", '.', "", 3, 1.5e8},
      {"pair-crushing=1,5e8", ',', "", 8, 1.5e8},
      {"tooth-shear=5e-324", '.', "", 4, 5e-324},
      {"section=0", '.', "must be a positive number of pascals, got \"0\"", 0, 0},
      {"section=-0", '.', "must be a positive number", 0, 0},
      {"section=-1e8", '.', "must be a positive number", 0, 0},
      {"section=1e-400", '.', "must be a positive number", 0, 0},
      {"section=1e400", '.', "allowable \"section\": Floating point overflow", 0, 0},
      {"section=abc", '.', "allowable \"section\": 'abc' is not a valid floating point value", 0,
       0},
      {"section=", '.', "is not a valid floating point value", 0, 0},
      {"section=1,5e8", '.', "'1,5e8' is not a valid", 0, 0},
      {"bending=1e8", '.', "unknown allowable group \"bending\" (groups: section, tooth-bending", 0,
       0},
      {"section", '.', "expected GROUP=TEXT for --allow", 0, 0},
      // A unit of a stress is a power of ten on the exponent: "89MPa" is "89E6".
      {"section=89MPa", '.', "", 2, 89e6},
      {"ToothShear=120 N/mm2", '.', "", 4, 120e6},
      {"tooth-bending=0,15GPa", ',', "", 3, 0.15e9},
      {"pair-crushing=150000kPa", '.', "", 8, 150e6},
      {"section=8e7 Pa", '.', "", 2, 8e7},
      {"ToothShear=120mm", '.',
       "ToothShear: \"mm\" is no unit of a stress (Pa, kPa, MPa, GPa, N/mm2, N/mm²)", 0, 0},
      {"section=1 kN", '.', "section: \"kN\" is no unit of a stress", 0, 0},
      {"section=MPa", '.', "allowable \"section\": 'MPa' is not a valid floating point value", 0,
       0},
      {"section=1e400MPa", '.', "allowable \"section\": Floating point overflow", 0, 0},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.argument);
    analysis::Allowables allowables{};
    const std::string problem = AddAllowable(c.argument, c.mark, allowables);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
      ASSERT_TRUE(allowables[c.result].has_value());
      EXPECT_EQ(*allowables[c.result], c.value);
    } else {
      EXPECT_THAT(problem, HasSubstr(c.problem));
      EXPECT_FALSE(analysis::AnyAllowable(allowables));
    }
  }
  analysis::Allowables twice{};
  EXPECT_EQ(AddAllowable("section=1e8", '.', twice), "");
  EXPECT_EQ(AddAllowable("section=2e8", '.', twice),
            "allowable \"section\" is given more than once");
}

}  // namespace
}  // namespace firtree::cli
