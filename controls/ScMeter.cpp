/*
 * Draws a bordered panel and, built on it, a meter that shows a value as a bar or as lit segments,
 * in a rectangle or a trapezoid. Paint draws the border, lets PaintBar or PaintSegments fill an
 * off-screen bitmap, copies that to the canvas and puts the percentage on top. Bar length, lit
 * segments and percentage all come from value minus minimum over maximum minus minimum, so a scale
 * may also run backwards. Trapezoids are quads with corners in the order top left, top right,
 * bottom right, bottom left, and the geometry helpers at the end depend on that order.
 */
#include "controls/ScMeter.h"

#include <algorithm>
#include <cstdint>

#include "controls/ScColors.h"
#include "controls/ScGradient.h"
#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

// ---- Border ----

TScBorder::TScBorder() { frame_.Color = clBtnFace; }

TScBorder::~TScBorder() {
  // Leaves the frame controller's list, so it does not reach a destroyed control.
  if (FrameController()) FrameController()->RemoveControl(this);
}

void TScBorder::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

VANDREL_SC_SETTER(TScBorder, BorderOuter, borderOuter_, Invalidate)
VANDREL_SC_SETTER(TScBorder, BorderInner, borderInner_, Invalidate)
VANDREL_SC_SETTER(TScBorder, BorderSides, borderSides_, Invalidate)
VANDREL_SC_SETTER(TScBorder, BorderColor, borderColor_, Invalidate)
VANDREL_SC_SETTER(TScBorder, BorderHighlight, borderHighlight_, Invalidate)
VANDREL_SC_SETTER(TScBorder, BorderShadow, borderShadow_, Invalidate)
VANDREL_SC_SETTER(TScBorder, FlatColor, flatColor_, Invalidate)
VANDREL_SC_SETTER(TScBorder, FlatColorAdjustment, flatColorAdjustment_, Invalidate)
VANDREL_SC_SETTER(TScMeter, Direction, direction_, Invalidate)
VANDREL_SC_SETTER(TScMeter, MeterType, meterType_, Invalidate)
VANDREL_SC_SETTER(TScMeter, MeterShape, meterShape_, Invalidate)
VANDREL_SC_SETTER(TScMeter, BarColor, barColor_, Invalidate)
VANDREL_SC_SETTER(TScMeter, BackColor, backColor_, Invalidate)
VANDREL_SC_SETTER(TScMeter, BrushStyle, brushStyle_, Invalidate)
VANDREL_SC_SETTER(TScMeter, ShowPercent, showPercent_, Invalidate)
VANDREL_SC_SETTER(TScMeter, SegSpacing, segSpacing_, Invalidate)
VANDREL_SC_SETTER(TScMeter, SegOffColor, segOffColor_, Invalidate)
VANDREL_SC_SETTER(TScMeter, TrapezoidDir, trapezoidDir_, Invalidate)
VANDREL_SC_SETTER(TScMeter, TrapezoidShape, trapezoidShape_, Invalidate)
VANDREL_SC_SETTER(TScMeter, TrapezoidMin, trapezoidMin_, Invalidate)

void TScBorder::SetBorderWidth(int value) {
  value = std::max(0, value);
  if (StoreChanged(borderWidth_, value)) Invalidate();
}

void TScBorder::SetBevelWidth(int value) {
  // At least 1, unlike the border width, which may be 0.
  value = std::max(1, value);
  if (StoreChanged(bevelWidth_, value)) Invalidate();
}

void TScBorder::SetColor(TColor value) {
  if (StoreChanged(frame_.Color, value)) Invalidate();
}

// The border width comes off all four sides, but the two bevels only off the sides in
// borderSides_. With a border of 2 and bevels 1 and 2 wide on all sides, 0,0,100,30 becomes
// 5,5,95,25.
Rect TScBorder::ShrinkByBorders(Rect r) const {
  r = Rect{r.left + borderWidth_, r.top + borderWidth_, r.right - borderWidth_, r.bottom - borderWidth_};
  for (TFrameStyleEx style : {borderOuter_, borderInner_}) {
    const int w = FrameStyleWidth(style, bevelWidth_);
    if (borderSides_ & sdLeft) r.left += w;
    if (borderSides_ & sdTop) r.top += w;
    if (borderSides_ & sdRight) r.right -= w;
    if (borderSides_ & sdBottom) r.bottom -= w;
  }
  // Borders wider than the control would cross over; an empty rectangle at the origin is returned
  // instead of one with negative size.
  if (r.right < r.left || r.bottom < r.top) return Rect{};
  return r;
}

