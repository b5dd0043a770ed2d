#include "cli/tolerance_command.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include <CLI/CLI.hpp>

#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/argument_check.h"
#include "cli/exit_status.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/study_csv.h"
#include "cli/study_json.h"
#include "cli/whole_file.h"
#include "formats/csv_writer.h"
#include "formats/visible_text.h"
#include "report/tolerance_chart.h"

namespace firtree::cli {

using formats::CountText;
using formats::Pad;
using formats::Significant;
using report::WriteToleranceChart;

using analysis::Corner;
using analysis::kStressCount;
using analysis::StressDistribution;

namespace {

using analysis::kQuantileHeads;
using analysis::kQuantileNames;

// The corner's inputs for people: "e1=0.01002 Gap=0.0004".
std::string CornerText(const analysis::ToleranceRun& run, Corner corner,
                       const OutputOptions& options, std::string_view separator) {
  std::string text;
  const auto& tolerances = run.settings.tolerances;
  const std::vector<double> values = analysis::CornerValues(run.design, tolerances, corner);
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    if (k > 0) text += separator;
    const InputField& field = kInputFields[tolerances[k].input];
    const Unit* unit = options.units.Chosen(field.quantity);
    text += std::string(field.name) + "=" + DisplayText(values[k], field.quantity, options) +
            std::string(unit ? unit->text : std::string_view());
  }
  return text;
}

// The corner as signs in the order of the tolerances: "+-".
std::string CornerSigns(const analysis::ToleranceRun& study, Corner corner) {
  std::string text;
  for (std::size_t k = 0; k < study.settings.tolerances.size(); ++k) {
    text += (corner >> k) & 1U ? '+' : '-';
  }
  return text;
}

std::string Percent(double p, char mark) { return Significant(100 * p, 3, mark) + " %"; }

}  // namespace

namespace {

// The toleranced inputs, each with its value and half-width, and whether the
// nominal design runs.
void WriteToleranceInputs(const analysis::ToleranceRun& study, const OutputOptions& options,
                          std::ostream& out) {
  const char mark = options.mark;
  const auto& tolerances = study.settings.tolerances;
  out << "Tolerance study of " << CountText(static_cast<long>(tolerances.size()), "input") << ":\n";
  std::size_t nameWidth = 0;
  for (const auto& t : tolerances)
    nameWidth = std::max(nameWidth, kInputFields[t.input].name.size());
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    const InputField& field = kInputFields[tolerances[k].input];
    const Unit* unit = options.units.Chosen(field.quantity);
    const std::string_view unitText = unit ? unit->text : field.unit;
    out << "  " << Pad(field.name, nameWidth, false) << "  "
        << DisplayText(analysis::InputOf(study.design, tolerances[k].input), field.quantity,
                       options)
        << " \u00b1 " << DisplayText(tolerances[k].halfWidth, field.quantity, options)
        << (unitText.empty() ? "" : " ") << unitText;
    const analysis::GivenWidth& given = tolerances[k].given;
    if (!given.number && given.text.ends_with('%')) out << " (" << given.text << ")";
    out << '\n';
  }
  const analysis::ToleranceResult& result = study.result;
  if (!result.nominal.Succeeded()) {
    out << "The nominal design fails: "
        << analysis::CalculationFailureText(result.nominal.failure, result.nominal.failedStep)
        << ".\n";
  }
  if (result.nominalBroken != 0) {
    out << "The nominal design is no fir-tree root:";
    for (const analysis::BrokenCondition& broken :
         analysis::CheckDesign(study.design, CalculationMode()).broken) {
      out << "\n  " << analysis::BrokenConditionText(broken, mark);
    }
    out << '\n';
  }
}

// "; 3 designs are no root (tooth-taper 3)", or nothing when every design is one.
std::string NonRootText(const analysis::NonRoots& nonRoots) {
  if (nonRoots.designs == 0) return {};
  return "; " + CountText(nonRoots.designs, "design") + (nonRoots.designs == 1 ? " is" : " are") +
         " no root and left out (" + analysis::NonRootConditionsText(nonRoots) + ")";
}

