// What every design study shares: the allowables it checks against and the
// indices of inputs and stresses in the field tables.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "calc/fields.h"

namespace firtree::analysis {

inline constexpr std::size_t kInputCount = kInputFields.size();    // 23
inline constexpr std::size_t kStressCount = kResultFields.size();  // 9

// Allowable stress in pascals per stress, indexed like kResultFields; empty
// where none is given.
using StressLimits = std::array<std::optional<double>, kStressCount>;

// A stress is over its allowable when its magnitude is greater; equal holds.
// An input given as text, e.g. B2=0,015 on the command line: its field and
// the text as typed.
struct InputAssignment {
  const InputField* field;
  std::string text;
};

inline bool IsOver(double stress, double allowable) { return std::fabs(stress) > allowable; }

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
