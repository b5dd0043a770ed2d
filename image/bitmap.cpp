#include "image/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

namespace firtree {
namespace {

constexpr const char* kStreamReadError = "Stream read error";
constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

[[noreturn]] void FailInvalid() { throw EInvalidGraphic(kInvalidBitmap); }

[[noreturn]] void FailOutOfMemory() {
  throw EOSError("System Error.  Code: " + std::to_string(ENOMEM) + ".\r\n" +
                 std::strerror(ENOMEM));
}

// `text` without its trailing blanks, line breaks and full stops.
std::string TrimMessageEnd(std::string text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
    text.pop_back();
  return text;
}

// The open failure: the current directory joined with `name`, and the
// system's text for `error` without its trailing blanks, line breaks and
// full stops.
[[noreturn]] void FailOpen(const std::string& name, int error) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::current_path(ec);
  full = ec ? std::filesystem::path(name) : full / name;
  throw EFOpenError("Cannot open file \"" + full.string() + "\". " +
                    TrimMessageEnd(std::strerror(error)));
}

// Reads little-endian numbers from a byte range; every read checks what is
// left first and throws the failure the caller chose for running out.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Remaining() const noexcept { return bytes_.size() - pos_; }

  template <class Failure>
  std::span<const std::uint8_t> Take(std::uint64_t count, const char* message) {
    if (count > Remaining()) throw Failure(message);
    auto part = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return part;
  }

  // At most `count` bytes: whatever of them is left.
  std::span<const std::uint8_t> TakeUpTo(std::uint64_t count) noexcept {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, Remaining()));
    auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t S32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What the headers say, in one place whatever their version.
struct Header {
  bool core = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // absolute
  bool topDown = false;
  unsigned planes = 0;
  unsigned bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  std::optional<std::array<std::uint32_t, 3>> masks;  // red, green, blue
};

// Longer information headers hold the masks right after the first 40 bytes
// (52: RGB, 56: RGBA, 108: V4, 124: V5 and any later extension). The 64-byte
// OS/2 header holds other fields there.
bool HeaderHoldsMasks(std::uint32_t size) { return size >= 52 && size != 64; }

Header ReadHeaders(ByteReader& in) {
  const auto file_header = in.Take<EReadError>(14, kStreamReadError);
  if (file_header[0] != 'B' || file_header[1] != 'M') FailInvalid();

  const auto size_field = in.Take<EInvalidGraphic>(4, kInvalidBitmap);
  const std::uint32_t size = U32(size_field, 0);
  Header h;
  if (size == 12) {
    const auto b = in.Take<EInvalidGraphic>(8, kInvalidBitmap);
    h.core = true;
    h.width = U16(b, 0);
    h.height = U16(b, 2);
    h.planes = U16(b, 4);
    h.bits = U16(b, 6);
    if (h.planes != 1) FailInvalid();
    return h;
  }
  if (size < 40) FailInvalid();
  const auto b = in.Take<EInvalidGraphic>(std::uint64_t{size} - 4, kInvalidBitmap);
  h.width = S32(b, 0);
  const std::int64_t height = S32(b, 4);
  h.topDown = height < 0;
  h.height = height < 0 ? -height : height;
  h.planes = U16(b, 8);
  h.bits = U16(b, 10);
  h.compression = U32(b, 12);
  h.imageSize = U32(b, 16);
  h.colorsUsed = U32(b, 28);
  if (HeaderHoldsMasks(size)) h.masks = {{U32(b, 36), U32(b, 40), U32(b, 44)}};

  if (h.planes != 1) FailInvalid();
  if (size == 40 && h.compression == kBitFields && (h.bits == 16 || h.bits == 32)) {
    const auto m = in.Take<EReadError>(12, kStreamReadError);
    h.masks = {{U32(m, 0), U32(m, 4), U32(m, 8)}};
  }
  return h;
}

