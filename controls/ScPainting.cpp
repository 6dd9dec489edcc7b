/*
 * Paints control frames, arrows, crosses, check boxes and radio buttons from one-pixel lines,
 * polygons and single pixels. Rectangles have exclusive right and bottom edges. A frame painter
 * that returns a rectangle hands back the area left inside, so frames nest by passing one result
 * to the next. The plain versions use system colours, while those with Color in their name derive
 * shades from a face colour. Frame painters leave their own pen selected on the canvas; the
 * polygon glyphs go through FillGlyph, which puts back the pen and the brush colour.
 */
#include "controls/ScPainting.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

// Moves just the sides named in the set and does not clamp: a rectangle one pixel wide, deflated
// by 1 on both sides, goes from left 0, right 1 to left 1, right 0.
Rect Deflate(const Rect& r, int n, TSides sides) {
  Rect out = r;
  if (sides & sdLeft) out.left += n;
  if (sides & sdTop) out.top += n;
  if (sides & sdRight) out.right -= n;
  if (sides & sdBottom) out.bottom -= n;
  return out;
}

// Callers treat the end point as not drawn, so they pass r.right or r.bottom, one past the last
// pixel wanted.
void Line(Canvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

void UsePen(Canvas& c, TColor color) { c.SetPen({color, 1, PenStyle::Solid}); }

// ul colours the left and top edges, lr the right and bottom ones.
struct EdgeColors {
  TColor ul, lr;
};

// Styles without an entry return false and leave out untouched. PaintBorderSides ignores the
// result because it asks just for styles listed here.
bool StyleTableColors(TFrameStyleEx style, EdgeColors& out) {
  switch (style) {
    case fsFlat: out = {cl3DDkShadow, cl3DDkShadow}; return true;
    case fsGroove: out = {clBtnShadow, clBtnHighlight}; return true;
    case fsBump: out = {clBtnHighlight, clBtnShadow}; return true;
    case fsStatus: out = {clBtnShadow, clBtnHighlight}; return true;
    case fsPopup: out = {clBtnHighlight, clBtnShadow}; return true;
    case fsFlatBold: out = {clBtnShadow, clBtnShadow}; return true;
    default: return false;
  }
}

// Groove and bump: two one-pixel frames offset by one, with the corner
// pixels the two frames leave uncovered set first.
Rect PaintTwoFrames(Canvas& c, const Rect& r, TColor ul, TColor lr, TSides sides) {
  const bool left = sides & sdLeft, top = sides & sdTop, right = sides & sdRight, bottom = sides & sdBottom;
  // With all four sides of a 10 by 10 rectangle, just (9, 0) and (0, 9) are set here, both in lr.
  // The other cases carry a line on to the edge where its neighbour side is absent: without a
  // right side the top line ends at x = 8, so (9, 0) gets ul.
  if (right) c.SetPixel(r.right - 1, r.top, lr);
  if (top && !right) c.SetPixel(r.right - 1, r.top, ul);
  if (bottom) c.SetPixel(r.left, r.bottom - 1, lr);
  if (left && !bottom) c.SetPixel(r.left, r.bottom - 1, ul);
  if (top && !left) c.SetPixel(r.left, r.top + 1, lr);
  if (left && !top) c.SetPixel(r.left + 1, r.top, lr);
  if (bottom && !right) c.SetPixel(r.right - 1, r.bottom - 2, ul);
  if (right && !bottom) c.SetPixel(r.right - 2, r.bottom - 1, ul);
  // In a 10 by 10 rectangle this frame covers 1 to 9 and the next one 0 to 8. The ul frame comes
  // second and so wins where they cross, at (8, 1) and (1, 8); swapping the two calls would change
  // those pixels.
  PaintSides(c, {r.left + 1, r.top + 1, r.right, r.bottom}, lr, lr, sides);
  PaintSides(c, {r.left, r.top, r.right - 1, r.bottom - 1}, ul, ul, sides);
  return Deflate(r, 2, sides);
}

}  // namespace

// The basic one-pixel ring. The right and bottom lines are drawn last, so with all sides on they
// own the shared top-right and bottom-left corners. A colour of clNone skips its two lines, yet
// the returned rectangle still shrinks on each requested side, which keeps the layout the same
// whether or not the line is painted.
Rect PaintSides(Canvas& canvas, const Rect& r, TColor upperLeft, TColor lowerRight, TSides sides) {
  if (upperLeft != clNone) {
    UsePen(canvas, upperLeft);
    if (sides & sdLeft) Line(canvas, r.left, r.top, r.left, r.bottom);
    if (sides & sdTop) Line(canvas, r.left, r.top, r.right, r.top);
  }
  if (lowerRight != clNone) {
    UsePen(canvas, lowerRight);
    if (sides & sdRight) Line(canvas, r.right - 1, r.top, r.right - 1, r.bottom);
    if (sides & sdBottom) Line(canvas, r.left, r.bottom - 1, r.right, r.bottom - 1);
  }
  return Deflate(r, 1, sides);
}

