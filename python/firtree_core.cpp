// firtree._core: the calculation core and the batch engine for Python.
//
// The public module (python/firtree/__init__.py) checks and normalises the
// arguments; this part receives clean data (input indexes in read order,
// numbers as float64 arrays, texts as lists of str) and runs the core's own
// conversion and calculation on it. Failures come back as the classes of
// firtree._errors, carrying the program's message, the failing input's name
// (conversion) or the failing step (calculation).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/design_batch.h"
#include "analysis/optimize.h"
#include "analysis/sensitivity.h"
#include "analysis/solve.h"
#include "analysis/stop_check.h"
#include "analysis/study_types.h"
#include "analysis/text_rows.h"
#include "analysis/tolerance.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/root_stresses.h"

namespace py = pybind11;

namespace firtree::python {

namespace {

using analysis::DesignOutcome;

// A failure on its way to Python: translated into firtree._errors' class of
// the same name by the translator registered below.
struct PythonFailure {
  std::string className;  // "EConvertError", "EZeroDivide", ...
  std::string message;
  std::optional<std::string> input;
  std::optional<int> step;
};

PythonFailure FromException(const Exception& e, std::optional<std::string> input) {
  return {e.ClassName(), e.Message(), std::move(input), std::nullopt};
}

PythonFailure FromOutcome(const DesignOutcome& outcome) {
  return {std::string(analysis::FailureClassName(outcome.failure)),
          std::string(analysis::CalculationFailureMessage(outcome.failure)), std::nullopt,
          outcome.failedStep};
}

// The mark arrives checked by the public module: one printable ASCII character.
char MarkOf(const std::string& mark) {
  if (mark.size() != 1) throw py::value_error("the decimal mark must be one character");
  return mark[0];
}

const InputField& FieldAt(std::size_t index) {
  if (index >= kInputFields.size()) throw py::index_error("input index out of range");
  return kInputFields[index];
}

std::string_view Utf8Of(PyObject* text, const InputField& field, std::size_t row) {
  if (!PyUnicode_Check(text)) {
    throw py::type_error("input '" + std::string(field.name) + "', row " + std::to_string(row) +
                         ": expected str, got " + Py_TYPE(text)->tp_name +
                         " (a column holds texts or numbers, not both)");
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) throw py::error_already_set();
  return {data, static_cast<std::size_t>(size)};
}

// Ctrl-C while a long call runs without the interpreter: the engine calls
// this check between chunks on the calling thread. On the main thread, the
// one Python runs signal handlers on, it takes the interpreter back briefly,
// at most every kStopCheckInterval, and runs the pending handlers; the
// exception of one (KeyboardInterrupt) stops the run, the workers are joined
// and the exception is raised in the caller. Elsewhere it does nothing.
// Construct it with the interpreter held.
analysis::StopCheck PendingSignalsStop() {
  const py::object mainThread = py::module_::import("threading").attr("main_thread")();
  if (py::int_(mainThread.attr("ident")).cast<unsigned long>() != PyThread_get_thread_ident()) {
    return analysis::StopCheck(nullptr);
  }
  return analysis::StopCheck([last = std::chrono::steady_clock::time_point()]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < analysis::kStopCheckInterval) return;
    last = now;
    const py::gil_scoped_acquire held;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  });
}

py::tuple StressesTuple(const RootStresses& stresses) {
  py::tuple values(kResultFields.size());
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    values[i] = py::float_(stresses.*kResultFields[i].member);
  }
  return values;
}

// One design: numbers and texts by input index; inputs given neither keep
// their default values. Texts are converted in read order, the first failure
// wins, as in the window.
RootInputs DesignOf(const std::vector<std::pair<std::size_t, double>>& numbers,
                    const std::vector<std::pair<std::size_t, std::string>>& texts, char mark) {
  RootInputs inputs = DefaultRootInputs();
  for (const auto& [index, value] : numbers) inputs.*FieldAt(index).member = value;
  std::vector<std::pair<std::size_t, std::string_view>> ordered(texts.begin(), texts.end());
  std::sort(ordered.begin(), ordered.end());
  for (const auto& [index, text] : ordered) {
    const InputField& field = FieldAt(index);
    try {
      AssignInputValue(inputs, field, text, mark);
    } catch (const Exception& e) {
      throw FromException(e, std::string(field.name));
    }
  }
  return inputs;
}

