// Draws the root diagram "1.bmp": the fir-tree root's profile with its teeth,
// section I-I, and a side view, dimensioned with the symbols of the window's
// captions. Black on white, without anti-aliasing, so that every pixel is
// either black or exactly white (the picture's transparent colour).
//
//   draw_root OUTPUT.bmp [--png PREVIEW.png]
//
// The geometry is a schematic, not to scale.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/bmp_encoder.h"

namespace {

constexpr int kWidth = 430;
constexpr int kHeight = 270;

// Profile, drawn to scale from the window's default dimensions (t 0.06 m,
// a 0.04, L 0.015, L1 0.03, S 0.012, e1 0.01, e2 0.005, d 0.01, Alpha 30,
// four teeth a side) at 2200 pixels per metre.
constexpr double kScale = 2200;
constexpr double kCx = 150;  // centre line of the profile
constexpr double kTop = 30;  // top of the root
constexpr double kHalfT = 0.06 * kScale / 2;
constexpr double kL = 0.015 * kScale;
constexpr double kSection = kTop + 0.03 * kScale;  // section I-I, L1 below the top
constexpr double kHalfA = 0.04 * kScale / 2;
constexpr double kPitch = 0.012 * kScale;  // S, along the flank
constexpr double kBase = 0.01 * kScale;    // e1
constexpr double kTip = 0.005 * kScale;    // e2
constexpr double kDepth = 0.01 * kScale;   // d, square to the flank
constexpr int kTeeth = 4;
constexpr double kHalfAlphaDeg = 15;
constexpr double kFilletR = 4;
constexpr double kFilletr = 3;

// Side view.
constexpr double kSideLeft = 292;
constexpr double kSideRight = 354;  // B2
constexpr double kAxis = 262;       // the rotor axis, Rk below the top

double HalfAlpha() { return qDegreesToRadians(kHalfAlphaDeg); }
double ToothedLength() { return (kTeeth - 1) * kPitch + kBase; }
// Along the right flank, `s` from section I-I downwards; side -1 mirrors it.
QPointF Flank(int side, double s) {
  return QPointF(kCx + side * (kHalfA - s * std::sin(HalfAlpha())),
                 kSection + s * std::cos(HalfAlpha()));
}
QPointF Down(int side) { return QPointF(-side * std::sin(HalfAlpha()), std::cos(HalfAlpha())); }
QPointF Out(int side) { return QPointF(side * std::cos(HalfAlpha()), std::sin(HalfAlpha())); }
QPointF Tooth(int side, double s, double height) { return Flank(side, s) + Out(side) * height; }
double Bottom() { return Flank(1, ToothedLength()).y(); }
// Where the two flanks, extended, meet.
QPointF Apex() { return QPointF(kCx, kSection + kHalfA / std::tan(HalfAlpha())); }

QPen Outline() { return QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); }
QPen Thin() { return QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }
QPen CentreLine() {
  QPen pen(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
  pen.setDashPattern({12, 3, 2, 3});
  return pen;
}

// A closed outline whose corners are rounded with the given radii (0: sharp).
QPainterPath Rounded(const std::vector<QPointF>& points, const std::vector<double>& radii) {
  QPainterPath path;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const QPointF prev = points[(i + n - 1) % n], here = points[i], next = points[(i + 1) % n];
    const double r = radii[i];
    auto toward = [&](QPointF to) {
      const QPointF d = to - here;
      const double len = std::hypot(d.x(), d.y());
      return here + d * (std::min(r, len / 2) / len);
    };
    const QPointF a = r > 0 ? toward(prev) : here, b = r > 0 ? toward(next) : here;
    if (i == 0)
      path.moveTo(a);
    else
      path.lineTo(a);
    if (r > 0) path.quadTo(here, b);
  }
  path.closeSubpath();
  return path;
}

void Arrowhead(QPainter& p, QPointF tip, QPointF from) {
  const QPointF d = tip - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  const QPolygonF head({tip, tip - u * 7 + n * 2.5, tip - u * 7 - n * 2.5});
  p.save();
  p.setPen(Thin());
  p.setBrush(Qt::black);
  p.drawPolygon(head);
  p.restore();
}

// A dimension line between a and b with arrowheads at both ends.
void Dimension(QPainter& p, QPointF a, QPointF b) {
  p.setPen(Thin());
  p.drawLine(a, b);
  Arrowhead(p, a, b);
  Arrowhead(p, b, a);
}

