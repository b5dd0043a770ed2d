#include "python/core_arguments.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "analysis/design_batch.h"
#include "analysis/tolerance.h"
#include "calc/number_text.h"
#include "calc/units.h"
#include "formats/visible_text.h"

namespace firtree::python {

namespace {

std::string TypeName(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

bool IsInteger(py::handle value) {
  return PyLong_Check(value.ptr()) != 0 && PyBool_Check(value.ptr()) == 0;
}

[[noreturn]] void RaiseType(std::string_view name, std::string_view expected, py::handle value) {
  throw py::type_error(std::string(name) + " must be " + std::string(expected) + ", not " +
                       TypeName(value));
}

[[noreturn]] void RaiseValue(const std::string& message) {
  throw py::value_error(Visible(message));
}

// The problem of an integer outside low..high, whatever its size.
[[noreturn]] void RaiseRange(py::handle value, std::string_view name, long long low,
                             unsigned long long high) {
  const std::string given = py::str(value);
  const std::string lowText = low < 0
                                  ? "-" + analysis::WholeNumberText(0ULL - low)
                                  : analysis::WholeNumberText(static_cast<unsigned long long>(low));
  RaiseValue(std::string(name) + " must be from " + lowText + " to " +
             analysis::WholeNumberText(high) + ", not " + given);
}

}  // namespace

// Whole: a message here is a result's error as well, the same on every face.
std::string Visible(std::string_view message) {
  return formats::VisibleText(message, std::string_view::npos);
}

long long WholeArgument(py::handle value, std::string_view name, long long low, long long high) {
  if (!IsInteger(value)) RaiseType(name, "an int", value);
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || number < low || number > high) {
    RaiseRange(value, name, low, static_cast<unsigned long long>(high));
  }
  return number;
}

std::uint64_t SeedArgument(py::handle value) {
  if (!IsInteger(value)) RaiseType("seed", "an int", value);
  const unsigned long long seed = PyLong_AsUnsignedLongLong(value.ptr());
  if (seed == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    RaiseRange(value, "seed", 0, analysis::kMaxSeed);
  }
  return seed;
}

unsigned JobsArgument(py::handle value) {
  if (value.is_none()) return 0;
  if (!IsInteger(value)) RaiseType("jobs", "None or an int", value);
  return static_cast<unsigned>(WholeArgument(value, "jobs", 1, analysis::kMaxJobs));
}

double RealArgument(py::handle value, std::string_view name) {
  if (PyBool_Check(value.ptr()) != 0 ||
      (PyFloat_Check(value.ptr()) == 0 && PyLong_Check(value.ptr()) == 0 &&
       PyObject_HasAttrString(value.ptr(), "__float__") == 0)) {
    RaiseType(name, "a real number", value);
  }
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    RaiseValue(std::string(name) + " is beyond the double range: " + std::string(py::str(value)));
  }
  return number;
}

char MarkArgument(py::handle value) {
  if (!py::isinstance<py::str>(value)) RaiseType("the decimal mark", "a str", value);
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (utf8 == nullptr) PyErr_Clear();  // a lone surrogate: no ASCII character either
  const std::string mark =
      utf8 != nullptr ? std::string(utf8, static_cast<std::size_t>(size)) : "\x80";
  if (const std::string_view problem = DecimalMarkProblem(mark); !problem.empty()) {
    RaiseValue("the decimal mark " + std::string(problem) + ", not " +
               std::string(py::repr(value)));
  }
  return mark[0];
}

std::size_t InputArgument(py::handle value, std::string_view name) {
  const InputField* field =
      py::isinstance<py::str>(value) ? FindInputField(std::string(py::str(value))) : nullptr;
  if (field == nullptr) {
    std::string names;
    for (const InputField& input : kInputFields) {
      names += (names.empty() ? "" : ", ") + std::string(input.name);
    }
    RaiseValue("unknown " + std::string(name) + " " + std::string(py::repr(value)) +
               "; the inputs are " + names);
  }
  return IndexOf(*field);
}

