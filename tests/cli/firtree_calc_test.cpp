// Runs the built firtree-calc as a user would and checks what it prints and
// the exit status.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/fields.h"
#include "calc/number_text.h"
#include "formats/csv_reader.h"
#include "tests/cli/firtree_calc_fixture.h"
#include "tests/support/compile_locale.h"
#include "tests/support/worked_example.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The default design: display texts, and the doubles that --exact must give.
constexpr const auto& kDefaultResults = test_support::kWorkedResults;

// Parses a text with one JSON document to a line. nlohmann's parse throws on a line that is not
// JSON, a blank one included, so malformed output ends the test with an exception. The line feed
// that ends the text adds no entry. An empty text gives an empty vector, so callers that index the
// result assert its size first.
std::vector<nlohmann::json> ReadJsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The expected table is built row by row and compared as one string, so padding, row order and the
// final line feed all count. "19400000" has 8 characters, so it gets 5 blanks to fill up its name
// column, counting the two between columns, and 8 more to reach the width of 16.
TEST_F(FirtreeCalcTest, PrintsTheDefaultDesignAsAnAlignedTable) {
  const RunResult run = Run({"--decimal-mark", "."});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Names padded to the longest (17) and two blanks, values right-aligned to the widest (16).
  const char* const lines[] = {
      "SectionTension     61515612.5870101 Pa  ", "SectionBending             19400000 Pa  ",
      "SectionTotal       80915612.5870101 Pa  ", "ToothBending       95682507.5104416 Pa  ",
      "ToothShear          31696068.740519 Pa  ", "ToothCrushing      42667784.8430063 Pa  ",
      "FirstPairBending   191365015.020883 Pa  ", "FirstPairShear     25356854.9924152 Pa  ",
      "FirstPairCrushing   34134227.874405 Pa  ",
  };
  // The literals in lines hold name, value and unit, and the caption is appended from
  // kResultFields. The array must keep one literal for each result field in the same order,
  // because the loop runs to the size of kResultFields and would read past the array if a field
  // were added there alone.
  std::string expected;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    expected += lines[i] + std::string(kResultFields[i].caption) + "\n";
  }
  EXPECT_EQ(run.out, expected);
  // The loop above takes its captions from kResultFields, so a wrong caption there would enter the
  // expected text as well. This check spells out one full line, Cyrillic caption included,
  // independently of that table.
  EXPECT_THAT(run.out, HasSubstr("SectionTension     61515612.5870101 Pa  "
                                 "Напряжение растяжения в сечении I  I (Па)\n"));
}

// One design as CSV is a header record and a value record of nine cells. Unlike a batch it has no
// error column, since a failed design writes nothing to standard output.
TEST_F(FirtreeCalcTest, CsvOfOneDesignHasTheResultNamesAndTheirTexts) {
  const RunResult run = Run({"--decimal-mark", ".", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = ReadCsv(run.out);
  // The sizes are asserted, not just expected, because the loop below indexes both records and a
  // short one would be read out of bounds.
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].size(), 9u);
  ASSERT_EQ(records[1].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(kDefaultResults[i].name);
    EXPECT_EQ(records[0][i], kDefaultResults[i].name);
    EXPECT_EQ(records[1][i], kDefaultResults[i].display);
  }
}

