// --allow NAME=TEXT: an allowable stress as firtree-calc takes it, NAME a
// stress's name or its group name, TEXT read like a typed input, with a unit
// of a stress when it has one (Pa, kPa, MPa, GPa, N/mm2). The rules of
// allowables are analysis/allowables.h's.
//
//   --allow tooth-bending=1E8, or --allow ToothBending=100MPa
//       with ToothBending 95682507.5104416 -> reserve factor 1.045, not over
#pragma once

#include <string>
#include <string_view>

#include "analysis/allowables.h"

namespace firtree::cli {

// Parses "NAME=TEXT" (TEXT converted like a typed input with mark) into
// allowables. Returns an empty string, or the problem for a usage error.
std::string AddAllowable(std::string_view argument, char mark, analysis::Allowables& allowables);

// Checks the form of "NAME=TEXT" and the name only (the number is read
// later, once the decimal mark is known).
std::string CheckAllowableSyntax(std::string_view argument);

}  // namespace firtree::cli
