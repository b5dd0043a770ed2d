// Writes a picture as a 24-bit Windows BMP file (information header of 40
// bytes, rows bottom-up, each padded to 4 bytes): the format the program's
// own reader takes for "1.bmp".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace firtree {

// `pixels` holds width * height colours, top row first, each 0x00RRGGBB.
std::vector<std::uint8_t> EncodeBmp24(int width, int height, std::span<const std::uint32_t> pixels);

}  // namespace firtree
