// A streaming reader of RFC 4180 CSV: one record at a time, never more of the
// input in memory than its read buffer (grown only for a record longer than it).
//
//   abc,"x,y",""""    -> {"abc", "x,y", "\""}
//   a,b,              -> {"a", "b", ""}          (an empty last cell)
//   "two\nlines",z    -> {"two\nlines", "z"}     (a quoted cell may hold a line break)
//
// The separator is ',' unless set otherwise (';' in spreadsheet exports where
// the decimal mark is ','). Records end with CRLF or LF. A UTF-8 byte order
// mark at the very start is skipped. A line with nothing on it is skipped (a
// one-column file writes an empty cell as ""). Malformed input throws
// CsvSyntaxError naming the line and the character within it: a quote inside
// an unquoted cell, a character after a closing quote, a carriage return
// without a line feed outside quotes, or a quoted cell that is still open at
// the end of the input (named by its opening quote).
//
// Cells are views into the reader's buffer (a quoted cell with doubled quotes
// into a scratch buffer of the record), valid until the next call. Unquoted
// cells are found by scanning 16 bytes at a time for the separator, a quote or
// a line end; a quoted cell by searching for its closing quote.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_syntax_error.h"

namespace firtree::formats {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char separator = ',');

  void SetSeparator(char separator);
  char Separator() const noexcept { return separator_; }

  // The spreadsheet convention: when the input's first line (after a byte
  // order mark) is "sep=C", takes it and returns C. Call before the first
  // record; nothing is taken from an input that does not start so.
  std::optional<char> TakeSeparatorLine();

  // Reads the next record. Returns false at the end of the input. Throws
  // CsvSyntaxError on malformed input and std::ios_base::failure when the
  // stream cannot be read.
  bool Next(std::vector<std::string_view>& cells);
  // The same, copied into strings (reusing their storage).
  bool Next(std::vector<std::string>& cells);

  // The line on which the record last returned by Next begins (1-based).
  long RecordLine() const noexcept { return recordLine_; }

  // Whether no cell of the record last returned by Next was quoted; its cells
  // then lie one after the other in RecordText, one separator between each two.
  bool RecordIsPlain() const noexcept { return recordPlain_; }
  // The bytes of the record last returned by Next, without its line end; valid
  // as its cells are.
  std::string_view RecordText() const noexcept {
    return std::string_view(buffer_.data() + recordBegin_, recordEnd_ - recordBegin_);
  }

 private:
  struct CellPlace {
    bool scratch;  // in scratch_ rather than in buffer_
    std::size_t begin, size;
  };
  enum class Parse { kRecord, kNeedMore };

  bool Fill();
  bool SkipBlankLines();
  Parse ParseRecord();
  [[noreturn]] void Fail(const char* problem, long line, std::size_t at, std::size_t lineStart);

  // A block scan may load this many bytes past the data: the buffer holds
  // them beyond the bytes it reads into.
  static constexpr std::size_t kScanPadding = 16;

  std::size_t Capacity() const noexcept { return buffer_.size() - kScanPadding; }

  std::istream& in_;
  std::vector<char> buffer_ = std::vector<char>(65536 + kScanPadding);
  std::size_t position_ = 0;  // next byte to read
  std::size_t size_ = 0;      // bytes in buffer_
  bool atEnd_ = false;        // the stream has nothing more
  bool started_ = false;
  long line_ = 1;
  long recordLine_ = 0;
  char separator_ = ',';
  std::vector<CellPlace> places_;
  std::string scratch_;
  std::size_t parsedEnd_ = 0;
  long parsedLines_ = 0;
  std::size_t recordBegin_ = 0, recordEnd_ = 0;  // RecordText
  bool recordPlain_ = false;
};

}  // namespace firtree::formats
