#include "cli/design_rows.h"

#include <exception>

#include "analysis/ordered_pipeline.h"

namespace firtree::cli {

void RowChunk::Clear() {
  text_.clear();
  cellEnds_.clear();
  rows_ = 0;
}

void RowChunk::AddCell(std::string_view text) {
  text_ += text;
  cellEnds_.push_back(text_.size());
}

void RowChunk::Work(const analysis::TextRowCalculator& calculate, std::size_t columns,
                    const RowSink& sink) {
  cells_.resize(cellEnds_.size());
  std::size_t begin = 0;
  for (std::size_t i = 0; i < cellEnds_.size(); ++i) {
    cells_[i] = std::string_view(text_).substr(begin, cellEnds_[i] - begin);
    begin = cellEnds_[i];
  }
  outcomes_.resize(rows_);
  output_.clear();
  for (std::size_t row = 0; row < rows_; ++row) {
    const std::span<const std::string_view> cells = Row(row, columns);
    outcomes_[row] = calculate(cells, &message_);
    const std::string_view message = outcomes_[row].Succeeded() ? std::string_view() : message_;
    sink.AppendRow({cells, outcomes_[row], message}, output_);
  }
}

void RunDesignRows(RowSource& source, const analysis::ColumnMap& map, const RowSink& sink,
                   char mark, unsigned jobs, std::ostream& out,
                   const std::function<void(const RowChunk&)>& onChunk) {
  std::string header;
  sink.AppendHeader(header);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));

  const analysis::TextRowCalculator calculate(map, mark);
  std::exception_ptr stopped;  // what stopped the source, for after the rows before it
  analysis::RunInOrder<RowChunk>(
      jobs,
      [&](RowChunk& chunk) {
        if (!out) {
          chunk.Clear();
          return false;
        }
        try {
          return source.Fill(chunk);
        } catch (...) {
          stopped = std::current_exception();
          return false;
        }
      },
      [&](RowChunk& chunk) { chunk.Work(calculate, map.columns, sink); },
      [&](RowChunk& chunk) {
        const std::string& output = chunk.Output();
        out.write(output.data(), static_cast<std::streamsize>(output.size()));
        if (onChunk) onChunk(chunk);
      });
  if (stopped) std::rethrow_exception(stopped);
}

}  // namespace firtree::cli