// The inputs are typed with "," while the exact results must come back with ".", so --decimal-mark
// governs reading here but not the exact texts. The values are compared for equality of doubles
// with no tolerance: a text with too few digits to give the same double back fails the test.
TEST_F(FirtreeCalcTest, ExactTextsReadBackAsTheSameDoubles) {
  const RunResult run =
      Run({"--decimal-mark", ",", "--exact", "--format", "csv", "B2=0,15", "a=0,04", "Rk=0,625",
           "S=0,012", "d=0,01", "L=0,015", "L1=0,03", "e1=0,01", "e2=0,005", "R=0,002", "r=0,001",
           "Gap=0,0005", "Ll=0,74", "t=0,06"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = ReadCsv(run.out);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[1].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(kDefaultResults[i].name);
    const std::string& text = records[1][i];
    EXPECT_EQ(text.find(','), std::string::npos) << "exact texts use '.'";
    char* end = nullptr;
    // strtod reads "." as the decimal mark only while this process keeps a numeric locale that
    // uses it, as the C locale does. The check on end below makes sure the whole cell was a
    // number, with no unit or other text after it.
    EXPECT_EQ(std::strtod(text.c_str(), &end), kDefaultResults[i].value) << text;
    EXPECT_EQ(*end, '\0');
  }
}

// With "," as both decimal mark and cell separator, a result such as 61515612,5870101 has to be
// quoted in the output. ReadCsv removes the quotes again; without them the value would be split
// and the first cell would be just 61515612. The second result has no fraction and therefore no
// mark.
TEST_F(FirtreeCalcTest, WritesResultsWithTheDecimalMark) {
  const RunResult run = Run({"--decimal-mark", ",", "--format", "csv", "B2=0,15", "a=0,04",
                             "Rk=0,625", "S=0,012", "d=0,01", "L=0,015", "L1=0,03", "e1=0,01",
                             "e2=0,005", "R=0,002", "r=0,001", "Gap=0,0005", "Ll=0,74", "t=0,06"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = ReadCsv(run.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][0], "61515612,5870101");
  EXPECT_EQ(records[1][1], "19400000");
}

TEST_F(FirtreeCalcTest, JsonOfOneDesignGivesTextsAndRoundTripValues) {
  const RunResult run = Run({"--decimal-mark", ".", "--format", "json", "Nz=4", "Rho=7850"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = ReadJsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& design = lines[0];
  // The whole object is compared, so an input that was not given must not be listed, and the given
  // ones must appear as strings holding the typed text, not as numbers.
  EXPECT_EQ(design["inputs"], (nlohmann::json{{"Nz", "4"}, {"Rho", "7850"}}));
  EXPECT_FALSE(design.contains("error"));
  for (const auto& result : kDefaultResults) {
    SCOPED_TRACE(result.name);
    // "results" holds the display texts with rounded digits, while "values" holds JSON numbers
    // that must parse back to exactly the stored doubles. A change to the display format should
    // touch the first and leave the second alone.
    EXPECT_EQ(design["results"][result.name], result.display);
    EXPECT_EQ(design["values"][result.name].get<double>(), result.value);
  }
}

TEST_F(FirtreeCalcTest, TakesTheDecimalMarkFromTheUsersLocaleByDefault) {
  const std::string locales = Path("/locales");
  // The locale is compiled into the test's own folder, so the test does not depend on which
  // locales the machine has installed, and TearDown removes it with everything else. Where it
  // cannot be compiled, GTEST_SKIP leaves the test at this point.
  std::filesystem::create_directory(locales);
  if (!firtree::test_support::CompileLocale("ru_RU", locales, "ru_RU.UTF-8")) {
    GTEST_SKIP() << "cannot compile ru_RU with localedef (Debian package locales missing)";
  }
  // This list replaces Run's default environment as a whole, so LC_ALL=C is not in force here.
  // LOCPATH makes the C library look for the locale in the folder compiled above.
  const std::vector<std::string> russian{"LOCPATH=" + locales, "LC_ALL=ru_RU.UTF-8"};

  // Unlike the window's fields, inputs not given are values, not texts to
  // read with the mark: the defaults run where the mark is ",".
  const RunResult defaults = Run({"--format", "csv"}, "", russian);
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(ReadCsv(defaults.out)[1][0], "61515612,5870101");
  // A text the user typed is read with the locale's mark, so 0.15 is refused under ru_RU although
  // the default of the same input was accepted a moment ago. The status is 1, for a design that
  // failed, not 2, for wrong usage.
  const RunResult typed = Run({"B2=0.15"}, "", russian);
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.err, "firtree-calc: input B2: '0.15' is not a valid floating point value\n");

  const RunResult commas = Run(
      {"--format", "csv", "B2=0,15", "a=0,04", "Rk=0,625", "S=0,012", "d=0,01", "L=0,015",
       "L1=0,03", "e1=0,01", "e2=0,005", "R=0,002", "r=0,001", "Gap=0,0005", "Ll=0,74", "t=0,06"},
      "", russian);
  ASSERT_EQ(commas.status, 0) << commas.err;
  const auto records = ReadCsv(commas.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][0], "61515612,5870101");
}

// One design that cannot be calculated. Standard error must hold one warning line for each entry
// of warned, in that order, and then the message as the last line.
struct FailureCase {
  std::vector<std::string> args;
  // The text after "firtree-calc: " in the last line, with its line feed included, unlike the
  // messages in the usage tables further down.
  const char* message;
  // The quantities of the root conditions warned about first, judged as far
  // as the calculation got.
  std::vector<std::string> warned = {};
};

// The lines of a text that ends each with a line feed.
std::vector<std::string> LinesOf(const std::string& text) {
  // getline drops the line feeds, so "a\nb\n" gives {"a", "b"} and an empty text gives no lines.
  // The size of the result can therefore be compared directly with a count of expected messages.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The window's message, after the input whose text failed or with the step
// of the calculation that failed; before it, a warning for each root
// condition the design breaks.
TEST_F(FirtreeCalcTest, AFailedDesignWritesWhatFailedAndExitsOne) {
  // The quantities warned about when e1 is 0. With e2 at its default of 0.005, ThicknessDifference
  // = e1 − e2 = -0.005, so the tooth counts as thicker at its tip than at its base, and the angle
  // and offset conditions break along with it.
  const std::vector<std::string> pastTheTooth{"e1", "ThicknessDifference", "ToothAngle",
                                              "ShearOffset"};
  // Two kinds of failure are mixed here. A text that cannot be read stops the run before any
  // condition is judged, so it has no warnings. A failing step still lets the conditions judged up
  // to then be reported: Alpha=1e22 stops at step 22 with two warnings, while Rho=1e305 stops at
  // step 2 with none.
  const FailureCase cases[] = {
      {{"e1=0"}, "Floating point division by zero at step 29 (ToothBending)\n", pastTheTooth},
      {{"--decimal-mark", ".", "B2=0,15"},
       "input B2: '0,15' is not a valid floating point value\n"},
      {{"Rho=1e305"}, "Floating point overflow at step 2 (RotationFactor)\n"},
      {{"Alpha=1e22"},
       "Invalid floating point operation at step 22 (HalfAngleTangent)\n",
       {"Alpha", "ToothedHeight"}},
      {{"n=1E0500"}, "input n: Floating point overflow\n"},
      {{"Cl="}, "input Cl: '' is not a valid floating point value\n"},
      {{"Cl= 1,5 "}, "input Cl: ' 1,5 ' is not a valid floating point value\n"},
      // The first text in read order fails first, whatever the argument order.
      {{"e1=0", "Rho=x"}, "input Rho: 'x' is not a valid floating point value\n"},
      {{"--format", "json", "e1=0"},
       "Floating point division by zero at step 29 (ToothBending)\n",
       pastTheTooth},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = LinesOf(run.err);
    // The count must be asserted before the loop and lines.back() use the lines. The extra 1 is
    // the failure message itself, which comes after the warnings.
    ASSERT_EQ(lines.size(), c.warned.size() + 1) << run.err;
    for (std::size_t i = 0; i < c.warned.size(); ++i) {
      EXPECT_THAT(lines[i], ::testing::StartsWith("firtree-calc: warning: "));
      // The colon, name and equals sign are matched together, so the quantity has to stand in the
      // place where the warning gives its value. A short name such as e1 elsewhere in the
      // sentence, for instance in a formula, does not satisfy the check.
      EXPECT_THAT(lines[i], HasSubstr(": " + c.warned[i] + " = "));
    }
    EXPECT_EQ(lines.back() + "\n", "firtree-calc: " + std::string(c.message));
    // Standard output stays empty even with --format json: a single design that fails is told on
    // standard error, whereas a batch writes an "error" object into the row's JSON line.
    EXPECT_EQ(run.out, "");
  }
}

// A design that the formulas do not describe as a fir-tree root: the
// conditions it breaks, by name, and the warning of the first exactly.
struct BrokenDesignCase {
  // The list must begin with --decimal-mark and its value, because the test below takes the mark
  // from args[1][0] when it formats the value expected in a message.
  std::vector<std::string> args;
  std::vector<std::string> broken;  // the conditions' names, in table order
  const char* firstWarning;         // "" for a root
  // A broken condition is a warning and leaves the exit status at 0. The status is 3 where a
  // stress exceeds the limit given with --allow, and a warning on the same design must not change
  // that.
  int status;
};

// The values in the warnings follow from the defaults. With d = 0.01, R = 0.002 and r = 0.001, a
// Gap of 0.009 leaves 0.01 − 0.002 − 0.001 − 0.009 = -0.002. With e1 = 0.01, an e2 of 0.012 gives
// -0.002 as well, but that one change breaks three conditions at once.
const BrokenDesignCase kBrokenDesigns[] = {
    {{"--decimal-mark", "."}, {}, "", 0},
    {{"--decimal-mark", ".", "Gap=0.009"},
     {"bearing-face"},
     "firtree-calc: warning: the radii R and r and the gap leave a tooth no bearing face: "
     "BearingWidth = d − R − r − Gap = -0.002 m",
     0},
    // The decimal mark in use writes the values.
    {{"--decimal-mark", ",", "e2=0,012"},
     {"tooth-taper", "tooth-angle", "shear-offset"},
     "firtree-calc: warning: a tooth is not thinner at its tip than at its base: "
     "ThicknessDifference = e1 − e2 = -0,002 m",
     0},
    {{"--decimal-mark", ".", "Nz=4.5"},
     {"tooth-count"},
     "firtree-calc: warning: the number of teeth on one side is not a whole number of at "
     "least 1: Nz = 4.5",
     0},
    // A stress over its allowable keeps its status.
    {{"--decimal-mark", ".", "--allow", "tooth-crushing=1e8", "Gap=0.009"},
     {"bearing-face"},
     "firtree-calc: warning: the radii R and r and the gap leave a tooth no bearing face: "
     "BearingWidth = d − R − r − Gap = -0.002 m",
     3},
};

// Every output format of one design: standard output as for any design, a
// warning line on standard error for each broken condition, and in JSON the
// same conditions and texts in "checks" ([] for a root).
TEST_F(FirtreeCalcTest, ADesignThatIsNoRootWarnsOnceForEachBrokenCondition) {
  for (const BrokenDesignCase& c : kBrokenDesigns) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Holds the warnings of the first format run, text, so that csv and json can be compared with
    // them. For a design without broken conditions it stays empty, and the comparison then demands
    // empty lists again.
    std::vector<std::string> warnings;
    for (const char* format : {"text", "csv", "json"}) {
      SCOPED_TRACE(format);
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--format", format});
      const RunResult run = Run(args);
      EXPECT_EQ(run.status, c.status);
      const std::vector<std::string> lines = LinesOf(run.err);
      ASSERT_EQ(lines.size(), c.broken.size()) << run.err;
      if (!lines.empty()) {
        EXPECT_EQ(lines[0], c.firstWarning);
      }
      for (const std::string& line : lines) {
        EXPECT_THAT(line, ::testing::StartsWith("firtree-calc: warning: "));
      }
      // The same warnings whatever the format.
      if (warnings.empty()) warnings = lines;
      EXPECT_EQ(lines, warnings);
      EXPECT_THAT(run.out, Not(HasSubstr("warning")));
      if (std::string_view(format) == "csv") {
        // Nine result columns are expected, and two more where an allowable is given. In this
        // table the case with status 3 is the one that has --allow, so the status serves to tell
        // the two widths apart.
        EXPECT_EQ(ReadCsv(run.out)[0].size(), c.status == 3 ? 11u : 9u);
      }
      if (std::string_view(format) != "json") continue;
      const auto json = ReadJsonLines(run.out);
      ASSERT_EQ(json.size(), 1u);
      // One design carries "checks" even when nothing is broken, as an empty array. A batch row
      // leaves the key out in that case, which the batch test below relies on.
      ASSERT_TRUE(json[0]["checks"].is_array()) << run.out;
      ASSERT_EQ(json[0]["checks"].size(), c.broken.size());
      for (std::size_t i = 0; i < c.broken.size(); ++i) {
        // The entries must come in the same order as the warning lines, since entry i is compared
        // with line i. Each message is the warning without its "firtree-calc: warning: " prefix,
        // and "value" is the same number in JSON form.
        const nlohmann::json& check = json[0]["checks"][i];
        EXPECT_EQ(check["name"], c.broken[i]);
        EXPECT_TRUE(check["quantity"].is_string());
        EXPECT_TRUE(check["value"].is_number());
        EXPECT_EQ("firtree-calc: warning: " + check["message"].get<std::string>(), lines[i]);
        // The value in the message is the number's display text.
        EXPECT_THAT(check["message"].get<std::string>(),
                    HasSubstr(" = " + std::string(FormatResultValue(check["value"].get<double>(),
                                                                    c.args[1][0]))));
      }
    }
  }
}

// --checks: a last CSV column of the broken conditions' names, blank
// between them, empty for a root; CSV without it has its columns as ever.
// JSON Lines carry "checks" in the rows that break a condition only, a
// failed design's judged as far as its calculation got.
TEST_F(FirtreeCalcTest, BatchNamesTheBrokenConditionsOfEachRow) {
  // Five rows under the header Gap, e2, e1. The first has the default values, the second breaks
  // the bearing face and the taper, the third has e2 = 0, the fourth has e1 = 0 and also fails by
  // division by zero, and the fifth has a text that is no number.
  const char* const input =
      "Gap,e2,e1\n0.0005,0.005,0.01\n0.009,0.012,0.01\n0.0005,0,0.01\n"
      "0.0005,0.005,0\n0.0005,0.005,x\n";
  // Entry i belongs to data row i, which is record i + 1 of the CSV because record 0 is the
  // header. The fourth row has names although its calculation fails at a later step. The fifth has
  // none, because its e1 is never read as a number and nothing can be judged.
  const std::vector<std::string> expected[] = {
      {},
      {"bearing-face", "tooth-taper", "tooth-angle", "shear-offset"},
      {"tooth-tip"},
      {"tooth-base", "tooth-taper", "tooth-angle", "shear-offset"},
      {},
  };
  // Builds the text of the checks cell. A blank goes in front of a name only once the text has
  // something in it, so there is no blank at either end and an empty list gives an empty cell.
  auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  };
  const RunResult plain = Run({"--decimal-mark", ".", "--csv", "-"}, input);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunResult checked = Run({"--decimal-mark", ".", "--csv", "-", "--checks"}, input);
  ASSERT_EQ(checked.status, 0) << checked.err;
  // A batch reports broken conditions in its data, so standard error stays empty here, unlike for
  // one design, where each broken condition gives a warning line.
  EXPECT_EQ(checked.err, "");
  const auto plainRecords = ReadCsv(plain.out);
  const auto records = ReadCsv(checked.out);
  ASSERT_EQ(records.size(), std::size(expected) + 1);
  ASSERT_EQ(plainRecords.size(), records.size());
  EXPECT_EQ(plainRecords[0].back(), "error");
  EXPECT_EQ(records[0].back(), "checks");
  // Row 0, the header, goes through the same comparison as the data rows. Removing the last cell
  // must give exactly the record of the run without --checks, which also covers the result and
  // error cells of rows that fail.
  for (std::size_t row = 0; row < records.size(); ++row) {
    SCOPED_TRACE(row);
    // The column is added, nothing else changes.
    std::vector<std::string> without = records[row];
    without.pop_back();
    EXPECT_EQ(without, plainRecords[row]);
    if (row > 0) {
      EXPECT_EQ(records[row].back(), joined(expected[row - 1]));
    }
  }

  // There is no --checks in this run: JSON lines carry the broken conditions without being asked,
  // and the option only concerns the extra CSV column.
  const RunResult json = Run({"--decimal-mark", ".", "--csv", "-", "--format", "json"}, input);
  ASSERT_EQ(json.status, 0) << json.err;
  const auto lines = ReadJsonLines(json.out);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t row = 0; row < lines.size(); ++row) {
    SCOPED_TRACE(row);
    // The key must be present exactly when a condition is broken. A reader of the JSON lines can
    // therefore take a missing key to mean that nothing was found, which includes the last row,
    // whose input could not be read.
    EXPECT_EQ(lines[row].contains("checks"), !expected[row].empty()) << lines[row];
    if (!lines[row].contains("checks")) continue;
    std::vector<std::string> names;
    for (const nlohmann::json& check : lines[row]["checks"]) names.push_back(check["name"]);
    EXPECT_EQ(names, expected[row]);
  }
  // A row's checks are the one design's.
  const RunResult one =
      Run({"--decimal-mark", ".", "--format", "json", "Gap=0.009", "e2=0.012", "e1=0.01"});
  // The values given here are those of the second batch row, so it is compared with lines[1]. The
  // whole arrays are compared, so names, quantities, values and messages must agree between the
  // two ways of running a design.
  EXPECT_EQ(ReadJsonLines(one.out)[0]["checks"], lines[1]["checks"]);
}

