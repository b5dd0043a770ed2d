// Writes CSV records that the reader (and any RFC 4180 reader) reads back
// cell for cell. A cell is quoted when it holds a comma, a quote, a carriage
// return or a line feed, or starts with the bytes of a UTF-8 byte order mark;
// its quotes are doubled:
//
//   {"a", "x,y", "say \"hi\""}  ->  a,"x,y","say ""hi"""
//
// Records end with a line feed. A record of one empty cell is written as ""
// so that it does not read as a blank line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace firtree::cli {

class CsvWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}

  void Cell(std::string_view text);
  void EndRecord();

 private:
  std::ostream& out_;
  std::size_t cellsInRecord_ = 0;
  bool lastCellEmpty_ = false;
};

}  // namespace firtree::cli
