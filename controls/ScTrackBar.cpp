/*
 * Runs a slider: a state object holds the range, position and look, and a thin Qt widget feeds it
 * size, mouse, keys and focus and has it paint. Drags, page steps, keys and automation change the
 * position through SetPosition, which clamps, asks OnChanging and then reports through OnChange.
 * Geometry is worked out on demand from the size, the range and the prepared thumb pictures, so
 * the pictures must be rebuilt before the thumb is measured again. Holding the button on the track
 * starts a timer that repeats the page step until release or until the thumb passes the click
 * point.
 */
#include "controls/ScTrackBar.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTransform>

#include <cmath>

#include "controls/ScKeyboardCues.h"
#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

// The colour the thumb pictures leave out.
constexpr Color kThumbKey = 0x010203;

// The horizontal size (along x the track) of each style's thumb.
Size ThumbSizeOf(TThumbStyle style) {
  switch (style) {
    case tsMixer: return {21, 16};
    case tsFlat: return {10, 20};
    default: return {11, 21};
  }
}

bool IsPointer(TThumbStyle style) { return style == tsPointer || style == tsXPPointer; }

// A thumb drawn in code: a raised block, a pointer with its tip towards the
// ticks, a mixer fader with its centre line, or a flat block. face is the
// block's colour; disabled draws the outline only in the shadow colour.
Bitmap DrawThumb(TThumbStyle style, bool pointsDown, TColor face, bool disabled) {
  const Size size = ThumbSizeOf(style);
  const int w = size.cx, h = size.cy;
  Bitmap bmp(w, h, kThumbKey);
  const Color light = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow), dark = ColorToRGB(cl3DDkShadow),
              fill = ColorToRGB(disabled ? clBtnFace : face);
  // For an 11-pixel pointer tip is 5: the outermost row has inset 5 and is one pixel wide, the
  // fifth row has inset 1, and from the sixth on the block has its full width.
  const int tip = IsPointer(style) ? w / 2 : 0;  // rows the pointer's tip takes
  for (int y = 0; y < h; ++y) {
    // The pointer narrows over its last rows (or first, pointing up).
    const int fromTip = pointsDown ? h - 1 - y : y;
    const int inset = tip && fromTip < tip ? tip - fromTip : 0;
    for (int x = inset; x < w - inset; ++x) {
      const bool left = x == inset, right = x == w - 1 - inset;
      const bool top = y == 0, bottom = y == h - 1;
      Color c = fill;
      if (style == tsFlat) {
        if (left || right || top || bottom) c = shadow;
      } else if (left || top) {
        c = disabled ? shadow : light;
      } else if (right || bottom) {
        c = dark;
      } else if (style == tsMixer && x == w / 2) {
        c = disabled ? shadow : dark;  // the fader's centre line
      }
      bmp.SetPixel(x, y, c);
    }
  }
  return bmp;
}

// A quarter turn swaps the sides, so an 11 by 21 thumb becomes 21 by 11.
Bitmap Turned(const Bitmap& horizontal) { return Bitmap(horizontal.Image().transformed(QTransform().rotate(90))); }

}  // namespace

TScTrackBar::TScTrackBar() : timer_([this] { RepeatTimerFired(); }) { LoadThumbBitmaps(); }

TScTrackBar::~TScTrackBar() = default;

// Each real size change chooses the orientation anew, so one set by hand lasts only until then; a
// square bar is horizontal. The early return matters because the widget's TrackBar() calls this on
// every access.
void TScTrackBar::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  SetOrientation(width_ < height_ ? orVertical : orHorizontal);
  Changed();
}

// Min stays strictly below Max, which keeps the divisions by their difference in the geometry code
// from dividing by zero. With 0 .. 10, SetMin(12) stores 9 and a position of 2 moves to 9.
void TScTrackBar::SetMin(int value) {
  if (value >= max_) value = max_ - 1;
  min_ = value;
  if (position_ < min_) SetPosition(min_);
  if (position_ < min_) position_ = min_;  // refused: the range still holds it
  Changed();
}

void TScTrackBar::SetMax(int value) {
  if (value <= min_) value = min_ + 1;
  max_ = value;
  if (position_ > max_) SetPosition(max_);
  // If OnChanging refused the move, the position is forced into the range without an OnChange.
  if (position_ > max_) position_ = max_;
  Changed();
}

