#include "formats/csv_reader.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace firtree::formats {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records ReadAll(const std::string& text, std::vector<long>* lines = nullptr) {
  std::istringstream in(text);
  CsvReader reader(in);
  Records records;
  std::vector<std::string> cells;
  while (reader.Next(cells)) {
    records.push_back(cells);
    if (lines != nullptr) lines->push_back(reader.RecordLine());
  }
  return records;
}

struct QuotingCase {
  const char* name;
  std::string text;
  Records records;
};

const QuotingCase kQuotingCases[] = {
    {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
    {"no final line break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
    {"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
    {"empty last cell", "a,b,\n1,,\n", {{"a", "b", ""}, {"1", "", ""}}},
    {"empty last cell at end of input", "a,", {{"a", ""}}},
    {"only commas", ",,\n", {{"", "", ""}}},
    {"quoted comma", "\"1,5\",x\n", {{"1,5", "x"}}},
    {"embedded quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
    {"empty quoted cell", "\"\",\"\"\n", {{"", ""}}},
    {"quoted LF", "\"two\nlines\",z\n", {{"two\nlines", "z"}}},
    {"quoted CRLF kept", "\"two\r\nlines\"\r\n", {{"two\r\nlines"}}},
    {"BOM skipped", "\xEF\xBB\xBFRho,n\n1,2\n", {{"Rho", "n"}, {"1", "2"}}},
    {"BOM only at the start",
     "a\n\xEF\xBB\xBF"
     "b\n",
     {{"a"},
      {"\xEF\xBB\xBF"
       "b"}}},
    {"blank lines skipped", "\na\n\n\r\nb\n\n", {{"a"}, {"b"}}},
    {"one empty quoted cell is a record", "a\n\"\"\n", {{"a"}, {""}}},
    {"bytes kept as they are", "\xD0\xB0,\x01\t\n", {{"\xD0\xB0", "\x01\t"}}},
    {"cells longer than a 16-byte scan",
     "abcdefghijklmnopqrstuvwxyz,0123456789abcdefghij\n,x\n",
     {{"abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghij"}, {"", "x"}}},
    {"empty input", "", {}},
    {"BOM only", "\xEF\xBB\xBF", {}},
};

TEST(CsvReaderTest, ReadsQuotedAndPlainCells) {
  for (const QuotingCase& c : kQuotingCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.text), c.records);
  }
}

TEST(CsvReaderTest, KeepsBlanksAroundUnquotedCells) {
  EXPECT_EQ(ReadAll(" 12.5 ,  ,\"  \"\n"), (Records{{" 12.5 ", "  ", "  "}}));
}

TEST(CsvReaderTest, ReadsRecordsLongerThanTheReadBuffer) {
  const std::string big(200000, 'x');
  const std::string quoted = "\"" + std::string(100000, ',') + "\"";
  EXPECT_EQ(ReadAll(big + "," + quoted + "\nend\n"),
            (Records{{big, std::string(100000, ',')}, {"end"}}));
}

TEST(CsvReaderTest, NamesTheLineEachRecordBeginsOn) {
  std::vector<long> lines;
  ReadAll("h\n\n\"a\nb\"\nc\r\n", &lines);
  EXPECT_EQ(lines, (std::vector<long>{1, 3, 5}));
}

struct MalformedCase {
  const char* name;
  std::string text;
  long line;
  long column;
  const char* problem;
};

const MalformedCase kMalformedCases[] = {
    {"unterminated quote", "a,b\n1,\"2\n3\n", 2, 3,
     "quoted cell is not closed before the end of the input"},
    {"unterminated quote at the end", "a\n\"", 2, 1,
     "quoted cell is not closed before the end of the input"},
    {"quote inside an unquoted cell", "a,b\n1,2\"x\"\n", 2, 4, "quote inside an unquoted cell"},
    {"quote after a long unquoted run", "a\nabcdefghijklmnopqrstu\"\n", 2, 22,
     "quote inside an unquoted cell"},
    {"character after a closing quote", "a\n\"1\"5\n", 2, 4,
     "unexpected character after the closing quote of a cell"},
    {"blank after a closing quote", "\"a\" ,b\n", 1, 4,
     "unexpected character after the closing quote of a cell"},
    {"bare carriage return in a record", "a,b\r1,2\n", 1, 4,
     "carriage return not followed by a line feed"},
    {"bare carriage return on a blank line", "a\n\r\rb\n", 2, 1,
     "carriage return not followed by a line feed"},
    {"column counted after a BOM",
     "\xEF\xBB\xBF"
     "ab\"\n",
     1, 3, "quote inside an unquoted cell"},
};

TEST(CsvReaderTest, RejectsMalformedInputNamingLineAndColumn) {
  for (const MalformedCase& c : kMalformedCases) {
    SCOPED_TRACE(c.name);
    try {
      ReadAll(c.text);
      ADD_FAILURE() << "no error";
    } catch (const CsvSyntaxError& error) {
      EXPECT_EQ(error.Line(), c.line);
      EXPECT_EQ(error.Column(), c.column);
      EXPECT_STREQ(error.what(), c.problem);
    }
  }
}

// A record none of whose cells is quoted is handed out whole as well: its
// cells lie in it one after the other, a separator between each two.
TEST(CsvReaderTest, GivesTheTextOfARecordWithoutQuotedCells) {
  const struct {
    const char* name;
    std::string text;
    char separator;
    bool plain;
    const char* record;  // when plain
  } cases[] = {
      {"LF", "7850,3000,0.15\n", ',', true, "7850,3000,0.15"},
      {"CRLF", "7850,3000\r\n", ',', true, "7850,3000"},
      {"no line end", "7850,,", ',', true, "7850,,"},
      {"semicolons", "0,15;7850\n", ';', true, "0,15;7850"},
      {"a quoted cell", "7850,\"0.15\"\n", ',', false, ""},
      {"a long record", std::string(100, 'x') + "," + std::string(40, 'y') + "\n", ',', true,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    CsvReader reader(in, c.separator);
    std::vector<std::string_view> cells;
    ASSERT_TRUE(reader.Next(cells));
    EXPECT_EQ(reader.RecordIsPlain(), c.plain);
    if (!c.plain) continue;
    std::string joined;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) joined += c.separator;
      joined += cells[i];
    }
    EXPECT_EQ(reader.RecordText(), joined);
    if (c.record != nullptr) {
      EXPECT_EQ(reader.RecordText(), c.record);
    }
  }
}

TEST(CsvReaderTest, ReusesCellStorageWithoutKeepingStaleCells) {
  std::istringstream in("a,b,c\nd\n");
  CsvReader reader(in);
  std::vector<std::string> cells;
  ASSERT_TRUE(reader.Next(cells));
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"d"}));
  EXPECT_FALSE(reader.Next(cells));
}

