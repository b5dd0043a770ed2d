// Feeds arbitrary bytes to the BMP reader. A file either decodes into a
// picture whose pixel count matches its size and whose colours carry no
// fourth byte, or is refused with one of the reader's failures; anything
// else (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A lower cap than the program's keeps each run small; the code path is the same.
  constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 18;
  try {
    const firtree::DecodedBitmap picture = firtree::DecodeBitmap({data, size}, kFuzzMaxPixels);
    if (picture.width < 0 || picture.height < 0) std::abort();
    if (!picture.Empty() &&
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
      std::abort();
    for (std::uint32_t c : picture.pixels)
      if (c > 0xFFFFFF) std::abort();
    (void)picture.TransparentColor();
  } catch (const firtree::Exception&) {
  }
  return 0;
}
