// --units: every output of firtree-calc in the units a list chooses. A value
// in a unit is the same 15 digits as in SI units with the decimal mark moved,
// so each test compares the digit strings of the two outputs.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "firtree_calc_fixture.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The significant digits of a number text and the power of ten of its first:
// "61515612.5870101" -> {"615156125870101", 7}, "61.5156125870101" -> {.., 1},
// "9.9999E-5" -> {"99999", -5}. Two texts of the same value in units 10^p
// apart have the same digits and powers p apart.
struct Digits {
  // Leading and trailing zeros are stripped and the sign and the mark left out, so "-0.0500" holds
  // "5". A zero of any length, or an empty text, leaves this empty.
  std::string digits;
  // Has a meaning only when digits is not empty: "0" ends up with -1 and "0.00" with -3, though
  // both are zero.
  int power = 0;
  bool operator==(const Digits&) const = default;
};

// One pass over the mantissa collects the digits and counts what fixes the place of the first one;
// the exponent after E is added at the end. Only '.' is known as the mark, so a decimal comma
// would be kept as if it were a digit. Callers pass texts printed with '.', which Calc sees to.
Digits DigitsOf(const std::string& text) {
  Digits d;
  // Counts digits from the first nonzero one up to the mark, trailing zeros included: 8 for
  // "61515612.5870101" and 8 for "19400000".
  int beforeMark = 0;
  bool mark = false;
  bool leading = true;
  int leadingZerosAfterMark = 0;
  std::size_t i = 0;
  // The sign is skipped and not stored, so two texts are compared by magnitude alone.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
    const char c = text[i];
    if (c == '.') {
      mark = true;
      continue;
    }
    // Zeros before the first nonzero digit carry no digit of the value. Those after the mark still
    // lower its power, so they are counted: one in "0.0194", where the zero before the mark adds
    // nothing.
    if (leading && c == '0') {
      if (mark) ++leadingZerosAfterMark;
      continue;
    }
    leading = false;
    d.digits += c;
    if (!mark) ++beforeMark;
  }
  // atoi reads the exponent's own sign, so "E-5" gives -5; a text without an exponent adds 0.
  const int exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // With digits before the mark the first has power beforeMark - 1: "19400000" gives 8 - 1 = 7,
  // since beforeMark was counted before the trailing zeros were removed. Without them it is -1
  // less the zeros after the mark: "0.0194" gives -1 - 1 = -2. The exponent shifts either result:
  // "9.9999E-5" gives 0 - 5 = -5.
  d.power = (beforeMark > 0 ? beforeMark - 1 : -1 - leadingZerosAfterMark) + exponent;
  return d;
}

// The same value powerOfTen apart: mpa holds the digits of pa, moved.
void ExpectMoved(const std::string& pa, const std::string& moved, int powerOfTen,
                 const std::string& what) {
  SCOPED_TRACE(what + ": " + pa + " and " + moved);
  const Digits si = DigitsOf(pa);
  const Digits unit = DigitsOf(moved);
  EXPECT_EQ(unit.digits, si.digits);
  // A zero has no first digit to place, so its power is not compared. Two empty cells pass here as
  // well, which is what the rows of a failed design rely on.
  if (!si.digits.empty()) {
    // powerOfTen is the size of the new unit in SI units, so a larger unit lowers the power: from
    // Pa to MPa (6), 7 becomes 1. Millimetres are -3, and 0.1 m with power -1 becomes 100 mm with
    // power 2.
    EXPECT_EQ(unit.power, si.power - powerOfTen);
  }
}

// The helper is tested by itself first, because the comparisons below are only as good as its
// parsing. The cases cover a mark inside the digits, trailing zeros, leading zeros after the mark,
// and a sign with an exponent.
TEST(DigitsOfTest, ReadsSignificantDigitsAndTheirPower) {
  EXPECT_EQ(DigitsOf("61515612.5870101"), (Digits{"615156125870101", 7}));
  EXPECT_EQ(DigitsOf("61.5156125870101"), (Digits{"615156125870101", 1}));
  EXPECT_EQ(DigitsOf("19400000"), (Digits{"194", 7}));
  EXPECT_EQ(DigitsOf("0.0194"), (Digits{"194", -2}));
  EXPECT_EQ(DigitsOf("-9.9999E-5"), (Digits{"99999", -5}));
}

