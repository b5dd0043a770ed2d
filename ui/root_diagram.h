// The root diagram: the picture "1.bmp" drawn into the window's free area,
// with its transparent colour left out so the window's background shows.
#pragma once

#include <QImage>
#include <QPoint>

#include "ui/bitmap.h"

class QPainter;

namespace firtree {

class PictureFailureReporter;

// The picture's file, looked up in the current directory.
inline constexpr const char* kRootDiagramFile = "1.bmp";

// Where the picture's top-left pixel goes, in client coordinates. Fixed in
// pixels: the layout scaling of the window does not move it.
inline constexpr QPoint kRootDiagramOrigin{370, 330};

// The picture as an ARGB32 image: pixels of the transparent colour fully
// transparent, every other pixel opaque as it is. An empty picture gives a
// null image. Fails with EOutOfResources when the image cannot be made.
QImage TransparentImage(const DecodedBitmap& picture);

// Draws the picture at kRootDiagramOrigin at its natural size; the painter's
// clipping cuts off whatever falls outside the part being repainted.
void DrawRootDiagram(QPainter& painter, const DecodedBitmap& picture);

// One repaint's work: reads kRootDiagramFile afresh, draws it, and releases it.
// A picture that cannot be read is left out and handed to `reporter`; the
// rest of the repaint goes on.
void PaintRootDiagram(QPainter& painter, PictureFailureReporter& reporter);

}  // namespace firtree
