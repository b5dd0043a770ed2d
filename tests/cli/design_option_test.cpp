// Design files in firtree-calc: --design FILE for every command, the command
// line over the file, --save-design FILE and the report's title block, run as
// a user runs them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/fields.h"
#include "calc/units.h"
#include "firtree_calc_fixture.h"
#include "formats/design_file.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test passes results from one run of the program to the next through design files: a file is
// written by hand or by --save-design, then read back with --design, and the two runs' outputs are
// compared.
class DesignFileTest : public FirtreeCalcTest {
 protected:
  // The nine stresses of one design as doubles, from its JSON line.
  std::vector<double> Stresses(const std::vector<std::string>& args) {
    // Works on a copy so that --format json comes after the caller's arguments. The values come
    // back in the order of kResultFields, so index i here is the stress kResultFields[i] names.
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--format", "json"});
    const RunResult run = Run(json);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. After a failed run the code goes on to parse whatever was printed.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<double> stresses;
    const nlohmann::json line = nlohmann::json::parse(run.out);
    for (const ResultField& field : kResultFields) {
      stresses.push_back(line["values"][std::string(field.name)].get<double>());
    }
    return stresses;
  }
};

// Two varied inputs and two allowables, all in SI units. The allowables use the option spellings
// section and tooth-bending, which a saved file writes as SectionTotal and ToothBending.
const std::vector<std::string> kOptimize = {
    "--optimize",  "root-force", "--vary",      "B2=0.1:0.2", "--vary",
    "a=0.03:0.05", "--allow",    "section=1e8", "--allow",    "tooth-bending=1.5e8"};

TEST_F(DesignFileTest, SavedOptimumReproducesItsStressesExactly) {
  std::vector<std::string> args = kOptimize;
  args.insert(args.end(), {"--format", "json", "--save-design", "opt.toml"});
  const RunResult optimize = Run(args);
  ASSERT_EQ(optimize.status, 0) << optimize.err;
  const nlohmann::json optimum = nlohmann::json::parse(optimize.out)["optimum"];
  // Only the file reaches this run. Its stresses are compared with == and no tolerance, so the
  // saved texts must carry enough digits to give back the very doubles of the optimum.
  const std::vector<double> again = Stresses({"--design", "opt.toml"});
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    SCOPED_TRACE(kResultFields[i].name);
    EXPECT_EQ(again[i], optimum["stresses"][std::string(kResultFields[i].name)].get<double>());
  }
  // The file keeps the run's allowables and ranges: the same optimisation
  // runs again from it alone.
  const std::string saved = ReadFile(Path("/opt.toml"));
  // The limits are saved under the stresses' field names and written out in full: section=1e8
  // becomes SectionTotal = "100000000".
  EXPECT_THAT(
      saved,
      HasSubstr("[allowables]\nSectionTotal = \"100000000\"\nToothBending = \"150000000\"\n"));
  EXPECT_THAT(saved, HasSubstr("[vary]\nB2 = \"0.1:0.2\"\na = \"0.03:0.05\"\n"));
  // Only the objective is typed here; the ranges and limits must come from [vary] and
  // [allowables]. The file's inputs are now the optimum's, and the search must still end at the
  // same stresses.
  const RunResult rerun =
      Run({"--design", "opt.toml", "--optimize", "root-force", "--format", "json"});
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(nlohmann::json::parse(rerun.out)["optimum"]["stresses"], optimum["stresses"]);
}

TEST_F(DesignFileTest, SavedSolveIsTheLowerEndOfTheFirstInterval) {
  const RunResult solve = Run({"--solve", "B2=0.05:0.5", "--allow", "section=1e8", "--format",
                               "json", "--save-design", "low.toml"});
  ASSERT_EQ(solve.status, 0) << solve.err;
  const double from = nlohmann::json::parse(solve.out)["intervals"][0]["from"].get<double>();
  const RunResult again = Run({"--design", "low.toml", "--format", "json"});
  ASSERT_EQ(again.status, 0) << again.err;
  const nlohmann::json line = nlohmann::json::parse(again.out);
  // The JSON holds inputs as texts but interval ends as numbers, hence the std::stod. The two must
  // be the same double, not merely close.
  EXPECT_EQ(std::stod(line["inputs"]["B2"].get<std::string>()), from);
  // The limit itself comes from the file, as this run has no --allow. The end of the interval must
  // still lie within it, so rounding the saved value to the wrong side would show up here.
  EXPECT_FALSE(line["allowable"]["SectionTotal"]["over"].get<bool>());
}

