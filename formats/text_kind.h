// What kind of text an input is, told from its first line: text that a CSV
// reader can take (UTF-8 or ASCII), UTF-16 or UTF-32 text as a spreadsheet's
// "Unicode text" saves it, or no text at all.
//
//   "Rho,e1\n"                 -> kText
//   "\xff\xfeR\0h\0o\0\n\0"    -> kUtf16   (byte order mark, little-endian)
//   "R\0h\0o\0\n\0"            -> kUtf16   (no mark: a NUL after each letter)
//   "\x7f" "ELF\x02\x01\x01\0" -> kBinary  (a NUL in the first line)
//
// No CSV of ours holds a NUL in its first line, so one there is taken as the
// sign of another kind of file; NULs further on are left to the rows.
#pragma once

#include <string_view>

namespace firtree::formats {

enum class TextKind { kText, kUtf16, kUtf32, kBinary };

// firstLine: the input's first bytes up to and with its first line feed (at
// most a few kilobytes), a UTF-8 byte order mark already left out.
TextKind KindOfText(std::string_view firstLine);

}  // namespace firtree::formats