void TScTrackBar::SetPosition(int value) {
  // Clamped before the comparison: a value that clamps to the current one sends nothing.
  value = std::clamp(value, min_, max_);
  // OnChanging runs while Position still returns the old value; OnChange runs after the new one is
  // stored, so a handler can read it.
  if (value == position_) return;
  bool allow = true;
  if (OnChanging) OnChanging(Sender, value, allow);
  if (!allow) return;
  position_ = value;
  Changed();
  if (OnChange) OnChange(Sender);
}

#define VANDREL_TRACK_SETTER(Name, field) VANDREL_SC_SETTER(TScTrackBar, Name, field, Changed)
VANDREL_TRACK_SETTER(ShowTicks, showTicks_)
VANDREL_TRACK_SETTER(TickStyle, tickStyle_)
VANDREL_TRACK_SETTER(TickColor, tickColor_)
VANDREL_TRACK_SETTER(TrackColor, trackColor_)
VANDREL_TRACK_SETTER(TrackOffset, trackOffset_)
VANDREL_TRACK_SETTER(TrackFrame, trackFrame_)
VANDREL_TRACK_SETTER(TrackFrameColor, trackFrameColor_)
VANDREL_TRACK_SETTER(Transparent, transparent_)
VANDREL_TRACK_SETTER(Color, color_)
#undef VANDREL_TRACK_SETTER

void TScTrackBar::SetTickStep(int value) {
  // Ticks divides by the step, so zero must not get through.
  if (StoreChanged(tickStep_, std::max(1, value))) Changed();
}

void TScTrackBar::SetTrackWidth(int value) {
  if (StoreChanged(trackWidth_, std::max(4, value))) Changed();
}

// Setters that change the thumb pictures.
#define VANDREL_THUMB_SETTER(Name, field)              \
  void TScTrackBar::Set##Name(decltype(field) value) { \
    if (!StoreChanged(field, value)) return;           \
    LoadThumbBitmaps();                                \
    Changed();                                         \
  }
// The pictures are rebuilt before the repaint is requested, since ThumbLength and ThumbBreadth
// read their size from them.
VANDREL_THUMB_SETTER(Orientation, orientation_)
VANDREL_THUMB_SETTER(PointerType, pointerType_)
VANDREL_THUMB_SETTER(HighlightColor, highlightColor_)
VANDREL_THUMB_SETTER(HotTrackColor, hotTrackColor_)
VANDREL_THUMB_SETTER(HotTrackColorType, hotTrackColorType_)
#undef VANDREL_THUMB_SETTER

void TScTrackBar::SetThumbStyle(TThumbStyle value) {
  if (!StoreChanged(thumbStyle_, value)) return;
  // While loading, the track width is left alone so that a loaded value is not overwritten.
  // Afterwards a style change resets it, so a caller wanting its own width sets it after the
  // style.
  if (!IsLoading()) SetTrackWidth(value == tsMixer || value == tsFlat ? 6 : 8);
  LoadThumbBitmaps();
  Changed();
}

void TScTrackBar::SetCustomThumb(const Bitmap& bitmap) {
  customThumb_ = bitmap;
  thumbStyle_ = tsCustom;
  LoadThumbBitmaps();
  Changed();
}

void TScTrackBar::SetEnabled(bool value) {
  if (!StoreChanged(enabled_, value)) return;
  // A bar disabled in the middle of a drag or a held press drops it at once, without waiting for
  // the button's release.
  if (!enabled_) {
    dragging_ = held_ = hot_ = false;
    EndPaging();
  }
  Changed();
}

void TScTrackBar::SetFocused(bool value) {
  if (StoreChanged(focused_, value)) RepaintNow();
}