Rect TScBorder::PaintBorder(Canvas& canvas) const {
  BorderLayers layers;
  layers.outerStyle = borderOuter_;
  layers.innerStyle = borderInner_;
  layers.borderWidth = borderWidth_;
  layers.sides = borderSides_;
  layers.bevelWidth = bevelWidth_;
  layers.borderColor = borderColor_;
  layers.highlightColor = borderHighlight_;
  layers.shadowColor = borderShadow_;
  layers.flatColor = flatColor_;
  layers.flatColorAdjustment = flatColorAdjustment_;
  layers.interiorColor = GetInteriorColor();
  // Without a host there is no parent to ask, so the standard face colour stands in.
  layers.parentColor = Host() ? Host()->ParentColor() : clBtnFace;
  layers.transparent = !Opaque();
  return PaintBorderLayers(canvas, Rect{0, 0, width_, height_}, layers);
}

void TScBorder::Paint(Canvas& canvas) const { PaintBorder(canvas); }

void TScBorder::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  // Without a controller, or while its frame is hidden, the control keeps its own border settings.
  if (!controller || !controller->Model().FrameVisible) return;
  ApplyFrameModelToLayers(
      controller->Model(), FrameControllerNotifications(), frame_,
      {borderOuter_, borderSides_, flatColor_, flatColorAdjustment_, borderHighlight_, borderShadow_});
  Invalidate();
}

// ---- Meter ----

TScMeter::TScMeter() {
  SetBorderOuter(fsStatus);
  SetSize(150, 30);
}

void TScMeter::SetMin(int value) {
  // Minimum and maximum are kept apart because their difference is a divisor: with a maximum of
  // 100, setting 100 stores 99. A minimum above the maximum is allowed and reverses the scale.
  // value_ is not adjusted here, which is why the methods that derive from it clamp their results.
  if (value == max_) value = max_ - 1;
  if (StoreChanged(min_, value)) Invalidate();
}

void TScMeter::SetMax(int value) {
  // Same rule as SetMin, moving the other way: with a minimum of 0, setting 0 stores 1.
  if (value == min_) value = min_ + 1;
  if (StoreChanged(max_, value)) Invalidate();
}

void TScMeter::SetValue(int value) {
  // std::clamp needs its lower bound first, and on a reversed scale that is max_.
  value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (StoreChanged(value_, value)) Invalidate();
}

void TScMeter::SetBitmap(const Bitmap& bitmap) {
  bitmap_ = bitmap;
  Invalidate();
}

void TScMeter::SetFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  Invalidate();
}

// Groups are numbered from 1 in the interface and from 0 in the array. An unknown group gives 0
// here and is ignored by the setter.
int TScMeter::GetSegCount(int group) const { return group >= 1 && group <= 3 ? segCount_[group - 1] : 0; }

void TScMeter::SetSegCount(int group, int count) {
  if (group < 1 || group > 3) return;
  // At least one segment per group.
  count = std::clamp(count, 1, 255);
  if (count == segCount_[group - 1]) return;
  segCount_[group - 1] = count;
  Invalidate();
}

TColor TScMeter::GetSegColor(int group) const { return group >= 1 && group <= 3 ? segColor_[group - 1] : clNone; }

void TScMeter::SetSegColor(int group, TColor color) {
  if (group < 1 || group > 3 || color == segColor_[group - 1]) return;
  segColor_[group - 1] = color;
  Invalidate();
}

namespace {
// a x b div d in 64 bits, truncating toward zero; 0 for d = 0.
std::int64_t MulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t d) { return d == 0 ? 0 : a * b / d; }
}  // namespace

int TScMeter::GetPercent() const {
  // Widened before subtracting, since the distance between two ints may not fit an int. With 0 to
  // 3 and a value of 2 the result is 200 / 3 = 66. With 100 down to 0 and a value of 25 both
  // differences are negative, giving 75.
  const std::int64_t f = std::int64_t{value_} - min_, d = std::int64_t{max_} - min_;
  return static_cast<int>(std::clamp<std::int64_t>(MulDivTrunc(f, 100, d), 0, 100));
}

