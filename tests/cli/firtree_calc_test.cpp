// Runs the built firtree-calc as a user would and checks what it prints and
// the exit status.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/fields.h"
#include "cli/csv_reader.h"
#include "tests/cli/firtree_calc_fixture.h"
#include "tests/support/compile_locale.h"
#include "tests/support/worked_example.h"

namespace firtree::cli {
namespace {

using ::testing::HasSubstr;

// The default design: display texts, and the doubles that --exact must give.
constexpr const auto& kDefaultResults = test_support::kWorkedResults;

std::vector<nlohmann::json> ReadJsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST_F(FirtreeCalcTest, PrintsTheDefaultDesignAsAnAlignedTable) {
  const RunResult run = Run({"--decimal-mark", "."});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Names padded to the longest (17) and two blanks, values right-aligned to the widest (16).
  const char* const lines[] = {
      "SectionTension     61515612.5870101 Pa  ",
      "SectionBending             19400000 Pa  ",
      "SectionTotal       80915612.5870101 Pa  ",
      "ToothBending       95682507.5104416 Pa  ",
      "ToothShear          31696068.740519 Pa  ",
      "ToothCrushing      42667784.8430063 Pa  ",
      "FirstPairBending   191365015.020883 Pa  ",
      "FirstPairShear     25356854.9924152 Pa  ",
      "FirstPairCrushing   34134227.874405 Pa  ",
  };
  std::string expected;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    expected += lines[i] + std::string(kResultFields[i].caption) + "\n";
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_THAT(run.out, HasSubstr("SectionTension     61515612.5870101 Pa  "
                                 "Напряжение растяжения в сечении I  I (Па)\n"));
}

TEST_F(FirtreeCalcTest, CsvOfOneDesignHasTheResultNamesAndTheirTexts) {
  const RunResult run = Run({"--decimal-mark", ".", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = ReadCsv(run.out);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].size(), 9u);
  ASSERT_EQ(records[1].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(kDefaultResults[i].name);
    EXPECT_EQ(records[0][i], kDefaultResults[i].name);
    EXPECT_EQ(records[1][i], kDefaultResults[i].display);
  }
}

TEST_F(FirtreeCalcTest, ExactTextsReadBackAsTheSameDoubles) {
  const RunResult run = Run({"--decimal-mark", ",", "--exact", "--format", "csv",
                             "B2=0,15", "a=0,04", "Rk=0,625", "S=0,012", "d=0,01",
                             "L=0,015", "L1=0,03", "e1=0,01", "e2=0,005", "R=0,002",
                             "r=0,001", "Gap=0,0005", "Ll=0,74", "t=0,06"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = ReadCsv(run.out);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[1].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(kDefaultResults[i].name);
    const std::string& text = records[1][i];
    EXPECT_EQ(text.find(','), std::string::npos) << "exact texts use '.'";
    char* end = nullptr;
    EXPECT_EQ(std::strtod(text.c_str(), &end), kDefaultResults[i].value) << text;
    EXPECT_EQ(*end, '\0');
  }
}

TEST_F(FirtreeCalcTest, WritesResultsWithTheDecimalMark) {
  const RunResult run = Run({"--decimal-mark", ",", "--format", "csv", "B2=0,15", "a=0,04",
                             "Rk=0,625", "S=0,012", "d=0,01", "L=0,015", "L1=0,03",
                             "e1=0,01", "e2=0,005", "R=0,002", "r=0,001", "Gap=0,0005",
                             "Ll=0,74", "t=0,06"});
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
  EXPECT_EQ(design["inputs"], (nlohmann::json{{"Nz", "4"}, {"Rho", "7850"}}));
  EXPECT_FALSE(design.contains("error"));
  for (const auto& result : kDefaultResults) {
    SCOPED_TRACE(result.name);
    EXPECT_EQ(design["results"][result.name], result.display);
    EXPECT_EQ(design["values"][result.name].get<double>(), result.value);
  }
}

TEST_F(FirtreeCalcTest, TakesTheDecimalMarkFromTheUsersLocaleByDefault) {
  const std::string locales = Path("/locales");
  std::filesystem::create_directory(locales);
  if (!firtree::test_support::CompileLocale("ru_RU", locales, "ru_RU.UTF-8")) {
    GTEST_SKIP() << "cannot compile ru_RU with localedef (Debian package locales missing)";
  }
  const std::vector<std::string> russian{"LOCPATH=" + locales, "LC_ALL=ru_RU.UTF-8"};

  // As in the window: the default "0.15" is no number where the mark is ",".
  const RunResult defaults = Run({}, "", russian);
  EXPECT_EQ(defaults.status, 1);
  EXPECT_EQ(defaults.err, "'0.15' is not a valid floating point value\n");

  const RunResult commas = Run({"--format", "csv", "B2=0,15", "a=0,04", "Rk=0,625", "S=0,012",
                                "d=0,01", "L=0,015", "L1=0,03", "e1=0,01", "e2=0,005",
                                "R=0,002", "r=0,001", "Gap=0,0005", "Ll=0,74", "t=0,06"},
                               "", russian);
  ASSERT_EQ(commas.status, 0) << commas.err;
  const auto records = ReadCsv(commas.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][0], "61515612,5870101");
}

struct FailureCase {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(FirtreeCalcTest, AFailedDesignWritesTheWindowsMessageAndExitsOne) {
  const FailureCase cases[] = {
      {{"e1=0"}, "Floating point division by zero\n"},
      {{"--decimal-mark", ".", "B2=0,15"}, "'0,15' is not a valid floating point value\n"},
      {{"Rho=1e305"}, "Floating point overflow\n"},
      {{"Alpha=1e22"}, "Invalid floating point operation\n"},
      {{"n=1E0500"}, "Floating point overflow\n"},
      {{"Cl="}, "'' is not a valid floating point value\n"},
      {{"Cl= 1,5 "}, "' 1,5 ' is not a valid floating point value\n"},
      // The first text in read order fails first, whatever the argument order.
      {{"e1=0", "Rho=x"}, "'x' is not a valid floating point value\n"},
      // Where the mark is ',' the default texts with '.' fail, the first at B2.
      {{"--decimal-mark", ","}, "'0.15' is not a valid floating point value\n"},
      {{"--format", "json", "e1=0"}, "Floating point division by zero\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(FirtreeCalcTest, UsageErrorsExitTwoNamingTheProblem) {
  const UsageCase cases[] = {
      {{"Foo=1"}, "unknown input name \"Foo\""},
      {{"rho=1"}, "unknown input name \"rho\""},
      {{"Rho=1", "n=2", "Rho=3"}, "firtree-calc: input \"Rho\" is given more than once\n"},
      {{"Rho"}, "expected NAME=TEXT, got \"Rho\""},
      {{"--decimal-mark", "ab"}, "the decimal mark must be one character"},
      {{"--decimal-mark", "5"}, "other than a digit"},
      {{"--format", "xml"}, "xml"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"--csv", "/nonexistent/rows.csv"}, "/nonexistent/rows.csv"},
      {{"--csv", "-", "Rho=1"}, "excludes"},
      {{"--csv", "-", "--format", "text"}, "a batch writes csv or json"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args, "Rho\n1\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(FirtreeCalcTest, HelpListsEveryInputWithUnitAndDefaultText) {
  const RunResult run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const InputField& field : kInputFields) {
    SCOPED_TRACE(std::string(field.name));
    bool found = false;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      if (name != field.name) continue;
      const std::string defaultText = std::string(" ").append(field.defaultText).append(" ");
      found = line.find(field.unit) != std::string::npos &&
              line.find(defaultText) != std::string::npos &&
              line.find(field.caption) != std::string::npos;
      break;
    }
    EXPECT_TRUE(found) << run.out;
  }
}

const char* const kBatchInput =
    "e1,Rho\r\n"
    "0.01,7850\r\n"
    "0,7850\r\n"
    "\"0,15\",7850\r\n"
    "0.01,\"1e305\"\r\n";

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
  EXPECT_EQ(std::strtod(lines[0]["results"]["ToothBending"].get<std::string>().c_str(), nullptr),
            95682507.510441646);
  EXPECT_EQ(lines[0]["values"]["ToothBending"].get<double>(), 95682507.510441646);