Rect PaintBevel(Canvas& canvas, const Rect& rect, TColor upperLeft, TColor lowerRight, int width, TSides sides) {
  Rect r = rect;
  Pen pen = canvas.GetPen();
  pen.width = 1;
  canvas.SetPen(pen);
  // Each ring is painted inside the one before, so width 3 insets the painted sides by 3; a width
  // of zero or less returns the rectangle unchanged.
  for (int i = 0; i < width; ++i) r = PaintSides(canvas, r, upperLeft, lowerRight, sides);
  return r;
}

// Two nested rings, the outer one first, giving an inset of 2 on the painted sides. Lowered puts
// the dark colours at the upper left, raised at the lower right.
Rect PaintCtl3DBorderSides(Canvas& canvas, const Rect& rect, bool lowered, TSides sides) {
  Rect r = rect;
  if (lowered) {
    r = PaintSides(canvas, r, clBtnShadow, clBtnHighlight, sides);
    return PaintSides(canvas, r, cl3DDkShadow, cl3DLight, sides);
  }
  r = PaintSides(canvas, r, cl3DLight, cl3DDkShadow, sides);
  return PaintSides(canvas, r, clBtnHighlight, clBtnShadow, sides);
}

Rect PaintCtl3DBorder(Canvas& canvas, const Rect& rect, bool lowered) {
  return PaintCtl3DBorderSides(canvas, rect, lowered, kAllSides);
}

// Differs from PaintCtl3DBorderSides in its colours: the raised form has clBtnHighlight on the
// outer ring instead of the inner, and the pressed form uses one colour all round each ring, so it
// has no light edge.
Rect PaintButtonBorderSides(Canvas& canvas, const Rect& rect, bool down, TSides sides) {
  Rect r = rect;
  if (down) {
    r = PaintSides(canvas, r, clBtnText, clBtnText, sides);
    return PaintSides(canvas, r, clBtnShadow, clBtnShadow, sides);
  }
  r = PaintSides(canvas, r, clBtnHighlight, cl3DDkShadow, sides);
  return PaintSides(canvas, r, cl3DLight, clBtnShadow, sides);
}

Rect PaintButtonBorder(Canvas& canvas, const Rect& rect, bool down) {
  return PaintButtonBorderSides(canvas, rect, down, kAllSides);
}

// Same ring layout as PaintButtonBorderSides, with shades of face in place of system colours. The
// outer ring takes the larger shift, 100, and the inner one 50 or, for its light edge, 40.
Rect PaintColorButtonBorderSides(Canvas& canvas, const Rect& rect, TColor face, bool down, TSides sides) {
  Rect r = rect;
  if (down) {
    r = PaintSides(canvas, r, DarkenColor(face, 100), DarkenColor(face, 100), sides);
    return PaintSides(canvas, r, DarkenColor(face, 50), DarkenColor(face, 50), sides);
  }
  r = PaintSides(canvas, r, LightenColor(face, 100), DarkenColor(face, 100), sides);
  return PaintSides(canvas, r, LightenColor(face, 40), DarkenColor(face, 50), sides);
}

Rect PaintColorButtonBorder(Canvas& canvas, const Rect& rect, TColor face, bool down) {
  return PaintColorButtonBorderSides(canvas, rect, face, down, kAllSides);
}

// The inset depends on the style: 1 for flat, status and popup, 0 for fsNone and fsFlatRounded,
// and 2 for the others handled here.
Rect PaintBorderSides(Canvas& canvas, const Rect& rect, TFrameStyleEx style, TSides sides) {
  EdgeColors e{};
  switch (style) {
    case fsFlat:
    case fsStatus:
    case fsPopup: StyleTableColors(style, e); return PaintSides(canvas, rect, e.ul, e.lr, sides);
    case fsFlatBold: StyleTableColors(style, e); return PaintBevel(canvas, rect, e.ul, e.lr, 2, sides);
    case fsLowered:
    case fsRaised: return PaintCtl3DBorderSides(canvas, rect, style == fsLowered, sides);
    case fsButtonDown:
    case fsButtonUp: return PaintButtonBorderSides(canvas, rect, style == fsButtonDown, sides);
    case fsGroove:
    case fsBump: StyleTableColors(style, e); return PaintTwoFrames(canvas, rect, e.ul, e.lr, sides);
    default: return rect;  // fsNone, and fsFlatRounded which only PaintRoundedSides draws
  }
}

Rect PaintBorder(Canvas& canvas, const Rect& rect, TFrameStyleEx style) {
  return PaintBorderSides(canvas, rect, style, kAllSides);
}

