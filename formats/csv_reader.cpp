#include "formats/csv_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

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

}  // namespace

CsvReader::CsvReader(std::istream& in, char separator)
    : in_(&in), buffer_(65536 + kScanPadding), data_(buffer_.data()) {
  SetSeparator(separator);
}

CsvReader::CsvReader(char separator) : atEnd_(true), started_(true) { SetSeparator(separator); }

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
// when they fill it), and reads more after them.
bool CsvReader::Fill() {
  if (atEnd_) return false;
  if (position_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + position_, size_ - position_);
    size_ -= position_;
    position_ = 0;
  }
  if (size_ == Capacity()) {
    buffer_.resize(Capacity() * 2 + kScanPadding);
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

void CsvReader::Fail(const char* problem, long line, std::size_t at, std::size_t lineStart) {
  throw CsvSyntaxError(problem, line, static_cast<long>(at - lineStart + 1));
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
  places_.push_back({false, begin, scan.i - begin});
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
    for (const void* lineFeed; (lineFeed = std::memchr(data + i, '\n', stop - i)) != nullptr;) {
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
      begin = i;
      continue;
    }
    if (scratchBegin == std::string::npos) {
      places_.push_back({false, begin, i - begin});
    } else {
      scratch_.append(data + begin, i - begin);
      places_.push_back({true, scratchBegin, scratch_.size() - scratchBegin});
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

bool CsvReader::TakeBlock(std::string& out, std::size_t bytes) {
  if (blocksEnded_) return false;
  if (!started_) Fill();
  // Bytes from position_ on: the first `scanned` have been looked at, and
  // `quoted` tells whether a quoted cell is open after them. Only quotes and
  // line feeds matter, so the scan hops from one to the next (memchr).
  std::size_t scanned = 0;
  bool quoted = false;
  // ReadAsItComes: the end of the last whole record among the first
  // `endsScanned` bytes, and whether a quoted cell is open after those.
  std::size_t recordsEnd = 0, endsScanned = 0;
  bool endsQuoted = false;
  for (;;) {
    const char* data = data_ + position_;
    const std::size_t available = size_ - position_;
    const auto find = [&](char c, std::size_t from, std::size_t to) {
      const void* found = std::memchr(data + from, c, to - from);
      return found == nullptr ? to
                              : static_cast<std::size_t>(static_cast<const char*>(found) - data);
    };
    // Bytes up to the end of a record, or up to a quote that cannot open a
    // cell, which ends the blocks.
    const auto take = [&](std::size_t count) {
      out.append(data, count);
      position_ += count;
      return true;
    };
    while (scanned < available) {
      if (quoted) {  // up to the closing quote
        const std::size_t quote = find('"', scanned, available);
        scanned = std::min(quote + 1, available);
        quoted = quote == available;
        continue;
      }
      // Before `bytes` only the quotes count; from there on, the first line
      // feed ends the block unless a quote comes before it.
      std::size_t quote;
      if (scanned < bytes) {
        const std::size_t to = std::min(bytes, available);
        quote = find('"', scanned, to);
        if (quote == to) {
          scanned = to;
          continue;
        }
      } else {
        const std::size_t lineFeed = find('\n', scanned, available);
        quote = find('"', scanned, lineFeed);
        if (quote == lineFeed) {
          if (lineFeed < available) return take(lineFeed + 1);
          scanned = available;
          continue;
        }
      }
      const char before = quote == 0 ? '\n' : data[quote - 1];
      if (before != separator_ && before != '\n' && before != '"') {
        blocksEnded_ = true;
        return take(quote + 1);
      }
      quoted = true;
      scanned = quote + 1;
    }
    if (asItComes_ && in_->rdbuf()->in_avail() == 0) {  // reading on would wait
      for (; endsScanned < scanned; ++endsScanned) {
        const char c = data[endsScanned];
        if (c == '"') {
          endsQuoted = !endsQuoted;
        } else if (c == '\n' && !endsQuoted) {
          recordsEnd = endsScanned + 1;
        }
      }
      if (recordsEnd > 0) return take(recordsEnd);
      if (!returnedBeforeWait_) {
        returnedBeforeWait_ = true;
        return true;
      }
    }
    returnedBeforeWait_ = false;
    if (!Fill()) {  // the rest of the input is the last block
      if (position_ == size_) return false;
      out.append(data_ + position_, size_ - position_);
      position_ = size_;
      return true;
    }
  }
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
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  // The cells go to found_ through a pointer of our own (found_ grows when a
  // record has more cells than any before), and to cells in one copy.
  std::string_view* out = found_.data();
  std::string_view* outEnd = out + found_.size();
  const auto add = [&](std::size_t begin, std::size_t end) {
    if (out == outEnd) [[unlikely]] {
      const std::size_t count = found_.size();
      found_.resize(2 * count + 32);
      out = found_.data() + count;
      outEnd = found_.data() + found_.size();
    }
    *out++ = std::string_view(data + begin, end - begin);
  };
  std::size_t cellBegin = position_;
  for (std::size_t i = position_; i < size_; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separator)));
    auto ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, lineFeed)),
                     _mm_cmpeq_epi8(bytes, carriageReturn))));
    if (size_ - i < 16) {  // the bytes beyond size_ are padding
      const unsigned inside = (1u << (size_ - i)) - 1;
      separators &= inside;
      ends &= inside;
    }
    const unsigned before = ends != 0 ? (1u << std::countr_zero(ends)) - 1 : ~0u;
    for (separators &= before; separators != 0; separators &= separators - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(separators));
      add(cellBegin, at);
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
    add(cellBegin, end);
    cells.assign(found_.data(), out);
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
  if (TakePlainRecord(cells)) return true;
  while (ParseRecord() == Parse::kNeedMore) Fill();
  position_ = parsedEnd_;
  line_ += parsedLines_;
  cells.resize(places_.size());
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
