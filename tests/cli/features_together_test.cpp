// Design files, --units, --grid, --keep and the studies used together, run as
// a user runs them: a design file is the same as typing its values, a design
// saved after --units or --grid gives the same doubles back, and every number
// an output writes in a unit is named with that unit.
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

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + ' ') {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// A design in the units of its drawing, and the same design typed.
constexpr const char* kDesign =
    "[design]\ntitle = \"Stage 5\"\npart = \"RB-5\"\n"
    "[inputs]\nB2 = \"150mm\"\na = \"38mm\"\nn = \"3000rpm\"\nPu = 1.94e3\n"
    "[allowables]\nSectionTotal = \"100MPa\"\n";
const std::vector<std::string> kTyped = {"B2=150mm",  "a=38mm",  "n=3000rpm",
                                         "Pu=1.94e3", "--allow", "SectionTotal=100MPa"};

class FeaturesTogetherTest : public FirtreeCalcTest {
 protected:
  void SetUp() override {
    FirtreeCalcTest::SetUp();
    WriteFile(Path("/stage.toml"), kDesign);
  }
  // In the C locale, whose decimal mark is "." unless a file or an option
  // gives another.
  RunResult Calc(const std::vector<std::string>& args, const std::string& input = "") {
    return Run(args, input);
  }
  // The nine stresses of one design, as doubles in pascals.
  std::vector<double> Stresses(const std::vector<std::string>& args) {
    const RunResult run = Calc(Joined(args, {"--format", "json", "--exact"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<double> stresses;
    const nlohmann::json values = nlohmann::json::parse(run.out)["values"];
    for (const ResultField& field : kResultFields) {
      stresses.push_back(values[std::string(field.name)].get<double>());
    }
    return stresses;
  }
};

// --design FILE is the same as typing the file's values: with --units, for
// every command and format, the output bytes are the same.
TEST_F(FeaturesTogetherTest, DesignFileWithUnitsGivesWhatTypingItGives) {
  const std::vector<std::string> commands = {
      "",
      "--sweep e1=8mm:12mm:5",
      "--tolerance e1=0.02mm --tolerance Gap=10% --samples 500",
      "--sensitivity",
      "--solve Gap=0:1mm",
      "--solve Gap=0:1mm --grid Gap=0.01mm",
      "--optimize root-force --vary B2=100mm:200mm --vary a=30mm:50mm --grid a=0.01mm",
  };
  for (const std::string& command : commands) {
    for (const char* format : {"text", "csv", "json"}) {
      SCOPED_TRACE(command + " --format " + format);
      const std::vector<std::string> rest =
          Joined(Words(command), {"--units", "mm,kN,MPa", "--format", format});
      const RunResult fromFile = Calc(Joined({"--design", "stage.toml"}, rest));
      const RunResult typed = Calc(Joined(kTyped, rest));
      EXPECT_EQ(fromFile.status, typed.status) << fromFile.err;
      EXPECT_EQ(fromFile.out, typed.out);
      EXPECT_EQ(fromFile.err, typed.err);
      // Each command either ran or refused the format, as typing it does.
      EXPECT_FALSE((fromFile.status == 0 ? fromFile.out : fromFile.err).empty());
    }
  }
}

// A design saved by a run with --units and --grid (and a file whose mark is
// ",") reads back as the design the run ended with, to the last bit.
TEST_F(FeaturesTogetherTest, DesignSavedAfterUnitsAndGridReproducesTheResults) {
  WriteFile(Path("/comma.toml"),
            "[design]\ndecimal_mark = \",\"\n[inputs]\nB2 = \"150,5 mm\"\na = 0.0385\n"
            "[allowables]\nsection = \"100 MPa\"\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* endsAt;  // the JSON pointer of the stresses the run ends with
  };
  const std::vector<Case> cases = {
      {"optimum on a grid, in mm",
       {"--design", "stage.toml", "--optimize", "root-force", "--vary", "B2=100mm:200mm", "--vary",
        "a=30mm:50mm", "--grid", "B2=0.5mm", "--grid", "a=0.01mm", "--units", "mm,kN,MPa"},
       "/optimum/stresses"},
      {"optimum of a file with a decimal comma",
       {"--design", "comma.toml", "--optimize", "root-force", "--vary", "B2=100mm:200mm", "--vary",
        "a=30mm:50mm", "--grid", "B2=0,5mm", "--units", "mm,MPa"},
       "/optimum/stresses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run =
        Calc(Joined(c.args, {"--format", "json", "--exact", "--save-design", "saved.toml"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json ended =
        nlohmann::json::parse(run.out)[nlohmann::json::json_pointer(c.endsAt)];
    const std::vector<double> again = Stresses({"--design", "saved.toml"});
    for (std::size_t i = 0; i < kResultFields.size(); ++i) {
      SCOPED_TRACE(kResultFields[i].name);
      EXPECT_EQ(again[i], ended[std::string(kResultFields[i].name)].get<double>());
    }
  }
  // The lower end of a solved interval on a grid, saved with --units: the
  // file holds the grid point's text in SI units.
  const RunResult solve = Calc({"--design", "stage.toml", "--solve", "a=20mm:50mm", "--grid",
                                "a=0.01mm", "--units", "mm,MPa", "--save-design", "end.toml"});
  ASSERT_EQ(solve.status, 0) << solve.err;
  EXPECT_THAT(solve.out, HasSubstr("a from 33.62 to 50.00 mm"));
  EXPECT_THAT(ReadFile(Path("/end.toml")), HasSubstr("\na = \"0.03362\"\n"));
  EXPECT_EQ(Stresses({"--design", "end.toml"}), Stresses({"--design", "stage.toml", "a=0.03362"}));
}

// The texts of the start and the optimum in --optimize's JSON, each in the
// unit --units chose, carry the unit: typed back they are the same designs.
TEST_F(FeaturesTogetherTest, OptimumInputTextsInAUnitTypeBackAsTheSameDesign) {
  const std::vector<std::string> optimize = {
      "--optimize", "root-force",    "--vary", "B2=0.105:0.195", "--vary", "a=28mm:52mm",
      "--allow",    "section=100e6", "--grid", "B2=0.5mm",       "--grid", "a=0.01mm"};
  for (const char* units : {"mm,kN,MPa", "cm,MN,kPa", "m,N,Pa"}) {
    SCOPED_TRACE(units);
    const RunResult run = Calc(Joined(optimize, {"--units", units, "--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json study = nlohmann::json::parse(run.out);
    for (const char* design : {"start", "optimum"}) {
      SCOPED_TRACE(design);
      std::vector<std::string> typed;
      for (const auto& [name, text] : study[design]["inputs"].items()) {
        typed.push_back(name + "=" + text.get<std::string>());
      }
      const RunResult again = Calc(Joined(typed, {"--units", units, "--format", "json"}));
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(nlohmann::json::parse(again.out)["values"], study[design]["stresses"]);
    }
    // Where a unit other than SI is chosen, the texts name it.
    const std::string b2 = study["optimum"]["inputs"]["B2"].get<std::string>();
    EXPECT_EQ(b2, std::string(units) == "mm,kN,MPa"   ? "195.0mm"
                  : std::string(units) == "cm,MN,kPa" ? "19.50cm"
                                                      : "0.1950");
  }
}

// A grid's step is a length like the others: in JSON and CSV it is written
// in the unit --units gives lengths, and named so; in SI without a unit.
TEST_F(FeaturesTogetherTest, GridStepsAreWrittenInTheUnitsOfTheirQuantity) {
  const std::vector<std::string> solve = {"--solve",        "B2=50mm:500mm", "--allow",
                                          "section=100MPa", "--grid",        "B2=0.5mm"};
  const std::vector<std::string> optimize = {
      "--optimize", "root-force",    "--vary", "B2=0.105:0.195", "--vary", "a=28mm:52mm",
      "--allow",    "section=100e6", "--grid", "B2=0.5mm",       "--grid", "a=0.01mm"};
  struct Case {
    std::vector<std::string> units;
    double solveGrid, b2Grid, aGrid;
  };
  for (const Case& c : std::vector<Case>{{{}, 0.0005, 0.0005, 1e-5},
                                         {{"--units", "mm,MPa"}, 0.5, 0.5, 0.01},
                                         {{"--units", "mm", "--exact"}, 0.0005, 0.0005, 1e-5}}) {
    SCOPED_TRACE(testing::PrintToString(c.units));
    const RunResult solved = Calc(Joined(Joined(solve, c.units), {"--format", "json"}));
    ASSERT_EQ(solved.status, 0) << solved.err;
    const nlohmann::json s = nlohmann::json::parse(solved.out);
    EXPECT_EQ(s["grid"].get<double>(), c.solveGrid);
    const RunResult optimized = Calc(Joined(Joined(optimize, c.units), {"--format", "json"}));
    ASSERT_EQ(optimized.status, 0) << optimized.err;
    const nlohmann::json o = nlohmann::json::parse(optimized.out);
    EXPECT_EQ(o["grid"]["B2"].get<double>(), c.b2Grid);
    EXPECT_EQ(o["grid"]["a"].get<double>(), c.aGrid);
    // The same step as the range it lies in: the range's ends in its units.
    EXPECT_EQ(s["range"][1].get<double>() / s["grid"].get<double>(), 1000.0);
  }
  const RunResult csv = Calc(Joined(solve, {"--units", "mm,MPa", "--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "input,from [mm],to [mm],from_limit,to_limit,grid [mm]\n"
            "B2,115,500,allowable SectionTotal,range,0.5\n");
  const RunResult si = Calc(Joined(solve, {"--format", "csv"}));
  EXPECT_EQ(si.out,
            "input,from,to,from_limit,to_limit,grid\n"
            "B2,0.115,0.5,allowable SectionTotal,range,0.0005\n");
}

// --keep with --units, --checks, --design, a ';' sheet and a decimal comma:
// the kept cells come back as they were, in their place, and the results'
// columns are named with their unit.
TEST_F(FeaturesTogetherTest, KeptColumnsStayUntouchedWithTheOtherOptions) {
  const std::string sheet =
      "Design,B2,a,Note\n"
      "\"RB-1, left\",150mm,0.04,\" 1,5 \"\n"
      "RB-2,0.16,41mm,\n"
      "RB-3,abc,0.04,z\n";
  const std::vector<std::vector<std::string>> kept = {
      {"RB-1, left", " 1,5 "}, {"RB-2", ""}, {"RB-3", "z"}};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    char separator;
    std::vector<std::string> header;  // the header past the kept and input columns
  };
  // The same sheet separated by ';', its numbers with a decimal comma.
  const std::string semicolons =
      "Design;B2;a;Note\n\"RB-1, left\";150mm;0,04;\" 1,5 \"\nRB-2;0,16;41mm;\n"
      "RB-3;abc;0,04;z\n";
  const std::vector<std::string> mpa = {"SectionTension [MPa]", "SectionBending [MPa]",
                                        "SectionTotal [MPa]"};
  const std::vector<Case> cases = {
      {"units", {"--units", "mm,MPa"}, sheet, ',', mpa},
      {"units and checks", {"--units", "MPa", "--checks"}, sheet, ',', mpa},
      {"design file", {"--design", "stage.toml", "--units", "MPa"}, sheet, ',', mpa},
      {"';' and a decimal comma", {"--decimal-mark", ",", "--units", "MPa"}, semicolons, ';', mpa},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> args =
        Joined({"--csv", "-", "--keep", "Design", "--keep", "Note"}, c.args);
    const RunResult run = Calc(args, c.input);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = ReadCsv(run.out, c.separator);
    ASSERT_EQ(records.size(), 4u) << run.out;
    EXPECT_EQ(std::vector<std::string>(records[0].begin(), records[0].begin() + 7),
              Joined({"Design", "B2", "a", "Note"}, c.header));
    for (std::size_t row = 0; row < kept.size(); ++row) {
      EXPECT_EQ(records[row + 1][0], kept[row][0]);
      EXPECT_EQ(records[row + 1][3], kept[row][1]);
    }
    EXPECT_EQ(records[3][4], "");  // RB-3 fails alone
    EXPECT_NE(records[1][4], "");
  }
  // JSON Lines keep them under "keep", with the units named.
  const RunResult json = Calc({"--csv", "-", "--keep", "Design", "--keep", "Note", "--design",
                               "stage.toml", "--units", "MPa", "--format", "json", "--checks"},
                              sheet);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json first = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
  EXPECT_EQ(first["keep"], (nlohmann::json{{"Design", "RB-1, left"}, {"Note", " 1,5 "}}));
  EXPECT_EQ(first["units"], (nlohmann::json{{"stress", "MPa"}}));
  // An unknown column under --design still names the nearest input.
  const RunResult unknown =
      Calc({"--csv", "-", "--design", "stage.toml", "--units", "MPa"}, "b2\n0.15\n");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown column \"b2\"; did you mean \"B2\"?"));
}

// The report of a design file in other units: the title block, the inputs'
// sources and the stresses in the unit, in one page.
TEST_F(FeaturesTogetherTest, ReportShowsTitleBlockAndUnitsTogether) {
  const RunResult run = Run({"--decimal-mark", ".", "--design", "stage.toml", "--units", "mm,MPa",
                             "--revision", "D", "--report", "r.html"},
                            "", {"LC_ALL=C", "SOURCE_DATE_EPOCH=0"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = ReadFile(Path("/r.html"));
  EXPECT_THAT(html, HasSubstr("<td class=\"title\">Stage 5</td>"));
  EXPECT_THAT(html, HasSubstr("<tr><th>Part</th><td>RB-5</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><th>Revision</th><td>D</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><th>Date</th><td>1970-01-01 00:00:00 UTC</td></tr>"));
  EXPECT_THAT(html, HasSubstr("Stresses displayed in MPa, their exact values in pascals (Pa)."));
  EXPECT_THAT(html, HasSubstr("86.0671536981606"));
  EXPECT_THAT(html, HasSubstr("design file"));
}

}  // namespace
}  // namespace firtree::cli
