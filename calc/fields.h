// The 23 inputs and the 9 results of a calculation, described once for every
// face of the program (the window, the command-line tool, reports). Which of
// the window's controls show them is the window's own business
// (ui/form_layout.h, keyed by these names).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "calc/root_stresses.h"

namespace firtree {

struct InputField {
  std::string_view name;  // RootInputs member name, e.g. "Rho"
  double RootInputs::*member;
  std::string_view caption;      // the caption exactly as the window shows it (UTF-8)
  std::string_view unit;         // unit in plain text, e.g. "kg/m3", "" for counts
  std::string_view defaultText;  // the text the field starts with
};

// The three parts of the root whose stresses are checked, three stresses each.
enum class StressGroup : std::uint8_t { kSection, kTooth, kFirstPair };

struct StressGroupField {
  std::string_view prefix;  // of its results' names, e.g. "FirstPair"
  std::string_view title;   // for people, e.g. "First pair of teeth"
};

struct ResultField {
  std::string_view name;  // RootStresses member name, e.g. "SectionTension"
  double RootStresses::*member;
  std::string_view caption;  // the caption exactly as the window shows it (UTF-8)
  StressGroup group;
  std::string_view part;  // the name after its group's prefix, e.g. "Tension"
  // Another name an allowable of this stress is given by ("tooth-bending"),
  // "" for the section's tension and bending, the parts of its total.
  std::string_view allowableAlias;
};

// In read order: the order in which the fields are converted and assigned.
extern const std::array<InputField, 23> kInputFields;
// In display (and write) order, group by group.
extern const std::array<ResultField, 9> kResultFields;
// Indexed by StressGroup.
extern const std::array<StressGroupField, 3> kStressGroups;

inline const StressGroupField& GroupOf(const ResultField& field) {
  return kStressGroups[static_cast<std::size_t>(field.group)];
}

// nullptr when no input has that (case-sensitive) name.
const InputField* FindInputField(std::string_view name);
const ResultField* FindResultField(std::string_view name);

// The position of a field in its table (read order, display order).
inline std::size_t IndexOf(const InputField& field) {
  return static_cast<std::size_t>(&field - kInputFields.data());
}
inline std::size_t IndexOf(const ResultField& field) {
  return static_cast<std::size_t>(&field - kResultFields.data());
}

// Converts one input text with ParseInputValue and assigns it, rounded to
// double, to its member: EConvertError for a text that is no number,
// EOverflow for a number beyond the double range.
void AssignInputValue(RootInputs& inputs, const InputField& field, std::string_view text,
                      char mark);

// Why an input text was not assigned.
enum class InputTextProblem : std::uint8_t { kNone, kNotANumber, kOverflow };

// AssignInputValue without exceptions, for readers of many texts: kNone once
// assigned, else the failure AssignInputValue would throw (kNotANumber for
// EConvertError, kOverflow for EOverflow), with the input left as it was.
InputTextProblem AssignInputValueOrProblem(RootInputs& inputs, const InputField& field,
                                           std::string_view text, char mark);

// The assignment of a value read from a text: a NaN (no number) or a value
// beyond the double range is a problem, and the input keeps its value.
inline InputTextProblem AssignValueOrProblem(RootInputs& inputs, const InputField& field,
                                             Extended value) {
  if (std::isnan(value)) [[unlikely]]
    return InputTextProblem::kNotANumber;
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) [[unlikely]]  // as StoreAsDouble decides
    return InputTextProblem::kOverflow;
  inputs.*field.member = stored;
  return InputTextProblem::kNone;
}

// AssignInputValueOrProblem for a thread that holds a CalculationMode
// (ReadInputValueInCurrentMode); inline, for the batch workers' loops.
inline InputTextProblem AssignInputValueInCurrentModeOrProblem(RootInputs& inputs,
                                                               const InputField& field,
                                                               std::string_view text, char mark) {
  return AssignValueOrProblem(inputs, field, ReadInputValueInCurrentMode(text, mark));
}

// The message of that failure as AssignInputValue's exception carries it;
// "" for kNone.
std::string InputTextProblemMessage(InputTextProblem problem, std::string_view text);

// Converts all 23 inputs in read order, asking textOf for each field's text
// only when its turn comes; the first failure ends the conversion.
RootInputs ConvertInputTexts(const std::function<std::string_view(const InputField&)>& textOf,
                             char mark);

// The inputs of the default texts (each converted with "." as the mark).
RootInputs DefaultRootInputs();

}  // namespace firtree
