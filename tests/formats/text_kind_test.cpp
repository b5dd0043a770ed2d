#include "formats/text_kind.h"

#include <string>

#include <gtest/gtest.h>

namespace firtree::formats {
namespace {

TEST(TextKindTest, TellsTextFromUtf16AndBinaryFiles) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string line;
    TextKind kind;
  } cases[] = {
      {"ASCII header", "Rho,e1\r\n", TextKind::kText},
      {"UTF-8 letters", "Плотность;e1\n", TextKind::kText},
      {"an empty input", "", TextKind::kText},
      {"UTF-16 little-endian with its mark", "\xff\xfeR\0h\0o\0\n"s, TextKind::kUtf16},
      {"UTF-16 big-endian with its mark", "\xfe\xff\0R\0h\0o\0\n"s, TextKind::kUtf16},
      {"UTF-16 little-endian, no mark", "R\0h\0o\0;\0e\0001\0\n"s, TextKind::kUtf16},
      {"UTF-16 big-endian, no mark", "\0R\0h\0o\0;\0e\0001\0\n"s, TextKind::kUtf16},
      {"UTF-16 with one letter beyond ASCII", "R\0h\0o\0\x3f\x04\n"s, TextKind::kUtf16},
      {"UTF-32 little-endian with its mark", "\xff\xfe\0\0R\0\0\0"s, TextKind::kUtf32},
      {"UTF-32 big-endian with its mark", "\0\0\xfe\xff\0\0\0R"s, TextKind::kUtf32},
      {"an executable",
       "\x7f"
       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"s,
       TextKind::kBinary},
      {"zeros", std::string(4096, '\0'), TextKind::kBinary},
      {"one NUL in a header", "Rho,e\0001\n"s, TextKind::kBinary},
      {"a NUL alone", "\0\n"s, TextKind::kBinary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindOfText(c.line), c.kind);
  }
}

}  // namespace
}  // namespace firtree::formats
