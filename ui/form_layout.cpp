#include "ui/form_layout.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace firtree {
namespace {

constexpr ControlDesign L(std::string_view name, int x, int y, int w, int h,
                          FontRole font = FontRole::Window,
                          std::string_view caption = {}) {
  return {name, ControlKind::Label, QRect(x, y, w, h), font, caption, -1};
}

constexpr ControlDesign E(std::string_view name, int x, int y) {
  return {name, ControlKind::Edit, QRect(x, y, 65, 21), FontRole::Window, {}, -1};
}

constexpr ControlDesign B(std::string_view name, int x, int y, FontRole font,
                          std::string_view caption, int tabOrder) {
  return {name, ControlKind::Button, QRect(x, y, 161, 41), font, caption, tabOrder};
}

int RoundToInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Label sizes are those of the texts in the designed faces; a label sizes
// itself to its text in the face it actually gets. Result fields start empty.
const std::array<ControlDesign, 71> kFormControls{{
    L("Label1", 288, 8, 184, 28, FontRole::Title, "Елочный хвостовик."),
    L("Label2", 8, 56, 159, 13),
    L("Label3", 8, 80, 186, 13),
    L("Label4", 8, 104, 189, 13),
    L("Label5", 8, 128, 252, 13),
    L("Label6", 8, 152, 265, 13),
    L("Label7", 8, 176, 102, 13),
    L("Label8", 8, 224, 183, 13),
    L("Label9", 8, 248, 139, 13, FontRole::Underlined, "Конструктивные размеры :"),
    L("Label10", 8, 272, 40, 13),
    L("Label11", 232, 416, 39, 13),
    L("Label12", 8, 296, 41, 13),
    L("Label15", 232, 272, 39, 13),
    L("Label18", 8, 320, 40, 13),
    L("Label19", 232, 320, 39, 13),
    L("Label20", 8, 200, 263, 13),
    L("Label21", 8, 344, 39, 13),
    L("Label22", 8, 368, 39, 13),
    L("Label23", 232, 368, 39, 13),
    L("Label24", 8, 392, 38, 13),
    L("Label25", 232, 392, 39, 13, FontRole::Plain),
    L("Label26", 208, 296, 65, 13),
    L("Label27", 8, 440, 120, 13),
    E("Edit1", 288, 48),
    E("Edit2", 288, 72),
    E("Edit3", 288, 96),
    E("Edit4", 288, 120),
    E("Edit5", 288, 144),
    E("Edit6", 288, 168),
    E("Edit7", 288, 192),
    E("Edit8", 288, 216),
    E("Edit9", 88, 264),
    E("Edit10", 88, 288),
    E("Edit13", 88, 312),
    E("Edit14", 88, 336),
    E("Edit15", 88, 360),
    E("Edit16", 88, 384),
    E("Edit17", 152, 432),
    E("Edit18", 288, 408),
    E("Edit20", 288, 264),
    E("Edit22", 288, 312),
    E("Edit23", 288, 288),
    E("Edit24", 288, 360),
    E("Edit25", 288, 384),
    B("Button1", 96, 496, FontRole::Button1, "РАСЧЕТ", 21),
    L("Label28", 496, 48, 166, 13, FontRole::Underlined, "НАПРЯЖЕНИЯ В ХВОСТОВИКЕ"),
    L("Label29", 384, 72, 219, 13),
    L("Label30", 384, 96, 193, 13),
    L("Label31", 384, 120, 213, 13),
    L("Label32", 504, 144, 137, 13, FontRole::Underlined, "НАПРЯЖЕНИЯ В ЗУБЬЯХ"),
    L("Label33", 384, 168, 125, 13),
    L("Label34", 384, 192, 120, 13),
    L("Label35", 384, 216, 260, 13),
    L("Label36", 424, 240, 307, 13, FontRole::Underlined,
      "ФАКТИЧЕСКИЕ НАПРЯЖЕНИЯ В ЗУБЬЯХ ПЕРВОЙ ПАРЫ"),
    L("Label37", 384, 264, 125, 13),
    L("Label38", 384, 288, 120, 13),
    L("Label39", 384, 312, 127, 13),
    L("Label40", 656, 72, 3, 13),
    L("Label41", 656, 96, 3, 13),
    L("Label42", 656, 120, 3, 13),
    L("Label43", 656, 168, 3, 13),
    L("Label44", 656, 192, 3, 13),
    L("Label45", 656, 216, 3, 13),
    L("Label46", 656, 264, 3, 13),
    L("Label47", 656, 288, 3, 13),
    L("Label48", 656, 312, 3, 13),
    L("Label13", 232, 344, 39, 13),
    E("Edit12", 288, 336),
    L("Label14", 8, 416, 39, 13),
    E("Edit11", 88, 408),
    B("Button2", 96, 560, FontRole::Button2, "Методика расчета", 24),
}};

QFont DesignedFont(FontRole role) {
  // DejaVu Sans Condensed has the designed face's text height at 11 px (13
  // pixels) and nearly its widths, so the layout stays as designed and no
  // caption runs into the field beside it; the wider DejaVu Sans and the
  // lower Liberation Sans (height 12, which scales the layout) come after it.
  static const QStringList kSansSerif{"MS Sans Serif", "DejaVu Sans Condensed", "DejaVu Sans",
                                      "Liberation Sans"};
  QFont font;
  font.setFamilies(kSansSerif);
  font.setPixelSize(11);
  switch (role) {
    case FontRole::Window:
    case FontRole::Plain:
      break;
    case FontRole::Title:
      font.setFamilies({"Monotype Corsiva", "DejaVu Serif Condensed", "DejaVu Serif"});
      font.setPixelSize(24);
      font.setItalic(true);
      font.setUnderline(true);
      break;
    case FontRole::Underlined:
      font.setUnderline(true);
      break;
    case FontRole::Button1:
      font.setPixelSize(24);
      break;
    case FontRole::Button2:
      font.setPixelSize(16);
      font.setBold(true);
      break;
  }
  return font;
}

QFont WindowFont(double pixelsPerInch) {
  QFont font = DesignedFont(FontRole::Window);
  if (pixelsPerInch > 0 && pixelsPerInch != kDesignPixelsPerInch) {
    font.setPixelSize(std::max(1, RoundToInt(11 * pixelsPerInch / kDesignPixelsPerInch)));
  }
  return font;
}

QRect ScaleEdges(const QRect& designed, int textHeight) {
  if (textHeight == kDesignTextHeight) return designed;
  const double ratio = static_cast<double>(textHeight) / kDesignTextHeight;
  const int left = RoundToInt(designed.x() * ratio);
  const int top = RoundToInt(designed.y() * ratio);
  const int right = RoundToInt((designed.x() + designed.width()) * ratio);
  const int bottom = RoundToInt((designed.y() + designed.height()) * ratio);
  return QRect(left, top, right - left, bottom - top);
}

QFont ScaleFont(QFont font, int textHeight) {
  if (textHeight == kDesignTextHeight) return font;
  const double ratio = static_cast<double>(textHeight) / kDesignTextHeight;
  font.setPixelSize(std::max(1, RoundToInt(font.pixelSize() * ratio)));
  return font;
}

}  // namespace firtree
