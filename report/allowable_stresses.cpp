#include "report/allowable_stresses.h"

#include <cmath>
#include <cstdio>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/number_text.h"

namespace firtree::cli {

const std::array<AllowableGroup, 7> kAllowableGroups{{
    {"section", 2, "total stress in section I-I (SectionTotal)"},
    {"tooth-bending", 3, "bending in a tooth (ToothBending)"},
    {"tooth-shear", 4, "shear in a tooth (ToothShear)"},
    {"tooth-crushing", 5, "crushing in a tooth (ToothCrushing)"},
    {"pair-bending", 6, "bending in the first pair of teeth (FirstPairBending)"},
    {"pair-shear", 7, "shear in the first pair (FirstPairShear)"},
    {"pair-crushing", 8, "crushing in the first pair (FirstPairCrushing)"},
}};

namespace {

const AllowableGroup* FindGroup(std::string_view name) {
  for (const AllowableGroup& group : kAllowableGroups) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

std::string GroupNames() {
  std::string names;
  for (const AllowableGroup& group : kAllowableGroups) {
    if (!names.empty()) names += ", ";
    names += group.name;
  }
  return names;
}

}  // namespace

Margin CheckAllowable(double actual, double allowable) {
  Margin margin;
  margin.allowable = allowable;
  const double magnitude = std::fabs(actual);
  if (magnitude != 0) margin.ratio = allowable / magnitude;
  margin.over = magnitude > allowable;
  return margin;
}

std::string CheckAllowableSyntax(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    return "expected GROUP=TEXT for --allow, got \"" + std::string(argument) + "\"";
  }
  if (FindGroup(argument.substr(0, equals)) == nullptr) {
    return "unknown allowable group \"" + std::string(argument.substr(0, equals)) +
           "\" (groups: " + GroupNames() + ")";
  }
  return {};
}

std::string AddAllowable(std::string_view argument, char mark, Allowables& allowables) {
  if (std::string problem = CheckAllowableSyntax(argument); !problem.empty()) return problem;
  const std::size_t equals = argument.find('=');
  const AllowableGroup& group = *FindGroup(argument.substr(0, equals));
  const std::string_view text = argument.substr(equals + 1);
  std::optional<double>& slot = allowables[group.result];
  if (slot) return "allowable \"" + std::string(group.name) + "\" is given more than once";
  double value = 0;
  try {
    value = StoreAsDouble(ParseInputValue(text, mark));
  } catch (const Exception& failure) {
    return "allowable \"" + std::string(group.name) + "\": " + failure.Message();
  }
  if (!(value > 0)) {
    return "allowable \"" + std::string(group.name) +
           "\" must be a positive number of pascals, got \"" + std::string(text) + "\"";
  }
  slot = value;
  return {};
}

std::string MarginDisplayText(const Margin& margin, char mark) {
  if (!margin.ratio) return "-";
  char buffer[64];
  // Three decimals read best; very large or small ratios keep three digits.
  const double ratio = *margin.ratio;
  std::snprintf(buffer, sizeof buffer, ratio >= 1e6 || ratio < 1e-3 ? "%.3g" : "%.3f", ratio);
  std::string text(buffer);
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  return text;
}

bool AnyAllowable(const Allowables& allowables) {
  for (const std::optional<double>& allowable : allowables) {
    if (allowable) return true;
  }
  return false;
}

}  // namespace firtree::cli
