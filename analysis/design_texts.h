// A design from the texts a user gave for some of its inputs. Every face
// converts through here (firtree-calc's one design and its studies, the rows
// of a batch, the Python module), so that the same texts give the same
// design, or the same failure naming the same input.
//
// The texts are converted in read order, each as ParseInputValue reads it
// with the decimal mark and rounded to double; the other inputs keep the
// values of the base design (by default, the default values, whatever the
// mark: the user typed no text for them). The first text that fails ends the
// conversion: EConvertError for a text that is no number, EOverflow for a
// number beyond the double range.
//
//   {e1 "x", B2 "0,15"}, mark '.'  ->  B2 fails first (it is read before e1):
//   input B2, kConvertError, "'0,15' is not a valid floating point value"
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/design_batch.h"
#include "analysis/study_types.h"
#include "calc/errors.h"
#include "calc/fields.h"

namespace firtree::analysis {

struct InputText {
  std::size_t input = 0;  // index into kInputFields
  std::string_view text;
};

// The text that ended a design's conversion.
struct InputFailure {
  std::size_t input = 0;             // index into kInputFields
  Failure failure = Failure::kNone;  // kConvertError or kOverflow
  std::string message;               // as the window shows it
};

// Converts into inputs, in read order, the text textOf(i) gives for input i
// (a const std::string_view*, nullptr to keep the input's value). Returns
// true, or false with *failure set (when given) for the first text that fails.
template <class TextOf>
bool ConvertInputTexts(RootInputs& inputs, char mark, const TextOf& textOf,
                       InputFailure* failure = nullptr) {
  for (std::size_t input = 0; input < kInputFields.size(); ++input) {
    const std::string_view* text = textOf(input);
    if (text == nullptr) continue;
    const InputTextProblem problem =
        AssignInputValueOrProblem(inputs, kInputFields[input], *text, mark);
    if (problem == InputTextProblem::kNone) [[likely]]
      continue;
    if (failure != nullptr) {
      *failure = {
          input,
          problem == InputTextProblem::kOverflow ? Failure::kOverflow : Failure::kConvertError,
          InputTextProblemMessage(problem, *text)};
    }
    return false;
  }
  return true;
}

// The design of texts: in failure's place, the failure of its first bad text.
struct TextDesign {
  RootInputs inputs{};
  std::optional<InputFailure> failure;
  bool Converted() const { return !failure.has_value(); }
};

// The design of the given texts, the other inputs from base. An input given
// twice takes its last text.
TextDesign DesignOfTexts(std::span<const InputText> texts, char mark, const RootInputs& base);
TextDesign DesignOfTexts(std::span<const InputText> texts, char mark);
// The same for NAME=TEXT assignments, over the default values.
TextDesign DesignOfTexts(std::span<const InputAssignment> assignments, char mark);

}  // namespace firtree::analysis