// How the corners were run, how many failed, and how a corner is written.
void WriteCornerSummary(const analysis::ToleranceRun& study, const OutputOptions& options,
                        std::ostream& out) {
  const auto& tolerances = study.settings.tolerances;
  const analysis::CornerResult& corners = study.result.corners;
  out << "\nWorst case by the corner method: ";
  if (corners.exhaustive) {
    out << "all " << CountText(corners.designs, "corner") << " run";
  } else {
    out << "more than " << analysis::kMaxCornerInputs
        << " toleranced inputs: each input was moved alone to both ends, and for each stress "
           "the two corners run that put every input at the end that raises or lowers it ("
        << CountText(corners.designs, "design")
        << " run; exact where each stress is monotonic in "
           "every input)";
  }
  out << "; " << CountText(corners.failed, "design") << " failed";
  if (corners.failed > 0) {
    out << " (first: " << FailureKindMessage(corners.firstFailure);
    if (corners.exhaustive)
      out << " at " << CornerText(study, corners.firstFailedCorner, options, " ");
    out << ")";
  }
  out << NonRootText(corners.nonRoots);
  out << ".\nCorners are written as the signs of the inputs in the order ";
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    out << (k > 0 ? " " : "") << kInputFields[tolerances[k].input].name;
  }
  out << ".\n";
}

// The Monte Carlo run: samples, distribution, seed and failures by kind.
void WriteMonteCarloSummary(const analysis::ToleranceRun& study, std::ostream& out) {
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  if (!mc) return;
  out << "Monte Carlo: " << CountText(mc->samples, "sample") << ", "
      << analysis::DistributionDescription(study.settings.distribution) << ", seed "
      << study.settings.seed << "; " << CountText(mc->failed, "design") << " failed";
  for (std::size_t f = 1; f < mc->failedBy.size(); ++f) {
    if (mc->failedBy[f] > 0) {
      out << " (" << mc->failedBy[f] << " " << FailureKindMessage(static_cast<FailureKind>(f))
          << ")";
    }
  }
  out << NonRootText(mc->nonRoots) << ".\n";
}

std::vector<std::string> ToleranceTableHead(const analysis::ToleranceRun& study) {
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  std::vector<std::string> head{"Stress", "Nominal", "Corner low", "at", "Corner high", "at"};
  if (mc && mc->stresses) {
    head.insert(head.end(),
                {"MC min", std::string(kQuantileHeads[0]), std::string(kQuantileHeads[1]),
                 std::string(kQuantileHeads[2]), "MC max"});
    if (analysis::AnyAllowable(study.settings.allowable))
      head.insert(head.end(), {"Allowable", "P(over)", "95 % CI"});
  }
  return head;
}

// The row of stress s: nominal, corner extremes, and the Monte Carlo figures.
std::vector<std::string> ToleranceTableRow(const analysis::ToleranceRun& study, std::size_t s,
                                           const OutputOptions& options) {
  const char mark = options.mark;
  const analysis::ToleranceResult& result = study.result;
  const analysis::CornerResult& corners = result.corners;
  std::vector<std::string> row{std::string(kResultFields[s].name)};
  row.push_back(result.nominal.Succeeded()
                    ? TableStressText(analysis::StressOf(result.nominal.stresses, s), options)
                    : "fails");
  if (corners.found[s] && corners.lowest[s].value == corners.highest[s].value) {
    // The same at every corner run.
    const std::string v = TableStressText(corners.lowest[s].value, options);
    row.insert(row.end(), {v, "all", v, "all"});
  } else if (corners.found[s]) {
    row.insert(row.end(), {TableStressText(corners.lowest[s].value, options),
                           CornerSigns(study, corners.lowest[s].corner),
                           TableStressText(corners.highest[s].value, options),
                           CornerSigns(study, corners.highest[s].corner)});
  } else {
    row.insert(row.end(), {"fails", "", "fails", ""});
  }
  const std::optional<analysis::MonteCarloResult>& mc = result.monteCarlo;
  if (!mc || !mc->stresses) return row;
  const StressDistribution& d = (*mc->stresses)[s];
  row.push_back(TableStressText(d.minimum, options));
  for (const double q : d.quantiles) row.push_back(TableStressText(q, options));
  row.push_back(TableStressText(d.maximum, options));
  if (!analysis::AnyAllowable(study.settings.allowable)) return row;
  if (d.exceedance) {
    row.push_back(TableStressText(*study.settings.allowable[s], options));
    row.push_back(Percent(d.exceedance->probability, mark));
    row.push_back(Percent(d.exceedance->low, mark) + " to " + Percent(d.exceedance->high, mark));
  } else {
    row.insert(row.end(), {"", "", ""});
  }
  return row;
}

