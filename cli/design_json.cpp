/*
 * Builds the JSON object for a design that succeeded or failed, and turns an object into text.
 * Both builders start with the same inputs object, and ordered_json keeps members in the order
 * they are added, so the output follows the inputs given and then kResultFields.
 */
#include "cli/design_json.h"

#include <cstddef>
#include <string>

#include "calc/fields.h"
#include "cli/result_text.h"

namespace firtree::cli {

namespace {

nlohmann::ordered_json InputsJson(std::span<const GivenText> inputs) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const GivenText& input : inputs) {
    // A repeated name would keep its first place but take the later text.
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
    // The number itself is stored beside its text; the library writes a NaN or an infinity as
    // null.
    values[std::string(field.name)] = value;
  }
  nlohmann::ordered_json object;
  object["inputs"] = InputsJson(inputs);
  object["results"] = std::move(results);
  object["values"] = std::move(values);
  if (AnyAllowable(options.allowable)) {
    nlohmann::ordered_json allowable = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < kResultFields.size(); ++i) {
      if (!options.allowable[i]) continue;
      const Margin margin = CheckAllowable(stresses.*kResultFields[i].member, *options.allowable[i]);
      nlohmann::ordered_json entry;
      entry["allowable"] = margin.allowable;
      // A default-constructed value is null, which keeps the member present when there is no
      // ratio.
      entry["margin"] = margin.ratio ? nlohmann::ordered_json(*margin.ratio) : nlohmann::ordered_json();
      entry["over"] = margin.over;
      allowable[std::string(kResultFields[i].name)] = std::move(entry);
    }
    object["allowable"] = std::move(allowable);
  }
  return object;
}

nlohmann::ordered_json FailedDesignJson(std::span<const GivenText> inputs,
                                        const Exception& failure) {
  nlohmann::ordered_json object;
  object["inputs"] = InputsJson(inputs);
  // A braced list of pairs that each start with a string becomes an object, not an array.
  object["error"] = {{"class", failure.ClassName()}, {"message", failure.Message()}};
  return object;
}

std::string JsonLine(const nlohmann::ordered_json& object) {
  // The indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
  // Without the replace handler, dump would throw on a byte sequence that is not UTF-8.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace firtree::cli
