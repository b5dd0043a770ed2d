#include "cli/tolerance_command.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/errors.h"
#include "calc/number_text.h"
#include "cli/message.h"
#include "cli/result_text.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/whole_file.h"
#include "formats/csv_writer.h"
#include "report/tolerance_chart.h"

namespace firtree::cli {

using analysis::Corner;
using analysis::kStressCount;
using analysis::StressDistribution;

namespace {

constexpr std::array<std::string_view, 3> kQuantileNames{"q0.135", "median", "q99.865"};
constexpr std::array<std::string_view, 3> kQuantileHeads{"0.135 %", "Median", "99.865 %"};

std::string MegaPascals(double pascals, char mark) { return Significant(pascals / 1e6, 6, mark); }

// The corner's inputs for people: "e1=0.01002 Gap=0.0004".
std::string CornerValues(const analysis::ToleranceStudy& study, Corner corner, char mark,
                         std::string_view separator) {
  std::string text;
  const auto& tolerances = study.settings.tolerances;
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    const double x = analysis::InputOf(study.design, tolerances[k].input);
    const double w = tolerances[k].halfWidth;
    if (k > 0) text += separator;
    text += std::string(kInputFields[tolerances[k].input].name) + "=" +
            FormatResultValue((corner >> k) & 1U ? x + w : x - w, mark);
  }
  return text;
}

// The corner as signs in the order of the tolerances: "+-".
std::string CornerSigns(const analysis::ToleranceStudy& study, Corner corner) {
  std::string text;
  for (std::size_t k = 0; k < study.settings.tolerances.size(); ++k) {
    text += (corner >> k) & 1U ? '+' : '-';
  }
  return text;
}

std::string Percent(double p, char mark) { return Significant(100 * p, 3, mark) + " %"; }

std::string Pad(std::string_view text, std::size_t width, bool right) {
  const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
  return right ? fill + std::string(text) : std::string(text) + fill;
}

std::string ParseSettings(const ToleranceRequest& request, const RootInputs& design, char mark,
                          analysis::ToleranceStudy& study) {
  analysis::ToleranceSettings& settings = study.settings;
  for (const std::string& argument : request.tolerances) {
    const InputField* field = nullptr;
    std::string_view text;
    if (std::string problem = SplitInputArgument(argument, "NAME=TOL", &field, &text);
        !problem.empty()) {
      return problem;
    }
    const std::size_t input = IndexOf(*field);
    for (const analysis::InputTolerance& earlier : settings.tolerances) {
      if (earlier.input == input) {
        return "input \"" + std::string(field->name) + "\" is toleranced more than once";
      }
    }
    const bool percent = !text.empty() && text.back() == '%';
    const std::string_view number = percent ? text.substr(0, text.size() - 1) : text;
    long double value = 0;
    try {
      value = ParseInputValue(number, mark);
    } catch (const Exception& failure) {
      return "--tolerance " + argument + ": " + failure.Message();
    }
    if (value < 0) {
      return "--tolerance " + argument + ": a tolerance is a half-width without sign, 0 or more";
    }
    const double x = analysis::InputOf(design, input);
    const long double width =
        percent ? std::fabs(static_cast<long double>(x)) * value / 100 : value;
    const double halfWidth = static_cast<double>(width);
    if (!std::isfinite(halfWidth) || !std::isfinite(x + halfWidth) ||
        !std::isfinite(x - halfWidth)) {
      return "--tolerance " + argument + ": takes " + std::string(field->name) +
             " beyond the range of a double";
    }
    settings.tolerances.push_back({input, halfWidth});
    study.widthTexts.emplace_back(text);
  }
  if (!request.samples.empty()) {
    long samples = 0;
    const auto [end, error] = std::from_chars(
        request.samples.data(), request.samples.data() + request.samples.size(), samples);
    if (error != std::errc() || end != request.samples.data() + request.samples.size() ||
        samples < 1 || samples > analysis::kMaxSamples) {
      return "--samples takes a whole number from 1 to " + std::to_string(analysis::kMaxSamples) +
             ", got \"" + request.samples + "\"";
    }
    settings.samples = samples;
  }
  if (!request.seed.empty()) {
    const auto [end, error] = std::from_chars(
        request.seed.data(), request.seed.data() + request.seed.size(), settings.seed);
    if (error != std::errc() || end != request.seed.data() + request.seed.size()) {
      return "--seed takes a whole number from 0 to 18446744073709551615, got \"" + request.seed +
             "\"";
    }
  }
  settings.distribution = request.distribution == "normal" ? analysis::Distribution::kNormal
                                                           : analysis::Distribution::kUniform;
  return {};
}

std::string DistributionName(const analysis::ToleranceSettings& settings) {
  return settings.distribution == analysis::Distribution::kNormal
             ? "normal (the tolerance is 3 standard deviations, cut there)"
             : "uniform";
}

}  // namespace