// The face-coloured counterpart of PaintBorderSides. The insets agree except for fsFlatRounded,
// which PaintBorderSides leaves unpainted but which ends in the default here and is drawn like
// fsBump with an inset of 2.
Rect PaintColorBorderSides(Canvas& canvas, const Rect& rect, TColor face, TFrameStyleEx style, TSides sides) {
  auto D = [&](std::uint8_t n) { return DarkenColor(face, n); };
  auto L = [&](std::uint8_t n) { return LightenColor(face, n); };
  Rect r = rect;
  switch (style) {
    case fsNone: return rect;
    case fsFlat: return PaintSides(canvas, r, D(50), D(50), sides);
    case fsGroove: return PaintTwoFrames(canvas, r, D(50), L(100), sides);
    case fsLowered: r = PaintSides(canvas, r, D(50), L(100), sides); return PaintSides(canvas, r, D(100), L(50), sides);
    case fsRaised: r = PaintSides(canvas, r, L(50), D(100), sides); return PaintSides(canvas, r, L(100), D(50), sides);
    case fsButtonDown:
    case fsButtonUp: return PaintColorButtonBorderSides(canvas, r, face, style == fsButtonDown, sides);
    case fsStatus: return PaintSides(canvas, r, D(50), L(100), sides);
    case fsPopup: return PaintSides(canvas, r, L(100), D(50), sides);
    case fsFlatBold: r = PaintSides(canvas, r, D(50), D(50), sides); return PaintSides(canvas, r, D(50), D(50), sides);
    default: return PaintTwoFrames(canvas, r, L(100), D(50), sides);  // fsBump and the rest
  }
}

Rect PaintColorBorder(Canvas& canvas, const Rect& rect, TColor face, TFrameStyleEx style) {
  return PaintColorBorderSides(canvas, rect, face, style, kAllSides);
}

Rect PaintSolidBorder(Canvas& canvas, const Rect& rect, TColor color) {
  return PaintSides(canvas, rect, color, color, kAllSides);
}

Rect PaintCornerBrackets(Canvas& canvas, const Rect& rect, TColor color, int n) {
  UsePen(canvas, color);
  // R and B are the last column and row inside the rectangle, because the polylines run through
  // real pixels.
  const int L = rect.left, T = rect.top, R = rect.right - 1, B = rect.bottom - 1;
  // Each polyline starts n - 1 pixels from its corner and ends n pixels from it. As the end pixel
  // is not drawn, both arms come out n long: with n = 4 at the origin it runs (0, 3), (0, 0), (4,
  // 0) and covers 0 to 3 on both axes.
  canvas.Polyline({{L, T + n - 1}, {L, T}, {L + n, T}});
  canvas.Polyline({{R - n + 1, T}, {R, T}, {R, T + n}});
  canvas.Polyline({{R, B - n + 1}, {R, B}, {R - n, B}});
  canvas.Polyline({{L + n - 1, B}, {L, B}, {L, B - n}});
  return Deflate(rect, 1, kAllSides);
}

// Dots are set one by one, so the result does not depend on pen patterns. Counting starts one
// pixel in from the top left: a 5 by 5 rectangle gets dots at 1 and 3 along each side, and its
// corners stay empty.
Rect PaintDottedFrame(Canvas& canvas, const Rect& r) {
  for (int y = r.top + 1; y < r.bottom; y += 2) {
    canvas.SetPixel(r.left, y, clBlack);
    canvas.SetPixel(r.right - 1, y, clBlack);
  }
  for (int x = r.left + 1; x < r.right; x += 2) {
    canvas.SetPixel(x, r.top, clBlack);
    canvas.SetPixel(x, r.bottom - 1, clBlack);
  }
  return Deflate(r, 1, kAllSides);
}

// Where two painted sides meet, both lines stop two pixels short and one pixel set diagonally
// inward joins them. In a 10 by 10 rectangle the left line covers rows 2 to 7 and the corner pixel
// is (1, 1), while (0, 0), (1, 0) and (0, 1) are not touched; a caller that needs a colour there
// must paint it first. A side whose neighbour is absent runs to the edge.
Rect PaintRoundedSides(Canvas& canvas, const Rect& r, TColor color, TSides sides) {
  UsePen(canvas, color);
  const bool left = sides & sdLeft, top = sides & sdTop, right = sides & sdRight, bottom = sides & sdBottom;
  if (left) Line(canvas, r.left, r.top + (top ? 2 : 0), r.left, r.bottom - (bottom ? 2 : 0));
  if (top) Line(canvas, r.left + (left ? 2 : 0), r.top, r.right - (right ? 2 : 0), r.top);
  if (right) Line(canvas, r.right - 1, r.top + (top ? 2 : 0), r.right - 1, r.bottom - (bottom ? 2 : 0));
  if (bottom) Line(canvas, r.left + (left ? 2 : 0), r.bottom - 1, r.right - (right ? 2 : 0), r.bottom - 1);
  if (left && top) canvas.SetPixel(r.left + 1, r.top + 1, color);
  if (right && top) canvas.SetPixel(r.right - 2, r.top + 1, color);
  if (right && bottom) canvas.SetPixel(r.right - 2, r.bottom - 2, color);
  if (left && bottom) canvas.SetPixel(r.left + 1, r.bottom - 2, color);
  return Deflate(r, 2, sides);
}

// These widths must stay in step with the insets of PaintBorderLayers, where status and popup
// frames are bevelWidth wide. PaintBorderSides draws those two styles one pixel wide.
int FrameStyleWidth(TFrameStyleEx style, int bevelWidth) {
  switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
  }
}

