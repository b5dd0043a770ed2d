#include "tests/support/bmp_writer.h"

#include "assets/little_endian.h"

namespace firtree::testing {

std::vector<std::uint8_t> WriteBmp(const BmpLayout& layout) {
  std::vector<std::uint8_t> header;
  const bool core = layout.headerSize == 12;
  Put32(header, layout.headerSize);
  if (core) {
    Put16(header, static_cast<std::uint32_t>(layout.width));
    Put16(header, static_cast<std::uint32_t>(layout.height));
    Put16(header, layout.planes);
    Put16(header, layout.bits);
  } else {
    Put32(header, static_cast<std::uint32_t>(layout.width));
    Put32(header, static_cast<std::uint32_t>(layout.height));
    Put16(header, layout.planes);
    Put16(header, layout.bits);
    Put32(header, layout.compression);
    Put32(header, layout.imageSize);
    Put32(header, 2835);  // 72 dpi
    Put32(header, 2835);
    Put32(header, layout.colorsUsed);
    Put32(header, 0);
    if (layout.masks && layout.headerSize >= 52)
      for (std::uint32_t m : *layout.masks) Put32(header, m);
    header.resize(layout.headerSize, 0);
    if (layout.masks && layout.headerSize == 40)
      for (std::uint32_t m : *layout.masks) Put32(header, m);
  }
  for (std::uint32_t c : layout.palette) {
    header.push_back(static_cast<std::uint8_t>(c));
    header.push_back(static_cast<std::uint8_t>(c >> 8));
    header.push_back(static_cast<std::uint8_t>(c >> 16));
    if (!core) header.push_back(0);
  }

  std::vector<std::uint8_t> file(layout.signature.begin(), layout.signature.end());
  const auto offset = static_cast<std::uint32_t>(14 + header.size());
  Put32(file, static_cast<std::uint32_t>(offset + layout.data.size()));
  Put32(file, 0);
  Put32(file, offset);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), layout.data.begin(), layout.data.end());
  return file;
}

std::vector<std::uint8_t> PackRows(unsigned bits,
                                   const std::vector<std::vector<std::uint32_t>>& rows) {
  std::vector<std::uint8_t> out;
  for (const auto& row : rows) {
    const std::size_t start = out.size();
    if (bits < 8) {
      std::uint32_t acc = 0;
      unsigned filled = 0;
      for (std::uint32_t v : row) {
        acc = (acc << bits) | v;
        filled += bits;
        if (filled == 8) {
          out.push_back(static_cast<std::uint8_t>(acc));
          acc = 0;
          filled = 0;
        }
      }
      if (filled > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - filled)));
    } else {
      for (std::uint32_t v : row) {
        if (bits == 8) out.push_back(static_cast<std::uint8_t>(v));
        if (bits == 16) Put16(out, v);
        if (bits == 24) {
          out.push_back(static_cast<std::uint8_t>(v));
          Put16(out, v >> 8);
        }
        if (bits == 32) Put32(out, v);
      }
    }
    while ((out.size() - start) % 4 != 0) out.push_back(0);
  }
  return out;
}

}  // namespace firtree::testing
