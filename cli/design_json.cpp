#include "cli/design_json.h"

#include <string>

#include "calc/fields.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

nlohmann::ordered_json InputsJson(std::span<const GivenText> inputs) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const GivenText& input : inputs) {
    object[std::string(input.name)] = input.text;
  }
  return object;
}

}  // namespace

nlohmann::ordered_json SucceededDesignJson(std::span<const GivenText> inputs,
                                           const RootStresses& stresses,
                                           const OutputOptions& options) {
  nlohmann::ordered_json results = nlohmann::ordered_json::object();
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const ResultField& field : kResultFields) {
    const double value = stresses.*field.member;
    results[std::string(field.name)] = ResultText(value, options);
    values[std::string(field.name)] = value;
  }
  nlohmann::ordered_json object;
  object["inputs"] = InputsJson(inputs);
  object["results"] = std::move(results);
  object["values"] = std::move(values);
  return object;
}

nlohmann::ordered_json FailedDesignJson(std::span<const GivenText> inputs,
                                        const Exception& failure) {
  nlohmann::ordered_json object;
  object["inputs"] = InputsJson(inputs);
  object["error"] = {{"class", failure.ClassName()}, {"message", failure.Message()}};
  return object;
}

std::string JsonLine(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace firtree::cli
