#include "cli/allowable_option.h"

#include "analysis/settings_error.h"
#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/number_text.h"
#include "calc/units.h"

namespace firtree::cli {

std::string CheckAllowableSyntax(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    return "expected GROUP=TEXT for --allow, got \"" + std::string(argument) + "\"";
  }
  try {
    analysis::Allowables scratch{};
    analysis::SetAllowable(scratch, argument.substr(0, equals), 1, "\"", "");
  } catch (const analysis::SettingsError& problem) {
    return problem.what();
  }
  return {};
}

std::string AddAllowable(std::string_view argument, char mark, analysis::Allowables& allowables) {
  if (std::string problem = CheckAllowableSyntax(argument); !problem.empty()) return problem;
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const std::string_view text = argument.substr(equals + 1);
  // A unit of another quantity names the allowable itself ("ToothShear:
  // \"mm\" is no unit of a stress (...)"); a text that is no number keeps its
  // words.
  if (std::string problem = UnitProblem(name, Quantity::kStress, text, mark); !problem.empty()) {
    return problem;
  }
  double value = 0;
  try {
    value = StoreAsDouble(ParseValueWithUnit(name, Quantity::kStress, text, mark));
  } catch (const Exception& failure) {
    return "allowable \"" + std::string(name) + "\": " + failure.Message();
  }
  // The text in quotes, built by appending: g++ 12 warns wrongly (-Wrestrict)
  // about "\"" + std::string(text) + "\"" at -O3.
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  try {
    analysis::SetAllowable(allowables, name, value, "\"", quoted);
  } catch (const analysis::SettingsError& problem) {
    return problem.what();
  }
  return {};
}

}  // namespace firtree::cli