// Paints from the outside in: outer frame, plain band of borderWidth, inner frame, each within the
// rectangle the last one left. A flat outer frame (1), a band of 3 and a lowered inner frame (2)
// on all sides turn {0, 0, 100, 50} into {6, 6, 94, 44}.
Rect PaintBorderLayers(Canvas& canvas, const Rect& rect, const BorderLayers& b) {
  const TColor F = ShiftColorLuminance(b.flatColor, b.flatColorAdjustment);
  // Decides which colour lies just inside the outer frame: the band's when a band or an inner
  // frame follows, otherwise the interior's.
  const bool borderOrInner = b.borderWidth > 0 || b.innerStyle != fsNone;
  Rect r = rect;
  switch (b.outerStyle) {
    case fsFlat: r = PaintBevel(canvas, r, F, F, 1, b.sides); break;
    case fsFlatBold: r = PaintBevel(canvas, r, F, F, 2, b.sides); break;
    case fsFlatRounded:
      // The rounded line leaves pixels uncovered at its corners, so two square rings go under it
      // first: the outer in the parent's colour, which makes the corners look cut away, the next
      // in the colour that follows inward. When transparent, the outermost ring is left as it was.
      if (!b.transparent) {
        Rect inner = PaintBevel(canvas, r, b.parentColor, b.parentColor, 1, b.sides);
        TColor ring = borderOrInner ? b.borderColor : b.interiorColor;
        PaintBevel(canvas, inner, ring, ring, 1, b.sides);
      } else if (borderOrInner) {
        PaintBevel(canvas, Deflate(r, 1, kAllSides), b.borderColor, b.borderColor, 1, b.sides);
      }
      // Starts again from rect, since the line goes over the rings just painted and not inside
      // them.
      r = PaintRoundedSides(canvas, rect, F, b.sides);
      break;
    case fsPopup: r = PaintBevel(canvas, r, b.highlightColor, b.shadowColor, b.bevelWidth, b.sides); break;
    case fsStatus: r = PaintBevel(canvas, r, b.shadowColor, b.highlightColor, b.bevelWidth, b.sides); break;
    default: r = PaintBorderSides(canvas, r, b.outerStyle, b.sides); break;
  }
  if (b.borderWidth > 0) r = PaintBevel(canvas, r, b.borderColor, b.borderColor, b.borderWidth, b.sides);
  switch (b.innerStyle) {
    case fsFlat:
      // Each line omits both of its end pixels, so the four corners keep the colour beneath. This
      // form draws and insets all four sides whatever b.sides says, and returns early.
      if (b.cutInnerCorners) {
        UsePen(canvas, F);
        Line(canvas, r.left, r.top + 1, r.left, r.bottom - 1);
        Line(canvas, r.left + 1, r.top, r.right - 1, r.top);
        Line(canvas, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
        Line(canvas, r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
        return Deflate(r, 1, kAllSides);
      }
      r = PaintBevel(canvas, r, F, F, 1, b.sides);
      break;
    case fsFlatBold: r = PaintBevel(canvas, r, F, F, 2, b.sides); break;
    case fsFlatRounded: {
      Rect before = r;
      // As with the outer rounded frame, the corners are filled first, but here the surroundings
      // are the band, so the first ring takes borderColor.
      Rect inner = PaintBevel(canvas, r, b.borderColor, b.borderColor, 1, b.sides);
      if (!b.transparent) PaintBevel(canvas, inner, b.interiorColor, b.interiorColor, 1, b.sides);
      r = PaintRoundedSides(canvas, before, F, b.sides);
      break;
    }
    case fsStatus: r = PaintBevel(canvas, r, b.shadowColor, b.highlightColor, b.bevelWidth, b.sides); break;
    case fsPopup: r = PaintBevel(canvas, r, b.highlightColor, b.shadowColor, b.bevelWidth, b.sides); break;
    default: r = PaintBorderSides(canvas, r, b.innerStyle, b.sides); break;
  }
  return r;
}

void DrawControlFrame(Canvas& canvas, int width, int height, TFrameStyle style, TColor controlColor, TColor frameColor,
                      TSides sides, bool keepInterior) {
  const Rect r{0, 0, width, height};
  // Clears a ring as wide as the widest frame drawn below, so nothing of an earlier style or of a
  // side now switched off remains.
  if (!keepInterior) PaintBevel(canvas, r, controlColor, controlColor, 2, kAllSides);
  if (style == fsFlat) {
    PaintSides(canvas, r, frameColor, frameColor, sides);
  } else if (style == fsFlatBold) {
    // The flat styles take frameColor and are handled first. For the rest, a clWindow control gets
    // the system colours and another colour gets shades of itself.
    PaintBevel(canvas, r, frameColor, frameColor, 2, sides);
  } else if (controlColor == clWindow) {
    PaintBorderSides(canvas, r, style, sides);
  } else {
    PaintColorBorderSides(canvas, r, controlColor, style, sides);
  }
}

void RedrawWindowFrame(QWidget& window, const QRect& rect) {
  // A widget that is hidden or wholly covered has nothing to refresh. Otherwise update() queues
  // the repaint instead of painting at once.
  if (!window.isVisible() || window.visibleRegion().isEmpty()) return;
  window.update(rect);
}

void InvalidateTransparentControls(QWidget& panel) {
  for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Children without this property yield an invalid variant and are passed over; the search does
    // not go below direct children.
    QVariant transparent = child->property("Transparent");
    if (transparent.isValid() && transparent.toBool()) child->update();
  }
}

// ---- Glyphs ----

namespace {

// The themed combo drop button and spin button, drawn with themes off, show
// their black classic glyph at the sampled pixel.
constexpr TColor kThemedButtonSample = clBlack;

struct Centre {
  int cx, cy;
};

// An even height has no middle row, so the upper of the two is taken: height 10 from top 0 gives
// cy = 4, height 11 gives 5. An even width gets no such step, so width 10 gives cx = 5.
Centre CentreOf(const Rect& r) {
  int cx = r.left + (r.right - r.left) / 2;
  int cy = r.top + (r.bottom - r.top) / 2;
  if ((r.bottom - r.top) % 2 == 0) cy -= 1;
  return {cx, cy};
}

// Disabled overrides everything else. The last case compares with the brush currently on the
// canvas, so callers need the background colour selected there beforehand; on a near-black brush
// the arrow turns to cl3DDkShadow so that it still stands out.
TColor ArrowColor(Canvas& canvas, int style, bool enabled, bool spin) {
  if (!enabled) return clBtnShadow;
  if (style == 1 && !spin) return AreColorsSimilar(kThemedButtonSample, clWindow) ? cl3DDkShadow : kThemedButtonSample;
  if (style == 2 && spin) return kThemedButtonSample;
  return AreColorsSimilar(canvas.GetBrush().color, clBlack) ? cl3DDkShadow : clBlack;
}

// A clear pen keeps an outline from widening the shape. Afterwards the pen is restored whole, but
// of the brush just the colour: its style stays solid.
void FillGlyph(Canvas& canvas, TColor color, const std::vector<Point>& points) {
  Pen pen = canvas.GetPen();
  TColor brushColor = canvas.GetBrush().color;
  Pen clear = pen;
  clear.style = PenStyle::Clear;
  canvas.SetPen(clear);
  canvas.SetBrush({color, BrushStyle::Solid});
  canvas.Polygon(points);
  canvas.SetPen(pen);
  Brush brush = canvas.GetBrush();
  brush.color = brushColor;
  canvas.SetBrush(brush);
}

}  // namespace

void PaintDropDownArrow(Canvas& canvas, const Rect& rect, int style, bool, bool enabled) {
  // Must come before the colour and the points are chosen, as both depend on style.
  if (IsWindowsVersionAtLeast(7)) style = 2;
  TColor color = ArrowColor(canvas, style, enabled, false);
  auto [cx, cy] = CentreOf(rect);
  std::vector<Point> points;
  if (style == 1) {
    points = {{cx, cy + 4}, {cx - 4, cy - 1}, {cx - 3, cy - 3}, {cx, cy + 1}, {cx + 3, cy - 3}, {cx + 5, cy - 1}};
  } else if (style == 2) {
    // For {0, 0, 16, 20} the centre is (8, 9), so the triangle is (9, 12), (6, 8), (13, 8).
    points = {{cx + 1, cy + 3}, {cx - 2, cy - 1}, {cx + 5, cy - 1}};
  } else {
    points = {{cx, cy + 2}, {cx - 3, cy - 2}, {cx + 4, cy - 2}};
  }
  FillGlyph(canvas, color, points);
}

// Direction 0 points up, 1 down, 2 left, and other values right. Style is used as passed, without
// the Windows version check of PaintDropDownArrow.
void PaintDirectionArrow(Canvas& canvas, const Rect& rect, int style, int direction, bool, bool enabled) {
  TColor color = ArrowColor(canvas, style, enabled, true);
  auto [cx, cy] = CentreOf(rect);
  // The points below are measured from a tip or a base instead of the middle, so the centre is
  // shifted first. For a plain left arrow in {0, 0, 20, 20}, cx goes from 10 to 8 and the triangle
  // spans x = 8 to 12, around the middle again.
  if (style == 1) {
    switch (direction) {
      case 0: cy += 4; break;
      case 1: cy += 2; break;
      case 2: cx -= 1; break;
      default: cx -= 3; break;
    }
  } else if (direction <= 1) {
    cy += 1;
  } else {
    cx -= 2;
  }
  std::vector<Point> p;
  // Style 1 has six points, a head with a notch cut into its base; the other styles are plain
  // triangles.
  if (style == 1) {
    switch (direction) {
      case 0: p = {{cx, cy - 5}, {cx + 4, cy}, {cx + 1, cy}, {cx, cy - 2}, {cx - 1, cy}, {cx - 4, cy}}; break;
      case 1: p = {{cx, cy}, {cx - 3, cy - 4}, {cx, cy - 4}, {cx, cy - 3}, {cx + 1, cy - 4}, {cx + 4, cy - 4}}; break;
      case 2:
        p = {{cx, cy}, {cx + 4, cy - 4}, {cx + 4, cy - 1}, {cx + 3, cy}, {cx + 4, cy + 1}, {cx + 4, cy + 4}};
        break;
      default: p = {{cx + 4, cy}, {cx, cy + 4}, {cx, cy + 1}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy - 4}}; break;
    }
  } else if (style == 2) {
    switch (direction) {
      case 0: p = {{cx, cy - 3}, {cx + 3, cy + 1}, {cx - 3, cy + 1}}; break;
      case 1: p = {{cx, cy}, {cx - 2, cy - 3}, {cx + 3, cy - 3}}; break;
      case 2: p = {{cx + 1, cy}, {cx + 4, cy - 3}, {cx + 4, cy + 3}}; break;
      default: p = {{cx + 3, cy}, {cx, cy + 3}, {cx, cy - 3}}; break;
    }
  } else {
    switch (direction) {
      case 0: p = {{cx, cy - 5}, {cx + 4, cy}, {cx - 4, cy}}; break;
      case 1: p = {{cx, cy + 1}, {cx - 3, cy - 3}, {cx + 4, cy - 3}}; break;
      case 2: p = {{cx, cy}, {cx + 4, cy - 4}, {cx + 4, cy + 4}}; break;
      default: p = {{cx + 4, cy}, {cx, cy + 4}, {cx, cy - 4}}; break;
    }
  }
  FillGlyph(canvas, color, p);
}

