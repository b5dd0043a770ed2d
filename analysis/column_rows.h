// Many designs given as columns, as the Python module holds them: a source
// and a sink of the batch engine (analysis/row_engine.h).
//
//   ColumnSource  number columns (one double a row) and text columns (one
//                 text a row, read with the mark), each keyed by its input;
//                 the inputs without a column take their default values; a
//                 row with a number that is NaN or an infinity fails alone
//   ColumnSink    the nine stresses into result columns, written by the
//                 workers themselves, and the failed rows' outcomes and the
//                 rows' broken root conditions, kept in row order on the
//                 calling thread for the caller to present
//
// Memory beyond the columns and what failed stays flat however many rows
// there are, and the result does not depend on the number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/row_engine.h"

namespace firtree::analysis {

struct DesignColumns {
  std::size_t rows = 0;
  std::vector<std::pair<std::size_t, const double*>> numbers;
  std::vector<std::pair<std::size_t, const std::string_view*>> texts;
};

// The map of the text columns of columns, in their order, and of one column
// more after them where there are number columns: the text of the row's
// first number that is not finite (NotFiniteText), which each number input
// maps to. Only the input of that number reads it (RowSource::BaseOf).
ColumnMap MapOfColumns(const DesignColumns& columns);

// The text a number that is NaN or an infinity stands for in its row: NaN is
// a missing value, read as an empty cell; an infinity as the text "inf" or
// "-inf". Either fails its row as that cell's text fails (kConvertError, the
// input named), the first such input in read order.
std::string_view NotFiniteText(double value);

class ColumnSource : public RowSource {
 public:
  // Rows a chunk holds.
  static constexpr std::size_t kChunkRows = 2048;

  explicit ColumnSource(const DesignColumns& columns);

  bool Fill(RowChunk& chunk) override;
  void Split(RowChunk& chunk, std::size_t columns) const override;
  bool HasBases() const override { return true; }
  std::uint32_t BaseOf(const RowChunk& chunk, std::size_t row, RootInputs& base) const override;
  std::uint32_t AllBasedInputs() const override {
    return columns_.texts.empty() ? numberInputs_ : 0;
  }

 private:
  const DesignColumns& columns_;
  // The text of the row's first number (in read order) that is not finite
  // (NotFiniteText), "" where every number is finite.
  std::string_view NotFiniteCell(std::size_t row) const;

  RootInputs defaults_;
  // The number columns, each with the place of its input in a design.
  struct NumberColumn {
    std::size_t input;
    double RootInputs::*member;
    const double* values;
  };
  std::vector<NumberColumn> numbers_;
  std::uint32_t numberInputs_ = 0;  // bit i for each number column of kInputFields[i]
  std::size_t next_ = 0;
};

// Where the nine stresses go: a column of `rows` doubles for each, in the
// order of kResultFields; NaN where the design failed.
using StressColumns = std::array<double*, kResultFields.size()>;

class ColumnSink : public RowSink {
 public:
  // A failed row: what failed (the failure, its step or its input).
  struct Failed {
    std::size_t row;
    DesignOutcome outcome;
  };
  // A row that breaks root conditions: where its conditions end in Broken().
  struct BrokenRow {
    std::size_t row;
    std::size_t end;
  };

  ColumnSink(const StressColumns& stresses, bool checks) : stresses_(stresses), checks_(checks) {}

  void AppendRow(const DesignRow& row, std::string& out) const override;
  bool ChecksWanted() const override { return checks_; }
  // The caller forms the messages of the failures it presents.
  bool MessagesWanted() const override { return false; }

  // Keeps a drained chunk's failures and broken conditions (the calling
  // thread, in row order).
  void Drained(const RowChunk& chunk);

  const std::vector<Failed>& Failures() const { return failed_; }
  const std::vector<BrokenRow>& BrokenRows() const { return brokenRows_; }
  std::span<const BrokenCondition> Broken(std::size_t i) const;

 private:
  StressColumns stresses_;
  bool checks_;
  std::vector<Failed> failed_;
  std::vector<BrokenRow> brokenRows_;
  std::vector<BrokenCondition> broken_;
};

}  // namespace firtree::analysis
