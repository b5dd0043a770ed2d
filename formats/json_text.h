// Pieces of JSON appended to a caller's buffer, laid out as nlohmann::json's
// dump writes them (the batch writers format rows without building a JSON
// value per row; single designs use the library directly):
//
//   AppendJsonString: "7850" -> "\"7850\"", control characters escaped,
//     bytes that are not UTF-8 replaced by U+FFFD; the same bytes as dump
//   AppendJsonNumber: 19400000 -> "19400000.0", 6.1515612587010100e7 ->
//     "61515612.5870101", inf/NaN -> "null": the shortest digits that read
//     back as the same double (ShortestDecimal, std::to_chars's digits),
//     laid out as dump lays out its own. Dump's digits (Grisu2) are one longer, or differ in the last
//     digit, for about 1 double in 700: 4.1752050594835004e+78 is written
//     4.1752050594835e+78. Both read back as the same double.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace firtree::formats {

void AppendJsonString(std::string& out, std::string_view text);

// The most bytes AppendJsonString writes for a text of size bytes: the quotes,
// and each byte escaped as \u00XX or replaced by U+FFFD, at most 6.
constexpr std::size_t JsonStringCapacity(std::size_t size) { return 6 * size + 2; }

// AppendJsonString's text written at out (room for JsonStringCapacity bytes);
// returns its end.
char* WriteJsonString(char* out, std::string_view text);
void AppendJsonNumber(std::string& out, double value);

// The room WriteJsonNumber needs: the longest number text
// ("-2.2250738585072014e-308" is 24 bytes), and bytes beyond its end it may
// overwrite while it lays the digits out.
inline constexpr std::size_t kJsonNumberCapacity = 48;

// AppendJsonNumber's text written at out (room for kJsonNumberCapacity
// bytes); returns its end.
char* WriteJsonNumber(char* out, double value);

}  // namespace firtree::formats
