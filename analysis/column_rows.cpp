#include "analysis/column_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "analysis/study_types.h"

namespace firtree::analysis {

namespace {

// The rows a chunk of columns holds: from its first row up to end.
struct ColumnRange : RowChunk::Part {
  std::size_t end = 0;
};

}  // namespace

ColumnMap MapOfColumns(const DesignColumns& columns) {
  ColumnMap map;
  map.columns = columns.texts.size() + (columns.numbers.empty() ? 0 : 1);
  for (std::size_t c = 0; c < columns.texts.size(); ++c) {
    map.columnOf.at(columns.texts[c].first) = c;
  }
  for (const auto& [input, values] : columns.numbers) {
    map.columnOf.at(input) = columns.texts.size();
  }
  return map;
}

std::string_view NotFiniteText(double value) {
  if (std::isnan(value)) return "";
  return value > 0 ? "inf" : "-inf";
}

ColumnSource::ColumnSource(const DesignColumns& columns)
    : columns_(columns), defaults_(DefaultRootInputs()) {
  numbers_.reserve(columns.numbers.size());
  for (const auto& [input, values] : columns.numbers) {
    numbers_.push_back({input, kInputFields[input].member, values});
    numberInputs_ |= std::uint32_t{1} << input;
  }
}

std::string_view ColumnSource::NotFiniteCell(std::size_t row) const {
  std::size_t first = kNoColumn;
  double value = 0;
  for (const NumberColumn& column : numbers_) {
    const double x = column.values[row];
    if (!std::isfinite(x) && (first == kNoColumn || column.input < first)) {
      first = column.input;
      value = x;
    }
  }
  return first == kNoColumn ? std::string_view() : NotFiniteText(value);
}

bool ColumnSource::Fill(RowChunk& chunk) {
  chunk.Clear();
  if (!chunk.part) chunk.part = std::make_unique<ColumnRange>();
  chunk.SetFirstRow(next_);
  next_ = std::min(columns_.rows, next_ + kChunkRows);
  static_cast<ColumnRange&>(*chunk.part).end = next_;
  return next_ < columns_.rows;
}

void ColumnSource::Split(RowChunk& chunk, std::size_t /*columns*/) const {
  const std::size_t end = static_cast<const ColumnRange&>(*chunk.part).end;
  for (std::size_t row = chunk.FirstRow(); row < end; ++row) {
    for (const auto& [input, texts] : columns_.texts) chunk.AddCellView(texts[row]);
    if (!numbers_.empty()) chunk.AddCellView(NotFiniteCell(row));
    chunk.EndRow();
  }
}

std::uint32_t ColumnSource::BaseOf(const RowChunk& chunk, std::size_t row, RootInputs& base) const {
  base = defaults_;
  const std::size_t at = chunk.FirstRow() + row;
  std::size_t notFinite = kNoColumn;
  // The input's place in the design is taken once for the run.
  for (const NumberColumn& column : numbers_) {
    const double value = column.values[at];
    if (!std::isfinite(value) && (notFinite == kNoColumn || column.input < notFinite)) {
      notFinite = column.input;
    }
    base.*column.member = value;
  }
  // Every number input has its value in base, but the first that is not
  // finite: it reads its text.
  return notFinite == kNoColumn ? numberInputs_ : numberInputs_ & ~(std::uint32_t{1} << notFinite);
}

void ColumnSink::AppendRow(const DesignRow& row, std::string& /*out*/) const {
  for (std::size_t r = 0; r < kResultFields.size(); ++r) {
    stresses_[r][row.row] = row.outcome.Succeeded() ? row.outcome.stresses.*kResultFields[r].member
                                                    : std::numeric_limits<double>::quiet_NaN();
  }
}

void ColumnSink::Drained(const RowChunk& chunk) {
  for (std::size_t k = 0; k < chunk.Rows(); ++k) {
    if (!chunk.Succeeded(k)) failed_.push_back({chunk.FirstRow() + k, chunk.Outcome(k)});
    if (!checks_) continue;
    const std::span<const BrokenCondition> broken = chunk.Checks(k);
    if (broken.empty()) continue;
    broken_.insert(broken_.end(), broken.begin(), broken.end());
    brokenRows_.push_back({chunk.FirstRow() + k, broken_.size()});
  }
}

std::span<const BrokenCondition> ColumnSink::Broken(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : brokenRows_[i - 1].end;
  return std::span(broken_).subspan(begin, brokenRows_[i].end - begin);
}

}  // namespace firtree::analysis
