#include "formats/csv_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace firtree::formats {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first byte from i on that is the separator, a quote, a carriage return
// or a line feed, or end when none comes before it. Loads 16 bytes at a time
// from data + i, where at least 16 bytes can be read even when i is end.
inline std::size_t NextSpecial(const char* data, std::size_t i, std::size_t end,
                               __m128i separator) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (;;) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, separator), _mm_cmpeq_epi8(bytes, quote)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed)));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (bits != 0) return std::min(end, i + static_cast<std::size_t>(__builtin_ctz(bits)));
    i += 16;
    if (i >= end) return end;
  }
}

// TakePlainRecord's stops among the 16 bytes at bytes, of which the first
// `count` are data (the rest padding, never counted): the separators, and the
// bytes at which a plain record ends or is found not to be plain (a quote, a
// carriage return, a line feed), one bit each.
struct PlainStops {
  unsigned separators, ends;
};

inline PlainStops FindPlainStops(const char* bytes, std::size_t count, __m128i separator) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  auto separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, separator)));
  auto ends = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(here, quote), _mm_cmpeq_epi8(here, lineFeed)),
                   _mm_cmpeq_epi8(here, carriageReturn))));
  if (count < 16) {
    const unsigned inside = (1u << count) - 1;
    separators &= inside;
    ends &= inside;
  }
  return {separators, ends};
}

// TakePlainRecord's cells, written to the reader's vector of them through a
// pointer of its own (the vector grows when a record has more cells than any
// before, up to the most kept; the cells past it are counted only).
class PlainCells {
 public:
  PlainCells(std::vector<std::string_view>& cells, std::size_t most, const char* data)
      : cells_(cells), most_(most), data_(data), out_(cells.data()), end_(out_ + cells.size()) {}

  void Add(std::size_t begin, std::size_t end) {
    if (out_ == end_) [[unlikely]] {
      if (!Grow()) return;
    }
    *out_++ = std::string_view(data_ + begin, end - begin);
  }

  std::string_view* End() const noexcept { return out_; }
  std::size_t Dropped() const noexcept { return dropped_; }

 private:
  bool Grow() {
    const std::size_t count = cells_.size();
    if (count >= most_) {
      ++dropped_;
      return false;
    }
    cells_.resize(std::min(2 * count + 32, most_));
    out_ = cells_.data() + count;
    end_ = cells_.data() + cells_.size();
    return true;
  }

  std::vector<std::string_view>& cells_;
  const std::size_t most_;
  const char* const data_;
  std::string_view* out_;
  std::string_view* end_;
  std::size_t dropped_ = 0;
};

// What the cutter of blocks sees in the 16 bytes at bytes, of which the
// first `count` are data (the rest padding, never counted), one bit each: the
// line feeds, the bytes that lie within a quoted cell (or close one), and the
// quotes that cannot open a cell. wasQuoted: a quoted cell is open before
// them; openable: the byte before them lets a quote open a cell.
struct BlockBits {
  unsigned lineFeeds, quoted, bad;
};

inline BlockBits ClassifyBlockBytes(const char* bytes, std::size_t count, bool wasQuoted,
                                    bool openable, __m128i separator) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const unsigned valid = count == 16 ? 0xFFFFu : (1u << count) - 1;
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, quote))) & valid;
  const auto lineFeeds =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lineFeed))) & valid;
  const unsigned quotedBefore = wasQuoted ? 0xFFFFu : 0u;
  BlockBits bits{lineFeeds, quotedBefore, 0};
  if (quotes != 0) {
    // Quotes toggle between quoted and not: the running XOR of the quote bits.
    unsigned running = quotes;
    running ^= running << 1;
    running ^= running << 2;
    running ^= running << 4;
    running ^= running << 8;
    bits.quoted = (running ^ quotedBefore) & 0xFFFFu;
    const unsigned quotedAtEach = ((bits.quoted << 1) | (quotedBefore & 1u)) & 0xFFFFu;
    const auto separators =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, separator)));
    const unsigned opening =
        (((separators | lineFeeds | quotes) << 1) | (openable ? 1u : 0u)) & 0xFFFFu;
    bits.bad = quotes & ~quotedAtEach & ~opening;
  }
  return bits;
}

