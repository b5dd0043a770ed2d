#include "formats/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace firtree::formats {

namespace {

// Bytes written as they are: printable ASCII but the quote and the backslash
// (and DEL, which JSON allows unescaped).
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  bool plain = true;  // the usual cell: checked at once, copied at once
  for (char c : text) plain &= kPlain[static_cast<unsigned char>(c)];
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += '"';
  std::size_t run = 0;  // the start of the plain bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kPlain[c]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20) {
      const char escape[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
      out.append(escape, sizeof escape);
      continue;
    }
    // From the first byte beyond ASCII on, the library checks the UTF-8 and
    // replaces what is not (its decoder starts here as it would have).
    const std::string rest = nlohmann::json(std::string(text.substr(i)))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out.append(rest, 1, std::string::npos);  // without the opening quote
    return;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

char* WriteJsonNumber(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  // The shortest digits that read back as value, d.ddde[+-]x.
  std::array<char, 32> scientific;
  const char* const end = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                        value, std::chars_format::scientific)
                              .ptr;
  const char* p = scientific.data();
  char* o = out;
  if (*p == '-') *o++ = *p++;
  std::array<char, 17> digits;
  int count = 0;
  digits[count++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[count++] = *p;
  }
  ++p;  // 'e'
  const bool negativeExponent = *p++ == '-';
  int exponent = 0;
  while (p < end) exponent = exponent * 10 + (*p++ - '0');
  if (negativeExponent) exponent = -exponent;

  // Laid out as the library's dump does: value = 0.digits x 10^point.
  const int point = exponent + 1;
  const auto copy = [&o](const char* from, int n) {
    std::memcpy(o, from, static_cast<std::size_t>(n));
    o += n;
  };
  if (count <= point && point <= 15) {  // 1234e5 -> 123400000.0
    copy(digits.data(), count);
    std::memset(o, '0', static_cast<std::size_t>(point - count));
    o += point - count;
    *o++ = '.';
    *o++ = '0';
  } else if (0 < point && point <= 15) {  // 1234e-2 -> 12.34
    copy(digits.data(), point);
    *o++ = '.';
    copy(digits.data() + point, count - point);
  } else if (-4 < point && point <= 0) {  // 1234e-7 -> 0.0001234
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-point));
    o += -point;
    copy(digits.data(), count);
  } else {  // 1234e20 -> 1.234e+23, 1e-5 -> 1e-05
    *o++ = digits[0];
    if (count > 1) {
      *o++ = '.';
      copy(digits.data() + 1, count - 1);
    }
    *o++ = 'e';
    int shown = point - 1;
    *o++ = shown < 0 ? '-' : '+';
    if (shown < 0) shown = -shown;
    if (shown >= 100) *o++ = static_cast<char>('0' + shown / 100);
    *o++ = static_cast<char>('0' + shown / 10 % 10);
    *o++ = static_cast<char>('0' + shown % 10);
  }
  return o;
}

void AppendJsonNumber(std::string& out, double value) {
  std::array<char, kJsonNumberCapacity> text;
  out.append(text.data(),
             static_cast<std::size_t>(WriteJsonNumber(text.data(), value) - text.data()));
}

}  // namespace firtree::formats
