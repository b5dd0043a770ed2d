// The batch engine's rows: designs given as rows of input texts (and, where a
// caller has them as numbers, a base design per row), run through the worker
// threads in chunks and handed back in input order.
//
//   source.Fill    on the calling thread: the next chunk's rows, or what a
//                  worker makes rows of (a block of CSV records)
//   source.Split   on a worker: the chunk's rows of cells
//   read,          on a worker: each row's texts read in read order
//   calculate,     (ReadDesignTexts), the design calculated (CalculateAll, or
//   judge          CalculateDesign with its record where the root conditions
//                  are judged), the outcome and the message of a failure kept
//                  in the chunk, once
//   sink.AppendRow on a worker: the row formatted into the chunk's output
//   drained        on the calling thread, chunk by chunk in input order
//
// A fixed number of chunks is in flight (2 x jobs + 2), and a chunk's buffers
// are reused: memory does not grow with the rows, and nothing is allocated
// per row in steady state.
//
// firtree-calc supplies a CSV block source, a source of sweep values and the
// CSV and JSON Lines sinks; the Python module a source of number and text
// columns and a sink into result arrays (analysis/column_rows.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/root_conditions.h"
#include "analysis/text_rows.h"
#include "calc/root_stresses.h"

namespace firtree::analysis {

// Where a failed design failed, as every face names it: the input whose text
// did not read ("B2"), or the step (1..34) and the quantity it computes
// (29, "ToothBending"); none for a success.
struct FailurePlace {
  std::optional<std::string_view> input;
  std::optional<int> step;
  std::string_view quantity;  // with step
};
FailurePlace PlaceOf(const DesignOutcome& outcome);

// One row as a sink sees it.
struct DesignRow {
  std::span<const std::string_view> cells;  // the input texts, one per column
  const DesignOutcome& outcome;
  std::string_view message;  // the failure's message; "" on success (or not wanted)
  // When the source has it: the input texts as they were read, csvSeparator
  // between them, none quoted and none starting like a byte order mark
  // ("7850;3000;0,15"): CSV output with that separator writes them so.
  std::optional<std::string_view> csvText = std::nullopt;
  char csvSeparator = ',';
  // The root conditions the design breaks, when the sink asks for them
  // (ChecksWanted); empty for a root.
  std::span<const BrokenCondition> checks = {};
  // The row's number in the run, where the source numbers its rows (FirstRow).
  std::size_t row = 0;
};

// Turns rows into output. AppendRow is called on the workers, for the rows of
// a chunk in order, each worker with its own chunk's output: a sink keeps no
// state between rows (or only state of its own rows, as the result arrays).
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Before the first row (nothing for JSON Lines).
  virtual void AppendHeader(std::string& /*out*/) const {}
  virtual void AppendRow(const DesignRow& row, std::string& out) const = 0;
  // Whether the rows' root conditions are to be judged for it.
  virtual bool ChecksWanted() const { return false; }
  // Whether the messages of failed rows are formed on the workers (a sink
  // that forms them itself, later, says no).
  virtual bool MessagesWanted() const { return true; }
};

// A chunk of rows on its way through the engine.
class RowChunk {
 public:
  // What a source keeps in a chunk of its own (a CSV block's reader and what
  // ended its rows).
  struct Part {
    virtual ~Part() = default;
  };

  // Starts the chunk afresh; the buffers keep their room.
  void Clear();

  // The chunk's own bytes: a source may fill them (a block of records) and
  // later view them (AddCellView) as long as they stay in place.
  std::string& Text() { return text_; }

  // A cell whose text is copied into the chunk (on the calling thread); the
  // chunk's cells are then all of this kind.
  void AddCell(std::string_view text);
  // Cells that view bytes that stay valid until the chunk is drained.
  void AddCellView(std::string_view text) { cells_.push_back(text); }
  void AddCellViews(std::span<const std::string_view> texts) {
    cells_.insert(cells_.end(), texts.begin(), texts.end());
  }
  // Ends the row being added.
  void EndRow() {
    rowTexts_.push_back({kNoText, kNoText, ','});
    ++rows_;
  }
  // The same, with its input texts as DesignRow::csvText, a view into Text().
  void EndRow(std::string_view csvText, char separator) {
    const auto begin = static_cast<std::size_t>(csvText.data() - text_.data());
    rowTexts_.push_back({begin, begin + csvText.size(), separator});
    ++rows_;
  }

  std::size_t Rows() const { return rows_; }
  // Where the source numbers its rows: the number of this chunk's first.
  void SetFirstRow(std::size_t row) { firstRow_ = row; }
  std::size_t FirstRow() const { return firstRow_; }

