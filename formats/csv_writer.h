// Writes CSV records that the reader (and any RFC 4180 reader) reads back
// cell for cell. A cell is quoted when it holds the separator (a comma unless
// told otherwise), a quote, a carriage return or a line feed, or starts with
// the bytes of a UTF-8 byte order mark; its quotes are doubled:
//
//   {"a", "x,y", "say \"hi\""}  ->  a,"x,y","say ""hi"""
//   the same with ';'           ->  a;x,y;"say ""hi"""
//
// Records end with a line feed. A record of one empty cell is written as ""
// so that it does not read as a blank line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace firtree::formats {

// Builds records in a caller's string, appending: the batch writers format
// thousands of rows into one buffer that is written at once.
class CsvRecord {
 public:
  explicit CsvRecord(std::string& out, char separator = ',') : out_(out), separator_(separator) {}

  void Cell(std::string_view text);
  // A cell known to need no quotes (e.g. a number whose decimal mark is not
  // the separator or a quote), written without looking at its bytes.
  void PlainCell(std::string_view text);
  // n empty cells.
  void EmptyCells(std::size_t n);
  // count cells already written as CSV text, the separator between them
  // ("a,b,c"), copied as they are.
  void JoinedCells(std::string_view text, std::size_t count);
  void End();

 private:
  std::string& out_;
  char separator_;
  std::size_t cells_ = 0;
  bool lastCellEmpty_ = false;
};

// Whether a cell of these bytes is written as it is (no separator, quote or line break).
bool IsPlainCsvByte(char c, char separator = ',');

// The same for a stream, one record at a time.
class CsvWriter {
 public:
  explicit CsvWriter(std::ostream& out, char separator = ',')
      : out_(out), record_(line_, separator) {}

  void Cell(std::string_view text) { record_.Cell(text); }
  void EndRecord();

 private:
  std::ostream& out_;
  std::string line_;
  CsvRecord record_;
};

}  // namespace firtree::formats