// What reading an input gives: its records with the lines they begin on, and
// the error that ended it, if any.
struct Reading {
  Records records;
  std::vector<long> lines;
  std::string error;  // "problem at line:column", or ""

  bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* os) {
  *os << r.records.size() << " records, error \"" << r.error << "\"";
}

std::string ErrorText(const CsvSyntaxError& error, long lineOffset) {
  return std::string(error.what()) + " at " + std::to_string(error.Line() + lineOffset) + ":" +
         std::to_string(error.Column());
}

std::string ErrorText(const CsvRecordTooLong& error) {
  return "longer than " + std::to_string(error.Limit()) + " at " + std::to_string(error.Line());
}

Reading ReadWhole(const std::string& text, char separator,
                  std::size_t limit = CsvReader::kDefaultMaxRecordBytes) {
  std::istringstream in(text);
  CsvReader reader(in, separator);
  reader.SetMaxRecordBytes(limit);
  Reading reading;
  std::vector<std::string> cells;
  try {
    while (reader.Next(cells)) {
      reading.records.push_back(cells);
      reading.lines.push_back(reader.RecordLine());
    }
  } catch (const CsvSyntaxError& error) {
    reading.error = ErrorText(error, 0);
  } catch (const CsvRecordTooLong& error) {
    reading.error = ErrorText(error);
  }
  return reading;
}

