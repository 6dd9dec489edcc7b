/*
 * Turns part counts into a percentage and paints it in one of three styles. Changes of the counts
 * end in SetPercent, which stores the value, tells OnChange and repaints before it returns; while
 * loading, the counts are stored without moving the percentage. Paint draws the border from the
 * outside in and hands the rectangle left over to the painter of the bar style. The free functions
 * at the end do geometry and drawing from plain arguments, without touching the control.
 */
#include "controls/ScProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "controls/ScColors.h"
#include "controls/ScPainting.h"

namespace vandrel {

TScCustomProgressBar::TScCustomProgressBar() { font_.color = barColor_; }

TScCustomProgressBar::~TScCustomProgressBar() {
  if (FrameController()) FrameController()->RemoveControl(this);
}

// The shape decides the orientation on each call, so one set by hand lasts until the next SetSize.
// A square bar counts as horizontal.
void TScCustomProgressBar::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  SetOrientation(width_ < height_ ? orVertical : orHorizontal);
}

void TScCustomProgressBar::SetPartsComplete(int parts) {
  if (parts == partsComplete_) return;
  partsComplete_ = std::clamp(parts, 0, totalParts_);
  // The zero test prevents a division by zero. With 8 total parts, 1 gives 12.5 and ends as 12,
  // while 3 gives 37.5 and ends as 38.
  if (!IsLoading() && totalParts_ != 0) {
    // Rounded to the nearest, halves to even.
    const double percent = std::nearbyint(static_cast<double>(partsComplete_) / totalParts_ * 100.0);
    SetPercent(static_cast<std::uint16_t>(percent));
  }
}

void TScCustomProgressBar::SetTotalParts(int total) {
  total = std::max(0, total);
  // The same total again leaves the running count alone; restarting an equally long job takes
  // SetPartsComplete(0).
  if (total == totalParts_) return;
  totalParts_ = total;
  if (IsLoading()) {
    partsComplete_ = std::min(partsComplete_, totalParts_);
    return;
  }
  partsComplete_ = 0;
  SetPercent(0);
}

void TScCustomProgressBar::AdvanceParts(int count) {
  // Summed in 64 bits, because partsComplete_ plus a large count could overflow an int; the clamp
  // then brings the sum back to a range the cast can hold.
  const std::int64_t next = std::int64_t{partsComplete_} + count;
  SetPartsComplete(static_cast<int>(std::clamp<std::int64_t>(next, 0, totalParts_)));
}

void TScCustomProgressBar::SetPercent(std::uint16_t percent) {
  if (percent == percent_) return;
  // Stored before OnChange runs, so a handler that reads Percent() gets the new value. The repaint
  // follows the handler, so colours it changes show in the same step.
  percent_ = percent;
  if (OnChange) OnChange(percent_);
  RepaintNow();
}

VANDREL_SC_SETTER(TScCustomProgressBar, ShowPercent, showPercent_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, ShowParts, showParts_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, Orientation, orientation_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BackColor, backColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BarColorStop, barColorStop_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BackColorStop, backColorStop_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, GradientDirection, gradientDirection_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, InteriorOffset, interiorOffset_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BorderOuter, borderOuter_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BorderInner, borderInner_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, BorderColor, borderColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, FlatColor, flatColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomProgressBar, FlatColorAdjustment, flatColorAdjustment_, Invalidate)

void TScCustomProgressBar::SetBarStyle(TBarStyle value) {
  // The style resets both settings below: leaving LED brings the text back and removes the inset.
  // A caller that wants another ShowPercent or InteriorOffset must set it after the style.
  barStyle_ = value;
  SetShowPercent(value != bsLED);
  SetInteriorOffset(value == bsLED ? 1 : 0);
  Invalidate();
}

void TScCustomProgressBar::SetFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  Invalidate();
}

void TScCustomProgressBar::SetBarColor(TColor value) {
  if (value == barColor_) return;
  barColor_ = value;
  font_.color = value;
  Invalidate();
}

void TScCustomProgressBar::SetNumSegments(int value) {
  // Clamped before the comparison, so 500 on a bar already at 100 segments changes nothing and
  // asks for no repaint.
  value = std::clamp(value, 1, 100);
  if (StoreChanged(numSegments_, value)) Invalidate();
}

void TScCustomProgressBar::SetBorderWidth(int value) {
  value = std::max(0, value);
  if (StoreChanged(borderWidth_, value)) Invalidate();
}

void TScCustomProgressBar::SetBevelWidth(int value) {
  value = std::max(1, value);
  if (StoreChanged(bevelWidth_, value)) Invalidate();
}

void TScCustomProgressBar::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  if (!controller || !controller->Model().FrameVisible) return;
  const FrameModel& model = controller->Model();
  const TScFrameControllerNotifications mask = FrameControllerNotifications();
  // A member's number is its bit position in the mask; a property whose bit is clear keeps the
  // bar's own value.
  auto on = [mask](int member) { return (mask >> member) & 1u; };
  if (on(fcpFrameStyle)) borderOuter_ = model.FrameStyle;
  if (on(fcpFrameColor)) {
    flatColor_ = model.FrameColor;
    // Without this, the bar's own adjustment, 30 by default, would be applied to the colour the
    // controller supplied.
    flatColorAdjustment_ = 0;
  }
  if (on(fcpColor)) SetBackColor(model.Color);
  if (on(fcpParentColor)) frame_.ParentColor = model.ParentColor;
  Invalidate();
}

