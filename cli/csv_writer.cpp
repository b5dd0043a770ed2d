#include "cli/csv_writer.h"

namespace firtree::cli {

void CsvWriter::Cell(std::string_view text) {
  if (cellsInRecord_ > 0) out_.put(',');
  ++cellsInRecord_;
  lastCellEmpty_ = text.empty();
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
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