// Runs the calculator twice, without and with --units, so that a test can hold one output against
// the other instead of against stored copies of whole outputs.
class UnitsOutputTest : public FirtreeCalcTest {
 protected:
  // The mark is set to '.' on each run because DigitsOf and the literal texts in these tests
  // expect it. args is taken by value, so the caller's list stays as it was and can be reused.
  RunResult Calc(std::vector<std::string> args) {
    args.insert(args.begin(), {"--decimal-mark", "."});
    return Run(args);
  }
  // The run with args, and the same with --units list; both must succeed
  // with status.
  std::pair<RunResult, RunResult> Both(const std::vector<std::string>& args,
                                       const std::string& list, int status = 0) {
    std::vector<std::string> withUnits = args;
    withUnits.insert(withUnits.end(), {"--units", list});
    RunResult si = Calc(args);
    RunResult units = Calc(withUnits);
    // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one. After a failure the caller still goes on with both results.
    EXPECT_EQ(si.status, status) << si.err;
    EXPECT_EQ(units.status, status) << units.err;
    return {si, units};
  }
};

// The order matters: it is that of the lines in the text table and of the stress columns in CSV,
// and the tests index all of them with the same i.
const std::vector<std::string> kStressNames{
    "SectionTension", "SectionBending",   "SectionTotal",   "ToothBending",     "ToothShear",
    "ToothCrushing",  "FirstPairBending", "FirstPairShear", "FirstPairCrushing"};

// The value text of each line of the text table: "NAME  VALUE UNIT ...".
std::vector<std::string> TableValues(const std::string& table, const std::string& unit) {
  std::vector<std::string> values;
  std::istringstream lines(table);
  std::string name, value, shown;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // Takes the first three words and ignores the rest of the line, so a line with an allowable
    // and a reserve factor after the unit reads the same as a bare one.
    words >> name >> value >> shown;
    EXPECT_EQ(shown, unit) << line;
    values.push_back(value);
  }
  return values;
}

TEST_F(UnitsOutputTest, OneDesignInEveryFormatMovesTheMarkAndNamesTheUnit) {
  // The list governs what is written, not how a bare number is read: B2=0.16 stays in metres in
  // both runs although mm is chosen, or the stresses would differ in more than the place of the
  // mark.
  const auto [text, textMpa] = Both({"--allow", "section=89000000", "B2=0.16"}, "mm,MPa");
  const std::vector<std::string> pa = TableValues(text.out, "Pa");
  const std::vector<std::string> mpa = TableValues(textMpa.out, "MPa");
  // Both sizes are asserted before the loop, since it indexes the two vectors without a check.
  ASSERT_EQ(pa.size(), 9u);
  ASSERT_EQ(mpa.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) ExpectMoved(pa[i], mpa[i], 6, kStressNames[i]);
  EXPECT_THAT(textMpa.out, HasSubstr("allowable 89 MPa  reserve factor"));

  const auto [csv, csvMpa] = Both({"--format", "csv", "B2=0.16"}, "mm,MPa");
  const auto rows = ReadCsv(csv.out);
  const auto rowsMpa = ReadCsv(csvMpa.out);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rowsMpa.size(), 2u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(rows[0][i], kStressNames[i]);
    // Only a run with --units puts the unit in the header; the SI header is the bare name.
    EXPECT_EQ(rowsMpa[0][i], kStressNames[i] + " [MPa]");
    ExpectMoved(rows[1][i], rowsMpa[1][i], 6, kStressNames[i]);
  }

  const auto [json, jsonMpa] = Both({"--format", "json", "B2=0.16"}, "MPa");
  const nlohmann::json si = nlohmann::json::parse(json.out);
  const nlohmann::json units = nlohmann::json::parse(jsonMpa.out);
  // The "units" object appears only when a list is given, so the JSON of a run without one is
  // unchanged.
  EXPECT_FALSE(si.contains("units"));
  EXPECT_EQ(units["units"], nlohmann::json({{"stress", "MPa"}}));
  for (const std::string& name : kStressNames) {
    // "results" holds numbers as text and is compared digit by digit; "values" holds doubles and
    // is compared as numbers.
    ExpectMoved(si["results"][name].get<std::string>(), units["results"][name].get<std::string>(),
                6, name);
    // The number is the double divided once by 10^6, correctly rounded.
    EXPECT_EQ(units["values"][name].get<double>(), si["values"][name].get<double>() / 1e6) << name;
  }
}