struct UsageCase {
  std::vector<std::string> args;
  // The message without the "firtree-calc: " prefix and without the line feed; the test adds both
  // and then compares the whole of standard error.
  const char* message;
};

// Every usage error has one form: "firtree-calc: " + what is wrong, then in
// parentheses what to do where the text alone does not say it; one line, no
// internal names.
TEST_F(FirtreeCalcTest, UsageErrorsExitTwoNamingTheProblem) {
  // Each case must reach the problem it names before another one stops the run. Several cases
  // therefore carry a valid --csv -, --sweep or --tolerance, so that the option under test is not
  // refused merely because what it needs is absent.
  const UsageCase cases[] = {
      {{"Foo=1"},
       "unknown input name \"Foo\"; did you mean \"Rho\"? (input names are listed by --help)"},
      {{"rho=1"},
       "unknown input name \"rho\"; did you mean \"Rho\"? (input names are listed by --help)"},
      {{"Rho=1", "n=2", "Rho=3"}, "input \"Rho\" is given more than once"},
      {{"Rho"},
       "\"Rho\" is neither an option nor an input NAME=TEXT (the options and input names are "
       "listed by --help)"},
      {{"--decimal-mark", "ab"}, "--decimal-mark: the decimal mark must be one character"},
      {{"--decimal-mark", "5"},
       "--decimal-mark: the decimal mark must be a printable ASCII character other than a "
       "digit, a sign or E"},
      {{"--format", "xml"}, "--format takes text, csv or json, got \"xml\""},
      {{"--frobnicate"}, "unknown option --frobnicate (the options are listed by --help)"},
      {{"--csv", "/nonexistent/rows.csv"}, "--csv /nonexistent/rows.csv: no such file"},
      {{"--csv", "/"}, "--csv /: a folder, not a file"},
      {{"--csv"}, "--csv needs FILE|- (the options are listed by --help)"},
      {{"--csv", "-", "Rho=1"},
       "--csv cannot be given with NAME=TEXT (the options are listed by --help)"},
      {{"--csv", "-", "--format", "text"},
       "--format text is for one design; a batch writes csv or json"},
      {{"--separator", ";"}, "--separator needs CSV input or output: --csv, or --format csv"},
      {{"--sweep", "Nz=1:3:3", "--format", "json", "--separator", ";"},
       "--separator needs CSV input or output: --csv, or --format csv"},
      {{"--csv", "-", "--separator", "5"},
       "--separator: the separator '5' can be part of a number (digits, signs, E and e are); "
       "choose another, such as ; or |"},
      {{"--csv", "-", "--separator", "E"},
       "--separator: the separator 'E' can be part of a number (digits, signs, E and e are); "
       "choose another, such as ; or |"},
      {{"--format", "csv", "--separator", "-"},
       "--separator: the separator '-' can be part of a number (digits, signs, E and e are); "
       "choose another, such as ; or |"},
      {{"--csv", "-", "--separator", "."},
       "--separator: the separator '.' is the decimal mark of the numbers; choose another, such "
       "as ; or |"},
      {{"--csv", "-", "--decimal-mark", ",", "--separator", ","},
       "--separator: the separator ',' is the decimal mark of the numbers; choose another, such "
       "as ; or |"},
      {{"--csv", "-", "--decimal-mark", ",", "--exact", "--separator", "."},
       "--separator: the separator '.' is the decimal mark of --exact; choose another, such as ; "
       "or |"},
      {{"--separator", "\"", "--csv", "-"},
       "--separator: the separator must be one character other than a quote or a line break"},
      {{"--checks"}, "--checks needs --csv or --sweep"},
      {{"--jobs", "0"}, "--jobs takes a whole number from 1 to 1024, got \"0\""},
      // A count is decimal digits: no base prefix, sign, exponent or blank.
      {{"--jobs", "0x10", "--csv", "-"},
       "--jobs takes a whole number from 1 to 1024, got \"0x10\""},
      {{"--jobs", "+4", "--csv", "-"}, "--jobs takes a whole number from 1 to 1024, got \"+4\""},
      {{"--jobs", "", "--csv", "-"}, "--jobs takes a whole number from 1 to 1024, got \"\""},
      {{"--jobs", "18446744073709551617", "--csv", "-"},
       "--jobs takes a whole number from 1 to 1024, got \"18446744073709551617\""},
      {{"--optimize", "B2", "--starts", "abc"},
       "--starts takes a whole number from 0 to 1000, got \"abc\""},
      {{"--optimize", "B2", "--starts", "1e3"},
       "--starts takes a whole number from 0 to 1000, got \"1e3\""},
      // An option of one value given twice, a value missing, a flag given one.
      {{"--jobs", "1", "--jobs", "2", "--csv", "-"}, "--jobs is given more than once"},
      {{"--csv", "-", "--format", "csv", "--format", "json"}, "--format is given more than once"},
      {{"--decimal-mark"}, "--decimal-mark needs C (the options are listed by --help)"},
      {{"--format="}, "--format needs text|csv|json (the options are listed by --help)"},
      {{"--exact=maybe"},
       "--exact takes no value, got \"maybe\" (the options are listed by --help)"},
      {{"--help=1"}, "--help takes no value, got \"1\" (the options are listed by --help)"},
      {{"--sensitivity", "--csv", "-"},
       "--csv cannot be given with --sensitivity (the options are listed by --help)"},
      {{"--tolerance", "e1=1", "--distribution", "even"},
       "--distribution takes uniform or normal, got \"even\""},
      {{"--sweep", "Nz"}, "expected NAME=FROM:TO:COUNT for --sweep, got \"Nz\""},
      {{"--plot", "x.svg"}, "--plot needs --sweep, --tolerance or --optimize"},
      {{"--sweep", "Nz=1:3:3", "--plot", "x.png"},
       "--plot x.png: charts are written as SVG, not PNG (name the file .svg; an SVG tool such as "
       "rsvg-convert turns it into PNG or PDF)"},
      {{"--tolerance", "e1=1", "--plot", "chart.PDF"},
       "--plot chart.PDF: charts are written as SVG, not PDF (name the file .svg; an SVG tool "
       "such as rsvg-convert turns it into PNG or PDF)"},
      {{"--report", "r.pdf"},
       "--report r.pdf: the report is written as HTML, not PDF (name the file .html; a browser "
       "prints it to PDF)"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Standard input holds a small valid batch, so the cases with --csv - can be refused only for
    // their options and not for what they read.
    const RunResult run = Run(c.args, "Rho\n1\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "firtree-calc: " + std::string(c.message) + "\n");
    // Nothing may reach standard output when the usage is wrong, even where the batch could have
    // been read: the options are to be checked before the first row is written.
    EXPECT_EQ(run.out, "");
  }
  // A name without an extension, or with the right one in any case, is written.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sweep", "Nz=1:3:3", "--plot", "/dev/null"},
        std::vector<std::string>{"--sweep", "Nz=1:3:3", "--plot", Path("/chart.SVG")},
        std::vector<std::string>{"--report", Path("/root.htm")}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Only the status is checked here. /dev/null is a name without an extension, .SVG shows that
    // case does not matter, and .htm is accepted for a report next to the .html that the refusal
    // message recommends.
    EXPECT_EQ(Run(args).status, 0);
  }
}

// A name that is no input is named with the nearest input, where one is
// near, in an assignment, a study's argument and a batch's header; a column
// that is no input is kept only where --keep names it.
TEST_F(FirtreeCalcTest, UnknownNamesSuggestTheNearestInputAndKeepIsChecked) {
  // The shared tail starts at the word "column" because the article before it differs: after a
  // suggestion ending in "?" the sentence starts with "A", after a semicolon it goes on with "a".
  // Each case supplies its own article in front of this text.
  const std::string kKeep = "column to pass through unchanged is named with --keep";
  // The messages are raw strings so that the quoted names need no escapes. "Design" has no input
  // name near it and must get no suggestion, while "b2" differs from B2 only in case and does. The
  // same rule is tried for assignments, --sweep, --tolerance and header cells.
  const struct {
    std::vector<std::string> args;
    std::string input, message;
  } cases[] = {
      {{"b2=0.15"},
       "",
       R"(unknown input name "b2"; did you mean "B2"? (input names are listed by --help))"},
      {{"Aplha=1"},
       "",
       R"(unknown input name "Aplha"; did you mean "Alpha"? (input names are listed by --help))"},
      {{"Design=1"}, "", R"(unknown input name "Design" (input names are listed by --help))"},
      {{"--sweep", "b2=0.1:0.2:3"},
       "",
       R"(--sweep: unknown input name "b2"; did you mean "B2"? (input names are listed by --help))"},
      {{"--tolerance", "Gapp=1e-5"},
       "",
       R"(--tolerance: unknown input name "Gapp"; did you mean "Gap"? (input names are listed by --help))"},
      {{"--csv", "-"},
       "Rho,b2\n1,2\n",
       R"(standard input: line 1, field 2: unknown column "b2"; did you mean "B2"? A )" + kKeep},
      {{"--csv", "-"},
       "Rho,Design\n1,2\n",
       R"(standard input: line 1, field 2: unknown column "Design"; a )" + kKeep},
      {{"--csv", "-", "--keep", "Design"},
       "Rho,Design,Note\n1,2,3\n",
       R"(standard input: line 1, field 3: unknown column "Note"; a )" + kKeep},
      {{"--csv", "-", "--keep", "Design"},
       "Design,Rho,Design\n1,2,3\n",
       R"(standard input: line 1, field 3: repeated column name "Design" (first in field 1))"},
      {{"--csv", "-", "--keep", "Stage"},
       "Rho\n1\n",
       R"(standard input: line 1: --keep names "Stage", which is no column of the header)"},
      {{"--csv", "-", "--keep", "B2"},
       "B2\n1\n",
       R"(--keep: "B2" is an input name: its column is read as an input (a kept column is one that is no input))"},
      {{"--keep", "Design", "B2=1"}, "", "--keep needs --csv (the options are listed by --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args, c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "firtree-calc: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// An argument of tens of kilobytes in a usage error is refused with one
// message of a few hundred bytes that quotes its first 240 and last 60 bytes
// and says how many it leaves out between them.
TEST_F(FirtreeCalcTest, ALongArgumentIsQuotedCutInItsMessage) {
  // The lengths are far above the 300 bytes that a message quotes, yet below the 128 KiB that
  // Linux allows for a single argument, so the program can still be started with them.
  const std::string xs(30000, 'x');
  const std::string digits(60000, '1');
  const std::string path(26100, 'a');
  const struct {
    std::vector<std::string> args;
    std::string start;  // the message up to the quoted value
    // This counts the whole quoted text and not just the long run of characters: "--" adds 2,
    // "Nz=" adds 3, ".png" adds 4, and "e1=" with the final "x" also adds 4.
    std::size_t bytes;  // the length of the quoted text
  } cases[] = {
      {{"--format", xs}, "--format takes text, csv or json, got \"xxx", xs.size()},
      {{"--csv", "-", "--jobs", digits},
       "--jobs takes a whole number from 1 to 1024, got \"111",
       digits.size()},
      {{"--csv", path}, "--csv aaa", path.size()},
      {{"--" + xs}, "unknown option --xxx", xs.size() + 2},
      {{xs + "=1"}, "unknown input name \"xxx", xs.size()},
      {{"--sweep", "Nz=" + digits},
       "expected NAME=FROM:TO:COUNT for --sweep, got \"Nz=111",
       digits.size() + 3},
      {{"--tolerance", "e1=" + digits + "x"}, "--tolerance e1=111", digits.size() + 4},
      {{"--tolerance", "e1=1", "--samples", digits},
       "--samples takes a whole number from 0",
       digits.size()},
      {{"--optimize", "B2", "--vary", "B2=" + digits + ":2", "--allow", "section=1"},
       "--vary B2=111",
       digits.size() + 5},
      {{"--sweep", "Nz=1:3:3", "--plot", xs + ".png"}, "--plot xxx", xs.size() + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, ::testing::StartsWith("firtree-calc: " + c.start));
    // The first 240 and last 60 bytes are kept, so the number cut is the length less 300: an
    // argument of 30000 bytes must say [29700 bytes cut], and the option of 30002 bytes [29702
    // bytes cut]. The escapes on either side are the ellipsis character.
    EXPECT_THAT(run.err,
                HasSubstr("\u2026[" + std::to_string(c.bytes - 300) + " bytes cut]\u2026"));
    // At most two quoted texts (the argument and a message that quotes it), each
    // of at most 320 bytes and its mark, and the words around them.
    EXPECT_LT(run.err.size(), 800u);
    // The single line feed is the one that ends the message, so a long quotation must not be
    // spread over several lines.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
}

// Output that cannot be written, whole or in part, is a failure with the
// reason, whatever was asked: help, the version, one design or a batch.
TEST_F(FirtreeCalcTest, OutputThatCannotBeWrittenFailsWithTheReason) {
  // /dev/full is a Linux device whose writes fail with ENOSPC, and a closed descriptor fails with
  // EBADF. Both reasons are the system's own texts for those errors.
  const struct {
    const char* target;  // "": standard output closed
    const char* reason;
  } targets[] = {{"/dev/full", "No space left on device"}, {"", "Bad file descriptor"}};
  const std::vector<std::string> runs[] = {
      {"--help"}, {"--version"}, {"--format", "csv"}, {"--csv", "-"}, {"--sweep", "Nz=1:3:3"}};
  for (const auto& target : targets) {
    // The target is a member that Run reads at each start, so it holds for the inner loop and
    // stays set afterwards. GoogleTest makes a new fixture object for each test, so it does not
    // reach the other tests.
    outputTarget_ = target.target;
    for (const std::vector<std::string>& args : runs) {
      SCOPED_TRACE(std::string(target.reason) + ": " + ::testing::PrintToString(args));
      // The input is there for the --csv - run, which needs a row to produce output. The other
      // runs take nothing from it.
      const RunResult run = Run(args, "B2\n0.15\n");
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err,
                "firtree-calc: the output cannot be written: " + std::string(target.reason) + "\n");
    }
  }
  // A file the run writes never takes the number of a closed standard output.
  outputTarget_ = "";
  // POSIX gives a newly opened file the lowest free descriptor. With standard output closed that
  // would be 1, and the results table would then be written into the report itself. The status is
  // still 2, since the table had nowhere to go.
  const RunResult report = Run({"--report", Path("/root.html")});
  EXPECT_EQ(report.status, 2);
  // "SectionTension" followed by five blanks is how a row of the text table begins, so it reveals
  // table output that ended up in the report. ReadFile gives an empty text for a file that is
  // absent, which would pass this check; the next one rules that out by asking for the document's
  // first line.
  EXPECT_THAT(ReadFile(Path("/root.html")), Not(HasSubstr("SectionTension     ")));
  EXPECT_THAT(ReadFile(Path("/root.html")), ::testing::StartsWith("<!DOCTYPE html>"));
}

TEST_F(FirtreeCalcTest, HelpListsEveryInputWithUnitAndDefaultText) {
  const RunResult run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const InputField& field : kInputFields) {
    SCOPED_TRACE(std::string(field.name));
    bool found = false;
    std::istringstream lines(run.out);
    // Looks for the line whose first word is exactly the input's name and judges that line alone.
    // Comparing whole words matters because some names begin like others, such as R and Rk or L
    // and L1. If no line matches, found stays false.
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      if (name != field.name) continue;
      // The blanks around the default make it match as a whole word. Without them a default of
      // 0.01 would also be found inside 0.015, and a wrong default could go unnoticed.
      const std::string defaultText = std::string(" ").append(field.defaultText).append(" ");
      found = line.find(field.unit) != std::string::npos &&
              line.find(defaultText) != std::string::npos &&
              line.find(field.caption) != std::string::npos;
      break;
    }
    EXPECT_TRUE(found) << run.out;
  }
}

// The usage lines show every kind of run and every option; the assignments
// are NAME=TEXT there as everywhere, never the parser's internal name.
TEST_F(FirtreeCalcTest, HelpShowsEveryRunAndOptionInTheUsersWords) {
  const RunResult run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  // The usage part ends at the first blank line. Should there be none, find returns npos and
  // substr takes the whole text, so the loop would search the entire help instead of just its
  // usage lines.
  const std::string usage = run.out.substr(0, run.out.find("\n\n"));
  for (const char* option :
       {"--decimal-mark", "--format",    "--exact",   "--allow",    "--report",
        "--csv",          "--separator", "--jobs",    "--sweep",    "--plot",
        "--sensitivity",  "--tolerance", "--samples", "--seed",     "--distribution",
        "--solve",        "--optimize",  "--vary",    "--maximize", "--minimize",
        "--starts",       "--checks",    "--help",    "--version",  "NAME=TEXT"}) {
    SCOPED_TRACE(option);
    EXPECT_THAT(usage, HasSubstr(option));
    EXPECT_THAT(run.out, HasSubstr(option));
  }
  // The text is cut at the heading of the input list, so the word "assignments" is looked for in
  // the usage and option descriptions alone and not in the lines about the inputs.
  const std::string options = run.out.substr(0, run.out.find("\nInputs, in the order"));
  EXPECT_THAT(options, Not(HasSubstr("assignments")));
}

// Four designs that three tests share, read with "." as the mark: one that succeeds, one that
// divides by zero with e1 = 0, one whose quoted "0,15" is no number, and one that overflows with
// Rho = 1e305. CRLF line ends and quotes around a cell that does not need them are part of the
// test.
const char* const kBatchInput =
    "e1,Rho\r\n"
    "0.01,7850\r\n"
    "0,7850\r\n"
    "\"0,15\",7850\r\n"
    "0.01,\"1e305\"\r\n";

// Lowers this process's file-size limit (the children it starts inherit it)
// and ignores SIGXFSZ, as a disk that fills up: a write beyond the limit
// fails with EFBIG. Both are put back at the end of the scope.
class FileSizeLimit {
 public:
  // Saves the present limit before lowering it, for the destructor to restore. The limit covers
  // every regular file written in its scope, including the files that take the child's standard
  // output and error, so what a run prints must itself stay within this size.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. The hard limit is passed back unchanged, because a process
    // without privileges cannot raise it again and the destructor could then not restore the old
    // state.
    const rlimit lowered{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
    // A write past the limit raises SIGXFSZ, which ends a process by default. An ignored signal
    // stays ignored in a program started from this process, so the child gets EFBIG from the write
    // and can report it instead of being killed.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would put the saved limit and handler back when it ended, possibly while the original
  // was still meant to be in force, so copying is ruled out.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

// Every file firtree-calc writes is written whole or not at all: when the
// disk fills half way (a file-size limit of 4 KiB) or the folder is a file,
// the file that was there is byte for byte as it was, no temporary file is
// left, and the message names the file and the reason, with status 2.
TEST_F(FirtreeCalcTest, FilesAreWrittenWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // in the test's folder
    // True when the run takes place under the file-size limit. The case with false fails for
    // another reason: its path goes through /r.html, which is a file and not a folder.
    bool full;
    // What follows the program name and the file's path on the one line of standard error; the
    // reason after the colon is the system's text for EFBIG or ENOTDIR.
    std::string message;
  };
  const Case cases[] = {
      {"the report, disk full",
       {"--report", Path("/r.html")},
       "/r.html",
       true,
       "the report cannot be written: File too large"},
      {"the sweep chart, disk full",
       {"--sweep", "Nz=1:2:2", "--plot", Path("/s.svg")},
       "/s.svg",
       true,
       "the chart cannot be written: File too large"},
      {"the tolerance chart, disk full",
       {"--tolerance", "e1=0.00002", "--samples", "10", "--format", "csv", "--plot",
        Path("/t.svg")},
       "/t.svg",
       true,
       "the chart cannot be written: File too large"},
      {"the optimisation chart, disk full",
       {"--optimize", "B2", "--vary", "B2=0.05:0.5", "--allow", "section=1e8", "--format", "csv",
        "--plot", Path("/o.svg")},
       "/o.svg",
       true,
       "the chart cannot be written: File too large"},
      {"the report, into a file",
       {"--report", Path("/r.html/r.html")},
       "/r.html/r.html",
       false,
       "the report cannot be written: Not a directory"},
  };
  const std::string old = "<p>The report of yesterday, kept.</p>\n";
  // Run creates these three files in the same folder. Making them before the first listing keeps
  // them from appearing as new names in the comparison after the run.
  for (const char* file : {"/in", "/out", "/err"}) WriteFile(Path(file), "");  // Run's own
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four files are put back to the old text before each case, so a case is judged on its own
    // even if an earlier one changed a file. /r.html has to exist as a plain file for the last
    // case as well.
    WriteFile(Path("/r.html"), old);
    WriteFile(Path("/s.svg"), old);
    WriteFile(Path("/t.svg"), old);
    WriteFile(Path("/o.svg"), old);
    std::vector<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      before.push_back(entry.path().filename().string());
    }
    std::vector<std::string> args{"--decimal-mark", "."};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run;
    if (c.full) {
      // The limit needs a named object: a temporary would be destroyed at the end of its own
      // statement, before Run. The block ends right after the run, so the checks and listings that
      // follow work under the normal limit again.
      const FileSizeLimit limit(4096);
      run = Run(args);
    } else {
      run = Run(args);
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "firtree-calc: " + Path(c.file) + ": " + c.message + "\n");
    for (const char* file : {"/r.html", "/s.svg", "/t.svg", "/o.svg"}) {
      // The files of the other cases are compared too, so a run must leave its neighbours alone as
      // well as its own target.
      EXPECT_EQ(ReadFile(Path(file)), old);
    }
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      after.push_back(entry.path().filename().string());
    }
    // The order in which directory_iterator gives the entries is not specified, so both lists are
    // sorted before they are compared. A temporary file left behind would show up as an extra
    // name.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
  // Without the limit the same runs replace the files.
  EXPECT_EQ(Run({"--decimal-mark", ".", "--report", Path("/r.html")}).status, 0);
  // Shows that the same kind of run does replace the old file when nothing stands in its way.
  // Without this, a program that wrote no file at all would also have left the old texts untouched
  // in the cases above.
  EXPECT_NE(ReadFile(Path("/r.html")), old);
}

// Failed rows do not make the batch fail: the status is 0 and standard error is empty. A failed
// row keeps its input cells, leaves the nine results empty and gives the message in the last cell,
// without the step that a single design names. The message that quotes '0,15' contains the
// separator and is therefore quoted itself.
TEST_F(FirtreeCalcTest, BatchCsvReportsEachRowsResultsOrFailure) {
  const RunResult run = Run({"--decimal-mark", ".", "--csv", "-"}, kBatchInput);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "e1,Rho,SectionTension,SectionBending,SectionTotal,ToothBending,ToothShear,"
            "ToothCrushing,FirstPairBending,FirstPairShear,FirstPairCrushing,error\n"
            "0.01,7850,61515612.5870101,19400000,80915612.5870101,95682507.5104416,"
            "31696068.740519,42667784.8430063,191365015.020883,25356854.9924152,"
            "34134227.874405,\n"
            "0,7850,,,,,,,,,,Floating point division by zero\n"
            "\"0,15\",7850,,,,,,,,,,\"'0,15' is not a valid floating point value\"\n"
            "0.01,1e305,,,,,,,,,,Floating point overflow\n");
}

