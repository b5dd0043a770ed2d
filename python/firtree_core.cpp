// firtree._core: the calculation core, the batch engine and the design
// studies for Python.
//
// The public module (python/firtree/__init__.py) turns the caller's values
// into plain ones (input indexes in read order, numbers as floats and float64
// arrays, texts as str) and passes the other arguments as they were given;
// this part checks them with the rules and limits of analysis/ (those of
// firtree-calc, which it also exports), runs without the interpreter lock and
// returns plain Python data. Failures come back as the classes of
// firtree._errors, carrying the program's message, the failing input's name
// (conversion) or the failing step (calculation).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/design_batch.h"
#include "analysis/optimize.h"
#include "analysis/root_conditions.h"
#include "analysis/sensitivity.h"
#include "analysis/stop_check.h"
#include "analysis/text_rows.h"
#include "analysis/tolerance.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "python/core_arguments.h"
#include "python/core_results.h"

namespace firtree::python {

void DefineStudies(py::module_& m);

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

namespace {

using analysis::DesignOutcome;

// The root conditions a design breaks as (name, quantity, value, message)
// tuples, the message in the words of firtree-calc's warnings.
py::list ChecksOf(std::span<const analysis::BrokenCondition> broken, char mark) {
  py::list checks;
  for (const analysis::BrokenCondition& b : broken) {
    checks.append(py::make_tuple(std::string(b.condition->name), std::string(b.condition->quantity),
                                 b.value, analysis::BrokenConditionText(b, mark)));
  }
  return checks;
}

// One design: the nine stresses and the root conditions it breaks.
py::tuple Calculate(const Numbers& numbers, const Texts& texts, py::handle mark) {
  const char decimalMark = MarkArgument(mark);
  const RootInputs inputs = Design(numbers, texts, decimalMark);
  const analysis::CheckedDesign checked = analysis::CheckDesign(inputs);
  // The failure as the many-design road names it.
  if (!checked.calculated) throw FromOutcome(analysis::CalculateDesign(inputs));
  py::tuple values(kResultFields.size());
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    values[i] = py::float_(checked.record.stresses.*kResultFields[i].member);
  }
  return py::make_tuple(std::move(values), ChecksOf(checked.broken, decimalMark));
}

using NumberColumns = std::vector<std::pair<std::size_t, py::array_t<double, py::array::c_style>>>;
using TextColumns = std::vector<std::pair<std::size_t, py::object>>;

// A column of texts, as UTF-8 views into the str objects of a tuple that
// holds them while the interpreter is released.
struct TextColumn {
  std::size_t input;
  py::tuple owner;
  std::vector<std::string_view> cells;
};

std::string_view Utf8Of(PyObject* text, std::size_t input, std::size_t row) {
  if (!PyUnicode_Check(text)) {
    throw py::type_error("input '" + std::string(kInputFields[input].name) + "', row " +
                         std::to_string(row) + ": expected str, got " + Py_TYPE(text)->tp_name +
                         " (a column holds texts or numbers, not both)");
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) throw py::error_already_set();
  return {data, static_cast<std::size_t>(size)};
}

std::string ColumnProblem(std::size_t input, std::size_t rows, std::string_view what) {
  return "input '" + std::string(kInputFields.at(input).name) + "' is not a column of " +
         std::to_string(rows) + " " + std::string(what);
}

// Text cells read between two looks for pending signals.
constexpr std::size_t kTextSliceRows = 1 << 16;

// The columns as the engine takes them; texts keeps the views' owners.
analysis::DesignColumns ColumnsOf(std::size_t rows, const NumberColumns& numbers,
                                  const TextColumns& texts, std::vector<TextColumn>& textColumns) {
  analysis::DesignColumns columns;
  columns.rows = rows;
  for (const auto& [input, array] : numbers) {
    if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows) {
      throw py::value_error(ColumnProblem(input, rows, "numbers"));
    }
    columns.numbers.emplace_back(input, array.data());
  }
  for (const auto& [input, sequence] : texts) {
    // The cells are taken into a tuple of our own a slice at a time, each
    // read as UTF-8 on the way, with pending signals run between slices.
    const auto given = py::reinterpret_steal<py::object>(
        PySequence_Fast(sequence.ptr(), "a column of texts must be a sequence"));
    if (!given) throw py::error_already_set();
    auto size = [&] { return static_cast<std::size_t>(PySequence_Fast_GET_SIZE(given.ptr())); };
    if (size() != rows) throw py::value_error(ColumnProblem(input, rows, "texts"));
    TextColumn& column = textColumns.emplace_back(TextColumn{input, py::tuple(rows), {}});
    column.cells.reserve(rows);
    for (std::size_t begin = 0; begin < rows; begin += kTextSliceRows) {
      // A signal handler may have changed a list between slices.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (size() != rows) throw py::value_error(ColumnProblem(input, rows, "texts"));
      PyObject** items = PySequence_Fast_ITEMS(given.ptr());
      for (std::size_t row = begin; row < std::min(rows, begin + kTextSliceRows); ++row) {
        column.cells.push_back(Utf8Of(items[row], input, row));
        Py_INCREF(items[row]);
        PyTuple_SET_ITEM(column.owner.ptr(), row, items[row]);
      }
    }
  }
  for (const TextColumn& column : textColumns) {
    columns.texts.emplace_back(column.input, column.cells.data());
  }
  return columns;
}

