/*
 * Makes arbitrary bytes fit for markup in two independent ways. EscapeMarkup walks the text once,
 * asking SequenceLength about each byte beyond ASCII and choosing an entity, a copy or U+FFFD.
 * Base64 turns three bytes at a time into four ASCII digits.
 */
#include "formats/markup_text.h"

#include <cstddef>
#include <cstdint>

namespace firtree::formats {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range depends on the lead: E0 80 80 fails because 0x80 is below 0xA0.
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; this must come before the reads
  // below, which would pass the end.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = SequenceLength(text, i);
      if (length == 0) {
        escaped += kReplacement;
        // Step over one byte only, so that markup after a broken sequence is still escaped: E2 82
        // < gives two U+FFFD, then &lt;.
        ++i;
      } else {
        escaped += text.substr(i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      case '\t':
      case '\n':
      case '\r': escaped += static_cast<char>(c); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          escaped += kReplacement;
        } else {
          escaped += static_cast<char>(c);
        }
    }
    ++i;
  }
  return escaped;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to uint8_t come first because a signed char from 0x80 up would extend its sign
    // over the other bytes' bits.
    const std::uint32_t group =
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8 |
        static_cast<std::uint8_t>(bytes[i + 2]);
    encoded += kDigits[group >> 18 & 63];
    encoded += kDigits[group >> 12 & 63];
    encoded += kDigits[group >> 6 & 63];
    encoded += kDigits[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One or two bytes remain, zero bits filling the group: "M" (0x4D) gives digits 19 and 16, so
  // "TQ==", and "Ma" gives "TWE=".
  if (rest > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
    if (rest == 2)
      group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    encoded += kDigits[group >> 18 & 63];
    encoded += kDigits[group >> 12 & 63];
    encoded += rest == 2 ? kDigits[group >> 6 & 63] : '=';
    encoded += '=';
  }
  return encoded;
}

}  // namespace firtree::formats
