// The writers of batch output, one per format (analysis::RowSink): each turns
// one design's row (its input texts and what became of it) into output text
// appended to a caller's buffer. They keep no state between rows, so worker
// threads share one writer and format their chunks of rows at the same time.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "analysis/row_engine.h"
#include "cli/output_options.h"

namespace firtree::cli {

// The writer of options.format (Csv or Json) for columns of these input names.
// firstColumn: what the first column's texts measure where they are written
// in the output's unit (a sweep's values), named as the results' units are;
// kCount for texts echoed as given.
std::unique_ptr<analysis::RowSink> MakeRowSink(std::span<const std::string_view> names,
                                               const OutputOptions& options,
                                               Quantity firstColumn = Quantity::kCount);

}  // namespace firtree::cli