// The reading from standard input is already checked against fixed text in the test before this
// one, so comparing the two outputs is enough to cover the file as well.
TEST_F(FirtreeCalcTest, BatchReadsAFileAsItReadsStandardInput) {
  WriteFile(Path("/rows.csv"), kBatchInput);
  const RunResult fromFile = Run({"--decimal-mark", ".", "--csv", Path("/rows.csv")});
  const RunResult fromStdin = Run({"--decimal-mark", ".", "--csv", "-"}, kBatchInput);
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.out, fromStdin.out);
}

TEST_F(FirtreeCalcTest, BatchJsonLinesCarryInputsAndResultsOrError) {
  const RunResult run =
      Run({"--decimal-mark", ".", "--csv", "-", "--format", "json", "--exact"}, kBatchInput);
  EXPECT_EQ(run.status, 0);
  const auto lines = ReadJsonLines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["inputs"], (nlohmann::json{{"e1", "0.01"}, {"Rho", "7850"}}));
  EXPECT_FALSE(lines[0].contains("error"));
  // With --exact the text in "results" must give the same double as the number in "values".
  // Without the option it would be the rounded display text.
  EXPECT_EQ(std::strtod(lines[0]["results"]["ToothBending"].get<std::string>().c_str(), nullptr),
            95682507.510441646);
  EXPECT_EQ(lines[0]["values"]["ToothBending"].get<double>(), 95682507.510441646);

  // Each failure names what failed: the input, or the step and its quantity.
  const struct {
    // Index into the JSON lines, counted from 0. There is no header line in this output, so it is
    // also the index of the data row.
    std::size_t line;
    nlohmann::json error;
  } failures[] = {
      {1,
       {{"class", "EZeroDivide"},
        {"message", "Floating point division by zero"},
        {"step", 29},
        {"quantity", "ToothBending"}}},
      {2,
       {{"class", "EConvertError"},
        {"message", "'0,15' is not a valid floating point value"},
        {"input", "e1"}}},
      {3,
       {{"class", "EOverflow"},
        {"message", "Floating point overflow"},
        {"step", 2},
        {"quantity", "RotationFactor"}}},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.line);
    EXPECT_FALSE(lines[f.line].contains("results"));
    // The error objects are compared whole. A failing calculation must have "step" and "quantity"
    // and no "input", and an unreadable text must have "input" and neither of the others.
    EXPECT_EQ(lines[f.line]["error"], f.error);
  }
  EXPECT_EQ(lines[2]["inputs"]["e1"], "0,15");
}