void PaintCloseCross(Canvas& canvas, const Rect& rect, TColor color, bool, bool) {
  auto [cx, cy] = CentreOf(rect);
  std::vector<Point> p;
  // The cross comes in two fixed sizes and is not scaled. A rectangle 9 wide and 11 high already
  // takes the large one, whose points reach from cx - 4 to cx + 5 and from cy - 3 to cy + 4;
  // height 10 or width 8 takes the small one.
  if (rect.Height() <= 10 || rect.Width() < 9) {
    p = {{cx, cy - 1},     {cx + 1, cy - 2}, {cx + 3, cy - 2}, {cx + 1, cy},     {cx + 3, cy + 3},
         {cx + 1, cy + 2}, {cx, cy + 1},     {cx - 3, cy + 3}, {cx - 3, cy + 2}, {cx - 1, cy},
         {cx - 3, cy - 2}, {cx - 1, cy - 2}, {cx - 1, cy - 1}};
  } else {
    p = {{cx, cy - 1}, {cx + 2, cy - 3}, {cx + 5, cy - 3}, {cx + 2, cy}, {cx + 5, cy + 4}, {cx + 2, cy + 3},
         {cx, cy + 1}, {cx - 2, cy + 4}, {cx - 4, cy + 3}, {cx - 1, cy}, {cx - 4, cy - 3}, {cx - 1, cy - 3}};
  }
  FillGlyph(canvas, color, p);
}

