// A streaming reader of RFC 4180 CSV: one record at a time, never more of the
// input in memory than its read buffer (grown only for a record longer than it).
//
//   abc,"x,y",""""    -> {"abc", "x,y", "\""}
//   a,b,              -> {"a", "b", ""}          (an empty last cell)
//   "two\nlines",z    -> {"two\nlines", "z"}     (a quoted cell may hold a line break)
//
// The separator is ',' unless set otherwise (';' in spreadsheet exports where
// the decimal mark is ','). Records end with CRLF or LF. A UTF-8 byte order
// mark at the very start is skipped. A line with nothing on it is skipped (a
// one-column file writes an empty cell as ""). Malformed input throws
// CsvSyntaxError naming the line and the character within it: a quote inside
// an unquoted cell, a character after a closing quote, a carriage return
// without a line feed outside quotes, or a quoted cell that is still open at
// the end of the input (named by its opening quote). A record longer than the
// reader's limit (with its line end; MaxRecordBytes) throws CsvRecordTooLong
// naming its line, so that input without line ends (a device of zeros, a
// broken file) costs no more memory than the limit.
//
// Cells are views into the reader's buffer (a quoted cell with doubled quotes
// into a scratch buffer of the record), valid until the next call. Unquoted
// cells are found by scanning 16 bytes at a time for the separator, a quote or
// a line end; a quoted cell by searching for its closing quote.
//
// The records can also be read on several threads: one reader cuts the input
// into blocks of whole records (TakeBlock), and readers of blocks (made with
// the separator alone) read each block's records as the whole reader would,
// with lines counted from the block's start. The cutter looks at each byte
// once, 16 at a time, whatever the quoting: which bytes are quoted follows
// from the quotes before them, so a line feed is known to end a record or
// not without going back.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <istream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_syntax_error.h"

