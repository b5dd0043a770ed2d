#include "cli/argument_check.h"

#include <charconv>
#include <cstddef>
#include <utility>

#include "analysis/text_rows.h"
#include "formats/visible_text.h"

namespace firtree::cli {

namespace {

thread_local std::string refusedValue;

}  // namespace

CLI::Validator HouseCheck(std::string option, ValueCheck check) {
  return CLI::Validator(
      [option = std::move(option), check = std::move(check)](std::string& text) {
        std::string problem = check(text);
        if (problem.empty()) return problem;
        refusedValue =
            problem.find(option) == std::string::npos ? option + ": " + problem : problem;
        return problem;
      },
      "", "");
}

std::string TakeRefusedValue() { return std::exchange(refusedValue, std::string()); }

CLI::Validator CountCheck(std::string option, unsigned long long min, unsigned long long max,
                          unsigned long long limit) {
  if (limit < max) limit = max;
  std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
  return HouseCheck(option, [option, min, limit, range](const std::string& text) -> std::string {
    unsigned long long value = 0;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const char* const end = text.data() + text.size();
    if (digits && std::from_chars(text.data(), end, value).ptr == end && value >= min &&
        value <= limit) {
      return {};
    }
    return option + " takes a whole number " + range + ", got \"" + formats::VisibleText(text) +
           "\"";
  });
}

std::string NumberSeparatorProblem(char separator) {
  if ((separator >= '0' && separator <= '9') || separator == '+' || separator == '-' ||
      separator == 'E' || separator == 'e') {
    return "the separator '" + std::string(1, separator) +
           "' can be part of a number (digits, signs, E and e are); choose another, such as ; "
           "or |";
  }
  return {};
}

CLI::Validator ChoiceCheck(std::string option, std::vector<std::string> names) {
  std::string choices;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) choices += i + 1 == names.size() ? " or " : ", ";
    choices += names[i];
  }
  return HouseCheck(option, [option, names = std::move(names), choices](const std::string& text) {
    for (const std::string& name : names) {
      if (text == name) return std::string();
    }
    return option + " takes " + choices + ", got \"" + formats::VisibleText(text) + "\"";
  });
}

std::string UnknownInputName(std::string_view name) {
  const std::string_view nearest = analysis::NearestInputName(name);
  return "unknown input name \"" + formats::VisibleText(name) + "\"" +
         (nearest.empty() ? "" : "; did you mean \"" + std::string(nearest) + "\"?") +
         " (input names are listed by --help)";
}

}  // namespace firtree::cli
