// The calculation report: one self-contained HTML file (inline style, no
// scripts, no outside resources) that an engineer opens, prints to PDF and
// files with the design. It shows the date, the 23 inputs as given, the root
// drawing, every step of the calculation with its formula and value, the
// nine stresses with their reserve factors where allowables were given, and, for a
// design that failed, the step and divisor where it failed and the message;
// for a design that is no fir-tree root, a box at the top naming each root
// condition it breaks, and the steps and inputs involved marked.
//
// Every value comes from the record of the one calculation that ran.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/root_conditions.h"
#include "analysis/sensitivity.h"
#include "analysis/units.h"
#include "calc/fields.h"
#include "calc/root_stresses.h"
#include "formats/design_file.h"
#include "report/png_picture.h"
#include "report/report_optimize.h"

namespace firtree::report {

// Where an input's text came from.
enum class InputSource : std::uint8_t {
  kDefault,     // its default text
  kGiven,       // the command line
  kDesignFile,  // the design file (--design)
};

struct ReportInput {
  const InputField* field;
  std::string text;  // as given, or the default text
  InputSource source = InputSource::kDefault;
};

struct ReportedFailure {
  std::string className;
  std::string message;
};

struct ReportData {
  std::string date;  // when the report was made
  // The title block: the design's title, project, part, revision and author
  // (empty ones are left out) and the design file it came from. A report with
  // none of them has no title block.
  formats::DesignHeader header;
  std::string designFile;
  char mark = '.';
  std::vector<ReportInput> inputs;  // all 23, in read order
  // The inputs as converted, when every text converted; otherwise the index
  // in `inputs` of the text that failed.
  std::optional<RootInputs> values;
  std::size_t failedInput = 0;
  std::optional<CalculationRecord> record;  // when the calculation ran
  std::optional<ReportedFailure> failure;
  // The root conditions the design breaks (judged as far as the calculation
  // got); empty for a root, whose report says nothing of them.
  std::vector<analysis::BrokenCondition> broken;
  analysis::Allowables allowable{};
  std::optional<ReportPicture> drawing;                   // the pixels of "1.bmp"
  std::string drawingNote;                                // why there is no drawing
  std::optional<analysis::SensitivityTable> sensitivity;  // of a design that ran
  std::optional<OptimizeReport> optimization;             // the design is its optimum
  // The units of the stresses' display values and the optimisation's tables
  // (--units); exact values stay the SI doubles.
  analysis::OutputUnits units{};
};

void WriteReport(const ReportData& data, std::ostream& out);

// The report's date: now in local time ("2026-12-15 06:15:24 +0000"), or the
// time SOURCE_DATE_EPOCH gives, in UTC, for reproducible reports.
std::string ReportDate();

}  // namespace firtree::report
