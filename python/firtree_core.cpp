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
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/column_rows.h"
#include "analysis/design_batch.h"
#include "analysis/optimize.h"
#include "analysis/root_conditions.h"
#include "analysis/row_engine.h"
#include "analysis/sensitivity.h"
#include "analysis/tolerance.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/units.h"
#include "python/core_arguments.h"
#include "python/core_design.h"
#include "python/core_interrupt.h"
#include "python/core_results.h"
#include "python/core_studies.h"

namespace firtree::python {

namespace {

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
  CalculationRecord record;
  const DesignOutcome outcome = CalculateDesign(inputs, CalculationMode(), &record);
  if (!outcome.Succeeded()) throw FromOutcome(outcome);
  py::tuple values(kResultFields.size());
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    values[i] = py::float_(outcome.stresses.*kResultFields[i].member);
  }
  return py::make_tuple(std::move(values),
                        ChecksOf(analysis::BrokenRootConditions(inputs, record), decimalMark));
}

using NumberColumns = std::vector<std::pair<std::size_t, py::array_t<double, py::array::c_style>>>;
using TextColumns = std::vector<std::pair<std::size_t, py::object>>;

// Memory for the large buffers of a call, in 2 MiB pages where the system
// gives them when asked (transparent huge pages in "madvise" mode): giving a
// gigabyte of 4 KiB pages back takes a tenth of a second, which a Ctrl-C
// would wait for; in 2 MiB pages it takes milliseconds.
struct FreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};
using Buffer = std::unique_ptr<void, FreeMemory>;

Buffer LargeBuffer(std::size_t bytes) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (bytes < kLargePage) {
    void* memory = std::malloc(std::max<std::size_t>(bytes, 1));
    if (memory == nullptr) throw std::bad_alloc();
    return Buffer(memory);
  }
  const std::size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* memory = std::aligned_alloc(kLargePage, size);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, size, MADV_HUGEPAGE);  // advice: where it is refused, 4 KiB pages serve
  return Buffer(memory);
}

// The UTF-8 bytes of the texts of a call, copied into blocks of our own:
// nothing the caller's code does with its str objects while the interpreter
// is released can touch them, and giving them up (at the end, or at once on
// Ctrl-C) is one free a block, not a reference a row.
class TextBytes {
 public:
  std::string_view Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > left_) {
      const std::size_t size = std::max(text.size(), next_);
      next_ = std::min(2 * next_, kLargestBlock);
      at_ = static_cast<char*>(blocks_.emplace_back(LargeBuffer(size)).get());
      left_ = size;
    }
    std::memcpy(at_, text.data(), text.size());
    const std::string_view kept(at_, text.size());
    at_ += text.size();
    left_ -= text.size();
    return kept;
  }

 private:
  static constexpr std::size_t kLargestBlock = std::size_t{16} << 20;
  std::vector<Buffer> blocks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_ = 4096;
};

// A column of texts, as views into the call's TextBytes.
struct TextColumn {
  std::size_t input;
  Buffer memory;                      // room for one view a row
  std::string_view* cells = nullptr;  // the views, in memory
};

// A cell of a column: its input, its row (a position) and the labels the
// rows are named by in messages (a frame's index), or None for positions.
struct CellAt {
  std::size_t input;
  std::size_t row;
  py::handle labels;
};

// Where a cell is, as a message about it begins: "input 'B2', row 3".
std::string CellPlace(const CellAt& at) {
  return "input '" + std::string(kInputFields[at.input].name) + "', " +
         py::module_::import("firtree._columns")
             .attr("row_text")(at.row, at.labels)
             .cast<std::string>();
}

[[noreturn]] void RaiseUnencodable(const CellAt& at, py::handle text) {
  // The words are those of a single design's text.
  const py::object problem =
      py::module_::import("firtree._columns").attr("unencodable")(CellPlace(at), text);
  throw py::value_error(problem.cast<std::string>());
}

// A missing value in a column of texts (None, NaN or pandas' NA), which is
// read as an empty cell: its row fails as firtree-calc fails an empty cell.
bool IsMissing(PyObject* cell) {
  if (cell == Py_None) return true;
  if (PyFloat_Check(cell) != 0) return std::isnan(PyFloat_AS_DOUBLE(cell));
  // pandas' NA comes only from pandas, which is then imported.
  const py::dict modules = py::module_::import("sys").attr("modules");
  if (!modules.contains("pandas")) return false;
  const py::object pandas = modules["pandas"];
  return py::hasattr(pandas, "NA") && pandas.attr("NA").ptr() == cell;
}

