#pragma once

// Styled-control painting: borders, bevels and glyphs on the canvas.

#include <QRect>

#include <string>

#include "controls/ScColors.h"
#include "controls/ScCommon.h"
#include "controls/ScGradient.h"
#include "platform/canvas/Canvas.h"

class QWidget;

// Frames, bevels and small glyphs of the styled controls. Every frame painter
// returns the rectangle left inside what it drew, so frames stack.
namespace vandrel {

Rect PaintSides(Canvas& canvas, const Rect& rect, TColor upperLeft, TColor lowerRight, TSides sides);
Rect PaintBevel(Canvas& canvas, const Rect& rect, TColor upperLeft, TColor lowerRight, int width, TSides sides);
Rect PaintCtl3DBorderSides(Canvas& canvas, const Rect& rect, bool lowered, TSides sides);
Rect PaintCtl3DBorder(Canvas& canvas, const Rect& rect, bool lowered);
Rect PaintButtonBorderSides(Canvas& canvas, const Rect& rect, bool down, TSides sides);
Rect PaintButtonBorder(Canvas& canvas, const Rect& rect, bool down);
Rect PaintColorButtonBorderSides(Canvas& canvas, const Rect& rect, TColor face, bool down, TSides sides);
Rect PaintColorButtonBorder(Canvas& canvas, const Rect& rect, TColor face, bool down);
// The eleven frame styles fsNone .. fsFlatBold; other values paint nothing.
Rect PaintBorderSides(Canvas& canvas, const Rect& rect, TFrameStyleEx style, TSides sides);
Rect PaintBorder(Canvas& canvas, const Rect& rect, TFrameStyleEx style);
Rect PaintColorBorderSides(Canvas& canvas, const Rect& rect, TColor face, TFrameStyleEx style, TSides sides);
Rect PaintColorBorder(Canvas& canvas, const Rect& rect, TColor face, TFrameStyleEx style);
Rect PaintSolidBorder(Canvas& canvas, const Rect& rect, TColor color);
Rect PaintCornerBrackets(Canvas& canvas, const Rect& rect, TColor color, int length);
Rect PaintDottedFrame(Canvas& canvas, const Rect& rect);
Rect PaintRoundedSides(Canvas& canvas, const Rect& rect, TColor color, TSides sides);

// The pixels a frame style takes on each drawn side: none for fsNone, 1 for
// fsFlat, the bevel width for fsStatus and fsPopup, 2 for the others.
int FrameStyleWidth(TFrameStyleEx style, int bevelWidth);

struct BorderLayers {
  TFrameStyleEx outerStyle = fsNone;
  TFrameStyleEx innerStyle = fsNone;
  int borderWidth = 0;
  TSides sides = kAllSides;
  int bevelWidth = 1;
  TColor borderColor = clBtnFace;
  TColor highlightColor = clBtnHighlight;
  TColor shadowColor = clBtnShadow;
  TColor flatColor = clBtnShadow;
  int flatColorAdjustment = 0;
  TColor interiorColor = clBtnFace;
  TColor parentColor = clBtnFace;
  bool transparent = false;
  bool cutInnerCorners = false;
};
// The three-layer border of panels, labels, borders and progress bars.
Rect PaintBorderLayers(Canvas& canvas, const Rect& rect, const BorderLayers& layers);

// The custom frame of an edit-like control over (0, 0, width, height).
void DrawControlFrame(Canvas& canvas, int width, int height, TFrameStyle style, TColor controlColor, TColor frameColor,
                      TSides sides, bool keepInterior);

// Asks for a repaint of the window's frame area rect; nothing happens while
// no part of the window can be seen.
void RedrawWindowFrame(QWidget& window, const QRect& rect);
// Repaints every child of the panel whose "Transparent" property is true.
void InvalidateTransparentControls(QWidget& panel);

// Glyph styles: 0 classic, 1 themed, 2 gradient. Directions: 0 up, 1 down,
// 2 left, 3 right.
void PaintDropDownArrow(Canvas& canvas, const Rect& rect, int style, bool pressed, bool enabled);
void PaintDirectionArrow(Canvas& canvas, const Rect& rect, int style, int direction, bool pressed, bool enabled);
void PaintCloseGlyph(Canvas& canvas, const Rect& rect, int style, bool pressed, bool enabled);
void PaintCloseCross(Canvas& canvas, const Rect& rect, TColor color, bool pressed, bool enabled);
void PaintHighlightBox(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor);

struct GlyphColors {
  bool focused = false;
  int hotTrackStyle = 0;
  TColor frameColor = clBtnShadow;
  TColor markColor = clBlack;  // the dot of a radio button
  TColor fillColor = clWindow;
  TColor focusColor = clWindow;
  TColor disabledColor = clBtnFace;
  TColor hotStartColor = clWindow;
  TColor hotStopColor = clHighlight;
  bool readOnly = false;
  bool readOnlyColorOnFocus = false;
  TColor readOnlyColor = clInfoBk;
};
// checkState 0 unchecked, 1 checked, 2 grayed; drawState 0 normal, 1 pressed,
// 2 hot, 3 disabled.
void PaintCheckBoxGlyph(Canvas& canvas, const Rect& rect, int checkState, int drawState, const GlyphColors& colors);
void PaintRadioButtonGlyph(Canvas& canvas, const Rect& rect, bool checked, int drawState, const GlyphColors& colors,
                           TColor backgroundColor, bool transparent, TColor transparentKeyColor);

int DrawFormattedText(Canvas& canvas, const std::string& text, Rect& rect, unsigned flags);
void DrawCenteredText(Canvas& canvas, const std::string& text, const Rect& rect);
Font CreateRotatedFont(const Font& font, int angle);
bool FontIsTrueType(const Font& font);
int GetFontLineHeight(const Font& font);

}  // namespace vandrel
