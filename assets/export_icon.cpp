// Writes the program's icon, compiled in from firtree_icon.xpm, as a PNG for
// the desktop's icon theme, so that the window and the menu show the same
// pixels.
//
//   export_icon OUTPUT.png
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {
#include "assets/firtree_icon.xpm"
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_icon OUTPUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QImage icon(firtree_icon_xpm);
  if (icon.isNull() || icon.width() != 32 || icon.height() != 32) {
    std::fprintf(stderr, "export_icon: the icon does not read as 32 x 32 pixels\n");
    return 1;
  }
  if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "export_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
