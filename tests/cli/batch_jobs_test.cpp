// The batch engine gives the same bytes whatever the number of jobs: mixed
// rows (designs that run, fail in a step, fail to convert, and cells that need
// quoting or escaping) in both formats, plain and with --exact and --allow,
// and a malformed row that stops the run after the rows before it.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "formats/csv_reader.h"
#include "tests/cli/firtree_calc_fixture.h"
#include "tests/support/worked_example.h"

namespace firtree::cli {
namespace {

// Header Rho,e1,B2,Nz,Alpha; row i is one of several kinds, by i % 13.
std::string MixedRows(int rows) {
  std::string text = "Rho,e1,B2,Nz,Alpha\n";
  for (int i = 0; i < rows; ++i) {
    const std::string rho = std::to_string(7000 + i % 1700);
    const std::string alpha = std::to_string(i % 90);
    switch (i % 13) {
      case 0: text += rho + ",0,0.15,4," + alpha + "\n"; break;                // division by zero
      case 1: text += rho + ",\"0,01\",0.15,4," + alpha + "\n"; break;         // no number
      case 2: text += rho + ",0.01,1e400,4," + alpha + "\r\n"; break;          // beyond double
      case 3: text += rho + ",0.01,\"  0.15 \",4,\"" + alpha + "\"\n"; break;  // quoted blanks
      case 4: text += rho + ",0.01,\"say \"\"0.15\"\"\",4,1\n"; break;         // quotes, escaped
      case 5: text += rho + ",0.01,\"two\nlines\",4,1\n"; break;               // a line break
      case 6: text += rho + ",0.01,\xD0\xB0\xFF,4,1\n"; break;                 // not UTF-8
      case 7: text += rho + ",0.01,0.15,0,1\n"; break;                         // Nz = 0
      default:
        text += rho + ",0.0" + std::to_string(1 + i % 9) + ",0.1" + std::to_string(i % 10) + "," +
                std::to_string(2 + i % 6) + "," + alpha + "\n";
    }
  }
  return text;
}

class BatchJobsTest : public FirtreeCalcTest {
 protected:
  // Runs every variant with --jobs 1, 2 and 8 and expects the same bytes;
  // returns the --jobs 1 runs.
  std::vector<RunResult> RunWithEveryJobs(const std::string& input) {
    const std::vector<std::vector<std::string>> variants{
        {"--format", "csv"},
        {"--format", "json"},
        {"--format", "csv", "--exact", "--allow", "section=9e7", "--allow", "tooth-shear=1"},
        {"--format", "json", "--exact", "--allow", "section=9e7", "--allow", "tooth-shear=1"},
    };
    std::vector<RunResult> single;
    for (const auto& variant : variants) {
      SCOPED_TRACE(::testing::PrintToString(variant));
      std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-"};
      args.insert(args.end(), variant.begin(), variant.end());
      std::vector<std::string> one = args;
      one.insert(one.end(), {"--jobs", "1"});
      const RunResult reference = Run(one, input);
      for (const char* jobs : {"2", "8"}) {
        std::vector<std::string> many = args;
        many.insert(many.end(), {"--jobs", jobs});
        const RunResult run = Run(many, input);
        EXPECT_EQ(run.status, reference.status) << "--jobs " << jobs;
        EXPECT_EQ(run.err, reference.err) << "--jobs " << jobs;
        EXPECT_TRUE(run.out == reference.out) << "--jobs " << jobs << ": output differs";
      }
      single.push_back(reference);
    }
    return single;
  }
};

TEST_F(BatchJobsTest, MixedRowsGiveTheSameBytesWithAnyJobs) {
  constexpr int kRows = 20000;
  const std::vector<RunResult> runs = RunWithEveryJobs(MixedRows(kRows));
  for (const RunResult& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  // One JSON line per row, each a valid object; the failures are where they belong.
  std::istringstream lines(runs[1].out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const nlohmann::json row = nlohmann::json::parse(line);
    const bool failed = row.contains("error");
    const int kind = count % 13;
    EXPECT_EQ(failed, kind <= 2 || (kind >= 4 && kind <= 7)) << "row " << count << ": " << line;
    if (count == 6) {
      EXPECT_EQ(row["inputs"]["B2"], "\xD0\xB0\xEF\xBF\xBD");
    }
  }
  EXPECT_EQ(count, kRows);
}

TEST_F(BatchJobsTest, AMalformedRowStopsEveryJobsAtTheSameRow) {
  std::string input = MixedRows(7000);
  // Quoted line breaks make lines of their own: the bad row's line is counted.
  const auto line = std::count(input.begin(), input.end(), '\n') + 1;
  input += "1,2\n";  // too few cells
  input += MixedRows(10).substr(input.find('\n') + 1);
  const std::vector<RunResult> runs = RunWithEveryJobs(input);
  for (std::size_t variant = 0; variant < runs.size(); ++variant) {
    const RunResult& run = runs[variant];
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "firtree-calc: standard input: line " + std::to_string(line) +
                           ": row has 2 cells, the header has 5\n");
    // Every row before it is written: 7000 JSON lines, or 7000 CSV records and the header.
    if (variant % 2 == 1) {
      EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 7000);
    } else {
      EXPECT_EQ(ReadCsv(run.out).size(), 7001u);
    }
  }
}

// The same for a record that breaks the quoting rules, far into the input:
// its line and character are those of the whole input, and no row after it
// is written.
TEST_F(BatchJobsTest, AQuotingErrorFarIntoTheInputStopsEveryJobsAtItsPlace) {
  const struct {
    const char* name;
    const char* bad;    // the rows from the bad one on
    const char* where;  // character and problem
    bool rowsAfter;     // good rows follow
  } cases[] = {
      {"quote inside an unquoted cell", "1,2,3\"4,5,6\n7,8,9,1,2\n",
       "character 6: quote inside an unquoted cell", true},
      {"character after a closing quote", "1,\"2\"x,3,4,5\n",
       "character 6: unexpected character after the closing quote of a cell", true},
      {"bare carriage return", "1,2,3,4,5\r6,7,8,9,1\n",
       "character 10: carriage return not followed by a line feed", true},
      {"quoted cell open to the end", "1,2,\"3,4,5\n6,7,8,9,1\n",
       "character 5: quoted cell is not closed before the end of the input", false},
  };
  const std::string rows = MixedRows(7000);
  const auto line = std::count(rows.begin(), rows.end(), '\n') + 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = c.rowsAfter ? rows.substr(rows.find('\n') + 1) : "";
    const std::vector<RunResult> runs = RunWithEveryJobs(rows + c.bad + after);
    for (std::size_t variant = 0; variant < runs.size(); ++variant) {
      const RunResult& run = runs[variant];
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "firtree-calc: standard input: line " + std::to_string(line) + ", " +
                             c.where + "\n");
      if (variant % 2 == 1) {
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 7000);
      } else {
        EXPECT_EQ(ReadCsv(run.out).size(), 7001u);
      }
    }
  }
}