void PaintCloseGlyph(Canvas& canvas, const Rect& rect, int style, bool pressed, bool enabled) {
  TColor color = clBlack;
  if (!enabled) {
    color = clBtnShadow;
  } else if (style == 1) {
    color = AreColorsSimilar(kThemedButtonSample, clWindow) ? cl3DDkShadow : kThemedButtonSample;
  }
  PaintCloseCross(canvas, rect, color, pressed, enabled);
}

// Excluding the middle from the clip leaves a ring two pixels wide for the gradient. Save and
// Restore bracket this so the exclusion does not affect later drawing. Without true colour nothing
// is painted.
void PaintHighlightBox(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor) {
  if (!ScIsTrueColor()) return;
  canvas.Save();
  canvas.ExcludeClipRect(Deflate(rect, 2, kAllSides));
  PaintGradient(canvas, rect, direction, stopColor, startColor, 1);
  canvas.Restore();
}

namespace {

// mark is both input and output: the caller fills it in, and just state 3 replaces it. Focus wins
// over read-only unless readOnlyColorOnFocus is set, so a focused read-only glyph normally gets
// focusColor.
TColor GlyphFill(int drawState, const GlyphColors& c, TColor& mark) {
  switch (drawState) {
    case 1: return DarkenColor(c.focusColor, 20);
    case 3: mark = clBtnShadow; return c.disabledColor;
    default:
      if (c.focused) return c.readOnly && c.readOnlyColorOnFocus ? c.readOnlyColor : c.focusColor;
      return c.readOnly ? c.readOnlyColor : c.fillColor;
  }
}

}  // namespace

