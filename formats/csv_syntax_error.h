// A CSV text that breaks the quoting rules, with the place where it broke;
// a record longer than the reader takes, with its line and the limit.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace firtree::formats {

class CsvSyntaxError : public std::runtime_error {
 public:
  // line and column are 1-based; the column counts bytes.
  CsvSyntaxError(const std::string& problem, long line, long column)
      : std::runtime_error(problem), line_(line), column_(column) {}

  long Line() const noexcept { return line_; }
  long Column() const noexcept { return column_; }

 private:
  long line_;
  long column_;
};

class CsvRecordTooLong : public std::runtime_error {
 public:
  // line is 1-based: the line on which the record begins.
  CsvRecordTooLong(long line, std::size_t limit)
      : std::runtime_error("record longer than the limit"), line_(line), limit_(limit) {}

  long Line() const noexcept { return line_; }
  std::size_t Limit() const noexcept { return limit_; }

 private:
  long line_;
  std::size_t limit_;
};

}  // namespace firtree::formats