// Fills the normal, hot and disabled pictures. A custom bitmap is cut into thirds by whole
// division: 35 pixels give parts of 11 and the last two columns go unused. It has no hot picture,
// so the normal one serves twice, and it is not turned for a vertical bar.
void TScTrackBar::LoadThumbBitmaps() {
  if (thumbStyle_ == tsCustom) {
    const int w = customThumb_.Width() / 3, h = customThumb_.Height();
    auto part = [&](int index) {
      Bitmap out(std::max(w, 1), std::max(h, 1), kThumbKey);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // White in the mask lets the background through.
          if (customThumb_.Pixel(w + x, y) == 0xFFFFFF) continue;
          out.SetPixel(x, y, customThumb_.Pixel(index * w + x, y));
        }
      // A bitmap under three pixels wide or without rows yields an empty picture, which Paint
      // skips.
      return w > 0 && h > 0 ? out : Bitmap();
    };
    thumbs_[0] = thumbs_[1] = part(0);
    thumbs_[2] = part(2);
    return;
  }
  TColor hot = hotTrackColor_;
  if (hotTrackColorType_ == htctComplement) hot = DarkenColor(GetComplementaryColor(hotTrackColor_, 140), 15);
  // Only tsPointer with ptWin95 points down; tsXPPointer ignores the pointer type.
  const bool pointsDown = thumbStyle_ == tsPointer && pointerType_ == ptWin95;
  const TThumbStyle style = thumbStyle_;
  thumbs_[0] = DrawThumb(style, pointsDown, clBtnFace, false);
  thumbs_[1] = DrawThumb(style, pointsDown, hot, false);
  thumbs_[2] = DrawThumb(style, pointsDown, clBtnFace, true);
  if (orientation_ == orVertical)
    for (Bitmap& b : thumbs_) b = Turned(b);
}

const Bitmap& TScTrackBar::ThumbImage(int which) const { return thumbs_[std::clamp(which, 0, 2)]; }

int TScTrackBar::ThumbLength() const { return orientation_ == orVertical ? thumbs_[0].Height() : thumbs_[0].Width(); }

int TScTrackBar::ThumbBreadth() const { return orientation_ == orVertical ? thumbs_[0].Width() : thumbs_[0].Height(); }

// The track is shortened by half a thumb at both ends so that it spans the path of the thumb's
// centre. At width 200 with an 11-pixel thumb it runs from 9 to 191.
Rect TScTrackBar::TrackRect() const {
  const int H = ThumbLength() / 2;
  if (orientation_ == orHorizontal)
    return {kMargin + H, trackOffset_, width_ - kMargin - H, trackOffset_ + trackWidth_};
  return {trackOffset_, kMargin + H, trackOffset_ + trackWidth_, height_ - kMargin - H};
}

bool TScTrackBar::HasTravel() const {
  return (orientation_ == orHorizontal ? width_ : height_) - ThumbLength() - 2 * kMargin >= 1;
}

// The floor of 1 keeps the scaling usable on a tiny bar; HasTravel tells whether the travel is
// real.
int TScTrackBar::Span() const {
  return std::max(1, (orientation_ == orHorizontal ? width_ : height_) - ThumbLength() - 2 * kMargin);
}

Rect TScTrackBar::ThumbRect() const {
  const int L = ThumbLength(), B = ThumbBreadth();
  // The product is taken in 64 bits because span times range can exceed an int. With a span of 181
  // and position 5 of 0 .. 10, d is 90 and the thumb's left edge lies at 94.
  const int d = static_cast<int>(static_cast<std::int64_t>(Span()) * (std::int64_t{position_} - min_) /
                                 (std::int64_t{max_} - min_));
  int p = IsPointer(thumbStyle_) ? 2 : 0;
  if (thumbStyle_ == tsPointer && pointerType_ == ptWin95 && orientation_ == orHorizontal) p = 0;
  const int across = (trackWidth_ - B) / 2 + trackOffset_ - p;
  if (orientation_ == orHorizontal) return {kMargin + d, across, kMargin + d + L, across + B};
  // A vertical bar measures from the bottom, so Min is at the lower end.
  const int bottom = height_ - d - kMargin;
  return {across, bottom - L, across + B, bottom};
}

