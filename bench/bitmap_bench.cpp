// Reading and decoding the shipped root diagram "1.bmp" with our reader,
// side by side with Qt's own BMP reader on the same file. Every repaint of the
// window does this once, so it must not be slower than the toolkit's reader.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include "ui/bitmap.h"
#include "ui/root_diagram.h"

namespace {

const char* const kFile = FIRTREE_SHIPPED_DIAGRAM;

// What our reader does per repaint: open, read, decode, close.
void BM_OurReader(benchmark::State& state) {
  for (auto _ : state) {
    firtree::DecodedBitmap picture = firtree::LoadBitmapFile(kFile);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}
BENCHMARK(BM_OurReader);

// The reference: QImage::load of the same file.
void BM_QImageLoad(benchmark::State& state) {
  const QString path = QString::fromUtf8(kFile);
  for (auto _ : state) {
    QImage image;
    if (!image.load(path, "BMP")) state.SkipWithError("QImage cannot read the file");
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QImageLoad);

// The whole per-repaint cost: our reader plus the transparent ARGB image drawn.
void BM_OurReaderToTransparentImage(benchmark::State& state) {
  for (auto _ : state) {
    QImage image = firtree::TransparentImage(firtree::LoadBitmapFile(kFile));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_OurReaderToTransparentImage);

}  // namespace

BENCHMARK_MAIN();