std::string_view Utf8Of(PyObject* text, const CellAt& at) {
  if (!PyUnicode_Check(text)) {
    if (IsMissing(text)) return {};
    throw py::type_error(CellPlace(at) + ": expected str, got " + Py_TYPE(text)->tp_name +
                         " (a column holds texts or numbers, not both)");
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) {
    if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError) == 0) throw py::error_already_set();
    PyErr_Clear();
    RaiseUnencodable(at, text);
  }
  return {data, static_cast<std::size_t>(size)};
}

std::string ColumnProblem(std::size_t input, std::size_t rows, std::string_view what) {
  return "input '" + std::string(kInputFields.at(input).name) + "' is not a column of " +
         std::to_string(rows) + " " + std::string(what);
}

// Text cells read between two looks for pending signals.
constexpr std::size_t kTextSliceRows = 1 << 16;

// A numpy str cell (UCS-4 in the machine's order, NUL-padded) as UTF-8, in text.
void Ucs4ToUtf8(const char* cell, std::size_t width, const CellAt& place, std::string& text) {
  text.clear();
  std::size_t length = width;
  auto at = [&](std::size_t i) {
    char32_t c = 0;
    std::memcpy(&c, cell + 4 * i, 4);
    return c;
  };
  while (length > 0 && at(length - 1) == 0) --length;
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = at(i);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      RaiseUnencodable(place, py::reinterpret_steal<py::object>(PyUnicode_FromKindAndData(
                                  PyUnicode_4BYTE_KIND, cell, static_cast<Py_ssize_t>(length))));
    } else {
      std::array<char, 16> code{};
      std::snprintf(code.data(), code.size(), "U+%lX", static_cast<unsigned long>(c));
      throw py::value_error(CellPlace(place) + ": the text holds " + code.data() +
                            ", which is no character (the last is U+10FFFF)");
    }
  }
}

// The cells of a column of texts, a slice at a time: a list or tuple as it
// is, a one-dimensional numpy array of objects or of str (in the machine's
// byte order) through its strides, any other sequence as the list it gives.
class TextCells {
 public:
  explicit TextCells(const py::object& given) {
    if (py::isinstance<py::array>(given)) {
      const auto array = py::reinterpret_borrow<py::array>(given);
      const char kind = array.dtype().kind();
      if (array.ndim() == 1 && (kind == 'O' || kind == 'U')) {
        array_ = array;
        kind_ = kind;
        return;
      }
    }
    sequence_ = py::reinterpret_steal<py::object>(
        PySequence_Fast(given.ptr(), "a column of texts must be a sequence"));
    if (!sequence_) throw py::error_already_set();
  }

  std::size_t Size() const {
    return kind_ != 0 ? static_cast<std::size_t>(array_.shape(0))
                      : static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence_.ptr()));
  }

  // The cell's text, kept in bytes. A list is read again for every cell:
  // a signal handler may have changed it between slices.
  std::string_view Keep(const CellAt& at, TextBytes& bytes) {
    const std::size_t row = at.row;
    if (kind_ == 0) return bytes.Keep(Utf8Of(PySequence_Fast_ITEMS(sequence_.ptr())[row], at));
    const char* cell =
        static_cast<const char*>(array_.data()) + static_cast<py::ssize_t>(row) * array_.strides(0);
    if (kind_ == 'U') {
      Ucs4ToUtf8(cell, static_cast<std::size_t>(array_.itemsize()) / 4, at, scratch_);
      return bytes.Keep(scratch_);
    }
    PyObject* object = nullptr;
    std::memcpy(&object, cell, sizeof object);
    // An array made in C may hold no object yet.
    return bytes.Keep(Utf8Of(object != nullptr ? object : Py_None, at));
  }

 private:
  char kind_ = 0;    // 'O' or 'U' for a numpy array, 0 for a sequence
  py::array array_;  // an empty array unless kind_ is set
  py::object sequence_;
  std::string scratch_;
};

// The columns as the engine takes them; the texts are kept in textColumns
// and bytes.
analysis::DesignColumns ColumnsOf(std::size_t rows, const NumberColumns& numbers,
                                  const TextColumns& texts, py::handle labels,
                                  std::vector<TextColumn>& textColumns, TextBytes& bytes) {
  analysis::DesignColumns columns;
  columns.rows = rows;
  for (const auto& [input, array] : numbers) {
    if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows) {
      throw py::value_error(ColumnProblem(input, rows, "numbers"));
    }
    columns.numbers.emplace_back(input, array.data());
  }
  for (const auto& [input, sequence] : texts) {
    // Each cell is read as UTF-8 and copied, with pending signals run
    // between slices.
    TextCells cells(sequence);
    if (cells.Size() != rows) throw py::value_error(ColumnProblem(input, rows, "texts"));
    TextColumn& column =
        textColumns.emplace_back(TextColumn{input, LargeBuffer(rows * sizeof(std::string_view))});
    column.cells = static_cast<std::string_view*>(column.memory.get());
    for (std::size_t begin = 0; begin < rows; begin += kTextSliceRows) {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (cells.Size() != rows) throw py::value_error(ColumnProblem(input, rows, "texts"));
      for (std::size_t row = begin; row < std::min(rows, begin + kTextSliceRows); ++row) {
        std::construct_at(column.cells + row, cells.Keep(CellAt{input, row, labels}, bytes));
      }
    }
  }
  for (const TextColumn& column : textColumns) {
    columns.texts.emplace_back(column.input, column.cells);
  }
  return columns;
}

