// A CSV text that breaks the quoting rules, with the place where it broke.
#pragma once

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

}  // namespace firtree::formats
