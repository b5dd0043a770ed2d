// Texts for the terminal: what a user typed or a file held, quoted in a
// message on standard error, with every control character written visibly,
// so that an ESC in a CSV header or the NULs of a UTF-16 file cannot move the
// cursor, change colours or cut the line.
//
//   "B\x1b[2J2"  ->  B\x1b[2J2         "R\0h\0o\0"  ->  R\0h\0o\0
//   "a\tb"       ->  a\tb              "9\n2"       ->  9\n2
//
// Letters of any language (UTF-8) pass unchanged; the C1 controls of UTF-8
// (U+0080 to U+009F) are written as \u0080 to \u009f. Data output (CSV and
// JSON cells) is never escaped.
//
// A text quoted in a message keeps its first and last bytes and says how many
// it leaves out between them, so that a line of a hundred megabytes gives a
// message of one line:
//
//   "xxx...x" (1,000,000 bytes)  ->  xxx...x…[999700 bytes cut]…xxx...x
//                                     (240 bytes before, 60 after)
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace firtree::formats {

// The bytes of a text that a message quotes whole; a longer one is cut to
// the first kQuotedHead and the last kQuotedTail of them (at whole UTF-8
// characters), with the count of those left out between.
inline constexpr std::size_t kQuotedMost = 320;
inline constexpr std::size_t kQuotedHead = 240;
inline constexpr std::size_t kQuotedTail = 60;

// text with its control characters escaped (a line break too), and cut
// when it is longer than `most` bytes (kQuotedMost; a `most` of npos keeps it
// whole, for a message that is data as well, such as a result's error).
std::string VisibleText(std::string_view text, std::size_t most = kQuotedMost);

// Appends text to out, escaped as VisibleText does; with keepLineBreaks a
// line feed passes unchanged.
void AppendVisible(std::string& out, std::string_view text, bool keepLineBreaks = false);

// A stream buffer that writes into another one with every control character
// but the line feed escaped: firtree-calc writes all its messages through it.
class VisibleStreamBuf : public std::streambuf {
 public:
  explicit VisibleStreamBuf(std::streambuf* target) : target_(target) {}
  ~VisibleStreamBuf() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Put(std::string_view text);

  std::streambuf* target_;
  unsigned char pendingLead_ = 0;  // a 0xC2 whose next byte decides (C1 control or not)
};

}  // namespace firtree::formats
