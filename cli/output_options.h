// How firtree-calc reads input texts and writes results.
#pragma once

namespace firtree::cli {

enum class OutputFormat { Text, Csv, Json };

struct OutputOptions {
  OutputFormat format = OutputFormat::Text;
  char mark = '.';     // decimal mark of the input texts and the display texts
  bool exact = false;  // write results as shortest round-trip texts
};

}  // namespace firtree::cli
