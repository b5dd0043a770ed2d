#include "python/core_results.h"

#include <pybind11/stl.h>

#include <utility>

#include "analysis/row_engine.h"
#include "calc/fields.h"

namespace firtree::python {

PythonFailure FromException(const Exception& e, std::optional<std::string> input) {
  return {std::string(e.ClassName()), Visible(e.Message()), std::move(input), std::nullopt, {}};
}

PythonFailure FromOutcome(const DesignOutcome& outcome, std::string_view failedText, char mark) {
  PythonFailure failure{std::string(FailureClassName(outcome.failure)),
                        Visible(FailureMessage(outcome, failedText, UnitReading::kAccepted, mark)),
                        std::nullopt, std::nullopt, std::nullopt};
  const analysis::FailurePlace place = analysis::PlaceOf(outcome);
  if (place.input) failure.input = std::string(*place.input);
  if (place.step) {
    failure.step = place.step;
    failure.quantity = std::string(place.quantity);
  }
  return failure;
}

PythonFailure FromInputFailure(const analysis::InputFailure& failure) {
  return {std::string(FailureClassName(failure.failure)), Visible(failure.message),
          std::string(kInputFields[failure.input].name), std::nullopt, std::nullopt};
}

void RegisterFailureTranslator() {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const PythonFailure& f) {
      py::object errors = py::module_::import("firtree._errors");
      py::object type = errors.attr(f.className.empty() ? "Error" : f.className.c_str());
      py::object error = type(f.message, py::arg("input") = f.input, py::arg("step") = f.step,
                              py::arg("quantity") = f.quantity);
      PyErr_SetObject(type.ptr(), error.ptr());
    }
  });
}

RootInputs Design(const Numbers& numbers, const Texts& texts, char mark) {
  analysis::TextDesign design = DesignArgument(numbers, texts, mark);
  if (!design.Converted()) throw FromInputFailure(*design.failure);
  return design.inputs;
}

py::object PythonOf(const analysis::Output& output, const analysis::OutputUnits& units) {
  using Kind = analysis::Output::Kind;
  switch (output.kind()) {
    case Kind::kNull: return py::none();
    case Kind::kBool: return py::bool_(output.AsBool());
    case Kind::kInteger: return py::int_(output.AsInteger());
    case Kind::kUnsigned: return py::int_(output.AsUnsigned());
    case Kind::kNumber:
      return py::float_(
          analysis::ValueInUnit(output.AsNumber(), units.PowerOfTen(output.quantity())));
    case Kind::kText: return py::str(output.AsText());
    case Kind::kList:
    case Kind::kPair: {
      py::list items;
      for (const analysis::Output& item : output.items()) items.append(PythonOf(item, units));
      return output.kind() == Kind::kPair ? py::object(py::tuple(items)) : py::object(items);
    }
    case Kind::kObject: {
      py::dict object;
      auto key = output.keys().begin();
      for (const analysis::Output& item : output.items())
        object[py::str(*key++)] = PythonOf(item, units);
      return object;
    }
  }
  return py::none();
}

py::object PythonStudy(const analysis::Output& output, const analysis::OutputUnits& units) {
  py::object study = PythonOf(output, units);
  if (!units.AnyChosen() || !py::isinstance<py::dict>(study)) return study;
  py::dict named;
  const auto in = analysis::QuantitiesIn(output);
  for (const QuantityField& field : kQuantities) {
    if (in[static_cast<std::size_t>(field.quantity)]) {
      named[py::str(std::string(analysis::QuantityKey(field.quantity)))] =
          py::str(std::string(units.UnitText(field.quantity)));
    }
  }
  study["units"] = named;
  return study;
}

}  // namespace firtree::python