// Never below 1, because SegmentRects divides by it.
int TScMeter::SegmentTotal() const { return std::max(1, segCount_[0] + segCount_[1] + segCount_[2]); }

int TScMeter::LitSegments() const {
  const int n = SegmentTotal();
  const std::int64_t f = std::int64_t{value_} - min_, d = std::int64_t{max_} - min_;
  // Truncated, so a segment lights only when its share is complete: with 10 segments on 0 to 100,
  // a value of 59 lights 5.
  return static_cast<int>(std::clamp<std::int64_t>(MulDivTrunc(n, f, d), 0, n));
}

// Scales the far edge's coordinate and not the width or height. Half way in 2,2,102,22, dirRight
// ends at 102 / 2 = 51. dirLeft mirrors that and starts at 102 + 2 - 51 = 53, so both bars are 49
// wide.
Rect TScMeter::BarRect(const Rect& r) const {
  const std::int64_t f = std::int64_t{value_} - min_, d = std::int64_t{max_} - min_;
  Rect bar = r;
  // Clamped while still in 64 bits, so narrowing to int cannot change the number, and the bar
  // stays within r.
  auto keep = [](std::int64_t v, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(v, low, high));
  };
  switch (direction_) {
    case dirUp: bar.top = keep(std::int64_t{r.bottom} + r.top - MulDivTrunc(r.bottom, f, d), r.top, r.bottom); break;
    case dirDown: bar.bottom = keep(MulDivTrunc(r.bottom, f, d), r.top, r.bottom); break;
    case dirLeft: bar.left = keep(std::int64_t{r.right} + r.left - MulDivTrunc(r.right, f, d), r.left, r.right); break;
    case dirRight: bar.right = keep(MulDivTrunc(r.right, f, d), r.left, r.right); break;
  }
  return bar;
}

// Segment 0 lies where the meter starts, such as the bottom for dirUp or the right for dirLeft, so
// the index k matches the one SegmentColor expects.
std::vector<Rect> TScMeter::SegmentRects(const Rect& r) const {
  const int n = SegmentTotal();
  const int s = segSpacing_;
  const bool vertical = direction_ == dirUp || direction_ == dirDown;
  const int length = vertical ? r.Height() : r.Width();
  // Takes off n - 2 gaps, although n - 1 lie between n segments, so the run may pass the far end
  // of r by up to s. With length 116, n = 10 and s = 2 the size is 10 and the run 118.
  // PaintSegments insets r by at least s beforehand, which leaves room for this.
  const int size = (length - (n - 2) * s) / n;
  std::vector<Rect> rects;
  // Too little room for segments of even one pixel: the empty list makes PaintSegments draw none.
  if (size <= 0) return rects;
  rects.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int step = k * (size + s);
    switch (direction_) {
      case dirUp: rects.push_back(Rect{r.left, r.bottom - size - step, r.right, r.bottom - step}); break;
      case dirDown: rects.push_back(Rect{r.left, r.top + step, r.right, r.top + step + size}); break;
      case dirLeft: rects.push_back(Rect{r.right - size - step, r.top, r.right - step, r.bottom}); break;
      case dirRight: rects.push_back(Rect{r.left + step, r.top, r.left + step + size, r.bottom}); break;
    }
  }
  return rects;
}

TColor TScMeter::SegmentColor(int k) const {
  // Unlit comes before the groups. For lit segments, counts of 12, 4 and 4 give 0 to 11 the first
  // colour, 12 to 15 the second and the rest the third.
  if (k >= LitSegments()) return segOffColor_;
  if (k < segCount_[0]) return segColor_[0];
  if (k < segCount_[0] + segCount_[1]) return segColor_[1];
  return segColor_[2];
}

