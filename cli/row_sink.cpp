#include "cli/row_sink.h"

#include "cli/csv_row_sink.h"
#include "cli/json_row_sink.h"

namespace firtree::cli {

std::unique_ptr<analysis::RowSink> MakeRowSink(std::span<const std::string_view> names,
                                               const OutputOptions& options, Quantity firstColumn) {
  if (options.format == OutputFormat::Json) {
    return std::make_unique<JsonRowSink>(names, options, JsonRowSink::ChecksIn::kBrokenRows,
                                         firstColumn);
  }
  return std::make_unique<CsvRowSink>(names, options, firstColumn);
}

}  // namespace firtree::cli
