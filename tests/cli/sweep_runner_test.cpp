// firtree-calc --sweep and --plot, run through the built executable.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "formats/csv_reader.h"
#include "tests/cli/firtree_calc_fixture.h"

namespace firtree::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using Table = std::vector<std::vector<std::string>>;

// Starts at row 1 because row 0 holds the headings. A table with no rows gives an empty list, but
// each row must reach the asked column, as the index is not checked.
std::vector<std::string> Column(const Table& table, std::size_t column) {
  std::vector<std::string> cells;
  for (std::size_t row = 1; row < table.size(); ++row) cells.push_back(table[row][column]);
  return cells;
}

using SweepTest = FirtreeCalcTest;

// A sweep must be nothing but a shortcut for single runs: Nz=1:8:8 steps by (8 - 1) / (8 - 1) = 1,
// and each of its rows is compared as text with the CSV of a run given that value alone.
TEST_F(SweepTest, EachRowEqualsTheSeparateRunOfItsValue) {
  const RunResult sweep = Run({"--decimal-mark", ".", "--exact", "--sweep", "Nz=1:8:8"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const Table rows = ReadCsv(sweep.out);
  // The heading row and eight values. The check is fatal because the loop below indexes rows up to
  // 8.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0][0], "Nz");
  // In a sweep with no other inputs, column 0 is the swept text, columns 1 to 9 are the results
  // and column 10 is the error.
  EXPECT_EQ(rows[0][10], "error");
  EXPECT_THAT(Column(rows, 0), ElementsAre("1", "2", "3", "4", "5", "6", "7", "8"));
  for (int nz = 1; nz <= 8; ++nz) {
    SCOPED_TRACE(nz);
    const RunResult single =
        Run({"--decimal-mark", ".", "--exact", "--format", "csv", "Nz=" + std::to_string(nz)});
    ASSERT_EQ(single.status, 0);
    const Table one = ReadCsv(single.out);
    ASSERT_EQ(one.size(), 2u);
    // The headings take row 0, so the row of value nz has index nz itself.
    const std::vector<std::string>& row = rows[static_cast<std::size_t>(nz)];
    // The range is half open and takes cells 1 to 9. Vector equality also compares sizes, so the
    // single run must write exactly these nine cells, with neither an input nor an error column.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 10), one[1]);
    EXPECT_EQ(row[10], "");
  }
}

// Steps that are not whole numbers: each row's swept text is a 15-digit text
// (the two ends as given), and the row is the run of exactly that text.
TEST_F(SweepTest, NonIntegerStepsRunTheirFifteenDigitTexts) {
  // Seven points have six steps of 0.001 / 6, so the second value is 0.0041666..., which has to be
  // cut to a text before it can be run again.
  const RunResult sweep = Run({"--decimal-mark", ".", "--exact", "--sweep", "e2=0.004:0.005:7"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const Table rows = ReadCsv(sweep.out);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_THAT(Column(rows, 0),
              ElementsAre("0.004", "0.00416666666666667", "0.00433333333333333", "0.0045",
                          "0.00466666666666667", "0.00483333333333333", "0.005"));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    // The input comes from the table's own first cell, not from a value computed here. A row
    // calculated from a number other than its printed text could then differ from this run.
    const RunResult single =
        Run({"--decimal-mark", ".", "--exact", "--format", "csv", "e2=" + rows[i][0]});
    ASSERT_EQ(single.status, 0) << single.err;
    const Table one = ReadCsv(single.out);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 1, rows[i].begin() + 10), one[1]);
  }
}

// Of the three values only the middle one, 0.01, divides by zero. The sweep still exits with 0, so
// a caller learns of the failure from the row and not from the status.
TEST_F(SweepTest, AFailingValueIsReportedInItsRowAndTheSweepGoesOn) {
  const RunResult csv = Run({"--decimal-mark", ".", "--sweep", "e2=0.009:0.011:3"});
  EXPECT_EQ(csv.status, 0);
  const Table rows = ReadCsv(csv.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_THAT(Column(rows, 0), ElementsAre("0.009", "0.01", "0.011"));
  EXPECT_THAT(Column(rows, 10), ElementsAre("", "Floating point division by zero", ""));
  // Column 4 is one of the results: it is blank in the failed row and filled again in the next,
  // which shows that the failure does not carry over.
  EXPECT_EQ(rows[2][4], "");
  EXPECT_NE(rows[3][4], "");

  const RunResult json =
      Run({"--decimal-mark", ".", "--format", "json", "--sweep", "e2=0.009:0.011:3"});
  EXPECT_EQ(json.status, 0);
  std::istringstream lines(json.out);
  std::vector<nlohmann::json> objects;
  // The output is one JSON object per line, not an array, so each line is parsed alone. A line
  // that is not JSON throws and fails the test.
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 3u);
  // JSON has no heading row, so the failed value is object 1 here but row 2 in the CSV above.
  EXPECT_EQ(objects[1]["inputs"]["e2"], "0.01");
  EXPECT_EQ(objects[1]["error"]["class"], "EZeroDivide");
  EXPECT_TRUE(objects[2].contains("results"));
}

// The points that are no root are marked as a batch marks its rows: JSON rows
// carry "checks" where they break a condition (a root's row has none), with
// the messages its one design is warned of; CSV with --checks a last "checks"
// column of the same names, without it the columns as before.
TEST_F(SweepTest, PointsThatAreNoRootNameTheConditionsTheyBreak) {
  // These are the texts of the sweep e2=0.004:0.016:5, whose step is 0.012 / 4 = 0.003. They must
  // stay in step with that argument, since they are matched to its rows by position.
  const std::vector<std::string> values = {"0.004", "0.007", "0.01", "0.013", "0.016"};
  const RunResult json =
      Run({"--decimal-mark", ".", "--sweep", "e2=0.004:0.016:5", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The sweep keeps the warnings in its rows and leaves stderr empty, unlike the single runs
  // below, which print them there.
  EXPECT_EQ(json.err, "");
  std::vector<std::string> names;  // per row, the conditions' names joined by a blank
  std::istringstream lines(json.out);
  std::size_t row = 0;
  for (std::string line; std::getline(lines, line); ++row) {
    // Stops the test before values is indexed past its end if the sweep writes too many lines. Too
    // few are caught by the size check after the loop.
    ASSERT_LT(row, values.size());
    SCOPED_TRACE(values[row]);
    const nlohmann::json object = nlohmann::json::parse(line);
    EXPECT_EQ(object["inputs"]["e2"], values[row]);
    // The one design's warnings (it is warned of even when it fails).
    const RunResult one = Run({"--decimal-mark", ".", "e2=" + values[row]});
    std::vector<std::string> warned;
    std::istringstream err(one.err);
    // Only lines with the warning prefix count. A failing design such as e2 = 0.01 also prints its
    // error, which is passed over, and for the same reason its exit status is not asserted.
    for (std::string message; std::getline(err, message);) {
      if (message.starts_with("firtree-calc: warning: ")) {
        warned.push_back(message.substr(std::string_view("firtree-calc: warning: ").size()));
      }
    }
    std::vector<std::string> messages;
    std::string joined;
    // A row without "checks" leaves both messages and joined empty, so the comparison below then
    // demands that the single run gave no warning either.
    if (object.contains("checks")) {
      EXPECT_FALSE(object["checks"].empty()) << line;
      for (const nlohmann::json& check : object["checks"]) {
        messages.push_back(check["message"]);
        joined += (joined.empty() ? "" : " ") + check["name"].get<std::string>();
      }
    }
    // Compared in order, so both ways of running must report the conditions in the same sequence.
    EXPECT_EQ(messages, warned);
    names.push_back(joined);
  }
  ASSERT_EQ(names.size(), values.size());
  EXPECT_EQ(names[0], "");  // a root
  // A substring is enough, because the row at 0.013 may break further conditions whose names are
  // joined to this one.
  EXPECT_THAT(names[3], HasSubstr("tooth-taper"));

  // The second case shows that an allowable stress does not displace the checks column from the
  // end, and the last one gives the layout without the option.
  const std::vector<std::vector<std::string>> csvCases = {
      {"--checks"}, {"--checks", "--allow", "section=1e8"}, {}};
  for (const std::vector<std::string>& more : csvCases) {
    SCOPED_TRACE(::testing::PrintToString(more));
    std::vector<std::string> args = {"--decimal-mark", ".", "--sweep", "e2=0.004:0.016:5"};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult csv = Run(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Table rows = ReadCsv(csv.out);
    ASSERT_EQ(rows.size(), values.size() + 1);
    if (more.empty()) {
      // Without --checks: the swept input, the nine results and error, as before.
      EXPECT_EQ(rows[0].size(), 11u);
      EXPECT_EQ(rows[0].back(), "error");
      continue;
    }
    EXPECT_EQ(rows[0].back(), "checks");
    // The names were gathered from the JSON rows, so this ties the two formats together: same
    // conditions, same order, one blank between names and an empty cell for a root.
    EXPECT_EQ(Column(rows, rows[0].size() - 1), names);
  }
}

// One sweep and the table it must give. The swept input comes first in header, followed by the
// given ones in the order of the arguments.
struct SweepTextCase {
  std::vector<std::string> args;
  std::vector<std::string> header;  // the input columns
  std::vector<std::string> swept;   // the texts of the swept column
};

TEST_F(SweepTest, WritesTheSweptTextsAndTheGivenInputs) {
  // The cases include a falling sweep, 3000:1000:3 with a step of -1000, and a COUNT of 1, which
  // writes FROM alone whether TO equals it or not.
  const SweepTextCase cases[] = {
      {{"--sweep", "a=0.02:0.04:5"}, {"a"}, {"0.02", "0.025", "0.03", "0.035", "0.04"}},
      // FROM and TO are written as given.
      {{"--sweep", "a=2E-2:.04:3"}, {"a"}, {"2E-2", "0.03", ".04"}},
      {{"--sweep", "n=3000:1000:3"}, {"n"}, {"3000", "2000", "1000"}},
      {{"--sweep", "Rho=7850:7850:1"}, {"Rho"}, {"7850"}},
      {{"--sweep", "Rho=7800:9999:1"}, {"Rho"}, {"7800"}},
      // Values between are written with 15 significant digits.
      {{"--sweep", "Pu=0:1:4"}, {"Pu"}, {"0", "0.333333333333333", "0.666666666666667", "1"}},
      {{"--sweep", "Nz=1:2:2", "e1=0.012", "Rho=8000"}, {"Nz", "e1", "Rho"}, {"1", "2"}},
  };
  for (const SweepTextCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args{"--decimal-mark", "."};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Table rows = ReadCsv(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + c.header.size()),
              c.header);
    // The first result must follow the inputs directly, so an input column too many would be
    // noticed here.
    EXPECT_EQ(rows[0][c.header.size()], "SectionTension");
    EXPECT_EQ(Column(rows, 0), c.swept);
    // The error column lies nine results after the inputs: index 10 with one input, 12 with the
    // three of the last case.
    for (std::size_t row = 1; row < rows.size(); ++row)
      EXPECT_EQ(rows[row][c.header.size() + 9], "");
  }
}

// The mark applies to reading the range as well as to writing the column, and each number must
// come back from the CSV as a single cell in spite of its comma.
TEST_F(SweepTest, SweptValuesUseTheDecimalMark) {
  const RunResult run = Run({"--decimal-mark", ",", "--sweep", "e2=0,004:0,006:3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(Column(ReadCsv(run.out), 0), ElementsAre("0,004", "0,005", "0,006"));
}

struct UsageCase {
  std::vector<std::string> args;
  // A part of the expected message, enough to tell which rule rejected the arguments.
  const char* message;
};

TEST_F(SweepTest, UsageErrorsExitTwoNamingTheProblem) {
  // Limits are tried just outside: 1000001 values, or 10001 with a plot. The twenty nines do not
  // fit in 64 bits, yet must be quoted whole. "Nz=1:8:" has an empty COUNT, while "Nz=1:8" lacks
  // the part altogether and gets another message.
  const UsageCase cases[] = {
      {{"--sweep", "Nz=1:8:0"}, "COUNT must be a whole number from 1 to 1000000, got \"0\""},
      {{"--sweep", "Nz=1:8:-3"}, "got \"-3\""},
      {{"--sweep", "Nz=1:8:2.5"}, "got \"2.5\""},
      {{"--sweep", "Nz=1:8:"}, "got \"\""},
      {{"--sweep", "Nz=1:8:1000001"}, "got \"1000001\""},
      {{"--sweep", "Nz=1:8:99999999999999999999"}, "got \"99999999999999999999\""},
      {{"--sweep", "Nz=x:8:3"}, "--sweep FROM of Nz: 'x' is not a valid floating point value"},
      {{"--sweep", "Nz=1:1e400:3"}, "--sweep TO of Nz: Floating point overflow"},
      {{"--sweep", "Nz=1:8"}, "expected NAME=FROM:TO:COUNT"},
      {{"--sweep", "Foo=1:8:3"}, "unknown input name \"Foo\""},
      {{"--sweep", "Nz=1:8:3", "Nz=4"}, "input \"Nz\" is both swept and given"},
      {{"--sweep", "Nz=1:8:3", "--format", "text"}, "a batch writes csv or json"},
      {{"--sweep", "Nz=1:8:3", "--csv", "-"}, "cannot be given with"},
      {{"--sweep", "Nz=1:8:3", "--report", "r.html"}, "cannot be given with"},
      {{"--plot", "p.svg"}, "--plot needs --sweep"},
      {{"--checks", "--optimize", "root-force", "--vary", "B2=0.1:0.2", "--allow", "section=1e8"},
       "--checks needs --csv or --sweep"},
      {{"--sweep", "Nz=1:8:10001", "--plot", "p.svg"}, "--plot takes a sweep of at most 10000"},
      {{"--decimal-mark", ":", "--sweep", "Nz=1:8:3"}, "decimal mark ':'"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // The case that tests the mark ':' brings its own option first. The others get the point, so
    // that the locale of the machine cannot change how their numbers are read.
    if (args[0] != "--decimal-mark") args.insert(args.begin(), {"--decimal-mark", "."});
    const RunResult run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, MatchesRegex("firtree-calc: [^\n]+\n"));  // one message, one line
    // Bad arguments must be found before anything is written to stdout.
    EXPECT_EQ(run.out, "");
  }
}

// Runs xmllint on a file; false with its messages when the file is not
// well-formed XML.
::testing::AssertionResult WellFormedXml(const std::string& path) {
  // The shell takes the path between single quotes, so blanks in it are harmless but it must not
  // contain a single quote itself.
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  const int status = std::system(command.c_str());
  if (status == 0) return ::testing::AssertionSuccess();
  // The number is what std::system returns, not the plain exit code: on Linux an exit code of 1
  // shows as 256. The messages of xmllint go straight to the test's output.
  return ::testing::AssertionFailure() << "xmllint --noout " << path << " gives " << status;
}

TEST_F(SweepTest, PlotIsWellFormedSvgWithPanelsAxesLegendAndMarkedGaps) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not installed (scripts/bootstrap.sh installs it)";
  }
  // B2 is given a text that is no number and holds the characters XML reserves. Every design
  // fails, yet the chart must still be drawn and the run exit with 0.
  const RunResult run = Run({"--decimal-mark", ".", "--sweep", "e2=0.004:0.016:13", "B2=<b>&",
                             "--plot", Path("/chart.svg"), "--allow", "tooth-bending=9e7"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = ReadFile(Path("/chart.svg"));
  EXPECT_TRUE(WellFormedXml(Path("/chart.svg")));
  EXPECT_THAT(svg, HasSubstr("(a) Section I-I"));
  EXPECT_THAT(svg, HasSubstr("(b) Tooth"));
  EXPECT_THAT(svg, HasSubstr("(c) First pair of teeth"));
  EXPECT_THAT(svg, HasSubstr(">Stress, MPa</text>"));
  EXPECT_THAT(svg, HasSubstr(">e2, m</text>"));
  EXPECT_THAT(svg, HasSubstr(">Crushing</text>"));
  EXPECT_THAT(svg, HasSubstr(">allowable, Bending</text>"));
  // Every design fails on the text of B2, which is escaped where shown.
  EXPECT_THAT(svg, HasSubstr("B2 = &lt;b&gt;&amp;"));
  // A single unescaped use anywhere in the chart would show up here.
  EXPECT_THAT(svg, Not(HasSubstr("<b>")));
  EXPECT_THAT(svg, HasSubstr("&#39;&lt;b&gt;&amp;&#39; is not a valid floating point value"));

  // e2 = 0.01 fails: one hatched gap labelled with its message.
  ASSERT_EQ(
      Run({"--decimal-mark", ".", "--sweep", "e2=0.004:0.016:13", "--plot", Path("/chart.svg")})
          .status,
      0);
  // The second run has overwritten the same file, so it is read again. This sweep has no bad
  // input, and its gaps come from e2 alone.
  const std::string gap = ReadFile(Path("/chart.svg"));
  EXPECT_TRUE(WellFormedXml(Path("/chart.svg")));
  EXPECT_THAT(gap, HasSubstr("fill=\"url(#hatch)\""));
  // Thirteen points from 0.004 to 0.016 are 0.001 apart, so 0.01 is the seventh. The six after it
  // share one label with their range instead of having one each.
  EXPECT_THAT(gap, HasSubstr("e2 = 0.01: Floating point division by zero (EZeroDivide)"));
  // Beyond it the tooth is thicker at its tip than at its base: no root, a
  // gap of its own, named by the condition it breaks.
  EXPECT_THAT(gap, HasSubstr("e2 = 0.011 to 0.016: no root: a tooth is not thinner at its tip "
                             "than at its base (tooth-taper)"));
  // No input besides the swept one was given this time, so the chart must not mention B2.
  EXPECT_THAT(gap, Not(HasSubstr("B2 =")));
}

// The directory does not exist, so the file cannot be created whatever rights the test runs with.
// The sweep itself is valid, but the exit status is the same 2 as for bad arguments.
TEST_F(SweepTest, PlotThatCannotBeWrittenIsAUsageError) {
  const RunResult run =
      Run({"--decimal-mark", ".", "--sweep", "Nz=1:2:2", "--plot", "/nonexistent/dir/p.svg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("/nonexistent/dir/p.svg: the chart cannot be written"));
}

}  // namespace
}  // namespace firtree::cli