void TScMeter::Paint(Canvas& canvas) const {
  if (Width() < 4 || Height() < 4) return;
  const bool trapezoid = meterShape_ == msTrapezoidal;
  const Rect client = GetClientRect();
  // A trapezoid has no rectangular border and uses the whole control instead of the client area.
  if (!trapezoid) PaintBorder(canvas);
  const int bw = trapezoid ? Width() : client.Width(), bh = trapezoid ? Height() : client.Height();
  if (bw <= 0 || bh <= 0) return;
  // Drawn off-screen and copied in one go, so the stages of drawing are not seen, and coordinates
  // start at 0 wherever the client area lies.
  Bitmap bitmap(bw, bh, ColorToRGB(trapezoid ? clBtnFace : backColor_));
  {
    QtCanvas bc(&bitmap.Image());
    Rect r{0, 0, bw, bh};
    int allowance = 0;
    if (BorderOuter() == fsLowered || BorderOuter() == fsRaised) {
      if (trapezoid) {
        // One less on the right and bottom, because the outline is drawn on the corner points
        // themselves and would otherwise fall outside the bitmap.
        const Quad q = GetTrapezoidQuad(Rect{r.left, r.top, r.right - 1, r.bottom - 1}, trapezoidMin_, trapezoidShape_,
                                        direction_, trapezoidDir_);
        if (backColor_ != clBtnFace) {
          bc.SetPen(Pen{backColor_, 1, PenStyle::Solid});
          bc.SetBrush(Brush{backColor_, BrushStyle::Solid});
          bc.Polygon({q.begin(), q.end()});
        }
        DrawBeveledQuad(bc, q, 1, BevelWidth());
      }
      // The room given to the bevel. It is also passed on, so that the trapezoid's narrow end
      // shrinks by the same amount on both sides.
      allowance = BevelWidth();
      r = Rect{r.left + allowance, r.top + allowance, r.right - allowance, r.bottom - allowance};
    }
    if (!trapezoid) {
      // Puts the left and top edges one pixel outside the bitmap. PaintSegments counts on this:
      // with a spacing of 2 and no bevel, the first segment from the left starts at -1 + 2 + 1 =
      // 2.
      r.left -= 1;
      r.top -= 1;
    }
    if (meterType_ == mtLED)
      PaintSegments(bc, r, allowance);
    else
      PaintBar(bc, r, allowance);
  }
  canvas.Draw(trapezoid ? 0 : client.left, trapezoid ? 0 : client.top, bitmap);
  // Comes after the bitmap is copied, so the text lies over the bar. Segments show no percentage.
  if (showPercent_ && meterType_ != mtLED) {
    const std::string text = std::to_string(GetPercent()) + "%";
    canvas.SetFont(font_);
    // A clear brush leaves the bar visible between the letters instead of filling a box behind the
    // text.
    canvas.SetBrush(Brush{canvas.GetBrush().color, BrushStyle::Clear});
    canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
    const Size extent = canvas.TextExtent(text);
    canvas.TextOut(client.left + (client.Width() - extent.cx) / 2, client.top + (client.Height() - extent.cy) / 2,
                   text);
  }
}

