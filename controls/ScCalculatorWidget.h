#pragma once

// TScCalculatorWidget: the pocket calculator's widget over TScCalculator.

#include "controls/ScCalculator.h"
#include "controls/ScPanelWidget.h"

namespace vandrel {

// Forwards the mouse, the keys and the focus to the calculator and paints
// it; measures the calculator's font and keeps its natural size (the
// smallest it may take, and its size while AutoSize). A fast second click
// on a key is one more click on it.
class TScCalculatorWidget : public TScPanel {
 public:
  TScCalculatorWidget(QWidget* parent, const QString& name);

  TScCalculator& State() { return static_cast<TScCalculator&>(TScPanel::State()); }
  const TScCalculator& State() const { return static_cast<const TScCalculator&>(TScPanel::State()); }

  // AutomationTarget: get the display ("" or "text").
  AutomationResult Get(const QString& property) override;

 protected:
  void Realign() override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Press(QMouseEvent* event);
  bool realigning_ = false;
};

}  // namespace vandrel