void TScCustomProgressBar::Paint(Canvas& canvas) const {
  Rect r{0, 0, width_, height_};
  if (r.IsEmpty()) return;
  canvas.SetFont(font_);
  canvas.SetBrush(Brush{borderColor_, BrushStyle::Solid});
  canvas.FillRect(r);
  BorderLayers layers;
  layers.outerStyle = borderOuter_;
  layers.innerStyle = borderInner_;
  layers.borderWidth = borderWidth_;
  layers.sides = kAllSides;
  layers.bevelWidth = bevelWidth_;
  layers.borderColor = borderColor_;
  layers.highlightColor = clBtnHighlight;
  layers.shadowColor = clBtnShadow;
  layers.flatColor = flatColor_;
  layers.flatColorAdjustment = flatColorAdjustment_;
  layers.interiorColor = backColor_;
  layers.parentColor = Host() ? Host()->ParentColor() : clBtnFace;
  layers.transparent = false;
  layers.cutInnerCorners = true;
  // What comes back is the area inside the border, and everything after this line draws only
  // there.
  r = PaintBorderLayers(canvas, r, layers);
  // An InsideFrame pen stays within the rectangle, so the ring covers the strip that the inset
  // then cuts off: an offset of 1 paints one pixel on each side.
  if (interiorOffset_ > 0) {
    canvas.SetPen(Pen{backColor_, interiorOffset_, PenStyle::InsideFrame});
    canvas.SetBrush(Brush{backColor_, BrushStyle::Clear});
    canvas.Rectangle(r);
    r = Rect{r.left + interiorOffset_, r.top + interiorOffset_, r.right - interiorOffset_, r.bottom - interiorOffset_};
  }
  // Border and inset can use up a small bar: an interior 2 pixels high with an offset of 1 leaves
  // nothing to paint.
  if (r.IsEmpty()) return;
  ProgressPaint p;
  p.orientation = orientation_;
  p.percent = percent_;
  p.barColor = barColor_;
  p.backColor = backColor_;
  p.showText = showPercent_;
  p.showParts = showParts_;
  p.complete = partsComplete_;
  p.total = totalParts_;
  p.barStop = barColorStop_;
  p.backStop = backColorStop_;
  p.direction = gradientDirection_;
  switch (barStyle_) {
    case bsTraditional: PaintProgressPlain(canvas, r, p); break;
    case bsLED: PaintProgressSegments(canvas, r, orientation_, barColor_, backColor_, numSegments_, percent_); break;
    case bsGradient: PaintProgressGradient(canvas, r, p); break;
  }
}

// ---- Painters ----

std::string ProgressText(const ProgressPaint& p) {
  // An empty result also switches the text passes off, since SplitText returns at once on it.
  if (!p.showText) return {};
  if (p.showParts) return std::to_string(p.complete) + " / " + std::to_string(p.total);
  return std::to_string(p.percent) + "%";
}

// A horizontal bar grows from the left, a vertical one from the bottom. Halves round away from
// zero: 25 percent of 50 pixels is 12.5 and fills 13. A negative percent gives an empty rectangle.
Rect ProgressDoneRect(const Rect& r, TOrientation orientation, int percent) {
  if (percent >= 100) return r;
  percent = std::max(0, percent);
  if (orientation == orVertical)
    return Rect{r.left, r.bottom - static_cast<int>(std::lround(percent * r.Height() / 100.0)), r.right, r.bottom};
  return Rect{r.left, r.top, r.left + static_cast<int>(std::lround(percent * r.Width() / 100.0)), r.bottom};
}

namespace {
// The text drawn twice, clipped to each part, so its colour changes where the bar ends.
void SplitText(Canvas& canvas, const std::string& text, const Rect& r, const Rect& part, TColor color) {
  if (text.empty() || part.IsEmpty()) return;
  // The clip has to be gone before the caller fills the rest and makes the second pass; left in
  // place, it would cut both off.
  canvas.Save();
  canvas.IntersectClipRect(part);
  Font font = canvas.GetFont();
  font.color = color;
  canvas.SetFont(font);
  canvas.SetBrush(Brush{canvas.GetBrush().color, BrushStyle::Clear});
  canvas.SetTextAlign(textalign::kCenter | textalign::kTop);
  // The position comes from the whole bar, not from part, so both passes put the glyphs on the
  // same pixels.
  canvas.TextOut(r.right / 2, r.top + (r.Height() - canvas.TextHeight("X")) / 2, text);
  canvas.Restore();
}

// The complement of ProgressDoneRect; empty once the bar is full, so the callers skip the second
// fill and text.
Rect RemainingRect(const Rect& r, const Rect& done, TOrientation orientation) {
  return orientation == orVertical ? Rect{r.left, r.top, r.right, done.top}
                                   : Rect{done.right, r.top, r.right, r.bottom};
}
}  // namespace

