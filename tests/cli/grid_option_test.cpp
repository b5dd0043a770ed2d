// --grid of --optimize and --solve, run as a user runs them: answers on the
// grid, shown to its digits, that hold when typed back; what the JSON and CSV
// add; usage errors.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/fields.h"
#include "firtree_calc_fixture.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks the command line's grid option by running firtree-calc and comparing its status, standard
// output and standard error with expected values. The tests build argument lists from shared
// pieces and pass them through a helper that fixes the decimal mark. An optimisation's answer is
// fed back as a plain design, so rounding to the grid is checked against the program's own
// evaluation and not only against stored digits. Solved ranges, studies without a usable grid
// point and refused entries are compared with literal texts. Across these runs status 0 means an
// answer, 3 that no grid point holds and 2 a usage error.
class GridOptionTest : public FirtreeCalcTest {
 protected:
  // The mark goes in front of the caller's arguments, so expected texts can be written with a
  // point. A run that needs the comma calls Run directly and thus gives the option once.
  RunResult Calc(std::vector<std::string> args) {
    args.insert(args.begin(), {"--decimal-mark", "."});
    return Run(args);
  }
};

// Flag and value are separate elements, as the program receives them. The study and the design
// typed back share this list, so both are judged against the same limits.
const std::vector<std::string> kAllowables = {
    "--allow", "section=89e6", "--allow", "tooth-bending=105e6", "--allow", "tooth-crushing=47e6"};

// The first list is taken by value: the copy grows, and a named study passed here stays unchanged
// for the next call.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The optimum's texts, typed back as one design, give the study's stresses
// exactly and keep every allowable (status 0, not 3).
TEST_F(GridOptionTest, TheOptimumOnTheGridHoldsWhenTypedBack) {
  struct Case {
    const char* what;
    std::vector<std::string> grid;
    std::vector<std::pair<std::string, std::string>> texts;  // gridded inputs' texts
  };
  // Steps are read in their own units but answers are in metres: 0.01 mm is 1E-5, so a = 0.03145
  // is 3145 steps. A step of 0.5 mm is 0.0005, hence four decimals, and B2 keeps its closing zero
  // in 0.1950 (390 steps).
  const Case cases[] = {
      {"a to 0.01 mm", {"--grid", "a=0.01mm"}, {{"a", "0.03145"}}},
      {"four dimensions",
       {"--grid", "B2=0.5mm", "--grid", "a=0.01 mm", "--grid", "e1=1E-5", "--grid", "d=0.001cm"},
       {{"B2", "0.1950"}, {"a", "0.03145"}, {"e1", "0.00914"}, {"d", "0.00928"}}},
  };
  // Nz is varied but gets no grid entry in either case: it is a count and takes whole numbers
  // already.
  const std::vector<std::string> study =
      Joined({"--optimize", "root-force", "--vary", "B2=0.105:0.195", "--vary", "a=0.028:0.052",
              "--vary", "e1=0.007:0.013", "--vary", "d=0.007:0.013", "--vary", "Nz=3:5"},
             kAllowables);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult json = Calc(Joined(Joined(study, c.grid), {"--format", "json"}));
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json object = nlohmann::json::parse(json.out);
    ASSERT_TRUE(object["found"].get<bool>());
    // Each entry is two arguments, the flag and NAME=STEP, so four gridded dimensions make eight
    // elements and a grid of size 4.
    EXPECT_EQ(object["grid"].size(), c.grid.size() / 2);
    std::vector<std::string> typed = Joined({"--format", "json"}, kAllowables);
    // Takes the texts as strings, never through a double, so the design gets exactly the digits
    // that the study showed.
    for (const auto& [name, text] : object["optimum"]["inputs"].items()) {
      typed.push_back(name + "=" + text.get<std::string>());
    }
    for (const auto& [name, text] : c.texts) {
      EXPECT_EQ(object["optimum"]["inputs"][name], text) << name;
    }
    // 0.04 is the middle of 0.028 to 0.052 and also a grid point, yet it is not padded to 0.04000
    // as a gridded text would be.
    EXPECT_EQ(object["start"]["inputs"]["a"], "0.04");  // the start as given
    const RunResult design = Calc(typed);
    ASSERT_EQ(design.status, 0) << design.err;
    const nlohmann::json row = nlohmann::json::parse(design.out);
    // Compared without a tolerance: stresses computed from the values before rounding to the grid
    // would differ here.
    for (const ResultField& field : kResultFields) {
      EXPECT_EQ(row["values"][std::string(field.name)].get<double>(),
                object["optimum"]["stresses"][std::string(field.name)].get<double>())
          << field.name;
    }
    // The space after the digits matters: it rejects a longer number such as 0.031452, which a
    // bare substring would accept.
    const RunResult text = Calc(Joined(study, c.grid));
    for (const auto& [name, digits] : c.texts) {
      EXPECT_THAT(text.out, HasSubstr(" " + name + "=" + digits + " ")) << name;
    }
    // The grid's texts take the decimal mark.
    EXPECT_THAT(Run({"--decimal-mark", ",", "--solve", "B2=0,05:0,5", "--allow", "section=100e6",
                     "--grid", "B2=0,5mm"})
                    .out,
                HasSubstr("B2 from 0,1150 to 0,5 m: "));
    // Both cases grid a by the same step, so one expected row serves both; its last cell gives
    // 0.01 mm in metres.
    const RunResult csv = Calc(Joined(Joined(study, c.grid), {"--format", "csv"}));
    EXPECT_THAT(csv.out, HasSubstr(",optimum_reserve_factor,at,grid\n"));
    EXPECT_THAT(csv.out, HasSubstr("\na,input,0.028,0.052,,0.04,0.03145,,,inside,1E-5\n"));
  }
  // Without --grid, no grid anywhere.
  EXPECT_THAT(Calc(Joined(study, {"--format", "json"})).out, Not(HasSubstr("\"grid\"")));
  EXPECT_THAT(Calc(Joined(study, {"--format", "csv"})).out, HasSubstr(",at\n"));
}

