// The text a result is written as.
//
//   display (mark ','):  61515612.587010100 -> "61515612,5870101"  (15 digits)
//   exact:               95682507.510441646 -> "95682507.51044165" (shortest
//                        text that reads back as the same double, mark '.')
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "cli/output_options.h"
#include "formats/exact_text.h"

namespace firtree::cli {

using ResultTextBuffer = std::span<char, kResultTextCapacity>;

// The display text of FormatResultValue, or ExactText when options.exact.
std::string ResultText(double value, const OutputOptions& options);

// The same written into buffer, without allocating; valid while buffer is.
std::string_view ResultText(double value, const OutputOptions& options, ResultTextBuffer buffer);

}  // namespace firtree::cli
