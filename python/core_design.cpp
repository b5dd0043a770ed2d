/*
 * Carries design files between formats::DesignFile and Python. Reading opens the path once to get
 * Python's own file errors, parses it without the interpreter lock, then converts table by table,
 * and the first bad entry ends the read with a DesignFileError that gives its place. The decimal
 * mark is settled from the header before the tables, because inputs, allowables and tolerances are
 * all read with it. Writing takes the texts as given and turns a reported problem into OSError; a
 * separate helper makes a text that reads back as the same double.
 */
#include "python/core_design.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/units.h"
#include "formats/design_file.h"
#include "formats/visible_text.h"
#include "python/core_arguments.h"

namespace firtree::python {

namespace py = pybind11;

namespace {

using formats::DesignEntry;
using formats::DesignEntryPlace;
using formats::DesignFile;
using formats::DesignFileError;
using formats::MarkedText;

// Puts the entry's place before the problem. The problem goes out as it is, so callers pass
// whatever quotes the file through VisibleText first.
[[noreturn]] void Fail(const DesignFile& file, std::string_view table, const DesignEntry& entry,
                       const std::string& problem) {
  throw DesignFileError(DesignEntryPlace(file, table, entry) + ": " + problem);
}

// The file's inputs as texts, each checked as the calculation reads it.
py::dict Inputs(const DesignFile& file, char mark) {
  py::dict inputs;
  for (const DesignEntry& entry : file.inputs) {
    const InputField* field = FindInputField(entry.key);
    if (field == nullptr) Fail(file, "inputs", entry, "unknown input (firtree.INPUTS names them)");
    const std::string text = MarkedText(entry, mark);
    const std::string_view view = text;
    const std::size_t input = IndexOf(*field);
    // Only the entry's own index yields a text, so ReadDesignTexts converts this one input into a
    // throwaway design; just the outcome matters. The lambda hands out a pointer to view, so view
    // and the text under it must outlive the call.
    RootInputs scratch{};
    const DesignOutcome read = ReadDesignTexts(
        scratch, [&](std::size_t i) { return i == input ? &view : nullptr; }, mark,
        CalculationMode(), UnitReading::kAccepted);
    if (!read.Succeeded()) {
      Fail(file, "inputs", entry,
           formats::VisibleText(FailureMessage(read, view, UnitReading::kAccepted, mark)));
    }
    // The checked text is stored, not the double read from it, so the caller gets the digits and
    // unit as written.
    inputs[py::str(entry.key)] = text;
  }
  return inputs;
}

// The allowables in Pa, read as stresses (units allowed); their names are
// the studies' to check.
py::dict Allowables(const DesignFile& file, char mark) {
  py::dict allowables;
  for (const DesignEntry& entry : file.allowables) {
    try {
      allowables[py::str(entry.key)] = static_cast<double>(
          ParseValueWithUnit(entry.key, Quantity::kStress, MarkedText(entry, mark), mark));
    } catch (const EConvertError& error) {
      std::string problem = error.what();
      // The parser is given the key as the value's name and may begin its message with it. Fail's
      // place names the key already, so the prefix goes: for a five-letter key, seven characters
      // with the colon and the space.
      if (problem.starts_with(entry.key + ": ")) problem.erase(0, entry.key.size() + 2);
      Fail(file, "allowables", entry, formats::VisibleText(problem));
    }
  }
  return allowables;
}

// Checks only that each key is an input. The text itself is not converted here: the studies read a
// tolerance together with the design it belongs to (ToleranceOf).
py::dict Tolerances(const DesignFile& file, char mark) {
  py::dict tolerances;
  for (const DesignEntry& entry : file.tolerances) {
    if (FindInputField(entry.key) == nullptr) {
      Fail(file, "tolerances", entry, "unknown input (firtree.INPUTS names them)");
    }
    tolerances[py::str(entry.key)] = MarkedText(entry, mark);
  }
  return tolerances;
}

// Each range FROM:TO as the pair (FROM, TO) of texts.
py::dict Ranges(const DesignFile& file) {
  py::dict vary;
  for (const DesignEntry& entry : file.vary) {
    if (FindInputField(entry.key) == nullptr) {
      Fail(file, "vary", entry, "unknown input (firtree.INPUTS names them)");
    }
    const std::size_t colon = entry.text.find(':');
    // Exactly one colon is accepted: "10:20" has it at 2 and gives ("10", "20"), while "10" and
    // "1:2:3" fail. The npos test must come first, as npos + 1 would wrap to 0. An empty end
    // passes: ":5" gives ("", "5").
    if (colon == std::string::npos || entry.text.find(':', colon + 1) != std::string::npos) {
      Fail(file, "vary", entry,
           "a range FROM:TO, not \"" + formats::VisibleText(entry.text) + "\"");
    }
    vary[py::str(entry.key)] =
        py::make_tuple(entry.text.substr(0, colon), entry.text.substr(colon + 1));
  }
  return vary;
}

py::dict ReadDesign(const std::string& path) {
  // A trial opening whose handle is closed at once; ReadDesignFile gets the path, not the handle.
  // On failure nothing may run between fopen and PyErr_SetFromErrnoWithFilename that could change
  // errno, which picks the Python exception class.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb"); probe != nullptr) {
    std::fclose(probe);
  } else {  // FileNotFoundError, PermissionError ... as open() gives them
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
  DesignFile file;
  {
    // The lock is given up for the parse alone. The block ends before the first dict is made,
    // since Python objects may only be touched with the lock held.
    py::gil_scoped_release release;
    file = formats::ReadDesignFile(path);
  }
  // An empty header field means a point; otherwise its first character is the mark. Ranges takes
  // no mark and passes its texts on unread.
  const char mark = file.header.decimalMark.empty() ? '.' : file.header.decimalMark[0];
  py::dict design;
  design["title"] = file.header.title;
  design["project"] = file.header.project;
  design["part"] = file.header.part;
  design["revision"] = file.header.revision;
  design["author"] = file.header.author;
  design["mark"] = std::string(1, mark);
  design["inputs"] = Inputs(file, mark);
  design["allowables"] = Allowables(file, mark);
  design["tolerances"] = Tolerances(file, mark);
  design["vary"] = Ranges(file);
  return design;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs, unlike a dict, keep the caller's order and any repeated key, and both reach the writer
// unchanged.
std::vector<DesignEntry> EntriesOf(const Pairs& pairs) {
  std::vector<DesignEntry> entries;
  for (const auto& [key, text] : pairs) entries.push_back({key, text, 0, 0, false});
  return entries;
}

void WriteDesign(const std::string& path, const std::vector<std::string>& header,
                 const Pairs& inputs, const Pairs& allowables, const Pairs& tolerances,
                 const Pairs& vary) {
  // Must come before the indexing below, which does not check its bounds.
  if (header.size() != 6) throw py::value_error("write_design_file: six header texts");
  DesignFile design;
  design.header = {header[0], header[1], header[2], header[3], header[4], header[5]};
  design.inputs = EntriesOf(inputs);
  design.allowables = EntriesOf(allowables);
  design.tolerances = EntriesOf(tolerances);
  design.vary = EntriesOf(vary);
  std::string problem;
  {
    // pybind11 has already copied the arguments into C++ strings, so no Python object is touched
    // while the lock is away. An empty problem means success.
    py::gil_scoped_release release;
    problem = formats::WriteDesignFile(path, design);
  }
  if (!problem.empty()) {
    PyErr_SetString(
        PyExc_OSError,
        (formats::VisibleText(path) + ": the design cannot be written: " + problem).c_str());
    throw py::error_already_set();
  }
}

// A value's text for a design file, in unit (SI where ""): the shortest text
// that the reader of typed texts reads back as the value, then the unit.
// name is an input's, or an allowable's (a stress).
std::string ValueText(const std::string& name, double value, const std::string& unit,
                      py::handle markArgument) {
  const char mark = MarkArgument(markArgument);
  const InputField* field = FindInputField(name);
  // A name that is no input is taken for an allowable without a further check, so its unit must be
  // one of a stress.
  const Quantity quantity = field != nullptr ? field->quantity : Quantity::kStress;
  const Unit* found = unit.empty() ? nullptr : FindUnit(quantity, unit);
  if (!unit.empty() && found == nullptr) {
    throw py::value_error(formats::VisibleText(NoUnitOf(name, quantity, unit)));
  }
  const int power = found != nullptr ? found->powerOfTen : 0;
  const CalculationMode mode;
  // The lambda is the round-trip test: a candidate counts only if reading it with the same mark
  // and power gives exactly this double. For 0.15 in mm the power is -3, "150" reads back as 0.15,
  // and the result is "150 mm".
  const std::string text =
      formats::ValueTextInUnit(value, power, mark, [&](std::string_view candidate) {
        return static_cast<double>(ReadInputValue(candidate, mark, mode, power)) == value;
      });
  return unit.empty() ? text : text + " " + unit;
}

}  // namespace

void DefineDesignFiles(py::module_& m) {
  py::register_exception<DesignFileError>(m, "DesignFileError", PyExc_ValueError);
  m.def("read_design_file", &ReadDesign, py::arg("path"),
        "A design file's [design] texts, the decimal mark, its inputs as texts, its "
        "allowables in Pa, its tolerances as texts and its ranges as (FROM, TO) texts, each "
        "checked; DesignFileError names the file, the line and the key.");
  m.def("design_value_text", &ValueText, py::arg("name"), py::arg("value"), py::arg("unit"),
        py::arg("mark"),
        "The text of a value of input (or allowable) name in a design file, in unit (\"\": "
        "SI), that reads back as the same double.");
  m.def("write_design_file", &WriteDesign, py::arg("path"), py::arg("header"), py::arg("inputs"),
        py::arg("allowables"), py::arg("tolerances"), py::arg("vary"),
        "Writes a design file whole: header is (title, project, part, revision, author, "
        "decimal mark), the tables (key, text) pairs.");
}

}  // namespace firtree::python