// The failures of calculate_many's rows, each as firtree-calc's JSON writes
// its "error": {"class", "message", and "step" and "quantity" or "input"},
// and its message alone for the "error" column. A step's message is made
// once for all the rows that fail with it.
class RowFailures {
 public:
  RowFailures(const analysis::DesignColumns& columns, char mark) : columns_(columns), mark_(mark) {}

  // The message and the dict of a failed row.
  std::pair<py::str, py::dict> Of(const analysis::ColumnSink::Failed& failed) {
    const DesignOutcome& outcome = failed.outcome;
    py::str message =
        outcome.failedInput >= 0
            ? py::str(FailureMessage(outcome, TextOf(failed), UnitReading::kAccepted, mark_))
            : StepMessage(outcome.failure);
    py::dict failure;
    failure["class"] = py::str(FailureClassName(outcome.failure));
    failure["message"] = message;
    const analysis::FailurePlace place = analysis::PlaceOf(outcome);
    if (place.input) failure["input"] = py::str(*place.input);
    if (place.step) {
      failure["step"] = *place.step;
      failure["quantity"] = py::str(place.quantity);
    }
    return {std::move(message), std::move(failure)};
  }

 private:
  // The text of the failed input in its row: a text column's, or what a
  // number that is not finite stands for.
  std::string_view TextOf(const analysis::ColumnSink::Failed& failed) const {
    const auto input = static_cast<std::size_t>(failed.outcome.failedInput);
    for (const auto& [column, cells] : columns_.texts) {
      if (column == input) return cells[failed.row];
    }
    for (const auto& [column, values] : columns_.numbers) {
      if (column == input) return analysis::NotFiniteText(values[failed.row]);
    }
    return {};
  }
  py::str StepMessage(FailureKind kind) {
    py::object& message = stepMessages_[static_cast<std::size_t>(kind)];
    if (!message) message = py::str(FailureKindMessage(kind));
    return py::reinterpret_borrow<py::str>(message);
  }

  const analysis::DesignColumns& columns_;
  char mark_;
  std::array<py::object, kFailureKinds.size()> stepMessages_;  // by FailureKind
};

// An object array of rows, each `fill`.
py::array ObjectColumn(std::size_t rows, py::handle fill) {
  // numpy leaves the cells of a new object array NULL.
  py::array column(py::dtype("O"), py::array::ShapeContainer{static_cast<py::ssize_t>(rows)});
  auto** cells = static_cast<PyObject**>(column.mutable_data());
  for (std::size_t row = 0; row < rows; ++row) {
    Py_INCREF(fill.ptr());
    cells[row] = fill.ptr();
  }
  return column;
}

void SetCell(py::array& column, std::size_t row, py::handle value) {
  auto** cells = static_cast<PyObject**>(column.mutable_data());
  Py_INCREF(value.ptr());
  Py_XDECREF(cells[row]);
  cells[row] = value.ptr();
}

