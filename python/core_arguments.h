// The arguments of firtree._core's functions: Python values converted to the
// studies' settings, with the limits and rules of analysis/ (the same as
// firtree-calc's). A value of the wrong type raises TypeError, a value out
// of its range ValueError, each naming the argument as the caller wrote it;
// an integer too large for C is out of range like any other, never a
// binding's signature dump.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/allowables.h"
#include "analysis/design_texts.h"
#include "analysis/settings_error.h"

namespace firtree::python {

namespace py = pybind11;

// A whole number from low to high: "samples must be from 0 to 1,000,000, not 1,000,001".
long long WholeArgument(py::handle value, std::string_view name, long long low, long long high);

// The Monte Carlo seed, 0 to 2^64 - 1.
std::uint64_t SeedArgument(py::handle value);

// Worker threads: None for one per processor (0), else 1 to kMaxJobs.
unsigned JobsArgument(py::handle value);

// A real number (not a bool), as a double.
double RealArgument(py::handle value, std::string_view name);

// The decimal mark: one printable ASCII character other than a digit, a sign or E.
char MarkArgument(py::handle value);

// An input's name: its index in read order.
std::size_t InputArgument(py::handle value, std::string_view name);

// Allowable stresses by name (a stress's name or its group name) from
// (name, value) pairs: a number in Pa, or a text read with mark and a unit of
// a stress ("89MPa").
analysis::Allowables AllowablesArgument(py::handle pairs, char mark = '.');

// A design: numbers by input index, then texts by input index converted in
// read order with mark over the default values.
using Numbers = std::vector<std::pair<std::size_t, double>>;
using Texts = std::vector<std::pair<std::size_t, std::string>>;
analysis::TextDesign DesignArgument(const Numbers& numbers, const Texts& texts, char mark);

// The power of ten of the unit named for input's numbers (input_units={"B2":
// "mm"} gives -3): ValueError naming both when it is no unit of the input's
// quantity ('B2: "MPa" is no unit of a length (m, cm, mm)').
int InputUnitPower(std::size_t input, py::handle unit);

// cells (a sequence) with unit after every str that reads with mark as a
// number without a unit of its own: "150" in a column in mm is "150 mm".
// Texts with their own unit, texts that are no number and cells of other
// types are kept as they are (their own checks name them).
py::list TextsInUnit(py::handle cells, std::size_t input, py::handle unit, char mark);

// A study's settings problem as Python's ValueError, the setting named as
// the function's argument: `function` names the study ("solve()"), entries
// names each entry of a list setting (the tolerances' inputs).
[[noreturn]] void RaiseSettingsError(const analysis::SettingsError& error,
                                     std::string_view function,
                                     const std::vector<std::string>& entries = {});

// A message that quotes what the caller gave, with its control characters
// written visibly as firtree-calc writes them.
std::string Visible(std::string_view message);

}  // namespace firtree::python
