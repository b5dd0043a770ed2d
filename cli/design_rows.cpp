#include "cli/design_rows.h"

#include <exception>

#include "analysis/ordered_pipeline.h"

namespace firtree::cli {

void RowChunk::Clear() {
  text_.clear();
  cellPlaces_.clear();
  rowTexts_.clear();
  rows_ = 0;
  csvBlock_ = false;
  problem_ = {};
  blockLines_ = 0;
}

std::string& RowChunk::StartCsvBlock(char separator) {
  Clear();
  csvBlock_ = true;
  blockReader_.SetSeparator(separator);
  return text_;
}

void RowChunk::SplitCsvBlock(std::size_t columns) {
  // The cells of quoted records are copied after the block and its padding:
  // never more bytes than the block, so text_ keeps its place and the views
  // into it stay valid.
  const std::size_t blockSize = text_.size();
  text_.reserve(2 * blockSize + formats::CsvReader::kBlockPadding);
  text_.append(formats::CsvReader::kBlockPadding, '\0');
  blockReader_.ReadBlock(std::string_view(text_.data(), blockSize));
  cells_.clear();
  try {
    while (blockReader_.Next(recordCells_)) {
      if (recordCells_.size() != columns) {
        problem_ = {
            BlockProblem::Kind::kCells, {}, blockReader_.RecordLine(), 0, recordCells_.size()};
        break;
      }
      if (blockReader_.RecordIsPlain()) {
        const std::string_view text = blockReader_.RecordText();
        cells_.insert(cells_.end(), recordCells_.begin(), recordCells_.end());
        bool csv = true;
        for (std::string_view cell : recordCells_) csv &= cell.empty() || cell[0] != '\xEF';
        const auto begin = static_cast<std::size_t>(text.data() - text_.data());
        rowTexts_.push_back(csv ? RowText{begin, begin + text.size(), blockReader_.Separator()}
                                : RowText{kNoText, kNoText, ','});
      } else {
        for (std::string_view cell : recordCells_) {
          const std::size_t begin = text_.size();
          text_ += cell;
          cells_.emplace_back(text_.data() + begin, cell.size());
        }
        rowTexts_.push_back({kNoText, kNoText, ','});
      }
      ++rows_;
    }
    blockLines_ = blockReader_.Line() - 1;
  } catch (const formats::CsvSyntaxError& error) {
    problem_ = {BlockProblem::Kind::kSyntax, error.what(), error.Line(), error.Column(), 0};
  }
}

void RowChunk::AddCell(std::string_view text) {
  const std::size_t begin = text_.size();
  text_ += text;
  cellPlaces_.push_back({begin, text_.size()});
}

void RowChunk::Work(const analysis::TextRowCalculator& calculate, std::size_t columns,
                    const RowSink& sink) {
  if (csvBlock_) {
    SplitCsvBlock(columns);
  } else {
    cells_.resize(cellPlaces_.size());
    for (std::size_t i = 0; i < cellPlaces_.size(); ++i) {
      cells_[i] = std::string_view(text_.data() + cellPlaces_[i].begin,
                                   cellPlaces_[i].end - cellPlaces_[i].begin);
    }
  }
  outcomes_.resize(rows_);
  output_.clear();
  for (std::size_t row = 0; row < rows_; ++row) {
    const std::span<const std::string_view> cells = Row(row, columns);
    outcomes_[row] = calculate(cells, &message_);
    const std::string_view message = outcomes_[row].Succeeded() ? std::string_view() : message_;
    DesignRow designRow{cells, outcomes_[row], message};
    if (const RowText& text = rowTexts_[row]; text.begin != kNoText) {
      designRow.csvText = std::string_view(text_.data() + text.begin, text.end - text.begin);
      designRow.csvSeparator = text.separator;
    }
    sink.AppendRow(designRow, output_);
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
        source.Drained(chunk);
      });
  if (stopped) std::rethrow_exception(stopped);
}

}  // namespace firtree::cli