// Layers go on in order: frame, fill, mark, then the hot-track ring. With hotTrackStyle 1 the
// frame and the ring inside it share hotStopColor and read as one two-pixel frame.
void PaintCheckBoxGlyph(Canvas& canvas, const Rect& rect, int checkState, int drawState, const GlyphColors& colors) {
  TColor frame = drawState == 2 && colors.hotTrackStyle == 1 ? colors.hotStopColor : colors.frameColor;
  Rect inner = PaintSolidBorder(canvas, rect, frame);
  TColor mark = colors.markColor;
  TColor fill = GlyphFill(drawState, colors, mark);
  canvas.SetBrush({fill, BrushStyle::Solid});
  canvas.FillRect(inner);
  if (checkState == 1) {
    static constexpr int kMark[21][2] = {{2, 4}, {2, 5}, {2, 6}, {3, 5}, {3, 6}, {3, 7}, {4, 6},
                                         {4, 7}, {4, 8}, {5, 5}, {5, 6}, {5, 7}, {6, 4}, {6, 5},
                                         {6, 6}, {7, 3}, {7, 4}, {7, 5}, {8, 2}, {8, 3}, {8, 4}};
    // The offsets are fixed and run from 2 to 8 both ways. A 13 by 13 box has an 11 by 11
    // interior, so the tick keeps two pixels free on each side, just outside the two-pixel
    // hot-track gradient.
    for (const auto& p : kMark) canvas.SetPixel(inner.left + p[0], inner.top + p[1], mark);
  } else if (checkState == 2) {
    canvas.SetBrush({mark, BrushStyle::Solid});
    // In the same 11 by 11 interior this leaves a block of 7 by 7.
    canvas.FillRect(Deflate(inner, 2, kAllSides));
  }
  if (drawState == 2) {
    if (colors.hotTrackStyle == 0) {
      PaintHighlightBox(canvas, inner, gdDiagonalDown, colors.hotStartColor, colors.hotStopColor);
    } else {
      PaintSolidBorder(canvas, inner, colors.hotStopColor);
    }
  }
}