py::tuple Calculate(const std::vector<std::pair<std::size_t, double>>& numbers,
                    const std::vector<std::pair<std::size_t, std::string>>& texts,
                    const std::string& mark) {
  const RootInputs inputs = DesignOf(numbers, texts, MarkOf(mark));
  const DesignOutcome outcome = analysis::CalculateDesign(inputs);
  if (!outcome.Succeeded()) throw FromOutcome(outcome);
  return StressesTuple(outcome.stresses);
}

// A column of texts, as UTF-8 views into the str objects of a tuple that
// holds them while the interpreter is released.
struct TextColumn {
  const InputField* field;
  py::tuple owner;
  std::vector<std::string_view> cells;
};

// Rows per round of conversion and calculation: memory for the designs stays
// bounded however long the columns are, and each round still keeps every
// worker busy for many designs.
constexpr std::size_t kChunkRows = 1 << 16;

// Many designs. numbers: float64 arrays (finite, checked by the caller),
// texts: sequences of str, each of `rows` entries, keyed by input index. Returns
// the nine result columns (NaN where a design failed) and the messages of the
// failed rows as (row, message) pairs, in row order. Texts are converted and
// the designs calculated on the engine's workers, without the interpreter:
// number columns and defaults come in as each row's base design, the text
// columns as rows of cells.
py::tuple CalculateMany(
    std::size_t rows,
    const std::vector<std::pair<std::size_t, py::array_t<double, py::array::c_style>>>& numbers,
    const std::vector<std::pair<std::size_t, py::object>>& texts, const std::string& mark,
    unsigned jobs) {
  const char decimalMark = MarkOf(mark);

  struct NumberColumn {
    const InputField* field;
    const double* values;
  };
  std::vector<NumberColumn> numberColumns;
  for (const auto& [index, array] : numbers) {
    const InputField& field = FieldAt(index);
    if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows) {
      throw py::value_error("input '" + std::string(field.name) + "' is not a column of " +
                            std::to_string(rows) + " numbers");
    }
    numberColumns.push_back({&field, array.data()});
  }

  std::vector<TextColumn> textColumns;
  for (const auto& [index, sequence] : texts) {
    const InputField& field = FieldAt(index);
    // The cells are taken into a tuple of our own a slice at a time, each
    // read as UTF-8 on the way, with pending signals run between slices.
    auto notAColumn = [&] {
      return py::value_error("input '" + std::string(field.name) + "' is not a column of " +
                             std::to_string(rows) + " texts");
    };
    const auto given = py::reinterpret_steal<py::object>(
        PySequence_Fast(sequence.ptr(), "a column of texts must be a sequence"));
    if (!given) throw py::error_already_set();
    if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(given.ptr())) != rows) throw notAColumn();
    TextColumn column{&field, py::tuple(rows), {}};
    column.cells.reserve(rows);
    for (std::size_t begin = 0; begin < rows; begin += kChunkRows) {
      // A signal handler may have changed a list between slices.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(given.ptr())) != rows) {
        throw notAColumn();
      }
      PyObject** items = PySequence_Fast_ITEMS(given.ptr());
      for (std::size_t row = begin; row < std::min(rows, begin + kChunkRows); ++row) {
        column.cells.push_back(Utf8Of(items[row], field, row));
        Py_INCREF(items[row]);
        PyTuple_SET_ITEM(column.owner.ptr(), row, items[row]);
      }
    }
    textColumns.push_back(std::move(column));
  }

  std::vector<py::array_t<double>> results;
  std::vector<double*> resultData;
  for (std::size_t r = 0; r < kResultFields.size(); ++r) {
    results.emplace_back(static_cast<py::ssize_t>(rows));
    resultData.push_back(results.back().mutable_data());
  }

  // The text columns in the engine's row layout: cells[i * columns + c] is
  // the text of column c in row i of a round.
  analysis::ColumnMap map;
  map.columns = textColumns.size();
  for (std::size_t c = 0; c < textColumns.size(); ++c)
    map.columnOf[IndexOf(*textColumns[c].field)] = c;

  std::vector<std::pair<std::size_t, std::string>> failed;  // (row, message), in row order
  {
    const analysis::StopCheck stop = PendingSignalsStop();
    py::gil_scoped_release released;
    const RootInputs defaults = DefaultRootInputs();
    const std::size_t chunk = std::min(rows, kChunkRows);
    std::vector<RootInputs> designs(chunk);
    std::vector<DesignOutcome> outcomes(chunk);
    std::vector<std::string_view> cells(chunk * map.columns);
    std::string message;
    for (std::size_t begin = 0; begin < rows; begin += chunk) {
      const std::size_t count = std::min(chunk, rows - begin);
      const std::span<RootInputs> batch(designs.data(), count);
      const std::span<DesignOutcome> batchOutcomes(outcomes.data(), count);
      std::fill(batch.begin(), batch.end(), defaults);
      for (const NumberColumn& column : numberColumns) {
        for (std::size_t i = 0; i < count; ++i)
          batch[i].*column.field->member = column.values[begin + i];
      }
      if (map.columns == 0) {
        analysis::CalculateMany(batch, batchOutcomes, jobs);
      } else {
        for (std::size_t c = 0; c < map.columns; ++c) {
          const std::string_view* column = textColumns[c].cells.data() + begin;
          for (std::size_t i = 0; i < count; ++i) cells[i * map.columns + c] = column[i];
        }
        const std::span<const std::string_view> batchCells(cells.data(), count * map.columns);
        analysis::CalculateTextRows(map, batchCells, decimalMark, batch, batchOutcomes, jobs);
      }
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      for (std::size_t i = 0; i < count; ++i) {
        const DesignOutcome& outcome = outcomes[i];
        for (std::size_t r = 0; r < kResultFields.size(); ++r) {
          resultData[r][begin + i] =
              outcome.Succeeded() ? outcome.stresses.*kResultFields[r].member : kNaN;
        }
        if (outcome.Succeeded()) continue;
        const std::span<const std::string_view> row(cells.data() + i * map.columns, map.columns);
        message.clear();
        analysis::AppendFailureMessage(message, outcome, map, row, decimalMark);
        failed.emplace_back(begin + i, message);
      }
    }
  }

  py::list failures;
  for (const auto& [row, text] : failed) failures.append(py::make_tuple(row, py::str(text)));

  py::tuple columns(kResultFields.size());
  for (std::size_t r = 0; r < kResultFields.size(); ++r) columns[r] = std::move(results[r]);
  return py::make_tuple(std::move(columns), std::move(failures));
}

