#include "cli/single_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "analysis/sensitivity.h"
#include "calc/errors.h"
#include "calc/root_stresses.h"
#include "cli/csv_writer.h"
#include "cli/data_file.h"
#include "cli/design_json.h"
#include "cli/report_writer.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

using ResultTexts = std::array<std::string, kResultFields.size()>;

ResultTexts TextsOf(const RootStresses& stresses, const OutputOptions& options) {
  ResultTexts texts;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    texts[i] = ResultText(stresses.*kResultFields[i].member, options);
  }
  return texts;
}

// name, value right-aligned, unit, then the window's caption:
//   SectionTension     61515612.5870101 Pa  Напряжение растяжения в сечении I  I (Па)
// With allowables, between unit and caption: the allowable, the margin and
// "ok" or "OVER" for the stresses that have one.
void WriteTable(const RootStresses& stresses, const ResultTexts& texts,
                const OutputOptions& options, std::ostream& out) {
  const bool margins = AnyAllowable(options.allowable);
  std::array<std::string, kResultFields.size()> allowTexts;
  std::array<std::string, kResultFields.size()> marginTexts;
  std::size_t nameWidth = 0;
  std::size_t valueWidth = 0;
  std::size_t allowWidth = 0;
  std::size_t marginWidth = 0;
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    nameWidth = std::max(nameWidth, kResultFields[i].name.size());
    valueWidth = std::max(valueWidth, texts[i].size());
    if (options.allowable[i]) {
      const Margin margin = CheckAllowable(stresses.*kResultFields[i].member, *options.allowable[i]);
      allowTexts[i] = ResultText(margin.allowable, options);
      marginTexts[i] = MarginDisplayText(margin, options.mark) + (margin.over ? " OVER" : " ok");
      allowWidth = std::max(allowWidth, allowTexts[i].size());
      marginWidth = std::max(marginWidth, marginTexts[i].size());
    }
  }
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    const ResultField& field = kResultFields[i];
    out << field.name << std::string(nameWidth - field.name.size() + 2, ' ')
        << std::string(valueWidth - texts[i].size(), ' ') << texts[i] << " Pa  ";
    if (margins) {
      if (options.allowable[i]) {
        out << "allowable " << std::string(allowWidth - allowTexts[i].size(), ' ') << allowTexts[i]
            << " Pa  margin " << marginTexts[i]
            << std::string(marginWidth - marginTexts[i].size() + 2, ' ');
      } else {
        out << std::string(allowWidth + marginWidth + 24, ' ');
      }
    }
    out << field.caption << '\n';
  }
}

// The report of the one calculation that ran (or failed), written to path.
bool WriteReportFile(const std::string& path, ReportData& data, std::ostream& err) {
  data.date = ReportDate();
  if (const std::optional<std::string> drawing = LocateDataFile("1.bmp")) {
    std::ifstream file(*drawing, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad() || bytes.empty()) {
      data.drawingNote = "The drawing " + *drawing + " could not be read.";
    } else {
      data.drawing = std::move(bytes);
    }
  } else {
    data.drawingNote = "The drawing 1.bmp was not found (looked in:";
    for (const std::string& dir : DataDirectories()) data.drawingNote += " " + dir;
    data.drawingNote += ").";
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) WriteReport(data, file);
  file.close();
  if (!file) {
    err << "firtree-calc: " << path << ": the report cannot be written: " << std::strerror(errno)
        << '\n';
    return false;
  }
  return true;
}

}  // namespace

int RunSingleDesign(const std::vector<InputAssignment>& assignments,
                    const OutputOptions& options, std::ostream& out, std::ostream& err,
                    const std::optional<std::string>& reportPath) {
  ReportData report;
  report.mark = options.mark;
  report.allowable = options.allowable;
  for (const InputField& field : kInputFields) {
    ReportInput input{&field, std::string(field.defaultText), false};
    for (const InputAssignment& assignment : assignments) {
      if (assignment.field == &field) input = {&field, assignment.text, true};
    }
    report.inputs.push_back(std::move(input));
  }
  // The field whose text is being converted: the one that failed, if any.
  std::size_t converting = 0;
  auto textOf = [&](const InputField& field) -> std::string_view {
    converting = static_cast<std::size_t>(&field - kInputFields.data());
    return report.inputs[converting].text;
  };

  RootStresses stresses{};
  try {
    report.values = ConvertInputTexts(textOf, options.mark);
    report.record.emplace();
    stresses = CalculateRootStresses(*report.values, &*report.record);
  } catch (const Exception& failure) {
    report.failedInput = converting;
    report.failure = ReportFailure{failure.ClassName(), failure.Message()};
  }
  if (reportPath && !report.failure) report.sensitivity = analysis::CalculateSensitivity(*report.values);
  if (reportPath && !WriteReportFile(*reportPath, report, err)) return 2;
  if (report.failure) {
    err << report.failure->message << '\n';
    return 1;
  }

  switch (options.format) {
    case OutputFormat::Text:
      WriteTable(stresses, TextsOf(stresses, options), options, out);
      break;
    case OutputFormat::Csv: {
      CsvWriter writer(out);
      for (const ResultField& field : kResultFields) writer.Cell(field.name);
      for (std::size_t i = 0; i < kResultFields.size(); ++i) {
        if (!options.allowable[i]) continue;
        writer.Cell(std::string(kResultFields[i].name) + "Margin");
        writer.Cell(std::string(kResultFields[i].name) + "Over");
      }
      writer.EndRecord();
      for (const std::string& text : TextsOf(stresses, options)) writer.Cell(text);
      for (std::size_t i = 0; i < kResultFields.size(); ++i) {
        if (!options.allowable[i]) continue;
        const Margin margin = CheckAllowable(stresses.*kResultFields[i].member, *options.allowable[i]);
        writer.Cell(margin.ratio ? ResultText(*margin.ratio, options) : std::string());
        writer.Cell(margin.over ? "yes" : "no");
      }
      writer.EndRecord();
      break;
    }
    case OutputFormat::Json: {
      std::vector<GivenText> given;
      for (const InputAssignment& assignment : assignments) {
        given.push_back({assignment.field->name, assignment.text});
      }
      out << JsonLine(SucceededDesignJson(given, stresses, options)) << '\n';
      break;
    }
  }
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (options.allowable[i] &&
        CheckAllowable(stresses.*kResultFields[i].member, *options.allowable[i]).over) {
      return kOverAllowableStatus;
    }
  }
  return 0;
}

}  // namespace firtree::cli