// Whether the 16 bytes at bytes (readable, whatever they hold) hold a quote.
inline bool HasQuote(const char* bytes) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(here, _mm_set1_epi8('"'))) != 0;
}

// The line feeds among count bytes, 16 at a time: the bytes from `bytes` on,
// rounded up to 16, must be readable.
inline std::size_t CountLineFeeds(const char* bytes, std::size_t count) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  std::size_t total = 0;
  std::size_t i = 0;
  while (i + 16 <= count) {
    // Each byte counts up to 255 line feeds before the sums are widened.
    __m128i sums = _mm_setzero_si128();
    for (std::size_t groups = std::min<std::size_t>((count - i) / 16, 255); groups > 0;
         --groups, i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(here, lineFeed));
    }
    const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
    total += static_cast<std::size_t>(_mm_cvtsi128_si32(wide)) +
             static_cast<std::size_t>(_mm_extract_epi16(wide, 4));
  }
  for (; i < count; ++i) total += bytes[i] == '\n' ? 1 : 0;
  return total;
}

}  // namespace

CsvReader::CsvReader(std::istream& in, char separator)
    : in_(&in), buffer_(kReadBytes + kScanPadding), data_(buffer_.data()) {
  SetSeparator(separator);
}

CsvReader::CsvReader(char separator)
    : atEnd_(true), started_(true), maxRecordBytes_(std::numeric_limits<std::size_t>::max()) {
  SetSeparator(separator);
}

void CsvReader::SetMaxCells(std::size_t cells) noexcept {
  maxCells_ = std::max<std::size_t>(cells, 1);
}

void CsvReader::AddPlace(const CellPlace& place) {
  if (places_.size() < maxCells_) {
    places_.push_back(place);
  } else {
    ++droppedCells_;
  }
}

void CsvReader::SetMaxRecordBytes(std::size_t bytes) noexcept {
  maxRecordBytes_ = std::max<std::size_t>(bytes, 2);
}

void CsvReader::ReadBlock(std::string_view block) {
  data_ = block.data();
  size_ = block.size();
  position_ = 0;
  line_ = 1;
  recordLine_ = 0;
}

void CsvReader::SetSeparator(char separator) {
  separator_ = separator;
  plainSeparator_ = separator != '"' && separator != '\r' && separator != '\n';
}

// Keeps the bytes from position_ on, moved to the front (the buffer doubles
// when they fill it, up to what a record of the longest kind needs), and reads
// more after them.
bool CsvReader::Fill() {
  if (atEnd_) return false;
  if (position_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + position_, size_ - position_);
    size_ -= position_;
    position_ = 0;
  }
  if (size_ == Capacity()) {
    const std::size_t capacity = Capacity();
    const std::size_t most = maxRecordBytes_ < std::numeric_limits<std::size_t>::max() / 4
                                 ? maxRecordBytes_ + kReadBytes
                                 : std::numeric_limits<std::size_t>::max() / 4;
    buffer_.resize(std::max(std::min(capacity * 2, most), capacity + kReadBytes) + kScanPadding);
    data_ = buffer_.data();
  }
  auto want = static_cast<std::streamsize>(Capacity() - size_);
  if (asItComes_) want = std::clamp<std::streamsize>(in_->rdbuf()->in_avail(), 1, want);
  in_->read(buffer_.data() + size_, want);
  if (in_->bad()) throw std::ios_base::failure("the input cannot be read");
  const auto read = static_cast<std::size_t>(in_->gcount());
  size_ += read;
  if (in_->eof()) atEnd_ = true;
  if (!started_) {
    started_ = true;
    if (std::string_view(buffer_.data(), size_).starts_with(kByteOrderMark)) {
      position_ = kByteOrderMark.size();
    }
  }
  return read > 0;
}

// A record that breaks the rules and runs past the limit as well is named as
// too long, as the cutter of blocks names it: it looks no further than the
// limit.
void CsvReader::Fail(const char* problem, long line, std::size_t at, std::size_t lineStart) {
  const auto column = static_cast<long>(at - lineStart + 1);
  if (in_ != nullptr && RecordRunsPastLimit()) FailTooLong(line_);
  throw CsvSyntaxError(problem, line, column);
}

void CsvReader::FailTooLong(long line) const { throw CsvRecordTooLong(line, maxRecordBytes_); }

