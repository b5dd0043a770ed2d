#include "analysis/row_engine.h"

#include <algorithm>
#include <exception>

#include "analysis/design_batch.h"
#include "analysis/ordered_pipeline.h"
#include "analysis/progress.h"
#include "analysis/stop_check.h"
#include "calc/calculation_steps.h"
#include "calc/fields.h"

namespace firtree::analysis {

FailurePlace PlaceOf(const DesignOutcome& outcome) {
  FailurePlace place;
  const int step = outcome.failedStep;
  if (outcome.failedInput >= 0) {
    place.input = kInputFields[static_cast<std::size_t>(outcome.failedInput)].name;
  } else if (step >= 1 && step <= kCalculationSteps) {
    place.step = step;
    place.quantity = kCalculationStepTable[static_cast<std::size_t>(step - 1)].quantity;
  }
  return place;
}

void RowChunk::Clear() {
  text_.clear();
  cellPlaces_.clear();
  cells_.clear();
  rowTexts_.clear();
  rows_ = 0;
  firstRow_ = 0;
}

void RowChunk::AddCell(std::string_view text) {
  const std::size_t begin = text_.size();
  text_ += text;
  cellPlaces_.push_back({begin, text_.size()});
}

DesignOutcome RowChunk::Outcome(std::size_t row) const {
  DesignOutcome outcome;
  if (row < stresses_.size()) outcome.stresses = stresses_[row];
  outcome.failure = failures_[row].failure;
  outcome.failedStep = failures_[row].failedStep;
  outcome.failedInput = failures_[row].failedInput;
  return outcome;
}

// The worker's part of a run: the chunk's rows read, calculated, judged and
// formatted.
class RowWork {
 public:
  RowWork(const RowSource& source, const RowSink& sink, const RowRun& run)
      : source_(source),
        keepStresses_(run.keepStresses),
        based_(source.HasBases()),
        sink_(sink),
        calculate_(run.map, run.mark),
        columns_(run.map.columns),
        checksWanted_(sink.ChecksWanted()),
        judge_(checksWanted_ || run.judge),
        messagesWanted_(sink.MessagesWanted()),
        basesOnly_(based_ && !judge_ ? source.AllBasedInputs() : 0) {}

  void operator()(RowChunk& chunk, const CalculationMode& mode) const {
    Start(chunk);
    static_assert(kStopPointEvery % kLanes == 0);
    for (std::size_t first = 0; first < chunk.rows_; first += kLanes) {
      // A long chunk gives up early when the run is being stopped.
      if (first % kStopPointEvery == kStopPointEvery - kLanes && StopPoint()) return;
      const std::size_t count = std::min(kLanes, chunk.rows_ - first);
      CalculateGroup(chunk, first, count, mode);
      for (std::size_t k = 0; k < count; ++k) Finish(chunk, first + k, k);
    }
  }

 private:
  static constexpr std::size_t kLanes = RowChunk::Lanes::kLanes;

  void Start(RowChunk& chunk) const {
    chunk.columns_ = columns_;
    if (!chunk.cellPlaces_.empty()) {
      chunk.cells_.clear();
      for (const RowChunk::TextPlace& place : chunk.cellPlaces_) {
        chunk.cells_.emplace_back(chunk.text_.data() + place.begin, place.end - place.begin);
      }
    }
    source_.Split(chunk, columns_);
    chunk.failures_.resize(chunk.rows_);
    chunk.stresses_.resize(keepStresses_ ? chunk.rows_ : 0);
    chunk.messages_.clear();
    chunk.messageEnds_.resize(chunk.rows_);
    chunk.broken_.clear();
    chunk.brokenEnds_.resize(judge_ ? chunk.rows_ : 0);
    chunk.output_.clear();
  }

