// The batch's JSON pieces are the bytes nlohmann::json's dump writes.
#include "formats/json_text.h"

#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace firtree::formats {
namespace {

std::string Dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonTextTest, StringsAreEscapedAsTheLibraryEscapesThem) {
  const std::string texts[] = {
      "",
      "7850",
      "0,15",
      "say \"hi\"",
      "back\\slash",
      "tab\there",
      "line\nbreak",
      std::string("\0nul", 4),
      "\x01\x1F\x7F",
      "\xD0\xB0 (Cyrillic)",
      "\xFF",
      "cut \xD0",
      "\xE2\x82",
      "\xF0\x9F\x98\x80 four bytes",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::string out = "x";
    AppendJsonString(out, text);
    EXPECT_EQ(out, "x" + Dumped(text));
  }
}

TEST(JsonTextTest, NumbersAreLaidOutAsTheLibraryLaysThemOut) {
  const double values[] = {0.0,
                           -0.0,
                           19400000,
                           61515612.587010100,
                           95682507.510441646,
                           1e15,
                           1e16,
                           1e-5,
                           1.5e-300,
                           4.9406564584124654e-324,
                           std::numeric_limits<double>::max(),
                           -2.5};
  for (double value : values) {
    SCOPED_TRACE(value);
    std::string out;
    AppendJsonNumber(out, value);
    EXPECT_EQ(out, Dumped(value));
  }
  // Where the library's digits are not the shortest, or not the nearest, the
  // shortest nearest are written in its layout; both read back the same.
  const struct {
    double value;
    const char* text;
    const char* library;
  } shorter[] = {
      {4.1752050594835004e+78, "4.1752050594835e+78", "4.1752050594835004e+78"},
      {-8.4816206987030405e+18, "-8.48162069870304e+18", "-8.481620698703041e+18"},
      {1316436775194682.2, "1.3164367751946822e+15", "1.3164367751946823e+15"},
  };
  for (const auto& c : shorter) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendJsonNumber(out, c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(Dumped(c.value), c.library);
    EXPECT_EQ(std::strtod(out.c_str(), nullptr), c.value);
  }
  for (double value :
       {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    std::string out;
    AppendJsonNumber(out, value);
    EXPECT_EQ(out, "null");
  }
}

}  // namespace
}  // namespace firtree::formats
