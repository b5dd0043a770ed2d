#include "report/text_metrics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace firtree::report {

namespace {

struct GlyphRange {
  char32_t first, last;
};

#include "report/text_metrics_table.inc"

constexpr std::uint16_t kMissing = 0xFFFF;

// The next code point of `text` from `at` on, and `at` moved past it; a byte
// that starts no valid UTF-8 sequence is returned as U+FFFD, one byte long.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  }
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return code;
}

// A code point's advance in font units; one em where the table has none.
int Advance(char32_t code, bool bold) {
  const std::uint16_t* advances = bold ? kDejaVuBoldAdvances : kDejaVuRegularAdvances;
  std::size_t offset = 0;
  for (const GlyphRange& range : kDejaVuRanges) {
    if (code >= range.first && code <= range.last) {
      const std::uint16_t advance = advances[offset + (code - range.first)];
      return advance == kMissing ? kDejaVuUnitsPerEm : advance;
    }
    offset += range.last - range.first + 1;
  }
  return kDejaVuUnitsPerEm;
}

// The length in bytes of the longest start of `text` no wider than `width`.
std::size_t FittingPrefix(std::string_view text, double size, bool bold, double width) {
  double used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    used += Advance(NextCodePoint(text, next), bold) * size / kDejaVuUnitsPerEm;
    if (used > width) break;
    at = next;
  }
  return at;
}

}  // namespace

double TextWidth(std::string_view text, double size, bool bold) {
  long units = 0;
  for (std::size_t at = 0; at < text.size();) units += Advance(NextCodePoint(text, at), bold);
  return static_cast<double>(units) * size / kDejaVuUnitsPerEm;
}

double TextAscent(double size) { return size * kDejaVuRegularAscent / kDejaVuUnitsPerEm; }
double TextDescent(double size) { return size * kDejaVuRegularDescent / kDejaVuUnitsPerEm; }

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

Box TextBox(std::string_view text, double x, double y, double size, bool bold, Anchor anchor) {
  const double width = TextWidth(text, size, bold);
  const double left = anchor == Anchor::kStart    ? x
                      : anchor == Anchor::kMiddle ? x - width / 2
                                                  : x - width;
  return {left, y - TextAscent(size), left + width, y + TextDescent(size)};
}

Box UpTextBox(std::string_view text, double x, double y, double size, bool bold, Anchor anchor) {
  const double width = TextWidth(text, size, bold);
  // Read upwards: the text starts at the bottom; its top is to the left.
  const double bottom = anchor == Anchor::kStart    ? y
                        : anchor == Anchor::kMiddle ? y + width / 2
                                                    : y + width;
  return {x - TextAscent(size), bottom - width, x + TextDescent(size), bottom};
}

std::vector<std::string> WrapText(std::string_view text, double size, bool bold, double width) {
  std::vector<std::string> lines;
  std::string line;
  const double blank = TextWidth(" ", size, bold);
  double lineWidth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    double wordWidth = TextWidth(word, size, bold);
    if (!line.empty() && lineWidth + blank + wordWidth <= width) {
      line.append(1, ' ').append(word);
      lineWidth += blank + wordWidth;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word wider than a line fills lines of its own.
    while (wordWidth > width) {
      std::size_t cut = FittingPrefix(word, size, bold, width);
      if (cut == 0) NextCodePoint(word, cut);  // a line holds one character at least
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
      wordWidth = TextWidth(word, size, bold);
    }
    line = std::string(word);
    lineWidth = wordWidth;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> WrapItems(const std::vector<std::string>& items,
                                   std::string_view separator, double size, bool bold,
                                   double width) {
  std::string_view end = separator;
  while (!end.empty() && end.back() == ' ') end.remove_suffix(1);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + std::string(i + 1 < items.size() ? end : "");
    const std::string joined =
        line.empty() ? item : line + std::string(separator.substr(end.size())) + item;
    if (line.empty() || TextWidth(joined, size, bold) <= width) {
      line = joined;
    } else {
      lines.push_back(std::move(line));
      line = item;
    }
    if (TextWidth(line, size, bold) > width) {
      std::vector<std::string> wrapped = WrapText(line, size, bold, width);
      line = std::move(wrapped.back());
      wrapped.pop_back();
      for (std::string& part : wrapped) lines.push_back(std::move(part));
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string FitText(std::string_view text, double size, bool bold, double width) {
  if (TextWidth(text, size, bold) <= width) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  const double room = width - TextWidth(kEllipsis, size, bold);
  std::string cut(text.substr(0, room > 0 ? FittingPrefix(text, size, bold, room) : 0));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + std::string(kEllipsis);
}

std::string WithMinusSigns(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (const char c : text) {
    if (c == '-') {
      out += "\u2212";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace firtree::report
