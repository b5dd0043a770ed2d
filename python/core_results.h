// What firtree._core returns and raises: a study's output (analysis/
// study_output.h) as Python values, and the failures of a design as the
// classes of firtree._errors.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "analysis/design_batch.h"
#include "analysis/design_texts.h"
#include "analysis/study_output.h"
#include "analysis/units.h"
#include "calc/errors.h"
#include "python/core_arguments.h"

namespace firtree::python {

// A failure on its way to Python: translated into firtree._errors' class of
// the same name by the translator the module registers. Messages that quote
// a text have its control characters written visibly.
struct PythonFailure {
  std::string className;  // "EConvertError", "EZeroDivide", ...
  std::string message;
  std::optional<std::string> input;
  std::optional<int> step;
  std::optional<std::string> quantity;  // with step: the quantity the step computes
};

PythonFailure FromException(const Exception& e, std::optional<std::string> input);
// The failure of a design's outcome; for a reading failure, failedText is
// the text of the input that failed.
PythonFailure FromOutcome(const DesignOutcome& outcome, std::string_view failedText = {},
                          char mark = '.');
PythonFailure FromInputFailure(const analysis::InputFailure& failure);

// Registers the translation of PythonFailure into firtree._errors' classes.
void RegisterFailureTranslator();

// The design of the caller's values; the failure of its first bad text is
// raised.
RootInputs Design(const Numbers& numbers, const Texts& texts, char mark);

// A study's output as Python values: objects as dicts (keys in order), lists
// as lists, pairs as tuples, numbers as int and float; a number that measures
// a quantity in its unit of units (the SI double divided by the unit's power
// of ten, once, correctly rounded).
py::object PythonOf(const analysis::Output& output, const analysis::OutputUnits& units = {});

// PythonOf with, where units chooses any unit, a last key "units" naming the
// unit of each quantity the output's numbers measure: {"stress": "MPa"}.
py::object PythonStudy(const analysis::Output& output, const analysis::OutputUnits& units);

}  // namespace firtree::python
