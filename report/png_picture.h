// The report's pictures as PNG: a picture's pixels written by libpng into the
// bytes of a PNG file, which the report embeds. A picture of at most 256
// colours is written with a palette (1 bit a pixel for a drawing in black and
// white), any other as 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace firtree::report {

// A picture as it is displayed: width * height colours, top row first, each
// 0x00RRGGBB.
struct ReportPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// How many device pixels each pixel of the picture becomes in the report's
// PNG: a drawing made for the screen (96 pixels to the inch) printed at 200
// dpi or more stays sharp, with no pixel smoothed over its neighbours. Large
// pictures are kept as they are (at most 2048 pixels a side are made).
int PrintScale(const ReportPicture& picture);

// The PNG file of `picture`, each pixel a `scale` x `scale` block of its
// colour. Throws std::runtime_error with libpng's message when the picture
// cannot be written (an empty picture, say).
std::string EncodePng(const ReportPicture& picture, int scale);

}  // namespace firtree::report
