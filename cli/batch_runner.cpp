#include "cli/batch_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ios>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/progress.h"
#include "analysis/text_rows.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "cli/argument_check.h"
#include "cli/design_rows.h"
#include "cli/exit_status.h"
#include "cli/input_stream.h"
#include "cli/message.h"
#include "cli/row_sink.h"
#include "cli/study_common.h"
#include "formats/csv_reader.h"
#include "formats/text_kind.h"
#include "formats/visible_text.h"

namespace firtree::cli {

using formats::CountText;

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What ended a block's rows early, its line counted from the block's first.
struct BlockProblem {
  enum class Kind : std::uint8_t { kNone, kSyntax, kCells } kind = Kind::kNone;
  std::string syntax;  // kSyntax: the problem, as CsvSyntaxError says it
  long line = 0;
  long column = 0;        // kSyntax
  std::size_t cells = 0;  // kCells: the record's cells
};

// A chunk's block of whole CSV records (in the chunk's Text), the reader that
// splits it on a worker and what the worker found.
struct CsvBlock : analysis::RowChunk::Part {
  formats::CsvReader reader{','};
  std::vector<std::string_view> cells;
  BlockProblem problem;
  long lines = 0;  // the block's line feeds, once split without a problem
};

// Cuts the records after the header into blocks for the workers to split
// into rows, and turns what a worker found wrong in a block into the run's
// error, with the line counted from the start of the input. A record that
// breaks the quoting rules or has another number of cells ends the rows
// there: the rows before it are worked.
class CsvBlockSource : public analysis::RowSource {
 public:
  // Bytes of records a block starts with (about 700 rows of all 23 inputs).
  // Each block passes through the calling thread once, filled and drained:
  // larger blocks mean fewer hand-overs for the workers to wait on, so that
  // many jobs on a machine busy with other work keep up with fewer. A run
  // holds the ring of 2 x jobs + 2 chunks, each about twice the block in
  // text and cells, and its rows' output.
  static constexpr std::size_t kBlockBytes = 128 * 1024;

  CsvBlockSource(formats::CsvReader& reader, std::size_t columns, const std::istream& in,
                 bool comesAsWritten)
      : reader_(reader),
        columns_(columns),
        blockLine_(reader.Line()),
        in_(in),
        comesAsWritten_(comesAsWritten) {}

  // A pipe or a terminal with no bytes in it yet would wait.
  bool Ready() const override { return !comesAsWritten_ || in_.rdbuf()->in_avail() != 0; }

  bool Fill(analysis::RowChunk& chunk) override {
    chunk.Clear();
    if (!chunk.part) chunk.part = std::make_unique<CsvBlock>();
    CsvBlock& block = static_cast<CsvBlock&>(*chunk.part);
    block.reader.SetSeparator(reader_.Separator());
    block.problem = {};
    block.lines = 0;
    const bool more = reader_.TakeBlock(chunk.Text(), kBlockBytes);
    analysis::CountProgressDone(chunk.Text().size());  // of a file's bytes
    return more;
  }

  void Split(analysis::RowChunk& chunk, std::size_t columns) const override;

  void Drained(const analysis::RowChunk& chunk) override {
    if (!chunk.part) return;
    const CsvBlock& block = static_cast<const CsvBlock&>(*chunk.part);
    const BlockProblem& problem = block.problem;
    const long line = blockLine_ + problem.line - 1;
    switch (problem.kind) {
      case BlockProblem::Kind::kNone: break;
      case BlockProblem::Kind::kSyntax:
        throw formats::CsvSyntaxError(problem.syntax, line, problem.column);
      case BlockProblem::Kind::kCells:
        throw RowInputError("line " + std::to_string(line) + ": row has " +
                            CountText(static_cast<long>(problem.cells), "cell") +
                            ", the header has " + std::to_string(columns_));
    }
    blockLine_ += block.lines;
  }

 private:
  // One record's cells as a row: a plain record's cells and text are views
  // into the block, a quoted one's cells are copied after it.
  static void AddRecord(analysis::RowChunk& chunk, CsvBlock& block);

