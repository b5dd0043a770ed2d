#include "cli/batch_runner.h"

#include <array>
#include <cstddef>
#include <ios>
#include <string_view>
#include <vector>

#include "calc/fields.h"
#include "cli/csv_reader.h"
#include "cli/design_row_writer.h"

namespace firtree::cli {

namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Which CSV column gives each input field, in the order of kInputFields.
using ColumnOfField = std::array<std::size_t, kInputFields.size()>;

std::size_t FieldIndex(const InputField& field) {
  return static_cast<std::size_t>(&field - kInputFields.data());
}

class BatchRun {
 public:
  BatchRun(const std::string& source, const OutputOptions& options, std::ostream& out,
           std::ostream& err)
      : source_(source), options_(options), out_(out), err_(err) {}

  int Run(CsvReader& reader) {
    if (!reader.Next(header_)) return Fail("no header line");
    if (!MapHeader(reader.RecordLine())) return 2;
    DesignRowWriter rows(header_, options_, out_);
    rows.WriteHeader();
    while (reader.Next(cells_)) {
      if (cells_.size() != header_.size()) {
        return Fail("line " + std::to_string(reader.RecordLine()) + ": row has " +
                    std::to_string(cells_.size()) + " cells, the header has " +
                    std::to_string(header_.size()));
      }
      rows.RunRow(cells_);
    }
    return 0;
  }

  int Fail(const std::string& problem) {
    out_.flush();
    err_ << "firtree-calc: " << source_ << ": " << problem << '\n';
    return 2;
  }

 private:
  bool MapHeader(long line) {
    columnOf_.fill(kNoColumn);
    for (std::size_t column = 0; column < header_.size(); ++column) {
      const std::string& name = header_[column];
      const std::string place =
          "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
      const InputField* field = FindInputField(name);
      if (field == nullptr) {
        Fail(place + ": unknown column name \"" + name +
             "\" (input names are listed by --help)");
        return false;
      }
      std::size_t& slot = columnOf_[FieldIndex(*field)];
      if (slot != kNoColumn) {
        Fail(place + ": repeated column name \"" + name + "\" (first in column " +
             std::to_string(slot + 1) + ")");
        return false;
      }
      slot = column;
    }
    return true;
  }

  const std::string& source_;
  const OutputOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::string> header_;
  std::vector<std::string> cells_;
  ColumnOfField columnOf_{};
};

}  // namespace

int RunBatch(std::istream& in, const std::string& source, const OutputOptions& options,
             std::ostream& out, std::ostream& err) {
  BatchRun run(source, options, out, err);
  try {
    CsvReader reader(in);
    return run.Run(reader);
  } catch (const CsvSyntaxError& error) {
    return run.Fail("line " + std::to_string(error.Line()) + ", column " +
                    std::to_string(error.Column()) + ": " + error.what());
  } catch (const std::ios_base::failure&) {
    return run.Fail("cannot be read");
  }
}

}  // namespace firtree::cli
