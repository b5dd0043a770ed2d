// What every design study shares: the indices of inputs and stresses in the
// field tables (the allowables are in analysis/allowables.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "calc/fields.h"

namespace firtree::analysis {

inline constexpr std::size_t kInputCount = kInputFields.size();    // 23
inline constexpr std::size_t kStressCount = kResultFields.size();  // 9

// An input given as text, e.g. B2=0,015 on the command line: its field and
// the text as typed.
struct InputAssignment {
  const InputField* field;
  std::string text;
};

inline double StressOf(const RootStresses& stresses, std::size_t index) {
  return stresses.*kResultFields[index].member;
}
inline double& InputOf(RootInputs& inputs, std::size_t index) {
  return inputs.*kInputFields[index].member;
}
inline double InputOf(const RootInputs& inputs, std::size_t index) {
  return inputs.*kInputFields[index].member;
}

}  // namespace firtree::analysis
