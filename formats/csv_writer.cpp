#include "formats/csv_writer.h"

#include <algorithm>
#include <array>

namespace firtree::formats {

namespace {

// The bytes other than the separator that make a cell quoted.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'"', '\r', '\n'}) table[c] = true;
  return table;
}();

bool NeedsQuotes(std::string_view text, char separator) {
  // A cell that starts like a byte order mark is quoted, so that a reader
  // does not skip those bytes when the cell opens the output.
  if (!text.empty() && text[0] == '\xEF' && text.starts_with("\xEF\xBB\xBF")) return true;
  for (char c : text) {
    if (kNeedsQuotes[static_cast<unsigned char>(c)] || c == separator) return true;
  }
  return false;
}

}  // namespace

void CsvRecord::Cell(std::string_view text) {
  if (cells_ > 0) out_ += separator_;
  ++cells_;
  lastCellEmpty_ = text.empty();
  if (!NeedsQuotes(text, separator_)) {
    out_ += text;
    return;
  }
  out_ += '"';
  // Each run of quotes doubled at once: a cell of a million quotes costs a
  // few copies, not a million.
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    const std::size_t run = std::min(text.find_first_not_of('"', quote), text.size());
    out_ += text.substr(0, quote);
    out_.append(2 * (run - quote), '"');
    text.remove_prefix(run);
  }
  out_ += text;
  out_ += '"';
}

bool IsPlainCsvByte(char c, char separator) {
  return !kNeedsQuotes[static_cast<unsigned char>(c)] && c != separator;
}

void CsvRecord::PlainCell(std::string_view text) {
  if (cells_ > 0) out_ += separator_;
  ++cells_;
  lastCellEmpty_ = text.empty();
  out_ += text;
}

void CsvRecord::JoinedCells(std::string_view text, std::size_t count) {
  if (count == 0) return;
  if (cells_ > 0) out_ += separator_;
  out_ += text;
  cells_ += count;
  lastCellEmpty_ = text.empty() || text.back() == separator_;
}

void CsvRecord::EmptyCells(std::size_t n) {
  if (n == 0) return;
  out_.append(cells_ > 0 ? n : n - 1, separator_);
  cells_ += n;
  lastCellEmpty_ = true;
}

void CsvRecord::End() {
  if (cells_ == 1 && lastCellEmpty_) out_ += "\"\"";
  out_ += '\n';
  cells_ = 0;
}

void CsvWriter::EndRecord() {
  record_.End();
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  line_.clear();
}

}  // namespace firtree::formats
