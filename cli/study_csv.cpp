#include "cli/study_csv.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/result_text.h"
#include "formats/csv_writer.h"

namespace firtree::cli {

namespace {

std::string CellOf(const analysis::Output& value, const OutputOptions& options) {
  using Kind = analysis::Output::Kind;
  switch (value.kind()) {
    case Kind::kNull: return {};
    case Kind::kBool: return value.AsBool() ? "yes" : "no";
    case Kind::kInteger: return std::to_string(value.AsInteger());
    case Kind::kUnsigned: return std::to_string(value.AsUnsigned());
    case Kind::kNumber: return QuantityText(value.AsNumber(), value.quantity(), options);
    case Kind::kText: return value.AsText();
    case Kind::kList:
    case Kind::kPair:
    case Kind::kObject: break;  // flattened before
  }
  return {};
}

}  // namespace

void WriteStudyCsv(const analysis::Output& rows, const OutputOptions& options, std::ostream& out) {
  formats::CsvWriter writer(out, CsvSeparator(options));
  // A column's quantity is its numbers', whichever rows have them.
  std::vector<Quantity> quantities;
  for (const analysis::Output& row : rows.items()) {
    const std::vector<analysis::FlatValue> cells = analysis::Flatten(row);
    quantities.resize(std::max(quantities.size(), cells.size()), Quantity::kCount);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].value->kind() == analysis::Output::Kind::kNumber &&
          cells[c].value->quantity() != Quantity::kCount) {
        quantities[c] = cells[c].value->quantity();
      }
    }
  }
  std::vector<std::string> header;
  for (const analysis::Output& row : rows.items()) {
    const std::vector<analysis::FlatValue> cells = analysis::Flatten(row);
    if (header.empty()) {
      for (std::size_t c = 0; c < cells.size(); ++c) {
        header.push_back(cells[c].key);
        writer.Cell(ColumnName(cells[c].key, quantities[c], options));
      }
      writer.EndRecord();
    }
    if (cells.size() != header.size()) throw std::logic_error("WriteStudyCsv: rows differ");
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].key != header[c]) throw std::logic_error("WriteStudyCsv: rows differ");
      writer.Cell(CellOf(*cells[c].value, options));
    }
    writer.EndRecord();
  }
}

}  // namespace firtree::cli