TEST_F(DesignFileTest, CommandLineWinsOverTheFileAndTheFileOverDefaults) {
  // The inputs take three forms: a quoted text with a unit, a plain number, and a number with more
  // digits than a double can hold, which would expose a reading that differs from the command
  // line's.
  WriteFile(Path("/d.toml"),
            "[inputs]\nB2 = \"150 mm\"\nn = 3000.0\na = 0.1234567890123456789\n"
            "[allowables]\nsection = 3e8\n");
  // A number in the file gives the double its text gives on the command line.
  EXPECT_EQ(Stresses({"--design", "d.toml", "--exact"}),
            Stresses({"B2=0.15", "n=3000", "a=0.1234567890123456789", "--exact"}));
  // Only B2 is overridden, so n and a must still come from the file: the command line wins input
  // by input, not as a whole.
  EXPECT_EQ(Stresses({"--design", "d.toml", "B2=0.16"}),
            Stresses({"B2=0.16", "n=3000", "a=0.1234567890123456789"}));
  // --allow of the same stress wins; the file's allowable holds otherwise.
  const RunResult over = Run({"--design", "d.toml", "--allow", "SectionTotal=1e6"});
  // The file says section and the option SectionTotal, yet both mean one stress. The design
  // exceeds 1e6 Pa, which gives status 3, but stays within the file's 3e8 Pa, which gives status
  // 0.
  EXPECT_EQ(over.status, 3) << over.err;
  EXPECT_THAT(over.out, HasSubstr("allowable 1000000 Pa"));
  const RunResult within = Run({"--design", "d.toml"});
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_THAT(within.out, HasSubstr("allowable 300000000 Pa"));
  // A sweep or a solve sets its own input, whatever the file gives it.
  for (const std::vector<std::string>& study :
       {std::vector<std::string>{"--sweep", "B2=0.1:0.2:3"},
        std::vector<std::string>{"--solve", "B2=0.05:0.5"}}) {
    std::vector<std::string> args{"--design", "d.toml"};
    args.insert(args.end(), study.begin(), study.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.status, 0) << study.front() << ": " << run.err;
  }
}

TEST_F(DesignFileTest, BatchRowsTakeTheFilesInputsForTheColumnsTheyLack) {
  WriteFile(Path("/d.toml"), "[inputs]\nn = 3000\na = 0.0314\n");
  // The sheet has B2 as its only column, so n and a can come only from the file. Both runs use
  // --exact, so their cells can be compared as texts.
  const RunResult batch = Run({"--design", "d.toml", "--csv", "-", "--exact"}, "B2\n0.15\n");
  ASSERT_EQ(batch.status, 0) << batch.err;
  const RunResult one = Run({"B2=0.15", "n=3000", "a=0.0314", "--exact", "--format", "csv"});
  ASSERT_EQ(ReadCsv(batch.out).size(), 2u);
  ASSERT_EQ(ReadCsv(one.out).size(), 2u);
  // The batch row: B2, the nine results, the error column.
  const std::vector<std::string> row = ReadCsv(batch.out)[1];
  const std::vector<std::string> alone = ReadCsv(one.out)[1];
  // The end of the range is exclusive: cells 1 to 9 are the results, without B2 in cell 0 and the
  // error in cell 10. The single design's record must hold those nine cells and nothing else.
  EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 10), alone);
}