// The circle is composed pixel by pixel in a bitmap that starts out in the fill colour, then
// copied in one step. All coordinates belong to a fixed grid of 0 to 12, so the drawing suits a 13
// by 13 rectangle and does not scale. Later steps read or cover pixels of earlier ones, so their
// order matters.
void PaintRadioButtonGlyph(Canvas& canvas, const Rect& rect, bool checked, int drawState, const GlyphColors& colors,
                           TColor backgroundColor, bool transparent, TColor transparentKeyColor) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  const bool full = ScIsTrueColor();
  const bool hot = drawState == 2;
  const TColor hColor = ColorToRGB(hot && colors.hotTrackStyle == 1 ? colors.hotStopColor : colors.frameColor);
  const TColor oColor = full ? LightenColor(hColor, 10) : hColor;
  TColor mark = colors.markColor;
  TColor fill = GlyphFill(drawState, colors, mark);
  Bitmap bitmap(w, h, fill);
  using Pixels = std::initializer_list<std::pair<int, int>>;
  auto set = [&](Pixels pixels, TColor color) {
    for (auto [x, y] : pixels) bitmap.SetPixel(x, y, color);
  };
  // Blends the frame colour into what the bitmap already holds, so the fill and any hot-track
  // gradient must be there first.
  auto mixWith = [&](Pixels pixels, std::uint8_t weight) {
    for (auto [x, y] : pixels) bitmap.SetPixel(x, y, MixColors(hColor, bitmap.Pixel(x, y), weight));
  };
  if (hot && full) {
    if (colors.hotTrackStyle == 1) {
      set({{5, 1}, {6, 1}, {7, 1}, {1, 5}, {11, 5}, {1, 6}, {11, 6}, {1, 7}, {11, 7}, {5, 11}, {6, 11}, {7, 11}},
          oColor);
      set({{4, 1}, {8, 1}, {1, 4}, {11, 4}, {1, 8}, {11, 8}, {4, 11}, {8, 11}}, hColor);
    } else {
      QtCanvas b(&bitmap.Image());
      // Together the three rectangles shield a rounded area of columns and rows 3 to 9, so the
      // gradient shows just as a band around it.
      b.ExcludeClipRect({4, 4, 9, 9});
      b.ExcludeClipRect({5, 3, 8, 10});
      b.ExcludeClipRect({3, 5, 10, 8});
      PaintGradient(b, {0, 0, w, h}, gdDiagonalDown, colors.hotStartColor, colors.hotStopColor);
    }
  }
  // Set after the gradient, which also ran over the corners outside the circle.
  const TColor outside = transparent ? transparentKeyColor : backgroundColor;
  set({{0, 0},   {1, 0},   {2, 0},  {10, 0}, {11, 0}, {12, 0},  {0, 1},   {1, 1},
       {11, 1},  {12, 1},  {0, 2},  {12, 2}, {0, 10}, {12, 10}, {0, 11},  {1, 11},
       {11, 11}, {12, 11}, {0, 12}, {1, 12}, {2, 12}, {10, 12}, {11, 12}, {12, 12}},
      outside);
  TColor a, bColor;
  if (transparent) {
    // Blended pixels would no longer equal the key colour, so the soft outer edge is given up when
    // transparent.
    a = bColor = transparentKeyColor;
  } else if (full) {
    a = MixColors(hColor, backgroundColor, 128);
    bColor = MixColors(hColor, backgroundColor, 40);
  } else {
    a = hColor;
    bColor = backgroundColor;
  }
  set({{4, 0},
       {8, 0},
       {2, 1},
       {10, 1},
       {1, 2},
       {11, 2},
       {0, 4},
       {12, 4},
       {0, 8},
       {12, 8},
       {1, 10},
       {11, 10},
       {2, 11},
       {10, 11},
       {4, 12},
       {8, 12}},
      a);
  set({{3, 0}, {9, 0}, {0, 3}, {12, 3}, {0, 9}, {12, 9}, {3, 12}, {9, 12}}, bColor);
  set({{6, 0}, {3, 1}, {9, 1}, {1, 3}, {11, 3}, {0, 6}, {12, 6}, {1, 9}, {11, 9}, {3, 11}, {9, 11}, {6, 12}}, hColor);
  set({{5, 0}, {7, 0}, {2, 2}, {10, 2}, {0, 5}, {12, 5}, {0, 7}, {12, 7}, {2, 10}, {10, 10}, {5, 12}, {7, 12}}, oColor);
  if (full) {
    // Softens the inner edge of the circle. The hot style 1 ring is one pixel thicker, so its soft
    // pixels lie further in: (3, 2) and (4, 2) instead of (4, 1) and (5, 1).
    if (hot && colors.hotTrackStyle == 1) {
      mixWith({{3, 2}, {9, 2}, {2, 3}, {10, 3}, {2, 9}, {10, 9}, {3, 10}, {9, 10}}, 150);
      mixWith({{4, 2}, {8, 2}, {2, 4}, {10, 4}, {2, 8}, {10, 8}, {4, 10}, {8, 10}}, 80);
    } else {
      mixWith({{4, 1}, {8, 1}, {1, 4}, {11, 4}, {1, 8}, {11, 8}, {4, 11}, {8, 11}}, 128);
      mixWith({{5, 1},
               {7, 1},
               {3, 2},
               {9, 2},
               {2, 3},
               {10, 3},
               {1, 5},
               {11, 5},
               {1, 7},
               {11, 7},
               {2, 9},
               {10, 9},
               {3, 10},
               {9, 10},
               {5, 11},
               {7, 11}},
              80);
      mixWith({{6, 1}, {1, 6}, {11, 6}, {6, 11}}, 40);
    }
  } else {
    set({{4, 1}, {8, 1}, {1, 4}, {11, 4}, {1, 8}, {11, 8}, {4, 11}, {8, 11}}, hColor);
    set({{5, 1},
         {7, 1},
         {3, 2},
         {9, 2},
         {2, 3},
         {10, 3},
         {1, 5},
         {11, 5},
         {1, 7},
         {11, 7},
         {2, 9},
         {10, 9},
         {3, 10},
         {9, 10},
         {5, 11},
         {7, 11}},
        clSilver);
  }
  if (checked) {
    TColor dot = drawState == 3 ? clBtnShadow : colors.markColor;
    for (int y = 5; y < 8; ++y)
      for (int x = 5; x < 8; ++x) bitmap.SetPixel(x, y, dot);
    set({{6, 4}, {4, 6}, {8, 6}, {6, 8}}, dot);
    // The dot is a 3 by 3 block with one pixel added on each side; this colour fills the eight
    // gaps around it to round it off. Pixel (4, 4) lies outside the dot and supplies the fill
    // colour to blend with.
    TColor k = full ? MixColors(dot, bitmap.Pixel(4, 4), 153) : dot;
    set({{5, 4}, {7, 4}, {4, 5}, {8, 5}, {4, 7}, {8, 7}, {5, 8}, {7, 8}}, k);
  }
  canvas.Draw(rect.left, rect.top, bitmap);
}

// ---- Text and fonts ----

int DrawFormattedText(Canvas& canvas, const std::string& text, Rect& rect, unsigned flags) {
  return canvas.DrawText(text, rect, flags);
}

void DrawCenteredText(Canvas& canvas, const std::string& text, const Rect& rect) {
  // DrawText takes a rectangle it may change, so it works on a copy.
  Rect r = rect;
  canvas.DrawText(text, r, drawtext::kSingleLine | drawtext::kVCenter | drawtext::kCenter);
}

Font CreateRotatedFont(const Font& font, int angle) {
  Font f = font;
  // Escapement counts tenths of a degree, so an angle of 90 becomes 900.
  f.escapement = angle * 10;
  // Weights are reduced to two values: 600 becomes 400, 800 becomes 700.
  f.weight = font.weight >= 700 ? 700 : 400;
  f.pitch = font.pitch == 1 || font.pitch == 2 ? font.pitch : 0;
  return f;
}

bool FontIsTrueType(const Font& font) {
  // QFontInfo describes the font Qt really matched, so for a family that is not installed the
  // answer concerns its substitute.
  QFontInfo info(QtFontFor(font));
  return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

int GetFontLineHeight(const Font& font) { return MeasureFont(font).height + 2; }

}  // namespace vandrel