TEST_F(GridOptionTest, SolvedEndsAreGridPointsShownToTheGridsDigits) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // Grid points are multiples of the step counted from zero, not from the range's lower end. With
  // 0.3 mm, 0.1149 is step 383 and 0.1146 is step 382; 0.5 would be step 1666.67, so the range
  // stops at step 1666, 0.4998. With 0.5 mm the end 0.5 is itself a point and keeps its short
  // text.
  const Case cases[] = {
      {{"--solve", "B2=0.05:0.5", "--allow", "section=100e6", "--grid", "B2=0.5mm"},
       "B2 from 0.1150 to 0.5 m: all allowables hold; at 0.1150 SectionTotal reaches its "
       "allowable (over it at 0.1145); 0.5 is the upper end of the range.\n"},
      {{"--solve", "B2=0.05:0.5", "--allow", "section=100e6", "--grid", "B2=0.3mm"},
       "B2 from 0.1149 to 0.4998 m: all allowables hold; at 0.1149 SectionTotal reaches its "
       "allowable (over it at 0.1146); 0.4998 is the last grid point of the range.\n"},
      {{"--solve", "Gap=0:0.01", "--allow", "section=1e8", "--grid", "Gap=0.01mm"},
       "Gap from 0 to 0.00699 m: all allowables hold; 0 is the lower end of the range; at "
       "0.00699 the roots end (at 0.00700 the design is no root: the radii R and r and the gap "
       "leave a tooth no bearing face: BearingWidth = d − R − r − Gap = 0 m).\n"},
      {{"--solve", "Gap=0.004:0.0069", "--allow", "tooth-crushing=2e8", "--grid", "Gap=6mm"},
       "No grid point of Gap from 0.004 to 0.0069 m is a root that keeps every allowable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult run = Calc(c.args);
    EXPECT_THAT(run.out, HasSubstr(c.out));
    // The expected status follows from the expected text: one that begins with "No " goes with 3,
    // any other with 0.
    EXPECT_EQ(run.status, std::string(c.out).rfind("No ", 0) == 0 ? 3 : 0) << run.err;
  }
  const RunResult csv = Calc({"--solve", "Gap=0:0.01", "--allow", "tooth-crushing=2e8", "--grid",
                              "Gap=0.01mm", "--format", "csv"});
  EXPECT_EQ(
      csv.out,
      "input,from,to,from_limit,to_limit,grid\nGap,0,0.00561,range,allowable ToothCrushing,1E-5\n");
  const nlohmann::json json =
      nlohmann::json::parse(Calc({"--solve", "Gap=0:0.01", "--allow", "tooth-crushing=2e8",
                                  "--grid", "Gap=0.01mm", "--format", "json"})
                                .out);
  EXPECT_EQ(json["grid"].get<double>(), 1e-5);
  // Exact equality asks for the double nearest to 0.00561, the same value that typing the text
  // gives; a product of 561 and the step could differ in its last bit.
  EXPECT_EQ(json["intervals"][0]["to"].get<double>(), 0.00561);
}