TEST_F(UnitsOutputTest, ExactValuesStaySiAndSaySo) {
  const auto [csv, csvMpa] = Both({"--format", "csv", "--exact"}, "MPa");
  const auto rows = ReadCsv(csv.out);
  const auto rowsMpa = ReadCsv(csvMpa.out);
  ASSERT_EQ(rowsMpa.size(), 2u);
  EXPECT_EQ(rowsMpa[0][0], "SectionTension [Pa]");
  // The whole row is compared as text, not moved: with --exact the chosen MPa must leave the
  // values alone, and the header has to say Pa for them.
  EXPECT_EQ(rowsMpa[1], rows[1]);
  const RunResult json = Calc({"--format", "json", "--exact", "--units", "MPa"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["units"]["stress"], "Pa");
}

// Outputs in SI units by default: the SI units named change nothing. (A study
// table in MPa by default is written in Pa when Pa is chosen.)
TEST_F(UnitsOutputTest, SiUnitsChangeNoTextOrCsvByte) {
  // The first list spells out its type because that fixes the element type of the whole braced
  // list; the bare braces after it have none of their own. Being empty, it also covers a run on
  // the default inputs.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        {"--format", "csv"},
        {"--sweep", "B2=0.1:0.2:4"},
        {"--solve", "B2=0.05:0.5", "--allow", "section=100e6", "--format", "csv"}}) {
    const auto [si, named] = Both(args, "m,N,Pa");
    EXPECT_EQ(named.out, si.out) << testing::PrintToString(args);
  }
}

TEST_F(UnitsOutputTest, BatchCsvAndJsonLinesKeepTheInputTextsAsGiven) {
  // The last row holds "x", which is no number. That row fails alone while the batch still ends
  // with status 0, as Both expects.
  const std::string input = "B2,a\n0.15,0.04\n0.16,0.041\nx,0.04\n";
  WriteFile(Path("/designs.csv"), input);
  const auto [csv, csvMpa] = Both({"--csv", "designs.csv"}, "mm,MPa");
  const auto rows = ReadCsv(csv.out);
  const auto rowsMpa = ReadCsv(csvMpa.out);
  ASSERT_EQ(rowsMpa.size(), 4u);
  // Columns 0 and 1 are the inputs, 2 to 10 the nine stresses and 11 the error, hence the 2 + i
  // below.
  EXPECT_EQ(rowsMpa[0][0], "B2");
  EXPECT_EQ(rowsMpa[0][2], "SectionTension [MPa]");
  EXPECT_EQ(rowsMpa[0][11], "error");
  for (std::size_t r = 1; r < 4; ++r) {
    EXPECT_EQ(rowsMpa[r][0], rows[r][0]);  // the inputs as given
    EXPECT_EQ(rowsMpa[r][1], rows[r][1]);
    EXPECT_EQ(rowsMpa[r][11], rows[r][11]);
    for (std::size_t i = 0; i < 9; ++i) ExpectMoved(rows[r][2 + i], rowsMpa[r][2 + i], 6, "row");
  }

  const auto [jsonl, jsonlMpa] = Both({"--csv", "designs.csv", "--format", "json"}, "kPa");
  std::istringstream si(jsonl.out);
  std::istringstream kpa(jsonlMpa.out);
  std::string a, b;
  int lines = 0;
  // The loop ends with the shorter of the two outputs, so the count after it is what shows that
  // all three designs were compared.
  while (std::getline(si, a) && std::getline(kpa, b)) {
    ++lines;
    const nlohmann::json one = nlohmann::json::parse(a);
    const nlohmann::json other = nlohmann::json::parse(b);
    EXPECT_EQ(other["inputs"], one["inputs"]);
    EXPECT_EQ(other["units"], nlohmann::json({{"stress", "kPa"}}));
    // The failed design has no results; its inputs and units have been compared by this point.
    if (!one.contains("results")) continue;
    for (const std::string& name : kStressNames) {
      ExpectMoved(one["results"][name].get<std::string>(),
                  other["results"][name].get<std::string>(), 3, name);
    }
  }
  EXPECT_EQ(lines, 3);
}

