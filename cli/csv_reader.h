// A streaming reader of RFC 4180 CSV: one record at a time, never more of the
// input in memory than one read buffer and the current record.
//
//   abc,"x,y",""""    -> {"abc", "x,y", "\""}
//   a,b,              -> {"a", "b", ""}          (an empty last cell)
//   "two\nlines",z    -> {"two\nlines", "z"}     (a quoted cell may hold a line break)
//
// Records end with CRLF or LF. A UTF-8 byte order mark at the very start is
// skipped. A line with nothing on it is skipped (a one-column file writes an
// empty cell as ""). Malformed input throws CsvSyntaxError naming the line and
// column: a quote inside an unquoted cell, a character after a closing quote,
// a carriage return without a line feed outside quotes, or a quoted cell that
// is still open at the end of the input (named by the line of its opening quote).
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "cli/csv_syntax_error.h"

namespace firtree::cli {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in);

  // Reads the next record into cells, reusing their storage. Returns false
  // at the end of the input. Throws CsvSyntaxError on malformed input and
  // std::ios_base::failure when the stream cannot be read.
  bool Next(std::vector<std::string>& cells);

  // The line on which the record last returned by Next begins (1-based).
  long RecordLine() const noexcept { return recordLine_; }

 private:
  static constexpr int kEnd = -1;

  int Peek();
  int Get();
  bool Fill();
  void ExpectLineFeedAfterReturn();

  std::istream& in_;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool started_ = false;
  long line_ = 1;
  long column_ = 0;  // column of the byte last taken by Get
  long recordLine_ = 0;
};

}  // namespace firtree::cli