TEST_F(BatchJobsTest, TheCsvTestFilesGiveTheSameBytesWithAnyJobs) {
  const std::filesystem::path corpus =
      std::filesystem::path(FIRTREE_SOURCE_DIR) / "fuzz/corpus/csv";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    RunWithEveryJobs(ReadFile(entry.path().string()));
    ++files;
  }
  EXPECT_GT(files, 0);
}

// A succeeded row of a batch is, byte for byte, the line the one-design JSON
// output writes for the same inputs.
// A sheet of designs as a spreadsheet saves it: a column naming each design
// between the inputs, its cells quoted where they hold the separator, a
// quote or a line break. --keep passes it through unchanged, in its place,
// and the results are those of the sheet without it.
TEST_F(BatchJobsTest, KeptColumnsComeBackUnchangedInEveryRow) {
  constexpr int kRows = 5000;  // blocks of several chunks
  std::vector<std::string> designs;
  std::string sheet = "Rho,Design,B2,Stage\n", inputsOnly = "Rho,B2\n";
  for (int i = 0; i < kRows; ++i) {
    const std::string rho = std::to_string(7000 + i % 1700);
    const std::string b2 = i % 17 == 3 ? "x" : "0.1" + std::to_string(i % 10);
    switch (i % 4) {
      case 0: designs.push_back("Stage " + std::to_string(i) + ", left"); break;
      case 1: designs.push_back("say \"" + std::to_string(i) + "\""); break;
      case 2: designs.push_back("two\nlines " + std::to_string(i)); break;
      default: designs.push_back(i % 8 == 3 ? "" : "P-" + std::to_string(i)); break;
    }
    std::string quoted = "\"";
    for (const char c : designs.back())
      quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    sheet += rho + "," + (i % 4 == 3 ? designs.back() : quoted) + "," + b2 + "," +
             std::to_string(i % 3) + "\n";
    inputsOnly += rho + "," + b2 + "\n";
  }
  for (const std::string format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> args{"--decimal-mark", ".", "--csv", "-", "--format", format};
    const RunResult bare = Run(args, inputsOnly);
    ASSERT_EQ(bare.status, 0) << bare.err;
    std::vector<std::string> keeping = args;
    keeping.insert(keeping.end(), {"--keep", "Design", "--keep", "Stage"});
    RunResult reference;
    for (const char* jobs : {"1", "8"}) {
      std::vector<std::string> withJobs = keeping;
      withJobs.insert(withJobs.end(), {"--jobs", jobs});
      const RunResult run = Run(withJobs, sheet);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      if (reference.status == -1) reference = run;
      EXPECT_TRUE(run.out == reference.out) << "--jobs " << jobs << ": output differs";
    }
    if (format == "csv") {
      const auto records = ReadCsv(reference.out);
      const auto bareRecords = ReadCsv(bare.out);
      ASSERT_EQ(records.size(), kRows + 1u);
      EXPECT_EQ(records[0][1], "Design");
      EXPECT_EQ(records[0][3], "Stage");
      for (int i = 0; i < kRows; ++i) {
        const std::vector<std::string>& record = records[i + 1];
        ASSERT_EQ(record[1], designs[i]) << "row " << i;
        EXPECT_EQ(record[3], std::to_string(i % 3));
        // The other cells are the sheet's without the kept columns.
        std::vector<std::string> others = record;
        others.erase(others.begin() + 3);
        others.erase(others.begin() + 1);
        EXPECT_EQ(others, bareRecords[i + 1]) << "row " << i;
      }
    } else {
      std::istringstream lines(reference.out), bareLines(bare.out);
      std::string line, bareLine;
      for (int i = 0; i < kRows; ++i) {
        ASSERT_TRUE(std::getline(lines, line) && std::getline(bareLines, bareLine));
        nlohmann::json row = nlohmann::json::parse(line);
        ASSERT_EQ(row["keep"],
                  (nlohmann::json{{"Design", designs[i]}, {"Stage", std::to_string(i % 3)}}))
            << line;
        // "keep" comes right after "inputs", which hold the inputs alone.
        EXPECT_EQ(line.find(",\"keep\":"), line.find("},") + 1);
        row.erase("keep");
        EXPECT_EQ(row, nlohmann::json::parse(bareLine)) << line;
      }
      EXPECT_FALSE(std::getline(lines, line));
    }
  }
}

