/*
 * Checks that control characters come out as visible escapes, both from VisibleText on a whole
 * string and from VisibleStreamBuf wrapped round another stream's buffer. One table feeds both
 * tests, and the stream test takes its expected text from VisibleText, changed only for line
 * breaks.
 */
#include "formats/visible_text.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace firtree::formats {
namespace {

// A hex escape takes in as many hex digits as follow it, so the literals after 9b and a0 are split
// to keep the 2 and the 5 as text.
const struct {
  const char* name;
  std::string text;
  std::string visible;
} kCases[] = {
    {"plain text", "line 1, field 2", "line 1, field 2"},
    {"ESC of a colour", "B\x1b[31mX", "B\\x1b[31mX"},
    {"NULs of UTF-16", std::string("R\0h\0o\0", 6), "R\\0h\\0o\\0"},
    {"tab, CR, LF", "a\tb\rc\nd", "a\\tb\\rc\\nd"},
    {"BEL, DEL", "\a\x7f", "\\x07\\x7f"},
    {"Cyrillic letters", "Плотность", "Плотность"},
    {"C1 CSI in UTF-8",
     "\xc2\x9b"
     "2J",
     "\\u009b2J"},
    {"NBSP stays (C2 A0 is no control)",
     "1\xc2\xa0"
     "5",
     "1\xc2\xa0"
     "5"},
    {"a lone lead byte at the end", "x\xc2", "x\xc2"},
    {"backslash as it is", "a\\b", "a\\b"},
};

TEST(VisibleText, EscapesControlCharactersOnly) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleText(c.text), c.visible);
  }
}

// The stream keeps line breaks (they end messages) and escapes the rest, also
// when a UTF-8 C1 control is split between two writes.
TEST(VisibleText, StreamBufferEscapesWhatIsWrittenThroughIt) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::size_t split = 0; split <= c.text.size(); ++split) {
      std::ostringstream target;
      {
        VisibleStreamBuf visible(target.rdbuf());
        std::ostream out(&visible);
        out << c.text.substr(0, split);
        out << c.text.substr(split) << '\n';
      }
      std::string expected = VisibleText(c.text);
      // A backslash followed by n must come from an escaped line break here, so no case text may
      // hold those two characters itself.
      for (std::size_t at = expected.find("\\n"); at != std::string::npos;
           at = expected.find("\\n", at + 1)) {
        expected.replace(at, 2, "\n");
      }
      EXPECT_EQ(target.str(), expected + "\n") << "split at " << split;
    }
  }
}

}  // namespace
}  // namespace firtree::formats
