#include "cli/batch_runner.h"

#include <ios>
#include <string_view>
#include <vector>

#include "analysis/text_rows.h"
#include "cli/design_rows.h"
#include "cli/exit_status.h"
#include "cli/study_common.h"
#include "formats/csv_reader.h"
#include "formats/visible_text.h"

namespace firtree::cli {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class CsvRowSource : public RowSource {
 public:
  CsvRowSource(CsvReader& reader, std::size_t columns) : reader_(reader), columns_(columns) {}

  bool Fill(RowChunk& chunk) override {
    chunk.Clear();
    while (chunk.HasRoom()) {
      if (!reader_.Next(cells_)) return false;
      if (cells_.size() != columns_) {
        throw RowInputError("line " + std::to_string(reader_.RecordLine()) + ": row has " +
                            Count(static_cast<long>(cells_.size()), "cell") + ", the header has " +
                            std::to_string(columns_));
      }
      for (std::string_view cell : cells_) chunk.AddCell(cell);
      chunk.EndRow();
    }
    return true;
  }

 private:
  CsvReader& reader_;
  std::size_t columns_;
  std::vector<std::string_view> cells_;
};

// The header's problem as the user reads it, or "".
std::string HeaderProblemText(const analysis::HeaderCheck& check,
                              std::span<const std::string_view> names, long line) {
  const std::string place =
      "line " + std::to_string(line) + ", field " + std::to_string(check.column + 1) + ": ";
  const std::string name = VisibleText(
      check.problem == analysis::HeaderProblem::kNone ? std::string_view() : names[check.column]);
  switch (check.problem) {
    case analysis::HeaderProblem::kNone: return {};
    case analysis::HeaderProblem::kEmptyName:
      return place + "empty column name" +
             (check.column + 1 == names.size() ? " (the header ends with a separator)" : "");
    case analysis::HeaderProblem::kUnknownName:
      return place + "unknown column name \"" + name + "\" (input names are listed by --help)";
    case analysis::HeaderProblem::kRepeatedName:
      return place + "repeated column name \"" + name + "\" (first in field " +
             std::to_string(check.firstColumn + 1) + ")";
  }
  return {};
}

// Reads the separator line and the header; returns the problem, or "".
std::string ReadHeader(CsvReader& reader, const OutputOptions& options,
                       std::vector<std::string>& names, analysis::ColumnMap& map) {
  if (const std::optional<char> given = reader.TakeSeparatorLine()) {
    if (options.separator && *options.separator != *given) {
      return "line 1: the file asks for the separator '" + VisibleText({&*given, 1}) +
             "', --separator gives '" + VisibleText({&*options.separator, 1}) + "'";
    }
  }
  std::vector<std::string_view> cells;
  if (!reader.Next(cells)) return "no header line";
  names.assign(cells.begin(), cells.end());
  std::vector<std::string_view> trimmed;
  for (const std::string& name : names) trimmed.push_back(TrimBlanks(name));
  const analysis::HeaderCheck check = analysis::MapColumns(trimmed, map);
  if (check.problem != analysis::HeaderProblem::kNone) {
    return HeaderProblemText(check, trimmed, reader.RecordLine());
  }
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::string(trimmed[i]);
  return {};
}

}  // namespace

int RunBatch(std::istream& in, const std::string& source, const OutputOptions& options,
             std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& problem) {
    out.flush();
    err << "firtree-calc: " << source << ": " << problem << '\n';
    return kUsageError;
  };
  try {
    CsvReader reader(in, options.separator.value_or(','));
    std::vector<std::string> names;
    analysis::ColumnMap map;
    if (std::string problem = ReadHeader(reader, options, names, map); !problem.empty()) {
      return fail(problem);
    }
    const std::vector<std::string_view> nameViews(names.begin(), names.end());
    const std::unique_ptr<RowSink> sink = MakeRowSink(nameViews, options);
    CsvRowSource rows(reader, names.size());
    RunDesignRows(rows, map, *sink, options.mark, options.jobs, out);
    return kSuccess;
  } catch (const RowInputError& error) {
    return fail(error.what());
  } catch (const CsvSyntaxError& error) {
    return fail("line " + std::to_string(error.Line()) + ", character " +
                std::to_string(error.Column()) + ": " + error.what());
  } catch (const std::ios_base::failure&) {
    return fail("cannot be read");
  }
}

}  // namespace firtree::cli
