#pragma once

// The progress bar's widget.

#include <QWidget>

#include "controls/ScControlWidget.h"
#include "controls/ScProgressBar.h"

namespace vandrel {

// Shows a TScCustomProgressBar; SetPercent repaints it before returning, so a
// bar advanced between long start-up steps shows each step.
class TScProgressBar : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScProgressBar(QWidget* parent, const QString& name);
  ~TScProgressBar() override;

  // The state, its size brought up to the widget's.
  TScCustomProgressBar& State();
  TScComponent& Component() override { return state_; }
  QWidget* AutomationWidget() override { return this; }
  // get: the percent; get parts: "complete / total".
  AutomationResult Get(const QString& property) override;

 protected:
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TScCustomProgressBar state_;
};

}  // namespace vandrel