std::vector<TrackTick> TScTrackBar::Ticks() const {
  std::vector<TrackTick> ticks;
  if (max_ < min_) return ticks;
  const int S = Span(), L = ThumbLength(), H = L / 2;
  const double perValue = static_cast<double>(S) / (static_cast<double>(max_) - min_);
  // The first multiple of TickStep at or above Min; never more ticks than
  // the travel has pixels to show them (a huge range draws no endless loop).
  std::int64_t v = min_;
  const std::int64_t step = tickStep_;
  // The remainder of a negative value is negative, hence the two cases: with step 5, a Min of 3
  // starts at 5 and a Min of -7 starts at -5.
  if (v % step != 0) v += (v < 0 ? 0 : step) - (v % step);
  const std::int64_t count = (static_cast<std::int64_t>(max_) - v) / step + 1;
  // Past the limit the list comes back empty, not thinned out. A span of 181 allows 788 ticks.
  if (count > 4L * S + 64) return ticks;
  // v is 64 bits wide, so stepping past a Max near the top of int cannot wrap and loop forever.
  for (; v <= max_; v += step) {
    TrackTick t;
    t.value = static_cast<int>(v);
    const int off = static_cast<int>(std::trunc((v - min_) * perValue));
    if (orientation_ == orVertical) {
      t.at = height_ - L - off - kMargin + H;
      t.before = true;
      t.after = !IsPointer(thumbStyle_);
    } else {
      // This is the centre of the thumb when it stands at the tick's value.
      t.at = off + kMargin + H;
      t.before = !(thumbStyle_ == tsPointer && pointerType_ == ptWin95);
      t.after = !((thumbStyle_ == tsPointer && pointerType_ == ptStandard) || thumbStyle_ == tsXPPointer);
    }
    ticks.push_back(t);
  }
  return ticks;
}

// ---- Mouse and keys ----

void TScTrackBar::MouseDown(bool leftButton, int x, int y) {
  if (!leftButton || !enabled_) return;
  held_ = true;
  const Rect thumb = ThumbRect();
  if (x >= thumb.left && x < thumb.right && y >= thumb.top && y < thumb.bottom) {
    if (pagingStarted_) EndPaging();
    dragging_ = true;
    // The offset from the thumb's centre is kept so that the thumb does not jump when the drag
    // starts. Pressing at x 102 on a thumb spanning 94 to 105 stores 3.
    grab_ = {x - (thumb.left + thumb.Width() / 2), y - (thumb.top + thumb.Height() / 2)};
    return;
  }
  const Rect track = TrackRect();
  if (x < track.left || x >= track.right || y < track.top || y >= track.bottom) return;
  // The timer starts before the first step, so if a change handler disables the bar, EndPaging
  // finds it running and stops it.
  if (!timer_.Active()) timer_.Start(200);
  clickPoint_ = {x, y};
  PageStep(x, y);
}

// Moves one page towards the click point, judged against the thumb's leading edge: left, or top
// when vertical. The first step fixes the direction and a later reversal ends the paging, which
// keeps the thumb from swinging back and forth. On a 200-pixel bar with range 0 .. 10 and page
// size 1, a click at x 100 pages from 0 up to 6, whose edge at 112 lies past the click.
void TScTrackBar::PageStep(int x, int y) {
  const int S = Span();
  bool forward;
  if (orientation_ == orHorizontal)
    forward = x >= kMargin + static_cast<int>((std::int64_t{position_} - min_) * S / (std::int64_t{max_} - min_));
  else
    forward = y < kMargin + static_cast<int>((std::int64_t{max_} - position_) * S / (std::int64_t{max_} - min_));
  if (!pagingStarted_) {
    pagingStarted_ = true;
    pagingForward_ = forward;
  }
  if (forward != pagingForward_) {
    EndPaging();  // the thumb has passed the click point
    return;
  }
  // Adding in 64 bits before clamping avoids overflow near the ends of int.
  const std::int64_t next = static_cast<std::int64_t>(position_) + (forward ? pageSize_ : -pageSize_);
  SetPosition(static_cast<int>(std::clamp<std::int64_t>(next, min_, max_)));
}

void TScTrackBar::EndPaging() {
  timer_.Stop();
  pagingStarted_ = false;
}

void TScTrackBar::RepeatTimerFired() {
  // The first repeat waits 200, the later ones 100; MouseUp restores the longer wait.
  timer_.SetInterval(100);
  if (!held_ || dragging_) return;
  try {
    PageStep(clickPoint_.x, clickPoint_.y);
  } catch (...) {
    // An exception from a change handler stops the timer, or the next tick would run into it
    // again.
    timer_.Stop();
    throw;
  }
}

