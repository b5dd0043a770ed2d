#include "report/report_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string_view>

#include "calc/calculation_steps.h"
#include "calc/number_text.h"
#include "formats/exact_text.h"
#include "formats/markup_text.h"
#include "report/allowable_stresses.h"
#include "report/report_sensitivity.h"

namespace firtree::report {

namespace {

const char* const kStyle = R"(
body { font-family: "DejaVu Serif", "Liberation Serif", Georgia, serif; font-size: 10.5pt;
       color: #111; margin: 24px auto; max-width: 1060px; line-height: 1.35; }
h1 { font-size: 17pt; margin: 0 0 4px; }
h2 { font-size: 13pt; margin: 22px 0 6px; border-bottom: 1px solid #888; break-after: avoid; }
p.meta { margin: 2px 0; color: #333; }
table { border-collapse: collapse; width: 100%; margin: 6px 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; vertical-align: top; text-align: left; }
th { background: #eef1f5; font-weight: bold; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
td.num, th.num { text-align: right; font-family: "DejaVu Sans Mono", "Liberation Mono", monospace;
                 font-size: 9.5pt; }
td.num { white-space: nowrap; }
td.formula { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 9pt; }
td.text { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; white-space: pre-wrap; }
td.text, td.formula, tr.failed td, p { overflow-wrap: anywhere; }
tr.failed td.num { white-space: normal; text-align: left; }
tr.stress td { background: #f7f9fc; font-weight: bold; }
tr.failed td { background: #fdecea; color: #8a1c10; }
tr.group td { background: #e4e8ee; font-weight: bold; }
.over { color: #b00000; font-weight: bold; white-space: nowrap; }
.ok { color: #1d6b2a; white-space: nowrap; }
figure { margin: 8px 0; break-inside: avoid; page-break-inside: avoid; text-align: center; }
figure img { max-width: 100%; height: auto; border: 1px solid #ccc; }
figure svg { max-width: 100%; height: auto; break-inside: avoid; }
figure:has(> svg + svg) { break-inside: auto; page-break-inside: auto; orphans: 1; widows: 1; }
figcaption { font-size: 9pt; color: #444; }
.note { background: #fff6dc; border: 1px solid #e0c060; padding: 6px 10px; }
.failure { background: #fdecea; border: 1px solid #d08070; padding: 6px 10px; }
/* The paper is the print dialog's (A4 or Letter); everything fits the narrower
   A4 at full size, and a heading stays with what follows it. */
@page { margin: 14mm 12mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 9pt; }
  th, td { padding: 2px 3px; }
  th { font-size: 8pt; }
  td.num, th.num { font-size: 7.5pt; }
  .over, .ok { white-space: normal; }
  td.formula { font-size: 7.5pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  h2 + p { break-after: avoid; page-break-after: avoid; }
}
)";

// Only the report of a design that is no root has these: a root's report
// stays as it was.
const char* const kBrokenStyle = R"(
.root-checks { background: #fdecea; border: 2px solid #b00000; padding: 6px 10px; margin: 10px 0; }
.root-checks ul { margin: 4px 0 0; padding-left: 20px; }
tr.broken td { background: #fdecea; }
span.broken { color: #b00000; font-weight: bold; white-space: nowrap; }
)";

// Whether condition names input `name`: an input condition reads the input
// itself, a relation of inputs names them in its quantity ("L1 − L").
bool NamesInput(const analysis::RootCondition& condition, std::string_view name) {
  if (condition.step != 0) return false;
  const std::string_view quantity = condition.quantity;
  auto isNameByte = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (std::size_t begin = 0; begin < quantity.size();) {
    if (!isNameByte(quantity[begin])) {
      ++begin;
      continue;
    }
    std::size_t end = begin;
    while (end < quantity.size() && isNameByte(quantity[end])) ++end;
    if (quantity.substr(begin, end - begin) == name) return true;
    begin = end;
  }
  return false;
}

// The names of the broken conditions that concern input `name`, or of step
// `step` (0: none), separated by ", "; "" when none does.
std::string BrokenNames(const ReportData& data, std::string_view name, int step) {
  std::string names;
  for (const analysis::BrokenCondition& broken : data.broken) {
    const analysis::RootCondition& condition = *broken.condition;
    if (step != 0 ? condition.step == step : NamesInput(condition, name)) {
      if (!names.empty()) names += ", ";
      names += condition.name;
    }
  }
  return names;
}

// A mark in a row of the inputs or the steps: the conditions it breaks.
std::string BrokenMark(const std::string& names) {
  return names.empty()
             ? std::string()
             : " <span class=\"broken\">(no root: " + formats::EscapeMarkup(names) + ")</span>";
}

// At the top of the report of a design that is no root: each condition it
// breaks, in its own words.
void WriteRootChecks(const ReportData& data, std::ostream& out) {
  if (data.broken.empty()) return;
  out << "<div class=\"root-checks\"><p><b class=\"over\">This design is no fir-tree "
         "root</b>: it breaks "
      << (data.broken.size() == 1 ? std::string("a root condition")
                                  : std::to_string(data.broken.size()) + " root conditions")
      << ", and the formulas describe a root only where every one holds. Its stresses are "
         "no answer for a real root. The steps and inputs involved are marked below.</p>\n<ul>\n";
  for (const analysis::BrokenCondition& broken : data.broken) {
    out << "<li><b>" << formats::EscapeMarkup(broken.condition->name)
        << "</b>: " << formats::EscapeMarkup(analysis::BrokenConditionText(broken, data.mark))
        << "</li>\n";
  }
  out << "</ul></div>\n";
}

// The report writes every exponent as the window does: "E", a sign only
// when negative, no leading zeros ("4E-5", "1.5E20"). The exact texts come
// with C's form ("4e-05", "1.5e+20") and are rewritten to it here.
std::string WindowExponent(std::string text) {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  const std::size_t digits = exponent.find_first_not_of('0');
  exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
  return text.substr(0, e) + "E" + sign + exponent;
}

// The stored double as the shortest text that reads back as it, exponent as
// the window writes it.
std::string ExactColumnText(double value) { return WindowExponent(formats::ExactText(value)); }

// The extended value of steps 15 and 21, to 21 significant digits.
std::string ExtendedText(Extended value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
  return WindowExponent(buffer);
}

// The inputs table's source column: "given" is the command line.
std::string_view SourceText(InputSource source) {
  switch (source) {
    case InputSource::kGiven: return "given";
    case InputSource::kDesignFile: return "design file";
    case InputSource::kDefault: break;
  }
  return "default";
}

// The title block of a design-review sheet, first on the page: the design's
// title, then each field that is not empty, the date and the design file.
const char* const kTitleBlockStyle = R"(
table.title-block { border: 2px solid #000; margin: 0 0 12px 0; min-width: 60%; }
table.title-block th { text-align: left; width: 9em; background: #f0f0f0; }
table.title-block td.title { font-size: 1.3em; font-weight: bold; }
)";

bool HasTitleBlock(const ReportData& data) {
  const formats::DesignHeader& header = data.header;
  return !header.title.empty() || !header.project.empty() || !header.part.empty() ||
         !header.revision.empty() || !header.author.empty() || !data.designFile.empty();
}

void WriteTitleBlock(const ReportData& data, std::ostream& out) {
  out << "<table class=\"title-block\">\n";
  auto row = [&](std::string_view name, const std::string& text, bool title = false) {
    if (text.empty()) return;
    out << "<tr><th>" << name << "</th><td" << (title ? " class=\"title\"" : "") << ">"
        << formats::EscapeMarkup(text) << "</td></tr>\n";
  };
  const formats::DesignHeader& header = data.header;
  row("Title", header.title, true);
  row("Project", header.project);
  row("Part", header.part);
  row("Revision", header.revision);
  row("Author", header.author);
  row("Date", data.date);
  row("Design file", data.designFile);
  out << "</table>\n";
}

void WriteInputs(const ReportData& data, std::ostream& out) {
  out << "<h2>Inputs</h2>\n<table>\n<thead><tr><th>No.</th><th>Name</th><th>Caption in the "
         "window</th><th>Unit</th><th>Text</th><th>Source</th><th class=\"num\">Value as "
         "converted</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < data.inputs.size(); ++i) {
    const ReportInput& input = data.inputs[i];
    const bool failed = !data.values && i == data.failedInput;
    const std::string broken = BrokenNames(data, input.field->name, 0);
    out << "<tr"
        << (failed            ? " class=\"failed\""
            : !broken.empty() ? " class=\"broken\""
                              : "")
        << "><td>" << i + 1 << "</td><td>" << formats::EscapeMarkup(input.field->name)
        << "</td><td>" << formats::EscapeMarkup(input.field->caption) << "</td><td>"
        << formats::EscapeMarkup(input.field->unit) << "</td><td class=\"text\">"
        << formats::EscapeMarkup(input.text) << "</td><td>" << SourceText(input.source)
        << BrokenMark(broken) << "</td><td class=\"num\">";
    if (data.values) {
      out << formats::EscapeMarkup(ExactColumnText((*data.values).*input.field->member));
    } else if (failed && data.failure) {
      out << formats::EscapeMarkup(data.failure->message);
    } else if (i > data.failedInput) {
      out << "not converted";
    } else {
      out << "converted";
    }
    out << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

void WriteDrawing(const ReportData& data, std::ostream& out) {
  out << "<h2>Root drawing</h2>\n";
  std::string png;
  std::string note = data.drawingNote;
  if (data.drawing) {
    try {
      png = EncodePng(*data.drawing, PrintScale(*data.drawing));
    } catch (const std::exception& failure) {
      note = std::string("The drawing 1.bmp could not be embedded: ") + failure.what() + ".";
    }
  }
  if (!png.empty()) {
    // Shown at the picture's own size; its PNG holds PrintScale pixels for each.
    out << "<figure><img alt=\"Drawing of the fir-tree root (1.bmp)\" width=\""
        << data.drawing->width << "\" height=\"" << data.drawing->height
        << "\" src=\"data:image/png;base64," << formats::Base64(png)
        << "\"><figcaption>The fir-tree root and its dimensions (1.bmp)</figcaption></figure>\n";
  } else {
    out << "<p class=\"note\">" << formats::EscapeMarkup(note) << "</p>\n";
  }
}

// One step's row: its value as displayed and exactly, or, for the step that
// failed, the failure.
void WriteStepRow(const ReportData& data, int n, std::ostream& out) {
  const CalculationRecord& record = *data.record;
  const CalculationStep& step = kCalculationStepTable[static_cast<std::size_t>(n - 1)];
  const bool failedHere = data.failure && n == record.completedSteps + 1;
  const std::string broken = BrokenNames(data, {}, n);
  out << "<tr"
      << (failedHere        ? " class=\"failed\""
          : !broken.empty() ? " class=\"broken\""
          : step.stress     ? " class=\"stress\""
                            : "")
      << "><td>" << n << "</td><td>" << formats::EscapeMarkup(step.quantity)
      << "</td><td class=\"formula\">" << formats::EscapeMarkup(step.formula) << BrokenMark(broken)
      << "</td><td>" << formats::EscapeMarkup(step.unit) << "</td>";
  if (failedHere) {
    out << "<td class=\"num\" colspan=\"2\">failed: "
        << formats::EscapeMarkup(data.failure->message) << "</td></tr>\n";
    return;
  }
  const Extended value = record.Value(n);
  out << "<td class=\"num\">"
      << formats::EscapeMarkup(FormatResultValue(static_cast<double>(value), data.mark))
      << "</td><td class=\"num\">"
      << formats::EscapeMarkup(step.extended ? ExtendedText(value)
                                             : ExactColumnText(static_cast<double>(value)))
      << "</td></tr>\n";
}

// Under the steps of a design that failed: the step, its divisor (or the
// overflow) and the steps that did not run.
void WriteStepFailure(const ReportData& data, std::ostream& out) {
  const CalculationStep& step =
      kCalculationStepTable[static_cast<std::size_t>(data.record->completedSteps)];
  out << "<p class=\"failure\">The calculation failed at <b>step " << step.number << "</b>, "
      << formats::EscapeMarkup(step.quantity) << " = " << formats::EscapeMarkup(step.formula)
      << ": <b>" << formats::EscapeMarkup(data.failure->message) << "</b> ("
      << formats::EscapeMarkup(data.failure->className) << ").";
  if (!step.divisor.empty() && data.failure->className != "EOverflow") {
    out << " The divisor <b>" << formats::EscapeMarkup(step.divisor) << "</b> is zero.";
  } else if (data.failure->className == "EOverflow") {
    out << " The step's value lies beyond the range of a double.";
  }
  const int next = step.number + 1;
  if (next == kCalculationSteps) {
    out << " Step " << next << " did not run; no stress is a result of this design.";
  } else if (next < kCalculationSteps) {
    out << " Steps " << next << " to " << kCalculationSteps
        << " did not run; no stress is a result of this design.";
  }
  out << "</p>\n";
}

void WriteSteps(const ReportData& data, std::ostream& out) {
  out << "<h2>Calculation, step by step</h2>\n";
  if (!data.record) {
    out << "<p class=\"failure\">The calculation did not start: the text of input <b>"
        << formats::EscapeMarkup(data.inputs[data.failedInput].field->name) << "</b> (input "
        << data.failedInput + 1 << ") could not be converted: <b>"
        << formats::EscapeMarkup(data.failure ? data.failure->message : "") << "</b> ("
        << formats::EscapeMarkup(data.failure ? data.failure->className : "") << ").</p>\n";
    return;
  }
  out << "<p>Every formula is evaluated in 80-bit extended precision; each step's result is "
         "stored as a double, except steps 15 and 21, which stay extended. π is the extended "
         "value nearest to π. <i>Display</i> is the result as the window shows it (15 "
         "significant digits, decimal mark as used); <i>exact</i> is the stored double as the "
         "shortest text that reads back as the same double (mark \".\"), or for the extended "
         "steps 21 significant digits. Both columns write exponents as the window does: "
         "4E-5 is 4 × 10<sup>−5</sup>.</p>\n"
      << "<table>\n<thead><tr><th>Step</th><th>Quantity</th><th>Formula</th><th>Unit</th>"
         "<th class=\"num\">Display</th><th class=\"num\">Exact</th></tr></thead>\n<tbody>\n";
  const int completed = data.record->completedSteps;
  for (int n = 1; n <= (data.failure ? completed + 1 : completed); ++n) WriteStepRow(data, n, out);
  out << "</tbody>\n</table>\n";
  if (data.failure) WriteStepFailure(data, out);
}

void WriteResults(const ReportData& data, std::ostream& out) {
  out << "<h2>Stresses</h2>\n";
  if (!data.record || data.failure) {
    out << "<p class=\"failure\">No stresses: the design failed ("
        << formats::EscapeMarkup(data.failure ? data.failure->message : "") << ").</p>\n";
    return;
  }
  const bool anyAllowable = analysis::AnyAllowable(data.allowable);
  const bool root = data.broken.empty();
  // Display values in the stresses' unit of --units; exact values in Pa.
  const std::string unit = formats::EscapeMarkup(data.units.UnitText(Quantity::kStress));
  const int power = data.units.PowerOfTen(Quantity::kStress);
  out << "<table>\n<thead><tr><th>Stress</th><th>Caption in the window</th>"
         "<th class=\"num\">Display, "
      << unit << "</th><th class=\"num\">Exact, Pa</th>";
  if (anyAllowable) {
    out << "<th class=\"num\">Allowable, " << unit
        << "</th><th class=\"num\">Reserve factor</th><th>Check</th>";
  }
  out << "</tr></thead>\n<tbody>\n";
  static constexpr const char* kGroups[] = {"Section I-I", "Tooth", "First pair of teeth"};
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    if (i % 3 == 0) {
      out << "<tr class=\"group\"><td colspan=\"" << (anyAllowable ? 7 : 4) << "\">"
          << kGroups[i / 3] << "</td></tr>\n";
    }
    const ResultField& field = kResultFields[i];
    const double value = data.record->stresses.*field.member;
    out << "<tr><td>" << formats::EscapeMarkup(field.name) << "</td><td>"
        << formats::EscapeMarkup(field.caption) << "</td><td class=\"num\">"
        << formats::EscapeMarkup(FormatResultValue(value, data.mark, power))
        << "</td><td class=\"num\">" << formats::EscapeMarkup(ExactColumnText(value)) << "</td>";
    if (anyAllowable) {
      if (data.allowable[i]) {
        const analysis::AllowableCheck check =
            analysis::CheckAllowable(value, *data.allowable[i], root);
        out << "<td class=\"num\">"
            << formats::EscapeMarkup(FormatResultValue(check.allowable, data.mark, power))
            << "</td><td class=\"num\">"
            << formats::EscapeMarkup(ReserveFactorText(check.reserveFactor, data.mark))
            << "</td><td class=\"" << (check.over ? "over\">OVER allowable" : "ok\">within")
            << "</td>";
      } else {
        out << "<td class=\"num\"></td><td class=\"num\"></td><td></td>";
      }
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";
  if (anyAllowable) {
    out << "<p>Reserve factor = allowable / stress, below 1 is over; a design that is no "
           "root has none. A stress is over its allowable when it is greater than the "
           "allowable or negative; equal is within. Allowables are the user's, given "
           "with "
           "--allow.</p>\n";
  }
}

}  // namespace

std::string ReportDate() {
  char buffer[64];
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0') {
      const std::time_t when = static_cast<std::time_t>(seconds);
      std::tm utc{};
      if (gmtime_r(&when, &utc) != nullptr &&
          std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &utc) > 0) {
        return buffer;
      }
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S %z", &local);
  return buffer;
}

void WriteReport(const ReportData& data, std::ostream& out) {
  const bool failed = data.failure.has_value();
  // The stresses over their allowables, named in the headline.
  std::string over;
  if (!failed && data.record) {
    for (std::size_t i = 0; i < kResultFields.size(); ++i) {
      if (data.allowable[i] &&
          analysis::IsOver(data.record->stresses.*kResultFields[i].member, *data.allowable[i])) {
        over += (over.empty() ? "" : ", ") + std::string(kResultFields[i].name);
      }
    }
  }
  const std::string outcome =
      failed ? "<b class=\"over\">the design failed</b>: " +
                   formats::EscapeMarkup(data.failure->message)
      : over.empty()
          ? std::string("<b class=\"ok\">all 34 steps completed</b>") +
                (analysis::AnyAllowable(data.allowable) ? "; every stress within its allowable"
                                                        : "")
          : "all 34 steps completed; <b class=\"over\">over the allowable: " +
                formats::EscapeMarkup(over) + "</b>";
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Fir-tree root strength check</title>\n<style>" << kStyle << "</style>\n";
  if (!data.broken.empty()) out << "<style>" << kBrokenStyle << "</style>\n";
  const bool titleBlock = HasTitleBlock(data);
  if (titleBlock) out << "<style>" << kTitleBlockStyle << "</style>\n";
  out << "</head>\n<body>\n";
  if (titleBlock) WriteTitleBlock(data, out);
  out << "<h1>Fir-tree root strength check</h1>\n"
      << "<p class=\"meta\">Calculation report of firtree-calc, made "
      << formats::EscapeMarkup(data.date)
      << ".</p>\n<p class=\"meta\">Decimal mark of the input texts and display values: "
         "<b>&#8220;"
      << formats::EscapeMarkup(std::string(1, data.mark)) << "&#8221;</b>. "
      << (data.units.PowerOfTen(Quantity::kStress) == 0
              ? std::string("Stresses in pascals (Pa).")
              : "Stresses displayed in " +
                    formats::EscapeMarkup(data.units.UnitText(Quantity::kStress)) +
                    ", their exact values in pascals (Pa).")
      << "</p>\n"
      << "<p class=\"meta\">Outcome: " << outcome << ".</p>\n";
  WriteRootChecks(data, out);
  WriteInputs(data, out);
  WriteDrawing(data, out);
  WriteSteps(data, out);
  WriteResults(data, out);
  if (data.sensitivity) WriteSensitivitySection(*data.sensitivity, data.allowable, data.mark, out);
  if (data.optimization) WriteOptimizeSection(*data.optimization, data.mark, out, data.units);
  out << "</body>\n</html>\n";
}

}  // namespace firtree::report