// A study's table as CSV: for each column of a quantity, its header names the
// unit and its cells are the SI cells moved.
void ExpectMovedColumns(const std::string& siCsv, const std::string& unitCsv,
                        const std::vector<std::pair<std::string, int>>& units) {
  const auto si = ReadCsv(siCsv);
  const auto moved = ReadCsv(unitCsv);
  // A fatal failure here leaves only this helper, and the calling test carries on. The checks are
  // needed because the loops index both tables by the SI table's size.
  ASSERT_EQ(moved.size(), si.size());
  ASSERT_FALSE(si.empty());
  int named = 0;
  for (std::size_t c = 0; c < si[0].size(); ++c) {
    const std::string& head = moved[0][c];
    int power = 0;
    bool found = false;
    for (const auto& [unit, p] : units) {
      // The header decides how a column is treated: "B2 [mm]" against "B2" selects the power given
      // for mm.
      if (head == si[0][c] + " [" + unit + "]") {
        power = p;
        found = true;
      }
    }
    // A column whose header names none of the units must be the same in both tables, header and
    // cells, so a unit applied to the wrong column fails here.
    if (!found) {
      EXPECT_EQ(head, si[0][c]);
      for (std::size_t r = 1; r < si.size(); ++r) EXPECT_EQ(moved[r][c], si[r][c]) << head;
      continue;
    }
    ++named;
    for (std::size_t r = 1; r < si.size(); ++r) ExpectMoved(si[r][c], moved[r][c], power, head);
  }
  // Without this, a run that ignored --units would pass, every column being equal to its SI twin.
  EXPECT_GT(named, 0);
}

TEST_F(UnitsOutputTest, SweepCsvWritesTheSweptInputAndTheStressesInTheirUnits) {
  const auto [si, units] = Both({"--sweep", "B2=0.1:0.2:5", "--checks"}, "mm,MPa");
  ExpectMovedColumns(si.out, units.out, {{"mm", -3}, {"MPa", 6}});
  const auto [json, jsonUnits] = Both({"--sweep", "B2=0.1:0.2:3", "--format", "json"}, "mm,MPa");
  std::istringstream lines(jsonUnits.out);
  std::string line;
  std::getline(lines, line);
  const nlohmann::json first = nlohmann::json::parse(line);
  // The first point is the start of the sweep, 0.1 m, written as the text "100" in the chosen
  // unit.
  EXPECT_EQ(first["inputs"]["B2"], "100");
  EXPECT_EQ(first["units"], nlohmann::json({{"length", "mm"}, {"stress", "MPa"}}));

  // The chart's axes: MPa by default, the list's units where it chooses them.
  ASSERT_EQ(Calc({"--sweep", "B2=0.1:0.2:5", "--plot", "si.svg"}).status, 0);
  ASSERT_EQ(Calc({"--sweep", "B2=0.1:0.2:5", "--plot", "units.svg", "--units", "mm,kPa"}).status,
            0);
  const std::string siChart = ReadFile(Path("/si.svg"));
  const std::string chart = ReadFile(Path("/units.svg"));
  // The angle brackets take in the ends of the label's element, so "B2, m" cannot match inside
  // "B2, mm".
  EXPECT_THAT(siChart, HasSubstr(">B2, m<"));
  EXPECT_THAT(siChart, HasSubstr("Stress, MPa"));
  EXPECT_THAT(chart, HasSubstr(">B2, mm<"));
  EXPECT_THAT(chart, HasSubstr("Stress, kPa"));
  EXPECT_THAT(chart, HasSubstr("B2 from 100 to 200 mm"));
}

