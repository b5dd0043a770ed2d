/*
 * Builds a complete BMP file in memory, appending the headers and then the pixel rows to one byte
 * vector in file order.
 */
#include "assets/bmp_encoder.h"

#include <stdexcept>

#include "assets/little_endian.h"

namespace firtree {

std::vector<std::uint8_t> EncodeBmp24(int width, int height,
                                      std::span<const std::uint32_t> pixels) {
  // The casts come before the multiplication so that the product is formed in std::size_t rather
  // than int.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("EncodeBmp24: pixel count does not match the size");
  // Rounds the row's bytes up to a multiple of 4: a width of 430 needs 1290 bytes and gets a
  // stride of 1292, so two padding bytes follow each row.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t data_size = stride * static_cast<std::uint32_t>(height);
  constexpr std::uint32_t kDataOffset = 14 + 40;

  std::vector<std::uint8_t> out;
  out.reserve(kDataOffset + data_size);
  out.push_back('B');
  out.push_back('M');
  Put32(out, kDataOffset + data_size);
  Put32(out, 0);
  Put32(out, kDataOffset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
  Put16(out, 1);                                   // planes
  Put16(out, 24);                                  // bits per pixel
  Put32(out, 0);                                   // no compression
  Put32(out, data_size);
  Put32(out, 3780);  // 96 pixels per inch
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // The input has its top row first, so the rows are walked backwards.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row =
        pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      // Blue goes first, then green and red; the top byte of the pixel is dropped.
      out.push_back(static_cast<std::uint8_t>(row[x]));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad)
      out.push_back(0);
  }
  return out;
}

}  // namespace firtree