// One reader cuts the input into blocks of at least `bytes`; a reader of
// blocks reads each, its lines moved by the lines of the blocks before.
Reading ReadInBlocks(const std::string& text, char separator, std::size_t bytes, char padding = '"',
                     std::size_t limit = CsvReader::kDefaultMaxRecordBytes) {
  std::istringstream in(text);
  CsvReader cutter(in, separator);
  cutter.SetMaxRecordBytes(limit);
  CsvReader reader(separator);
  Reading reading;
  std::vector<std::string> cells;
  long lineOffset = 0;
  std::string block;
  for (;;) {
    try {
      if (!cutter.TakeBlock(block, bytes)) break;
    } catch (const CsvRecordTooLong& error) {
      reading.error = ErrorText(error);
      EXPECT_EQ(error.Line(), lineOffset + 1) << "the cutter's line";
      break;
    }
    const std::size_t size = block.size();
    block.append(CsvReader::kBlockPadding, padding);  // any bytes at all
    reader.ReadBlock(std::string_view(block.data(), size));
    try {
      while (reader.Next(cells)) {
        reading.records.push_back(cells);
        reading.lines.push_back(reader.RecordLine() + lineOffset);
      }
    } catch (const CsvSyntaxError& error) {
      reading.error = ErrorText(error, lineOffset);
      break;
    }
    lineOffset += reader.Line() - 1;
    EXPECT_EQ(cutter.Line(), lineOffset + 1) << "the cutter's line";
    block.clear();
  }
  return reading;
}

// Blocks cut at any size read as the whole input does: the same records on
// the same lines, and the same first error at the same place (a quote that
// cannot open a cell ends the cutting, so no block runs on after it).
TEST(CsvReaderTest, ReadsBlocksOfRecordsAsTheWholeInput) {
  std::vector<std::string> texts;
  for (const QuotingCase& c : kQuotingCases) texts.push_back(c.text);
  for (const MalformedCase& c : kMalformedCases) texts.push_back(c.text);
  texts.push_back("h\n\n\"a\nb\"\nc\r\n\"x\"\"\ny\",\"\"\"\"\n1,2\n");
  texts.push_back("a,b\n1,2\n3,4\"\n5,6\n7,\"8\n9\n");      // a quote that cannot open a cell
  texts.push_back("a\n\"ok\"\"\"\n\"1\"x\n\"2\"\n");        // after a closing quote
  texts.push_back("a;b\n\"1;2\";3\n4;\"\"\"5\"\n6;7\"\n");  // read with ';' below
  texts.push_back(std::string(70000, 'x') + ",\"" + std::string(70000, '\n') + "\"\nend\n");
  for (const std::string& text : texts) {
    for (const char separator : {',', ';'}) {
      const Reading whole = ReadWhole(text, separator);
      for (const std::size_t bytes : {0, 1, 2, 3, 5, 8, 17, 64, 100000}) {
        SCOPED_TRACE("text \"" + text.substr(0, 40) + "\", separator " + separator +
                     ", blocks of " + std::to_string(bytes));
        EXPECT_EQ(ReadInBlocks(text, separator, bytes), whole);
      }
    }
  }
}

// Long runs of plain records are cut by looking for quotes and line ends
// over many bytes at once: an input of thousands of records, far longer than
// a block and than the cutter's buffer, with a quoted cell (over lines, with
// doubled quotes) now and then and a few records far longer than the rest,
// reads alike whole and in blocks of every size, also where a record longer
// than the limit stops it, and with a quote that cannot open a cell near the
// end.
TEST(CsvReaderTest, ReadsLongPlainInputInBlocksAsTheWholeInput) {
  std::string text = "a,b,c\n";
  for (int row = 0; row < 6000; ++row) {
    text += std::to_string(row) + "," + std::to_string(row * 7 % 1000) + ",x";
    if (row % 397 == 5) text += ",\"q\n\"\"r\"\"\n\"";
    if (row % 1013 == 7) text += std::string(3000 + row % 5, 'y');
    text += row % 3 == 0 ? "\r\n" : "\n";
  }
  const std::string tooLong = text + std::string(1000, 'z') + "\n1,2,3\n";
  const std::string badQuote = text + "1,2," + std::string(40, 'w') + "\"3\n4,5,6\n";
  for (const std::string* input :
       std::initializer_list<const std::string*>{&text, &tooLong, &badQuote}) {
    for (const std::size_t limit :
         {CsvReader::kDefaultMaxRecordBytes, std::size_t{3200}, std::size_t{900}}) {
      const Reading whole = ReadWhole(*input, ',', limit);
      for (const std::size_t bytes : {0, 100, 1000, 4096, 20000, 131072}) {
        SCOPED_TRACE("input of " + std::to_string(input->size()) + " bytes, limit " +
                     std::to_string(limit) + ", blocks of " + std::to_string(bytes));
        EXPECT_EQ(ReadInBlocks(*input, ',', bytes, '"', limit), whole);
      }
    }
  }
}

