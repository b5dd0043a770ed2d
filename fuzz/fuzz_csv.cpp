// Feeds arbitrary bytes to the CSV reader. Input that reads must survive a
// round trip through the writer cell for cell; malformed input must end in
// CsvSyntaxError and nothing else. Cut into blocks (of a size the first byte
// gives) and read block by block, the input must give the same records, or
// the same error at the same line and column; so must it with a limit on the
// record length that the second byte gives (a record past it ends the
// reading at its line, whole and in blocks alike).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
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

// The records up to the first error, and that error as "problem line:column".
struct Reading {
  Records records;
  std::string error;
  bool operator==(const Reading&) const = default;
};

std::string ErrorText(const firtree::formats::CsvSyntaxError& error, long lineOffset) {
  return std::string(error.what()) + " " + std::to_string(error.Line() + lineOffset) + ":" +
         std::to_string(error.Column());
}

std::string ErrorText(const firtree::formats::CsvRecordTooLong& error) {
  return "too long " + std::to_string(error.Line());
}

Reading ReadWhole(const std::string& text, std::size_t limit) {
  std::istringstream in(text);
  firtree::formats::CsvReader reader(in);
  reader.SetMaxRecordBytes(limit);
  Reading reading;
  std::vector<std::string> cells;
  try {
    while (reader.Next(cells)) reading.records.push_back(cells);
  } catch (const firtree::formats::CsvSyntaxError& error) {
    reading.error = ErrorText(error, 0);
  } catch (const firtree::formats::CsvRecordTooLong& error) {
    reading.error = ErrorText(error);
  }
  return reading;
}

Reading ReadInBlocks(const std::string& text, std::size_t bytes, std::size_t limit) {
  std::istringstream in(text);
  firtree::formats::CsvReader cutter(in);
  cutter.SetMaxRecordBytes(limit);
  firtree::formats::CsvReader reader(',');
  Reading reading;
  std::vector<std::string> cells;
  long lineOffset = 0;
  for (std::string block;; block.clear()) {
    try {
      if (!cutter.TakeBlock(block, bytes)) break;
    } catch (const firtree::formats::CsvRecordTooLong& error) {
      if (error.Line() != lineOffset + 1) std::abort();
      reading.error = ErrorText(error);
      break;
    }
    const std::size_t size = block.size();
    block.append(firtree::formats::CsvReader::kBlockPadding, '"');
    reader.ReadBlock(std::string_view(block.data(), size));
    try {
      while (reader.Next(cells)) reading.records.push_back(cells);
    } catch (const firtree::formats::CsvSyntaxError& error) {
      reading.error = ErrorText(error, lineOffset);
      break;
    }
    lineOffset += reader.Line() - 1;
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t blockBytes = size == 0 ? 0 : data[0] % 64;
  const std::size_t limit = size < 2 ? 2 : 2 + data[1] % 64;
  const std::size_t noLimit = firtree::formats::CsvReader::kDefaultMaxRecordBytes;
  if (ReadInBlocks(text, blockBytes, noLimit) != ReadWhole(text, noLimit)) std::abort();
  if (ReadInBlocks(text, blockBytes, limit) != ReadWhole(text, limit)) std::abort();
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
