#include "cli/single_runner.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string_view>

#include "analysis/design_texts.h"
#include "analysis/sensitivity.h"
#include "calc/errors.h"
#include "calc/root_stresses.h"
#include "cli/csv_row_sink.h"
#include "cli/exit_status.h"
#include "cli/json_row_sink.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/whole_file.h"
#include "data_files/data_files.h"
#include "formats/csv_writer.h"
#include "formats/visible_text.h"
#include "image/bitmap.h"
#include "report/allowable_stresses.h"
#include "report/report_writer.h"

namespace firtree::cli {

using report::OptimizeReport;
using report::ReportData;
using report::ReportDate;
using report::ReportedFailure;
using report::ReportInput;
using report::ReserveFactorText;
using report::WriteReport;

namespace {

using ResultTexts = std::array<std::string, kResultFields.size()>;

ResultTexts TextsOf(const RootStresses& stresses, const OutputOptions& options) {
  ResultTexts texts;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    texts[i] = QuantityText(stresses.*kResultFields[i].member, Quantity::kStress, options);
  }
  return texts;
}

// name, value right-aligned, unit, then the window's caption:
//   SectionTension     61515612.5870101 Pa  Напряжение растяжения в сечении I  I (Па)
// (the unit is the stresses' output unit: "61.5156125870101 MPa" with --units MPa).
// With allowables, between unit and caption: the allowable, the reserve
// factor ("-" for a design that is no root) and "ok" or "OVER" for the
// stresses that have one.
void WriteTable(const RootStresses& stresses, bool root, const ResultTexts& texts,
                const OutputOptions& options, std::ostream& out) {
  const bool anyAllowable = analysis::AnyAllowable(options.allowable);
  std::array<std::string, kResultFields.size()> allowTexts;
  std::array<std::string, kResultFields.size()> factorTexts;
  std::size_t nameWidth = 0;
  std::size_t valueWidth = 0;
  std::size_t allowWidth = 0;
  std::size_t factorWidth = 0;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    nameWidth = std::max(nameWidth, kResultFields[i].name.size());
    valueWidth = std::max(valueWidth, texts[i].size());
    if (options.allowable[i]) {
      const analysis::AllowableCheck check =
          analysis::CheckAllowable(stresses.*kResultFields[i].member, *options.allowable[i], root);
      allowTexts[i] = QuantityText(check.allowable, Quantity::kStress, options);
      factorTexts[i] =
          ReserveFactorText(check.reserveFactor, options.mark) + (check.over ? " OVER" : " ok");
      allowWidth = std::max(allowWidth, allowTexts[i].size());
      factorWidth = std::max(factorWidth, factorTexts[i].size());
    }
  }
  const std::string unit(OutputUnitText(options, Quantity::kStress));
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    const ResultField& field = kResultFields[i];
    out << field.name << std::string(nameWidth - field.name.size() + 2, ' ')
        << std::string(valueWidth - texts[i].size(), ' ') << texts[i] << ' ' << unit << "  ";
    if (anyAllowable) {
      constexpr std::string_view kAllowable = "allowable ";
      const std::string kReserveFactor = " " + unit + "  reserve factor ";
      if (options.allowable[i]) {
        out << kAllowable << std::string(allowWidth - allowTexts[i].size(), ' ') << allowTexts[i]
            << kReserveFactor << factorTexts[i]
            << std::string(factorWidth - factorTexts[i].size() + 2, ' ');
      } else {
        out << std::string(kAllowable.size() + allowWidth + kReserveFactor.size() + factorWidth + 2,
                           ' ');
      }
    }
    out << field.caption << '\n';
  }
}

// The nine result names (and the allowables' columns), then their texts.
void WriteCsv(const RootStresses& stresses, bool root, const OutputOptions& options,
              std::ostream& out) {
  std::string text;
  formats::CsvRecord record(text, CsvSeparator(options));
  for (const ResultField& field : kResultFields) {
    record.Cell(ColumnName(field.name, Quantity::kStress, options));
  }
  AppendAllowableNames(record, options.allowable);
  record.End();
  for (const std::string& result : TextsOf(stresses, options)) record.Cell(result);
  AppendAllowableCells(record, &stresses, root, options);
  record.End();
  out << text;
}

// The line a batch writes for the same inputs: the given texts, the results.
void WriteJson(const std::vector<analysis::InputAssignment>& assignments,
               const RootStresses& stresses, std::span<const analysis::BrokenCondition> broken,
               const OutputOptions& options, std::ostream& out) {
  std::vector<std::string_view> names;
  std::vector<std::string_view> texts;
  for (const analysis::InputAssignment& assignment : assignments) {
    names.push_back(assignment.field->name);
    texts.push_back(assignment.text);
  }
  DesignOutcome outcome;
  outcome.stresses = stresses;
  std::string line;
  OutputOptions withChecks = options;
  withChecks.checks = true;
  analysis::DesignRow row{texts, outcome, {}};
  row.checks = broken;
  JsonRowSink(names, withChecks, JsonRowSink::ChecksIn::kEveryRow).AppendRow(row, line);
  out << line;
}

// The largest drawing a report embeds: 2^24 pixels (4096 x 4096), 64 MiB
// decoded; a file longer than such a picture can be is not read further.
constexpr std::uint64_t kLargestReportDrawing = std::uint64_t{1} << 24;

