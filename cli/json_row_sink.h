// Batch output as JSON Lines, one object per design: the input texts as
// given, the texts of the columns passed through (--keep: the names that are
// no input) as "keep": {name: text, ...} where there are any, then either
//   "results": {name: text, ...}, "values": {name: number, ...}
// (texts as ResultText writes them; numbers read back as the same double),
// with --allow also "allowable": {name: {"allowable", "reserve_factor", "over"}}
// for the stresses that have one (reserve_factor null for a stress that is not
// positive and for every stress of a design that is no root: with allowables
// the rows' root conditions are judged for it), or
//   "error": {"class": "EZeroDivide", "message": "Floating point division by zero",
//             "step": 29, "quantity": "ToothBending"}
// where a conversion failure names its input instead of a step:
//   "error": {"class": "EConvertError", "message": "'0,15' is not ...", "input": "B2"}.
// With options.checks, last, the root conditions the design breaks:
//   "checks": [{"name": "bearing-face", "quantity": "BearingWidth",
//               "value": -0.0025, "message": "the radii R and r ..."}]
// in a batch only where the list is not empty, in one design's output always.
// The one-design JSON output is the line of its assignments, written here too.
// With --units, the results' texts, values and allowables are in the
// stresses' unit (a value is the SI double divided by the unit's power of
// ten, once, correctly rounded; with --exact they stay the SI doubles), and
// the line ends with the unit they are in:
//   "units": {"stress": "MPa"}
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/row_sink.h"

namespace firtree::cli {

class JsonRowSink : public analysis::RowSink {
 public:
  // Where options.checks writes the "checks" list: in the rows that break a
  // condition, or in every row (one design's output).
  enum class ChecksIn : std::uint8_t { kBrokenRows, kEveryRow };

  // firstColumn: what the first input column's texts measure, in the
  // output's unit (a sweep's values; named in "units"), or kCount.
  JsonRowSink(std::span<const std::string_view> names, const OutputOptions& options,
              ChecksIn checksIn = ChecksIn::kBrokenRows, Quantity firstColumn = Quantity::kCount);

  void AppendHeader(std::string&) const override {}
  void AppendRow(const analysis::DesignRow& row, std::string& out) const override;
  bool ChecksWanted() const override { return options_.checks || anyAllowable_; }

 private:
  // A constant run of JSON between two values, copied by a fixed kPieceCopy
  // bytes (the room has them) when it is no longer: a copy the compiler
  // writes as two moves, not a call.
  static constexpr std::size_t kPieceCopy = 32;
  struct Piece {
    explicit Piece(std::string_view bytes);
    std::array<char, kPieceCopy> head{};  // the text's first kPieceCopy bytes
    std::string text;                     // the whole text
  };
  static char* Put(char* p, const Piece& piece) {
    const std::size_t size = piece.text.size();
    if (size <= kPieceCopy) [[likely]] {
      std::memcpy(p, piece.head.data(), kPieceCopy);
    } else {
      std::memcpy(p, piece.text.data(), size);
    }
    return p + size;
  }

  // The inputs and the results of a row written at p, with room for the
  // bound AppendRow computes; returns the end.
  char* WriteRow(const analysis::DesignRow& row, char* p) const;
  // "input", or "step" and "quantity", of a failed design.
  static void AppendFailurePlace(const DesignOutcome& outcome, std::string& out);
  char* WriteInputs(std::span<const std::string_view> cells, char* p) const;
  char* WriteResults(const RootStresses& stresses, char* p) const;
  void AppendAllowables(const RootStresses& stresses, bool root, std::string& out) const;

  // {"inputs":{"Rho":" before the first input text, ","n":" before the others,
  // and the columns they come from.
  std::vector<Piece> inputPieces_;
  std::vector<std::size_t> inputColumns_;
  // "},"keep":{"Design":" before the first kept text, ","Stage":" before the
  // others (--keep), and their columns.
  std::vector<Piece> keptPieces_;
  std::vector<std::size_t> keptColumns_;
  // ,"results":{"SectionTension":" and ","SectionBending":" ... before the
  // result texts; "},"values":{"SectionTension": and ,"SectionBending": ...
  // before the numbers.
  std::vector<Piece> resultPieces_;
  std::vector<Piece> valuePieces_;
  std::size_t inputsRoom_ = 0;  // the most bytes WriteInputs writes, but the texts'
  std::size_t resultsRoom_;     // the most bytes WriteResults writes
  OutputOptions options_;
  ChecksIn checksIn_;
  bool anyAllowable_;
  bool plainResults_;  // result texts need no escapes (the mark is printable ASCII, no quote or
                       // backslash)
  int stressPower_;    // the stresses' output unit
  std::string unitsMember_;  // ,"units":{...} with --units, else ""
};

}  // namespace firtree::cli
