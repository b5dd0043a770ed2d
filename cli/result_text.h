// The text a result is written as.
//
//   display (mark ','):  61515612.587010100 -> "61515612,5870101"  (15 digits)
//   exact:               95682507.510441646 -> "95682507.51044165" (shortest
//                        text that reads back as the same double, mark '.')
#pragma once

#include <string>

#include "cli/output_options.h"

namespace firtree::cli {

// The shortest text that reads back (with strtod or from_chars) as value.
std::string ExactText(double value);

// The display text of FormatResultValue, or ExactText when options.exact.
std::string ResultText(double value, const OutputOptions& options);

}  // namespace firtree::cli
