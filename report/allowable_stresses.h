// Allowable stresses given by the user (--allow GROUP=TEXT), and the margin of
// each stress against its allowable.
//
// Rules, the same in every output:
//   - a stress is over its allowable when its magnitude is greater than the
//     allowable: |actual| > allowable. A stress exactly equal to its allowable
//     is not over. A negative stress (a reversed load in the formulas' sign
//     convention) is checked by its magnitude.
//   - the margin is allowable / |actual|; below 1 means over. An actual stress
//     of zero carries no load: it has no margin (written empty, null or "-")
//     and is not over.
//   - an allowable must be a positive number: zero or a negative value is a
//     usage error, as is a text that is no number. There are no built-in
//     allowables.
//
//   --allow tooth-bending=1E8   with ToothBending 95682507.5104416
//       -> margin 1.045122..., not over
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace firtree::cli {

struct AllowableGroup {
  std::string_view name;  // as given to --allow, e.g. "tooth-bending"
  std::size_t result;     // index of the stress in kResultFields
  std::string_view what;  // for --help
};

// In the order of the stresses they limit.
extern const std::array<AllowableGroup, 7> kAllowableGroups;

// Allowable per stress, indexed like kResultFields; empty where not given.
using Allowables = std::array<std::optional<double>, 9>;

struct Margin {
  double allowable = 0;
  std::optional<double> ratio;  // allowable / |actual|; empty when actual is 0
  bool over = false;            // |actual| > allowable
};

Margin CheckAllowable(double actual, double allowable);

// Parses "GROUP=TEXT" (TEXT converted like a typed input with mark) into
// allowables. Returns an empty string, or the problem for a usage error.
std::string AddAllowable(std::string_view argument, char mark, Allowables& allowables);

// Checks the form of "GROUP=TEXT" only (the number is read later, once the
// decimal mark is known).
std::string CheckAllowableSyntax(std::string_view argument);

// The margin for people: three decimals with mark ("1.045"), "-" without one.
std::string MarginDisplayText(const Margin& margin, char mark);

bool AnyAllowable(const Allowables& allowables);

}  // namespace firtree::cli
