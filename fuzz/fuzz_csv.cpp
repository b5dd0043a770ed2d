// Feeds arbitrary bytes to the CSV reader. Input that reads must survive a
// round trip through the writer cell for cell; malformed input must end in
// CsvSyntaxError and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/csv_reader.h"
#include "formats/csv_writer.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

Records ReadAll(const std::string& text) {
  std::istringstream in(text);
  firtree::formats::CsvReader reader(in);
  Records records;
  std::vector<std::string> cells;
  while (reader.Next(cells)) records.push_back(cells);
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Records records;
  try {
    records = ReadAll(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const firtree::formats::CsvSyntaxError& error) {
    if (error.Line() < 1 || error.Column() < 1) std::abort();
    return 0;
  }
  std::ostringstream out;
  firtree::formats::CsvWriter writer(out);
  for (const auto& record : records) {
    if (record.empty()) std::abort();
    for (const std::string& cell : record) writer.Cell(cell);
    writer.EndRecord();
  }
  if (ReadAll(out.str()) != records) std::abort();
  return 0;
}
