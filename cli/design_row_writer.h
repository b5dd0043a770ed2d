// Runs one design per row of input texts and writes it as batch output: a CSV
// row (the input cells, the nine results, error) or a JSON line. Shared by
// --csv, whose rows come from a file, and --sweep, whose rows are made.
//
// With --allow, each CSV row ends, after error, with two cells per stress
// that has an allowable: <Stress>Margin (allowable / |actual|, written like a
// result) and <Stress>Over ("yes" or "no"); both empty for a failed design.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calc/fields.h"
#include "calc/root_stresses.h"
#include "cli/csv_writer.h"
#include "cli/design_json.h"
#include "cli/output_options.h"

namespace firtree::cli {

// What became of one row's design.
struct DesignOutcome {
  std::optional<RootStresses> stresses;  // empty when the design failed
  std::string failureClass;              // "EZeroDivide", ...
  std::string failureMessage;
};

class DesignRowWriter {
 public:
  // header: input names (each known, none repeated), one per column.
  DesignRowWriter(std::vector<std::string> header, const OutputOptions& options,
                  std::ostream& out);

  // The CSV header line; nothing for JSON.
  void WriteHeader();

  // cells: one input text per header column.
  DesignOutcome RunRow(const std::vector<std::string>& cells);

 private:
  void WriteSucceeded(const std::vector<std::string>& cells, const RootStresses& stresses);
  void WriteFailed(const std::vector<std::string>& cells, const Exception& failure);
  const std::vector<GivenText>& GivenTexts(const std::vector<std::string>& cells);

  std::vector<std::string> header_;
  const OutputOptions& options_;
  std::ostream& out_;
  CsvWriter csv_;
  std::array<std::size_t, kInputFields.size()> columnOf_{};
  std::vector<GivenText> given_;
};

}  // namespace firtree::cli