// ---- Design studies. Each converts its design as `calculate` does, runs the
// study of the analysis library without the interpreter lock and returns
// plain Python data (dicts, lists, floats, float64 arrays).

using Numbers = std::vector<std::pair<std::size_t, double>>;
using Texts = std::vector<std::pair<std::size_t, std::string>>;

std::string ResultName(std::size_t stress) { return std::string(kResultFields[stress].name); }
std::string InputName(std::size_t input) { return std::string(kInputFields[input].name); }

py::dict StressesDict(const RootStresses& stresses) {
  py::dict values;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    values[py::str(ResultName(s))] = analysis::StressOf(stresses, s);
  }
  return values;
}

analysis::StressLimits LimitsOf(const std::vector<std::pair<std::size_t, double>>& allowables) {
  analysis::StressLimits limits{};
  for (const auto& [stress, value] : allowables) {
    if (stress >= analysis::kStressCount) throw py::index_error("stress index out of range");
    limits[stress] = value;
  }
  return limits;
}

std::string SensitivityNote(const analysis::SensitivityTable& table, std::size_t input,
                            std::size_t stress) {
  const analysis::SensitivityCell& cell = table.cells[input][stress];
  const InputField& field = kInputFields[input];
  switch (cell.kind) {
    case analysis::CellKind::kElasticity:
    case analysis::CellKind::kDesignFails: return {};
    case analysis::CellKind::kDerivative:
      return InputName(input) + " is 0: the absolute derivative, Pa per " +
             (field.unit.empty() ? std::string("unit") : std::string(field.unit));
    case analysis::CellKind::kStepFails:
      return "the step to " + InputName(input) + " = " + FormatResultValue(cell.failedAt, '.') +
             " fails: " + std::string(analysis::CalculationFailureMessage(cell.failure)) +
             " at step " + std::to_string(cell.failedStep);
    case analysis::CellKind::kStressZero:
      return ResultName(stress) + " is 0 at this design: no relative change";
    case analysis::CellKind::kOutOfRange:
      return "the figure or the step lies beyond the range of a double";
  }
  return {};
}