void TScMeter::PaintBar(Canvas& canvas, const Rect& r, int allowance) const {
  const bool trapezoid = meterShape_ == msTrapezoidal;
  // No bar at the minimum nor on the far side of it.
  const std::int64_t f = std::int64_t{value_} - min_, d = std::int64_t{max_} - min_;
  // The signs must agree, which covers reversed scales too: from 100 down to 0 a value of 75 gives
  // -25 and -100, and the bar is drawn.
  if (f != 0 && (f > 0) == (d > 0)) {
    const Rect bar = BarRect(r);
    if (trapezoid) {
      // Small to large cuts the bar out of the full outline, so the slope stays put as the value
      // grows. Otherwise the outline is built anew for the bar, and its narrow end moves along
      // with the value.
      Quad outline =
          trapezoidDir_ == tdSmallToLarge
              ? ClipQuadToRect(GetTrapezoidQuad(r, trapezoidMin_, trapezoidShape_, direction_, trapezoidDir_), bar,
                               direction_)
              : GetTrapezoidQuad(bar, trapezoidMin_ - 2 * allowance, trapezoidShape_, direction_, trapezoidDir_);
      for (Point& p : outline) {
        // The bar's right and bottom are exclusive, while a polygon's outline is drawn on its
        // points, so they are pulled in by one.
        p.x = std::min(p.x, bar.right - 1);
        p.y = std::min(p.y, bar.bottom - 1);
      }
      if (!bitmap_.IsEmpty()) {
        canvas.Save();
        // The clip is the bar's rectangle and not the trapezoid. Save and Restore keep it from
        // affecting the bevel drawn below.
        canvas.IntersectClipRect(bar);
        TileBitmap(canvas, bitmap_, bar);
        canvas.Restore();
      } else {
        canvas.SetPen(Pen{barColor_, 1, PenStyle::Solid});
        canvas.SetBrush(Brush{barColor_, brushStyle_});
        canvas.Polygon({outline.begin(), outline.end()});
      }
      if (meterType_ == mtBar3D) DrawBeveledQuad(canvas, outline, 2, BevelWidth());
    } else {
      if (!bitmap_.IsEmpty()) {
        TileBitmap(canvas, bitmap_, bar);
      } else if (brushStyle_ == BrushStyle::Solid) {
        canvas.SetBrush(Brush{barColor_, BrushStyle::Solid});
        canvas.FillRect(bar);
      } else {
        canvas.SetPen(Pen{barColor_, 1, PenStyle::Solid});
        canvas.SetBrush(Brush{barColor_, brushStyle_});
        canvas.Rectangle(bar);
      }
      // The bevel takes BevelWidth on both sides, so a bar must be larger than twice that: with a
      // width of 2, at least 5 pixels each way.
      if (meterType_ == mtBar3D && 2 * BevelWidth() < bar.Width() && 2 * BevelWidth() < bar.Height())
        PaintBevel(canvas, bar, clBtnHighlight, clBtnShadow, BevelWidth(), kAllSides);
    }
  }
}

void TScMeter::PaintSegments(Canvas& canvas, const Rect& r0, int allowance) const {
  const int s = segSpacing_;
  const bool trapezoid = meterShape_ == msTrapezoidal;
  // Leaves the spacing free around the segments. The extra pixel at the left makes up for the edge
  // that Paint moved outside.
  const Rect r{r0.left + s + 1, r0.top + s, r0.right - s - 1, r0.bottom - s};
  Quad shape{};
  if (trapezoid)
    shape = InflateQuad(GetTrapezoidQuad(r0, trapezoidMin_ - 2 * allowance, trapezoidShape_, direction_, trapezoidDir_),
                        -s);
  canvas.SetPen(Pen{clBlack, 1, PenStyle::Solid});
  const std::vector<Rect> segments = SegmentRects(r);
  for (size_t k = 0; k < segments.size(); ++k) {
    const Rect& seg = segments[k];
    canvas.SetBrush(Brush{SegmentColor(static_cast<int>(k)), BrushStyle::Solid});
    if (trapezoid) {
      Quad q = ClipQuadToRect(shape, seg, direction_);
      for (Point& p : q) {
        p.x = std::min(p.x, seg.right - 1);
        p.y = std::min(p.y, seg.bottom - 1);
      }
      canvas.Polygon({q.begin(), q.end()});
    } else {
      // Starts one pixel lower, which balances the top edge that Paint moved up by one.
      canvas.FillRect(Rect{seg.left, seg.top + 1, seg.right, seg.bottom});
    }
  }
}

// ---- Trapezoid geometry ----

Quad GetTrapezoidQuad(const Rect& r, int narrow, TTrapShape shape, TDirection direction, TTrapDirect trapDirect) {
  // across is the side that narrows: the width when the meter runs vertically, otherwise the
  // height.
  const bool vertical = direction == dirUp || direction == dirDown;
  const int across = vertical ? r.Width() : r.Height();
  // Kept between 0 and the full side. The caller may pass a negative number after taking off the
  // bevel, and 0 gives a triangle.
  const int d = std::max(0, std::min(across, narrow));
  const int e = across - d;
  // Places the narrow end within the leftover e. In 0,0,100,40 with narrow = 20, centred at the
  // top, e is 80 and the offset 40, giving the corners (40,0), (60,0), (100,40), (0,40).
  const int offset = shape == tsLeft ? 0 : shape == tsCenter ? e / 2 : e;
  if (vertical) {
    // Large to small puts the narrow end where the meter finishes, small to large where it starts.
    // For dirUp that is the top and the bottom.
    const bool topNarrow =
        (trapDirect == tdLargeToSmall && direction == dirUp) || (trapDirect == tdSmallToLarge && direction == dirDown);
    if (topNarrow)
      return Quad{Point{r.left + offset, r.top}, Point{r.left + offset + d, r.top}, Point{r.right, r.bottom},
                  Point{r.left, r.bottom}};
    return Quad{Point{r.left, r.top}, Point{r.right, r.top}, Point{r.left + offset + d, r.bottom},
                Point{r.left + offset, r.bottom}};
  }
  const bool rightNarrow =
      (trapDirect == tdLargeToSmall && direction == dirRight) || (trapDirect == tdSmallToLarge && direction == dirLeft);
  if (rightNarrow)
    return Quad{Point{r.left, r.top}, Point{r.right, r.top + offset}, Point{r.right, r.top + offset + d},
                Point{r.left, r.bottom}};
  return Quad{Point{r.left, r.top + offset}, Point{r.right, r.top}, Point{r.right, r.bottom},
              Point{r.left, r.top + offset + d}};
}