// A spreadsheet in a "," locale saves a header of ";" between the names,
// quoted or not: a kept name is one of them.
TEST_F(BatchJobsTest, AKeptNameIsPartOfAHeaderWithAnotherSeparator) {
  for (const char* header : {"Rho;Design;B2", "\"Rho\";\"Design\";\"B2\""}) {
    SCOPED_TRACE(header);
    const RunResult run = Run({"--decimal-mark", ",", "--csv", "-", "--keep", "Design"},
                              std::string(header) + "\n7850;\"Stage 1; left\";0,15\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = ReadCsv(run.out, ';');
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][1], "Stage 1; left");
    EXPECT_EQ(records[1][3], "61515612,5870101");
  }
}

TEST_F(BatchJobsTest, BatchJsonRowsAreTheOneDesignJson) {
  const RunResult batch = Run({"--decimal-mark", ".", "--csv", "-", "--format", "json", "--allow",
                               "section=9e7", "--allow", "pair-bending=1e300"},
                              "Rho,e1,B2\n7850,0.01,\" 0.15 \"\n0.5,1e-3,2E2\n");
  ASSERT_EQ(batch.status, 0) << batch.err;
  const RunResult first =
      Run({"Rho=7850", "e1=0.01", "B2= 0.15 ", "--decimal-mark", ".", "--format", "json", "--allow",
           "section=9e7", "--allow", "pair-bending=1e300"});
  const RunResult second = Run({"Rho=0.5", "e1=1e-3", "B2=2E2", "--decimal-mark", ".", "--format",
                                "json", "--allow", "section=9e7", "--allow", "pair-bending=1e300"});
  ASSERT_EQ(first.status, 0) << first.err;
  // One design's line always has its checks, a root's empty; a batch row only
  // those of a design that breaks a root condition (the second: e1 < e2).
  const std::string rootChecks = ",\"checks\":[]}";
  ASSERT_TRUE(first.out.ends_with(rootChecks + "\n")) << first.out;
  ASSERT_NE(second.out.find(",\"checks\":[{\"name\":\"tooth-taper\""), std::string::npos)
      << second.out;
  EXPECT_EQ(batch.out,
            first.out.substr(0, first.out.size() - rootChecks.size() - 1) + "}\n" + second.out);
}

// Result texts whose mark JSON must escape are escaped inside their quotes,
// and read back as the display texts with that mark.
TEST_F(BatchJobsTest, JsonResultTextsWithAMarkToEscapeReadBack) {
  for (const char* mark : {"\"", "\\", ","}) {
    SCOPED_TRACE(mark);
    const RunResult batch =
        Run({"--decimal-mark", mark, "--csv", "-", "--format", "json"}, "Rho,Nz\n7850,4\n");
    ASSERT_EQ(batch.status, 0) << batch.err;
    const nlohmann::json row = nlohmann::json::parse(batch.out);
    EXPECT_EQ(row["inputs"], (nlohmann::json{{"Rho", "7850"}, {"Nz", "4"}}));
    for (const auto& result : test_support::kWorkedResults) {
      std::string text(result.display);
      std::replace(text.begin(), text.end(), '.', *mark);
      EXPECT_EQ(row["results"][std::string(result.name)], text);
      EXPECT_EQ(row["values"][std::string(result.name)].get<double>(), result.value);
    }
  }
}

}  // namespace
}  // namespace firtree::cli