  formats::CsvReader& reader_;
  std::size_t columns_;
  long blockLine_;  // the line on which the next block to drain begins
  const std::istream& in_;
  bool comesAsWritten_;
};

void CsvBlockSource::Split(analysis::RowChunk& chunk, std::size_t columns) const {
  if (!chunk.part) return;  // no block was taken
  CsvBlock& block = static_cast<CsvBlock&>(*chunk.part);
  // The cells of quoted records are copied after the block and its padding:
  // never more bytes than the block, so the text keeps its place and the
  // views into it stay valid.
  std::string& text = chunk.Text();
  const std::size_t blockSize = text.size();
  text.reserve(2 * blockSize + formats::CsvReader::kBlockPadding);
  text.append(formats::CsvReader::kBlockPadding, '\0');
  block.reader.ReadBlock(std::string_view(text.data(), blockSize));
  // A record of more cells fails whatever they hold: one more is kept to
  // tell, the rest only counted.
  block.reader.SetMaxCells(columns + 1);
  try {
    while (block.reader.Next(block.cells)) {
      if (block.reader.RecordCells() != columns) {
        block.problem = {BlockProblem::Kind::kCells,
                         {},
                         block.reader.RecordLine(),
                         0,
                         block.reader.RecordCells()};
        return;
      }
      AddRecord(chunk, block);
    }
    block.lines = block.reader.Line() - 1;
  } catch (const formats::CsvSyntaxError& error) {
    block.problem = {BlockProblem::Kind::kSyntax, error.what(), error.Line(), error.Column(), 0};
  }
}

void CsvBlockSource::AddRecord(analysis::RowChunk& chunk, CsvBlock& block) {
  if (!block.reader.RecordIsPlain()) {
    std::string& text = chunk.Text();
    for (std::string_view cell : block.cells) {
      const std::size_t begin = text.size();
      text += cell;
      chunk.AddCellView(std::string_view(text.data() + begin, cell.size()));
    }
    chunk.EndRow();
    return;
  }
  chunk.AddCellViews(block.cells);
  bool csv = true;
  for (std::string_view cell : block.cells) csv &= cell.empty() || cell[0] != '\xEF';
  if (csv) {
    chunk.EndRow(block.reader.RecordText(), block.reader.Separator());
  } else {
    chunk.EndRow();
  }
}

// The header's problem as the user reads it, or "".
std::string HeaderProblemText(const analysis::HeaderCheck& check,
                              std::span<const std::string_view> names, long line) {
  const std::string place =
      "line " + std::to_string(line) + ", field " + std::to_string(check.column + 1) + ": ";
  const std::string name = formats::VisibleText(
      check.problem == analysis::HeaderProblem::kNone ? std::string_view() : names[check.column]);
  switch (check.problem) {
    case analysis::HeaderProblem::kNone: return {};
    case analysis::HeaderProblem::kEmptyName:
      return place + "empty column name" +
             (check.column + 1 == names.size() ? " (the header ends with a separator)" : "");
    case analysis::HeaderProblem::kUnknownName: {
      const std::string_view nearest = analysis::NearestInputName(names[check.column]);
      return place + "unknown column \"" + name + "\"; " +
             (nearest.empty() ? "a" : "did you mean \"" + std::string(nearest) + "\"? A") +
             " column to pass through unchanged is named with --keep";
    }
    case analysis::HeaderProblem::kRepeatedName:
      return place + "repeated column name \"" + name + "\" (first in field " +
             std::to_string(check.firstColumn + 1) + ")";
  }
  return {};
}

// The separators a spreadsheet writes in place of ',' between the cells of a
// header, in the order they are tried.
constexpr char kHeaderSeparators[] = {';', '\t'};

// An input name, or the name of a column passed through (--keep).
bool IsColumnName(std::string_view cell, const std::vector<std::string>& keep) {
  const std::string_view name = TrimBlanks(cell);
  return FindInputField(name) != nullptr || std::find(keep.begin(), keep.end(), name) != keep.end();
}

// A header that a spreadsheet wrote with ';' or a tab between the input
// names reads, with ',', as one cell that holds them all: the pieces of the
// cell between separator when every one is a column name, or none (the
// pieces up to the first that is not).
std::vector<std::string_view> InputNamesBetween(std::string_view cell, char separator,
                                                const std::vector<std::string>& keep) {
  std::vector<std::string_view> pieces;
  if (cell.find(separator) == std::string_view::npos) return pieces;
  for (std::size_t begin = 0; begin <= cell.size();) {
    const std::size_t end = std::min(cell.find(separator, begin), cell.size());
    pieces.push_back(cell.substr(begin, end - begin));
    if (!IsColumnName(pieces.back(), keep)) return {};
    begin = end + 1;
  }
  return pieces;
}

// The bytes of the first line looked at to tell the kind of file, and to find
// the separator of a quoted header.
constexpr std::size_t kFirstLineBytes = 4096;

// A spreadsheet that quotes its header cells ("Nz";"n";"B2") writes a header
// that does not read with ',' at all: the separator with which its first line
// reads as column names alone, or none.
std::optional<char> SeparatorOfQuotedHeader(std::string_view line,
                                            const std::vector<std::string>& keep) {
  const auto cellsWith = [line](char separator) -> std::optional<std::vector<std::string>> {
    std::istringstream in{std::string(line)};
    formats::CsvReader reader(in, separator);
    std::vector<std::string> cells;
    try {
      if (!reader.Next(cells)) return std::nullopt;
    } catch (const formats::CsvSyntaxError&) {
      return std::nullopt;
    }
    return cells;
  };
  if (line.size() >= kFirstLineBytes || cellsWith(',')) return std::nullopt;
  for (const char separator : kHeaderSeparators) {
    const std::optional<std::vector<std::string>> cells = cellsWith(separator);
    if (cells && std::all_of(cells->begin(), cells->end(),
                             [&keep](std::string_view cell) { return IsColumnName(cell, keep); })) {
      return separator;
    }
  }
  return std::nullopt;
}

// What the first line shows the input to be when it is no CSV text, or "".
std::string ForeignTextProblem(std::string_view firstLine) {
  switch (formats::KindOfText(firstLine)) {
    case formats::TextKind::kText: return {};
    case formats::TextKind::kUtf16: return "UTF-16 text, not UTF-8 (save it as UTF-8)";
    case formats::TextKind::kUtf32: return "UTF-32 text, not UTF-8 (save it as UTF-8)";
    case formats::TextKind::kBinary: return "a binary file, not CSV";
  }
  return {};
}

// Reads the separator line and the header, and sets options.separator to the
// separator of the file; returns the problem, or "".
std::string ReadHeader(formats::CsvReader& reader, const std::string& source,
                       OutputOptions& options, std::vector<std::string>& names,
                       analysis::ColumnMap& map, std::ostream& err) {
  if (std::string problem = ForeignTextProblem(reader.FirstLine(kFirstLineBytes));
      !problem.empty()) {
    return problem;
  }
  const auto noteSeparator = [&](char separator) {
    WriteMessage(err,
                 source + ": the header is separated by '" + formats::VisibleText({&separator, 1}) +
                     "', so the file is read and the output written with it",
                 "--separator sets another");
  };
  if (const std::optional<char> given = reader.TakeSeparatorLine()) {
    if (options.separator && *options.separator != *given) {
      return "line 1: the file asks for the separator '" + formats::VisibleText({&*given, 1}) +
             "', --separator gives '" + formats::VisibleText({&*options.separator, 1}) + "'";
    }
    if (std::string problem = NumberSeparatorProblem(*given); !problem.empty()) {
      return "line 1: " + problem;
    }
    options.separator = given;
  }
  if (!options.separator) {
    if (const std::optional<char> separator =
            SeparatorOfQuotedHeader(reader.FirstLine(kFirstLineBytes), options.keep)) {
      options.separator = separator;
      reader.SetSeparator(*separator);
      noteSeparator(*separator);
    }
  }
  std::vector<std::string_view> cells;
  if (!reader.Next(cells)) return "no header line";
  for (const char separator : kHeaderSeparators) {
    if (options.separator || cells.size() != 1) break;
    std::vector<std::string_view> pieces = InputNamesBetween(cells[0], separator, options.keep);
    if (pieces.empty()) continue;
    options.separator = separator;
    reader.SetSeparator(separator);
    cells = std::move(pieces);
    noteSeparator(separator);
  }
  names.assign(cells.begin(), cells.end());
  std::vector<std::string_view> trimmed;
  for (const std::string& name : names) trimmed.push_back(TrimBlanks(name));
  const analysis::HeaderCheck check = analysis::MapColumns(trimmed, map, options.keep);
  if (check.problem != analysis::HeaderProblem::kNone) {
    return HeaderProblemText(check, trimmed, reader.RecordLine());
  }
  for (const std::string& kept : options.keep) {
    if (std::find(trimmed.begin(), trimmed.end(), kept) == trimmed.end()) {
      return "line " + std::to_string(reader.RecordLine()) + ": --keep names \"" +
             formats::VisibleText(kept) + "\", which is no column of the header";
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::string(trimmed[i]);
  return {};
}

// Watches the rows go by for the sign of a file written with another decimal
// mark: every row failing on a text that the other mark reads.
class MarkWatch {
 public:
  MarkWatch(const analysis::ColumnMap& map, char mark)
      : map_(map), other_(mark == ',' ? '.' : ',') {}

  void See(const analysis::RowChunk& chunk) {
    rows_ += static_cast<long>(chunk.Rows());
    for (std::size_t row = 0; row < chunk.Rows() && otherReadsAll_; ++row) {
      const DesignOutcome outcome = chunk.Outcome(row);
      if (outcome.failure != FailureKind::kConvertError) {
        otherReadsAll_ = false;
        break;
      }
      const std::size_t input = static_cast<std::size_t>(outcome.failedInput);
      const std::size_t column = map_.columnOf[input];
      otherReadsAll_ =
          column != analysis::kNoColumn && ReadsAsNumber(chunk.Row(row)[column], other_);
    }
  }

  // The line for standard error, or "".
  std::string Hint(const std::string& source) const {
    if (rows_ == 0 || !otherReadsAll_) return {};
    return source + ": every row fails on a number text that the decimal mark '" +
           std::string(1, other_) + "' reads";
  }
  char Other() const { return other_; }

 private:
  static bool ReadsAsNumber(std::string_view text, char mark) {
    return !std::isnan(ReadInputValue(text, mark, CalculationMode()));
  }

  const analysis::ColumnMap& map_;
  char other_;
  long rows_ = 0;
  bool otherReadsAll_ = true;
};

}  // namespace

int RunBatch(std::istream& in, const std::string& source, const OutputOptions& options,
             std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& problem) {
    out.flush();
    WriteMessage(err, source + ": " + problem);
    return kUsageError;
  };
  try {
    OutputOptions used = options;
    // JSON Lines name the root conditions a design breaks; CSV only with --checks,
    // so that its columns stay as callers know them.
    if (used.format == OutputFormat::Json) used.checks = true;
    formats::CsvReader reader(in, used.separator.value_or(','));
    reader.SetMaxRecordBytes(used.maxRecordBytes);
    const bool comesAsWritten = ComesAsWritten(in);
    if (comesAsWritten) reader.ReadAsItComes();
    std::vector<std::string> names;
    analysis::ColumnMap map;
    if (std::string problem = ReadHeader(reader, source, used, names, map, err); !problem.empty()) {
      return fail(problem);
    }
    const std::vector<std::string_view> nameViews(names.begin(), names.end());
    const std::unique_ptr<analysis::RowSink> sink = MakeRowSink(nameViews, used);
    CsvBlockSource rows(reader, names.size(), in, comesAsWritten);
    map.base = used.design.batchBase;
    MarkWatch watch(map, used.mark);
    RunDesignRows(rows, map, *sink, used.mark, used.jobs, out,
                  [&watch](const analysis::RowChunk& chunk) { watch.See(chunk); });
    if (const std::string hint = watch.Hint(source); !hint.empty()) {
      out.flush();
      WriteMessage(err, hint, "run it with --decimal-mark " + std::string(1, watch.Other()));
    }
    return kSuccess;
  } catch (const RowInputError& error) {
    return fail(error.what());
  } catch (const formats::CsvSyntaxError& error) {
    return fail("line " + std::to_string(error.Line()) + ", character " +
                std::to_string(error.Column()) + ": " + error.what());
  } catch (const formats::CsvRecordTooLong& error) {
    return fail("line " + std::to_string(error.Line()) + ": row longer than " +
                std::to_string(error.Limit()) + " bytes (--max-record-bytes raises the limit)");
  } catch (const std::ios_base::failure&) {
    return fail("cannot be read");
  }
}

}  // namespace firtree::cli