TEST_F(UnitsOutputTest, SolveWritesItsIntervalsInTheInputsUnit) {
  const std::vector<std::string> solve{"--solve", "B2=0.05:0.5", "--allow", "section=100e6"};
  const auto [text, textMm] = Both(solve, "mm");
  EXPECT_THAT(text.out, HasSubstr("B2 from 0.114651728519598 to 0.5 m:"));
  EXPECT_THAT(textMm.out, HasSubstr("B2 from 114.651728519598 to 500 mm:"));
  // The value just outside the interval is moved too, and differs from the interval's end only in
  // the 15th digit, so no digit may be lost on the way to mm.
  EXPECT_THAT(textMm.out, HasSubstr("(over it at 114.651728519597)"));

  std::vector<std::string> csv = solve;
  csv.insert(csv.end(), {"--format", "csv"});
  const auto [siCsv, mmCsv] = Both(csv, "mm");
  const auto rows = ReadCsv(mmCsv.out);
  ASSERT_EQ(rows.size(), 2u);
  // Only the two columns that hold lengths carry a unit; the limit columns keep their plain names.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"input", "from [mm]", "to [mm]", "from_limit", "to_limit"}));
  ExpectMoved(ReadCsv(siCsv.out)[1][1], rows[1][1], -3, "from");
  EXPECT_EQ(rows[1][2], "500");

  std::vector<std::string> json = solve;
  json.insert(json.end(), {"--format", "json"});
  const auto [siJson, mmJson] = Both(json, "mm");
  const nlohmann::json a = nlohmann::json::parse(siJson.out);
  const nlohmann::json b = nlohmann::json::parse(mmJson.out);
  EXPECT_EQ(b["units"], nlohmann::json({{"length", "mm"}}));
  // Exact equality holds for one multiplication by 1000, which a double represents exactly.
  // Dividing by 1e-3, which it does not, could differ in the last bit.
  EXPECT_EQ(b["intervals"][0]["from"].get<double>(), a["intervals"][0]["from"].get<double>() * 1e3);
  EXPECT_EQ(b["range"], nlohmann::json({50.0, 500.0}));
}

TEST_F(UnitsOutputTest, ToleranceTablesChartAndJsonTakeTheStressUnit) {
  // Half-widths without a unit are in SI units: 0.001 is the 1 mm and 0.0005 the 0.5 mm looked for
  // in the text below.
  const std::vector<std::string> tolerance{"--tolerance", "B2=0.001",    "--tolerance",
                                           "a=0.0005",    "--samples",   "200",
                                           "--allow",     "section=89e6"};
  // The text table is in MPa by default: --units MPa changes no byte.
  const auto [text, textMpa] = Both(tolerance, "MPa");
  // Byte equality also needs the two runs to draw the same samples, so the Monte Carlo part has to
  // repeat itself from run to run.
  EXPECT_EQ(textMpa.out, text.out);
  const auto [same, textKpa] = Both(tolerance, "mm,kPa");
  EXPECT_THAT(textKpa.out, HasSubstr("Stresses in kPa."));
  EXPECT_THAT(textKpa.out, HasSubstr("B2  150 \u00b1 1 mm"));
  EXPECT_THAT(textKpa.out, HasSubstr("a   40 \u00b1 0.5 mm"));

  std::vector<std::string> csv = tolerance;
  csv.insert(csv.end(), {"--format", "csv"});
  const auto [siCsv, mpaCsv] = Both(csv, "mm,MPa");
  ExpectMovedColumns(siCsv.out, mpaCsv.out, {{"MPa", 6}, {"mm", -3}});

  std::vector<std::string> json = tolerance;
  json.insert(json.end(), {"--format", "json"});
  const auto [siJson, mpaJson] = Both(json, "mm,MPa");
  const nlohmann::json a = nlohmann::json::parse(siJson.out);
  const nlohmann::json b = nlohmann::json::parse(mpaJson.out);
  EXPECT_EQ(b["units"], nlohmann::json({{"length", "mm"}, {"stress", "MPa"}}));
  EXPECT_EQ(b["nominal"]["SectionTotal"].get<double>(),
            a["nominal"]["SectionTotal"].get<double>() / 1e6);
  EXPECT_EQ(b["tolerances"][0]["half_width"].get<double>(), 1.0);
  EXPECT_EQ(b["monte_carlo"]["samples"], a["monte_carlo"]["samples"]);

  std::vector<std::string> plot = tolerance;
  plot.insert(plot.end(), {"--plot", "chart.svg", "--units", "mm,kPa"});
  ASSERT_EQ(Calc(plot).status, 0);
  const std::string chart = ReadFile(Path("/chart.svg"));
  EXPECT_THAT(chart, HasSubstr("SectionTotal, kPa"));
  // Rules out an axis left in the chart's default unit beside those that follow the list.
  EXPECT_THAT(chart, Not(HasSubstr(", MPa")));
  EXPECT_THAT(chart, HasSubstr("B2 150 mm"));
}

