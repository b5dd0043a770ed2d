// The design studies of firtree._core. Each converts its design as
// `calculate` does, checks its settings with the study's one validation
// (analysis/), runs without the interpreter lock and returns the study's one
// output description as Python values.
#include "python/core_studies.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "analysis/optimize.h"
#include "analysis/sensitivity.h"
#include "analysis/solve.h"
#include "analysis/stop_check.h"
#include "analysis/tolerance.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/units.h"
#include "python/core_arguments.h"
#include "python/core_interrupt.h"
#include "python/core_results.h"

namespace firtree::python {

namespace {

// Runs a study without the interpreter lock, stoppable by Ctrl-C
// (KeyboardInterrupt once the lock is back), with its progress bar when the
// caller asked for one (shown between the engine's chunks).
template <class Study>
auto Unlocked(Study&& study) {
  const analysis::StopCheck stop = PendingSignalsStop();
  ProgressShown progress;
  std::optional<analysis::ProgressScope> counted;
  if (progress.Wanted()) counted.emplace(progress.Count(), &progress);
  auto result = [&] {
    const py::gil_scoped_release released;
    return study();
  }();
  progress.Finish();
  return result;
}

// Checks the settings by the study's one validation; a problem is raised as
// ValueError in the words of `function`.
template <class Settings>
void CheckSettings(void (*validate)(const Settings&), const Settings& settings,
                   std::string_view function, const std::vector<std::string>& entries = {}) {
  try {
    validate(settings);
  } catch (const analysis::SettingsError& error) {
    RaiseSettingsError(error, function, entries);
  }
}

// A grid entry as the public module passes it: (input index, number or None,
// text or None); a text is read with its unit, as firtree-calc's --grid.
using GivenGrid = std::tuple<std::size_t, std::optional<double>, std::optional<std::string>>;

// The grid of the entries; names takes the inputs' names, for messages.
std::vector<analysis::GridStep> GridArgument(const std::vector<GivenGrid>& given, char mark,
                                             std::string_view function,
                                             std::vector<std::string>& names) {
  std::vector<analysis::GridStep> grid;
  for (const auto& [input, number, text] : given) {
    if (input >= kInputFields.size()) throw py::index_error("input index out of range");
    const InputField& field = kInputFields[input];
    names.emplace_back(field.name);
    double step = number.value_or(0);
    if (text) {
      try {
        step = static_cast<double>(ParseValueWithUnit(field.name, field.quantity, *text, mark));
      } catch (const EConvertError& error) {
        throw py::value_error("grid of '" + names.back() + "': " + error.what());
      }
    }
    try {
      grid.push_back(analysis::MakeGridStep(input, step, grid.size()));
    } catch (const analysis::SettingsError& error) {
      RaiseSettingsError(error, function, names);
    }
  }
  return grid;
}

// A list of units, raised as ValueError where it is none ("" too).
analysis::OutputUnits ParsedUnits(const std::string& units) {
  try {
    return analysis::ParseOutputUnits(units);
  } catch (const analysis::OutputUnitsError& error) {
    throw py::value_error(std::string("units: ") + error.what());
  }
}

// The units= of a study ("" for SI).
analysis::OutputUnits UnitsArgument(const std::string& units) {
  return units.empty() ? analysis::OutputUnits{} : ParsedUnits(units);
}

// (key, unit, power of ten) of each quantity units chooses a unit for.
std::vector<std::tuple<std::string, std::string, int>> OutputUnitsOf(const std::string& units) {
  const analysis::OutputUnits parsed = ParsedUnits(units);
  std::vector<std::tuple<std::string, std::string, int>> chosen;
  for (const QuantityField& field : kQuantities) {
    if (const Unit* unit = parsed.Chosen(field.quantity)) {
      chosen.emplace_back(analysis::QuantityKey(field.quantity), unit->text, unit->powerOfTen);
    }
  }
  return chosen;
}

py::object Sensitivity(const Numbers& numbers, const Texts& texts, py::handle mark, py::handle step,
                       py::handle jobs, const std::string& units) {
  const analysis::OutputUnits outputUnits = UnitsArgument(units);
  const RootInputs design = Design(numbers, texts, MarkArgument(mark));
  const analysis::SensitivitySettings settings{RealArgument(step, "step"), JobsArgument(jobs)};
  CheckSettings(analysis::ValidateSensitivitySettings, settings, "sensitivity()");
  const analysis::SensitivityTable table =
      Unlocked([&] { return analysis::CalculateSensitivity(design, settings); });
  if (!table.nominal.Succeeded()) throw FromOutcome(table.nominal);
  return PythonStudy(analysis::SensitivityOutput(table), outputUnits);
}

// A tolerance as the public module passes it: (input index, number or None,
// text or None).
using GivenTolerance = std::tuple<std::size_t, std::optional<double>, std::optional<std::string>>;

analysis::InputTolerance ToleranceArgument(const GivenTolerance& given, const RootInputs& design,
                                           char mark) {
  const auto& [input, number, text] = given;
  const std::string name(kInputFields.at(input).name);
  try {
    return analysis::ToleranceOf(input, {number, text.value_or("")}, design, mark);
  } catch (const Exception& e) {
    throw FromException(e, name);
  } catch (const analysis::SettingsError& error) {
    RaiseSettingsError(error, "tolerance()", {name});
  }
}

// The Monte Carlo samples' stresses, for histograms, beside the output.
void AddSampleValues(const analysis::ToleranceResult& result, py::object& study,
                     const analysis::OutputUnits& units) {
  if (!result.monteCarlo) return;
  py::dict values;
  const int power = units.PowerOfTen(Quantity::kStress);
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    const std::vector<double>& v = result.monteCarlo->values[s];
    py::array_t<double> array(static_cast<py::ssize_t>(v.size()), v.data());
    if (power != 0) {
      double* p = array.mutable_data();
      for (py::ssize_t i = 0; i < array.size(); ++i) p[i] = analysis::ValueInUnit(p[i], power);
    }
    values[py::str(std::string(kResultFields[s].name))] = std::move(array);
  }
  study["monte_carlo"]["values"] = values;
}

py::object Tolerance(const Numbers& numbers, const Texts& texts, py::handle mark,
                     const std::vector<GivenTolerance>& given, py::handle samples, py::handle seed,
                     py::handle distribution, py::handle allowables, py::handle jobs,
                     const std::string& units) {
  const analysis::OutputUnits outputUnits = UnitsArgument(units);
  const char decimalMark = MarkArgument(mark);
  const RootInputs design = Design(numbers, texts, decimalMark);
  analysis::ToleranceSettings settings;
  std::vector<std::string> names;
  for (const GivenTolerance& one : given) {
    settings.tolerances.push_back(ToleranceArgument(one, design, decimalMark));
    names.emplace_back(kInputFields[settings.tolerances.back().input].name);
  }
  settings.samples = static_cast<long>(
      WholeArgument(samples, "samples", analysis::kMinSamples, analysis::kMaxSamples));
  settings.seed = SeedArgument(seed);
  settings.allowable = AllowablesArgument(allowables, decimalMark);
  settings.jobs = JobsArgument(jobs);
  try {
    if (!py::isinstance<py::str>(distribution)) {
      throw py::type_error(std::string("distribution must be a str, not ") +
                           Py_TYPE(distribution.ptr())->tp_name);
    }
    settings.distribution = analysis::DistributionOf(std::string(py::str(distribution)));
    analysis::ValidateToleranceSettings(settings, design);
  } catch (const analysis::SettingsError& error) {
    RaiseSettingsError(error, "tolerance()", names);
  }
  const analysis::ToleranceResult result =
      Unlocked([&] { return analysis::CalculateTolerance(design, settings); });
  py::object study =
      PythonStudy(analysis::ToleranceOutput(design, settings, result, decimalMark), outputUnits);
  AddSampleValues(result, study, outputUnits);
  return study;
}

// An end of the solve's range: a number, or a text read with the mark.
double RangeEnd(py::handle end, std::size_t input, char mark) {
  if (!py::isinstance<py::str>(end)) return RealArgument(end, "a range end");
  const std::string text = py::str(end);
  const std::string_view view = text;
  RootInputs scratch{};
  const DesignOutcome read = ReadDesignTexts(
      scratch, [&](std::size_t i) { return i == input ? &view : nullptr; }, mark, CalculationMode(),
      UnitReading::kAccepted);
  if (!read.Succeeded()) throw FromOutcome(read, view, mark);
  return scratch.*kInputFields[input].member;
}

py::object Solve(const Numbers& numbers, const Texts& texts, py::handle mark, py::handle name,
                 py::handle lo, py::handle hi, py::handle allowables, py::handle jobs,
                 const std::vector<GivenGrid>& grid, const std::string& units) {
  const analysis::OutputUnits outputUnits = UnitsArgument(units);
  const char decimalMark = MarkArgument(mark);
  analysis::SolveSettings settings;
  settings.input = InputArgument(name, "input");
  auto gives = [&](const auto& values) {
    for (const auto& value : values) {
      if (value.first == settings.input) return true;
    }
    return false;
  };
  if (gives(numbers) || gives(texts)) {
    throw py::value_error(analysis::SolvedInputGivenProblem(settings.input));
  }
  const RootInputs design = Design(numbers, texts, decimalMark);
  settings.from = RangeEnd(lo, settings.input, decimalMark);
  settings.to = RangeEnd(hi, settings.input, decimalMark);
  settings.allowable = AllowablesArgument(allowables, decimalMark);
  settings.jobs = JobsArgument(jobs);
  std::vector<std::string> gridNames;
  settings.grid = GridArgument(grid, decimalMark, "solve()", gridNames);
  CheckSettings(analysis::ValidateSolveSettings, settings, "solve()", gridNames);
  const analysis::SolveResult result =
      Unlocked([&] { return analysis::SolveForInput(design, settings); });
  return PythonStudy(analysis::SolveOutput(settings, result, decimalMark), outputUnits);
}

py::object Optimize(const Numbers& numbers, const Texts& texts, py::handle mark,
                    const std::string& objective, const std::string& sense,
                    const std::vector<std::tuple<std::size_t, double, double>>& vary,
                    py::handle allowables, py::handle starts, py::handle seed, py::handle jobs,
                    const std::vector<GivenGrid>& grid, const std::string& units) {
  const analysis::OutputUnits outputUnits = UnitsArgument(units);
  const char decimalMark = MarkArgument(mark);
  const RootInputs design = Design(numbers, texts, decimalMark);
  analysis::OptimizeSettings settings;
  const auto found = analysis::FindObjective(objective);
  if (!found) {
    throw py::value_error("unknown objective '" + objective +
                          "': " + analysis::ObjectiveNamesText());
  }
  settings.objective = found->kind;
  settings.objectiveInput = found->input;
  settings.sense = sense == "maximize"   ? analysis::Sense::kMaximize
                   : sense == "minimize" ? analysis::Sense::kMinimize
                                         : analysis::NaturalSense(found->kind);
  for (const auto& [input, from, to] : vary) {
    if (input >= kInputFields.size()) throw py::index_error("input index out of range");
    settings.vary.push_back({input, from, to});
  }
  settings.allowable = AllowablesArgument(allowables, decimalMark);
  settings.starts = WholeArgument(starts, "starts", 0, analysis::kMaxOptimizeStarts);
  settings.seed = SeedArgument(seed);
  settings.jobs = JobsArgument(jobs);
  std::vector<std::string> gridNames;
  settings.grid = GridArgument(grid, decimalMark, "optimize()", gridNames);
  CheckSettings(analysis::ValidateOptimizeSettings, settings, "optimize()", gridNames);
  const analysis::OptimizeResult result =
      Unlocked([&] { return analysis::Optimize(design, settings); });
  return PythonStudy(analysis::OptimizeOutput(settings, result, decimalMark, outputUnits),
                     outputUnits);
}

}  // namespace