py::dict Sensitivity(const Numbers& numbers, const Texts& texts, const std::string& mark,
                     double step, unsigned jobs) {
  const RootInputs design = DesignOf(numbers, texts, MarkOf(mark));
  analysis::SensitivityTable table;
  {
    const analysis::StopCheck stop = PendingSignalsStop();
    py::gil_scoped_release released;
    table = analysis::CalculateSensitivity(design, {step, jobs});
  }
  if (!table.nominal.Succeeded()) throw FromOutcome(table.nominal);
  py::dict elasticities;
  py::dict notes;
  for (std::size_t i = 0; i < analysis::kInputCount; ++i) {
    py::dict row;
    py::dict rowNotes;
    for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
      const analysis::SensitivityCell& cell = table.cells[i][s];
      row[py::str(ResultName(s))] =
          cell.HasValue() ? py::object(py::float_(cell.value)) : py::none();
      if (std::string note = SensitivityNote(table, i, s); !note.empty()) {
        rowNotes[py::str(ResultName(s))] = note;
      }
    }
    elasticities[py::str(InputName(i))] = row;
    if (!rowNotes.empty()) notes[py::str(InputName(i))] = rowNotes;
  }
  py::dict out;
  out["nominal"] = StressesDict(table.nominal.stresses);
  out["elasticities"] = elasticities;
  out["notes"] = notes;
  out["relative_step"] = table.relativeStep;
  return out;
}

// A tolerance as given: a number (the half-width in the input's unit) or a
// text read with the mark, "N%" meaning N percent of the input's value.
struct GivenTolerance {
  std::size_t input;
  std::optional<double> number;
  std::optional<std::string> text;
};

double HalfWidthOf(const GivenTolerance& given, const RootInputs& design, char mark) {
  const std::string name = InputName(given.input);
  long double value = 0;
  bool percent = false;
  if (given.text) {
    std::string_view text = *given.text;
    percent = text.ends_with('%');
    if (percent) text.remove_suffix(1);
    try {
      value = ParseInputValue(text, mark);
    } catch (const Exception& e) {
      throw FromException(e, name);
    }
  } else {
    value = given.number.value_or(0);
  }
  if (!(value >= 0)) {
    throw py::value_error("tolerance of '" + name +
                          "': a tolerance is a half-width without sign, 0 or more");
  }
  const double x = analysis::InputOf(design, given.input);
  const long double width = percent ? std::fabs(static_cast<long double>(x)) * value / 100 : value;
  const auto halfWidth = static_cast<double>(width);
  if (!std::isfinite(halfWidth) || !std::isfinite(x + halfWidth) || !std::isfinite(x - halfWidth)) {
    throw py::value_error("tolerance of '" + name + "' takes it beyond the range of a double");
  }
  return halfWidth;
}

