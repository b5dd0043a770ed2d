// Text for HTML and SVG: user texts are escaped so that they can never become
// markup, and made valid UTF-8 and valid XML characters.
//
//   EscapeMarkup("<script>&\"'")  ->  "&lt;script&gt;&amp;&quot;&#39;"
//   EscapeMarkup("a\x01\xFF")     ->  "a\uFFFD\uFFFD" (as UTF-8)
#pragma once

#include <string>
#include <string_view>

namespace firtree::formats {

// Escapes & < > " ' and replaces each byte that is not part of a well-formed
// UTF-8 sequence, and each control character other than tab, line feed and
// carriage return, by U+FFFD.
std::string EscapeMarkup(std::string_view text);

// Base64 (RFC 4648, with padding) of bytes, for data: URIs.
std::string Base64(std::string_view bytes);

}  // namespace firtree::formats