// Rows do not match lines here, because some cells contain a line break, so the test counts parsed
// records. Of the 1000 rows, 143 are multiples of 7 and get Zl = 0, 78 others are multiples of 11
// and get the broken cell, and the remaining 779 have a plain number.
TEST_F(FirtreeCalcTest, BatchWritesOneRowForEveryInputRow) {
  std::string input = "Zl,\"Alpha\",B2\n";
  for (int i = 0; i < 1000; ++i) {
    if (i % 7 == 0) {
      input += "0,30,0.15\n";  // fails: division by zero
    } else if (i % 11 == 0) {
      input += "\"9\n2\",30,0.15\r\n";  // a quoted line break: invalid text
    } else {
      input += std::to_string(50 + i) + ",\"" + std::to_string(i % 60) + "\",\"0.15\"\n";
    }
  }
  const RunResult csv = Run({"--decimal-mark", ".", "--csv", "-"}, input);
  EXPECT_EQ(csv.status, 0);
  const auto records = ReadCsv(csv.out);
  // The header and 1000 rows. The records checked next are picked by their row number: i = 0
  // divides by zero and is record 1, i = 11 has the line break and is record 12, and i = 999 is
  // record 1000 with Zl = 50 + 999 = 1049. Results written out of order would fail here.
  ASSERT_EQ(records.size(), 1001u);
  EXPECT_EQ(records[1][0], "0");
  EXPECT_EQ(records[1].back(), "Floating point division by zero");
  EXPECT_EQ(records[12][0], "9\n2");
  EXPECT_EQ(records[12].back(), "'9\n2' is not a valid floating point value");
  EXPECT_EQ(records[1000][0], "1049");

  const RunResult json = Run({"--decimal-mark", ".", "--csv", "-", "--format", "json"}, input);
  EXPECT_EQ(json.status, 0);
  const auto lines = ReadJsonLines(json.out);
  // JSON writes the line break inside a string as an escape, so splitting this output at line
  // feeds is correct although the input had cells over two lines.
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines[999]["inputs"]["Zl"], "1049");
}

struct MalformedBatch {
  const char* name;
  std::string input;
  // The whole of standard error, prefix and line feed included.
  const char* message;
  std::string out;  // everything written before the problem stopped the run
};

// The output line of the worked example's design given as one Rho cell.
std::string WorkedRow(std::string_view rho) {
  // Puts the nine display texts after the input cells and ends with an empty error cell, as in
  // "7850,61515612.5870101,...,34134227.874405,". The argument may hold several cells already
  // joined, such as "7850,0.01". The row fits output with "." as the mark and "," as the
  // separator.
  std::string row(rho);
  for (const auto& result : test_support::kWorkedResults) row.append(",").append(result.display);
  return row + ",\n";
}

TEST_F(FirtreeCalcTest, MalformedBatchExitsTwoNamingLineAndPlace) {
  std::string header = "Rho";
  for (const auto& result : test_support::kWorkedResults) header.append(",").append(result.name);
  header += ",error\n";
  const std::string written = header + WorkedRow("7850");
  // A problem in the header leaves standard output empty, while one in a later row leaves the rows
  // before it. Characters are counted from 1 and include quotes: in "78"50 the closing quote is
  // the fourth, so the unexpected 5 is character 5. header.substr(3) removes "Rho" so that a
  // longer header can be put in its place.
  const MalformedBatch cases[] = {
      {"unterminated quote", "Rho\n7850\n\"7850\n1\n",
       "firtree-calc: standard input: line 3, character 1: quoted cell is not closed before "
       "the end of the input\n",
       written},
      {"unknown column", "Rho,Speed\n1,2\n",
       "firtree-calc: standard input: line 1, field 2: unknown column \"Speed\"; a column to pass "
       "through unchanged is named with --keep\n",
       ""},
      {"repeated column", "e1,Rho,\"e1\"\n1,2,3\n",
       "firtree-calc: standard input: line 1, field 3: repeated column name \"e1\" (first in "
       "field 1)\n",
       ""},
      {"empty column name", "Rho,\n1,2\n",
       "firtree-calc: standard input: line 1, field 2: empty column name (the header ends with "
       "a separator)\n",
       ""},
      {"empty name between two", "Rho,,e1\n1,2,3\n",
       "firtree-calc: standard input: line 1, field 2: empty column name\n", ""},
      {"row with too many cells", "Rho\n7850\n1,2\n",
       "firtree-calc: standard input: line 3: row has 2 cells, the header has 1\n", written},
      {"row with too few cells", "Rho,e1\n7850,0.01\n7850\n7850,0\n",
       "firtree-calc: standard input: line 3: row has 1 cell, the header has 2\n",
       "Rho,e1" + header.substr(3) + WorkedRow("7850,0.01")},
      {"quote inside a cell", "Rho\n7850\n78\"50\n",
       "firtree-calc: standard input: line 3, character 3: quote inside an unquoted cell\n",
       written},
      {"character after a closing quote", "Rho\n7850\n\"78\"50\n",
       "firtree-calc: standard input: line 3, character 5: unexpected character after the "
       "closing quote of a cell\n",
       written},
      {"carriage return alone", "Rho\n7850\n1\r2\n",
       "firtree-calc: standard input: line 3, character 2: carriage return not followed by a "
       "line feed\n",
       written},
      {"no header", "\n\n", "firtree-calc: standard input: no header line\n", ""},
  };
  for (const MalformedBatch& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run({"--decimal-mark", ".", "--csv", "-"}, c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, c.out);
  }
}

