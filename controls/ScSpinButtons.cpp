/*
 * Repeats clicks while a button is held, and lays out, paints and drives a pair of arrow buttons.
 * The rapid-fire button runs its own timer from press to release; the pair leaves repeating to its
 * two control buttons and turns their clicks into OnUpRightClick and OnDownLeftClick. The widget
 * passes mouse, keys and enabled state to the pair and hit-tests with the same two rectangles it
 * paints. AdjustButtons computes those rectangles but does nothing while loading, so Loaded has to
 * run it again.
 */
#include "controls/ScSpinButtons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

// ---- Rapid-fire button ----

TScRapidFireButton::TScRapidFireButton() = default;
TScRapidFireButton::~TScRapidFireButton() = default;

// The timer is made on the first enabled press, so MouseUp has to allow for there being none.
void TScRapidFireButton::MouseDown() {
  TSpeedButton::MouseDown();
  if (!Enabled()) return;
  if (!timer_) timer_ = std::make_unique<TScTimer>([this] { TimerExpired(); });
  timer_->Start(initialDelay_);
}

void TScRapidFireButton::MouseUp(bool inside) {
  TSpeedButton::MouseUp(inside);
  if (timer_) timer_->Stop();
}

// The timer starts with the initial delay and changes to the repeat delay at its first expiry.
// With the defaults of 400 and 100 ms, a steady hold clicks at about 400, 500 and 600 ms. A delay
// changed during the hold is picked up at the next tick.
void TScRapidFireButton::TimerExpired() {
  if (timer_->Interval() != delay_) timer_->SetInterval(delay_);
  // Only while held down over the button: dragged off, the repeats pause.
  if (Pressed() && MouseInControl()) Click();
}

Bitmap ScrollArrowGlyph(TScScrollStyle style, bool enabled) {
  if (style == scsNone) return Bitmap();
  Bitmap button(17, 17, ColorToRGB(clBtnFace));
  {
    QtCanvas canvas(&button.Image());
    // The arrow codes are 0 up, 1 down, 2 left and 3 right, which is not the order of
    // TScScrollStyle, so the style can't be passed on as it is.
    const int direction = style == scsLeft ? 2 : style == scsUp ? 0 : style == scsRight ? 3 : 1;
    PaintDirectionArrow(canvas, Rect{0, 0, 17, 17}, 0, direction, false, enabled);
  }
  // Cuts out just the part with the arrow: 9 x 9 pixels for left and right, 9 x 6 for up and down.
  Rect part;
  switch (style) {
    case scsLeft: part = Rect{4, 4, 13, 13}; break;
    case scsRight: part = Rect{6, 4, 15, 13}; break;
    case scsUp: part = Rect{4, 5, 13, 11}; break;
    default: part = Rect{4, 6, 13, 12}; break;
  }
  return Bitmap(button.Image().copy(part.left, part.top, part.Width(), part.Height()));
}

void TScRapidFireButton::SetScrollStyle(TScScrollStyle value) {
  if (!StoreChanged(scrollStyle_, value)) return;
  SetGlyph(ScrollArrowGlyph(value, Enabled()));
  Changed();
}

// ---- Spin buttons ----

TScSpinButtons::TScSpinButtons() {
  for (TScControlButton* b : {&upRight_, &downLeft_}) {
    b->SetRepeatClicks(true);
    b->SetNumGlyphs(2);
  }
  // The handlers and Sender are read at the time of the click, so the owner can set them after
  // construction.
  upRight_.OnClick = [this](QObject*) { Fire(OnUpRightClick, Sender); };
  downLeft_.OnClick = [this](QObject*) { Fire(OnDownLeftClick, Sender); };
  ArrowStyles();
  AdjustButtons();
}

void TScSpinButtons::ArrowStyles() {
  if (!customUpRight_) upRight_.SetStyle(direction_ == sdUpDown ? cbsUp : cbsRight);
  if (!customDownLeft_) downLeft_.SetStyle(direction_ == sdUpDown ? cbsDown : cbsLeft);
}

// The empty bitmaps clear both custom flags, and ArrowStyles then picks arrows for the new
// direction; direction_ must therefore be stored first.
void TScSpinButtons::SetDirection(TSpinDirection value) {
  if (!StoreChanged(direction_, value)) return;
  SetGlyphUpRight(Bitmap());
  SetGlyphDownLeft(Bitmap());
  Invalidate();
}

void TScSpinButtons::SetOrientation(TSpinOrientation value) {
  if (!StoreChanged(orientation_, value)) return;
  // Keeps each button as wide as it was: 16 stacked becomes 32 side by side, and 32 goes back to
  // 16.
  if (!IsLoading()) width_ = value == spinVertical ? width_ / 2 : width_ * 2;
  AdjustButtons();
  Invalidate();
}

void TScSpinButtons::SetFlat(bool value) {
  if (!StoreChanged(flat_, value)) return;
  upRight_.SetFlat(value);
  downLeft_.SetFlat(value);
}

// The pair has no enabled flag of its own. Enabled() asks the up/right button, so both have to be
// set alike.
void TScSpinButtons::SetEnabled(bool value) {
  upRight_.SetEnabled(value);
  downLeft_.SetEnabled(value);
  Invalidate();
}

void TScSpinButtons::SetColor(TColor value) {
  upRight_.SetColor(value);
  downLeft_.SetColor(value);
  Invalidate();
}

void TScSpinButtons::SetDelay(std::uint16_t ms) {
  upRight_.SetDelay(ms);
  downLeft_.SetDelay(ms);
}

void TScSpinButtons::SetInitialDelay(std::uint16_t ms) {
  upRight_.SetInitialDelay(ms);
  downLeft_.SetInitialDelay(ms);
}

