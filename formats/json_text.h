// Pieces of JSON appended to a caller's buffer, byte for byte as
// nlohmann::json's dump writes them (the batch writers format rows without
// building a JSON value per row; single designs use the library directly):
//
//   AppendJsonString: "7850" -> "\"7850\"", control characters escaped,
//     bytes that are not UTF-8 replaced by U+FFFD
//   AppendJsonNumber: 19400000 -> "19400000.0", 6.1515612587010100e7 ->
//     "61515612.5870101" (reads back as the same double), inf/NaN -> "null"
#pragma once

#include <string>
#include <string_view>

namespace firtree::cli {

void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, double value);

}  // namespace firtree::cli
