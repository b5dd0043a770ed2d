#include "cli/csv_row_sink.h"

#include <array>
#include <cctype>

#include "calc/fields.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

// Whether no result text can hold the separator or need quotes: result texts
// are digits, signs, the decimal mark (or '.' with --exact), E or e, and
// INF, inf or NAN for a value beyond the doubles.
bool ResultTextsArePlain(char mark, char separator) {
  const unsigned char c = static_cast<unsigned char>(separator);
  return formats::IsPlainCsvByte(mark, separator) && std::isalnum(c) == 0 && separator != '+' &&
         separator != '-' && separator != '.';
}

}  // namespace

void AppendAllowableNames(formats::CsvRecord& record, const analysis::Allowables& allowable) {
  std::array<char, 64> name;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!allowable[i]) continue;
    const std::string_view stress = kResultFields[i].name;
    stress.copy(name.data(), stress.size());
    for (std::string_view suffix : {"ReserveFactor", "Over"}) {
      suffix.copy(name.data() + stress.size(), suffix.size());
      record.Cell(std::string_view(name.data(), stress.size() + suffix.size()));
    }
  }
}

void AppendAllowableCells(formats::CsvRecord& record, const RootStresses* stresses, bool root,
                          const OutputOptions& options) {
  std::array<char, kResultTextCapacity> text;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (!options.allowable[i]) continue;
    if (stresses == nullptr) {
      record.EmptyCells(2);
      continue;
    }
    const analysis::AllowableCheck check =
        analysis::CheckAllowable(stresses->*kResultFields[i].member, *options.allowable[i], root);
    record.Cell(check.reserveFactor ? ResultText(*check.reserveFactor, options, text)
                                    : std::string_view());
    record.Cell(check.over ? "yes" : "no");
  }
}

CsvRowSink::CsvRowSink(std::span<const std::string_view> names, const OutputOptions& options,
                       Quantity firstColumn)
    : names_(names.begin(), names.end()),
      options_(options),
      separator_(CsvSeparator(options)),
      anyAllowable_(analysis::AnyAllowable(options.allowable)),
      plainResults_(ResultTextsArePlain(options.mark, separator_)),
      stressPower_(OutputPowerOfTen(options, Quantity::kStress)),
      firstColumn_(firstColumn) {}

void CsvRowSink::AppendHeader(std::string& out) const {
  formats::CsvRecord record(out, separator_);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    record.Cell(i == 0 ? ColumnName(names_[i], firstColumn_, options_) : names_[i]);
  }
  for (const ResultField& field : kResultFields) {
    record.Cell(ColumnName(field.name, Quantity::kStress, options_));
  }
  record.Cell("error");
  AppendAllowableNames(record, options_.allowable);
  if (options_.checks) record.Cell("checks");
  record.End();
}

void CsvRowSink::AppendRow(const analysis::DesignRow& row, std::string& out) const {
  formats::CsvRecord record(out, separator_);
  if (row.csvText && row.csvSeparator == separator_) {
    record.JoinedCells(*row.csvText, row.cells.size());
  } else {
    for (std::string_view cell : row.cells) record.Cell(cell);
  }
  if (row.outcome.Succeeded()) {
    if (plainResults_) {
      // The nine texts and the empty error cell, gathered and appended at once.
      std::array<char, kResultFields.size() * (kResultTextCapacity + 1) + 1> line;
      std::size_t size = 0;
      for (const ResultField& field : kResultFields) {
        if (size > 0) line[size++] = separator_;
        size += ResultText(row.outcome.stresses.*field.member, options_,
                           ResultTextBuffer(line.data() + size, kResultTextCapacity), stressPower_)
                    .size();
      }
      line[size++] = separator_;
      record.JoinedCells(std::string_view(line.data(), size), kResultFields.size() + 1);
    } else {
      std::array<char, kResultTextCapacity> text;
      for (const ResultField& field : kResultFields) {
        record.Cell(ResultText(row.outcome.stresses.*field.member, options_, text, stressPower_));
      }
      record.Cell("");
    }
    AppendAllowableCells(record, &row.outcome.stresses, row.checks.empty(), options_);
  } else {
    record.EmptyCells(kResultFields.size());
    record.Cell(row.message);
    AppendAllowableCells(record, nullptr, false, options_);
  }
  if (options_.checks) record.Cell(analysis::BrokenConditionNames(row.checks));
  record.End();
}

}  // namespace firtree::cli
