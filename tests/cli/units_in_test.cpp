// Numbers with units on every face of firtree-calc that takes a number text:
// assignments, CSV cells, --allow, the ends of a sweep, of --solve and of
// --vary, and --tolerance half-widths. A unit is a power of ten on the text's
// exponent, so each run gives the bytes of the same run with the exponent
// moved by hand (apart from the texts it echoes as given).
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firtree_calc_fixture.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;

// Every occurrence of from in text replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct SameRun {
  const char* face;
  std::vector<std::string> withUnits;
  std::vector<std::string> plain;
  std::string input;  // standard input of both runs: a CSV batch with units
  std::string plainInput;
  // (text with a unit, the same without) for the texts a run echoes as given
  std::vector<std::pair<std::string, std::string>> echoes;
};

TEST_F(FirtreeCalcTest, AUnitGivesTheBytesOfItsExponentMovedOnEveryFace) {
  // Under the fixture's C locale the mark is '.' unless a run gives another.
  const SameRun runs[] = {
      {"assignment", {"B2=150mm"}, {"B2=150E-3"}, "", "", {}},
      {"assignment, json",
       {"--format", "json", "B2=15 cm", "Pu=2kN", "Rho=7.85g/cm3", "n=3000rpm"},
       {"--format", "json", "B2=15E-2", "Pu=2E3", "Rho=7.85E3", "n=3000"},
       "",
       "",
       {{"15 cm", "15E-2"}, {"2kN", "2E3"}, {"7.85g/cm3", "7.85E3"}, {"3000rpm", "3000"}}},
      {"decimal comma",
       {"--decimal-mark", ",", "--format", "csv", "B2=0,15 m", "e1=10mm"},
       {"--decimal-mark", ",", "--format", "csv", "B2=0,15", "e1=10E-3"},
       "",
       "",
       {{"0,15 m", "0,15"}, {"10mm", "10E-3"}}},
      {"--allow",
       {"--allow", "section=89MPa", "--allow", "ToothShear=120 N/mm2"},
       {"--allow", "section=89E6", "--allow", "ToothShear=120E6"},
       "",
       "",
       {}},
      {"--allow, json",
       {"--format", "json", "--allow", "tooth-bending=0.1GPa"},
       {"--format", "json", "--allow", "tooth-bending=0.1E9"},
       "",
       "",
       {}},
      {"CSV cells",
       {"--csv", "-"},
       {"--csv", "-"},
       "B2,Pu,e1\n150mm,2kN,0.9 cm\n0.16 m,1500,11mm\n",
       "B2,Pu,e1\n150E-3,2E3,0.9E-2\n0.16,1500,11E-3\n",
       {{"150mm", "150E-3"},
        {"2kN", "2E3"},
        {"0.9 cm", "0.9E-2"},
        {"0.16 m", "0.16"},
        {"11mm", "11E-3"}}},
      {"--sweep",
       {"--sweep", "B2=140mm:160mm:5"},
       {"--sweep", "B2=140E-3:160E-3:5"},
       "",
       "",
       {{"140mm", "140E-3"}, {"160mm", "160E-3"}}},
      {"--tolerance",
       {"--tolerance", "e1=0.02mm", "--tolerance", "Pu=5%", "--samples", "1000"},
       {"--tolerance", "e1=0.02E-3", "--tolerance", "Pu=5%", "--samples", "1000"},
       "",
       "",
       {}},
      {"--tolerance, json",
       {"--format", "json", "--tolerance", "Rho=0.05 g/cm3", "--samples", "500"},
       {"--format", "json", "--tolerance", "Rho=0.05E3", "--samples", "500"},
       "",
       "",
       {{"0.05 g/cm3", "0.05E3"}}},
      {"--solve",
       {"--solve", "B2=50mm:0.5", "--allow", "section=100MPa"},
       {"--solve", "B2=50E-3:0.5", "--allow", "section=100E6"},
       "",
       "",
       {{"50mm", "50E-3"}}},
      // An end with a unit is shown in the input's own unit, as the values are.
      {"--solve, to the range's end",
       {"--solve", "B2=50mm:500mm", "--allow", "section=100MPa"},
       {"--solve", "B2=0.05:0.5", "--allow", "section=100E6"},
       "",
       "",
       {}},
      {"--solve, csv",
       {"--format", "csv", "--solve", "B2=50mm:500mm", "--allow", "section=100MPa"},
       {"--format", "csv", "--solve", "B2=0.05:0.5", "--allow", "section=100E6"},
       "",
       "",
       {}},
      {"--optimize",
       {"--optimize", "B2", "--vary", "B2=50mm:500 mm", "--allow", "section=100MPa"},
       {"--optimize", "B2", "--vary", "B2=50E-3:500E-3", "--allow", "section=100E6"},
       "",
       "",
       {{"50mm", "50E-3"}, {"500 mm", "500E-3"}}},
  };
  for (const SameRun& run : runs) {
    SCOPED_TRACE(run.face);
    const RunResult expected = Run(run.plain, run.plainInput);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_FALSE(expected.out.empty());
    const RunResult got = Run(run.withUnits, run.input);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, expected.err);
    std::string out = got.out;
    for (const auto& [unitText, plainText] : run.echoes) out = Replaced(out, unitText, plainText);
    EXPECT_EQ(out, expected.out);
  }
}

TEST_F(FirtreeCalcTest, AUnitOfAnotherQuantityNamesTheNumbersOwnerAndTheUnit) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--allow", "ToothShear=120mm"},
       2,
       "firtree-calc: ToothShear: \"mm\" is no unit of a stress (Pa, kPa, MPa, GPa, N/mm2, "
       "N/mm\u00b2)\n"},
      {{"--allow", "section=12 furlong"},
       2,
       "firtree-calc: allowable \"section\": '12 furlong' is not a valid floating point value\n"},
      {{"--sweep", "B2=140MPa:0.16:3"},
       2,
       "firtree-calc: --sweep FROM of B2: \"MPa\" is no unit of a length (m, cm, mm)\n"},
      {{"--tolerance", "Pu=1mm"},
       2,
       "firtree-calc: --tolerance Pu=1mm: Pu: \"mm\" is no unit of a force (N, kN, MN)\n"},
      {{"--solve", "Nz=4:6mm", "--allow", "section=1E8"},
       2,
       "TO: Nz: \"mm\" is no unit of a count, which takes none\n"},
      {{"--optimize", "B2", "--vary", "B2=1kN:2", "--allow", "section=1E8"},
       2,
       "B2: \"kN\" is no unit of a length (m, cm, mm)\n"},
      {{"B2=150MPa"}, 1, "firtree-calc: input B2: \"MPa\" is no unit of a length (m, cm, mm)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
  }
  // A CSV cell fails its row alone, in the same words.
  const RunResult batch = Run({"--csv", "-"}, "B2\n150MPa\n150mm\n");
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_THAT(batch.out, HasSubstr("150MPa,,,,,,,,,,\"B2: \"\"MPa\"\" is no unit of a length"));
  EXPECT_THAT(batch.out, HasSubstr("150mm,61515612.5870101,"));
}

}  // namespace
}  // namespace firtree::cli
