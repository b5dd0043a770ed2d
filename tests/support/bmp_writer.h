// Writes BMP files for tests: every header variant and depth in a few lines,
// including the broken ones a reader must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace firtree::testing {

struct BmpLayout {
  std::string signature = "BM";
  std::uint32_t headerSize = 40;  // 12: core header
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows top-down
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, written as the table
  // Red, green, blue masks: after a 40-byte header, inside a longer one.
  std::optional<std::array<std::uint32_t, 3>> masks;
  std::vector<std::uint8_t> data;  // pixel data as stored
};

std::vector<std::uint8_t> WriteBmp(const BmpLayout& layout);

// Packs rows of pixel values (palette indices, 16-bit words, or 0xRRGGBB
// colours for 24 and 32 bits) in the order given, each padded to 4 bytes.
std::vector<std::uint8_t> PackRows(unsigned bits,
                                   const std::vector<std::vector<std::uint32_t>>& rows);

}  // namespace firtree::testing