py::dict Tolerance(
    const Numbers& numbers, const Texts& texts, const std::string& mark,
    const std::vector<std::tuple<std::size_t, std::optional<double>, std::optional<std::string>>>&
        given,
    long samples, std::uint64_t seed, const std::string& distribution,
    const std::vector<std::pair<std::size_t, double>>& allowables, unsigned jobs) {
  const char decimalMark = MarkOf(mark);
  const RootInputs design = DesignOf(numbers, texts, decimalMark);
  analysis::ToleranceSettings settings;
  for (const auto& [input, number, text] : given) {
    FieldAt(input);
    settings.tolerances.push_back({input, HalfWidthOf({input, number, text}, design, decimalMark)});
  }
  settings.samples = samples;
  settings.seed = seed;
  if (distribution != "uniform" && distribution != "normal") {
    throw py::value_error("distribution must be 'uniform' or 'normal', not '" + distribution + "'");
  }
  settings.distribution =
      distribution == "normal" ? analysis::Distribution::kNormal : analysis::Distribution::kUniform;
  settings.allowable = LimitsOf(allowables);
  settings.jobs = jobs;
  analysis::ToleranceResult result;
  {
    const analysis::StopCheck stop = PendingSignalsStop();
    py::gil_scoped_release released;
    result = analysis::CalculateTolerance(design, settings);
  }

  const auto& tolerances = settings.tolerances;
  py::list list;
  for (const analysis::InputTolerance& tolerance : tolerances) {
    py::dict one;
    one["input"] = InputName(tolerance.input);
    one["nominal"] = analysis::InputOf(design, tolerance.input);
    one["half_width"] = tolerance.halfWidth;
    list.append(one);
  }
  auto cornerDict = [&](analysis::Corner corner) {
    py::dict at;
    for (std::size_t k = 0; k < tolerances.size(); ++k) {
      const double x = analysis::InputOf(design, tolerances[k].input);
      const double w = tolerances[k].halfWidth;
      at[py::str(InputName(tolerances[k].input))] = (corner >> k) & 1U ? x + w : x - w;
    }
    return at;
  };
  py::dict out;
  out["tolerances"] = list;
  out["nominal"] =
      result.nominal.Succeeded() ? py::object(StressesDict(result.nominal.stresses)) : py::none();
  const analysis::CornerResult& corners = result.corners;
  py::dict c;
  c["exhaustive"] = corners.exhaustive;
  c["designs"] = corners.designs;
  c["failed"] = corners.failed;
  py::dict cs;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    if (!corners.found[s]) {
      cs[py::str(ResultName(s))] = py::none();
      continue;
    }
    py::dict one;
    one["lowest"] = corners.lowest[s].value;
    one["lowest_at"] = cornerDict(corners.lowest[s].corner);
    one["highest"] = corners.highest[s].value;
    one["highest_at"] = cornerDict(corners.highest[s].corner);
    cs[py::str(ResultName(s))] = one;
  }
  c["stresses"] = cs;
  out["corners"] = c;
  out["monte_carlo"] = py::none();
  if (const auto& mc = result.monteCarlo) {
    static constexpr std::array<const char*, 3> kQuantileNames{"q0.135", "median", "q99.865"};
    py::dict m;
    m["samples"] = mc->samples;
    m["seed"] = seed;
    m["distribution"] = distribution;
    m["failed"] = mc->failed;
    py::dict ms;
    py::dict values;
    for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
      const std::vector<double>& v = mc->values[s];
      values[py::str(ResultName(s))] =
          py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
      if (!mc->stresses) {
        ms[py::str(ResultName(s))] = py::none();
        continue;
      }
      const analysis::StressDistribution& d = (*mc->stresses)[s];
      py::dict one;
      one["min"] = d.minimum;
      for (std::size_t q = 0; q < kQuantileNames.size(); ++q)
        one[kQuantileNames[q]] = d.quantiles[q];
      one["max"] = d.maximum;
      if (d.exceedance) {
        py::dict e;
        e["allowable"] = *settings.allowable[s];
        e["over"] = d.exceedance->over;
        e["probability"] = d.exceedance->probability;
        e["ci95"] = py::make_tuple(d.exceedance->low, d.exceedance->high);
        one["exceedance"] = e;
      }
      ms[py::str(ResultName(s))] = one;
    }
    m["stresses"] = ms;
    m["values"] = values;
    out["monte_carlo"] = m;
  }
  return out;
}

py::dict LimitDict(const analysis::IntervalEnd& end) {
  py::dict limit;
  switch (end.kind) {
    case analysis::LimitKind::kRangeEnd: limit["kind"] = "range"; break;
    case analysis::LimitKind::kAllowable: {
      limit["kind"] = "allowable";
      py::list names;
      for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
        if (end.over & (1U << s)) names.append(ResultName(s));
      }
      limit["stresses"] = names;
      limit["beyond"] = end.beyond;
      break;
    }
    case analysis::LimitKind::kFailure:
      limit["kind"] = "failure";
      limit["class"] = std::string(analysis::FailureClassName(end.failure));
      limit["message"] = std::string(analysis::CalculationFailureMessage(end.failure));
      limit["step"] = static_cast<int>(end.failedStep);
      limit["beyond"] = end.beyond;
      break;
  }
  return limit;
}

py::dict Solve(const Numbers& numbers, const Texts& texts, const std::string& mark,
               std::size_t input, double from, double to,
               const std::vector<std::pair<std::size_t, double>>& allowables, unsigned jobs) {
  FieldAt(input);
  const RootInputs design = DesignOf(numbers, texts, MarkOf(mark));
  analysis::SolveSettings settings;
  settings.input = input;
  settings.from = from;
  settings.to = to;
  settings.allowable = LimitsOf(allowables);
  settings.jobs = jobs;
  analysis::SolveResult result;
  {
    const analysis::StopCheck stop = PendingSignalsStop();
    py::gil_scoped_release released;
    result = analysis::SolveForInput(design, settings);
  }
  py::list intervals;
  for (const analysis::SolveInterval& interval : result.intervals) {
    py::dict one;
    one["from"] = interval.from.value;
    one["to"] = interval.to.value;
    one["from_limit"] = LimitDict(interval.from);
    one["to_limit"] = LimitDict(interval.to);
    intervals.append(one);
  }
  py::dict out;
  out["input"] = InputName(input);
  out["range"] = py::make_tuple(from, to);
  out["intervals"] = intervals;
  out["designs"] = result.designs;
  return out;
}