TEST_F(UnitsOutputTest, SensitivityNamesTheNominalStressesUnit) {
  const auto [text, textMpa] = Both({"--sensitivity"}, "MPa");
  EXPECT_EQ(textMpa.out, text.out);  // elasticities have no unit
  const auto [json, jsonMpa] = Both({"--sensitivity", "--format", "json"}, "MPa");
  const nlohmann::json a = nlohmann::json::parse(json.out);
  const nlohmann::json b = nlohmann::json::parse(jsonMpa.out);
  EXPECT_EQ(b["units"], nlohmann::json({{"stress", "MPa"}}));
  // An elasticity is a ratio of relative changes, so the unit cancels and the numbers must be
  // identical; only the nominal stresses are scaled.
  EXPECT_EQ(b["elasticities"], a["elasticities"]);
  EXPECT_EQ(b["nominal"]["ToothBending"].get<double>(),
            a["nominal"]["ToothBending"].get<double>() / 1e6);
}

TEST_F(UnitsOutputTest, OptimizeWritesItsAnswerInTheChosenUnits) {
  const std::vector<std::string> optimize{
      "--optimize",    "root-force", "--vary",        "B2=0.105:0.195", "--vary",
      "a=0.028:0.052", "--allow",    "section=100e6", "--starts",       "2"};
  const auto [text, textUnits] = Both(optimize, "mm,kN,MPa");
  EXPECT_THAT(textUnits.out, HasSubstr(" kN at the optimum"));
  EXPECT_THAT(textUnits.out, HasSubstr("\nB2, mm "));
  EXPECT_THAT(textUnits.out, HasSubstr("\nStress, MPa "));
  EXPECT_THAT(textUnits.out, HasSubstr(" Cl=220kN "));
  // The answer to type back: the same digits, in mm, with the unit.
  const auto typed = [](const std::string& out, const std::string& name) {
    // The search starts at the "to type back:" line, past the tables that also name the inputs.
    // The space before the name keeps "a=" from matching the end of a longer name.
    const std::size_t at = out.find(" " + name + "=", out.find("to type back:"));
    // at is the space before the name, so the value starts after that space, the name and '='. In
    // " a=40mm " with at = 0 it starts at 3, the next space is at 7, and the length is 7 - 0 - 1 -
    // 2 = 4: "40mm".
    return out.substr(at + name.size() + 2, out.find(' ', at + 1) - at - name.size() - 2);
  };
  std::string a = typed(textUnits.out, "a");
  // Asserted because the next line cuts two characters off without looking at them.
  ASSERT_TRUE(a.ends_with("mm")) << a;
  a.resize(a.size() - 2);
  ExpectMoved(typed(text.out, "a"), a, -3, "a");
  // Typed back, it is the same design: the same stresses.
  const RunResult again = Calc({"B2=" + typed(textUnits.out, "B2"), "a=" + a + "mm"});
  const RunResult optimum = Calc({"B2=" + typed(text.out, "B2"), "a=" + typed(text.out, "a")});
  // Equal bytes show that the answer typed in mm with its unit and the one typed in bare metres
  // lead to the same stresses.
  EXPECT_EQ(again.out, optimum.out);

  std::vector<std::string> csv = optimize;
  csv.insert(csv.end(), {"--format", "csv"});
  const auto [siCsv, unitCsv] = Both(csv, "mm,kN,MPa");
  const auto si = ReadCsv(siCsv.out);
  const auto rows = ReadCsv(unitCsv.out);
  ASSERT_EQ(rows.size(), si.size());
  EXPECT_EQ(rows[0].back(), "unit");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string& unit = rows[r].back();
    // Here the rows mix lengths, forces and stresses, so the unit stands in a last column for each
    // row instead of in the header. A row with any other unit, or with none, must be unmoved,
    // hence 0.
    const int power = unit == "mm" ? -3 : unit == "kN" ? 3 : unit == "MPa" ? 6 : 0;
    for (std::size_t c = 2; c < 7; ++c) ExpectMoved(si[r][c], rows[r][c], power, rows[r][0]);
  }

  std::vector<std::string> json = optimize;
  json.insert(json.end(), {"--format", "json"});
  const auto [siJson, unitJson] = Both(json, "mm,kN,MPa");
  const nlohmann::json x = nlohmann::json::parse(siJson.out);
  const nlohmann::json y = nlohmann::json::parse(unitJson.out);
  EXPECT_EQ(y["units"], nlohmann::json({{"length", "mm"}, {"force", "kN"}, {"stress", "MPa"}}));
  // Entry 1 is the second --vary, a, as the entries follow the order of the options.
  EXPECT_EQ(y["vary"][1]["optimum"].get<double>(), x["vary"][1]["optimum"].get<double>() * 1e3);
  // The text in mm carries its unit, so that it reads back as the same design.
  const std::string aText = y["optimum"]["inputs"]["a"].get<std::string>();
  ASSERT_TRUE(aText.ends_with("mm")) << aText;
  ExpectMoved(x["optimum"]["inputs"]["a"].get<std::string>(), aText.substr(0, aText.size() - 2), -3,
              "a");
}