// Without a drag this only tracks whether the thumb is hot. During a drag it maps the pointer,
// less the grab offset, from the track to the range.
void TScTrackBar::MouseMove(int x, int y) {
  if (!dragging_) {
    const Rect thumb = ThumbRect();
    const bool over = enabled_ && x >= thumb.left && x < thumb.right && y >= thumb.top && y < thumb.bottom;
    if (StoreChanged(hot_, over)) Changed();
    return;
  }
  if (!HasTravel()) return;  // a bar shorter than its thumb does not move
  const Rect track = TrackRect();
  const double length = orientation_ == orHorizontal ? track.Width() : track.Height();
  if (length <= 0) return;
  const double distance = orientation_ == orHorizontal ? x - grab_.x - track.left : track.bottom - (y - grab_.y);
  // With the track at 9 to 191 and a grab of 3, x 102 gives 90 / 182 * 10, about 4.95, which
  // rounds to 5. The clamp must come before the cast, as a double outside int's range cannot be
  // converted.
  const double value = std::nearbyint(distance / length * (static_cast<double>(max_) - min_) + min_);
  SetPosition(static_cast<int>(std::clamp<double>(value, min_, max_)));
}

void TScTrackBar::MouseUp(bool leftButton) {
  // Releasing any button ends the paging, but only the left one ends the hold and the drag.
  EndPaging();
  timer_.SetInterval(200);
  timer_.Stop();
  if (!leftButton) return;
  held_ = false;
  if (dragging_) {
    dragging_ = false;
    hot_ = false;
    Changed();
  }
}

void TScTrackBar::MouseLeave() {
  if (!dragging_ && StoreChanged(hot_, false)) Changed();
}

// Returns true for each key it knows, even if the position is already at its limit or OnChanging
// refuses, so the widget treats the key as used.
bool TScTrackBar::KeyDown(int key) {
  if (!enabled_) return false;
  std::int64_t next = position_;
  switch (key) {
    case Qt::Key_PageUp: next += pageSize_; break;
    case Qt::Key_PageDown: next -= pageSize_; break;
    // Home goes to the left end or the top, End to the right end or the bottom; on a vertical bar
    // the top is Max.
    case Qt::Key_End: next = orientation_ == orHorizontal ? max_ : min_; break;
    case Qt::Key_Home: next = orientation_ == orHorizontal ? min_ : max_; break;
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Minus:
      if (position_ > min_) --next;
      break;
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
      if (position_ < max_) ++next;
      break;
    default: return false;
  }
  SetPosition(static_cast<int>(std::clamp<std::int64_t>(next, min_, max_)));
  return true;
}

// ---- Painting ----

void TScTrackBar::Paint(Canvas& canvas) const {
  // The order sets what covers what: background, focus frame, track, ticks, and the thumb last.
  if (!transparent_) {
    canvas.SetBrush({color_, BrushStyle::Solid});
    canvas.FillRect({0, 0, width_, height_});
  }
  if (showFocusCues_ && focused_ && showFocusRect_) PaintDottedFrame(canvas, {0, 0, width_, height_});
  const Rect track = TrackRect();
  if (OnDrawTrack) {
    OnDrawTrack(const_cast<TScTrackBar&>(*this), canvas, track);
  } else {
    canvas.SetBrush({enabled_ ? trackColor_ : clBtnFace, BrushStyle::Solid});
    canvas.FillRect(track);
    if (trackFrame_ == fsFlat)
      PaintSides(canvas, track, trackFrameColor_, trackFrameColor_, kAllSides);
    else
      PaintBorder(canvas, track, trackFrame_);
  }
  if (showTicks_) {
    canvas.SetPen({tickColor_, 1, PenStyle::Solid});
    auto line = [&](int x1, int y1, int x2, int y2) {
      canvas.MoveTo(x1, y1);
      canvas.LineTo(x2, y2);
    };
    for (const TrackTick& t : Ticks()) {
      // Owner-drawn ticks get only the coordinate along the track, the other being 0; without a
      // handler no ticks appear.
      if (tickStyle_ == tkOwnerDraw) {
        if (OnDrawTick)
          OnDrawTick(const_cast<TScTrackBar&>(*this), canvas,
                     orientation_ == orVertical ? Point{0, t.at} : Point{t.at, 0}, t.value);
        continue;
      }
      if (orientation_ == orVertical) {
        if (t.before) line(kMargin, t.at, 10, t.at);
        if (t.after) line(width_ - 10, t.at, width_ - kMargin, t.at);
      } else {
        if (t.before) line(t.at, kMargin, t.at, 10);
        if (t.after) line(t.at, height_ - 10, t.at, height_ - kMargin);
      }
    }
  }
  // Disabled takes precedence over hot.
  const Bitmap& image = thumbs_[!enabled_ ? 2 : hot_ ? 1 : 0];
  if (image.IsEmpty()) return;
  const Rect thumb = ThumbRect();
  canvas.DrawTransparent({thumb.left, thumb.top, thumb.left + image.Width(), thumb.top + image.Height()}, image,
                         {0, 0, image.Width(), image.Height()}, kThumbKey);
}