// A short dimension: arrows from outside pointing at a and b.
void DimensionOutside(QPainter& p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const QPointF u = d / std::hypot(d.x(), d.y());
  p.setPen(Thin());
  p.drawLine(a - u * 14, b + u * 14);
  Arrowhead(p, a, a - u * 14);
  Arrowhead(p, b, b + u * 14);
}

void Symbol(QPainter& p, QPointF centre, const QString& text, bool italic = true) {
  QFont f = p.font();
  f.setItalic(italic);
  p.setFont(f);
  const QRectF box(centre.x() - 30, centre.y() - 8, 60, 16);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, text);
}

void Leader(QPainter& p, QPointF target, QPointF label_at, const QString& text) {
  p.setPen(Thin());
  const QPointF shelf(label_at.x() + (label_at.x() > target.x() ? 12 : -12), label_at.y());
  p.drawLine(label_at, target);
  p.drawLine(label_at, shelf);
  Arrowhead(p, target, label_at);
  Symbol(p, QPointF((label_at.x() + shelf.x()) / 2, label_at.y() - 8), text);
}

void DrawProfile(QPainter& p) {
  // The right half of the outline from the top centre down to the bottom
  // centre; the left half mirrors it.
  std::vector<QPointF> right;
  std::vector<double> radii;
  auto add = [&](QPointF at, double r) {
    right.push_back(at);
    radii.push_back(r);
  };
  add(QPointF(kCx + kHalfT, kTop), 0);
  add(QPointF(kCx + kHalfT, kTop + kL), 0);
  add(Flank(1, 0), 0);
  for (int k = 0; k < kTeeth; ++k) {
    const double s = k * kPitch;
    if (k > 0) add(Flank(1, s), kFilletR);
    add(Tooth(1, s + (kBase - kTip) / 2, kDepth), kFilletr);
    add(Tooth(1, s + (kBase + kTip) / 2, kDepth), kFilletr);
    add(Flank(1, s + kBase), k + 1 < kTeeth ? kFilletR : 0);
  }
  std::vector<QPointF> points = right;
  std::vector<double> all_radii = radii;
  for (std::size_t i = right.size(); i-- > 0;) {
    points.emplace_back(2 * kCx - right[i].x(), right[i].y());
    all_radii.push_back(radii[i]);
  }
  p.setPen(Outline());
  p.setBrush(Qt::NoBrush);
  p.drawPath(Rounded(points, all_radii));

  // Centre line; the flanks extended to where they meet, at the angle alpha.
  const QPointF apex = Apex();
  p.setPen(CentreLine());
  p.drawLine(QPointF(kCx, kTop - 8), apex + QPointF(0, 6));
  for (int side : {-1, 1}) p.drawLine(Flank(side, ToothedLength()) + Down(side) * 4, apex);
  p.setPen(Thin());
  const double r = 40;
  p.drawArc(QRectF(apex.x() - r, apex.y() - r, 2 * r, 2 * r),
            static_cast<int>((90 - kHalfAlphaDeg) * 16), static_cast<int>(2 * kHalfAlphaDeg * 16));
  Symbol(p, apex - QPointF(0, r + 9), QString::fromUtf8("α"));

  // Section I-I: short strokes outside the outline, with its letters.
  p.setPen(QPen(Qt::black, 2));
  for (int side : {-1, 1}) {
    const QPointF edge = Flank(side, 0);
    p.drawLine(edge + QPointF(side * 6, 0), edge + QPointF(side * 18, 0));
    Symbol(p, edge + QPointF(side * 13, -9), "I", false);
  }
}

// t across the top; a along section I-I.
void DrawWidths(QPainter& p) {
  p.setPen(Thin());
  for (int side : {-1, 1})
    p.drawLine(QPointF(kCx + side * kHalfT, kTop - 3), QPointF(kCx + side * kHalfT, kTop - 20));
  Dimension(p, QPointF(kCx - kHalfT, kTop - 16), QPointF(kCx + kHalfT, kTop - 16));
  Symbol(p, QPointF(kCx + 24, kTop - 24), "t");
  Dimension(p, Flank(-1, 0) + QPointF(1, 0), Flank(1, 0) - QPointF(1, 0));
  Symbol(p, QPointF(kCx + 22, kSection - 9), "a");
}