// Each part is filled before its piece of text, as the fill would cover the glyphs. The text takes
// the opposite colour: back colour on the bar, bar colour on the rest.
void PaintProgressPlain(Canvas& canvas, const Rect& r, const ProgressPaint& p) {
  const std::string text = ProgressText(p);
  const Rect done = ProgressDoneRect(r, p.orientation, p.percent);
  canvas.SetBrush(Brush{p.barColor, BrushStyle::Solid});
  if (!done.IsEmpty()) canvas.FillRect(done);
  SplitText(canvas, text, r, done, p.backColor);
  const Rect rest = RemainingRect(r, done, p.orientation);
  if (!p.transparent && !rest.IsEmpty()) {
    canvas.SetBrush(Brush{p.backColor, BrushStyle::Solid});
    canvas.FillRect(rest);
  }
  SplitText(canvas, text, r, rest, p.barColor);
}

// Same order as PaintProgressPlain, but each part gets a gradient over its own rectangle, so the
// colours stretch as the done part grows.
void PaintProgressGradient(Canvas& canvas, const Rect& r, const ProgressPaint& p) {
  const std::string text = ProgressText(p);
  const Rect done = ProgressDoneRect(r, p.orientation, p.percent);
  if (!done.IsEmpty()) PaintGradient(canvas, done, p.direction, p.barColor, p.barStop);
  SplitText(canvas, text, r, done, p.backColor);
  const Rect rest = RemainingRect(r, done, p.orientation);
  if (!p.transparent && !rest.IsEmpty()) PaintGradient(canvas, rest, p.direction, p.backColor, p.backStop);
  SplitText(canvas, text, r, rest, p.barColor);
}

// Example: 197 pixels with 20 segments give size 9; the 17 pixels left hold one more, making 21,
// and the last 8 split into margins of 4. At 50 percent, 10.5 is cut to 10 lit, so the last
// segment waits for 100 percent.
SegmentLayout LayoutProgressSegments(int length, int count, int percent) {
  SegmentLayout l;
  length = std::max(0, length);
  count = std::max(1, count);
  int s = length / count;
  // A short bar starts from 10 segments to keep them from getting too thin: 60 pixels with 20
  // segments would make them 3 wide, and become 10 of 6.
  if (length <= 80 && count > 10) {
    s = length / 10;
    count = 10;
  }
  // The size is 0 when there are fewer pixels than segments, hence the test before dividing.
  const int extra = s > 0 ? (length - s * count) / s : 0;
  if (extra > 0) count += extra;
  l.size = s;
  l.count = count;
  l.margin = (length - s * count) / 2;
  // Segments beyond the last would fall outside the bar.
  l.lit = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{std::max(0, percent)} * count / 100, 0, count));
  return l;
}

void PaintProgressSegments(Canvas& canvas, const Rect& r, TOrientation orientation, TColor barColor, TColor backColor,
                           int count, int percent, bool gapped) {
  const bool vertical = orientation == orVertical;
  const SegmentLayout l = LayoutProgressSegments(vertical ? r.Height() : r.Width(), count, percent);
  if (!gapped && l.margin > 0) {
    canvas.SetBrush(Brush{backColor, BrushStyle::Solid});
    if (vertical) {
      canvas.FillRect(Rect{r.left, r.top, r.right, r.top + l.margin});
      canvas.FillRect(Rect{r.left, r.bottom - l.margin, r.right, r.bottom});
    } else {
      canvas.FillRect(Rect{r.left, r.top, r.left + l.margin, r.bottom});
      canvas.FillRect(Rect{r.right - l.margin, r.top, r.right, r.bottom});
    }
  }
  if (l.size <= 0) return;
  // Ungapped, the outline in the back colour separates neighbouring segments. Gapped, there is no
  // outline, and the loop leaves a pixel free at the left and top instead.
  canvas.SetPen(gapped ? Pen{backColor, 1, PenStyle::Clear} : Pen{backColor, 1, PenStyle::Solid});
  for (int seg = 1; seg <= l.count; ++seg) {
    const bool lit = seg <= l.lit;
    if (gapped && !lit) continue;
    // Segment 1 is at the left or, on a vertical bar, at the bottom, the same direction as
    // ProgressDoneRect: with 10 segments, number 1 lies 9 sizes below the top margin.
    Rect s = vertical ? Rect{r.left, r.top + l.margin + l.size * (l.count - seg), r.right,
                             r.top + l.margin + l.size * (l.count - seg) + l.size}
                      : Rect{r.left + l.margin + l.size * (seg - 1), r.top, r.left + l.margin + l.size * seg, r.bottom};
    if (gapped) {
      s.left += 1;
      s.top += 1;
    }
    canvas.SetBrush(Brush{lit ? barColor : backColor, BrushStyle::Solid});
    canvas.Rectangle(s);
  }
}

}  // namespace vandrel