// A row longer than --max-record-bytes (its line end counted) stops the run
// at the line it begins on, after the rows before it, with any number of
// jobs; input that never ends a line stops there too.
TEST_F(FirtreeCalcTest, ARowLongerThanTheLimitStopsTheRunAtItsLine) {
  std::string header = "Rho";
  for (const auto& result : test_support::kWorkedResults) header.append(",").append(result.name);
  header += ",error\n";
  const std::string written = header + WorkedRow("7850");
  // The part of the message that the cases share; each adds the line at which the row that is too
  // long begins.
  const std::string tooLong = ": row longer than 64 bytes (--max-record-bytes raises the limit)\n";
  const struct {
    const char* name;
    std::string input;
    int status;
    std::string err;
    std::string out;
  } cases[] = {
      {"a long row", "Rho\n7850\n" + std::string(100, '7') + "\n7850\n", 2,
       "firtree-calc: standard input: line 3" + tooLong, written},
      {"a long header", "Rho," + std::string(100, ' ') + "e1\n7850,0.01\n", 2,
       "firtree-calc: standard input: line 1" + tooLong, ""},
      {"no line end after the header", "Rho\n7850\n" + std::string(1000, '\0'), 2,
       "firtree-calc: standard input: line 3" + tooLong, written},
      {"a quoted cell over lines", "Rho\n7850\n\n\"" + std::string(100, '\n') + "\"\n", 2,
       "firtree-calc: standard input: line 4" + tooLong, written},
      {"at the limit", "Rho\n7850\n" + std::string(59, ' ') + "7850\n", 0, "",
       written + WorkedRow(std::string(59, ' ') + "7850")},
  };
  for (const auto& c : cases) {
    // With four jobs, rows may be calculated while others are still being read. The output and the
    // message must be the same as with one job, so the number of jobs must not decide how many
    // rows appear before the error.
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + jobs);
      const RunResult run =
          Run({"--decimal-mark", ".", "--csv", "-", "--max-record-bytes", "64", "--jobs", jobs},
              c.input);
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, c.out);
    }
  }
  // The long row of the first case takes 101 bytes with its line feed, so a limit of 200 lets it
  // through. The four records are the header and three rows.
  const RunResult raised =
      Run({"--decimal-mark", ".", "--csv", "-", "--max-record-bytes", "200"}, cases[0].input);
  EXPECT_EQ(raised.status, 0);
  EXPECT_EQ(raised.err, "");
  EXPECT_EQ(ReadCsv(raised.out).size(), 4u);
  // 63 is one below the smallest limit accepted. The second case has a valid number but no batch
  // for it to apply to.
  for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--csv", "-", "--max-record-bytes", "63"},
            "firtree-calc: --max-record-bytes takes a whole number from 64 to 4294967296, got "
            "\"63\""},
           {{"--max-record-bytes", "100"}, "firtree-calc: --max-record-bytes needs --csv"},
       }) {
    SCOPED_TRACE(args.back());
    const RunResult refused = Run(args, "Rho\n1\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr(err));
  }
}

