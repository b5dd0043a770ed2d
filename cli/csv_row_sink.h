// Batch output as CSV: the input cells as given, the nine results (as
// ResultText writes them), error (the failure's message, the nine results
// then empty); with --allow, after error, two cells per stress that has an
// allowable: <Stress>ReserveFactor (allowable / actual, written like a
// result; empty for a stress that is not positive and for every stress of a
// design that is no root) and <Stress>Over ("yes" or "no"); both empty for a
// failed design. With allowables the rows' root conditions are judged for it. Cells are separated
// as the input was (options.separator,
// "," by default). With --checks (options.checks), a last column "checks":
// the names of the root conditions the design breaks, separated by a blank
// ("bearing-face shear-section"), empty for a root. With --units the results
// are in the stresses' unit, and where that list chooses a unit other than SI
// each result column names its unit: "SectionTotal [MPa]".
//
//   Rho,e1,SectionTension,...,FirstPairCrushing,error
//   7850,0,,,,,,,,,,Floating point division by zero
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/root_stresses.h"
#include "cli/row_sink.h"
#include "formats/csv_writer.h"

namespace firtree::cli {

// The allowables' columns' names, and their cells for stresses (nullptr:
// failed) of a design that is a root or not. Also used by the one-design CSV
// output.
void AppendAllowableNames(formats::CsvRecord& record, const analysis::Allowables& allowable);
void AppendAllowableCells(formats::CsvRecord& record, const RootStresses* stresses, bool root,
                          const OutputOptions& options);

class CsvRowSink : public analysis::RowSink {
 public:
  // firstColumn: what the first input column's texts measure, in the
  // output's unit (a sweep's values, its header then named like a result's),
  // or kCount.
  CsvRowSink(std::span<const std::string_view> names, const OutputOptions& options,
             Quantity firstColumn = Quantity::kCount);

  void AppendHeader(std::string& out) const override;
  void AppendRow(const analysis::DesignRow& row, std::string& out) const override;
  bool ChecksWanted() const override { return options_.checks || anyAllowable_; }

 private:
  std::vector<std::string> names_;
  OutputOptions options_;
  char separator_;
  bool anyAllowable_;
  bool plainResults_;  // result texts never need quotes (the mark is no special byte)
  int stressPower_;    // the stresses' output unit
  Quantity firstColumn_;
};

}  // namespace firtree::cli
