// The report's PNG pictures, read back with libpng.
#include "report/png_picture.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace firtree::report {
namespace {

struct ReadBack {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colourType = 0;  // from the header: 3 palette, 2 RGB
  int bitDepth = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
};

ReadBack Read(const std::string& png) {
  ReadBack result;
  if (png.size() < 33 || png.compare(1, 3, "PNG") != 0) return result;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[i]); };
  result.bitDepth = byte(24);  // the header chunk comes first
  result.colourType = byte(25);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return result;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return result;
  result.width = image.width;
  result.height = image.height;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    result.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 |
                            rgb[i + 2]);
  }
  return result;
}

// A picture of `colours` colours, each pixel's colour from its place.
ReportPicture Picture(int width, int height, std::uint32_t colours) {
  ReportPicture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto n = static_cast<std::uint32_t>(y * width + x) % colours;
      picture.pixels.push_back(n * 0x010305u % 0x1000000u);
    }
  }
  return picture;
}

TEST(EncodePng, ReadsBackAsThePictureWithEveryPixelABlockOfScaleSquared) {
  const struct {
    const char* what;
    ReportPicture picture;
    int scale;
    int colourType;
    int bitDepth;
  } cases[] = {
      {"black and white", Picture(7, 5, 2), 1, 3, 1},
      {"black and white, scaled", Picture(7, 5, 2), 4, 3, 1},
      {"four colours", Picture(9, 3, 4), 3, 3, 2},
      {"256 colours", Picture(20, 20, 256), 2, 3, 8},
      {"257 colours", Picture(20, 20, 257), 2, 2, 8},
      {"one pixel", Picture(1, 1, 1), 1, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack png = Read(EncodePng(c.picture, c.scale));
    ASSERT_EQ(png.width, static_cast<png_uint_32>(c.picture.width * c.scale));
    ASSERT_EQ(png.height, static_cast<png_uint_32>(c.picture.height * c.scale));
    EXPECT_EQ(png.colourType, c.colourType);
    EXPECT_EQ(png.bitDepth, c.bitDepth);
    ASSERT_EQ(png.pixels.size(), std::size_t{png.width} * png.height);
    for (png_uint_32 y = 0; y < png.height; ++y) {
      for (png_uint_32 x = 0; x < png.width; ++x) {
        const std::size_t source =
            (y / static_cast<unsigned>(c.scale)) * static_cast<std::size_t>(c.picture.width) +
            x / static_cast<unsigned>(c.scale);
        ASSERT_EQ(png.pixels[std::size_t{y} * png.width + x], c.picture.pixels[source])
            << "at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(EncodePng, RefusesAPictureThatIsNotOne) {
  const struct {
    const char* what;
    ReportPicture picture;
    int scale;
  } cases[] = {
      {"empty", {0, 0, {}}, 1},
      {"fewer pixels than its size", {3, 3, std::vector<std::uint32_t>(8)}, 1},
      {"scale 0", Picture(2, 2, 2), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(EncodePng(c.picture, c.scale), std::runtime_error);
  }
}

TEST(PrintScale, FourPixelsForEachUpToTwoThousandAndFortyEightASide) {
  const struct {
    int width, height, scale;
  } cases[] = {
      {430, 270, 4}, {512, 512, 4}, {513, 100, 3}, {100, 1000, 2}, {1025, 1, 1}, {16384, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(PrintScale({c.width, c.height, {}}), c.scale);
  }
}

}  // namespace
}  // namespace firtree::report
