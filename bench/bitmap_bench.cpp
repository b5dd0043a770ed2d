// Reading and decoding the root diagram "1.bmp" as every repaint of the window
// does, side by side with Qt's own BMP reader on the same file.
//
//   OurRepaint/shipped      the shipped drawing: read, decoded straight into
//                           the transparent image that is drawn
//   QImageLoad/shipped      QImage::load of the same file (the reference)
//   OurRepaint/huge_header  a 54-byte file that declares 16000 x 16000 pixels
//                           at 24 bits, its data cut short: only the room
//                           right of and below the picture's place is kept
//   TenRepaints/...         ten repaints' reads and draws of each file on a
//                           full-HD client area
//
// Each run reports `faults`, the minor page faults per read (getrusage), beside
// its time. Instructions per read: run one benchmark under callgrind, e.g.
//   valgrind --tool=callgrind build/release/bench/bitmap_bench
//     --benchmark_filter='OurRepaint/huge_header:0' --benchmark_min_time=200x
// and divide the total by the iterations plus one warm-up.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/bitmap.h"
#include "ui/root_diagram.h"

namespace {

const char* const kShipped = FIRTREE_SHIPPED_DIAGRAM;

// The client area of a full-HD window: the largest room the drawing has there.
constexpr QSize kClientArea{1920, 1050};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Sets the `faults` counter to the minor page faults per iteration.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
  ~FaultCounter() {
    state_.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

// A 54-byte BMP file whose header declares 16000 x 16000 pixels at 24 bits.
std::string HugeHeaderFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "firtree-bench-huge-header.bmp").string();
    unsigned char b[54] = {'B', 'M'};
    auto put32 = [&b](int at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 16000);
    put32(22, 16000);
    b[26] = 1;   // planes
    b[28] = 24;  // bits per pixel
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<char*>(b), 54);
    return p;
  }();
  return path;
}

std::string FileOf(const benchmark::State& state) {
  return state.range(0) == 0 ? std::string(kShipped) : HugeHeaderFile();
}

// What one repaint does with the picture: open, read, decode into the image
// that is drawn, close.
void BM_OurRepaint(benchmark::State& state) {
  const std::string file = FileOf(state);
  const QSize room(kClientArea.width() - firtree::kRootDiagramOrigin.x(),
                   kClientArea.height() - firtree::kRootDiagramOrigin.y());
  FaultCounter faults(state);
  for (auto _ : state) {
    const firtree::BitmapFileBytes bytes = firtree::ReadBitmapFile(file);
    QImage image = firtree::RootDiagramImage(bytes.Bytes(), room);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The reference: QImage::load of the same file.
void BM_QImageLoad(benchmark::State& state) {
  const QString path = QString::fromStdString(FileOf(state));
  FaultCounter faults(state);
  for (auto _ : state) {
    QImage image;
    if (!image.load(path, "BMP")) state.SkipWithError("QImage cannot read the file");
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Ten repaints of a full-HD client area: each reads the file and draws it.
void BM_TenRepaints(benchmark::State& state) {
  const std::string file = FileOf(state);
  QImage surface(kClientArea, QImage::Format_ARGB32_Premultiplied);
  FaultCounter faults(state);
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      QPainter painter(&surface);
      const firtree::BitmapFileBytes bytes = firtree::ReadBitmapFile(file);
      firtree::DrawRootDiagram(painter, bytes.Bytes());
    }
    benchmark::DoNotOptimize(surface.constBits());
  }
}

}  // namespace

BENCHMARK(BM_OurRepaint)->Arg(0)->Arg(1)->ArgName("huge_header");
BENCHMARK(BM_QImageLoad)->Arg(0)->ArgName("huge_header");
BENCHMARK(BM_TenRepaints)->Arg(0)->Arg(1)->ArgName("huge_header");

BENCHMARK_MAIN();
