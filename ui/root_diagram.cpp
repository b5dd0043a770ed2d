#include "ui/root_diagram.h"

#include <QPainter>

#include "ui/picture_failure_reporter.h"

namespace firtree {

QImage TransparentImage(const DecodedBitmap& picture) {
  if (picture.Empty()) return {};
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  if (image.isNull()) throw EOutOfResources("Out of system resources");
  const std::uint32_t transparent = picture.TransparentColor();
  const std::uint32_t* src = picture.pixels.data();
  for (int y = 0; y < picture.height; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x, ++src)
      dst[x] = *src == transparent ? QRgb{0} : QRgb{0xFF000000u | *src};
  }
  return image;
}

void DrawRootDiagram(QPainter& painter, const DecodedBitmap& picture) {
  const QImage image = TransparentImage(picture);
  if (image.isNull()) return;
  painter.drawImage(kRootDiagramOrigin, image);
}

void PaintRootDiagram(QPainter& painter, PictureFailureReporter& reporter) {
  try {
    const DecodedBitmap picture = LoadBitmapFile(kRootDiagramFile);
    DrawRootDiagram(painter, picture);
  } catch (const Exception&) {
    reporter.Failed(std::current_exception());
    return;
  }
  reporter.Succeeded();
}

}  // namespace firtree
