#pragma once

// Buttons that repeat their click while held: TScRapidFireButton (a speed
// button, optionally with a scroll arrow) and TScSpinButtons (a pair of
// arrow buttons); their state, layout and widgets.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ScControlButton.h"
#include "controls/ScControlWidget.h"
#include "controls/ScTimer.h"
#include "controls/SpeedButton.h"
#include "platform/forms/Events.h"

namespace vandrel {

enum TScScrollStyle : int { scsNone = 0, scsLeft = 1, scsUp = 2, scsRight = 3, scsDown = 4 };
enum TSpinDirection : int { sdUpDown = 0, sdLeftRight = 1 };
// Stacked (vertical) or side by side (horizontal) buttons.
enum TSpinOrientation : int { spinHorizontal = 0, spinVertical = 1 };

// A speed button that clicks again and again while held: first after
// InitialDelay, then every Delay milliseconds, as long as it is down (the
// pointer over it); dragged off it pauses. The release over it clicks once
// more.
class TScRapidFireButton : public TSpeedButton {
 public:
  TScRapidFireButton();
  ~TScRapidFireButton() override;

  std::uint16_t InitialDelay() const { return initialDelay_; }
  void SetInitialDelay(std::uint16_t ms) { initialDelay_ = ms; }
  std::uint16_t Delay() const { return delay_; }
  void SetDelay(std::uint16_t ms) { delay_ = ms; }
  TScScrollStyle ScrollStyle() const { return scrollStyle_; }
  // A scroll-arrow glyph for the style (none for scsNone).
  void SetScrollStyle(TScScrollStyle value);

  void MouseDown() override;
  void MouseUp(bool inside) override;
  void TimerExpired();
  bool RepeatTimerActive() const { return timer_ && timer_->Active(); }

 private:
  std::uint16_t initialDelay_ = 400;
  std::uint16_t delay_ = 100;
  TScScrollStyle scrollStyle_ = scsNone;
  std::unique_ptr<TScTimer> timer_;
};

// The glyph of a scroll arrow as the rapid-fire button shows it.
Bitmap ScrollArrowGlyph(TScScrollStyle style, bool enabled);

// Two arrow buttons (up/right and down/left) made of control buttons with
// repeated clicks; 16 x 25 to start with.
class TScSpinButtons : public TScComponent {
 public:
  TScSpinButtons();

  TScControlButton& UpRightButton() { return upRight_; }
  TScControlButton& DownLeftButton() { return downLeft_; }
  const TScControlButton& UpRightButton() const { return upRight_; }
  const TScControlButton& DownLeftButton() const { return downLeft_; }

  TSpinDirection Direction() const { return direction_; }
  void SetDirection(TSpinDirection value);
  TSpinOrientation Orientation() const { return orientation_; }
  // Halves (vertical) or doubles (horizontal) the width, unless loading.
  void SetOrientation(TSpinOrientation value);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  bool Enabled() const { return upRight_.Enabled(); }
  void SetEnabled(bool value);
  TColor GetColor() const { return upRight_.GetColor(); }
  void SetColor(TColor value);
  std::uint16_t Delay() const { return upRight_.Delay(); }
  void SetDelay(std::uint16_t ms);
  std::uint16_t InitialDelay() const { return upRight_.InitialDelay(); }
  void SetInitialDelay(std::uint16_t ms);
  // A picture instead of the arrow; an empty bitmap brings the arrow back.
  void SetGlyphUpRight(const Bitmap& glyph);
  void SetGlyphDownLeft(const Bitmap& glyph);
  // A glyph is written with the form only while it is the application's.
  bool StoreGlyphUpRight() const { return customUpRight_; }
  bool StoreGlyphDownLeft() const { return customDownLeft_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int width, int height);
  Rect UpRightRect() const { return upRightRect_; }
  Rect DownLeftRect() const { return downLeftRect_; }
  void Loaded() override;

  // Up clicks the up/right button, Down the down/left one.
  void KeyDown(int key);

  QObject* Sender = nullptr;
  NotifyEvent OnUpRightClick;
  NotifyEvent OnDownLeftClick;

 private:
  void AdjustButtons();
  void ArrowStyles();

  TScControlButton upRight_;
  TScControlButton downLeft_;
  TSpinDirection direction_ = sdUpDown;
  TSpinOrientation orientation_ = spinVertical;
  bool flat_ = false;
  bool customUpRight_ = false;
  bool customDownLeft_ = false;
  int width_ = 16;
  int height_ = 25;
  Rect upRightRect_;
  Rect downLeftRect_;
};

// The spin buttons' widget: paints both buttons and forwards the mouse to
// the one pressed.
class TScSpinButtonsWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScSpinButtonsWidget(QWidget* parent, const QString& name);
  ~TScSpinButtonsWidget() override;

  TScSpinButtons& State() { return state_; }
  TScComponent& Component() override { return state_; }
  // The control that takes the focus when a button is pressed.
  QWidget* FocusControl = nullptr;

  QWidget* AutomationWidget() override { return this; }

 protected:
  void Invalidate() override { update(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TScControlButton* held_ = nullptr;
  TScSpinButtons state_;
};

}  // namespace vandrel