// The figures of a design in the optimisation's output, keyed as
// firtree-calc --optimize --format json writes them.
py::dict OptimizedDesign(const analysis::OptimizeSettings& settings, const RootInputs& inputs,
                         const analysis::DesignFigures& figures, char mark) {
  py::dict out;
  py::dict texts;
  for (const InputField& field : kInputFields) {
    texts[py::str(std::string(field.name))] = FormatResultValue(inputs.*field.member, mark);
  }
  out["inputs"] = texts;
  const bool calculated = figures.outcome.Succeeded();
  out["holds"] = figures.feasible;
  out["objective"] = calculated ? py::object(py::float_(figures.objective)) : py::none();
  out["root_force"] = calculated ? py::object(py::float_(figures.rootForce)) : py::none();
  out["margin"] = calculated && std::isfinite(figures.margin)
                      ? py::object(py::float_(figures.margin))
                      : py::none();
  py::dict stresses;
  py::dict margins;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    const double stress = calculated ? analysis::StressOf(figures.outcome.stresses, s) : 0;
    stresses[py::str(ResultName(s))] = calculated ? py::object(py::float_(stress)) : py::none();
    if (settings.allowable[s]) {
      margins[py::str(ResultName(s))] =
          calculated && stress != 0
              ? py::object(py::float_(*settings.allowable[s] / std::fabs(stress)))
              : py::none();
    }
  }
  out["stresses"] = stresses;
  out["margins"] = margins;
  if (calculated) {
    out["failure"] = py::none();
  } else {
    py::dict failure;
    failure["class"] = std::string(analysis::FailureClassName(figures.outcome.failure));
    failure["message"] = std::string(analysis::CalculationFailureMessage(figures.outcome.failure));
    failure["step"] = static_cast<int>(figures.outcome.failedStep);
    out["failure"] = failure;
  }
  return out;
}

const char* PositionName(analysis::RangePosition position) {
  switch (position) {
    case analysis::RangePosition::kAtFrom: return "from";
    case analysis::RangePosition::kAtTo: return "to";
    case analysis::RangePosition::kInside: return "inside";
  }
  return "";
}

py::dict Optimize(const Numbers& numbers, const Texts& texts, const std::string& mark,
                  const std::string& objective, const std::string& sense,
                  const std::vector<std::tuple<std::size_t, double, double>>& vary,
                  const std::vector<std::pair<std::size_t, double>>& allowables, long starts,
                  std::uint64_t seed, unsigned jobs) {
  const char decimalMark = MarkOf(mark);
  const RootInputs design = DesignOf(numbers, texts, decimalMark);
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
    FieldAt(input);
    settings.vary.push_back({input, from, to});
  }
  settings.allowable = LimitsOf(allowables);
  settings.starts = starts;
  settings.seed = seed;
  settings.jobs = jobs;
  try {
    analysis::ValidateOptimizeSettings(settings);
  } catch (const std::invalid_argument& e) {
    throw py::value_error(e.what());
  }
  analysis::OptimizeResult result;
  {
    py::gil_scoped_release released;
    result = analysis::Optimize(design, settings);
  }
  py::dict out;
  out["objective"] = std::string(analysis::ObjectiveNameOf(settings));
  out["sense"] = std::string(analysis::SenseName(settings.sense));
  out["found"] = result.found;
  py::list ranges;
  for (std::size_t v = 0; v < settings.vary.size(); ++v) {
    const analysis::VariableRange& range = settings.vary[v];
    py::dict one;
    one["input"] = InputName(range.input);
    one["range"] = py::make_tuple(range.from, range.to);
    one["start"] = analysis::InputOf(result.start, range.input);
    one["optimum"] = analysis::InputOf(result.optimum, range.input);
    one["position"] = PositionName(result.position[v]);
    ranges.append(one);
  }
  out["vary"] = ranges;
  py::list active;
  for (std::size_t s = 0; s < analysis::kStressCount; ++s) {
    if (result.activeStress[s]) active.append(ResultName(s));
  }
  out["active_allowables"] = active;
  out["start"] = OptimizedDesign(settings, result.start, result.startFigures, decimalMark);
  out["optimum"] = OptimizedDesign(settings, result.optimum, result.figures, decimalMark);
  out["designs"] = result.designs;
  out["runs"] = result.runs.size();
  out["feasible_runs"] = result.feasibleRuns;
  out["disagreeing_runs"] = result.disagreeingRuns;
  out["display_steps"] = result.displaySteps;
  py::list history;
  for (const analysis::OptimizeStep& step : result.history) {
    py::dict one;
    one["evaluation"] = step.evaluation;
    one["objective"] = step.calculated ? py::object(py::float_(step.objective)) : py::none();
    one["margin"] = step.calculated && std::isfinite(step.margin)
                        ? py::object(py::float_(step.margin))
                        : py::none();
    one["holds"] = step.feasible;
    history.append(one);
  }
  out["history"] = history;
  py::list notes;
  for (const std::string& note : analysis::OptimizeNotes(settings, result)) notes.append(note);
  out["notes"] = notes;
  return out;
}