std::string CheckToleranceSyntax(std::string_view argument) {
  const InputField* field = nullptr;
  std::string_view rest;
  return SplitInputArgument(argument, "NAME=TOL", &field, &rest);
}

CLI::Option* AddToleranceOptions(CLI::App& app, ToleranceRequest& request) {
  CLI::Option* tolerance =
      app.add_option("--tolerance", request.tolerances,
                     "Tolerance study: NAME within +-TOL (in its unit, or TOL% of its value); "
                     "repeat for more inputs")
          ->type_name("NAME=TOL")
          ->allow_extra_args(false)
          ->check(CLI::Validator([](std::string& text) { return CheckToleranceSyntax(text); }, "",
                                 "Tolerance"));
  app.add_option("--samples", request.samples,
                 "Monte Carlo samples of the tolerance study (1 to " +
                     std::to_string(analysis::kMaxSamples) + ", default " +
                     std::to_string(analysis::kDefaultSamples) + ")")
      ->type_name("N")
      ->needs(tolerance);
  app.add_option("--seed", request.seed, "Seed of the tolerance study's samples (default 1)")
      ->type_name("S")
      ->needs(tolerance);
  app.add_option("--distribution", request.distribution,
                 "Distribution within each tolerance: uniform (default) or normal (TOL is 3 "
                 "standard deviations, cut there)")
      ->type_name("uniform|normal")
      ->check(CLI::IsMember({"uniform", "normal"}).description(""))
      ->needs(tolerance);
  return tolerance;
}

namespace {

// The toleranced inputs, each with its value and half-width, and whether the
// nominal design runs.
void WriteToleranceInputs(const analysis::ToleranceStudy& study, char mark, std::ostream& out) {
  const auto& tolerances = study.settings.tolerances;
  out << "Tolerance study of " << Count(static_cast<long>(tolerances.size()), "input") << ":\n";
  std::size_t nameWidth = 0;
  for (const auto& t : tolerances)
    nameWidth = std::max(nameWidth, kInputFields[t.input].name.size());
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    const InputField& field = kInputFields[tolerances[k].input];
    out << "  " << Pad(field.name, nameWidth, false) << "  "
        << FormatResultValue(analysis::InputOf(study.design, tolerances[k].input), mark)
        << " \u00b1 " << FormatResultValue(tolerances[k].halfWidth, mark)
        << (field.unit.empty() ? "" : " ") << field.unit;
    if (study.widthTexts[k].ends_with('%')) out << " (" << study.widthTexts[k] << ")";
    out << '\n';
  }
  const analysis::ToleranceResult& result = study.result;
  if (!result.nominal.Succeeded()) {
    out << "The nominal design fails: "
        << FailureText(result.nominal.failure, result.nominal.failedStep) << ".\n";
  }
}

// How the corners were run, how many failed, and how a corner is written.
void WriteCornerSummary(const analysis::ToleranceStudy& study, char mark, std::ostream& out) {
  const auto& tolerances = study.settings.tolerances;
  const analysis::CornerResult& corners = study.result.corners;
  out << "\nWorst case by the corner method: ";
  if (corners.exhaustive) {
    out << "all " << Count(corners.designs, "corner") << " run";
  } else {
    out << "more than " << analysis::kMaxCornerInputs
        << " toleranced inputs: each input was moved alone to both ends, and for each stress "
           "the two corners run that put every input at the end that raises or lowers it ("
        << Count(corners.designs, "design")
        << " run; exact where each stress is monotonic in "
           "every input)";
  }
  out << "; " << Count(corners.failed, "design") << " failed";
  if (corners.failed > 0) {
    out << " (first: " << analysis::CalculationFailureMessage(corners.firstFailure);
    if (corners.exhaustive)
      out << " at " << CornerValues(study, corners.firstFailedCorner, mark, " ");
    out << ")";
  }
  out << ".\nCorners are written as the signs of the inputs in the order ";
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    out << (k > 0 ? " " : "") << kInputFields[tolerances[k].input].name;
  }
  out << ".\n";
}

