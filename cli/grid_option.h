// --grid NAME=STEP of --optimize and --solve: the resolution an input takes,
// read with its unit (0.5mm, 0.01mm) as the input's quantity takes units.
#pragma once

#include <string>
#include <vector>

#include "analysis/grid.h"

namespace firtree::cli {

// The form NAME=STEP: an input's name, then a text. Returns the problem, or "".
std::string CheckGridArgument(const std::string& argument);

// Reads every --grid argument with the decimal mark into grid; returns the
// usage problem, or "": "--grid B2=0mm: the resolution must be a positive
// finite number", "--grid B2=0.5MPa: B2: \"MPa\" is no unit of a length ...".
// The checks against the study (an input it moves, a range holding grid
// points) are the study's settings' own.
std::string ReadGridArguments(const std::vector<std::string>& arguments, char mark,
                              std::vector<analysis::GridStep>& grid);

}  // namespace firtree::cli