// Many designs: the nine result columns (NaN where a design failed), the
// messages of the rows ("" where a design was calculated), their failures as
// dicts (None where calculated) and, with checks, the names of the root
// conditions each row breaks. Texts are read and the designs calculated on
// the engine's workers, without the interpreter.
py::tuple CalculateMany(std::size_t rows, const NumberColumns& numbers, const TextColumns& texts,
                        py::handle mark, py::handle jobs, bool checks, py::handle labels) {
  const char decimalMark = MarkArgument(mark);
  const unsigned threads = JobsArgument(jobs);
  std::vector<TextColumn> textColumns;
  TextBytes bytes;
  const analysis::DesignColumns columns =
      ColumnsOf(rows, numbers, texts, labels, textColumns, bytes);
  std::vector<py::array_t<double>> results;
  analysis::StressColumns stresses{};
  for (std::size_t r = 0; r < kResultFields.size(); ++r) {
    stresses[r] = results.emplace_back(static_cast<py::ssize_t>(rows)).mutable_data();
  }
  analysis::ColumnSource source(columns);
  analysis::ColumnSink sink(stresses, checks);
  const analysis::ColumnMap map = analysis::MapOfColumns(columns);
  RunWatchingSignals([&] {
    analysis::RunRows(source, sink,
                      {map, decimalMark, threads, false, false,
                       [&sink](const analysis::RowChunk& chunk) { sink.Drained(chunk); }});
  });
  const py::str none("");
  py::array messages = ObjectColumn(rows, none);
  py::array failures = ObjectColumn(rows, py::none());
  RowFailures failuresOf(columns, decimalMark);
  for (const analysis::ColumnSink::Failed& failed : sink.Failures()) {
    const auto [message, failure] = failuresOf.Of(failed);
    SetCell(messages, failed.row, message);
    SetCell(failures, failed.row, failure);
  }
  py::object brokenNames = py::none();
  if (checks) {
    // The names of the root conditions each breaking row breaks, a blank
    // between them, as firtree-calc's --checks column writes them.
    py::array names = ObjectColumn(rows, none);
    for (std::size_t i = 0; i < sink.BrokenRows().size(); ++i) {
      SetCell(names, sink.BrokenRows()[i].row,
              py::str(analysis::BrokenConditionNames(sink.Broken(i))));
    }
    brokenNames = std::move(names);
  }
  py::tuple resultColumns(kResultFields.size());
  for (std::size_t r = 0; r < kResultFields.size(); ++r) resultColumns[r] = std::move(results[r]);
  return py::make_tuple(std::move(resultColumns), std::move(messages), std::move(failures),
                        std::move(brokenNames));
}

// text read as the window reads a field (input None), or as the input of
// read-order index input reads it, with a unit of its quantity.
double ParseValue(const std::string& text, py::handle mark, std::optional<std::size_t> input) {
  if (input && *input >= kInputFields.size()) throw py::index_error("input index out of range");
  const std::size_t at = input.value_or(0);
  const UnitReading units = input ? UnitReading::kAccepted : UnitReading::kNone;
  const char decimalMark = MarkArgument(mark);
  const std::string_view view = text;
  RootInputs inputs{};
  const DesignOutcome read = ReadDesignTexts(
      inputs, [&](std::size_t i) { return i == at ? &view : nullptr; }, decimalMark,
      CalculationMode(), units);
  if (!read.Succeeded()) {
    throw PythonFailure{std::string(FailureClassName(read.failure)),
                        Visible(FailureMessage(read, view, units, decimalMark)), std::nullopt,
                        std::nullopt, std::nullopt};
  }
  return inputs.*kInputFields[at].member;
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
  m.attr("_stop_hook") = py::none();
  RegisterFailureTranslator();
  ExportTables(m);
  m.def("calculate", &Calculate, py::arg("numbers"), py::arg("texts"), py::arg("mark"),
        "One design: (index, float) and (index, text) pairs; the nine stresses and the "
        "(name, quantity, value, message) of each root condition it breaks.");
  m.def("calculate_many", &CalculateMany, py::arg("rows"), py::arg("numbers"), py::arg("texts"),
        py::arg("mark"), py::arg("jobs"), py::arg("checks"), py::arg("labels") = py::none(),
        "Many designs (labels: what names the rows in messages, None for positions): the nine "
        "result columns, the rows' messages (\"\" where calculated), their "
        "failures as dicts (None where calculated) and, with checks, the names of the root "
        "conditions each row breaks (None without).");
  m.def("parse_input_value", &ParseValue, py::arg("text"), py::arg("mark"),
        py::arg("input") = py::none());
  // Numbers and texts given in a unit (input_units=).
  m.def("input_unit_power", &InputUnitPower, py::arg("input"), py::arg("unit"));
  m.def(
      "texts_in_unit",
      [](py::handle cells, std::size_t input, py::handle unit, py::handle mark) {
        return TextsInUnit(cells, input, unit, MarkArgument(mark));
      },
      py::arg("cells"), py::arg("input"), py::arg("unit"), py::arg("mark"));
  py::list units;
  for (const Unit& unit : kUnits) {
    const QuantityField& quantity = QuantityOf(unit.quantity);
    units.append(py::make_tuple(std::string(unit.text), std::string(quantity.siUnit),
                                unit.powerOfTen, std::string(quantity.name),
                                std::string(quantity.unitList)));
  }
  m.attr("UNITS") = py::tuple(units);
  m.def("format_result_value", &FormatValue, py::arg("value"), py::arg("mark"));
  DefineStudies(m);
  DefineDesignFiles(m);
}
