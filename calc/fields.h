// The 23 inputs and the 9 results of a calculation, described once for every
// face of the program (the window, the command-line tool, reports). Which of
// the window's controls show them is the window's own business
// (ui/form_layout.h, keyed by these names).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "calc/root_stresses.h"
#include "calc/units.h"

namespace firtree {

struct InputField {
  std::string_view name;  // RootInputs member name, e.g. "Rho"
  double RootInputs::*member;
  std::string_view caption;      // the caption exactly as the window shows it (UTF-8)
  std::string_view unit;         // unit in plain text, e.g. "kg/m3", "" for counts
  std::string_view defaultText;  // the text the field starts with
  Quantity quantity;             // what it measures; unit is its SI unit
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

// Whether a design's texts may end with a unit (calc/units.h). The window's
// fields take plain numbers; every other face takes units.
enum class UnitReading : std::uint8_t { kNone, kAccepted };

// Reads the texts of a design into inputs, in read order: textOf(i) gives the
// text of input i (kInputFields[i]) as a const std::string_view*, nullptr to
// keep the input's value. Each text is read as ParseInputValue reads it with
// mark (with units, as ReadValueWithUnit reads it for the input's quantity)
// and rounded to double. The first text that fails ends the reading, with the
// input it was left as it was:
//   kConvertError  a text that is no number (FailureMessage: "'0,15' is not a
//                  valid floating point value"), or whose unit is not one of
//                  its input's quantity
//   kOverflow      a number beyond the double range
// and failedInput its index. Never throws; runs under the mode the caller holds.
//
//   {B2 "0,15", e1 "x"}, mark '.'  ->  kConvertError, failedInput 8 (B2 is read first)
//   {B2 "150mm"}, kAccepted        ->  B2 = 0.15, the double of "150E-3"
template <class TextOf>
DesignOutcome ReadDesignTexts(RootInputs& inputs, const TextOf& textOf, char mark,
                              const CalculationMode& mode, UnitReading units) {
  for (std::size_t input = 0; input < kInputFields.size(); ++input) {
    const std::string_view* text = textOf(input);
    if (text == nullptr) continue;
    Extended value = ReadInputValue(*text, mark, mode);
    // No number text ends with a unit: only a text that is no plain number
    // is looked at again.
    if (units == UnitReading::kAccepted && std::isnan(value)) [[unlikely]] {
      value = ReadValueWithUnit(*text, kInputFields[input].quantity, mark, mode);
    }
    const double stored = static_cast<double>(value);
    if (std::isnan(value) || std::isinf(stored)) [[unlikely]] {
      DesignOutcome outcome;
      outcome.failure = std::isnan(value) ? FailureKind::kConvertError : FailureKind::kOverflow;
      outcome.failedInput = static_cast<std::int8_t>(input);
      return outcome;
    }
    inputs.*kInputFields[input].member = stored;
  }
  return {};
}

// The message of a failure as the window shows it: for a reading failure of
// kConvertError, the one that names failedText (the text of the failed input).
// With units read, a unit that is not the input's quantity's is named instead
// (UnitProblem) with mark the mark the text was read with.
std::string FailureMessage(const DesignOutcome& outcome, std::string_view failedText = {},
                           UnitReading units = UnitReading::kNone, char mark = '.');

// The window's reading: throws the failure of ReadDesignTexts (EConvertError,
// EOverflow), when there is one, with its message.
void ThrowIfFailed(const DesignOutcome& outcome, std::string_view failedText = {});

// The inputs of the default texts (each converted with "." as the mark).
RootInputs DefaultRootInputs();

}  // namespace firtree