// Records of unquoted cells are scanned 16 bytes at a time: cells of every
// length from 0 to 33 put the separators and the line end at every place of
// a scan, with LF and CRLF line ends and without one at the end, read whole
// and in blocks whose padding holds line ends, separators or quotes. A quote
// or a lone carriage return at any place hands the record to the cell-by-cell
// reading, which fails as it did.
TEST(CsvReaderTest, FindsCellsAtEveryPlaceOfTheScan) {
  for (const char* lineEnd : {"\n", "\r\n", ""}) {
    for (std::size_t length = 0; length <= 33; ++length) {
      std::string text;
      Records expected;
      for (std::size_t cells = 1; cells <= 3; ++cells) {
        if (length == 0 && cells == 1) continue;  // a blank line, skipped
        std::vector<std::string> record;
        for (std::size_t c = 0; c < cells; ++c) {
          record.push_back(std::string(length, static_cast<char>('a' + c)));
          text += (c > 0 ? ";" : "") + record.back();
        }
        text += "\n";
        expected.push_back(record);
      }
      text.pop_back();
      text += lineEnd;
      SCOPED_TRACE("cells of " + std::to_string(length) + ", last line end \"" + lineEnd + "\"");
      const Reading whole = ReadWhole(text, ';');
      EXPECT_EQ(whole.records, expected);
      EXPECT_EQ(whole.error, "");
      for (const char padding : {'\n', ';', '"', '\r'}) {
        EXPECT_EQ(ReadInBlocks(text, ';', 0, padding), whole);
      }
    }
  }
  const std::string record = "0123456789;abcdefghijkl;mnopqrstuvwxyz\n";
  for (std::size_t at = 0; at + 1 < record.size(); ++at) {
    for (const char stray : {'"', '\r'}) {
      // A quote at the start of a cell opens a quoted cell instead, and a
      // carriage return before the line feed is a line end.
      if (stray == '"' && (at == 0 || record[at - 1] == ';')) continue;
      if (stray == '\r' && at + 2 == record.size()) continue;
      std::string text = record + record;
      text[record.size() + at] = stray;
      SCOPED_TRACE("a stray byte at " + std::to_string(at));
      const Reading whole = ReadWhole(text, ';');
      EXPECT_EQ(whole.records.size(), 1u);
      const char* problem = stray == '"' ? "quote inside an unquoted cell"
                                         : "carriage return not followed by a line feed";
      EXPECT_EQ(whole.error, problem + std::string(" at 2:") + std::to_string(at + 1));
      EXPECT_EQ(ReadInBlocks(text, ';', 0, '\n'), whole);
    }
  }
}

// A record of unquoted cells is split 16 bytes at a time; one with a quoted
// cell is read cell by cell. The same records with every cell quoted take the
// second road and must give the same cells and lines: cells of every length
// around the scan's 16 bytes, one to five of them, empty ones, LF and CRLF.
TEST(CsvReaderTest, PlainRecordsReadAsTheirQuotedCopies) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string plain, quoted;
      for (std::size_t cells = 1; cells <= 5; ++cells) {
        if (length == 0 && cells == 1) continue;  // a blank line, skipped
        for (std::size_t c = 0; c < cells; ++c) {
          const std::size_t size = (length + 7 * c) % 41;
          const std::string cell = std::string(size, static_cast<char>('a' + c));
          plain += (c > 0 ? "," : "") + cell;
          quoted += (c > 0 ? ",\"" : "\"") + cell + "\"";
        }
        plain += lineEnd;
        quoted += lineEnd;
      }
      SCOPED_TRACE("cells from " + std::to_string(length) + " bytes, line end \"" +
                   (lineEnd[0] == '\r' ? "CRLF" : "LF") + "\"");
      const Reading byScan = ReadWhole(plain, ',');
      EXPECT_EQ(byScan.error, "");
      EXPECT_EQ(byScan, ReadWhole(quoted, ','));
    }
  }
}

