// Texts for people that the study outputs and charts share: plurals, numbers
// with a given count of significant digits, calculation failures.
#pragma once

#include <string>
#include <string_view>

#include "analysis/design_batch.h"

namespace firtree::cli {

// "1 design", "2 designs".
std::string Count(long n, std::string_view singular, std::string_view plural = {});

// value with `digits` significant digits and the decimal mark, an exponent
// written as the window writes it ("-2", "0.473", "1.23E-5", "2.9E9").
std::string Significant(double value, int digits, char mark);

// A calculation failure for people: "Floating point division by zero at step
// 29 (ToothBending)".
std::string FailureText(analysis::Failure failure, int step);

}  // namespace firtree::cli