// L and L1 on the left, from the top.
void DrawHeights(QPainter& p) {
  const double xl = kCx - kHalfT - 12, xl1 = kCx - kHalfT - 34;
  p.setPen(Thin());
  p.drawLine(QPointF(kCx - kHalfT - 3, kTop), QPointF(xl1 - 4, kTop));
  p.drawLine(QPointF(kCx - kHalfT - 3, kTop + kL), QPointF(xl - 4, kTop + kL));
  p.drawLine(Flank(-1, 0) - QPointF(20, 0), QPointF(xl1 - 4, kSection));
  Dimension(p, QPointF(xl, kTop), QPointF(xl, kTop + kL));
  Symbol(p, QPointF(xl + 9, kTop + kL / 2), "L");
  Dimension(p, QPointF(xl1, kTop), QPointF(xl1, kSection));
  Symbol(p, QPointF(xl1 - 11, (kTop + kSection) / 2), "L1");
}

// A length along the flank from s1 to s2: a dimension line parallel to it,
// `offset` outside the flank, clear of the teeth.
void DrawAlongFlank(QPainter& p, int side, double s1, double s2, double offset,
                    const QString& name) {
  const QPointF out = Out(side);
  for (double s : {s1, s2})
    p.drawLine(Flank(side, s) + out * 3, Flank(side, s) + out * (offset + 4));
  const QPointF a = Flank(side, s1) + out * offset, b = Flank(side, s2) + out * offset;
  Dimension(p, a, b);
  Symbol(p, (a + b) / 2 + out * 12, name);
  p.setPen(Thin());
}

// e2 across the tip of the third tooth on the right.
void DrawTipWidth(QPainter& p) {
  const double s1 = 2 * kPitch + (kBase - kTip) / 2, s2 = s1 + kTip;
  const QPointF out = Out(1);
  for (double s : {s1, s2}) p.drawLine(Tooth(1, s, kDepth + 3), Tooth(1, s, kDepth + 22));
  const QPointF a = Tooth(1, s1, kDepth + 18), b = Tooth(1, s2, kDepth + 18);
  DimensionOutside(p, a, b);
  Symbol(p, (a + b) / 2 + out * 11 + QPointF(0, 2), "e2");
  p.setPen(Thin());
}

// d, square to the flank, under the last tooth on the right.
void DrawToothDepth(QPainter& p) {
  const double s_tip = (kTeeth - 1) * kPitch + (kBase + kTip) / 2;
  const double s_end = ToothedLength();
  const QPointF flank_end = Flank(1, s_end), tip_end = Tooth(1, s_tip, kDepth);
  const QPointF down = Down(1);
  const double reach = 18 + (s_end - s_tip);
  p.drawLine(flank_end + down * 4, flank_end + down * 22);
  p.drawLine(tip_end + down * 4, tip_end + down * reach);
  // Arrows inside the extension lines, so that the line keeps clear of "α".
  const QPointF a = flank_end + down * 18, b = a + Out(1) * kDepth;
  Dimension(p, a, b);
  Symbol(p, b + Out(1) * 12 + QPointF(0, -3), "d");
  p.setPen(Thin());
}

// The gap: the disc's groove (thin) clear of the tip of the last tooth on
// the left.
void DrawGap(QPainter& p) {
  const double s1 = (kTeeth - 1) * kPitch + (kBase - kTip) / 2, s2 = s1 + kTip;
  const QPointF g1 = Tooth(-1, s1 - 3, kDepth + 4), g2 = Tooth(-1, s2 + 3, kDepth + 4);
  p.drawLine(g1, g2);
  const QPointF mid = Tooth(-1, (s1 + s2) / 2, kDepth + 2);
  Leader(p, mid, QPointF(62, mid.y() + 40), QString::fromUtf8("Зазор"));
  p.setPen(Thin());
}

void DrawDimensions(QPainter& p) {
  DrawWidths(p);
  DrawHeights(p);
  DrawAlongFlank(p, 1, kPitch, 2 * kPitch, kDepth + 16, "S");
  DrawAlongFlank(p, -1, 2 * kPitch, 2 * kPitch + kBase, kDepth + 14, "e1");
  DrawTipWidth(p);
  DrawToothDepth(p);
  DrawGap(p);
  // R at the root of the second tooth on the left, r at the tip of the first on the right.
  Leader(p, Flank(-1, kPitch) + QPointF(-2, 0), Flank(-1, kPitch) + QPointF(-46, -4), "R");
  const QPointF tip = Tooth(1, (kBase - kTip) / 2, kDepth);
  Leader(p, tip + QPointF(1, -2), tip + QPointF(26, -2), "r");
}

