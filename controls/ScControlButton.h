#pragma once

// TScControlButton: the small windowless button inside composite controls
// (arrow, drop-down or glyph button) that can repeat its click while held;
// TScControlButtonWidget shows it.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/ScControlWidget.h"
#include "controls/ScTimer.h"

namespace vandrel {

enum TScControlButtonStyle : int { cbsNone, cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown };

// The state of a control button. cbsNone shows Glyph (a strip of NumGlyphs
// cells: up, disabled, pressed); the other styles draw their own arrow.
// With RepeatClicks a press starts the repeat timer: after InitialDelay
// milliseconds, then every Delay milliseconds, the button clicks while it is
// held down with the pointer over it (dragged off, the timer runs on but the
// clicks pause until the pointer returns). A release over the button clicks
// once more; a release elsewhere does not. Every release stops the timer.
class TScControlButton : public TScComponent {
 public:
  TScControlButton();
  ~TScControlButton() override;

  TScControlButtonStyle Style() const { return style_; }
  void SetStyle(TScControlButtonStyle value);
  // Flat: the face shows only while hovered or pressed.
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  const Bitmap& Glyph() const { return glyph_; }
  // Copies the strip; NumGlyphs follows it (see GlyphCountOf).
  void SetGlyph(const Bitmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);  // 1 to 4
  bool RepeatClicks() const { return repeatClicks_; }
  void SetRepeatClicks(bool value) { repeatClicks_ = value; }
  std::uint16_t InitialDelay() const { return initialDelay_; }
  void SetInitialDelay(std::uint16_t ms) { initialDelay_ = ms; }
  std::uint16_t Delay() const { return delay_; }
  void SetDelay(std::uint16_t ms) { delay_ = ms; }
  TColor GetColor() const { return color_; }
  void SetColor(TColor value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  bool Enabled() const { return enabled_; }
  // Disabling a held button lets it go: no click, the timer stops.
  void SetEnabled(bool value);
  // Inside a spin edit the classic arrow face keeps the button colour
  // (clBtnFace) whatever Color says.
  bool InsideSpinEdit() const { return insideSpinEdit_; }
  void SetInsideSpinEdit(bool value);

  // Run-time state.
  bool IsDown() const { return down_; }
  bool Dragging() const { return dragging_; }
  bool MouseOver() const { return mouseOver_; }
  // Hovered while enabled.
  bool Hot() const { return mouseOver_ && enabled_; }
  bool RepeatTimerActive() const { return timer_ && timer_->Active(); }
  // One cell of the glyph strip (0 x 0 without a glyph).
  Size GetGlyphSize() const;

  // The user's actions, from the widget. inside: the pointer is over the
  // button (0 <= x < width, 0 <= y < height).
  void MouseDown(bool leftButton);
  void MouseMove(bool inside);
  void MouseUp(bool leftButton, bool inside);
  void MouseEnter();
  void MouseLeave();
  // OnClick with Sender.
  void Click();

  std::function<void(QObject*)> OnClick;
  QObject* Sender = nullptr;

 private:
  void RepeatTick();

  TScControlButtonStyle style_ = cbsNone;
  bool flat_ = false;
  Bitmap glyph_;
  int numGlyphs_ = 1;
  bool repeatClicks_ = false;
  std::uint16_t initialDelay_ = 400;
  std::uint16_t delay_ = 100;
  TColor color_ = clBtnFace;
  std::string caption_;
  bool enabled_ = true;
  bool insideSpinEdit_ = false;
  bool down_ = false;
  bool dragging_ = false;
  bool mouseOver_ = false;
  std::unique_ptr<TScTimer> timer_;  // made on the first repeating press
  // Dies with the button: a click handler may destroy the button.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The face, arrow or glyph of a button of width x height.
void PaintControlButton(Canvas& canvas, const TScControlButton& button, int width, int height);

// The thin widget of a control button (17 x 21 to start with): forwards the
// mouse and paints. Its own widget takes no focus.
class TScControlButtonWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScControlButtonWidget(QWidget* parent, const QString& name);
  ~TScControlButtonWidget() override;

  TScControlButton& Button() { return button_; }
  const TScControlButton& Button() const { return button_; }
  TScComponent& Component() override { return button_; }
  // Automation: click (one click, as a press and release over the button), get (caption).
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  AutomationResult Get(const QString& property) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }

 private:
  TScControlButton button_;
};

}  // namespace vandrel
