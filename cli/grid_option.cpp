#include "cli/grid_option.h"

#include <string_view>

#include "analysis/settings_error.h"
#include "calc/errors.h"
#include "calc/fields.h"
#include "calc/units.h"
#include "cli/study_common.h"
#include "formats/visible_text.h"

namespace firtree::cli {

std::string CheckGridArgument(const std::string& argument) {
  const InputField* field = nullptr;
  std::string_view rest;
  return SplitInputArgument(argument, "NAME=STEP", &field, &rest);
}

std::string ReadGridArguments(const std::vector<std::string>& arguments, char mark,
                              std::vector<analysis::GridStep>& grid) {
  grid.clear();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const InputField* field = nullptr;
    std::string_view rest;
    if (std::string problem = SplitInputArgument(argument, "NAME=STEP", &field, &rest);
        !problem.empty()) {
      return "--grid: " + problem;
    }
    try {
      const double step =
          static_cast<double>(ParseValueWithUnit(field->name, field->quantity, rest, mark));
      grid.push_back(analysis::MakeGridStep(IndexOf(*field), step, i));
    } catch (const EConvertError& error) {
      return "--grid " + formats::VisibleText(argument) + ": " + error.what();
    } catch (const analysis::SettingsError& error) {
      return UsageProblem(error, {"--grid", "", arguments});
    }
  }
  return {};
}

}  // namespace firtree::cli
