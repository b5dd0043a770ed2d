#include "cli/study_json.h"

namespace firtree::cli {

nlohmann::ordered_json JsonOf(const analysis::Output& output) {
  using Kind = analysis::Output::Kind;
  using Json = nlohmann::ordered_json;
  switch (output.kind()) {
    case Kind::kNull: return nullptr;
    case Kind::kBool: return output.AsBool();
    case Kind::kInteger: return output.AsInteger();
    case Kind::kUnsigned: return output.AsUnsigned();
    case Kind::kNumber: return output.AsNumber();
    case Kind::kText: return output.AsText();
    case Kind::kList:
    case Kind::kPair: {
      Json array = Json::array();
      for (const analysis::Output& item : output.items()) array.push_back(JsonOf(item));
      return array;
    }
    case Kind::kObject: {
      Json object = Json::object();
      auto key = output.keys().begin();
      for (const analysis::Output& item : output.items()) object[*key++] = JsonOf(item);
      return object;
    }
  }
  return nullptr;
}

void WriteStudyJson(const analysis::Output& output, std::ostream& out) {
  out << JsonOf(output).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace firtree::cli
