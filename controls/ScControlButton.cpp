/*
 * Keeps the pressed, hovered and held state of a small button, paints it from that state and
 * connects it to a Qt widget. The widget's mouse events call the button's mouse methods, which
 * change down_, dragging_ and mouseOver_ and then ask the host for a queued or an immediate
 * repaint. A held press can also start a timer whose ticks end in the same Click as a release.
 * Painting only reads the state.
 */
#include "controls/ScControlButton.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMouseEvent>

#include "controls/ScGlyphStrip.h"
#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScControlButton::TScControlButton() = default;

// MouseUp watches alive_ through a weak_ptr. That expires when this member is released after the
// body, so no lasting second owner of alive_ may be added.
TScControlButton::~TScControlButton() { *alive_ = false; }

VANDREL_SC_SETTER(TScControlButton, Style, style_, Invalidate)
VANDREL_SC_SETTER(TScControlButton, Color, color_, Invalidate)
VANDREL_SC_SETTER(TScControlButton, InsideSpinEdit, insideSpinEdit_, Invalidate)

void TScControlButton::SetFlat(bool value) {
  if (StoreChanged(flat_, value)) RepaintNow();
}

void TScControlButton::SetGlyph(const Bitmap& glyph) {
  glyph_ = glyph;
  // Replaces a count set earlier, so a caller who wants another one calls SetNumGlyphs after
  // SetGlyph.
  numGlyphs_ = std::max(1, GlyphCountOf(glyph_));  // a strip of another shape counts as one cell
  Invalidate();
}

void TScControlButton::SetNumGlyphs(int count) {
  if (StoreChanged(numGlyphs_, std::clamp(count, 1, 4))) Invalidate();
}

void TScControlButton::SetEnabled(bool value) {
  if (!StoreChanged(enabled_, value)) return;
  if (!enabled_) {
    // With dragging_ cleared, the later moves and the release of the same press find nothing to
    // act on, so no click follows.
    down_ = dragging_ = false;
    if (timer_) timer_->Stop();
  }
  Invalidate();
}

Size TScControlButton::GetGlyphSize() const { return GlyphCellSize(glyph_, numGlyphs_); }

void TScControlButton::MouseDown(bool leftButton) {
  if (leftButton && enabled_) {
    if (StoreChanged(down_, true)) Invalidate();
    dragging_ = true;
  }
  if (repeatClicks_) {
    if (!timer_) timer_ = std::make_unique<TScTimer>([this] { RepeatTick(); });
    // Each press starts with the initial delay again; RepeatTick then changes the interval.
    timer_->Start(initialDelay_);
  }
}

void TScControlButton::MouseMove(bool inside) {
  // The pressed look and the repeat clicks follow the pointer while held.
  if (dragging_ && StoreChanged(down_, inside)) Invalidate();
}

void TScControlButton::MouseUp(bool leftButton, bool inside) {
  if (dragging_ && leftButton) {
    // The state is reset, drawn and the timer stopped before Click, so a handler that runs for
    // long or opens a dialog leaves a released button without repeats.
    dragging_ = false;
    down_ = false;
    mouseOver_ = false;
    RepaintNow();
    if (timer_) timer_->Stop();
    if (inside) {
      std::weak_ptr<bool> alive = alive_;
      Click();
      if (alive.expired()) return;
    }
    // The pointer is still where it was released: hovering again if inside.
    mouseOver_ = inside;
    if (inside && flat_) RepaintNow();
  }
  // Reached with dragging_ still set when another mouse button is released during a left press;
  // the repeat then goes on.
  if (timer_ && !dragging_) timer_->Stop();
}

void TScControlButton::MouseEnter() {
  mouseOver_ = true;
  if (flat_) RepaintNow();
}

void TScControlButton::MouseLeave() {
  mouseOver_ = false;
  if (flat_) RepaintNow();
}

void TScControlButton::Click() {
  if (OnClick) OnClick(Sender);
}

void TScControlButton::RepeatTick() {
  // With the defaults the clicks come 400, 500 and 600 ms after the press. A delay of 0 is raised
  // to 1.
  timer_->SetInterval(std::max<int>(1, delay_));
  if (!down_ || !dragging_) return;  // paused while the pointer is off the button
  try {
    Click();  // the last use of this: the handler may destroy the button
  } catch (...) {
    if (timer_) timer_->Stop();
    throw;
  }
}

// ---- Painting ----