TEST(CsvReaderTest, CutsBlocksAtTheFirstRecordEndFromTheGivenSize) {
  std::istringstream in("ab,\"c\nd\"\nef\ngh\n");
  CsvReader cutter(in);
  std::string block;
  ASSERT_TRUE(cutter.TakeBlock(block, 4));  // the line feed at 5 is quoted
  EXPECT_EQ(block, "ab,\"c\nd\"\n");
  block.clear();
  ASSERT_TRUE(cutter.TakeBlock(block, 0));
  EXPECT_EQ(block, "ef\n");
  ASSERT_TRUE(cutter.TakeBlock(block, 100));  // appended: the rest of the input
  EXPECT_EQ(block, "ef\ngh\n");
  EXPECT_FALSE(cutter.TakeBlock(block, 0));
  EXPECT_EQ(block, "ef\ngh\n");
}

// A quote within an unquoted cell would leave every later line feed quoted:
// the block ends right after it, and nothing more is read into blocks.
TEST(CsvReaderTest, EndsTheBlocksAtAQuoteThatCannotOpenACell) {
  std::istringstream in("a,\"b\"\"\"\ncd\"e\nf\n\"g\"\n");
  CsvReader cutter(in);
  std::string block;
  ASSERT_TRUE(cutter.TakeBlock(block, 0));
  EXPECT_EQ(block, "a,\"b\"\"\"\n");
  block.clear();
  ASSERT_TRUE(cutter.TakeBlock(block, 0));
  EXPECT_EQ(block, "cd\"");
  EXPECT_FALSE(cutter.TakeBlock(block, 0));
  // At every place of the 16-byte scan, its first byte included, which
  // follows a byte of the scan before.
  for (std::size_t at = 1; at <= 40; ++at) {
    SCOPED_TRACE("a quote after " + std::to_string(at) + " bytes");
    const std::string cell(at, 'x');
    std::istringstream stray("a\n" + cell + "\"y\nz\n");
    CsvReader strayCutter(stray);
    block.clear();
    ASSERT_TRUE(strayCutter.TakeBlock(block, 0));
    block.clear();
    ASSERT_TRUE(strayCutter.TakeBlock(block, 0));
    EXPECT_EQ(block, cell + "\"");
    EXPECT_FALSE(strayCutter.TakeBlock(block, 0));
  }
}

// A quote closes the cell that the one before it opened, wherever the
// blocks are cut: cells of doubled quotes, long and many, on lines past the
// first block read as they do whole.
TEST(CsvReaderTest, ReadsDoubledQuotesInBlocksAsTheWholeInput) {
  std::string quotes;
  for (int i = 0; i < 3000; ++i) quotes += "\"\"";
  const std::string texts[] = {
      "B2\n\"" + quotes + "\"\n\"" + quotes + "\",\"x\"\"\ny\"\n1,2\n",
      "a,b\n" + std::string(100, 'x') + ",\"" + quotes + "\"\r\n\"\"\"\",\"\"\n",
      "a\n\"" + quotes + "\"\"\n\nz\n",  // a quoted line feed, then a cell never closed
      "a,b\n\"" + quotes + "\"x\n",      // a character after the closing quote
  };
  for (const std::string& text : texts) {
    const Reading whole = ReadWhole(text, ',');
    for (const std::size_t bytes : {0, 1, 7, 16, 100, 5000}) {
      SCOPED_TRACE("text \"" + text.substr(0, 20) + "\", blocks of " + std::to_string(bytes));
      EXPECT_EQ(ReadInBlocks(text, ',', bytes), whole);
    }
  }
  const Reading first = ReadWhole(texts[0], ',');
  ASSERT_EQ(first.records.size(), 4u);
  EXPECT_EQ(first.records[1], std::vector<std::string>{std::string(3000, '"')});
  EXPECT_EQ(first.records[2], (std::vector<std::string>{std::string(3000, '"'), "x\"\ny"}));
}

