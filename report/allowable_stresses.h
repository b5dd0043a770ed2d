// Allowable stresses as firtree-calc takes them (--allow NAME=TEXT, NAME a
// stress's name or its group name, TEXT read like a typed input), and the
// reserve factor for people. The rules of allowables are analysis/allowables.h's.
//
//   --allow tooth-bending=1E8, or --allow ToothBending=1E8
//       with ToothBending 95682507.5104416 -> reserve factor 1.045, not over
#pragma once

#include <string>
#include <string_view>

#include "analysis/allowables.h"

namespace firtree::report {

using analysis::AllowableCheck;
using analysis::Allowables;
using analysis::AnyAllowable;
using analysis::CheckAllowable;

// Parses "NAME=TEXT" (TEXT converted like a typed input with mark) into
// allowables. Returns an empty string, or the problem for a usage error.
std::string AddAllowable(std::string_view argument, char mark, Allowables& allowables);

// Checks the form of "NAME=TEXT" and the name only (the number is read
// later, once the decimal mark is known).
std::string CheckAllowableSyntax(std::string_view argument);

// The reserve factor for people: three decimals with mark ("1.045"), "-"
// without one (a zero stress, or a design that is no root).
std::string ReserveFactorText(const AllowableCheck& check, char mark);

}  // namespace firtree::report
