#include "formats/visible_text.h"

#include <cstdio>

namespace firtree::formats {

namespace {

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\0': out += "\\0"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
  out += buffer;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The second byte of a UTF-8 C1 control, U+0080..U+009F, after 0xC2.
bool IsC1Trail(unsigned char c) { return c >= 0x80 && c <= 0x9f; }

void AppendC1(std::string& out, unsigned char trail) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(trail));
  out += buffer;
}

}  // namespace

void AppendVisible(std::string& out, std::string_view text, bool keepLineBreaks) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' && keepLineBreaks) {
      out += '\n';
    } else if (IsControl(c)) {
      AppendEscape(out, c);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               IsC1Trail(static_cast<unsigned char>(text[i + 1]))) {
      AppendC1(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
}

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

std::string VisibleText(std::string_view text, std::size_t most) {
  std::string out;
  if (text.size() <= most || most < kQuotedHead + kQuotedTail) {
    AppendVisible(out, text);
    return out;
  }
  // Cut where a character begins, so that no letter is split in two.
  std::size_t headEnd = kQuotedHead;
  while (headEnd > 0 && IsContinuation(text[headEnd])) --headEnd;
  std::size_t tailBegin = text.size() - kQuotedTail;
  while (tailBegin < text.size() && IsContinuation(text[tailBegin])) ++tailBegin;
  AppendVisible(out, text.substr(0, headEnd));
  out += "\xe2\x80\xa6[" + std::to_string(tailBegin - headEnd) + " bytes cut]\xe2\x80\xa6";  // …
  AppendVisible(out, text.substr(tailBegin));
  return out;
}

VisibleStreamBuf::~VisibleStreamBuf() {
  if (pendingLead_ != 0) Put(std::string_view("\xc2", 1));
  target_->pubsync();
}

bool VisibleStreamBuf::Put(std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  return target_->sputn(text.data(), size) == size;
}

std::streamsize VisibleStreamBuf::xsputn(const char* text, std::streamsize count) {
  std::string visible;
  std::string_view rest(text, static_cast<std::size_t>(count));
  if (pendingLead_ != 0 && !rest.empty()) {
    // The lead byte of the last write and the first byte of this one.
    const auto trail = static_cast<unsigned char>(rest.front());
    if (IsC1Trail(trail)) {
      AppendC1(visible, trail);
      rest.remove_prefix(1);
    } else {
      visible += '\xc2';
    }
    pendingLead_ = 0;
  }
  if (!rest.empty() && static_cast<unsigned char>(rest.back()) == 0xc2) {
    pendingLead_ = 0xc2;
    rest.remove_suffix(1);
  }
  AppendVisible(visible, rest, true);
  return Put(visible) ? count : 0;
}

VisibleStreamBuf::int_type VisibleStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int VisibleStreamBuf::sync() {
  if (pendingLead_ != 0) {
    pendingLead_ = 0;
    if (!Put(std::string_view("\xc2", 1))) return -1;
  }
  return target_->pubsync();
}

}  // namespace firtree::formats