namespace firtree::formats {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char separator = ',');
  // A reader of blocks: reads nothing until given one by ReadBlock.
  explicit CsvReader(char separator);

  // The bytes a block needs readable after its end (of any value).
  static constexpr std::size_t kBlockPadding = 16;

  // The longest record read unless told otherwise: far more than any row of
  // designs, and little memory.
  static constexpr std::size_t kDefaultMaxRecordBytes = 8 * 1024 * 1024;

  // Starts reading the records of block, cut by TakeBlock and followed by
  // kBlockPadding readable bytes, as the end of the input, at line 1. The
  // block is read in place and must outlive the cells.
  void ReadBlock(std::string_view block);

  // Appends to out the bytes of the next whole records: at least `bytes` of
  // them, up to and with the next line feed outside quotes, or the rest of the
  // input. Returns false, out untouched, when nothing is left. A quote that
  // cannot open a quoted cell (it follows neither the separator, a line feed
  // nor a quote) ends the block right after it and the input with it: a reader
  // of that block fails at or before it. Syntax errors are found by the
  // readers of the blocks; a record longer than MaxRecordBytes ends the block
  // before it, and the next call throws CsvRecordTooLong. Line follows (the
  // line on which the next block begins); RecordLine does not.
  bool TakeBlock(std::string& out, std::size_t bytes);

  // The most bytes a record may have, its line end included (at least 2, so
  // that a blank line is never too long). A reader of blocks has no limit of
  // its own: its blocks were cut within the cutter's.
  void SetMaxRecordBytes(std::size_t bytes) noexcept;
  std::size_t MaxRecordBytes() const noexcept { return maxRecordBytes_; }

  // The first line of the input after a UTF-8 byte order mark, with its line
  // feed, or its first `most` bytes when it is longer (all of the input when
  // shorter): for telling what kind of text the input is before reading it.
  // Call before the first record; it takes nothing.
  std::string_view FirstLine(std::size_t most);

  // For input that comes as it is written (a pipe, a terminal): reads only
  // what the stream has ready (its in_avail) once it has some, and TakeBlock
  // does not wait for more while the stream has nothing ready: it returns the
  // whole records it has, or, once before each wait, none (true, out
  // untouched), so that the caller can write out what is done before it waits.
  void ReadAsItComes() noexcept { asItComes_ = true; }

  void SetSeparator(char separator);
  char Separator() const noexcept { return separator_; }

  // The spreadsheet convention: when the input's first line (after a byte
  // order mark) is "sep=C", takes it and returns C. Call before the first
  // record; nothing is taken from an input that does not start so.
  std::optional<char> TakeSeparatorLine();

  // Reads the next record. Returns false at the end of the input. Throws
  // CsvSyntaxError on malformed input and std::ios_base::failure when the
  // stream cannot be read.
  bool Next(std::vector<std::string_view>& cells);
  // The same, copied into strings (reusing their storage).
  bool Next(std::vector<std::string>& cells);

  // Cells kept of a record: one with more gives Next only its first
  // `cells` (RecordCells counts them all), so that a line of separators costs
  // no more memory than a record of the cells expected. No limit unless set.
  void SetMaxCells(std::size_t cells) noexcept;
  // The cells of the record last returned by Next, those not kept included.
  std::size_t RecordCells() const noexcept { return recordCells_; }

  // The line on which the record last returned by Next begins (1-based).
  long RecordLine() const noexcept { return recordLine_; }
  // The line on which reading goes on (1-based): after the last record of a
  // block, 1 + the line feeds of the block.
  long Line() const noexcept { return line_; }

  // Whether no cell of the record last returned by Next was quoted; its cells
  // then lie one after the other in RecordText, one separator between each two.
  bool RecordIsPlain() const noexcept { return recordPlain_; }
  // The bytes of the record last returned by Next, without its line end; valid
  // as its cells are.
  std::string_view RecordText() const noexcept {
    return std::string_view(data_ + recordBegin_, recordEnd_ - recordBegin_);
  }

 private:
  struct CellPlace {
    bool scratch;  // in scratch_ rather than in buffer_
    std::size_t begin, size;
  };
  enum class Parse { kRecord, kNeedMore };
  enum class CellEnd { kNextCell, kRecordEnd, kNeedMore };
  // Where ParseRecord is: the next byte, the start of its line, the lines
  // ended so far, and whether no cell was quoted.
  struct RecordScan {
    std::size_t i, lineStart;
    long lines;
    bool plain;
  };

  // Where the cutter's walk over the bytes from position_ is: the bytes
  // looked at, the start of the record they end in, the line feeds before
  // each, whether a quoted cell is open, and whether the last byte looked at
  // lets a quote open a cell (a separator, a line feed or a quote).
  struct BlockScan {
    std::size_t i = 0, recordStart = 0;
    long lines = 0, recordLines = 0;
    bool quoted = false;
    bool openable = true;
  };
  enum class BlockStop {
    kNone,      // every byte available was looked at
    kCut,       // a record ends at or after `bytes`: the block ends after it
    kBadQuote,  // a quote that cannot open a cell: the blocks end after it
    kTooLong,   // the record at recordStart runs past MaxRecordBytes
  };

  bool Fill();
  BlockStop ScanBlock(BlockScan& scan, std::size_t bytes) const;
  bool RecordRunsPastLimit();
  bool SkipBlankLines();
  bool TakePlainRecord(std::vector<std::string_view>& cells);
  Parse ParseRecord();
  bool TakeQuotedCell(RecordScan& scan);
  void TakeUnquotedCell(RecordScan& scan, __m128i separator);
  CellEnd TakeCellEnd(RecordScan& scan);
  void AddPlace(const CellPlace& place);
  [[noreturn]] void Fail(const char* problem, long line, std::size_t at, std::size_t lineStart);
  [[noreturn]] void FailTooLong(long line) const;

  // A block scan may load this many bytes past the data: the buffer holds
  // them beyond the bytes it reads into.
  static constexpr std::size_t kScanPadding = 16;
  // What the buffer reads at a time, and starts with.
  static constexpr std::size_t kReadBytes = 65536;

  static_assert(kBlockPadding >= kScanPadding);

  std::size_t Capacity() const noexcept { return buffer_.size() - kScanPadding; }

  std::istream* in_ = nullptr;       // none for a reader of blocks
  std::vector<char> buffer_;         // the bytes read from in_
  const char* data_ = nullptr;       // the bytes being read: buffer_'s or a block's
  std::size_t position_ = 0;         // next byte to read
  std::size_t size_ = 0;             // bytes in buffer_
  bool atEnd_ = false;               // the stream has nothing more
  bool blocksEnded_ = false;         // TakeBlock met a quote that cannot open a cell
  bool asItComes_ = false;           // ReadAsItComes
  bool returnedBeforeWait_ = false;  // TakeBlock returned no records, and waits next time
  bool started_ = false;
  long line_ = 1;
  long recordLine_ = 0;
  char separator_ = ',';
  std::size_t maxRecordBytes_ = kDefaultMaxRecordBytes;
  bool plainSeparator_ = true;  // the separator is no quote or line end (TakePlainRecord)
  std::size_t maxCells_ = std::numeric_limits<std::size_t>::max();
  std::size_t recordCells_ = 0;
  std::size_t droppedCells_ = 0;  // ParseRecord's cells past maxCells_
  std::vector<CellPlace> places_;
  std::vector<std::string_view> found_;  // TakePlainRecord's cells
  std::string scratch_;
  std::size_t parsedEnd_ = 0;
  long parsedLines_ = 0;
  std::size_t recordBegin_ = 0, recordEnd_ = 0;  // RecordText
  bool recordPlain_ = false;
};

}  // namespace firtree::formats
