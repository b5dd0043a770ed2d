#include "cli/study_json.h"

#include "cli/result_text.h"

namespace firtree::cli {

nlohmann::ordered_json JsonOf(const analysis::Output& output, const OutputOptions& options) {
  using Kind = analysis::Output::Kind;
  using Json = nlohmann::ordered_json;
  switch (output.kind()) {
    case Kind::kNull: return nullptr;
    case Kind::kBool: return output.AsBool();
    case Kind::kInteger: return output.AsInteger();
    case Kind::kUnsigned: return output.AsUnsigned();
    case Kind::kNumber:
      return analysis::ValueInUnit(output.AsNumber(), OutputPowerOfTen(options, output.quantity()));
    case Kind::kText: return output.AsText();
    case Kind::kList:
    case Kind::kPair: {
      Json array = Json::array();
      for (const analysis::Output& item : output.items()) array.push_back(JsonOf(item, options));
      return array;
    }
    case Kind::kObject: {
      Json object = Json::object();
      auto key = output.keys().begin();
      for (const analysis::Output& item : output.items()) object[*key++] = JsonOf(item, options);
      return object;
    }
  }
  return nullptr;
}

void WriteStudyJson(const analysis::Output& output, const OutputOptions& options,
                    std::ostream& out) {
  nlohmann::ordered_json json = JsonOf(output, options);
  if (json.is_object() && options.units.AnyChosen()) {
    nlohmann::ordered_json units = nlohmann::ordered_json::object();
    const auto in = analysis::QuantitiesIn(output);
    for (const QuantityField& field : kQuantities) {
      if (in[static_cast<std::size_t>(field.quantity)]) {
        units[std::string(analysis::QuantityKey(field.quantity))] =
            std::string(OutputUnitText(options, field.quantity));
      }
    }
    json["units"] = std::move(units);
  }
  out << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace firtree::cli