void TScSpinButtons::SetGlyphUpRight(const Bitmap& glyph) {
  // Set before ArrowStyles runs, since that skips a button marked as custom.
  customUpRight_ = !glyph.IsEmpty();
  upRight_.SetGlyph(glyph);
  if (customUpRight_)
    upRight_.SetStyle(cbsNone);
  else
    ArrowStyles();
}

void TScSpinButtons::SetGlyphDownLeft(const Bitmap& glyph) {
  customDownLeft_ = !glyph.IsEmpty();
  downLeft_.SetGlyph(glyph);
  if (customDownLeft_)
    downLeft_.SetStyle(cbsNone);
  else
    ArrowStyles();
}

void TScSpinButtons::SetBounds(int width, int height) {
  width_ = width;
  height_ = height;
  AdjustButtons();
}

void TScSpinButtons::Loaded() {
  TScComponent::Loaded();
  AdjustButtons();
}

// The second half takes an odd pixel: a height of 25 gives the upper button 12 rows and the lower
// 13, a width of 33 gives the left one 16 columns and the right 17.
void TScSpinButtons::AdjustButtons() {
  if (IsLoading()) return;
  if (orientation_ == spinVertical) {
    const int h = height_ / 2;
    upRightRect_ = Rect{0, 0, width_, h};
    downLeftRect_ = Rect{0, h, width_, height_};
  } else {
    const int w = width_ / 2;
    upRightRect_ = Rect{w, 0, width_, height_};
    downLeftRect_ = Rect{0, 0, w, height_};
  }
  Realign();
}

void TScSpinButtons::KeyDown(int key) {
  if (key == Qt::Key_Up) upRight_.Click();
  if (key == Qt::Key_Down) downLeft_.Click();
}

// ---- The widget ----

TScSpinButtonsWidget::TScSpinButtonsWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // paintEvent covers the whole widget with its bitmap, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(16, 25);
  state_.Sender = this;
  state_.SetHost(this);
  state_.UpRightButton().SetHost(this);
  state_.DownLeftButton().SetHost(this);
  // Qt holds back the resize event of a hidden widget, so the first layout is made here.
  state_.SetBounds(width(), height());
}

TScSpinButtonsWidget::~TScSpinButtonsWidget() {
  // state_ is destroyed after this body, so the hosts are cleared first to keep it from calling
  // back into a half-destroyed widget.
  state_.SetHost(nullptr);
  state_.UpRightButton().SetHost(nullptr);
  state_.DownLeftButton().SetHost(nullptr);
}

void TScSpinButtonsWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  Bitmap bitmap(width(), height(), ColorToRGB(clBtnFace));
  {
    QtCanvas canvas(&bitmap.Image());
    for (auto [button, rect] : {std::pair{&state_.UpRightButton(), state_.UpRightRect()},
                                std::pair{&state_.DownLeftButton(), state_.DownLeftRect()}}) {
      if (rect.IsEmpty()) continue;
      Bitmap face(rect.Width(), rect.Height(), ColorToRGB(clBtnFace));
      {
        QtCanvas faceCanvas(&face.Image());
        PaintControlButton(faceCanvas, *button, rect.Width(), rect.Height());
      }
      canvas.Draw(rect.left, rect.top, face);
    }
  }
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap.Image());
}

void TScSpinButtonsWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_.SetBounds(width(), height());
}

namespace {
// The right and bottom edges are outside, so a point on the line shared by both buttons belongs to
// just one of them.
bool Inside(const Rect& r, QPoint p) {
  return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}
}  // namespace

void TScSpinButtonsWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // This widget takes no focus itself. FocusControl gets it before the button sees the press, so
  // it is already focused when a click arrives.
  if (event->button() == Qt::LeftButton && FocusControl && FocusControl->focusPolicy() != Qt::NoFocus &&
      !FocusControl->hasFocus())
    FocusControl->setFocus(Qt::MouseFocusReason);
  held_ = Inside(state_.UpRightRect(), p)    ? &state_.UpRightButton()
          : Inside(state_.DownLeftRect(), p) ? &state_.DownLeftButton()
                                             : nullptr;
  if (held_) held_->MouseDown(event->button() == Qt::LeftButton);
}

void TScSpinButtonsWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // While a button is held the moves go to it alone, so the other one doesn't react when the
  // pointer is dragged across it.
  if (held_) {
    held_->MouseMove(Inside(held_ == &state_.UpRightButton() ? state_.UpRightRect() : state_.DownLeftRect(), p));
    return;
  }
  for (auto [button, rect] : {std::pair{&state_.UpRightButton(), state_.UpRightRect()},
                              std::pair{&state_.DownLeftButton(), state_.DownLeftRect()}}) {
    const bool in = Inside(rect, p);
    if (in != button->MouseOver()) in ? button->MouseEnter() : button->MouseLeave();
  }
}

void TScSpinButtonsWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!held_) return;
  TScControlButton* button = held_;
  // Cleared before MouseUp, so that a click handler run from there finds no button held.
  held_ = nullptr;
  const QPoint p = event->position().toPoint();
  button->MouseUp(event->button() == Qt::LeftButton,
                  Inside(button == &state_.UpRightButton() ? state_.UpRightRect() : state_.DownLeftRect(), p));
}

void TScSpinButtonsWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_.UpRightButton().MouseLeave();
  state_.DownLeftButton().MouseLeave();
}

void TScSpinButtonsWidget::keyPressEvent(QKeyEvent* event) {
  state_.KeyDown(event->key());
  QWidget::keyPressEvent(event);
}

void TScSpinButtonsWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends this change also when a parent is enabled or disabled, so the buttons follow that
  // too.
  if (event->type() == QEvent::EnabledChange) state_.SetEnabled(isEnabled());
}

}  // namespace vandrel
