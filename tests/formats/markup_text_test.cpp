// Escaping of user texts for HTML and SVG, and base64 for data: URIs.
#include <string>

#include <gtest/gtest.h>

#include "formats/markup_text.h"

namespace firtree::formats {
namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(EscapeMarkup, EscapesMarkupAndReplacesWhatIsNotUtf8OrXml) {
  // An explicit length keeps the NUL inside the string; built from the bare literal, it would end
  // after "nul". Bytes that do not form UTF-8 are replaced one by one, so the cut-short E2 88
  // before < gives two U+FFFD, and the < is still seen and escaped. An ampersand is escaped even
  // where it already begins an entity.
  const TextCase cases[] = {
      {"0.15", "0.15"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"&amp;", "&amp;amp;"},
      {"Плотность (кг/м3)", "Плотность (кг/м3)"},
      {"m\xC2\xB3 \xE2\x88\x92 \xF0\x9F\x98\x80", "m\xC2\xB3 \xE2\x88\x92 \xF0\x9F\x98\x80"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"\x01\x1F\x7F", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},                                                  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xE2\x88<", "\xEF\xBF\xBD\xEF\xBF\xBD&lt;"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EscapeMarkup(c.in), c.out);
  }
}

TEST(Base64, EncodesTheRfc4648Vectors) {
  // The last row reaches the end of the alphabet: FF FE 00 splits into the 6-bit groups 63, 63, 56
  // and 0, which give //4A, so the URL-safe alphabet would fail here.
  const TextCase cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Base64(c.in), c.out);
  }
}

}  // namespace
}  // namespace firtree::formats
