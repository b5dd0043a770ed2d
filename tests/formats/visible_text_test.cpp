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

// A long text keeps its first and last bytes, cut at whole characters, and
// says how many bytes lie between; a text of kQuotedMost bytes stays whole.
TEST(VisibleText, CutsLongTextsMarkingTheCut) {
  const std::string head(kQuotedHead, 'h');
  const std::string tail(kQuotedTail, 't');
  const std::string middle(1000, 'm');
  const std::string letters = "\xd0\x9f\xd0\xbb";  // two letters of two bytes
  const struct {
    const char* name;
    std::string text;
    std::string visible;
  } cases[] = {
      {"as long as a whole one", std::string(kQuotedMost, 'x'), std::string(kQuotedMost, 'x')},
      {"one byte more", std::string(kQuotedMost + 1, 'x'),
       std::string(kQuotedHead, 'x') + "\xe2\x80\xa6[21 bytes cut]\xe2\x80\xa6" +
           std::string(kQuotedTail, 'x')},
      {"a megabyte", head + std::string(1000000, 'm') + tail,
       head + "\xe2\x80\xa6[1000000 bytes cut]\xe2\x80\xa6" + tail},
      {"a letter across the head's end", head.substr(1) + letters + middle + tail,
       head.substr(1) + "\xe2\x80\xa6[1004 bytes cut]\xe2\x80\xa6" + tail},
      {"a letter across the tail's start", head + middle + letters + tail.substr(3),
       head + "\xe2\x80\xa6[1002 bytes cut]\xe2\x80\xa6\xd0\xbb" + tail.substr(3)},
      {"controls escaped on both sides", "\x1b" + head + middle + tail + "\n",
       "\\x1b" + head.substr(1) + "\xe2\x80\xa6[1002 bytes cut]\xe2\x80\xa6" + tail.substr(1) +
           "\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleText(c.text), c.visible);
  }
  // Kept whole when asked, escaped all the same.
  EXPECT_EQ(VisibleText(head + middle + "\t" + tail, std::string_view::npos),
            head + middle + "\\t" + tail);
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