namespace {

// The classic face of a flat or raised button; returns the rectangle inside.
Rect PaintFace(Canvas& canvas, const TScControlButton& b, Rect r, TFrameStyleEx raised, TColor fill) {
  if (b.Flat()) {
    // An idle flat button gets no border, so its rectangle stays whole. Its fill is the button's
    // own colour, whatever the caller passed.
    if (b.IsDown() || b.Hot()) r = PaintBorder(canvas, r, b.IsDown() ? fsStatus : fsPopup);
    fill = b.GetColor();
  } else {
    r = b.IsDown() ? PaintSolidBorder(canvas, r, clBtnShadow) : PaintBorder(canvas, r, raised);
  }
  canvas.SetBrush({fill, BrushStyle::Solid});
  canvas.FillRect(r);
  return r;
}

}  // namespace

void PaintControlButton(Canvas& canvas, const TScControlButton& button, int width, int height) {
  const Rect whole{0, 0, width, height};
  switch (button.Style()) {
    case cbsLeft:
    case cbsUp:
    case cbsRight:
    case cbsDown: {
      const TColor fill = button.InsideSpinEdit() ? clBtnFace : button.GetColor();
      const Rect r = PaintFace(canvas, button, whole, fsButtonUp, fill);
      // Indexed by the enum's value, so the table must change with the order of
      // TScControlButtonStyle; entry 0 stands for cbsNone, which does not come here.
      static constexpr int kDirection[] = {0, 2, 0, 3, 1};  // by style: left 2, up 0, right 3, down 1
      PaintDirectionArrow(canvas, r, 0, kDirection[button.Style()], button.IsDown(), button.Enabled());
      break;
    }
    case cbsDropDown: {
      const Rect r = PaintFace(canvas, button, whole, fsButtonUp, clBtnFace);
      PaintDropDownArrow(canvas, r, 0, button.IsDown(), button.Enabled());
      break;
    }
    case cbsNone: {
      const Rect r = PaintFace(canvas, button, whole, fsRaised, clBtnFace);
      const Size size = button.GetGlyphSize();
      if (size.cx <= 0) break;
      // Centred in the face less a pixel, one pixel down and right, one more when pressed.
      const int shift = button.IsDown() ? 2 : 1;
      // An idle flat 17 x 21 button with a 9 x 9 cell draws it at x = 1 + 6 / 2 + 1 = 5 and y = 1
      // + 10 / 2 + 1 = 7.
      const Point at{r.left + 1 + (r.Width() - 2 - size.cx) / 2 + shift,
                     r.top + 1 + (r.Height() - 2 - size.cy) / 2 + shift};
      const int n = button.NumGlyphs();
      // Pressed needs three cells and goes before disabled, which needs two; otherwise the first
      // cell is used. A fourth cell is not drawn.
      const int cell = n > 2 && button.IsDown() ? 2 : n >= 2 && !button.Enabled() ? 1 : 0;
      PaintGlyphCell(canvas, at, button.Glyph(), n, cell);
      break;
    }
  }
}

// ---- TScControlButtonWidget ----

TScControlButtonWidget::TScControlButtonWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  resize(17, 21);
  setFocusPolicy(Qt::NoFocus);
  button_.Sender = this;
  button_.SetHost(this);
}

// Detached first, so the button cannot ask a half-destroyed widget to repaint.
TScControlButtonWidget::~TScControlButtonWidget() { button_.SetHost(nullptr); }

AutomationResult TScControlButtonWidget::Click() {
  if (!isEnabled()) return AutomationResult::Error("click: " + objectName() + " is not enabled");
  button_.Click();
  return AutomationResult::Ok();
}

AutomationResult TScControlButtonWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(button_.Caption()));
  return AutomationTarget::Get(property);
}

void TScControlButtonWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  PaintControlButton(canvas, button_, width(), height());
}

void TScControlButtonWidget::enterEvent(QEnterEvent*) { button_.MouseEnter(); }
void TScControlButtonWidget::leaveEvent(QEvent*) { button_.MouseLeave(); }

void TScControlButtonWidget::mousePressEvent(QMouseEvent* event) {
  button_.MouseDown(event->button() == Qt::LeftButton);
}

void TScControlButtonWidget::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the pressed widget when the pointer is outside it, hence the test
  // against rect().
  button_.MouseMove(rect().contains(event->position().toPoint()));
}

void TScControlButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
  button_.MouseUp(event->button() == Qt::LeftButton, rect().contains(event->position().toPoint()));
}

void TScControlButtonWidget::changeEvent(QEvent* event) {
  // Qt also sends this event when a parent is enabled or disabled, so the button follows the
  // effective state.
  if (event->type() == QEvent::EnabledChange) button_.SetEnabled(isEnabled());
  QWidget::changeEvent(event);
}

}  // namespace vandrel
