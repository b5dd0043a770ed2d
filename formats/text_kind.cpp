#include "formats/text_kind.h"

#include <cstddef>

namespace firtree::formats {

namespace {

// Whether the NULs of text all stand at one parity of place (0: even, 1: odd)
// and fill at least half of those places: letters of the ASCII range in
// UTF-16, whose other byte is 0.
bool NulsAtEveryOther(std::string_view text, std::size_t parity) {
  std::size_t places = 0;
  std::size_t nuls = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool nul = text[i] == '\0';
    if (i % 2 != parity) {
      if (nul) return false;
      continue;
    }
    ++places;
    nuls += nul ? 1 : 0;
  }
  return places > 0 && 2 * nuls >= places;
}

}  // namespace

TextKind KindOfText(std::string_view firstLine) {
  if (firstLine.starts_with(std::string_view("\xff\xfe\0\0", 4)) ||
      firstLine.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
    return TextKind::kUtf32;
  }
  if (firstLine.starts_with("\xff\xfe") || firstLine.starts_with("\xfe\xff")) {
    return TextKind::kUtf16;
  }
  if (firstLine.find('\0') == std::string_view::npos) return TextKind::kText;
  // The line feed of little-endian UTF-16 is followed by its NUL, which the
  // line leaves out; the one of big-endian UTF-16 follows its NUL.
  std::string_view text = firstLine;
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.size() >= 2 && (NulsAtEveryOther(text, 0) || NulsAtEveryOther(text, 1))) {
    return TextKind::kUtf16;
  }
  return TextKind::kBinary;
}

}  // namespace firtree::formats