void DefineStudies(py::module_& m) {
  m.def("sensitivity", &Sensitivity, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("step"), py::arg("jobs"), py::arg("units") = "",
        "Elasticities of the nine stresses to the 23 inputs at one design.");
  m.def("tolerance", &Tolerance, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("tolerances"), py::arg("samples"), py::arg("seed"), py::arg("distribution"),
        py::arg("allowables"), py::arg("jobs"), py::arg("units") = "",
        "Corner method and Monte Carlo over the toleranced inputs of one design.");
  m.def("solve", &Solve, py::arg("numbers"), py::arg("texts"), py::arg("mark"), py::arg("name"),
        py::arg("lo"), py::arg("hi"), py::arg("allowables"), py::arg("jobs"),
        py::arg("grid") = std::vector<GivenGrid>{}, py::arg("units") = "",
        "The intervals of one input within [lo, hi] where every allowable holds.");
  m.def("optimize", &Optimize, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("objective"), py::arg("sense"), py::arg("vary"), py::arg("allowables"),
        py::arg("starts"), py::arg("seed"), py::arg("jobs"),
        py::arg("grid") = std::vector<GivenGrid>{}, py::arg("units") = "",
        "The design within the ranges with the best objective that holds every allowable.");
  m.def("output_units", &OutputUnitsOf, py::arg("units"),
        "(quantity, unit, power of ten) of each unit of a comma-separated list; ValueError "
        "for a list that is none.");
}

}  // namespace firtree::python