std::string_view CsvReader::FirstLine(std::size_t most) {
  if (!started_) Fill();
  for (;;) {
    const std::string_view rest(data_ + position_, size_ - position_);
    const std::size_t lineFeed = rest.find('\n');
    if (lineFeed != std::string_view::npos) return rest.substr(0, std::min(lineFeed + 1, most));
    if (rest.size() >= most || !Fill()) return rest.substr(0, std::min(rest.size(), most));
  }
}

std::optional<char> CsvReader::TakeSeparatorLine() {
  if (!started_) Fill();
  // Up to 7 bytes ("sep=;\r\n"), fewer when they already tell (a pipe's
  // writer may send the header alone and wait).
  const auto tells = [this] {
    const std::string_view have(data_ + position_, size_ - position_);
    return have.size() >= 7 || have.find('\n') != std::string_view::npos ||
           !std::string_view("sep=").starts_with(have.substr(0, 4));
  };
  while (!tells() && Fill()) {
  }
  const std::string_view start(data_ + position_, std::min<std::size_t>(size_ - position_, 7));
  if (!start.starts_with("sep=") || start.size() < 5) return std::nullopt;
  const char separator = start[4];
  if (separator == '"' || separator == '\r' || separator == '\n') return std::nullopt;
  const std::string_view rest = start.substr(5);
  std::size_t taken = 5;
  if (rest.starts_with("\n")) {
    taken += 1;
  } else if (rest.starts_with("\r\n")) {
    taken += 2;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  position_ += taken;
  if (taken > 5) ++line_;
  SetSeparator(separator);
  return separator;
}

bool CsvReader::SkipBlankLines() {
  for (;;) {
    while (position_ == size_) {
      if (!Fill()) return false;
    }
    const char c = data_[position_];
    if (c == '\n') {
      ++position_;
      ++line_;
    } else if (c == '\r') {
      if (position_ + 1 == size_) Fill();
      if (position_ + 1 == size_ || data_[position_ + 1] != '\n') {
        Fail("carriage return not followed by a line feed", line_, position_, position_);
      }
      position_ += 2;
      ++line_;
    } else {
      return true;
    }
  }
}

// The unquoted cell at scan.i, up to the separator, a line end or the end of
// the bytes read.
inline void CsvReader::TakeUnquotedCell(RecordScan& scan, __m128i separator) {
  const std::size_t begin = scan.i;
  scan.i = NextSpecial(data_, begin, size_, separator);
  if (scan.i < size_ && data_[scan.i] == '"') {
    Fail("quote inside an unquoted cell", line_ + scan.lines, scan.i, scan.lineStart);
  }
  AddPlace({false, begin, scan.i - begin});
}

// After a cell: takes the separator, or the line end that ends the record.
inline CsvReader::CellEnd CsvReader::TakeCellEnd(RecordScan& scan) {
  const char* data = data_;
  std::size_t& i = scan.i;
  if (i == size_) {
    if (!atEnd_) return CellEnd::kNeedMore;
    recordEnd_ = i;
    return CellEnd::kRecordEnd;
  }
  if (data[i] == separator_) {
    ++i;
    return CellEnd::kNextCell;
  }
  recordEnd_ = i;
  if (data[i] == '\r') {
    if (i + 1 == size_ && !atEnd_) return CellEnd::kNeedMore;
    if (i + 1 == size_ || data[i + 1] != '\n') {
      Fail("carriage return not followed by a line feed", line_ + scan.lines, i, scan.lineStart);
    }
    ++i;
  }
  ++i;  // the line feed
  ++scan.lines;
  return CellEnd::kRecordEnd;
}

// Parses the record at position_, cell by cell, into places_. A record that
// runs past the bytes read so far asks for more (and is parsed again).
CsvReader::Parse CsvReader::ParseRecord() {
  places_.clear();
  droppedCells_ = 0;
  scratch_.clear();
  RecordScan scan{position_, position_, 0, true};
  const __m128i separator = _mm_set1_epi8(separator_);
  for (;;) {
    if (scan.i < size_ && data_[scan.i] == '"') {
      if (!TakeQuotedCell(scan)) return Parse::kNeedMore;
    } else {
      TakeUnquotedCell(scan, separator);
    }
    const CellEnd end = TakeCellEnd(scan);
    if (end == CellEnd::kNeedMore) return Parse::kNeedMore;
    if (end == CellEnd::kRecordEnd) break;
  }
  recordBegin_ = position_;
  recordPlain_ = scan.plain;
  parsedEnd_ = scan.i;
  parsedLines_ = scan.lines;
  return Parse::kRecord;
}

// The quoted cell at scan.i, up to the byte after its closing quote; false
// when the bytes read so far end within it.
bool CsvReader::TakeQuotedCell(RecordScan& scan) {
  const char* data = data_;
  const std::size_t end = size_;
  scan.plain = false;
  const std::size_t quote = scan.i;
  const long quoteLine = line_ + scan.lines;
  const std::size_t quoteLineStart = scan.lineStart;
  std::size_t i = quote + 1;
  std::size_t begin = i;
  std::size_t scratchBegin = std::string::npos;
  for (;;) {
    const void* closing = std::memchr(data + i, '"', end - i);
    const std::size_t stop =
        closing != nullptr ? static_cast<std::size_t>(static_cast<const char*>(closing) - data)
                           : end;
    for (const void* lineFeed;
         i < stop && (lineFeed = std::memchr(data + i, '\n', stop - i)) != nullptr;) {
      ++scan.lines;
      i = scan.lineStart = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1;
    }
    i = stop;
    if (i == end || (i + 1 == end && !atEnd_)) {
      if (!atEnd_) return false;
      Fail("quoted cell is not closed before the end of the input", quoteLine, quote,
           quoteLineStart);
    }
    if (i + 1 < end && data[i + 1] == '"') {  // a doubled quote stands for one
      if (scratchBegin == std::string::npos) scratchBegin = scratch_.size();
      scratch_.append(data + begin, i + 1 - begin);
      i += 2;
      // The doubled quotes right after it, all at once.
      std::size_t run = i;
      while (run + 1 < end && data[run] == '"' && data[run + 1] == '"') run += 2;
      scratch_.append((run - i) / 2, '"');
      i = run;
      begin = i;
      continue;
    }
    if (scratchBegin == std::string::npos) {
      AddPlace({false, begin, i - begin});
    } else {
      scratch_.append(data + begin, i - begin);
      AddPlace({true, scratchBegin, scratch_.size() - scratchBegin});
    }
    break;
  }
  scan.i = ++i;
  if (i < end && data[i] != separator_ && data[i] != '\n' && data[i] != '\r') {
    Fail("unexpected character after the closing quote of a cell", line_ + scan.lines, i,
         scan.lineStart);
  }
  return true;
}

// Looks at the bytes from position_ + scan.i on, 16 at a time, until one of
// the stops comes. Quotes toggle between quoted and not: a running XOR of the
// quote bits gives, for every byte, whether it lies within a quoted cell, so
// a doubled quote costs nothing more than any other byte. A quote that opens
// a cell must follow a separator, a line feed or a quote (the closing half of
// a doubled one); a line feed outside quotes ends a record. A record runs
// past the limit when a byte of it lies MaxRecordBytes or more after its
// start. At kCut and kBadQuote the block ends at scan.i, at kTooLong the
// record starts at scan.recordStart (both counted from position_).
CsvReader::BlockStop CsvReader::ScanBlock(BlockScan& scan, std::size_t bytes) const {
  // Bytes looked at for a quote past where the block may end.
  constexpr std::size_t kQuoteFreeLook = 4096;
  const char* const data = data_ + position_;
  const std::size_t available = size_ - position_;
  const std::size_t limit = maxRecordBytes_;
  const __m128i separator = _mm_set1_epi8(separator_);
  while (scan.i < available) {
    if (!scan.quoted && !HasQuote(data + scan.i)) {
      // Up to the next quote only line feeds matter: they are found with
      // memchr and counted 16 bytes at a time. The stretch looked at ends
      // where a record from recordStart would reach the limit (the bytes from
      // there are classed one by one below), and a little past where the
      // block may end, so that no byte is looked at twice for a quote. (Where
      // the next 16 bytes hold a quote, they are classed below at once.)
      const std::size_t i = scan.i;
      std::size_t end = std::min(available, std::max(i, bytes) + kQuoteFreeLook);
      if (end - scan.recordStart > limit) end = scan.recordStart + limit;
      if (end > i) {
        if (const void* quote = std::memchr(data + i, '"', end - i)) {
          end = static_cast<std::size_t>(static_cast<const char*>(quote) - data);
        }
      }
      if (end > i) {
        const std::size_t from = std::max(i, bytes);
        const void* cut = from < end ? std::memchr(data + from, '\n', end - from) : nullptr;
        if (cut != nullptr) {
          const auto at = static_cast<std::size_t>(static_cast<const char*>(cut) - data);
          scan.lines += static_cast<long>(CountLineFeeds(data + i, at + 1 - i));
          scan.i = scan.recordStart = at + 1;
          scan.recordLines = scan.lines;
          return BlockStop::kCut;
        }
        if (const std::size_t feeds = CountLineFeeds(data + i, end - i); feeds != 0) {
          scan.lines += static_cast<long>(feeds);
          scan.recordStart =
              static_cast<std::size_t>(static_cast<const char*>(memrchr(data + i, '\n', end - i)) -
                                       data) +
              1;
          scan.recordLines = scan.lines;
        }
        const char lastByte = data[end - 1];
        scan.openable = lastByte == separator_ || lastByte == '\n';
        scan.i = end;
        continue;
      }
    }
    const std::size_t i = scan.i;
    const std::size_t count = std::min<std::size_t>(available - i, 16);
    const BlockBits bits =
        ClassifyBlockBytes(data + i, count, scan.quoted, scan.openable, separator);
    const unsigned lineFeeds = bits.lineFeeds;
    const unsigned firstBad =
        bits.bad != 0 ? static_cast<unsigned>(std::countr_zero(bits.bad)) : 16;
    const unsigned beforeBad = firstBad == 16 ? 0xFFFFu : (1u << firstBad) - 1;
    const std::size_t cutFrom = bytes > i ? std::min<std::size_t>(bytes - i, 16) : 0;
    for (unsigned ends = lineFeeds & ~bits.quoted & beforeBad; ends != 0; ends &= ends - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(ends));
      if (i + at - scan.recordStart >= limit) return BlockStop::kTooLong;
      scan.recordStart = i + at + 1;
      scan.recordLines = scan.lines + std::popcount(lineFeeds & ((2u << at) - 1));
      if (at >= cutFrom) {
        scan.i = scan.recordStart;
        scan.lines = scan.recordLines;
        return BlockStop::kCut;
      }
    }
    const std::size_t last = firstBad < 16 ? i + firstBad : i + count - 1;
    if (last >= scan.recordStart && last - scan.recordStart >= limit) return BlockStop::kTooLong;
    if (firstBad < 16) {
      scan.i = i + firstBad + 1;
      scan.lines += std::popcount(lineFeeds & ((2u << firstBad) - 1));
      return BlockStop::kBadQuote;
    }
    if (lineFeeds != 0) scan.lines += std::popcount(lineFeeds);
    scan.quoted = ((bits.quoted >> (count - 1)) & 1u) != 0;
    const char lastByte = data[i + count - 1];
    scan.openable = lastByte == separator_ || lastByte == '\n' || lastByte == '"';
    scan.i = i + count;
  }
  return BlockStop::kNone;
}