// A record counts its bytes from its first to its line feed; one byte more
// than the limit ends the reading at the line it begins on, after the
// records before it, read whole or in blocks.
TEST(CsvReaderTest, StopsAtARecordLongerThanTheLimit) {
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::size_t records;  // read before it
    std::string error;
  } cases[] = {
      {"at the limit", "ab\n12345678\n", 9, 2, ""},
      {"one byte over", "ab\n123456789\nc\n", 9, 1, "longer than 9 at 2"},
      {"CRLF counts", "ab\n1234567\r\n", 9, 2, ""},
      {"CRLF one over", "ab\n12345678\r\n", 9, 1, "longer than 9 at 2"},
      {"no line end at the end", "ab\n1234567890", 9, 1, "longer than 9 at 2"},
      {"no line end, at the limit", "ab\n123456789", 9, 2, ""},
      {"a quoted cell over lines", "a\nb\n\"1\n2\n3\n4\n5\n\"\n", 9, 2, "longer than 9 at 3"},
      {"a cell of doubled quotes", "a\n\"" + std::string(20, '"') + "\"\n", 9, 1,
       "longer than 9 at 2"},
      {"the first record", "123456789,0\nab\n", 9, 0, "longer than 9 at 1"},
      {"blank lines before it", "a\n\n\r\n\n123456789\n", 9, 1, "longer than 9 at 5"},
      {"a bad quote within the limit", "a\n12\"4567890\n", 9, 1,
       "quote inside an unquoted cell at 2:3"},
      {"a bad quote past it", "a\n12345678901\"\n", 9, 1, "longer than 9 at 2"},
      {"after a closing quote within it", "a\n\"1\"x3456789\n", 9, 1, "longer than 9 at 2"},
      {"a cell never closed", "a\n\"123456789", 9, 1, "longer than 9 at 2"},
      {"a cell never closed within it", "a\n\"1234567", 9, 1,
       "quoted cell is not closed before the end of the input at 2:1"},
      {"a lone carriage return past it", "a\n1234567890\r1\n", 9, 1, "longer than 9 at 2"},
      {"longer than the read buffer", "a,b\n1,2\n" + std::string(200000, 'x') + "\n", 100000, 2,
       "longer than 100000 at 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading whole = ReadWhole(c.text, ',', c.limit);
    EXPECT_EQ(whole.records.size(), c.records);
    EXPECT_EQ(whole.error, c.error);
    for (const std::size_t bytes : {0, 1, 4, 30, 100000}) {
      EXPECT_EQ(ReadInBlocks(c.text, ',', bytes, '"', c.limit), whole) << "blocks of " << bytes;
    }
  }
  // Every text of the tables above, at every small limit, reads alike whole
  // and in blocks.
  std::vector<std::string> texts;
  for (const QuotingCase& c : kQuotingCases) texts.push_back(c.text);
  for (const MalformedCase& c : kMalformedCases) texts.push_back(c.text);
  for (const auto& c : cases) texts.push_back(c.text);
  for (const std::string& text : texts) {
    for (const std::size_t limit : {2, 3, 4, 5, 8, 13}) {
      const Reading whole = ReadWhole(text, ',', limit);
      for (const std::size_t bytes : {0, 3, 50}) {
        SCOPED_TRACE("text \"" + text.substr(0, 30) + "\", limit " + std::to_string(limit) +
                     ", blocks of " + std::to_string(bytes));
        EXPECT_EQ(ReadInBlocks(text, ',', bytes, '"', limit), whole);
      }
    }
  }
}

