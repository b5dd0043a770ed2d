// What the presentations of the design studies share: the design they start
// from, number texts for people, failures described, plurals.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/design_batch.h"
#include "cli/single_runner.h"

namespace firtree::cli {

// Exit status of a study whose arguments are wrong.
inline constexpr int kStudyUsageError = 2;

// The design of the assignments; inputs not given take their default values.
// A text that is no number is reported on err, naming its input ("input B2:
// '0,15' is not a valid floating point value"), and gives no design.
std::optional<RootInputs> StudyDesign(const std::vector<InputAssignment>& assignments, char mark,
                                      std::ostream& err);

// "1 design", "2 designs".
std::string Count(long n, std::string_view singular, std::string_view plural = {});

// value with `digits` significant digits and the decimal mark, an exponent
// written as the window writes it ("-2", "0.473", "1.23E-5", "2.9E9").
std::string Significant(double value, int digits, char mark);

// A calculation failure for people: "Floating point division by zero at step
// 29 (ToothBending)".
std::string FailureText(analysis::Failure failure, int step);

// NAME=REST split at the first '='; the name must be an input's.
// Returns the problem, or an empty string.
std::string SplitInputArgument(std::string_view argument, std::string_view form,
                               const InputField** field, std::string_view* rest);

}  // namespace firtree::cli