double ParseValue(const std::string& text, const std::string& mark) {
  try {
    RootInputs inputs{};
    AssignInputValue(inputs, kInputFields[0], text, MarkOf(mark));
    return inputs.*kInputFields[0].member;
  } catch (const Exception& e) {
    throw FromException(e, std::nullopt);
  }
}

std::string FormatValue(double value, const std::string& mark) {
  if (!std::isfinite(value))
    throw py::value_error("a result is a finite number, not " + std::to_string(value));
  return FormatResultValue(value, MarkOf(mark));
}

}  // namespace

}  // namespace firtree::python

PYBIND11_MODULE(_core, m) {
  using namespace firtree;
  using namespace firtree::python;
  m.doc() = "The calculation core of firtree; use the module firtree, which checks the arguments.";
  m.attr("__version__") = FIRTREE_VERSION;

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const PythonFailure& f) {
      py::object errors = py::module_::import("firtree._errors");
      py::object type = errors.attr(f.className == "Exception" ? "Error" : f.className.c_str());
      py::object error = type(f.message, py::arg("input") = f.input, py::arg("step") = f.step);
      PyErr_SetObject(type.ptr(), error.ptr());
    }
  });

  const RootInputs defaults = DefaultRootInputs();
  py::list inputs;
  for (const InputField& field : kInputFields) {
    inputs.append(py::make_tuple(std::string(field.name), std::string(field.unit),
                                 std::string(field.defaultText), std::string(field.caption),
                                 defaults.*field.member));
  }
  m.attr("INPUT_FIELDS") = py::tuple(inputs);
  py::list results;
  for (const ResultField& field : kResultFields) {
    results.append(py::make_tuple(std::string(field.name), std::string(field.caption)));
  }
  m.attr("RESULT_FIELDS") = py::tuple(results);

  m.def("calculate", &Calculate, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        "One design: (index, float) and (index, text) pairs; the nine stresses.");
  m.def("calculate_many", &CalculateMany, py::arg("rows"), py::arg("numbers"), py::arg("texts"),
        py::arg("mark"), py::arg("jobs"),
        "Many designs: the nine result columns and the (row, message) pairs of failed rows.");
  m.def("parse_input_value", &ParseValue, py::arg("text"), py::arg("mark"));
  m.def("format_result_value", &FormatValue, py::arg("value"), py::arg("mark"));
  m.def("resolve_jobs", &analysis::ResolveJobs, py::arg("jobs"));
  m.def("sensitivity", &Sensitivity, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("step"), py::arg("jobs"),
        "Elasticities of the nine stresses to the 23 inputs at one design.");
  m.def("tolerance", &Tolerance, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("tolerances"), py::arg("samples"), py::arg("seed"), py::arg("distribution"),
        py::arg("allowables"), py::arg("jobs"),
        "Corner method and Monte Carlo over the toleranced inputs of one design.");
  m.def("solve", &Solve, py::arg("numbers"), py::arg("texts"), py::arg("mark"), py::arg("input"),
        py::arg("lo"), py::arg("hi"), py::arg("allowables"), py::arg("jobs"),
        "The intervals of one input within [lo, hi] where every allowable holds.");
  m.def("optimize", &Optimize, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        py::arg("objective"), py::arg("sense"), py::arg("vary"), py::arg("allowables"),
        py::arg("starts"), py::arg("seed"), py::arg("jobs"),
        "The design within the ranges with the best objective that holds every allowable.");
}