// ---- TScTrackBarWidget ----

TScTrackBarWidget::TScTrackBarWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  // Without mouse tracking Qt sends moves only while a button is down, and the thumb would never
  // turn hot on hovering.
  setMouseTracking(true);
  bar_.Sender = this;
  bar_.SetHost(this);
  resize(bar_.Width(), bar_.Height());
}

// bar_ is destroyed after this body, so it is detached first and cannot call back into a widget
// that is going away.
TScTrackBarWidget::~TScTrackBarWidget() { bar_.SetHost(nullptr); }

// Text that is not an int is an error, but a number outside the range is clamped and still reports
// success: 50 on 0 .. 10 sets 10.
AutomationResult TScTrackBarWidget::SetValue(const QString& value) {
  bool ok = false;
  const int position = value.toInt(&ok);
  if (!ok) return AutomationResult::Error("set: " + objectName() + " takes a whole number");
  TrackBar().SetPosition(position);
  return AutomationResult::Ok();
}

AutomationResult TScTrackBarWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("position", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::number(bar_.Position()));
  return AutomationTarget::Get(property);
}

void TScTrackBarWidget::paintEvent(QPaintEvent*) {
  ScKeyboardCues& cues = ScKeyboardCues::For(this);
  // Refreshed at every paint; the setter requests no repaint, so this cannot cause an endless
  // round of paints.
  bar_.SetShowFocusCues(cues.ShowFocusRects());
  QtCanvas canvas(this);
  bar_.Paint(canvas);
}

void TScTrackBarWidget::resizeEvent(QResizeEvent*) { bar_.SetSize(width(), height()); }

void TScTrackBarWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  TrackBar().MouseDown(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScTrackBarWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  bar_.MouseMove(p.x(), p.y());
  const Rect thumb = bar_.ThumbRect();
  const bool over = p.x() >= thumb.left && p.x() < thumb.right && p.y() >= thumb.top && p.y() < thumb.bottom;
  // The drag cursor stays during a drag even when the pointer slips off the thumb.
  if (over || bar_.Dragging())
    setCursor(bar_.Orientation() == orVertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  else
    unsetCursor();
}

void TScTrackBarWidget::mouseReleaseEvent(QMouseEvent* event) { bar_.MouseUp(event->button() == Qt::LeftButton); }

void TScTrackBarWidget::leaveEvent(QEvent*) { bar_.MouseLeave(); }

void TScTrackBarWidget::keyPressEvent(QKeyEvent* event) {
  if (bar_.TabOnEnter() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    focusNextChild();
    return;
  }
  // Keys the bar does not know go to QWidget, which leaves them for the parent.
  if (TrackBar().KeyDown(event->key())) return;
  QWidget::keyPressEvent(event);
}

void TScTrackBarWidget::focusInEvent(QFocusEvent* event) {
  bar_.SetFocused(true);
  QWidget::focusInEvent(event);
}

void TScTrackBarWidget::focusOutEvent(QFocusEvent* event) {
  bar_.SetFocused(false);
  QWidget::focusOutEvent(event);
}

void TScTrackBarWidget::changeEvent(QEvent* event) {
  // Qt also sends this event when a parent is enabled or disabled, so the bar follows the
  // effective state.
  if (event->type() == QEvent::EnabledChange) bar_.SetEnabled(isEnabled());
  QWidget::changeEvent(event);
}

}  // namespace vandrel
