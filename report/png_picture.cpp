#include "report/png_picture.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace firtree::report {

namespace {

constexpr int kLargestSide = 2048;
constexpr int kLargestScale = 4;

// The rows of the scaled picture, one byte (a palette index) or three (RGB) a
// pixel.
std::vector<png_byte> ScaledRows(const ReportPicture& picture, std::size_t scale,
                                 const std::unordered_map<std::uint32_t, png_byte>* palette) {
  const std::size_t channels = palette != nullptr ? 1 : 3;
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  const std::size_t rowBytes = width * scale * channels;
  std::vector<png_byte> rows(rowBytes * height * scale);
  png_byte* out = rows.data();
  for (std::size_t y = 0; y < height; ++y) {
    const png_byte* const rowStart = out;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t colour = picture.pixels[y * width + x];
      for (std::size_t i = 0; i < scale; ++i) {
        if (palette != nullptr) {
          *out++ = palette->at(colour);
        } else {
          *out++ = static_cast<png_byte>(colour >> 16);
          *out++ = static_cast<png_byte>(colour >> 8);
          *out++ = static_cast<png_byte>(colour);
        }
      }
    }
    for (std::size_t i = 1; i < scale; ++i) out = std::copy(rowStart, rowStart + rowBytes, out);
  }
  return rows;
}

}  // namespace

int PrintScale(const ReportPicture& picture) {
  const int side = std::max({picture.width, picture.height, 1});
  return std::clamp(kLargestSide / side, 1, kLargestScale);
}

std::string EncodePng(const ReportPicture& picture, int scale) {
  if (picture.width <= 0 || picture.height <= 0 || scale < 1 ||
      picture.pixels.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    throw std::runtime_error("the picture is empty");
  }
  std::unordered_map<std::uint32_t, png_byte> palette;
  std::vector<png_byte> colourMap;
  for (const std::uint32_t colour : picture.pixels) {
    if (palette.size() > 256) break;
    if (palette.emplace(colour, static_cast<png_byte>(palette.size())).second) {
      colourMap.push_back(static_cast<png_byte>(colour >> 16));
      colourMap.push_back(static_cast<png_byte>(colour >> 8));
      colourMap.push_back(static_cast<png_byte>(colour));
    }
  }
  const bool indexed = palette.size() <= 256;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width) * static_cast<png_uint_32>(scale);
  image.height = static_cast<png_uint_32>(picture.height) * static_cast<png_uint_32>(scale);
  image.format = indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
  image.colormap_entries = indexed ? static_cast<png_uint_32>(palette.size()) : 0;
  const std::vector<png_byte> rows =
      ScaledRows(picture, static_cast<std::size_t>(scale), indexed ? &palette : nullptr);
  const void* const colours = indexed ? colourMap.data() : nullptr;

  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, colours) != 0) {
    std::string png(size, '\0');
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rows.data(), 0, colours) != 0) {
      png.resize(size);
      return png;
    }
  }
  const std::string message = image.message;
  png_image_free(&image);
  throw std::runtime_error("the picture cannot be written as PNG: " + message);
}

}  // namespace firtree::report
