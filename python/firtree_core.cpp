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
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/design_batch.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/root_stresses.h"

namespace py = pybind11;

namespace firtree::python {

namespace {

using analysis::DesignOutcome;
using analysis::Failure;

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
py::tuple Calculate(const std::vector<std::pair<std::size_t, double>>& numbers,
                    const std::vector<std::pair<std::size_t, std::string>>& texts,
                    const std::string& mark) {
  const char decimalMark = MarkOf(mark);
  RootInputs inputs = DefaultRootInputs();
  for (const auto& [index, value] : numbers) inputs.*FieldAt(index).member = value;
  std::vector<std::pair<std::size_t, std::string_view>> ordered(texts.begin(), texts.end());
  std::sort(ordered.begin(), ordered.end());
  for (const auto& [index, text] : ordered) {
    const InputField& field = FieldAt(index);
    try {
      AssignInputValue(inputs, field, text, decimalMark);
    } catch (const Exception& e) {
      throw FromException(e, std::string(field.name));
    }
  }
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

// The first input of a row whose text failed to convert.
struct ConversionFailure {
  std::size_t row;
  std::size_t input;  // index into kInputFields
  std::string message;
};

// Converts the text cells of rows [begin, begin + designs.size()) into
// designs: per row in read order (columns sorted by it), stopping at the
// row's first failing input, which is recorded. Returns the rows that failed
// as a mask over the span. Needs no interpreter.
void ConvertTextCells(std::span<const TextColumn> columns, std::size_t begin, char mark,
                      std::span<RootInputs> designs, std::vector<char>& failed,
                      std::vector<ConversionFailure>& failures) {
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const std::size_t row = begin + i;
    for (const TextColumn& column : columns) {
      try {
        AssignInputValue(designs[i], *column.field, column.cells[row], mark);
      } catch (const Exception& e) {
        failed[i] = 1;
        failures.push_back({row, IndexOf(*column.field), e.Message()});
        break;
      }
    }
  }
}

// Rows per round of conversion and calculation: memory for the designs stays
// bounded however long the columns are, and each round still keeps every
// worker busy for many designs.
constexpr std::size_t kChunkRows = 1 << 16;

// Many designs. numbers: float64 arrays (finite, checked by the caller),
// texts: sequences of str, each of `rows` entries, keyed by input index. Returns
// the nine result columns (NaN where a design failed) and the messages of the
// failed rows as (row, message) pairs, in row order.
py::tuple CalculateMany(std::size_t rows,
                        const std::vector<std::pair<std::size_t, py::array_t<double, py::array::c_style>>>& numbers,
                        const std::vector<std::pair<std::size_t, py::object>>& texts,
                        const std::string& mark, unsigned jobs) {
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
    TextColumn column{&field, py::tuple(sequence), {}};
    if (column.owner.size() != rows) {
      throw py::value_error("input '" + std::string(field.name) + "' is not a column of " +
                            std::to_string(rows) + " texts");
    }
    column.cells.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
      column.cells.push_back(Utf8Of(PyTuple_GET_ITEM(column.owner.ptr(), row), field, row));
    }
    textColumns.push_back(std::move(column));
  }
  std::sort(textColumns.begin(), textColumns.end(), [](const TextColumn& x, const TextColumn& y) {
    return IndexOf(*x.field) < IndexOf(*y.field);
  });

  std::vector<py::array_t<double>> results;
  std::vector<double*> resultData;
  for (std::size_t r = 0; r < kResultFields.size(); ++r) {
    results.emplace_back(static_cast<py::ssize_t>(rows));
    resultData.push_back(results.back().mutable_data());
  }

  struct CalculationFailure {
    std::size_t row;
    Failure failure;
  };
  std::vector<ConversionFailure> conversionFailures;
  std::vector<CalculationFailure> calculationFailures;
  {
    py::gil_scoped_release released;
    const RootInputs defaults = DefaultRootInputs();
    const std::size_t chunk = std::min(rows, kChunkRows);
    std::vector<RootInputs> designs(chunk);
    std::vector<DesignOutcome> outcomes(chunk);
    std::vector<char> failed(chunk);
    for (std::size_t begin = 0; begin < rows; begin += chunk) {
      const std::size_t count = std::min(chunk, rows - begin);
      const std::span<RootInputs> batch(designs.data(), count);
      std::fill(batch.begin(), batch.end(), defaults);
      for (const NumberColumn& column : numberColumns) {
        for (std::size_t i = 0; i < count; ++i) batch[i].*column.field->member = column.values[begin + i];
      }
      std::fill(failed.begin(), failed.end(), 0);
      ConvertTextCells(textColumns, begin, decimalMark, batch, failed, conversionFailures);
      analysis::CalculateMany(batch, std::span<DesignOutcome>(outcomes.data(), count), jobs);
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      for (std::size_t i = 0; i < count; ++i) {
        const DesignOutcome& outcome = outcomes[i];
        const bool ok = !failed[i] && outcome.Succeeded();
        for (std::size_t r = 0; r < kResultFields.size(); ++r) {
          resultData[r][begin + i] = ok ? outcome.stresses.*kResultFields[r].member : kNaN;
        }
        if (!failed[i] && !outcome.Succeeded()) calculationFailures.push_back({begin + i, outcome.failure});
      }
    }
  }

  // The failed rows in row order: a row fails in conversion or calculation,
  // never both.
  py::list failures;
  std::size_t c = 0;
  std::size_t k = 0;
  while (c < conversionFailures.size() || k < calculationFailures.size()) {
    const bool conversion = k == calculationFailures.size() ||
                            (c < conversionFailures.size() && conversionFailures[c].row < calculationFailures[k].row);
    if (conversion) {
      const ConversionFailure& f = conversionFailures[c++];
      failures.append(py::make_tuple(f.row, py::str(f.message)));
    } else {
      const CalculationFailure& f = calculationFailures[k++];
      failures.append(py::make_tuple(f.row, py::str(std::string(analysis::CalculationFailureMessage(f.failure)))));
    }
  }

  py::tuple columns(kResultFields.size());
  for (std::size_t r = 0; r < kResultFields.size(); ++r) columns[r] = std::move(results[r]);
  return py::make_tuple(std::move(columns), std::move(failures));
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
  if (!std::isfinite(value)) throw py::value_error("a result is a finite number, not " + std::to_string(value));
  return FormatResultValue(value, MarkOf(mark));
}

}  // namespace

}  // namespace firtree::python

PYBIND11_MODULE(_core, m) {
  using namespace firtree;
  using namespace firtree::python;
  m.doc() = "The calculation core of firtree; use the module firtree, which checks the arguments.";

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
  // The design studies of the analysis library (sensitivity, tolerance,
  // solve) are bound here, next to the engine they run on, as they arrive.
}