  void CalculateGroup(RowChunk& chunk, std::size_t first, std::size_t count,
                      const CalculationMode& mode) const {
    RowChunk::Lanes& lanes = chunk.lanes_;
    std::array<RootInputs, kLanes>& bases = lanes.bases;
    std::array<std::uint32_t, kLanes> given{};
    if (based_) {
      for (std::size_t k = 0; k < count; ++k) given[k] = source_.BaseOf(chunk, first + k, bases[k]);
    }
    const auto lanesOf = [count](auto& array) { return std::span(array).first(count); };
    // Rows of no text: each design is its base, calculated as it stands,
    // unless a row's base lacks an input (then its text is read below).
    if (basesOnly_ != 0 &&
        std::all_of(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count),
                    [this](std::uint32_t inputs) { return inputs == basesOnly_; })) [[likely]] {
      const std::span<DesignOutcome> outcomes = lanesOf(lanes.outcomes);
      CalculateAll(std::span<const RootInputs>(lanesOf(bases)), outcomes, mode);
      for (std::size_t k = 0; k < count && messagesWanted_; ++k) {
        if (!outcomes[k].Succeeded()) lanes.messages[k] = FailureMessage(outcomes[k]);
      }
      return;
    }
    std::array<std::span<const std::string_view>, kLanes> rows;
    for (std::size_t k = 0; k < count; ++k) rows[k] = chunk.Row(first + k);
    calculate_.Calculate(
        lanesOf(rows),
        based_ ? std::span<const RootInputs>(lanesOf(bases)) : std::span<const RootInputs>(),
        based_ ? std::span<const std::uint32_t>(lanesOf(given)) : std::span<const std::uint32_t>(),
        lanesOf(lanes.outcomes),
        messagesWanted_ ? lanesOf(lanes.messages) : std::span<std::string>(),
        judge_ ? lanesOf(lanes.broken) : std::span<std::vector<BrokenCondition>>(), mode);
  }

  // Keeps row's message and conditions in the chunk and formats it.
  void Finish(RowChunk& chunk, std::size_t row, std::size_t k) const {
    const RowChunk::Lanes& lanes = chunk.lanes_;
    const DesignOutcome& outcome = lanes.outcomes[k];
    chunk.failures_[row] = {outcome.failure, outcome.failedStep, outcome.failedInput};
    if (keepStresses_) chunk.stresses_[row] = outcome.stresses;
    if (messagesWanted_ && !outcome.Succeeded()) chunk.messages_ += lanes.messages[k];
    chunk.messageEnds_[row] = chunk.messages_.size();
    if (judge_) {
      chunk.broken_.insert(chunk.broken_.end(), lanes.broken[k].begin(), lanes.broken[k].end());
      chunk.brokenEnds_[row] = chunk.broken_.size();
    }
    DesignRow designRow{chunk.Row(row), outcome,
                        outcome.Succeeded() ? std::string_view() : chunk.Message(row)};
    if (const RowChunk::RowText& text = chunk.rowTexts_[row]; text.begin != RowChunk::kNoText) {
      designRow.csvText = std::string_view(chunk.text_.data() + text.begin, text.end - text.begin);
      designRow.csvSeparator = text.separator;
    }
    if (checksWanted_) designRow.checks = chunk.Checks(row);
    designRow.row = chunk.firstRow_ + row;
    sink_.AppendRow(designRow, chunk.output_);
  }

  const RowSource& source_;
  bool keepStresses_, based_;
  const RowSink& sink_;
  TextRowCalculator calculate_;
  std::size_t columns_;
  bool checksWanted_, judge_, messagesWanted_;
  std::uint32_t
      basesOnly_;  // the inputs every base gives where no row has a text to read (0: none)
};

void RunRows(RowSource& source, const RowSink& sink, const RowRun& run) {
  const RowWork work(source, sink, run);
  std::exception_ptr stopped;  // what stopped the source, for after the rows before it
  RunInOrder<RowChunk>(
      run.jobs,
      [&](RowChunk& chunk) {
        try {
          return source.Fill(chunk);
        } catch (...) {
          stopped = std::current_exception();
          return false;
        }
      },
      [&](RowChunk& chunk, const CalculationMode& mode) { work(chunk, mode); },
      [&](RowChunk& chunk) {
        CountProgressDesigns(chunk.Rows());
        if (run.drained) run.drained(chunk);
        source.Drained(chunk);
      },
      [&source] { return source.Ready(); });
  if (stopped) std::rethrow_exception(stopped);
}

}  // namespace firtree::analysis