// Columns padded to their widest cell; figures right-aligned, names and the
// corners' signs ("at") left-aligned.
void WriteAlignedTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  const std::vector<std::string>& head = rows.front();
  std::vector<std::size_t> widths(head.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      line += Pad(row[c], widths[c], c > 0 && head[c] != "at");
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace

void WriteToleranceText(const analysis::ToleranceRun& study, const OutputOptions& options,
                        std::ostream& out) {
  WriteToleranceInputs(study, options, out);
  WriteCornerSummary(study, options, out);
  WriteMonteCarloSummary(study, out);
  out << "\nStresses in " << TableStressUnit(options) << ".\n";
  std::vector<std::vector<std::string>> rows{ToleranceTableHead(study)};
  for (std::size_t s = 0; s < kStressCount; ++s)
    rows.push_back(ToleranceTableRow(study, s, options));
  WriteAlignedTable(rows, out);
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  if (mc && !mc->stresses) {
    out << (mc->nonRoots.designs > 0 ? "No sample is a root that calculates: no distribution.\n"
                                     : "Every sample failed: no distribution.\n");
  }
}

void WriteToleranceCsv(const analysis::ToleranceRun& study, const OutputOptions& options,
                       std::ostream& out) {
  WriteStudyCsv(analysis::ToleranceRows(study.design, study.settings, study.result), options, out);
}

namespace {

// Reads --samples N into settings (its range is checked by the study's
// validation); returns the usage problem of a text that is no whole number,
// or "".
std::string ReadSamples(const std::string& samples, analysis::ToleranceSettings& settings) {
  if (samples.empty()) return {};
  long long count = 0;
  const auto [end, error] = std::from_chars(samples.data(), samples.data() + samples.size(), count);
  if (error != std::errc() || end != samples.data() + samples.size()) {
    return "--samples takes a whole number from " +
           analysis::WholeNumberText(analysis::kMinSamples) + " to " +
           analysis::WholeNumberText(analysis::kMaxSamples) + ", got \"" +
           formats::VisibleText(samples) + "\"";
  }
  settings.samples = static_cast<long>(count);
  return {};
}

// Writes the chart to path; false when it cannot be written.
bool WriteChartFile(const analysis::ToleranceRun& run, const OutputOptions& options,
                    const std::string& path, std::ostream& err) {
  const std::string problem = WriteWholeFile(path, [&](std::ostream& file) {
    WriteToleranceChart(run, options.mark, file, report::ChartUnitsOf(options.units));
  });
  if (problem.empty()) return true;
  WriteMessage(err, path + ": the chart cannot be written: " + problem);
  return false;
}

// --tolerance NAME=TOL ... [--plot FILE.svg]: the command line's face of
// analysis/tolerance.h.
class ToleranceCommand : public StudyCommand {
 public:
  CLI::Option* AddOptions(CLI::App& app) override;
  bool Chosen() const override { return !tolerances_.empty(); }
  bool TakesPlot() const override { return true; }
  bool TakesSeed() const override { return true; }
  std::string Validate(const CommonRun& common) override;
  int Run(const CommonRun& common, std::ostream& out, std::ostream& err) override;

 private:
  // Reads the NAME=TOL arguments at the design; returns the usage problem, or "".
  std::string ReadTolerances(char mark);

  std::vector<std::string> tolerances_;  // NAME=TOL as given
  std::string samples_;                  // empty: the default
  std::string distribution_;
  analysis::TextDesign design_;
  analysis::ToleranceRun run_;
};

CLI::Option* ToleranceCommand::AddOptions(CLI::App& app) {
  CLI::Option* tolerance =
      app.add_option("--tolerance", tolerances_,
                     "Tolerance study: NAME within +-TOL (in its unit, or TOL% of its value); "
                     "repeat for more inputs")
          ->type_name("NAME=TOL")
          ->allow_extra_args(false)
          ->check(HouseCheck("--tolerance", [](const std::string& text) {
            const InputField* field = nullptr;
            std::string_view rest;
            return SplitInputArgument(text, "NAME=TOL", &field, &rest);
          }));
  app.add_option("--samples", samples_,
                 "Monte Carlo samples of the tolerance study, " +
                     analysis::WholeNumberText(analysis::kMinSamples) + " to " +
                     analysis::WholeNumberText(analysis::kMaxSamples) +
                     " (0: the corners alone; default " +
                     analysis::WholeNumberText(analysis::kDefaultSamples) + ")")
      ->type_name("N")
      ->needs(tolerance);
  const std::vector<std::string> names(analysis::kDistributionNames.begin(),
                                       analysis::kDistributionNames.end());
  app.add_option("--distribution", distribution_,
                 "Distribution within each tolerance: uniform (default) or normal (TOL is 3 "
                 "standard deviations, cut there)")
      ->type_name("uniform|normal")
      ->check(ChoiceCheck("--distribution", names))
      ->needs(tolerance);
  return tolerance;
}

std::string ToleranceCommand::ReadTolerances(char mark) {
  for (const std::string& argument : tolerances_) {
    const InputField* field = nullptr;
    std::string_view text;
    if (std::string problem = SplitInputArgument(argument, "NAME=TOL", &field, &text);
        !problem.empty()) {
      return problem;
    }
    try {
      run_.settings.tolerances.push_back(analysis::ToleranceOf(
          IndexOf(*field), {std::nullopt, std::string(text)}, run_.design, mark));
    } catch (const Exception& failure) {
      return "--tolerance " + formats::VisibleText(argument) + ": " +
             formats::VisibleText(failure.Message());
    } catch (const analysis::SettingsError& error) {
      return UsageProblem(error, {"--tolerance", "", {argument}});
    }
  }
  return {};
}

std::string ToleranceCommand::Validate(const CommonRun& common) {
  analysis::ToleranceSettings& settings = run_.settings;
  settings.allowable = common.options.allowable;
  settings.jobs = common.options.jobs;
  settings.seed = common.seed.value_or(analysis::kDefaultSeed);
  if (std::string problem = ReadSamples(samples_, settings); !problem.empty()) return problem;
  if (!distribution_.empty()) settings.distribution = analysis::DistributionOf(distribution_);
  design_ = StudyDesign(common.assignments, common.options.mark);
  // A design whose text is no number fails when it runs; its tolerances in
  // percent cannot be read without it.
  if (!design_.Converted()) return {};
  run_.design = design_.inputs;
  if (std::string problem = ReadTolerances(common.options.mark); !problem.empty()) return problem;
  try {
    analysis::ValidateToleranceSettings(settings, run_.design);
  } catch (const analysis::SettingsError& error) {
    return UsageProblem(error, {"--tolerance", "", tolerances_});
  }
  return {};
}

int ToleranceCommand::Run(const CommonRun& common, std::ostream& out, std::ostream& err) {
  if (!design_.Converted()) return ReportTextFailure(*design_.failure, err);
  run_.result = analysis::CalculateTolerance(run_.design, run_.settings);
  switch (common.options.format) {
    case OutputFormat::Text: WriteToleranceText(run_, common.options, out); break;
    case OutputFormat::Csv: WriteToleranceCsv(run_, common.options, out); break;
    case OutputFormat::Json:
      WriteStudyJson(
          analysis::ToleranceOutput(run_.design, run_.settings, run_.result, common.options.mark),
          common.options, out);
      break;
  }
  if (common.plotPath && !WriteChartFile(run_, common.options, *common.plotPath, err)) {
    return kUsageError;
  }
  return analysis::AnyRootFigures(run_.result) ? kSuccess : kNoAnswer;
}

}  // namespace

std::unique_ptr<StudyCommand> MakeToleranceCommand() {
  return std::make_unique<ToleranceCommand>();
}

}  // namespace firtree::cli