// Whether the record at position_ runs past the limit, as the cutter of
// blocks sees it; reads on for as long as that takes.
bool CsvReader::RecordRunsPastLimit() {
  BlockScan scan;
  for (;;) {
    const BlockStop stop = ScanBlock(scan, 0);
    if (stop != BlockStop::kNone) return stop == BlockStop::kTooLong;
    if (!Fill()) return false;  // the scan counts from position_, wherever Fill moves it
  }
}

bool CsvReader::TakeBlock(std::string& out, std::size_t bytes) {
  if (blocksEnded_) return false;
  // Room for many blocks, so that the bytes left after a block move to the
  // front of the buffer once every few blocks rather than after each.
  constexpr std::size_t kBlocksRead = 16;
  if (bytes <= std::numeric_limits<std::size_t>::max() / (2 * kBlocksRead) &&
      Capacity() < kBlocksRead * bytes) {
    buffer_.resize(kBlocksRead * bytes + kScanPadding);
    data_ = buffer_.data();
  }
  if (!started_) Fill();
  BlockScan scan;
  std::size_t stopAt = 0;  // the block's bytes, from position_
  long lines = 0;          // and its line feeds
  for (bool scanning = true; scanning;) {
    switch (ScanBlock(scan, bytes)) {
      case BlockStop::kNone:
        // ReadAsItComes, and reading on would wait: the whole records looked
        // at so far make a block, or, once before each wait, none.
        if (asItComes_ && in_->rdbuf()->in_avail() == 0) {
          if (scan.recordStart > 0) {
            stopAt = scan.recordStart;
            lines = scan.recordLines;
            break;
          }
          if (!returnedBeforeWait_) {
            returnedBeforeWait_ = true;
            return true;
          }
        }
        returnedBeforeWait_ = false;
        if (Fill()) continue;
        if (position_ == size_) return false;
        stopAt = size_ - position_;  // the rest of the input is the last block
        lines = scan.lines;
        break;
      case BlockStop::kBadQuote: blocksEnded_ = true; [[fallthrough]];
      case BlockStop::kCut:
        stopAt = scan.i;
        lines = scan.lines;
        break;
      case BlockStop::kTooLong:
        if (scan.recordStart == 0) FailTooLong(line_);
        stopAt = scan.recordStart;  // the records before it first
        lines = scan.recordLines;
        break;
    }
    scanning = false;
  }
  out.append(data_ + position_, stopAt);
  position_ += stopAt;
  line_ += lines;
  return true;
}