// A spreadsheet's "Unicode text" and files of other kinds are named as what
// they are, with nothing written.
TEST_F(FirtreeCalcTest, NamesUtf16AndBinaryFilesAsSuch) {
  using namespace std::string_literals;
  const std::string utf16 =
      "firtree-calc: standard input: UTF-16 text, not UTF-8 (save it as UTF-8)\n";
  const std::string binary = "firtree-calc: standard input: a binary file, not CSV\n";
  // The inputs are std::string literals with the s suffix because they contain NUL bytes, at which
  // a plain literal would end when turned into a string. The digits 7 and 8 are written as \x37
  // and \x38, since a digit straight after \0 would be read as part of an octal escape.
  const struct {
    const char* name;
    std::string input;
    std::string err;
  } cases[] = {
      {"UTF-16 little-endian", "\xff\xfeR\0h\0o\0\r\0\n\0\x37\0\x38\0\r\0\n\0"s, utf16},
      {"UTF-16 big-endian", "\xfe\xff\0R\0h\0o\0\n\0\x37\0\x38\0\n"s, utf16},
      {"UTF-16 little-endian, no mark", "R\0h\0o\0\n\0\x37\0\x38\0\n\0"s, utf16},
      {"UTF-16 big-endian, no mark", "\0R\0h\0o\0\n\0\x37\0\x38\0\n"s, utf16},
      {"UTF-32", "\xff\xfe\0\0R\0\0\0\n\0\0\0"s,
       "firtree-calc: standard input: UTF-32 text, not UTF-8 (save it as UTF-8)\n"},
      {"zeros", std::string(100000, '\0'), binary},
      {"a NUL in the header", "Rho,\0e1\n1,2\n"s, binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run({"--csv", "-"}, c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // The program's own executable serves as a real binary file. The message has to begin with the
  // path given to --csv, where the cases above say "standard input".
  const RunResult program = Run({"--csv", exe_});
  EXPECT_EQ(program.status, 2);
  EXPECT_EQ(program.err, "firtree-calc: " + exe_ + ": a binary file, not CSV\n");
}

// LibreOffice Calc saves a sheet where the decimal mark is ',' with its header
// cells quoted, ';' between cells and CRLF line ends, with or without a byte
// order mark: it runs with no option under such a locale.
TEST_F(FirtreeCalcTest, ALibreOfficeExportRunsAsItIsUnderACommaLocale) {
  const std::string locales = Path("/locales");
  std::filesystem::create_directory(locales);
  if (!firtree::test_support::CompileLocale("de_DE", locales, "de_DE.UTF-8")) {
    GTEST_SKIP() << "cannot compile de_DE with localedef (Debian package locales missing)";
  }
  // Both rows end in CRLF and use "," in the numbers. The second has e1 = 0, so the expected
  // output shows a failed row next to a calculated one.
  const std::string rows = "7850;0,01;0,15\r\n7850;0;0,15\r\n";
  const std::string output =
      "Rho;e1;B2;SectionTension;SectionBending;SectionTotal;ToothBending;ToothShear;"
      "ToothCrushing;FirstPairBending;FirstPairShear;FirstPairCrushing;error\n"
      "7850;0,01;0,15;61515612,5870101;19400000;80915612,5870101;95682507,5104416;"
      "31696068,740519;42667784,8430063;191365015,020883;25356854,9924152;34134227,874405;\n"
      "7850;0;0,15;;;;;;;;;;Floating point division by zero\n";
  // The note must appear when the separator was worked out from the header and not given by the
  // user. A tab is passed in as a backslash and a t, since that is how the message is to show it.
  const auto noted = [](const char* separator) {
    return std::string("firtree-calc: standard input: the header is separated by '") + separator +
           "', so the file is read and the output written with it (--separator sets another)\n";
  };
  // The same without the B2 column (its default is 0,15), separated by tabs.
  std::string tabbed = output.substr(0, output.find("7850;0;"));
  // The expected text for tabs is cut from the first two lines of output. The B2 header and its
  // cell are removed while the cells are still separated by ";", because the search texts contain
  // that character. The first ";0,15" is the B2 cell, as ";0,01" before it does not match.
  tabbed.erase(tabbed.find(";B2"), 3);
  tabbed.erase(tabbed.find(";0,15"), 5);
  std::replace(tabbed.begin(), tabbed.end(), ';', '\t');
  const struct {
    const char* name;
    std::string input;
    std::string err;
    std::string out;
  } cases[] = {
      {"quoted header", "\"Rho\";\"e1\";\"B2\"\r\n" + rows, noted(";"), output},
      {"quoted header after a byte order mark", "\xEF\xBB\xBF\"Rho\";\"e1\";\"B2\"\r\n" + rows,
       noted(";"), output},
      {"some header cells quoted", "Rho;\"e1\";B2\r\n" + rows, noted(";"), output},
      {"quoted header, tabs", "\"Rho\"\t\"e1\"\r\n7850\t0,01\r\n", noted("\\t"), tabbed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run =
        Run({"--csv", "-"}, c.input, {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(FirtreeCalcTest, BatchReadsSpreadsheetExports) {
  // The output is separated as the input was.
  const auto expected = [](char separator) {
    // The expected text is first put together with commas. None of its cells contains one, because
    // the numbers use "." and the error message has no comma, so replacing every comma below
    // changes separators alone.
    std::string text = "Rho,e1" +
                       std::string(
                           "Rho,SectionTension,SectionBending,SectionTotal,"
                           "ToothBending,ToothShear,ToothCrushing,"
                           "FirstPairBending,FirstPairShear,FirstPairCrushing,"
                           "error\n")
                           .substr(3) +
                       WorkedRow("7850,0.01") + "7850,0,,,,,,,,,,Floating point division by zero\n";
    std::replace(text.begin(), text.end(), ',', separator);
    return text;
  };
  // No note is expected when the separator came from --separator or a sep= line, or when the file
  // uses the ordinary ",". The other text applies where the program found it in the header.
  const std::string told = "";
  const std::string headerShows =
      "firtree-calc: standard input: the header is separated by ';', so the file is read and "
      "the output written with it (--separator sets another)\n";
  // The output is the same in each case apart from the separator. That means a sep= line and a
  // byte order mark are not repeated in it, and blanks or tabs around the header names are
  // dropped.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    char separator;
    std::string err;
  } cases[] = {
      {"--separator", {"--separator", ";"}, "Rho;e1\n7850;0.01\n7850;0\n", ';', told},
      {"sep= line", {}, "sep=;\r\nRho;e1\r\n7850;0.01\r\n7850;0\r\n", ';', told},
      {"sep= line after a BOM, same --separator",
       {"--separator", ";"},
       "\xEF\xBB\xBFsep=;\nRho;e1\n7850;0.01\n7850;0\n",
       ';',
       told},
      {"names trimmed of blanks", {}, " Rho ,\te1 \n7850,0.01\n7850,0\n", ',', told},
      {"a header of names joined by ';'", {}, "Rho;e1\n7850;0.01\n7850;0\n", ';', headerShows},
      {"names joined by ';' with blanks", {}, "Rho ; e1\n7850;0.01\n7850;0\n", ';', headerShows},
      {"a header of names joined by tabs",
       {},
       "Rho\te1\n7850\t0.01\n7850\t0\n",
       '\t',
       "firtree-calc: standard input: the header is separated by '\\t', so the file is read and "
       "the output written with it (--separator sets another)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected(c.separator));
    EXPECT_EQ(run.err, c.err);
  }
  const RunResult clash =
      Run({"--decimal-mark", ".", "--csv", "-", "--separator", ","}, "sep=;\nRho\n1\n");
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "firtree-calc: standard input: line 1: the file asks for the separator ';', "
            "--separator gives ','\n");
  EXPECT_EQ(clash.out, "");
}

// A header with ';' is read with ',' when a piece is no input name, or when
// the file or --separator says ','.
TEST_F(FirtreeCalcTest, OnlyAHeaderOfInputNamesSetsTheSeparator) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* err;
  } cases[] = {
      {"a piece is no name",
       {},
       "Rho;Speed\n1;2\n",
       "firtree-calc: standard input: line 1, field 1: unknown column \"Rho;Speed\"; a column to "
       "pass through unchanged is named with --keep\n"},
      {"an empty piece",
       {},
       "Rho;\n1;\n",
       "firtree-calc: standard input: line 1, field 1: unknown column \"Rho;\"; did you mean "
       "\"Rho\"? A column to pass through unchanged is named with --keep\n"},
      {"--separator ','",
       {"--separator", ","},
       "Rho;e1\n1;2\n",
       "firtree-calc: standard input: line 1, field 1: unknown column \"Rho;e1\"; a column to "
       "pass through unchanged is named with --keep\n"},
      {"sep=,",
       {},
       "sep=,\nRho;e1\n1;2\n",
       "firtree-calc: standard input: line 2, field 1: unknown column \"Rho;e1\"; a column to "
       "pass through unchanged is named with --keep\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args, c.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
  }
}

// A spreadsheet's own file (';' between cells, ',' in numbers) runs with no
// option where the locale's mark is ','; where it is not, every row fails and
// one line says which mark the file seems to use.
TEST_F(FirtreeCalcTest, ASpreadsheetFileRunsAsItIsUnderACommaLocale) {
  const std::string locales = Path("/locales");
  std::filesystem::create_directory(locales);
  if (!firtree::test_support::CompileLocale("ru_RU", locales, "ru_RU.UTF-8")) {
    GTEST_SKIP() << "cannot compile ru_RU with localedef (Debian package locales missing)";
  }
  const std::string sheet = "Rho;e1;B2\r\n7850;0,01;0,15\r\n7850;0;0,15\r\n";
  const std::string noted =
      "firtree-calc: standard input: the header is separated by ';', so the file is read and "
      "the output written with it (--separator sets another)\n";
  // No option is given: the locale supplies the decimal mark and the header supplies the
  // separator. In the C locale the first case below needs a hint for the same sheet.
  const RunResult comma = Run({"--csv", "-"}, sheet, {"LOCPATH=" + locales, "LC_ALL=ru_RU.UTF-8"});
  EXPECT_EQ(comma.status, 0);
  EXPECT_EQ(comma.err, noted);
  EXPECT_EQ(comma.out,
            "Rho;e1;B2;SectionTension;SectionBending;SectionTotal;ToothBending;ToothShear;"
            "ToothCrushing;FirstPairBending;FirstPairShear;FirstPairCrushing;error\n"
            "7850;0,01;0,15;61515612,5870101;19400000;80915612,5870101;95682507,5104416;"
            "31696068,740519;42667784,8430063;191365015,020883;25356854,9924152;34134227,874405;\n"
            "7850;0;0,15;;;;;;;;;;Floating point division by zero\n");

  // The hint is expected only if there are rows, none of them can be read, and the other mark
  // would read the texts that failed. One row that reads with the mark in use, a text such as x
  // that no mark reads, or a file without rows must each leave it out.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    // False where --separator is given, since nothing then had to be worked out from the header.
    bool headerNoted;
    std::string hint;
  } cases[] = {
      {"every row fails on ','",
       {"--decimal-mark", "."},
       sheet,
       true,
       "firtree-calc: standard input: every row fails on a number text that the decimal mark ',' "
       "reads (run it with --decimal-mark ,)\n"},
      {"every row fails on '.'",
       {"--decimal-mark", ",", "--separator", ";"},
       "e1;B2\n0.01;0.15\n0.012;0.15\n",
       false,
       "firtree-calc: standard input: every row fails on a number text that the decimal mark '.' "
       "reads (run it with --decimal-mark .)\n"},
      {"one row reads", {"--decimal-mark", "."}, sheet + "7850;0.01;0.15\n", true, ""},
      {"a text no mark reads", {"--decimal-mark", "."}, "Rho;e1\nx;0,01\n", true, ""},
      {"no rows", {"--decimal-mark", "."}, "Rho;e1\n", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args, c.input);
    // Even when every row fails the status is 0: the failures are in the rows of the output, and
    // the hint is advice on standard error. The note about the header comes before it.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, (c.headerNoted ? noted : "") + c.hint);
  }
}

// Inputs not given are the default values, whatever the mark: no run fails on
// a default text the user never typed.
// Rows without quoted cells are echoed as they were read when that is what
// the output needs; otherwise cell by cell, quoted where the output needs it.
// The output separates cells as the input did.
TEST_F(FirtreeCalcTest, BatchEchoesEachInputCellAsCsvNeedsIt) {
  // The byte order mark stands in a literal of its own, because a hex escape takes in every hex
  // digit that follows it and \xBF7850 would be read as one escape. In the semicolon cases 0,01 is
  // no number with the mark ".", but just the echoed cells are compared, so the failed calculation
  // does not matter.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string echoed;  // the second output line up to its first result
  } cases[] = {
      {"plain row", {}, "Rho,e1\n7850,0.01\n", "7850,0.01,"},
      {"quoted cells that need no quotes", {}, "Rho,e1\n\"7850\",\" 0.01\"\n", "7850, 0.01,"},
      {"a semicolon file", {"--separator", ";"}, "Rho;e1\n7850;0,01\n", "7850;0,01;"},
      {"a semicolon file with a cell that starts like a byte order mark",
       {"--separator", ";"},
       "Rho;e1\n\xEF\xBB\xBF"
       "7850;0,01\n",
       "\"\xEF\xBB\xBF"
       "7850\";0,01;"},
      {"a cell that starts like a byte order mark",
       {},
       "Rho,e1\n\xEF\xBB\xBF"
       "7850,0.01\n",
       "\"\xEF\xBB\xBF"
       "7850\",0.01,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    // Skips the header line, whose column names hold no line break. Comparing as many bytes as
    // echoed has covers the input cells and the separator after them and leaves the results out.
    const std::size_t row = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.substr(row, c.echoed.size()), c.echoed);
  }
}

TEST_F(FirtreeCalcTest, InputsNotGivenTakeTheirDefaultValuesWithAnyMark) {
  // The inputs given are whole numbers or use an exponent, so they read the same with whatever
  // mark. A run can then fail only if a default such as B2 = 0.15 is handled as text and read with
  // the mark in use, which the letter "x" would break.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* input;
  } cases[] = {
      {"one design", {"--format", "csv"}, ""},
      {"one design as json", {"--format", "json", "Nz=4"}, ""},
      {"csv rows without B2", {"--csv", "-"}, "Nz\n4\n\"4\"\n"},
      {"csv rows as json", {"--csv", "-", "--format", "json"}, "Rho\n7850\n"},
      {"sweep", {"--sweep", "Nz=3:5:3"}, ""},
      {"sensitivity", {"--sensitivity", "--format", "csv"}, ""},
      {"solve", {"--solve", "Nz=1:8", "--allow", "section=1e8"}, ""},
      {"tolerance", {"--tolerance", "Nz=1", "--samples", "10"}, ""},
  };
  for (const char* mark : {",", ";", "x"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mark " + mark);
      std::vector<std::string> args{"--decimal-mark", mark};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const RunResult run = Run(args, c.input);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_THAT(run.out, Not(HasSubstr("valid floating point")));
    }
  }
  // The values are the defaults': the same stresses as with ".".
  const RunResult comma = Run({"--decimal-mark", ",", "--exact", "--csv", "-"}, "Nz\n4\n");
  const RunResult point = Run({"--decimal-mark", ".", "--exact", "--csv", "-"}, "Nz\n4\n");
  // Because --exact writes "." whatever the mark, the two outputs must be equal byte for byte. If
  // a default had been read differently under ",", the stresses would differ.
  EXPECT_EQ(comma.out, point.out);
  EXPECT_THAT(point.out, HasSubstr("\n4,61515612.5870101,19400000,"));
}

// An option takes one value and is repeated for more; assignments and options
// come in any order.
// Every CSV written, of one design, a batch, a sweep or a study, takes
// --separator: its cells are those of the same run written with ",".
TEST_F(FirtreeCalcTest, EveryCsvWrittenTakesTheSeparator) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } runs[] = {
      {"one design", {"--format", "csv", "--allow", "section=1e8"}},
      {"batch", {"--csv", "-"}},
      {"sweep", {"--sweep", "e2=0,004:0,016:3", "--allow", "tooth-bending=9e7"}},
      {"sensitivity", {"--sensitivity", "--format", "csv"}},
      {"tolerance", {"--tolerance", "e1=2E-5", "--samples", "0", "--format", "csv"}},
      {"solve", {"--solve", "B2=0,05:0,5", "--allow", "section=1e8", "--format", "csv"}},
  };
  // The batch's input, separated as its output is.
  auto input = [](char separator) {
    // Numbers are written with "," here, so a comma-separated input has to quote them, while with
    // another separator they stand as they are. The second row has e1 = 0 and fails, so error
    // cells are compared as well.
    const std::string s(1, separator);
    return separator == ',' ? std::string("B2,e1\n\"0,15\",\"0,01\"\n\"0,16\",0\n")
                            : "B2" + s + "e1\n0,15" + s + "0,01\n0,16" + s + "0\n";
  };
  for (const auto& r : runs) {
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"--decimal-mark", ","});
    const RunResult commas = Run(args, input(','));
    ASSERT_EQ(commas.status, 0) << r.name << ": " << commas.err;
    for (const char separator : {';', '|', '\t'}) {
      SCOPED_TRACE(std::string(r.name) + ", separator " + separator);
      std::vector<std::string> separated = args;
      separated.insert(separated.end(), {"--separator", std::string(1, separator)});
      const RunResult run = Run(separated, input(separator));
      ASSERT_EQ(run.status, 0) << run.err;
      const auto records = ReadCsv(run.out, separator);
      // Ensures that there is a record after the header; otherwise two empty outputs would pass
      // the comparison that follows.
      EXPECT_GT(records.size(), 1u);
      EXPECT_EQ(records, ReadCsv(commas.out));
      // The numbers need no quotes once the separator is not their mark.
      EXPECT_THAT(run.out, Not(HasSubstr("\"")));
    }
  }
}