// The drawing of this installation or build into the report, read and decoded
// by the window's reader; a report names no local path.
void ReadDrawing(ReportData& data) {
  const auto drawing = data_files::LocateDataFile("1.bmp");
  if (!drawing) {
    data.drawingNote = "The drawing 1.bmp was not found.";
    return;
  }
  try {
    image::DecodedBitmap picture = image::LoadBitmapFile(*drawing, kLargestReportDrawing);
    if (picture.Empty()) {
      data.drawingNote = "The drawing 1.bmp is an empty picture.";
      return;
    }
    data.drawing = report::ReportPicture{picture.width, picture.height, std::move(picture.pixels)};
  } catch (const image::BitmapError& failure) {
    const image::BitmapFailureKind kind = failure.kind();
    data.drawingNote = kind == image::BitmapFailureKind::kOSError
                           ? "The drawing 1.bmp is too large for a report (more than "
                             "4096 x 4096 pixels)."
                       : kind == image::BitmapFailureKind::kFOpenError
                           ? "The drawing 1.bmp could not be read."
                           : std::string("The drawing 1.bmp could not be read: ") + failure.what();
  }
}

// The report of the one calculation that ran (or failed), written to path.
bool WriteReportFile(const std::string& path, ReportData& data, std::ostream& err) {
  data.date = ReportDate();
  ReadDrawing(data);
  if (!data.failure) data.sensitivity = analysis::CalculateSensitivity(*data.values);
  if (const std::string problem =
          WriteWholeFile(path, [&](std::ostream& file) { WriteReport(data, file); });
      !problem.empty()) {
    WriteMessage(err, path + ": the report cannot be written: " + problem);
    return false;
  }
  return true;
}

// The failure on standard error, naming what failed: the input whose text is
// no number ("input B2: '0,15' is not a valid floating point value"), or the
// step of the calculation ("Floating point division by zero at step 29
// (ToothBending)").
void WriteFailure(const ReportData& report, std::ostream& err) {
  if (!report.record) {
    WriteMessage(err, NamedMessage("input ", kInputFields[report.failedInput].name,
                                   formats::VisibleText(report.failure->message)));
    return;
  }
  WriteMessage(
      err, report.failure->message + analysis::StepQuantityText(report.record->completedSteps + 1));
}

// The report's record of the one design: its inputs as given, its values or
// the text that failed, the calculation's record or its failure; stresses
// receives the results.
ReportData Calculate(const std::vector<analysis::InputAssignment>& assignments,
                     const OutputOptions& options, RootStresses& stresses) {
  ReportData report;
  report.mark = options.mark;
  report.allowable = options.allowable;
  report.units = options.units;
  report.header = options.design.header;
  report.designFile = options.design.filePath;
  for (const InputField& field : kInputFields) {
    ReportInput input{&field, std::string(field.defaultText), report::InputSource::kDefault};
    for (const analysis::InputAssignment& assignment : assignments) {
      if (assignment.field != &field) continue;
      input = {&field, assignment.text,
               options.design.FromFile(field) ? report::InputSource::kDesignFile
                                              : report::InputSource::kGiven};
    }
    report.inputs.push_back(std::move(input));
  }
  const analysis::TextDesign design = analysis::DesignOfTexts(assignments, options.mark);
  if (!design.Converted()) {
    report.failedInput = design.failure->input;
    report.failure = ReportedFailure{std::string(FailureClassName(design.failure->failure)),
                                     design.failure->message};
    return report;
  }
  report.values = design.inputs;
  report.record.emplace();
  const DesignOutcome outcome = CalculateDesign(*report.values, CalculationMode(), &*report.record);
  if (outcome.Succeeded()) {
    stresses = outcome.stresses;
  } else {
    report.failure =
        ReportedFailure{std::string(FailureClassName(outcome.failure)), FailureMessage(outcome)};
  }
  report.broken = analysis::BrokenRootConditions(*report.values, *report.record);
  return report;
}

// One line on standard error for each root condition the design breaks:
// "firtree-calc: warning: the radii R and r and the gap leave a tooth no
// bearing face: BearingWidth = d − R − r − Gap = -0.0035 m".
void WriteBrokenConditions(const ReportData& report, char mark, std::ostream& err) {
  for (const analysis::BrokenCondition& broken : report.broken) {
    WriteMessage(err, "warning: " + analysis::BrokenConditionText(broken, mark));
  }
}

// The status of a design that ran: whether a stress is over its allowable.
int StatusOf(const RootStresses& stresses, const OutputOptions& options) {
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (options.allowable[i] &&
        analysis::IsOver(stresses.*kResultFields[i].member, *options.allowable[i])) {
      return kOverAllowable;
    }
  }
  return kSuccess;
}

}  // namespace

bool WriteDesignReport(const std::vector<analysis::InputAssignment>& assignments,
                       const OutputOptions& options, const std::string& path,
                       std::optional<OptimizeReport> optimization, std::ostream& err) {
  // The texts are the optimum's, whatever gave the design the run began with.
  OutputOptions optimum = options;
  optimum.design.fromFile.clear();
  RootStresses stresses{};
  ReportData report = Calculate(assignments, optimum, stresses);
  report.optimization = std::move(optimization);
  return WriteReportFile(path, report, err);
}

int RunSingleDesign(const std::vector<analysis::InputAssignment>& assignments,
                    const OutputOptions& options, std::ostream& out, std::ostream& err,
                    const std::optional<std::string>& reportPath) {
  RootStresses stresses{};
  ReportData report = Calculate(assignments, options, stresses);
  if (reportPath && !WriteReportFile(*reportPath, report, err)) return kUsageError;
  WriteBrokenConditions(report, options.mark, err);
  if (report.failure) {
    WriteFailure(report, err);
    return kDesignFailed;
  }
  switch (options.format) {
    case OutputFormat::Text:
      WriteTable(stresses, report.broken.empty(), TextsOf(stresses, options), options, out);
      break;
    case OutputFormat::Csv: WriteCsv(stresses, report.broken.empty(), options, out); break;
    case OutputFormat::Json: WriteJson(assignments, stresses, report.broken, options, out); break;
  }
  return StatusOf(stresses, options);
}

}  // namespace firtree::cli
