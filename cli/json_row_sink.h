// Batch output as JSON Lines, one object per design: the input texts as
// given, then either
//   "results": {name: text, ...}, "values": {name: number, ...}
// (texts as ResultText writes them; numbers read back as the same double),
// with --allow also "allowable": {name: {"allowable", "margin", "over"}} for
// the stresses that have one (margin null for a zero stress), or
//   "error": {"class": "EZeroDivide", "message": "Floating point division by zero",
//             "step": 29, "quantity": "ToothBending"}
// where a conversion failure names its input instead of a step:
//   "error": {"class": "EConvertError", "message": "'0,15' is not ...", "input": "B2"}.
// The one-design JSON output is the line of its assignments, written here too.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/row_sink.h"

namespace firtree::cli {

class JsonRowSink : public RowSink {
 public:
  JsonRowSink(std::span<const std::string_view> names, const OutputOptions& options);

  void AppendHeader(std::string&) const override {}
  void AppendRow(const DesignRow& row, std::string& out) const override;

 private:
  // "input", or "step" and "quantity", of a failed design.
  static void AppendFailurePlace(const analysis::DesignOutcome& outcome, std::string& out);
  void AppendInputs(std::span<const std::string_view> cells, std::string& out) const;
  void AppendResults(const RootStresses& stresses, std::string& out) const;
  void AppendAllowables(const RootStresses& stresses, std::string& out) const;

  std::vector<std::string> keys_;        // the input names as JSON texts, with their colon
  std::vector<std::string> resultKeys_;  // the same for the results
  std::size_t resultsRoom_;              // the most bytes AppendResults writes
  OutputOptions options_;
  bool anyAllowable_;
  bool plainResults_;  // result texts need no escapes (the mark is printable ASCII, no quote or
                       // backslash)
};

}  // namespace firtree::cli
