// The description of the main window's 71 controls: what kind each is, where
// it stands, its size and font as designed for 96 pixels per inch with a text
// height of 13, and the captions that belong to the window itself. The input
// fields' captions and default texts and the result fields' captions come from
// the calculation's field tables (calc/fields.h).
#pragma once

#include <QFont>
#include <QRect>
#include <array>
#include <string_view>

namespace firtree {

enum class ControlKind { Label, Edit, Button };

// Which font a control uses: the window's, or one of its own.
enum class FontRole {
  Window,     // "MS Sans Serif", 11 px: every control not listed below
  Title,      // Label1: "Monotype Corsiva", 24 px, italic, underlined, blue
  Underlined, // Label9, Label28, Label32, Label36: window font, underlined
  Plain,      // Label25: the window's face, but a font of its own
  Button1,    // "MS Sans Serif", 24 px
  Button2,    // "MS Sans Serif", 16 px, bold
};

struct ControlDesign {
  std::string_view name;     // object name, e.g. "Label1", "Edit20"
  ControlKind kind;
  QRect geometry;            // position and size in the client area
  FontRole font;
  std::string_view caption;  // the window's own caption (UTF-8); empty when
                             // the text comes from the field tables or is none
  int tabOrder;              // buttons only; -1 elsewhere (input fields take
                             // theirs from the field table)
};

// In the order the window declares its controls.
extern const std::array<ControlDesign, 71> kFormControls;

inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignTextHeight = 13;  // height of "0" in the window's font

// The window's caption and its designed outer frame.
inline constexpr std::string_view kFormCaption = "Елочный хвостовик";
inline constexpr QRect kFormFrame{244, 69, 816, 652};

// Families asked for in order: the designed face first, then installed faces
// with Cyrillic glyphs.
QFont DesignedFont(FontRole role);

// The window's font for a screen of `pixelsPerInch`: its height is scaled from
// the designed 96 pixels per inch and rounded.
QFont WindowFont(double pixelsPerInch);

// Scales a designed rectangle for a measured text height: each edge is
// multiplied by textHeight / 13 and rounded to the nearest pixel.
QRect ScaleEdges(const QRect& designed, int textHeight);

// Scales a font of a control's own the same way (its pixel size).
QFont ScaleFont(QFont font, int textHeight);

}  // namespace firtree