// The Monte Carlo run: samples, distribution, seed and failures by kind.
void WriteMonteCarloSummary(const analysis::ToleranceStudy& study, std::ostream& out) {
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  if (!mc) return;
  out << "Monte Carlo: " << Count(mc->samples, "sample") << ", " << DistributionName(study.settings)
      << ", seed " << study.settings.seed << "; " << Count(mc->failed, "design") << " failed";
  for (std::size_t f = 1; f < mc->failedBy.size(); ++f) {
    if (mc->failedBy[f] > 0) {
      out << " (" << mc->failedBy[f] << " "
          << analysis::CalculationFailureMessage(static_cast<analysis::Failure>(f)) << ")";
    }
  }
  out << ".\n";
}

bool AnyAllowableOf(const analysis::ToleranceStudy& study) {
  for (const auto& a : study.settings.allowable) {
    if (a.has_value()) return true;
  }
  return false;
}

std::vector<std::string> ToleranceTableHead(const analysis::ToleranceStudy& study) {
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  std::vector<std::string> head{"Stress", "Nominal", "Corner low", "at", "Corner high", "at"};
  if (mc && mc->stresses) {
    head.insert(head.end(),
                {"MC min", std::string(kQuantileHeads[0]), std::string(kQuantileHeads[1]),
                 std::string(kQuantileHeads[2]), "MC max"});
    if (AnyAllowableOf(study)) head.insert(head.end(), {"Allowable", "P(over)", "95 % CI"});
  }
  return head;
}