// An input that never ends a line (a device of zeros) is read no further
// than the limit and a buffer's worth past it.
TEST(CsvReaderTest, ReadsNoFurtherThanTheLimitIntoAnEndlessRecord) {
  // Zeros, as many as asked for, counting the bytes handed out.
  class Zeros : public std::streambuf {
   public:
    explicit Zeros(std::size_t total) : left_(total) {}
    std::size_t given = 0;

   protected:
    int_type underflow() override {
      if (left_ == 0) return traits_type::eof();
      const std::size_t count = std::min(left_, sizeof zeros_);
      left_ -= count;
      given += count;
      setg(zeros_, zeros_, zeros_ + count);
      return traits_type::to_int_type(zeros_[0]);
    }

   private:
    std::size_t left_;
    char zeros_[4096] = {};
  };
  const std::size_t limit = 100000;
  const std::size_t total = 64 * 1024 * 1024;
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "in blocks" : "whole");
    Zeros zeros(total);
    std::istream in(&zeros);
    CsvReader reader(in);
    reader.SetMaxRecordBytes(limit);
    std::vector<std::string_view> cells;
    std::string block;
    EXPECT_THROW(blocks ? reader.TakeBlock(block, 8192) : reader.Next(cells), CsvRecordTooLong);
    EXPECT_LE(zeros.given, 2 * limit + 2 * 65536);
  }
}

// Past the cells a reader keeps, a record's cells are only counted, plain or
// quoted, whole or in a block.
TEST(CsvReaderTest, CountsTheCellsItDoesNotKeep) {
  const std::string text = "a\na,b\n,,\n\"a\",\"b\",\"c\"\n" + std::string(1000, ',') + "\n";
  const std::size_t counts[] = {1, 2, 3, 3, 1001};
  std::string block = text + std::string(CsvReader::kBlockPadding, '\0');
  std::istringstream in(text);
  CsvReader whole(in);
  CsvReader ofBlock(',');
  ofBlock.ReadBlock(std::string_view(block.data(), text.size()));
  for (CsvReader* reader : {&whole, &ofBlock}) {
    SCOPED_TRACE(reader == &whole ? "whole" : "a block");
    reader->SetMaxCells(2);
    std::vector<std::string> cells;
    for (const std::size_t count : counts) {
      ASSERT_TRUE(reader->Next(cells));
      EXPECT_EQ(reader->RecordCells(), count);
      EXPECT_EQ(cells.size(), std::min<std::size_t>(count, 2));
    }
    EXPECT_FALSE(reader->Next(cells));
  }
}

// The cells of a plain record are kept in storage that grows as records
// with more cells come: every cell stays in its place as it grows.
TEST(CsvReaderTest, KeepsEveryCellOfRecordsWithMoreCellsThanAnyBefore) {
  Records expected;
  std::string text;
  for (const std::size_t count : {3, 40, 300, 2}) {
    std::vector<std::string> record;
    for (std::size_t c = 0; c < count; ++c) record.push_back("c" + std::to_string(c));
    for (const std::string& cell : record) text += cell + (&cell == &record.back() ? "\n" : ",");
    expected.push_back(record);
  }
  const Reading whole = ReadWhole(text, ',');
  EXPECT_EQ(whole.records, expected);
  EXPECT_EQ(whole.error, "");
  EXPECT_EQ(ReadInBlocks(text, ',', 0), whole);
}

TEST(CsvReaderTest, GivesTheFirstLineWithoutTakingIt) {
  const struct {
    const char* name;
    std::string text;
    std::size_t most;
    std::string line;
  } cases[] = {
      {"a line", "Rho,e1\r\n1,2\n", 100, "Rho,e1\r\n"},
      {"after a byte order mark", "\xEF\xBB\xBFRho\n1\n", 100, "Rho\n"},
      {"no line feed", "Rho", 100, "Rho"},
      {"longer than asked", "Rho,e1,B2\n", 4, "Rho,"},
      {"empty", "", 100, ""},
      {"longer than the read buffer", std::string(70000, 'x') + "\n", 69999,
       std::string(69999, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    CsvReader reader(in);
    EXPECT_EQ(reader.FirstLine(c.most), c.line);
    Records records;  // all of them: the line is still to be read
    std::vector<std::string> cells;
    while (reader.Next(cells)) records.push_back(cells);
    EXPECT_EQ(records, ReadAll(c.text));
  }
}

}  // namespace
}  // namespace firtree::formats
