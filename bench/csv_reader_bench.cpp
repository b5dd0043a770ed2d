// The CSV reader's cutting of blocks (what firtree-calc's reading thread does)
// on inputs of the same size with different quoting: plain rows, rows with
// quoted cells, and one record of doubled quotes. Each takes time in
// proportion to its bytes: compare the bytes per second of the sizes (a
// record that outgrows the read buffer also pays for the buffer's growth and
// its first touch of fresh memory).
//
//   csv_reader_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

#include "formats/csv_reader.h"

namespace {

std::string PlainRows(std::size_t bytes) {
  std::string text = "Rho,e1,B2\n";
  while (text.size() < bytes) text += "7850,0.01,0.15\n";
  return text;
}

std::string QuotedRows(std::size_t bytes) {
  std::string text = "Rho,e1,B2\n";
  while (text.size() < bytes) text += "\"7850\",\"0,01\",\"say \"\"0.15\"\"\"\n";
  return text;
}

// The one record of a cell of doubled quotes, as in `B2\n"""" ... ""\n`.
std::string DoubledQuotes(std::size_t bytes) {
  return "B2\n\"" + std::string(bytes & ~std::size_t{1}, '"') + "\"\n";
}

// One record of one unquoted cell as long.
std::string OneLongCell(std::size_t bytes) { return "B2\n" + std::string(bytes, '7') + "\n"; }

// The text read in place, so that no copy of it is timed.
class TextBuf : public std::streambuf {
 public:
  explicit TextBuf(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

template <std::string (*Make)(std::size_t)>
void CutIntoBlocks(benchmark::State& state) {
  std::string text = Make(static_cast<std::size_t>(state.range(0)));
  std::string block;
  for (auto _ : state) {
    TextBuf buffer(text);
    std::istream in(&buffer);
    firtree::formats::CsvReader cutter(in);
    cutter.SetMaxRecordBytes(text.size() + 2);
    std::size_t blocks = 0;
    for (; cutter.TakeBlock(block, 8192); block.clear()) ++blocks;
    benchmark::DoNotOptimize(blocks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_TEMPLATE(CutIntoBlocks, PlainRows)->Range(1 << 20, 64 << 20)->RangeMultiplier(8);
BENCHMARK_TEMPLATE(CutIntoBlocks, QuotedRows)->Range(1 << 20, 64 << 20)->RangeMultiplier(8);
BENCHMARK_TEMPLATE(CutIntoBlocks, OneLongCell)->Range(1 << 20, 64 << 20)->RangeMultiplier(8);
BENCHMARK_TEMPLATE(CutIntoBlocks, DoubledQuotes)->Range(1 << 20, 64 << 20)->RangeMultiplier(8);

}  // namespace

BENCHMARK_MAIN();