TEST_F(DesignFileTest, MalformedFilesNameFileLineAndKey) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"unknown key", "[design]\ntitle = \"x\"\nsheet = \"2\"\n",
       "firtree-calc: bad.toml:3: [design] sheet: unknown key (title, project, part, revision, "
       "author, decimal_mark)\n"},
      {"unknown table", "[inputs]\nB2 = 0.15\n[allowable]\nsection = 1e8\n",
       "firtree-calc: bad.toml:3: [allowable]: unknown table (the tables are [design], [inputs], "
       "[allowables], [tolerances] and [vary])\n"},
      {"wrong type", "[inputs]\nB2 = 0.15\nn = true\n",
       "firtree-calc: bad.toml:3: [inputs] n: a text or a number, not a true or false\n"},
      {"text that is no number", "[inputs]\n\nB2 = \"0.15x\"\n",
       "firtree-calc: bad.toml:3: [inputs] B2: '0.15x' is not a valid floating point value\n"},
      {"unit of another quantity", "[inputs]\nB2 = \"150 MPa\"\n",
       "firtree-calc: bad.toml:2: [inputs] B2: \"MPa\" is no unit of a length (m, cm, mm)\n"},
      {"unknown input", "[inputs]\nb2 = 0.15\n",
       "firtree-calc: bad.toml:2: [inputs] b2: unknown input (input names are listed by "
       "--help)\n"},
      {"allowable no number", "[allowables]\nsection = \"high\"\n",
       "firtree-calc: bad.toml:2: [allowables] section: 'high' is not a valid floating point "
       "value\n"},
      {"bad TOML", "[inputs]\nB2 = 0.15 mm\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path("/bad.toml"), c.text);
    const RunResult run = Run({"--design", "bad.toml"});
    EXPECT_EQ(run.status, 2);
    // A bad file must stop the run before anything reaches standard output.
    EXPECT_EQ(run.out, "");
    // A null message marks the case of text that is not TOML at all, an unquoted 0.15 mm. There
    // only the position and the words "not TOML" are checked, not the whole line.
    if (c.message != nullptr) {
      EXPECT_EQ(run.err, c.message);
    } else {
      EXPECT_THAT(run.err, HasSubstr("firtree-calc: bad.toml:2:"));
      EXPECT_THAT(run.err, HasSubstr("not TOML"));
    }
  }
}

TEST_F(DesignFileTest, OptionProblemsAreUsageErrors) {
  WriteFile(Path("/d.toml"), "[design]\ndecimal_mark = \",\"\n[inputs]\nB2 = \"0,15\"\n");
  // Each message is compared whole, so changing the wording of one, or the list of title options
  // in the third, means changing it here too. The last case names a folder that does not exist, so
  // it fails only when the file is written.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--design", "none.toml"}, "firtree-calc: --design none.toml: no such file\n"},
      {{"--design", "d.toml", "--decimal-mark", "."},
       "firtree-calc: --decimal-mark '.': d.toml writes its numbers with ',' (decimal_mark in "
       "[design]); give that mark or none\n"},
      {{"--title", "Stage 5"},
       "firtree-calc: --title, --project, --part, --revision and --author need --report or "
       "--save-design\n"},
      {{"--sweep", "B2=0.1:0.2:3", "--save-design", "s.toml"},
       "firtree-calc: --save-design needs one design: a sweep has many\n"},
      {{"--save-design", "no/such/folder/s.toml"},
       "firtree-calc: no/such/folder/s.toml: the design cannot be written: No such file or "
       "directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
  }
  // The file's mark is the run's: B2=0,16 on the command line reads with it.
  const RunResult comma = Run({"--design", "d.toml", "B2=0,16"});
  EXPECT_EQ(comma.status, 0) << comma.err;
}

