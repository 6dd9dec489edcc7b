#pragma once

// TScTimePicker: the clock-face time picker's widget.

#include <QPointer>

#include <memory>

#include "controls/ScPanelWidget.h"
#include "controls/ScTimePicker.h"
#include "controls/ScTimer.h"

class QFont;
class QLabel;

namespace vandrel {

// base with the family, pixel size, weight and slant of a widget's font (a
// drop-down takes its edit's font this way).
Font CanvasFontOf(const QFont& font, Font base);

// Forwards the mouse (left button the hour, right button the minute), the
// keys and the focus to the state, keeps its size at least the natural one,
// and shows the how-to-use hint below itself while the pointer is over the
// face (hidden a second after the pointer left it).
class TScTimePicker : public TScPanel {
 public:
  TScTimePicker(QWidget* parent, const QString& name);
  ~TScTimePicker() override;

  // The state, its size brought up to the widget's.
  TScCustomTimePicker& Picker() {
    picker_->SetSize(width(), height());
    return *picker_;
  }
  const TScCustomTimePicker& Picker() const { return *picker_; }

  bool HintShowing() const;
  QSize sizeHint() const override;

  // AutomationTarget: set value ("h:mm"), get time.
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void Realign() override;

 private:
  void UpdateHowToUseHint(int x, int y);
  void HideHowToUseHint();
  void HintTimerTick();

  TScCustomTimePicker* picker_;
  QPointer<QLabel> hint_;
  TScTimer hintTimer_;
};

}  // namespace vandrel
