// How firtree-calc reads input texts and writes results.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/units.h"
#include "cli/design_option.h"
#include "formats/csv_reader.h"

namespace firtree::cli {

enum class OutputFormat { Text, Csv, Json };

struct OutputOptions {
  OutputFormat format = OutputFormat::Text;
  char mark = '.';                   // decimal mark of the input texts and the display texts
  bool exact = false;                // write results as shortest round-trip texts
  analysis::Allowables allowable{};  // --allow: reserve factors are written only for these
  unsigned jobs = 0;                 // worker threads of a batch; 0: one per online processor
  // --checks: the root conditions each design breaks (analysis/root_conditions.h)
  // are judged and written, a "checks" column in a batch's CSV.
  bool checks = false;
  // The separator of CSV input and output: --separator, the file's "sep="
  // line, or the one its header shows; "," when none is given.
  std::optional<char> separator;
  // The longest row of CSV input, its line end included (--max-record-bytes).
  std::size_t maxRecordBytes = formats::CsvReader::kDefaultMaxRecordBytes;
  // --units: the unit of each quantity in the output (SI when none chosen).
  analysis::OutputUnits units;
  // --design, --save-design and the title block's options.
  DesignRecord design;
  // --keep: the columns of CSV input that are no input, passed through to the
  // output unchanged.
  std::vector<std::string> keep;
};

// The power of ten a value of quantity is written with: its chosen unit's,
// 0 with --exact (exact texts are the SI doubles).
inline int OutputPowerOfTen(const OutputOptions& options, Quantity quantity) {
  return options.exact ? 0 : options.units.PowerOfTen(quantity);
}

// The separator of every CSV written: --separator, or what the --csv input
// showed; "," when neither says.
inline char CsvSeparator(const OutputOptions& options) { return options.separator.value_or(','); }

}  // namespace firtree::cli