// Turns a masked pixel value into 8 bits per channel: the field is shifted
// down and scaled so that its largest value becomes 255.
class ChannelMask {
 public:
  explicit ChannelMask(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    const unsigned width = static_cast<unsigned>(std::bit_width(mask >> shift_));
    max_ = (std::uint64_t{1} << width) - 1;
  }
  std::uint32_t operator()(std::uint32_t value) const noexcept {
    if (mask_ == 0) return 0;
    const std::uint64_t v = (value & mask_) >> shift_;
    return static_cast<std::uint32_t>((v * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_ = 0;
  std::uint64_t max_ = 1;
};

class MaskedColor {
 public:
  explicit MaskedColor(const std::array<std::uint32_t, 3>& m) : r_(m[0]), g_(m[1]), b_(m[2]) {}
  std::uint32_t operator()(std::uint32_t value) const noexcept {
    return (r_(value) << 16) | (g_(value) << 8) | b_(value);
  }

 private:
  ChannelMask r_, g_, b_;
};

bool HasPicture(const Header& h) {
  switch (h.compression) {
    case kRgb:
      return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 ||
             h.bits == 32;
    case kBitFields: return !h.core && (h.bits == 16 || h.bits == 32);
    case kRle8: return !h.core && h.bits == 8;
    case kRle4: return !h.core && h.bits == 4;
    default: return false;
  }
}

// The picture under construction: a display row for each stored row. Only
// the pixels inside the target's window are kept; the bottom-left pixel, which
// gives the transparent colour, is noted wherever the window lies.
class Canvas {
 public:
  Canvas(const PixelWindow& window, const Header& h, std::uint32_t blank)
      : window_(window),
        width_(h.width),
        height_(h.height),
        topDown_(h.topDown),
        bottomLeft_(blank) {}

  // The display row (0 is the top) of stored row `row` (0 is the first in the file).
  std::int64_t DisplayRow(std::int64_t row) const { return topDown_ ? row : height_ - 1 - row; }
  bool Kept(std::int64_t y) const { return y < window_.height; }
  bool IsBottom(std::int64_t y) const { return y == height_ - 1; }
  std::uint32_t* WindowRow(std::int64_t y) {
    return window_.pixels + static_cast<std::size_t>(y) * window_.stride;
  }
  int KeptWidth() const { return window_.width; }

  void Put(std::int64_t x, std::int64_t row, std::uint32_t color) {
    if (x < 0 || x >= width_ || row < 0 || row >= height_) return;
    const std::int64_t y = DisplayRow(row);
    if (x == 0 && IsBottom(y)) bottomLeft_ = color;
    if (x < window_.width && y < window_.height) WindowRow(y)[x] = color;
  }
  void SetBottomLeft(std::uint32_t color) { bottomLeft_ = color; }
  std::uint32_t BottomLeft() const { return bottomLeft_; }

 private:
  PixelWindow window_;
  std::int64_t width_;
  std::int64_t height_;
  bool topDown_;
  std::uint32_t bottomLeft_;
};

// The colours of the first `count` pixels of one stored row.
void DecodeRow(const Header& h, const std::uint8_t* src, std::size_t count,
               const std::array<std::uint32_t, 256>& palette, const MaskedColor& masked,
               std::uint32_t* dst) {
  switch (h.bits) {
    case 1:
      for (std::size_t x = 0; x < count; ++x) dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
      break;
    case 4:
      for (std::size_t x = 0; x < count; ++x)
        dst[x] = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
      break;
    case 8:
      for (std::size_t x = 0; x < count; ++x) dst[x] = palette[src[x]];
      break;
    case 16:
      for (std::size_t x = 0; x < count; ++x) dst[x] = masked(U16({src + 2 * x, 2}, 0));
      break;
    case 24:
      for (std::size_t x = 0; x < count; ++x, src += 3)
        dst[x] = (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
      break;
    case 32:
      if (h.compression == kBitFields) {
        for (std::size_t x = 0; x < count; ++x) dst[x] = masked(U32({src + 4 * x, 4}, 0));
      } else {
        for (std::size_t x = 0; x < count; ++x, src += 4)
          dst[x] = (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
      }
      break;
  }
}

// Stored pixels: each row is decoded as far as the window reaches (column 0
// alone for the bottom row when the window does not hold it); rows the window
// does not hold are passed over, as their pixels cannot be seen.
void DecodeStored(const Header& h, std::span<const std::uint8_t> data,
                  const std::array<std::uint32_t, 256>& palette, Canvas& canvas) {
  const std::uint64_t stride = ((std::uint64_t(h.width) * h.bits + 31) / 32) * 4;
  const std::array<std::uint32_t, 3> default_masks =
      h.bits == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                   : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
  const MaskedColor masked(h.compression == kBitFields && h.masks ? *h.masks : default_masks);
  std::vector<std::uint8_t> partial;  // the one row that the data ends inside

  for (std::int64_t row = 0; row < h.height; ++row) {
    const std::uint64_t start = std::uint64_t(row) * stride;
    if (start >= data.size()) break;  // the rest stays as zero bytes would show it
    const std::int64_t y = canvas.DisplayRow(row);
    const bool kept = canvas.Kept(y);
    if (!kept && !canvas.IsBottom(y)) continue;
    const std::size_t count = kept ? static_cast<std::size_t>(canvas.KeptWidth()) : 1;
    const std::size_t needed = (count * h.bits + 7) / 8;
    const std::uint8_t* src = data.data() + start;
    if (data.size() - start < needed) {
      partial.assign(needed, 0);
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(start), data.end(), partial.begin());
      src = partial.data();
    }
    std::uint32_t corner = 0;
    std::uint32_t* dst = kept ? canvas.WindowRow(y) : &corner;
    DecodeRow(h, src, count, palette, masked, dst);
    if (canvas.IsBottom(y)) canvas.SetBottomLeft(dst[0]);
  }
}

// The 8-bit and 4-bit run-length schemes. Each step takes two bytes:
//   count > 0            an encoded run: `count` pixels of the second byte
//                        (RLE4: its two nibbles by turns);
//   0, 0                 end of line: to the start of the next row;
//   0, 1                 end of bitmap;
//   0, 2, dx, dy         delta: move right dx and down (to later rows) dy;
//   0, n >= 3, ...       absolute run of n pixels, padded to a 2-byte boundary.
// Pixels that would fall outside the picture are dropped; running out of data
// ends the decoding, keeping what was drawn (like a short file of stored pixels).
void DecodeRunLength(const Header& h, std::span<const std::uint8_t> data,
                     const std::array<std::uint32_t, 256>& palette, Canvas& canvas) {
  const bool four = h.compression == kRle4;
  ByteReader in(data);
  std::int64_t x = 0;
  std::int64_t row = 0;
  enum class State { kRun, kEscape, kDone } state = State::kRun;
  std::uint8_t count = 0;
  std::uint8_t value = 0;

  auto pixel = [&](std::uint8_t byte, unsigned i) -> std::uint32_t {
    if (!four) return palette[byte];
    return palette[i % 2 ? (byte & 0x0F) : (byte >> 4)];
  };

  while (state != State::kDone && row < h.height) {
    if (in.Remaining() < 2) break;
    const auto pair = in.TakeUpTo(2);
    count = pair[0];
    value = pair[1];
    state = count > 0 ? State::kRun : State::kEscape;
    if (state == State::kRun) {
      for (unsigned i = 0; i < count; ++i) canvas.Put(x + i, row, pixel(value, i));
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        state = State::kDone;
        break;
      case 2: {  // delta
        if (in.Remaining() < 2) {
          state = State::kDone;
          break;
        }
        const auto d = in.TakeUpTo(2);
        x += d[0];
        row += d[1];
        break;
      }
      default: {  // absolute run of `value` pixels
        const unsigned n = value;
        const std::uint64_t bytes = four ? (n + 1) / 2 : n;
        const auto run = in.TakeUpTo(bytes);
        const unsigned have =
            four ? static_cast<unsigned>(std::min<std::uint64_t>(n, run.size() * 2))
                 : static_cast<unsigned>(run.size());
        for (unsigned i = 0; i < have; ++i) canvas.Put(x + i, row, pixel(run[four ? i / 2 : i], i));
        x += n;
        if (run.size() < bytes)
          state = State::kDone;
        else if (bytes % 2 == 1)
          in.TakeUpTo(1);  // padding
        break;
      }
    }
  }
}

}  // namespace

BitmapInfo DecodeBitmap(std::span<const std::uint8_t> bytes, BitmapTarget& target,
                        std::uint64_t max_pixels) {
  BitmapInfo info;
  if (bytes.empty()) return info;

  ByteReader in(bytes);
  const Header h = ReadHeaders(in);

  // Colour table.
  std::uint64_t colors = h.colorsUsed;
  if (colors == 0) {
    if (h.bits == 1)
      colors = 2;
    else if (h.bits == 4)
      colors = 16;
    else if (h.bits == 8)
      colors = 256;
  }
  if (colors > 256) FailInvalid();
  const unsigned entry = h.core ? 3 : 4;
  const auto table = in.Take<EReadError>(colors * entry, kStreamReadError);
  std::array<std::uint32_t, 256> palette{};  // indices beyond the table show black
  for (std::size_t i = 0; i < colors; ++i) {
    const auto* e = table.data() + i * entry;
    palette[i] = (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
  }

  // Pixel data: right after the table, as long as announced or as the file allows.
  const std::uint64_t stride = ((std::uint64_t(h.width < 0 ? 0 : h.width) * h.bits + 31) / 32) * 4;
  const std::uint64_t length = h.imageSize != 0 ? h.imageSize : stride * std::uint64_t(h.height);
  const auto data = in.TakeUpTo(length);

  if (!HasPicture(h) || h.width < 0) FailInvalid();
  info.bitsPerPixel = static_cast<int>(h.bits);
  if (h.width == 0 || h.height == 0) return info;
  const std::uint64_t area = std::uint64_t(h.width) * std::uint64_t(h.height);
  if (area > std::min(max_pixels, kMaxBitmapPixels)) FailOutOfMemory();
  info.width = static_cast<int>(h.width);
  info.height = static_cast<int>(h.height);

  PixelWindow window;
  try {
    window = target.Prepare(info.width, info.height);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  window.width = std::clamp(window.width, 0, window.pixels ? info.width : 0);
  window.height = std::clamp(window.height, 0, window.pixels ? info.height : 0);

  // Pixels the data does not reach show what zero bytes would: colour 0.
  // Run-length data may leave any pixel out; stored rows are written whole
  // as far as the data reaches, so only the rows after it are filled.
  const std::uint32_t blank = h.bits <= 8 ? palette[0] : 0;
  const bool run_length = h.compression == kRle8 || h.compression == kRle4;
  const std::uint64_t rows_stored =
      run_length || stride == 0
          ? 0
          : std::min<std::uint64_t>(h.height, (data.size() + stride - 1) / stride);
  for (int y = 0; y < window.height; ++y) {
    const std::uint64_t row = h.topDown ? y : h.height - 1 - y;  // its stored row
    if (row < rows_stored) continue;
    std::uint32_t* pixels = window.pixels + static_cast<std::size_t>(y) * window.stride;
    std::fill(pixels, pixels + window.width, blank);
  }
  Canvas canvas(window, h, blank);
  if (run_length)
    DecodeRunLength(h, data, palette, canvas);
  else
    DecodeStored(h, data, palette, canvas);
  info.transparent = h.bits == 1 ? kBitmapWhite : canvas.BottomLeft();
  return info;
}

namespace {

// Keeps every pixel, in a DecodedBitmap.
class WholePicture final : public BitmapTarget {
 public:
  explicit WholePicture(DecodedBitmap& out) : out_(out) {}
  PixelWindow Prepare(int width, int height) override {
    out_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return {out_.pixels.data(), static_cast<std::size_t>(width), width, height};
  }

 private:
  DecodedBitmap& out_;
};

}  // namespace

DecodedBitmap DecodeBitmap(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  DecodedBitmap out;
  WholePicture whole(out);
  const BitmapInfo info = DecodeBitmap(bytes, whole, max_pixels);
  out.width = info.width;
  out.height = info.height;
  out.bitsPerPixel = info.bitsPerPixel;
  out.transparent = info.transparent;
  if (info.Empty()) out.pixels.clear();
  return out;
}

DecodedBitmap LoadBitmapFile(const std::string& name, std::uint64_t max_pixels) {
  return DecodeBitmap(ReadBitmapFile(name, max_pixels).Bytes(), max_pixels);
}

void ReadBitmapFile(const std::string& name, BitmapFileBytes& into, std::uint64_t max_pixels) {
  into.size_ = 0;
  // Non-blocking so that a named pipe without a writer cannot hold the window.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) FailOpen(name, errno);
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) FailOpen(name, errno);
  if (S_ISDIR(st.st_mode)) FailOpen(name, EISDIR);

  // Four bytes a pixel, plus room for the largest headers, masks and colour
  // table: no picture within the cap needs more of the file.
  const std::uint64_t max_bytes = std::min(max_pixels, kMaxBitmapPixels) * 4 + (1u << 20);
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > max_bytes) FailOutOfMemory();
  std::vector<std::uint8_t>& room = into.data_;
  try {
    // The size known beforehand and one byte more, to see the end at once; a
    // file that grows meanwhile, or one of unknown size, gets more room.
    const std::size_t wanted = regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    if (room.size() < wanted) room.resize(wanted);
    for (;;) {
      if (into.size_ == room.size()) room.resize(room.size() * 2);
      const ssize_t n = ::read(fd, room.data() + into.size_, room.size() - into.size_);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;  // a pipe with nothing in it: what came so far
        FailOpen(name, errno);
      }
      into.size_ += static_cast<std::size_t>(n);
      if (into.size_ > max_bytes) FailOutOfMemory();
    }
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
}

BitmapFileBytes ReadBitmapFile(const std::string& name, std::uint64_t max_pixels) {
  BitmapFileBytes file;
  ReadBitmapFile(name, file, max_pixels);
  return file;
}

}  // namespace firtree