// The row of stress s: nominal, corner extremes, and the Monte Carlo figures.
std::vector<std::string> ToleranceTableRow(const analysis::ToleranceStudy& study, std::size_t s,
                                           char mark) {
  const analysis::ToleranceResult& result = study.result;
  const analysis::CornerResult& corners = result.corners;
  std::vector<std::string> row{std::string(kResultFields[s].name)};
  row.push_back(result.nominal.Succeeded()
                    ? MegaPascals(analysis::StressOf(result.nominal.stresses, s), mark)
                    : "fails");
  if (corners.found[s] && corners.lowest[s].value == corners.highest[s].value) {
    // The same at every corner run.
    const std::string v = MegaPascals(corners.lowest[s].value, mark);
    row.insert(row.end(), {v, "all", v, "all"});
  } else if (corners.found[s]) {
    row.insert(row.end(), {MegaPascals(corners.lowest[s].value, mark),
                           CornerSigns(study, corners.lowest[s].corner),
                           MegaPascals(corners.highest[s].value, mark),
                           CornerSigns(study, corners.highest[s].corner)});
  } else {
    row.insert(row.end(), {"fails", "", "fails", ""});
  }
  const std::optional<analysis::MonteCarloResult>& mc = result.monteCarlo;
  if (!mc || !mc->stresses) return row;
  const StressDistribution& d = (*mc->stresses)[s];
  row.push_back(MegaPascals(d.minimum, mark));
  for (const double q : d.quantiles) row.push_back(MegaPascals(q, mark));
  row.push_back(MegaPascals(d.maximum, mark));
  if (!AnyAllowableOf(study)) return row;
  if (d.exceedance) {
    row.push_back(MegaPascals(*study.settings.allowable[s], mark));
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

void WriteToleranceText(const analysis::ToleranceStudy& study, const OutputOptions& options,
                        std::ostream& out) {
  const char mark = options.mark;
  WriteToleranceInputs(study, mark, out);
  WriteCornerSummary(study, mark, out);
  WriteMonteCarloSummary(study, out);
  out << "\nStresses in MPa.\n";
  std::vector<std::vector<std::string>> rows{ToleranceTableHead(study)};
  for (std::size_t s = 0; s < kStressCount; ++s) rows.push_back(ToleranceTableRow(study, s, mark));
  WriteAlignedTable(rows, out);
  const std::optional<analysis::MonteCarloResult>& mc = study.result.monteCarlo;
  if (mc && !mc->stresses) out << "Every sample failed: no distribution.\n";
}

void WriteToleranceCsv(const analysis::ToleranceStudy& study, const OutputOptions& options,
                       std::ostream& out) {
  const analysis::ToleranceResult& result = study.result;
  const std::optional<analysis::MonteCarloResult>& mc = result.monteCarlo;
  bool anyAllowable = false;
  for (const auto& a : study.settings.allowable) anyAllowable = anyAllowable || a.has_value();
  CsvWriter writer(out);
  for (const char* head : {"stress", "nominal", "corner_low", "corner_low_at", "corner_high",
                           "corner_high_at", "min"}) {
    writer.Cell(head);
  }
  for (const std::string_view q : kQuantileNames) writer.Cell(q);
  writer.Cell("max");
  writer.Cell("failed");
  if (anyAllowable) {
    for (const char* head : {"allowable", "p_over", "p_over_low", "p_over_high"}) writer.Cell(head);
  }
  writer.EndRecord();
  auto value = [&](double v) { return ResultText(v, options); };
  for (std::size_t s = 0; s < kStressCount; ++s) {
    writer.Cell(kResultFields[s].name);
    writer.Cell(result.nominal.Succeeded() ? value(analysis::StressOf(result.nominal.stresses, s))
                                           : "");
    const analysis::CornerResult& corners = result.corners;
    writer.Cell(corners.found[s] ? value(corners.lowest[s].value) : "");
    writer.Cell(corners.found[s] ? CornerValues(study, corners.lowest[s].corner, options.mark, ";")
                                 : "");
    writer.Cell(corners.found[s] ? value(corners.highest[s].value) : "");
    writer.Cell(corners.found[s] ? CornerValues(study, corners.highest[s].corner, options.mark, ";")
                                 : "");
    const StressDistribution* d = mc && mc->stresses ? &(*mc->stresses)[s] : nullptr;
    writer.Cell(d ? value(d->minimum) : "");
    for (std::size_t q = 0; q < kQuantileNames.size(); ++q)
      writer.Cell(d ? value(d->quantiles[q]) : "");
    writer.Cell(d ? value(d->maximum) : "");
    writer.Cell(mc ? std::to_string(mc->failed) : "");
    if (anyAllowable) {
      if (d && d->exceedance) {
        writer.Cell(value(*study.settings.allowable[s]));
        writer.Cell(value(d->exceedance->probability));
        writer.Cell(value(d->exceedance->low));
        writer.Cell(value(d->exceedance->high));
      } else {
        for (int i = 0; i < 4; ++i) writer.Cell("");
      }
    }
    writer.EndRecord();
  }
}

void WriteToleranceJson(const analysis::ToleranceStudy& study, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  const analysis::ToleranceResult& result = study.result;
  const auto& tolerances = study.settings.tolerances;
  auto cornerObject = [&](Corner corner) {
    Json at = Json::object();
    for (std::size_t k = 0; k < tolerances.size(); ++k) {
      const double x = analysis::InputOf(study.design, tolerances[k].input);
      const double w = tolerances[k].halfWidth;
      at[std::string(kInputFields[tolerances[k].input].name)] = (corner >> k) & 1U ? x + w : x - w;
    }
    return at;
  };
  Json object;
  Json list = Json::array();
  for (std::size_t k = 0; k < tolerances.size(); ++k) {
    list.push_back({{"input", kInputFields[tolerances[k].input].name},
                    {"nominal", analysis::InputOf(study.design, tolerances[k].input)},
                    {"half_width", tolerances[k].halfWidth},
                    {"given", study.widthTexts[k]}});
  }
  object["tolerances"] = list;
  if (result.nominal.Succeeded()) {
    Json nominal = Json::object();
    for (std::size_t s = 0; s < kStressCount; ++s) {
      nominal[std::string(kResultFields[s].name)] = analysis::StressOf(result.nominal.stresses, s);
    }
    object["nominal"] = nominal;
  } else {
    object["nominal"] = nullptr;
  }
  const analysis::CornerResult& corners = result.corners;
  Json c;
  c["exhaustive"] = corners.exhaustive;
  c["designs"] = corners.designs;
  c["failed"] = corners.failed;
  Json cs = Json::object();
  for (std::size_t s = 0; s < kStressCount; ++s) {
    if (!corners.found[s]) {
      cs[std::string(kResultFields[s].name)] = nullptr;
      continue;
    }
    cs[std::string(kResultFields[s].name)] = {
        {"lowest", corners.lowest[s].value},
        {"lowest_at", cornerObject(corners.lowest[s].corner)},
        {"highest", corners.highest[s].value},
        {"highest_at", cornerObject(corners.highest[s].corner)}};
  }
  c["stresses"] = cs;
  object["corners"] = c;
  if (const auto& mc = result.monteCarlo) {
    Json m;
    m["samples"] = mc->samples;
    m["seed"] = study.settings.seed;
    m["distribution"] =
        study.settings.distribution == analysis::Distribution::kNormal ? "normal" : "uniform";
    m["failed"] = mc->failed;
    Json ms = Json::object();
    for (std::size_t s = 0; s < kStressCount; ++s) {
      if (!mc->stresses) {
        ms[std::string(kResultFields[s].name)] = nullptr;
        continue;
      }
      const StressDistribution& d = (*mc->stresses)[s];
      Json one;
      one["min"] = d.minimum;
      for (std::size_t q = 0; q < kQuantileNames.size(); ++q)
        one[std::string(kQuantileNames[q])] = d.quantiles[q];
      one["max"] = d.maximum;
      if (d.exceedance) {
        one["exceedance"] = {{"allowable", *study.settings.allowable[s]},
                             {"over", d.exceedance->over},
                             {"probability", d.exceedance->probability},
                             {"ci95", {d.exceedance->low, d.exceedance->high}}};
      }
      ms[std::string(kResultFields[s].name)] = one;
    }
    m["stresses"] = ms;
    object["monte_carlo"] = m;
  }
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int RunTolerance(const ToleranceRequest& request,
                 const std::vector<analysis::InputAssignment>& assignments,
                 const OutputOptions& options, const std::optional<std::string>& plotPath,
                 std::ostream& out, std::ostream& err) {
  const std::optional<RootInputs> design = StudyDesign(assignments, options.mark, err);
  if (!design) return 1;
  analysis::ToleranceStudy study;
  study.design = *design;
  if (std::string problem = ParseSettings(request, *design, options.mark, study);
      !problem.empty()) {
    WriteMessage(err, problem);
    return kStudyUsageError;
  }
  study.settings.allowable = options.allowable;
  study.result = analysis::CalculateTolerance(study.design, study.settings);
  switch (options.format) {
    case OutputFormat::Text: WriteToleranceText(study, options, out); break;
    case OutputFormat::Csv: WriteToleranceCsv(study, options, out); break;
    case OutputFormat::Json: WriteToleranceJson(study, out); break;
  }
  if (plotPath) {
    if (const std::string problem = WriteWholeFile(
            *plotPath, [&](std::ostream& file) { WriteToleranceChart(study, options.mark, file); });
        !problem.empty()) {
      WriteMessage(err, *plotPath + ": the chart cannot be written: " + problem);
      return kStudyUsageError;
    }
  }
  return 0;
}

namespace {

// --tolerance NAME=TOL ... [--plot FILE.svg] as a study of the command line.
class ToleranceCommand : public Study {
 public:
  CLI::Option* AddOptions(CLI::App& app) override { return AddToleranceOptions(app, request_); }
  bool Chosen() const override { return request_.Requested(); }
  bool TakesPlot() const override { return true; }
  std::string Validate(const CommonRun&) override { return {}; }
  int Run(const CommonRun& run, std::ostream& out, std::ostream& err) override {
    return RunTolerance(request_, run.assignments, run.options, run.plotPath, out, err);
  }

 private:
  ToleranceRequest request_;
};

}  // namespace

std::unique_ptr<Study> MakeToleranceStudy() { return std::make_unique<ToleranceCommand>(); }

}  // namespace firtree::cli