// Multiples of 6 mm are 0, 0.006 and 0.012, so 0.006 is the one point inside the range, and it
// breaks the crushing allowable.
TEST_F(GridOptionTest, NoGridPointThatHoldsIsNoOptimum) {
  const std::vector<std::string> study = {"--optimize",       "Gap",     "--vary",
                                          "Gap=0.004:0.0069", "--allow", "tooth-crushing=2e8",
                                          "--grid",           "Gap=6mm"};
  // A std::string, not a const char*, so that the comparisons below compare text and not pointers.
  for (const std::string format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    const RunResult run = Calc(Joined(study, {"--format", format}));
    EXPECT_EQ(run.status, 3) << run.err;
    if (format == "text") {
      EXPECT_THAT(run.out, HasSubstr("No grid point near the designs found holds every allowable"));
      EXPECT_THAT(run.out, HasSubstr(" Gap=0.006 "));
    }
    if (format == "json") {
      const nlohmann::json object = nlohmann::json::parse(run.out);
      // Nothing was found, yet the optimum object is still present and describes the failing
      // point, marked as not holding.
      EXPECT_FALSE(object["found"].get<bool>());
      EXPECT_FALSE(object["optimum"]["holds"].get<bool>());
    }
  }
}

TEST_F(GridOptionTest, UsageErrorsNameTheGridEntry) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<std::string> solve = {"--solve", "B2=0.05:0.5", "--allow", "section=1e8"};
  // Nz is varied here so that its grid entry is refused for being a count, not for being an input
  // that the study leaves alone.
  const std::vector<std::string> optimize = {"--optimize", "B2",     "--vary",  "B2=0.05:0.5",
                                             "--vary",     "Nz=3:5", "--allow", "section=1e8"};
  // The step 1e-17 would put 0.5 at 5e16 steps, which takes 17 digits; the step 1 m has its points
  // at 0 and 1, both outside 0.05 to 0.5.
  const Case cases[] = {
      {Joined(solve, {"--grid", "B2=0mm"}),
       "firtree-calc: --grid B2=0mm: the resolution must be a positive finite number\n"},
      {Joined(optimize, {"--grid", "B2=-1mm"}),
       "firtree-calc: --grid B2=-1mm: the resolution must be a positive finite number\n"},
      {Joined(solve, {"--grid", "B2=0.5MPa"}),
       "firtree-calc: --grid B2=0.5MPa: B2: \"MPa\" is no unit of a length (m, cm, mm)\n"},
      {Joined(solve, {"--grid", "B2=x"}),
       "firtree-calc: --grid B2=x: 'x' is not a valid floating point value\n"},
      {Joined(solve, {"--grid", "B2"}), "expected NAME=STEP, got \"B2\""},
      {Joined(solve, {"--grid", "Bx=1mm"}), "unknown input name \"Bx\""},
      {Joined(solve, {"--grid", "e1=0.01mm"}),
       "firtree-calc: --grid e1=0.01mm: e1 is not among the inputs the study moves\n"},
      {Joined(optimize, {"--grid", "B2=1mm", "--grid", "B2=2mm"}),
       "firtree-calc: --grid B2=2mm: B2 has a grid already\n"},
      {Joined(optimize, {"--grid", "Nz=1"}),
       "firtree-calc: --grid Nz=1: Nz is a count: it takes whole numbers, a grid of its own\n"},
      {Joined(solve, {"--grid", "B2=1e-17"}),
       "firtree-calc: --grid B2=1e-17: the resolution is too fine for the range of B2: its grid "
       "points would need more than 15 digits\n"},
      {Joined(solve, {"--grid", "B2=1m"}),
       "firtree-calc: --grid B2=1m: the range of B2 holds no point of its grid\n"},
      {{"--sensitivity", "--grid", "B2=1mm"}, "firtree-calc: --grid needs --optimize or --solve\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult run = Calc(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    // A refused entry must leave standard output empty, so a reader of a pipe gets no partial
    // result.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace firtree::cli