// Many designs: the nine result columns (NaN where a design failed) and the
// (row, message) pairs of the failed rows, in row order. Texts are converted
// and the designs calculated on the engine's workers, without the interpreter.
py::tuple CalculateMany(std::size_t rows, const NumberColumns& numbers, const TextColumns& texts,
                        py::handle mark, py::handle jobs, bool checks) {
  const char decimalMark = MarkArgument(mark);
  const unsigned threads = JobsArgument(jobs);
  std::vector<TextColumn> textColumns;
  const analysis::DesignColumns columns = ColumnsOf(rows, numbers, texts, textColumns);
  std::vector<py::array_t<double>> results;
  analysis::StressColumns stresses{};
  for (std::size_t r = 0; r < kResultFields.size(); ++r) {
    stresses[r] = results.emplace_back(static_cast<py::ssize_t>(rows)).mutable_data();
  }
  std::vector<std::pair<std::size_t, std::string>> failed;
  // With checks, the names of the root conditions each breaking row breaks,
  // a blank between them, as firtree-calc's --checks column writes them.
  std::vector<std::pair<std::size_t, std::string>> broken;
  {
    const analysis::StopCheck stop = PendingSignalsStop();
    py::gil_scoped_release released;
    const analysis::FailureRecorder recordFailure = [&](std::size_t row, const DesignOutcome&,
                                                        std::string_view message) {
      failed.emplace_back(row, message);
    };
    if (checks) {
      analysis::CalculateColumns(
          columns, decimalMark, threads, stresses, recordFailure,
          [&](std::size_t row, std::span<const analysis::BrokenCondition> conditions) {
            std::string names;
            for (const analysis::BrokenCondition& b : conditions) {
              if (!names.empty()) names += ' ';
              names += b.condition->name;
            }
            broken.emplace_back(row, std::move(names));
          });
    } else {
      analysis::CalculateColumns(columns, decimalMark, threads, stresses, recordFailure);
    }
  }
  py::list failures;
  for (const auto& [row, text] : failed) failures.append(py::make_tuple(row, py::str(text)));
  py::list brokenRows;
  for (const auto& [row, names] : broken) brokenRows.append(py::make_tuple(row, py::str(names)));
  py::tuple resultColumns(kResultFields.size());
  for (std::size_t r = 0; r < kResultFields.size(); ++r) resultColumns[r] = std::move(results[r]);
  return py::make_tuple(std::move(resultColumns), std::move(failures), std::move(brokenRows));
}

double ParseValue(const std::string& text, py::handle mark) {
  try {
    RootInputs inputs{};
    AssignInputValue(inputs, kInputFields[0], text, MarkArgument(mark));
    return inputs.*kInputFields[0].member;
  } catch (const Exception& e) {
    throw FromException(e, std::nullopt);
  }
}

std::string FormatValue(double value, py::handle mark) {
  if (!std::isfinite(value)) {
    throw py::value_error("a result is a finite number, not " + analysis::NumberText(value));
  }
  return FormatResultValue(value, MarkArgument(mark));
}

// The tables of inputs and results, the limits of the arguments and the
// names of the outputs, from the one place each is defined.
void ExportTables(py::module_& m) {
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
    results.append(py::make_tuple(std::string(field.name), std::string(field.caption),
                                  std::string(field.allowableAlias)));
  }
  m.attr("RESULT_FIELDS") = py::tuple(results);
  m.attr("MAX_JOBS") = analysis::kMaxJobs;
  m.attr("MIN_SAMPLES") = analysis::kMinSamples;
  m.attr("MAX_SAMPLES") = analysis::kMaxSamples;
  m.attr("DEFAULT_SAMPLES") = analysis::kDefaultSamples;
  m.attr("DEFAULT_SEED") = analysis::kDefaultSeed;
  m.attr("MAX_SEED") = analysis::kMaxSeed;
  m.attr("DEFAULT_STEP") = analysis::kDefaultSensitivityStep;
  py::list distributions;
  for (const std::string_view name : analysis::kDistributionNames) {
    distributions.append(std::string(name));
  }
  m.attr("DISTRIBUTIONS") = py::tuple(distributions);
  py::list quantiles;
  for (const std::string_view name : analysis::kQuantileNames) quantiles.append(std::string(name));
  m.attr("QUANTILE_NAMES") = py::tuple(quantiles);
}

}  // namespace

}  // namespace firtree::python

PYBIND11_MODULE(_core, m) {
  using namespace firtree;
  using namespace firtree::python;
  m.doc() = "The calculation core of firtree; use the module firtree, which checks the arguments.";
  m.attr("__version__") = FIRTREE_VERSION;
  RegisterFailureTranslator();
  ExportTables(m);
  m.def("calculate", &Calculate, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        "One design: (index, float) and (index, text) pairs; the nine stresses and the "
        "(name, quantity, value, message) of each root condition it breaks.");
  m.def("calculate_many", &CalculateMany, py::arg("rows"), py::arg("numbers"), py::arg("texts"),
        py::arg("mark"), py::arg("jobs"), py::arg("checks"),
        "Many designs: the nine result columns, the (row, message) pairs of failed rows and, "
        "with checks, the (row, names) pairs of the rows that break root conditions.");
  m.def("parse_input_value", &ParseValue, py::arg("text"), py::arg("mark"));
  m.def("format_result_value", &FormatValue, py::arg("value"), py::arg("mark"));
  DefineStudies(m);
}