// A separator line may name any separator that no number text holds; result
// cells are quoted against the one it names, as every other cell is, also
// when --exact writes them with '.' and when the separator is the mark.
TEST_F(FirtreeCalcTest, ResultCellsAreQuotedAgainstTheSeparator) {
  // In all four cases the separator is a character that the result texts contain. The usage test
  // above shows --separator refusing these pairs, so they are set up through a sep= line instead.
  const struct {
    const char* mark;
    bool exact;
    char separator;
  } cases[] = {{".", false, '.'}, {".", true, '.'}, {",", true, '.'}, {",", false, ','}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + (c.exact ? " exact, separator " : ", separator ") +
                 c.separator);
    std::vector<std::string> args{"--csv", "-", "--decimal-mark", c.mark};
    if (c.exact) args.push_back("--exact");
    const RunResult run = Run(args, std::string("sep=") + c.separator + "\nRho\n7850\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = ReadCsv(run.out, c.separator);
    ASSERT_EQ(records.size(), 2u);
    // Rho, nine results and the error cell make eleven. A result written without quotes would be
    // split at its mark and give more cells than that.
    ASSERT_EQ(records[1].size(), 11u) << run.out;
    EXPECT_EQ(records[1][0], "7850");
    for (std::size_t i = 0; i < kDefaultResults.size(); ++i) {
      // Picks the text expected for the case: the exact one with --exact whatever the mark,
      // otherwise the one with "," or "." to suit the mark.
      EXPECT_EQ(records[1][i + 1], c.exact          ? kDefaultResults[i].exact
                                   : *c.mark == ',' ? kDefaultResults[i].comma
                                                    : kDefaultResults[i].display);
    }
    EXPECT_EQ(records[1][10], "");
  }
  // One that a number text can hold cannot separate the cells of numbers.
  for (const char* line : {"sep=5", "sep=-", "sep=e", "sep=E", "sep=+"}) {
    SCOPED_TRACE(line);
    const RunResult run = Run({"--csv", "-"}, std::string(line) + "\nRho\n7850\n");
    EXPECT_EQ(run.status, 2);
    // Adding 4 to the pointer skips "sep=" and leaves the separator itself, which the message has
    // to quote.
    EXPECT_EQ(run.err, "firtree-calc: standard input: line 1: the separator '" +
                           std::string(line + 4) +
                           "' can be part of a number (digits, signs, E and e are); choose "
                           "another, such as ; or |\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(FirtreeCalcTest, AnOptionTakesOneValueAndAssignmentsMayFollowIt) {
  // The same run with its words in different orders, the last one with values joined by "=". An
  // option that took more than one value would swallow the assignment B2=0.1 that follows it in
  // the first order, and the output would no longer be the same.
  const std::vector<std::vector<std::string>> orders = {
      {"--allow", "section=1e8", "B2=0.1", "--format", "csv"},
      {"B2=0.1", "--allow", "section=1e8", "--format", "csv"},
      {"--format", "csv", "B2=0.1", "--allow", "section=1e8"},
      {"--allow=section=1e8", "B2=0.1", "--format=csv"},
  };
  const RunResult expected = Run({"--format", "csv", "--allow", "section=1e8", "--", "B2=0.1"});
  ASSERT_EQ(expected.status, 3) << expected.err;  // SectionTotal is over 100 MPa with B2 = 0.1
  EXPECT_THAT(expected.out, HasSubstr("111865612.58701,"));
  for (const auto& args : orders) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = Run(args);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, expected.out);
  }
  // Two allowables, then an assignment.
  const RunResult two =
      Run({"--allow", "section=1e8", "--allow", "tooth-shear=1e9", "Nz=5", "--format", "csv"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_THAT(two.out, HasSubstr("SectionTotalReserveFactor"));
  EXPECT_THAT(two.out, HasSubstr("ToothShearReserveFactor"));
  // --tolerance, too, takes one value: Nz=5 is the design's.
  const RunResult tolerance =
      Run({"--tolerance", "e1=0.00002", "Nz=5", "--samples", "10", "--format", "json"});
  EXPECT_EQ(tolerance.status, 0) << tolerance.err;
}

TEST_F(FirtreeCalcTest, AMisspeltOptionIsNamed) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--fromat", "csv"}, "firtree-calc: unknown option --fromat"},
      {{"Nz=5", "--fromat=csv"}, "firtree-calc: unknown option --fromat"},
      {{"--allow", "section=1e8", "--alow", "tooth-shear=1e8"}, "unknown option --alow"},
      {{"-x"}, "firtree-calc: unknown option -x"},
      {{"--sweep", "e1=0.01:0.02:3", "--plott", "a.svg"}, "unknown option --plott"},
      {{"--fr\x1b[2Jmat", "csv"}, "unknown option --fr\\x1b[2Jmat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    // A word that starts with a dash and is no option must be reported as an option. Taking it for
    // a badly written assignment would hide the misspelling, most of all in --fromat=csv, which
    // has the form NAME=TEXT.
    EXPECT_THAT(run.err, Not(HasSubstr("is neither an option")));
    EXPECT_EQ(run.out, "");
  }
  // After "--" every word is an assignment.
  const RunResult after = Run({"--", "--fromat"});
  EXPECT_EQ(after.status, 2);
  EXPECT_THAT(after.err, HasSubstr("\"--fromat\" is neither an option nor an input NAME=TEXT"));
}

// Texts of the user's quoted in a message reach the terminal with their
// control characters escaped; data output keeps them as they are.
TEST_F(FirtreeCalcTest, MessagesQuoteInputWithoutControlCharacters) {
  // The length is given because the text contains NUL bytes: two bytes of mark and four characters
  // of two bytes make 10. Without it the string would end at the first NUL.
  const std::string utf16Header("\xff\xfeR\0h\0o\0\n\0", 10);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* message;
  } cases[] = {
      {"header with ESC",
       {"--csv", "-"},
       "e1,B\x1b[31mX\n1,2\n",
       "line 1, field 2: unknown column \"B\\x1b[31mX\""},
      {"UTF-16 header", {"--csv", "-"}, utf16Header, "UTF-16 text, not UTF-8"},
      {"NUL in a row's cell",
       {"--csv", "-"},
       std::string("Rho,Speed\n\0,1\n", 14),
       "unknown column \"Speed\""},
      {"conversion of one design",
       {"B2=0\x1b]0;x\x07"},
       "",
       "input B2: '0\\x1b]0;x\\x07' is not a valid floating point value"},
      {"line break in a text", {"B2=1\n2"}, "", "input B2: '1\\n2' is not a valid"},
      {"unknown name",
       {"B\x1b"
        "2=1"},
       "",
       "unknown input name \"B\\x1b2\""},
      {"study design", {"--sensitivity", "B2=\x1b"}, "", "input B2: '\\x1b' is not a valid"},
      {"C1 control in UTF-8",
       {"B2=\xc2\x9b"
        "2J"},
       "",
       "input B2: '\\u009b2J' is not"},
      {"tolerance argument", {"--tolerance", "\x1b"}, "", "got \"\\x1b\""},
      {"allowable group",
       {"--allow",
        "se\x1b"
        "ction=1"},
       "",
       "group \"se\\x1bction\""},
      {"solve range", {"--solve", "B2=0\a:1", "--allow", "section=1e8"}, "", "'0\\x07' is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.args, c.input);
    // The statuses differ between the cases, 1 for a text that cannot be converted and 2 for wrong
    // usage, so only failure in general is asked for. The point here is the wording on standard
    // error.
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    for (std::size_t i = 0; i < run.err.size(); ++i) {
      // The byte is made unsigned first. Where char is signed, the bytes of UTF-8 letters are
      // negative and would count as below 0x20, so a proper message would be reported as holding
      // control characters.
      const auto byte = static_cast<unsigned char>(run.err[i]);
      const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7f;
      EXPECT_FALSE(control) << "byte " << i << " of " << run.err;
      if (control) break;
    }
  }
  // A long text is quoted by its first and last bytes.
  const RunResult longName = Run({"--csv", "-"}, std::string(100000, 'x') + "\n1\n");
  EXPECT_EQ(longName.status, 2);
  // 100000 bytes less the 240 and 60 that are quoted leaves 99700 cut. The name comes from the
  // header of the file here and not from an argument, and the same shortening applies.
  EXPECT_EQ(longName.err,
            "firtree-calc: standard input: line 1, field 1: unknown column \"" +
                std::string(240, 'x') + "\xe2\x80\xa6[99700 bytes cut]\xe2\x80\xa6" +
                std::string(60, 'x') + "\"" +
                std::string("; a column to pass through unchanged is named with --keep") + "\n");
  // Letters of any language pass, and the CSV error cell keeps the text.
  const RunResult cyrillic = Run({"Rho=плотность"});
  EXPECT_EQ(cyrillic.err,
            "firtree-calc: input Rho: 'плотность' is not a valid floating point value\n");
  // The escape character goes into the output as the raw byte, both in the echoed cell and in the
  // message of the error cell. Programs that read the CSV get the text as it was; the escaping is
  // for messages on standard error.
  const RunResult cell = Run({"--csv", "-"}, "B2\n\"\x1b\"\n");
  EXPECT_EQ(cell.status, 0);
  EXPECT_THAT(cell.out, HasSubstr("\n\x1b,,,,,,,,,,'\x1b' is not a valid floating point value\n"));
}

TEST_F(FirtreeCalcTest, VersionIsTheProjectVersion) {
  const RunResult run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so the program name, one blank, the version and a line feed are
  // all that may be printed.
  EXPECT_EQ(run.out, std::string("firtree-calc ") + FIRTREE_VERSION + "\n");
}

}  // namespace
}  // namespace firtree::cli