TEST_F(DesignFileTest, ReportOpensWithTheTitleBlockAndNamesEachInputsSource) {
  WriteFile(Path("/d.toml"),
            "[design]\ntitle = \"Stage 5 <LP> rotor\"\nproject = \"K-300\"\npart = \"\"\n"
            "author = \"R. Ivanova\"\n[inputs]\nB2 = \"150 mm\"\nn = 3000\n");
  // n is in both the file and the arguments, and the revision only in the arguments, so the report
  // has to merge the two. SOURCE_DATE_EPOCH fixes the time, which keeps the Date row the same on
  // every run.
  const RunResult run =
      Run({"--design", "d.toml", "n=3100", "--revision", "C", "--report", "r.html"}, "",
          {"LC_ALL=C", "SOURCE_DATE_EPOCH=1798761600"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = ReadFile(Path("/r.html"));
  // The text searched for runs from <body> to <h1>, so the block must come first on the page, with
  // its rows in this order and nothing between them. The title's angle brackets must arrive
  // escaped.
  EXPECT_THAT(html, HasSubstr("<body>\n<table class=\"title-block\">\n"
                              "<tr><th>Title</th><td class=\"title\">Stage 5 &lt;LP&gt; rotor"
                              "</td></tr>\n"
                              "<tr><th>Project</th><td>K-300</td></tr>\n"
                              "<tr><th>Revision</th><td>C</td></tr>\n"
                              "<tr><th>Author</th><td>R. Ivanova</td></tr>\n"
                              "<tr><th>Date</th><td>2027-01-01 00:00:00 UTC</td></tr>\n"
                              "<tr><th>Design file</th><td>d.toml</td></tr>\n"
                              "</table>\n<h1>"));
  // The file gives part as an empty text, which leaves the row out rather than showing an empty
  // one.
  EXPECT_THAT(html, Not(HasSubstr("<th>Part</th>")));
  // One row for each source: B2 keeps the file's own text with its unit, n shows the typed 3100
  // instead of the file's 3000, and 0.04 belongs to an input that neither sets.
  EXPECT_THAT(html, HasSubstr("<td class=\"text\">150 mm</td><td>design file</td>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"text\">3100</td><td>given</td>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"text\">0.04</td><td>default</td>"));
  // Without a design file or a title there is no title block.
  ASSERT_EQ(Run({"--report", "plain.html"}).status, 0);
  EXPECT_THAT(ReadFile(Path("/plain.html")), Not(HasSubstr("title-block")));
}

TEST_F(DesignFileTest, SavedOneDesignKeepsTheTitleBlockAndReproducesItself) {
  const RunResult save = Run({"B2=150mm", "--allow", "section=1e8", "--title", "Stage 5",
                              "--author", "R. Ivanova", "--save-design", "one.toml"});
  ASSERT_EQ(save.status, 0) << save.err;
  const std::string saved = ReadFile(Path("/one.toml"));
  // Title fields that were not given are left out, but the decimal mark and the default Rho are
  // written although nobody typed them. The file therefore does not lean on defaults for these.
  EXPECT_THAT(saved, HasSubstr("[design]\ntitle = \"Stage 5\"\nauthor = \"R. Ivanova\"\n"
                               "decimal_mark = \".\"\n\n[inputs]\nRho = \"7850\"\n"));
  // The typed 150mm is saved in metres, without a unit.
  EXPECT_THAT(saved, HasSubstr("\nB2 = \"0.15\"\n"));
  EXPECT_EQ(Run({"--design", "one.toml"}).out, save.out);
}

// A value written in a unit reads back, with that unit, as the same double:
// for every unit, over doubles of every magnitude.
TEST(ValueTextInUnit, ReadsBackWithItsUnitAsTheSameDouble) {
  // The seed is fixed and the standard defines this generator's sequence, so a failure comes back
  // with the same values.
  std::mt19937_64 random(20270101);
  const CalculationMode mode;
  for (const Unit& unit : kUnits) {
    SCOPED_TRACE(std::string(unit.text));
    for (int k = 0; k < 20000; ++k) {
      // Random bits rather than a random number in a range: each exponent is equally likely, so
      // tiny and huge values are as common as ordinary ones. About 1 pattern in 2048 is an
      // infinity or NaN and is skipped, some 10 of the 20000.
      const double value = std::bit_cast<double>(random());
      if (!std::isfinite(value)) continue;
      auto read = [&](std::string_view number) {
        return static_cast<double>(ReadValueWithUnit(
            std::string(number) + " " + std::string(unit.text), unit.quantity, '.', mode));
      };
      // The callback tells ValueTextInUnit whether a candidate number, read with this unit, gives
      // exactly the value. It gets the number alone, and read adds the unit, just as it is
      // appended to the final text here.
      const std::string text =
          formats::ValueTextInUnit(value, unit.powerOfTen, '.',
                                   [&](std::string_view number) { return read(number) == value; }) +
          " " + std::string(unit.text);
      const double back = static_cast<double>(ReadValueWithUnit(text, unit.quantity, '.', mode));
      // Beyond the double range once the unit's power is added, or below it:
      // no text in that unit holds the value.
      if (!std::isfinite(back) || (back == 0 && value != 0)) continue;
      // Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal: a lost sign of zero
      // would fail here.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    }
  }
}

}  // namespace
}  // namespace firtree::cli