namespace {
// The point on the edge a-b at coordinate t along the axis (x when alongX),
// interpolated and truncated toward zero.
Point OnEdge(Point a, Point b, int t, bool alongX) {
  if (alongX) {
    // An edge with no extent along the axis would divide by zero, so the first point's other
    // coordinate is used.
    if (b.x == a.x) return Point{t, a.y};
    // On the edge (0,0) to (100,40), t = 50 gives y = 20. A t beyond the ends is not limited and
    // continues the line.
    return Point{t, static_cast<int>(a.y + static_cast<double>(b.y - a.y) * (t - a.x) / (b.x - a.x))};
  }
  if (b.y == a.y) return Point{a.x, t};
  return Point{static_cast<int>(a.x + static_cast<double>(b.x - a.x) * (t - a.y) / (b.y - a.y)), t};
}
}  // namespace

Quad ClipQuadToRect(const Quad& q, const Rect& r, TDirection direction) {
  // Cuts along the meter's direction only: the top and bottom edges are followed to r.left and
  // r.right, and r's own top and bottom play no part. The vertical case below does the same with
  // the side edges.
  if (direction == dirLeft || direction == dirRight)
    return Quad{OnEdge(q[0], q[1], r.left, true), OnEdge(q[0], q[1], r.right, true), OnEdge(q[3], q[2], r.right, true),
                OnEdge(q[3], q[2], r.left, true)};
  return Quad{OnEdge(q[0], q[3], r.top, false), OnEdge(q[1], q[2], r.top, false), OnEdge(q[1], q[2], r.bottom, false),
              OnEdge(q[0], q[3], r.bottom, false)};
}

Quad InflateQuad(const Quad& q, int n) {
  // Moves each corner outward by n on both axes. A negative n shrinks the quad, and nothing stops
  // the corners from crossing when it is small.
  return Quad{Point{q[0].x - n, q[0].y - n}, Point{q[1].x + n, q[1].y - n}, Point{q[2].x + n, q[2].y + n},
              Point{q[3].x - n, q[3].y + n}};
}

void DrawBeveledQuad(Canvas& canvas, const Quad& q, int style, int rings) {
  // first colours the right and bottom edges, second the left and top. Style 1 therefore looks
  // sunken, and the other one, used for the 3D bar, looks raised.
  const TColor first = style == 1 ? clBtnHighlight : clBtnShadow;
  const TColor second = style == 1 ? clBtnShadow : clBtnHighlight;
  // Each ring lies one pixel further in than the last. The right and bottom take one pixel more,
  // as those edges are exclusive.
  for (int k = 0; k < rings; ++k) {
    canvas.SetPen(Pen{first, 1, PenStyle::Solid});
    canvas.MoveTo(q[1].x - k - 1, q[1].y + k);
    canvas.LineTo(q[2].x - k - 1, q[2].y - k - 1);
    canvas.LineTo(q[3].x + k, q[3].y - k - 1);
    // The pen changes at the bottom left corner while the drawing position stays, so the second
    // colour carries on from where the first ended.
    canvas.SetPen(Pen{second, 1, PenStyle::Solid});
    canvas.LineTo(q[0].x + k, q[0].y + k);
    canvas.LineTo(q[1].x - k - 1, q[1].y + k);
  }
}

}  // namespace vandrel
