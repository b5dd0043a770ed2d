/*
 * Takes rows of input texts one at a time: RunRow finds each field's text, converts and
 * calculates, then passes the stresses or the failure to the matching writer. The constructor maps
 * fields to columns once, so rows need no name lookup. The CSV header and both kinds of row must
 * list their columns in the same order. CSV and JSON go to the same stream.
 */
#include "cli/design_row_writer.h"

#include <string_view>
#include <utility>

#include "calc/errors.h"
#include "cli/allowable_stresses.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// The index comes from the address, so field must be the element inside kInputFields, not a copy
// of it.
std::size_t FieldIndex(const InputField& field) {
  return static_cast<std::size_t>(&field - kInputFields.data());
}

}  // namespace

// The options are held by reference and must outlive the writer. Each header name must be known,
// since the lookup result is used without a test.
DesignRowWriter::DesignRowWriter(std::vector<std::string> header, const OutputOptions& options,
                                 std::ostream& out)
    : header_(std::move(header)), options_(options), out_(out), csv_(out) {
  columnOf_.fill(kNoColumn);
  for (std::size_t column = 0; column < header_.size(); ++column) {
    const InputField* field = FindInputField(header_[column]);
    columnOf_[FieldIndex(*field)] = column;
    // JSON output takes its names from the field table, while the CSV header repeats the names as
    // they were passed in.
    given_.push_back({field->name, {}});
  }
}

void DesignRowWriter::WriteHeader() {
  if (options_.format != OutputFormat::Csv) return;
  for (const std::string& name : header_) csv_.Cell(name);
  for (const ResultField& field : kResultFields) csv_.Cell(field.name);
  csv_.Cell("error");
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options_.allowable[i]) continue;
    csv_.Cell(std::string(kResultFields[i].name) + "Margin");
    csv_.Cell(std::string(kResultFields[i].name) + "Over");
  }
  csv_.EndRecord();
}

DesignOutcome DesignRowWriter::RunRow(const std::vector<std::string>& cells) {
  auto textOf = [&](const InputField& field) -> std::string_view {
    const std::size_t column = columnOf_[FieldIndex(field)];
    // A field without a column takes its default text, so a header may name just some of the
    // inputs.
    return column == kNoColumn ? field.defaultText : std::string_view(cells[column]);
  };
  DesignOutcome outcome;
  try {
    // Conversion and calculation share the try block, so a bad input text and a failed calculation
    // both become a failed row, and the caller can go on with the next.
    outcome.stresses = CalculateRootStresses(ConvertInputTexts(textOf, options_.mark));
  } catch (const Exception& failure) {
    outcome.failureClass = failure.ClassName();
    outcome.failureMessage = failure.Message();
    WriteFailed(cells, failure);
    return outcome;
  }
  // Outside the try block, so that an exception while writing is not reported as a failure of the
  // design.
  WriteSucceeded(cells, *outcome.stresses);
  return outcome;
}

void DesignRowWriter::WriteSucceeded(const std::vector<std::string>& cells,
                                     const RootStresses& stresses) {
  if (options_.format == OutputFormat::Json) {
    out_ << JsonLine(SucceededDesignJson(GivenTexts(cells), stresses, options_)) << '\n';
    return;
  }
  for (const std::string& cell : cells) csv_.Cell(cell);
  for (const ResultField& field : kResultFields) {
    csv_.Cell(ResultText(stresses.*field.member, options_));
  }
  // The error cell stays empty on success but must be written, or the margins would move one
  // column left.
  csv_.Cell("");
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options_.allowable[i]) continue;
    const Margin margin = CheckAllowable(stresses.*kResultFields[i].member, *options_.allowable[i]);
    csv_.Cell(margin.ratio ? ResultText(*margin.ratio, options_) : std::string());
    csv_.Cell(margin.over ? "yes" : "no");
  }
  csv_.EndRecord();
}

void DesignRowWriter::WriteFailed(const std::vector<std::string>& cells,
                                  const Exception& failure) {
  if (options_.format == OutputFormat::Json) {
    out_ << JsonLine(FailedDesignJson(GivenTexts(cells), failure)) << '\n';
    return;
  }
  for (const std::string& cell : cells) csv_.Cell(cell);
  // Empty cells stand in for the results, so that the message lands under error.
  for (std::size_t i = 0; i < kResultFields.size(); ++i) csv_.Cell("");
  csv_.Cell(failure.Message());
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options_.allowable[i]) continue;
    csv_.Cell("");
    csv_.Cell("");
  }
  csv_.EndRecord();
}

// Refills one shared vector for each row. Its texts are views into cells, so they hold only while
// that row is unchanged and until the next call.
const std::vector<GivenText>& DesignRowWriter::GivenTexts(const std::vector<std::string>& cells) {
  for (std::size_t column = 0; column < given_.size(); ++column) {
    given_[column].text = cells[column];
  }
  return given_;
}

}  // namespace firtree::cli
