#include "cli/sensitivity_command.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "calc/number_text.h"
#include "cli/exit_status.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/study_json.h"
#include "formats/csv_writer.h"

namespace firtree::cli {

using formats::Pad;
using formats::Significant;

using analysis::CellKind;
using analysis::kInputCount;
using analysis::kStressCount;
using analysis::SensitivityCell;
using analysis::SensitivityTable;

namespace {

std::string CellText(const SensitivityCell& cell, char mark) {
  switch (cell.kind) {
    case CellKind::kElasticity:
    case CellKind::kDerivative: return Significant(cell.value, 3, mark);
    case CellKind::kStressZero: return "-";
    case CellKind::kOutOfRange: return "range";
    case CellKind::kDesignFails:
    case CellKind::kStepFails: return "fails";
  }
  return "";
}

}  // namespace

namespace {

// The two lines of column heads: "Section" over "Tension", with the table's
// column widths.
void WriteHeads(std::size_t nameWidth, const std::array<std::size_t, kStressCount>& widths,
                std::ostream& out) {
  for (std::size_t line = 0; line < 2; ++line) {
    out << Pad(line == 1 ? "Input" : "", nameWidth, false);
    for (std::size_t s = 0; s < kStressCount; ++s) {
      const ResultField& field = kResultFields[s];
      out << "  " << Pad(line == 0 ? GroupOf(field).prefix : field.part, widths[s], true);
    }
    out << '\n';
  }
}

// The notes under the table: rows marked with "*", stresses that are zero.
std::vector<std::string> TableNotes(const SensitivityTable& table, char mark) {
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < kInputCount; ++i) {
    const std::string note = analysis::SensitivityRowNote(table, i, mark);
    if (!note.empty()) notes.push_back(std::string(kInputFields[i].name) + ": " + note);
  }
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (table.cells[0][s].kind == CellKind::kStressZero) {
      notes.push_back(analysis::SensitivityZeroStressNote(s));
    }
  }
  return notes;
}

}  // namespace

void WriteSensitivityText(const SensitivityTable& table, char mark, std::ostream& out) {
  if (!analysis::HasFigures(table)) {
    out << "No sensitivities: " << analysis::SensitivityDesignNote(table, mark) << ".\n";
    return;
  }
  out << "Elasticity of each stress to each input, (ds/s) / (dx/x): the % change of the stress\n"
         "for a 1 % change of the input. Central differences, relative step "
      << Significant(table.relativeStep, 3, mark) << ".\n\n";
  std::array<std::array<std::string, kStressCount>, kInputCount> texts;
  std::array<std::size_t, kStressCount> widths{};
  std::size_t nameWidth = 5;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    widths[s] = std::max(GroupOf(kResultFields[s]).prefix.size(), kResultFields[s].part.size());
  }
  for (std::size_t i = 0; i < kInputCount; ++i) {
    nameWidth = std::max(nameWidth, kInputFields[i].name.size() + 1);
    for (std::size_t s = 0; s < kStressCount; ++s) {
      texts[i][s] = CellText(table.cells[i][s], mark);
      widths[s] = std::max(widths[s], texts[i][s].size());
    }
  }
  WriteHeads(nameWidth, widths, out);
  for (std::size_t i = 0; i < kInputCount; ++i) {
    const bool noted = !analysis::SensitivityRowNote(table, i, mark).empty();
    out << Pad(std::string(kInputFields[i].name) + (noted ? "*" : ""), nameWidth, false);
    for (std::size_t s = 0; s < kStressCount; ++s) out << "  " << Pad(texts[i][s], widths[s], true);
    out << '\n';
  }
  const std::vector<std::string> notes = TableNotes(table, mark);
  if (!notes.empty()) out << '\n';
  for (const std::string& note : notes) out << "* " << note << '\n';
}

void WriteSensitivityCsv(const SensitivityTable& table, const OutputOptions& options,
                         std::ostream& out) {
  formats::CsvWriter writer(out, CsvSeparator(options));
  writer.Cell("input");
  for (const ResultField& field : kResultFields) writer.Cell(field.name);
  writer.Cell("note");
  writer.EndRecord();
  for (std::size_t i = 0; i < kInputCount; ++i) {
    writer.Cell(kInputFields[i].name);
    std::string note;
    for (std::size_t s = 0; s < kStressCount; ++s) {
      const SensitivityCell& cell = table.cells[i][s];
      writer.Cell(cell.HasValue() ? ResultText(cell.value, options) : std::string());
      if (note.empty()) note = analysis::SensitivityCellNote(table, i, s);
    }
    writer.Cell(note);
    writer.EndRecord();
  }
}

namespace {

// --sensitivity: the command line's face of analysis/sensitivity.h.
class SensitivityCommand : public StudyCommand {
 public:
  CLI::Option* AddOptions(CLI::App& app) override {
    return app.add_flag("--sensitivity", chosen_,
                        "Elasticity (ds/s)/(dx/x) of every stress to every input at the design");
  }
  bool Chosen() const override { return chosen_; }

  std::string Validate(const CommonRun& common) override {
    try {
      analysis::ValidateSensitivitySettings(settings_);
    } catch (const analysis::SettingsError& error) {
      return UsageProblem(error, {"--sensitivity", "", {}});
    }
    design_ = StudyDesign(common.assignments, common.options.mark);
    return {};
  }

  int Run(const CommonRun& common, std::ostream& out, std::ostream& err) override {
    if (!design_.Converted()) return ReportTextFailure(*design_.failure, err);
    const SensitivityTable table = analysis::CalculateSensitivity(design_.inputs, settings_);
    switch (common.options.format) {
      case OutputFormat::Text: WriteSensitivityText(table, common.options.mark, out); break;
      case OutputFormat::Csv: WriteSensitivityCsv(table, common.options, out); break;
      case OutputFormat::Json:
        // The notes of the JSON are written with '.', whatever the mark.
        WriteStudyJson(analysis::SensitivityOutput(table), common.options, out);
        break;
    }
    return analysis::HasFigures(table) ? kSuccess : kNoAnswer;
  }

 private:
  bool chosen_ = false;
  analysis::SensitivitySettings settings_;
  analysis::TextDesign design_;
};

}  // namespace

std::unique_ptr<StudyCommand> MakeSensitivityCommand() {
  return std::make_unique<SensitivityCommand>();
}

}  // namespace firtree::cli
