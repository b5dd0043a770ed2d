#include "cli/csv_writer.h"

namespace firtree::cli {

void CsvWriter::Cell(std::string_view text) {
  if (cellsInRecord_ > 0) out_.put(',');
  ++cellsInRecord_;
  lastCellEmpty_ = text.empty();
  // A cell that starts like a byte order mark is quoted, so that a reader
  // does not skip those bytes when the cell opens the output.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos &&
      !text.starts_with("\xEF\xBB\xBF")) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  out_.put('"');
  for (char c : text) {
    if (c == '"') out_.put('"');
    out_.put(c);
  }
  out_.put('"');
}

void CsvWriter::EndRecord() {
  if (cellsInRecord_ == 1 && lastCellEmpty_) out_.write("\"\"", 2);
  out_.put('\n');
  cellsInRecord_ = 0;
}

}  // namespace firtree::cli