TEST_F(UnitsOutputTest, ReportShowsStressesInTheUnitAndExactValuesInPascals) {
  ASSERT_EQ(Calc({"--report", "si.html", "--allow", "section=89e6"}).status, 0);
  ASSERT_EQ(Calc({"--report", "mpa.html", "--allow", "section=89e6", "--units", "MPa"}).status, 0);
  const std::string si = ReadFile(Path("/si.html"));
  const std::string mpa = ReadFile(Path("/mpa.html"));
  EXPECT_THAT(si, HasSubstr("Display, Pa</th><th class=\"num\">Exact, Pa"));
  // Only the display column follows --units; the exact column beside it stays in Pa in both
  // reports.
  EXPECT_THAT(mpa, HasSubstr("Display, MPa</th><th class=\"num\">Exact, Pa"));
  EXPECT_THAT(mpa, HasSubstr("Allowable, MPa"));
  EXPECT_THAT(mpa, HasSubstr("Stresses displayed in MPa, their exact values in pascals (Pa)."));
  EXPECT_THAT(si, HasSubstr("<td class=\"num\">80915612.5870101</td><td class=\"num\">"));
  // The same cell as in the SI report: 80915612.5870101 Pa with the mark moved six places.
  EXPECT_THAT(mpa, HasSubstr("<td class=\"num\">80.9156125870101</td><td class=\"num\">"));
  EXPECT_THAT(mpa, HasSubstr("<td class=\"num\">89</td>"));

  // The optimisation's section: its inputs, objective and stresses in the units.
  ASSERT_EQ(
      Calc({"--optimize", "root-force", "--vary", "B2=0.105:0.195", "--allow", "section=100e6",
            "--starts", "2", "--units", "mm,kN,MPa", "--report", "optimum.html"})
          .status,
      0);
  const std::string optimum = ReadFile(Path("/optimum.html"));
  // The bounds 0.105 and 0.195 m are shown as 105 and 195 mm, the unit standing once beside the
  // input's name.
  EXPECT_THAT(optimum, HasSubstr("<td>B2, mm</td><td class=\"num\">105</td><td class=\"num\">195"));
  EXPECT_THAT(optimum, HasSubstr(" kN against "));
  EXPECT_THAT(optimum, HasSubstr("Allowable, MPa</th><th class=\"num\">Start, MPa"));
}

TEST_F(UnitsOutputTest, AListThatIsNoListOfUnitsIsAUsageError) {
  struct Case {
    const char* list;
    const char* message;
  };
  // The three ways a list can fail: two units of one quantity, a word that is no unit, and an
  // empty item. Items are counted from 1, so the gap in "mm,,MPa" is item 2.
  for (const Case& c : {Case{"mm,cm", "--units: \"cm\": a second unit of a length (after \"mm\")"},
                        Case{"furlong", "--units: \"furlong\" is no unit; a unit is one of m, cm"},
                        Case{"mm,,MPa", "--units: item 2 is empty"}}) {
    const RunResult run = Calc({"--units", c.list});
    // Status 2 is that of a malformed option. Nothing may reach standard output, so the list has
    // to be rejected before any result is written.
    EXPECT_EQ(run.status, 2) << c.list;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.list;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace firtree::cli
