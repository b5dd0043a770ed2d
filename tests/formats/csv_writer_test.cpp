/*
 * Turns records of cells into CSV text, compares it byte for byte with the expected text, and
 * reads it back through CsvReader to get the same cells. Some tests go through a CsvWriter on a
 * stream, others through a CsvRecord that appends to a string; in both, a record is ended after
 * its last cell. One table of cases feeds both the exact-text test and the round trip, so a row
 * added there has to hold in both directions.
 */
#include "formats/csv_writer.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/csv_reader.h"

namespace firtree::formats {
namespace {

std::string Write(const std::vector<std::vector<std::string>>& records) {
  std::ostringstream out;
  CsvWriter writer(out);
  for (const auto& record : records) {
    for (const std::string& cell : record) writer.Cell(cell);
    writer.EndRecord();
  }
  return out.str();
}

struct WriterCase {
  const char* name;
  std::vector<std::vector<std::string>> records;
  std::string text;
};

// Some rows are quoted for the reader's sake: it skips blank lines, so a lone empty cell is
// written as two quotes, and it drops an unquoted byte order mark at the start of the input.
const WriterCase kWriterCases[] = {
    {"plain", {{"a", "b"}, {"1.5", "-2"}}, "a,b\n1.5,-2\n"},
    {"comma quoted", {{"0,15", "x"}}, "\"0,15\",x\n"},
    {"quotes doubled", {{"'say \"hi\"'"}}, "\"'say \"\"hi\"\"'\"\n"},
    {"line breaks quoted", {{"a\nb", "c\r\nd", "e\rf"}}, "\"a\nb\",\"c\r\nd\",\"e\rf\"\n"},
    {"blanks not quoted", {{" 1 ", ""}}, " 1 ,\n"},
    {"empty last cell", {{"a", ""}}, "a,\n"},
    {"one empty cell is not a blank line", {{""}}, "\"\"\n"},
    {"leading byte order mark quoted", {{"\xEF\xBB\xBFRho", "x"}}, "\"\xEF\xBB\xBFRho\",x\n"},
};

TEST(CsvWriterTest, QuotesOnlyWhatNeedsQuoting) {
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Write(c.records), c.text);
  }
}

TEST(CsvWriterTest, JoinedCellsCountAsTheCellsTheyHold) {
  // The count is passed separately because the text alone is ambiguous: "" stands for no cells in
  // one row and for one empty cell in another.
  const struct {
    const char* name;
    std::string_view joined;
    std::size_t count;
    const char* after;  // a cell written after them, or nullptr
    std::string text;
  } cases[] = {
      {"then a cell", "a,b", 2, "c", "a,b,c\n"},
      {"after nothing", "a,,", 3, nullptr, "a,,\n"},
      {"none", "", 0, "x", "x\n"},
      {"one empty cell is not a blank line", "", 1, nullptr, "\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    CsvRecord record(out);
    record.JoinedCells(c.joined, c.count);
    // A following cell gets a separator only if the count was above zero: "a,b" then "c" gives
    // "a,b,c", but zero cells then "x" gives just "x".
    if (c.after != nullptr) record.Cell(c.after);
    record.End();
    EXPECT_EQ(out, c.text);
  }
}

TEST(CsvWriterTest, WhatItWritesReadsBackCellForCell) {
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(Write(c.records));
    CsvReader reader(in);
    std::vector<std::vector<std::string>> back;
    std::vector<std::string> cells;
    while (reader.Next(cells)) back.push_back(cells);
    EXPECT_EQ(back, c.records);
  }
}

// With another separator a comma is an ordinary byte and the separator is
// what gets a cell quoted; empty cells are separated by it as well.
TEST(CsvWriterTest, WritesWithTheSeparatorItIsGiven) {
  const struct {
    const char* name;
    char separator;
    std::vector<std::string> cells;
    std::string text;
  } cases[] = {
      {"decimal commas plain", ';', {"0,15", "x"}, "0,15;x\n"},
      {"the separator quoted", ';', {"a;b", "c"}, "\"a;b\";c\n"},
      {"quotes still doubled", ';', {"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
      {"a tab", '\t', {"0,15", "a\tb", ""}, "0,15\t\"a\tb\"\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    CsvRecord record(text, c.separator);
    for (const std::string& cell : c.cells) record.Cell(cell);
    record.End();
    EXPECT_EQ(text, c.text);
    std::istringstream in(text);
    // The reader needs the same separator: split at commas, "0,15;x" would come back as "0" and
    // "15;x".
    CsvReader reader(in, c.separator);
    std::vector<std::string> back;
    ASSERT_TRUE(reader.Next(back));
    EXPECT_EQ(back, c.cells);
  }
  std::string empties;
  CsvRecord record(empties, ';');
  record.PlainCell("1,5");
  // Each empty cell adds one separator after the cell before it, so three of them after "1,5" make
  // a record of four cells.
  record.EmptyCells(3);
  record.End();
  EXPECT_EQ(empties, "1,5;;;\n");
  EXPECT_TRUE(IsPlainCsvByte(',', ';'));
  EXPECT_FALSE(IsPlainCsvByte(';', ';'));
  EXPECT_FALSE(IsPlainCsvByte(',', ','));
}

}  // namespace
}  // namespace firtree::formats