analysis::Allowables AllowablesArgument(py::handle pairs, char mark) {
  analysis::Allowables allowables{};
  for (py::handle pair : pairs) {
    const py::tuple item = py::reinterpret_borrow<py::tuple>(pair);
    if (!py::isinstance<py::str>(item[0])) RaiseType("an allowable's name", "a str", item[0]);
    const std::string name = py::str(item[0]);
    // A text is read as --allow reads it, with a unit of a stress.
    double value = 0;
    if (py::isinstance<py::str>(item[1])) {
      const std::string text = py::str(item[1]);
      if (std::string problem = UnitProblem(name, Quantity::kStress, text, mark);
          !problem.empty()) {
        RaiseValue(problem);
      }
      try {
        value = StoreAsDouble(ParseValueWithUnit(name, Quantity::kStress, text, mark));
      } catch (const Exception& failure) {
        RaiseValue("the allowable of " + name + ": " + failure.Message());
      }
    } else {
      value = RealArgument(item[1], "the allowable of " + name);
    }
    try {
      analysis::SetAllowable(allowables, name, value, "'", std::string(py::repr(item[1])));
    } catch (const analysis::SettingsError& error) {
      RaiseSettingsError(error, {});
    }
  }
  return allowables;
}

analysis::TextDesign DesignArgument(const Numbers& numbers, const Texts& texts, char mark) {
  RootInputs base = DefaultRootInputs();
  for (const auto& [index, value] : numbers) base.*kInputFields.at(index).member = value;
  std::vector<analysis::InputText> given;
  for (const auto& [index, text] : texts) given.push_back({index, text});
  return analysis::DesignOfTexts(given, mark, base);
}

int InputUnitPower(std::size_t input, py::handle unit) {
  const InputField& field = kInputFields.at(input);
  if (!py::isinstance<py::str>(unit)) {
    RaiseType("the unit of '" + std::string(field.name) + "'", "a str", unit);
  }
  const std::string text = py::str(unit);
  if (const Unit* found = FindUnit(field.quantity, text)) return found->powerOfTen;
  RaiseValue(NoUnitOf(field.name, field.quantity, text));
}

py::list TextsInUnit(py::handle cells, std::size_t input, py::handle unit, char mark) {
  InputUnitPower(input, unit);
  const std::string suffix = " " + std::string(py::str(unit));
  const CalculationMode mode;
  py::list out;
  for (py::handle cell : cells) {
    if (PyUnicode_Check(cell.ptr()) != 0) {
      Py_ssize_t size = 0;
      const char* data = PyUnicode_AsUTF8AndSize(cell.ptr(), &size);
      if (data == nullptr) {
        PyErr_Clear();  // no UTF-8: kept, for the column's check to name
      } else {
        const std::string_view text(data, static_cast<std::size_t>(size));
        if (SplitUnit(text).unit == nullptr && !std::isnan(ReadInputValue(text, mark, mode))) {
          out.append(py::str(std::string(text) + suffix));
          continue;
        }
      }
    }
    out.append(cell);
  }
  return out;
}

namespace {

// The words a settings problem follows in Python: the argument's name, the
// function's, or nothing for a problem that reads alone.
std::string SubjectOf(const analysis::SettingsError& error, std::string_view function,
                      const std::vector<std::string>& entries) {
  using analysis::Setting;
  switch (error.setting()) {
    case Setting::kInput: return "name";
    case Setting::kRange: return std::string(function) + ":";
    case Setting::kTolerances:
      return error.item() && *error.item() < entries.size()
                 ? "tolerance of '" + entries[*error.item()] + "':"
                 : std::string(function);
    case Setting::kGrid:
      return error.item() && *error.item() < entries.size()
                 ? "grid of '" + entries[*error.item()] + "':"
                 : std::string("grid");
    case Setting::kAllowables: return std::string(function);
    case Setting::kSamples: return "samples";
    case Setting::kSeed: return "seed";
    case Setting::kDistribution: return "distribution";
    case Setting::kStep: return "step";
    case Setting::kJobs: return "jobs";
    case Setting::kScanPoints: return "scan points";
    case Setting::kAllowable:
    case Setting::kVary:
    case Setting::kObjective:
    case Setting::kStarts:
    case Setting::kEvaluations: return {};
  }
  return {};
}

// solve(name, lo, hi, /, ...): the range's ends as the function names them.
constexpr analysis::RangeEndNames kPythonRangeEnds{"lo", "hi"};

}  // namespace

void RaiseSettingsError(const analysis::SettingsError& error, std::string_view function,
                        const std::vector<std::string>& entries) {
  const std::string subject = SubjectOf(error, function, entries);
  const std::string problem = error.Problem(kPythonRangeEnds);
  RaiseValue(subject.empty() ? problem : subject + " " + problem);
}

}  // namespace firtree::python
