#include "cli/sensitivity_command.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/number_text.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "formats/csv_writer.h"
#include "report/sensitivity_notes.h"

namespace firtree::cli {

using analysis::CellKind;
using analysis::kInputCount;
using analysis::kStressCount;
using analysis::SensitivityCell;
using analysis::SensitivityTable;

namespace {

// Column heads of the text table, in two lines: "Section" over "Tension".
constexpr std::array<std::array<std::string_view, 2>, kStressCount> kHeads{{
    {"Section", "Tension"},
    {"Section", "Bending"},
    {"Section", "Total"},
    {"Tooth", "Bending"},
    {"Tooth", "Shear"},
    {"Tooth", "Crushing"},
    {"FirstPair", "Bending"},
    {"FirstPair", "Shear"},
    {"FirstPair", "Crushing"},
}};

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

std::string Pad(std::string_view text, std::size_t width, bool right) {
  const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
  return right ? fill + std::string(text) : std::string(text) + fill;
}

}  // namespace

CLI::Option* AddSensitivityOptions(CLI::App& app, SensitivityRequest& request) {
  return app.add_flag("--sensitivity", request.requested,
                      "Elasticity (ds/s)/(dx/x) of every stress to every input at the design");
}

void WriteSensitivityText(const SensitivityTable& table, char mark, std::ostream& out) {
  if (!table.nominal.Succeeded()) {
    out << "No sensitivities: the design fails: " << DesignFailureText(table) << ".\n";
    return;
  }
  out << "Elasticity of each stress to each input, (ds/s) / (dx/x): the % change of the stress\n"
         "for a 1 % change of the input. Central differences, relative step "
      << Significant(table.relativeStep, 3, mark) << ".\n\n";
  std::array<std::array<std::string, kStressCount>, kInputCount> texts;
  std::array<std::size_t, kStressCount> widths{};
  std::size_t nameWidth = 5;
  for (std::size_t s = 0; s < kStressCount; ++s) {
    widths[s] = std::max(kHeads[s][0].size(), kHeads[s][1].size());
  }
  for (std::size_t i = 0; i < kInputCount; ++i) {
    nameWidth = std::max(nameWidth, kInputFields[i].name.size() + 1);
    for (std::size_t s = 0; s < kStressCount; ++s) {
      texts[i][s] = CellText(table.cells[i][s], mark);
      widths[s] = std::max(widths[s], texts[i][s].size());
    }
  }
  for (std::size_t line = 0; line < 2; ++line) {
    out << Pad(line == 1 ? "Input" : "", nameWidth, false);
    for (std::size_t s = 0; s < kStressCount; ++s)
      out << "  " << Pad(kHeads[s][line], widths[s], true);
    out << '\n';
  }
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < kInputCount; ++i) {
    std::string name(kInputFields[i].name);
    const std::string note = RowNote(table, i, mark);
    if (!note.empty()) {
      notes.push_back(name + ": " + note);
      name += "*";
    }
    out << Pad(name, nameWidth, false);
    for (std::size_t s = 0; s < kStressCount; ++s) out << "  " << Pad(texts[i][s], widths[s], true);
    out << '\n';
  }
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (table.cells[0][s].kind == CellKind::kStressZero) {
      notes.push_back(std::string(kResultFields[s].name) +
                      " is 0 at this design: it has no relative change (-)");
    }
  }
  if (!notes.empty()) {
    out << '\n';
    for (const std::string& note : notes) out << "* " << note << '\n';
  }
}

void WriteSensitivityCsv(const SensitivityTable& table, const OutputOptions& options,
                         std::ostream& out) {
  CsvWriter writer(out);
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
      if (note.empty()) note = SensitivityCellNote(table, i, s);
    }
    writer.Cell(note);
    writer.EndRecord();
  }
}

void WriteSensitivityJson(const SensitivityTable& table, std::ostream& out) {
  nlohmann::ordered_json elasticities = nlohmann::ordered_json::object();
  nlohmann::ordered_json notes = nlohmann::ordered_json::object();
  if (!table.nominal.Succeeded()) notes["design"] = "the design fails: " + DesignFailureText(table);
  for (std::size_t i = 0; i < kInputCount; ++i) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    nlohmann::ordered_json rowNotes = nlohmann::ordered_json::object();
    for (std::size_t s = 0; s < kStressCount; ++s) {
      const SensitivityCell& cell = table.cells[i][s];
      const std::string name(kResultFields[s].name);
      row[name] = cell.HasValue() ? nlohmann::ordered_json(cell.value) : nlohmann::ordered_json();
      if (cell.kind == CellKind::kDesignFails) continue;
      if (std::string note = SensitivityCellNote(table, i, s); !note.empty()) rowNotes[name] = note;
    }
    elasticities[std::string(kInputFields[i].name)] = row;
    if (!rowNotes.empty()) notes[std::string(kInputFields[i].name)] = rowNotes;
  }
  nlohmann::ordered_json object;
  object["elasticities"] = elasticities;
  object["notes"] = notes;
  object["relative_step"] = table.relativeStep;
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int RunSensitivity(const SensitivityRequest& /*request*/,
                   const std::vector<analysis::InputAssignment>& assignments,
                   const OutputOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<RootInputs> design = StudyDesign(assignments, options.mark, err);
  if (!design) return 1;
  const SensitivityTable table = analysis::CalculateSensitivity(*design);
  switch (options.format) {
    case OutputFormat::Text: WriteSensitivityText(table, options.mark, out); break;
    case OutputFormat::Csv: WriteSensitivityCsv(table, options, out); break;
    case OutputFormat::Json: WriteSensitivityJson(table, out); break;
  }
  return 0;
}

namespace {

// --sensitivity as a study of the command line.
class SensitivityStudy : public Study {
 public:
  CLI::Option* AddOptions(CLI::App& app) override { return AddSensitivityOptions(app, request_); }
  bool Chosen() const override { return request_.requested; }
  std::string Validate(const CommonRun&) override { return {}; }
  int Run(const CommonRun& run, std::ostream& out, std::ostream& err) override {
    return RunSensitivity(request_, run.assignments, run.options, out, err);
  }

 private:
  SensitivityRequest request_;
};

}  // namespace

std::unique_ptr<Study> MakeSensitivityStudy() { return std::make_unique<SensitivityStudy>(); }

}  // namespace firtree::cli