void DrawSideView(QPainter& p) {
  const double bottom = Bottom();
  p.setPen(Outline());
  p.drawRect(QRectF(kSideLeft, kTop, kSideRight - kSideLeft, bottom - kTop));
  // The edges seen from the side: the shoulder and each tooth's tip.
  p.setPen(Thin());
  p.drawLine(QPointF(kSideLeft, kTop + kL), QPointF(kSideRight, kTop + kL));
  for (int k = 0; k < kTeeth; ++k) {
    for (double s : {k * kPitch + (kBase - kTip) / 2, k * kPitch + (kBase + kTip) / 2}) {
      const double y = Tooth(1, s, kDepth).y();
      p.drawLine(QPointF(kSideLeft, y), QPointF(kSideRight, y));
    }
  }
  // B2 across the bottom, clear of the picture's top edge.
  p.drawLine(QPointF(kSideLeft, bottom + 3), QPointF(kSideLeft, bottom + 22));
  p.drawLine(QPointF(kSideRight, bottom + 3), QPointF(kSideRight, bottom + 22));
  Dimension(p, QPointF(kSideLeft, bottom + 18), QPointF(kSideRight, bottom + 18));
  Symbol(p, QPointF((kSideLeft + kSideRight) / 2, bottom + 29), "B2");

  // The blade above the root, cut short by a break line: its length Ll is not
  // to scale.
  {
    const double tip = 5, cut = 17, left = kSideLeft + 12, right = kSideRight - 12;
    p.setPen(Outline());
    for (double x : {left, right}) {
      p.drawLine(QPointF(x, kTop), QPointF(x, cut + 3));
      p.drawLine(QPointF(x, cut - 3), QPointF(x, tip));
    }
    p.drawLine(QPointF(left, tip), QPointF(right, tip));
    p.setPen(Thin());
    const double mid = (left + right) / 2;
    for (double y : {cut - 2, cut + 2})
      p.drawPolyline(
          QPolygonF({QPointF(left - 5, y), QPointF(mid - 4, y), QPointF(mid - 1, y - 5),
                     QPointF(mid + 2, y + 5), QPointF(mid + 4, y), QPointF(right + 5, y)}));
    const double xl = kSideRight + 14;
    p.drawLine(QPointF(right + 3, tip), QPointF(xl + 4, tip));
    p.drawLine(QPointF(kSideRight + 3, kTop), QPointF(xl + 4, kTop));
    Dimension(p, QPointF(xl, tip), QPointF(xl, kTop));
    Symbol(p, QPointF(xl + 14, (tip + kTop) / 2 + 1), QString::fromUtf8("Lл"));
  }

  // Section I-I and the rotor axis.
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(kSideLeft - 18, kSection), QPointF(kSideLeft - 6, kSection));
  Symbol(p, QPointF(kSideLeft - 12, kSection - 9), "I", false);
  p.setPen(CentreLine());
  p.drawLine(QPointF(kSideLeft - 14, kAxis), QPointF(kSideRight + 44, kAxis));

  // Rk: from the rotor axis to the top of the root.
  const double xr = kSideRight + 34;
  p.setPen(Thin());
  p.drawLine(QPointF(kSideRight + 3, kTop), QPointF(xr + 4, kTop));
  Dimension(p, QPointF(xr, kAxis), QPointF(xr, kTop));
  Symbol(p, QPointF(xr + 15, (kTop + kAxis) / 2), "Rk");
}

QImage Draw() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  QFont font("DejaVu Serif");
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  DrawProfile(p);
  DrawDimensions(p);
  DrawSideView(p);
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--png")) {
    std::fprintf(stderr, "usage: draw_root OUTPUT.bmp [--png PREVIEW.png]\n");
    return 2;
  }
  const QImage image = Draw();
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.push_back(image.pixel(x, y) & 0x00FFFFFFu);
  const std::vector<std::uint8_t> bmp = firtree::EncodeBmp24(kWidth, kHeight, pixels);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  if (!out) {
    std::fprintf(stderr, "draw_root: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 4 && !image.save(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "draw_root: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
