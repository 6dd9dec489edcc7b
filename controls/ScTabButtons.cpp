/*
 * Draws the small buttons of a tab strip and turns mouse events into scrolling, closing or opening
 * the tab menu. The buttons share three flags: mouseOver_ for hovering, pressed_ from press to
 * release, and down_ while the pointer is still on the pressed part, which decides whether the
 * release counts. State changes end in Invalidate, which tells the strip's host to redraw. The
 * scroller splits its area into two halves and adds a timer that repeats the pressed one.
 */
#include "controls/ScTabButtons.h"

#include "controls/ScGradient.h"
#include "controls/ScPainting.h"

namespace vandrel {

namespace {
// Right and bottom edges are outside: a width of 20 accepts x from 0 to 19, and an empty rect
// accepts nothing.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

// Disabled wins over down, and down over hot. A disabled button takes the flat path even when the
// control uses gradients.
void DrawTabButtonFace(Canvas& canvas, const TScCustomTabControl& control, const Rect& rect, bool enabled,
                       TColor frameColor, bool hot, bool down) {
  const TColor base = control.ButtonColor();
  if (enabled && control.UseGradients()) {
    TColor light = LightenColor(base, 20), dark = DarkenColor(base, 20);
    if (down) {
      light = DarkenColor(light, 30);
      dark = DarkenColor(dark, 30);
    } else if (hot) {
      light = LightenColor(light, 30);
      dark = LightenColor(dark, 30);
    }
    // The gradient stays one pixel inside, leaving the edge to the outline drawn next.
    const Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    PaintGradient(canvas, inner, gdHorizontalEnd, light, dark);
    canvas.SetPen(Pen{ColorToRGB(frameColor), 1, PenStyle::Solid});
    // The clear brush keeps Rectangle from painting over the gradient.
    canvas.SetBrush(Brush{0, BrushStyle::Clear});
    canvas.Rectangle(rect);
    return;
  }
  TColor face = base;
  if (!enabled)
    face = LightenColor(clBtnShadow, 30);
  else if (down)
    face = DarkenColor(base, 30);
  else if (hot)
    face = LightenColor(base, 30);
  canvas.SetPen(Pen{ColorToRGB(frameColor), 1, PenStyle::Solid});
  canvas.SetBrush(Brush{ColorToRGB(face), BrushStyle::Solid});
  canvas.Rectangle(rect);
}

// ---- Common button ----

void TScTabStripButton::SetFrameColor(TColor value) {
  if (StoreChanged(frameColor_, value)) Invalidate();
}

void TScTabStripButton::Invalidate() {
  // Without a host there is nothing to redraw, and the call does nothing.
  if (control_.TabHost()) control_.TabHost()->ButtonsChanged();
}

void TScTabStripButton::MouseEnter() {
  mouseOver_ = true;
  Invalidate();
}

void TScTabStripButton::MouseLeave() {
  mouseOver_ = false;
  Invalidate();
}

void TScTabStripButton::MouseDown(Point, bool) {
  pressed_ = true;
  down_ = true;
  Invalidate();
}

void TScTabStripButton::MouseMove(Point point) {
  // During a press only down_ follows the pointer: leaving raises the button, coming back lowers
  // it again. Hover changes wait until after the release.
  if (pressed_) {
    const bool inside = Inside(Rect{0, 0, Width(), Height()}, point);
    if (inside != down_) {
      down_ = inside;
      Invalidate();
    }
    return;
  }
  const bool over = Inside(Rect{0, 0, Width(), Height()}, point);
  if (over != mouseOver_) over ? MouseEnter() : MouseLeave();
}

void TScTabStripButton::MouseUp(Point) {
  pressed_ = false;
  // The flags are cleared before Clicked runs, so the action sees a released button. A release
  // after dragging off the button does nothing.
  const bool wasDown = down_;
  down_ = false;
  if (wasDown) Clicked();
  Invalidate();
}

// ---- Scroller ----

TScTabScroller::TScTabScroller(TScCustomTabControl& control) : TScTabStripButton(control) {}

TScTabScroller::~TScTabScroller() {
  // The timer's callback points to this object, so it must not fire during or after destruction.
  if (timer_) timer_->Stop();
}

void TScTabScroller::SetOrientation(TOrientation value) {
  if (StoreChanged(orientation_, value)) Invalidate();
}

TScTabScroller::Half TScTabScroller::HalfAt(Point p) const {
  // At a width of 31 the split is at 15: x from 0 to 14 is down/left, 15 to 30 is up/right.
  if (orientation_ == orHorizontal) return p.x >= Width() / 2 ? hUpRight : hDownLeft;
  return p.y <= Height() / 2 ? hUpRight : hDownLeft;
}

Rect TScTabScroller::DownLeftRect() const {
  // The halves overlap so that their frames share the middle line. At a width of 31 this one
  // covers columns 0 to 15 and the other 15 to 30.
  if (orientation_ == orHorizontal) return Rect{0, 0, Width() / 2 + 1, Height()};
  return Rect{0, Height() - Height() / 2 - 1, Width(), Height()};
}

Rect TScTabScroller::UpRightRect() const {
  if (orientation_ == orHorizontal) return Rect{Width() - Width() / 2 - 1, 0, Width(), Height()};
  return Rect{0, 0, Width(), Height() / 2 + 1};
}

// Which way each half scrolls: the up/right half moves forward unless the
// strip runs the other way (toRight with tsStandard, or tsReverse elsewhere).
bool TScTabScroller::UpRightEnabled() const {
  // Comparing the two tests gives forward when both hold or both fail. toTop with tsStandard is
  // forward, toRight with tsStandard is backward, and toRight reversed is forward again.
  const bool forward = (control_.TabOrientation() != toRight) == (control_.TabSequence() == tsStandard);
  return forward ? control_.CanScrollForward() : control_.CanScrollBackward();
}

bool TScTabScroller::DownLeftEnabled() const {
  // This is the same test as in UpRightEnabled with the answers swapped; the two must change
  // together.
  const bool forward = (control_.TabOrientation() != toRight) == (control_.TabSequence() == tsStandard);
  return forward ? control_.CanScrollBackward() : control_.CanScrollForward();
}

void TScTabScroller::MouseLeave() {
  hoverHalf_ = hNone;
  TScTabStripButton::MouseLeave();
}

void TScTabScroller::MouseDown(Point point, bool) {
  // The half is fixed for the whole press. Nothing scrolls yet: the first step comes from the
  // release or from the timer after the initial delay.
  pressedHalf_ = HalfAt(point);
  pressed_ = true;
  down_ = true;
  Invalidate();
  if (!timer_) timer_ = std::make_unique<TScTimer>([this] { Tick(); });
  timer_->Start(kInitialRepeatDelay);
}

void TScTabScroller::MouseMove(Point point) {
  const bool inside = Inside(Rect{0, 0, Width(), Height()}, point);
  if (pressed_) {
    // Sliding onto the other half counts as leaving, so it never scrolls the opposite way within
    // one press.
    const bool nowDown = inside && HalfAt(point) == pressedHalf_;
    if (nowDown != down_) {
      down_ = nowDown;
      Invalidate();
    }
    return;
  }
  if (mouseOver_ && inside) {
    const Half half = HalfAt(point);
    if (half != hoverHalf_) {
      hoverHalf_ = half;
      Invalidate();
    }
    return;
  }
  if (inside != mouseOver_) {
    if (inside) {
      MouseEnter();
      hoverHalf_ = HalfAt(point);
    } else {
      MouseLeave();
    }
  }
}

void TScTabScroller::MouseUp(Point) {
  // Stopping the timer first rules out a repeat after the release. If the pointer is still on the
  // pressed half, the release fires once more, even after repeats.
  if (timer_) timer_->Stop();
  pressed_ = false;
  if (down_) {
    down_ = false;
    Fire(pressedHalf_);
  }
  Invalidate();
}

void TScTabScroller::Fire(Half half) {
  if (half == hUpRight && OnUpRightClick) OnUpRightClick();
  if (half == hDownLeft && OnDownLeftClick) OnDownLeftClick();
}

void TScTabScroller::Tick() {
  // The first tick arrives after the long initial delay and switches the timer to the repeat
  // delay.
  if (timer_->Interval() != kRepeatDelay) timer_->SetInterval(kRepeatDelay);
  // With the pointer off the pressed half the timer keeps running without effect, so scrolling
  // resumes when it returns.
  if (!down_ || !pressed_) return;
  try {
    Fire(pressedHalf_);
  } catch (...) {
    // A handler that throws would otherwise be called again at each interval; the exception still
    // goes on to the caller.
    timer_->Stop();
    throw;
  }
}

void TScTabScroller::Paint(Canvas& canvas) {
  const TColor frame = LightenColor(frameColor_, 30);
  const bool horizontal = orientation_ == orHorizontal;
  auto half = [&](const Rect& r, Half which, int direction, bool enabled) {
    const bool hot = mouseOver_ && hoverHalf_ == which;
    const bool isDown = down_ && pressedHalf_ == which;
    DrawTabButtonFace(canvas, control_, r, enabled, frame, hot, isDown);
    PaintDirectionArrow(canvas, r, 0, direction, isDown, enabled);
  };
  // Directions: 0 up, 1 down, 2 left, 3 right.
  half(DownLeftRect(), hDownLeft, horizontal ? 2 : 1, DownLeftEnabled());
  // This half is drawn last, so its frame is the one seen where the two overlap.
  half(UpRightRect(), hUpRight, horizontal ? 3 : 0, UpRightEnabled());
}

// ---- Close and menu buttons ----

void TScTabControlCloseButton::Paint(Canvas& canvas) {
  const Rect r{0, 0, Width(), Height()};
  DrawTabButtonFace(canvas, control_, r, true, LightenColor(frameColor_, 30), mouseOver_, down_);
  PaintCloseGlyph(canvas, r, 0, down_, true);
}

void TScTabMenuButton::Paint(Canvas& canvas) {
  const Rect r{0, 0, Width(), Height()};
  DrawTabButtonFace(canvas, control_, r, true, LightenColor(frameColor_, 30), mouseOver_, down_);
  int direction = 1;
  // With the scroller's direction codes the arrow points away from the strip's side: down for tabs
  // on top, right for tabs on the left.
  switch (control_.TabOrientation()) {
    case toTop: direction = 1; break;
    case toLeft: direction = 3; break;
    case toBottom: direction = 0; break;
    case toRight: direction = 2; break;
  }
  PaintDirectionArrow(canvas, r, 0, direction, down_, true);
}

void TScTabMenuButton::Clicked() {
  if (control_.TabHost()) control_.TabHost()->PopupTabMenu();
}

// ---- Close button on the selected tab ----

void TScActiveTabCloseButton::MouseDown(Point, bool leftButton) {
  // Other buttons leave down_ false, so their release closes nothing.
  if (!leftButton) return;
  pressed_ = true;
  down_ = true;
  Invalidate();
}

void TScActiveTabCloseButton::MouseUp(Point point) {
  pressed_ = false;
  const bool wasDown = down_;
  down_ = false;
  // The button is still used after OnClose, so the handler must not destroy it.
  if (wasDown && OnClose) OnClose();
  Invalidate();
  // Hovering was frozen during the press, so it is brought up to date from the release point.
  const bool over = Inside(Rect{0, 0, Width(), Height()}, point);
  if (over != mouseOver_) over ? MouseEnter() : MouseLeave();
}

void TScActiveTabCloseButton::Paint(Canvas& canvas) {
  const Rect r{0, 0, Width(), Height()};
  // Away from the pointer only the cross is drawn, letting the tab show behind it.
  if (mouseOver_) {
    DrawTabButtonFace(canvas, control_, r, true, frameColor_, true, down_);
    PaintCloseCross(canvas, r, control_.TabColors().HighlightBar(), down_, true);
  } else {
    PaintCloseCross(canvas, r, frameColor_, down_, true);
  }
}

}  // namespace vandrel
