/*
 * Turns a byte stream into records through a small state machine. Next drives it: Get takes one
 * byte and keeps the line and column, Peek looks at the byte ahead, and Fill loads another block
 * once the buffer is used up. The position lives in the reader, so a record or a quoted cell may
 * run across two blocks.
 */
#include "cli/csv_reader.h"

#include <string_view>

namespace firtree::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Moves to the next cell of the record, reusing a string left from an
// earlier record where there is one.
std::string& StartCell(std::vector<std::string>& cells, std::size_t& count) {
  if (count < cells.size()) {
    cells[count].clear();
  } else {
    // Growth can move the strings already in the vector, so Next takes a new cell pointer from
    // each call.
    cells.emplace_back();
  }
  return cells[count++];
}

}  // namespace

CsvReader::CsvReader(std::istream& in) : in_(in) {}

bool CsvReader::Fill() {
  // A short read sets eof together with its last bytes; those are used up before Fill is called
  // again and stops here.
  if (in_.eof()) return false;
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (in_.bad()) throw std::ios_base::failure("the input cannot be read");
  position_ = 0;
  size_ = static_cast<std::size_t>(in_.gcount());
  if (!started_) {
    started_ = true;
    // Only the first block is tested. The skipped bytes do not pass through Get, so the first byte
    // after the mark is still column 1.
    if (std::string_view(buffer_.data(), size_).starts_with(kByteOrderMark)) {
      position_ = kByteOrderMark.size();
    }
  }
  return position_ < size_;
}

int CsvReader::Peek() {
  if (position_ == size_ && !Fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[position_]);
}

int CsvReader::Get() {
  int c = Peek();
  if (c == kEnd) return kEnd;
  ++position_;
  if (c == '\n') {
    ++line_;
    column_ = 0;
  } else {
    ++column_;
  }
  return c;
}

void CsvReader::ExpectLineFeedAfterReturn() {
  // The line feed is only peeked at, so an error names the column of the carriage return itself.
  // The end of the input fails here too.
  if (Peek() != '\n') {
    throw CsvSyntaxError("carriage return not followed by a line feed", line_, column_);
  }
  Get();
}

bool CsvReader::Next(std::vector<std::string>& cells) {
  // Blank lines between records are skipped.
  for (;;) {
    int c = Peek();
    if (c == kEnd) return false;
    if (c == '\n') {
      Get();
    } else if (c == '\r') {
      Get();
      ExpectLineFeedAfterReturn();
    } else {
      break;
    }
  }

  recordLine_ = line_;
  enum class State { CellStart, Unquoted, Quoted, AfterQuote };
  State state = State::CellStart;
  std::size_t count = 0;
  std::string* cell = &StartCell(cells, count);
  long quoteLine = 0;
  long quoteColumn = 0;

  for (;;) {
    const int c = Get();
    switch (state) {
      case State::CellStart:
      case State::Unquoted:
      case State::AfterQuote:
        if (c == ',') {
          cell = &StartCell(cells, count);
          state = State::CellStart;
          continue;
        }
        // A last record without a line break is still returned; the next call then finds the end
        // and returns false.
        if (c == '\n' || c == kEnd) {
          // Drops strings left from a longer record: after five cells, a record of three leaves
          // three.
          cells.resize(count);
          return true;
        }
        if (c == '\r') {
          ExpectLineFeedAfterReturn();
          cells.resize(count);
          return true;
        }
        if (state == State::AfterQuote) {
          // A second quote means the first was no closing quote. For """" the first opens the
          // cell, the second and third add one quote, and the fourth closes it.
          if (c == '"') {
            cell->push_back('"');
            state = State::Quoted;
            continue;
          }
          throw CsvSyntaxError("unexpected character after the closing quote of a cell",
                               line_, column_);
        }
        if (c == '"') {
          if (state == State::Unquoted) {
            throw CsvSyntaxError("quote inside an unquoted cell", line_, column_);
          }
          // Kept because the missing closing quote is noticed only at the end of the input,
          // perhaps many lines later.
          quoteLine = line_;
          quoteColumn = column_;
          state = State::Quoted;
          continue;
        }
        cell->push_back(static_cast<char>(c));
        state = State::Unquoted;
        continue;
      case State::Quoted:
        if (c == kEnd) {
          throw CsvSyntaxError("quoted cell is not closed before the end of the input",
                               quoteLine, quoteColumn);
        }
        if (c == '"') {
          state = State::AfterQuote;
        } else {
          cell->push_back(static_cast<char>(c));
        }
        continue;
    }
  }
}

}  // namespace firtree::cli