  const struct {
    std::size_t line;
    const char* cls;
    const char* message;
  } failures[] = {
      {1, "EZeroDivide", "Floating point division by zero"},
      {2, "EConvertError", "'0,15' is not a valid floating point value"},
      {3, "EOverflow", "Floating point overflow"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.line);
    EXPECT_FALSE(lines[f.line].contains("results"));
    EXPECT_EQ(lines[f.line]["error"],
              (nlohmann::json{{"class", f.cls}, {"message", f.message}}));
  }
  EXPECT_EQ(lines[2]["inputs"]["e1"], "0,15");
}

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
  ASSERT_EQ(records.size(), 1001u);
  EXPECT_EQ(records[1][0], "0");
  EXPECT_EQ(records[1].back(), "Floating point division by zero");
  EXPECT_EQ(records[12][0], "9\n2");
  EXPECT_EQ(records[12].back(), "'9\n2' is not a valid floating point value");
  EXPECT_EQ(records[1000][0], "1049");

  const RunResult json = Run({"--decimal-mark", ".", "--csv", "-", "--format", "json"}, input);
  EXPECT_EQ(json.status, 0);
  const auto lines = ReadJsonLines(json.out);
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines[999]["inputs"]["Zl"], "1049");
}

struct MalformedBatch {
  const char* name;
  std::string input;
  const char* message;
  std::string out;  // everything written before the problem stopped the run
};

// The output line of the worked example's design given as one Rho cell.
std::string WorkedRow(std::string_view rho) {
  std::string row(rho);
  for (const auto& result : test_support::kWorkedResults) row.append(",").append(result.display);
  return row + ",\n";
}

TEST_F(FirtreeCalcTest, MalformedBatchExitsTwoNamingLineAndPlace) {
  std::string header = "Rho";
  for (const auto& result : test_support::kWorkedResults) header.append(",").append(result.name);
  header += ",error\n";
  const std::string written = header + WorkedRow("7850");
  const MalformedBatch cases[] = {
      {"unterminated quote", "Rho\n7850\n\"7850\n1\n",
       "firtree-calc: standard input: line 3, character 1: quoted cell is not closed before "
       "the end of the input\n",
       written},
      {"unknown column", "Rho,Speed\n1,2\n",
       "firtree-calc: standard input: line 1, field 2: unknown column name \"Speed\" (input "
       "names are listed by --help)\n",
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
       "firtree-calc: standard input: line 3: row has 1 cells, the header has 2\n",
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

TEST_F(FirtreeCalcTest, BatchReadsSpreadsheetExports) {
  const std::string expected = "Rho,e1" +
                               std::string("Rho,SectionTension,SectionBending,SectionTotal,"
                                           "ToothBending,ToothShear,ToothCrushing,"
                                           "FirstPairBending,FirstPairShear,FirstPairCrushing,"
                                           "error\n")
                                   .substr(3) +
                               WorkedRow("7850,0.01") + "7850,0,,,,,,,,,,Floating point division by zero\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"--separator", {"--separator", ";"}, "Rho;e1\n7850;0.01\n7850;0\n"},
      {"sep= line", {}, "sep=;\r\nRho;e1\r\n7850;0.01\r\n7850;0\r\n"},
      {"sep= line after a BOM, same --separator", {"--separator", ";"},
       "\xEF\xBB\xBFsep=;\nRho;e1\n7850;0.01\n7850;0\n"},
      {"names trimmed of blanks", {}, " Rho ,\te1 \n7850,0.01\n7850,0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
  const RunResult clash =
      Run({"--decimal-mark", ".", "--csv", "-", "--separator", ","}, "sep=;\nRho\n1\n");
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "firtree-calc: standard input: line 1: the file asks for the separator ';', "
            "--separator gives ','\n");
  EXPECT_EQ(clash.out, "");
}

TEST_F(FirtreeCalcTest, VersionIsTheProjectVersion) {
  const RunResult run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("firtree-calc ") + FIRTREE_VERSION + "\n");
}

}  // namespace
}  // namespace firtree::cli
