#pragma once

// TScSpinnerWidget: the spinner's widget.

#include <QWidget>

#include "controls/ScControlWidget.h"
#include "controls/ScSpinner.h"

namespace vandrel {

// Forwards the mouse, keys, wheel and focus to TScSpinner and paints it; the
// focus rectangle follows the window's keyboard cues.
class TScSpinnerWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScSpinnerWidget(QWidget* parent, const QString& name);
  ~TScSpinnerWidget() override;

  TScSpinner& State() { return state_; }
  TScComponent& Component() override { return state_; }

  // AutomationTarget: set value (an integer), get value.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  void Invalidate() override { update(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Shown, it listens to its window's keyboard cues (once).
  void showEvent(QShowEvent* event) override;

 private:
  TScSpinner state_;
  bool listensToCues_ = false;
};

}  // namespace vandrel