  // Valid once the chunk has been worked.
  std::span<const std::string_view> Row(std::size_t row) const {
    return std::span(cells_).subspan(row * columns_, columns_);
  }
  // What became of row: its failure, step and input; its stresses only where
  // the run keeps them (RowRun::keepStresses).
  DesignOutcome Outcome(std::size_t row) const;
  bool Succeeded(std::size_t row) const { return failures_[row].failure == FailureKind::kNone; }
  // The message of a failed row ("" for one that succeeded, and where the
  // sink wanted none).
  std::string_view Message(std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : messageEnds_[row - 1];
    return {messages_.data() + begin, messageEnds_[row] - begin};
  }
  // The root conditions row breaks, where they were judged.
  std::span<const BrokenCondition> Checks(std::size_t row) const {
    if (brokenEnds_.empty()) return {};
    const std::size_t begin = row == 0 ? 0 : brokenEnds_[row - 1];
    return std::span(broken_).subspan(begin, brokenEnds_[row] - begin);
  }
  const std::string& Output() const { return output_; }

  std::unique_ptr<Part> part;  // the source's own

 private:
  friend class RowWork;
  struct TextPlace {
    std::size_t begin, end;
  };
  struct RowFailure {
    FailureKind failure;
    std::int8_t failedStep, failedInput;
  };
  struct RowText {
    std::size_t begin, end;  // in text_, or kNoText
    char separator;
  };
  static constexpr std::size_t kNoText = static_cast<std::size_t>(-1);

  std::string text_;
  std::vector<TextPlace> cellPlaces_;  // AddCell's cells, in text_
  std::vector<std::string_view> cells_;
  std::vector<RowText> rowTexts_;  // each row's CSV text
  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::size_t firstRow_ = 0;
  std::vector<RowFailure> failures_;      // one a row
  std::vector<RootStresses> stresses_;    // one a row, where kept
  std::string messages_;                  // the failed rows' messages, one after another
  std::vector<std::size_t> messageEnds_;  // per row: where its message ends in messages_
  std::vector<BrokenCondition> broken_;   // the judged rows' conditions, one after another
  std::vector<std::size_t> brokenEnds_;   // per row, where judged
  std::string output_;
  // The rows calculated together, up to kCalculationLanes: their bases,
  // outcomes, messages and conditions before they are kept (buffers reused
  // from group to group).
  struct Lanes {
    static constexpr std::size_t kLanes = firtree::detail::kCalculationLanes;
    std::array<RootInputs, kLanes> bases;
    std::array<DesignOutcome, kLanes> outcomes;
    std::array<std::string, kLanes> messages;
    std::array<std::vector<BrokenCondition>, kLanes> broken;
  } lanes_;
};

// Where rows come from. Fill and Drained run on the calling thread, Split on
// the workers.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Clears chunk and fills it. Returns false when no row follows. May throw
  // (a malformed row): the rows before it are still worked and drained.
  virtual bool Fill(RowChunk& chunk) = 0;
  // Makes the chunk's rows of what Fill left (a block of records split into
  // cells); the cells Fill added are in place (Row). Nothing for a source
  // whose Fill makes the rows whole.
  virtual void Split(RowChunk& /*chunk*/, std::size_t /*columns*/) const {}
  // Whether the rows have bases of their own (BaseOf); otherwise the inputs
  // without a column take their default values.
  virtual bool HasBases() const { return false; }
  // On a worker, for each row in turn: its base, the values of the inputs
  // without a column and of those the source has as numbers although they
  // have a column, which it returns (bit i for kInputFields[i], read order):
  // their texts are then not read, only shown.
  virtual std::uint32_t BaseOf(const RowChunk& /*chunk*/, std::size_t /*row*/,
                               RootInputs& /*base*/) const {
    return 0;
  }
  // Nonzero where every row is its base alone, all of these inputs given by
  // BaseOf (no text to read): a row whose BaseOf leaves one out (a number
  // that is no value) reads the texts Split gives it.
  virtual std::uint32_t AllBasedInputs() const { return 0; }
  // Sees each chunk in input order, once it is drained. May throw (a problem
  // a worker found in the chunk): the run stops there.
  virtual void Drained(const RowChunk& /*chunk*/) {}
  // False when Fill would wait for its input (a pipe with nothing in it yet):
  // the rows done by then are drained first.
  virtual bool Ready() const { return true; }
};

// What a run does besides the rows: judge the root conditions although the
// sink does not ask for them and keep the stresses (a chart that shows
// them), and see each chunk on the calling thread once it is done (before
// the source's Drained).
struct RowRun {
  const ColumnMap& map;
  char mark = '.';
  unsigned jobs = 0;
  bool judge = false;
  bool keepStresses = false;  // the chunk keeps each row's stresses for drained
  std::function<void(const RowChunk&)> drained = {};
};

// Runs every row of source into sink. Whatever the source throws from Fill is
// rethrown once every row before it has been drained.
void RunRows(RowSource& source, const RowSink& sink, const RowRun& run);

}  // namespace firtree::analysis