// Next's road for a record of unquoted cells whose line end is among the
// bytes read: the separators and the line end are found 16 bytes at a time
// and the cells go straight into cells. False, with the reader as it was, at
// a quote, a carriage return without a line feed after it, or the end of the
// bytes read before the line end: ParseRecord then reads the record, and
// fails where it must.
bool CsvReader::TakePlainRecord(std::vector<std::string_view>& cells) {
  if (!plainSeparator_) return false;
  const char* const data = data_;
  const __m128i separator = _mm_set1_epi8(separator_);
  PlainCells found(found_, maxCells_, data);
  std::size_t cellBegin = position_;
  for (std::size_t i = position_; i < size_; i += 16) {
    auto [separators, ends] = FindPlainStops(data + i, size_ - i, separator);
    const unsigned before = ends != 0 ? (1u << std::countr_zero(ends)) - 1 : ~0u;
    for (separators &= before; separators != 0; separators &= separators - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(separators));
      found.Add(cellBegin, at);
      cellBegin = at + 1;
    }
    if (ends == 0) continue;
    const std::size_t end = i + static_cast<std::size_t>(std::countr_zero(ends));
    std::size_t next = end + 1;
    if (data[end] == '\r' && next < size_ && data[next] == '\n') {
      ++next;
    } else if (data[end] != '\n') {
      return false;
    }
    found.Add(cellBegin, end);
    cells.assign(found_.data(), found.End());
    recordCells_ = cells.size() + found.Dropped();
    recordBegin_ = position_;
    recordEnd_ = end;
    recordPlain_ = true;
    position_ = next;
    ++line_;
    return true;
  }
  return false;
}

bool CsvReader::Next(std::vector<std::string_view>& cells) {
  if (!SkipBlankLines()) return false;
  recordLine_ = line_;
  if (TakePlainRecord(cells)) {
    if (position_ - recordBegin_ > maxRecordBytes_) FailTooLong(recordLine_);
    return true;
  }
  while (ParseRecord() == Parse::kNeedMore) {
    if (size_ - position_ > maxRecordBytes_) FailTooLong(line_);
    Fill();
  }
  if (parsedEnd_ - position_ > maxRecordBytes_) FailTooLong(line_);
  position_ = parsedEnd_;
  line_ += parsedLines_;
  cells.resize(places_.size());
  recordCells_ = places_.size() + droppedCells_;
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const CellPlace& place = places_[i];
    const char* base = place.scratch ? scratch_.data() : data_;
    cells[i] = std::string_view(base + place.begin, place.size);
  }
  return true;
}

bool CsvReader::Next(std::vector<std::string>& cells) {
  std::vector<std::string_view> views;
  if (!Next(views)) return false;
  cells.resize(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) cells[i].assign(views[i]);
  return true;
}

}  // namespace firtree::formats
