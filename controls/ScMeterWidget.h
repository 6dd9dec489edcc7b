#pragma once

// The widgets of the border and the meter.

#include <QWidget>

#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScMeter.h"

namespace vandrel {

// Shows a TScBorder (or a TScMeter, through TScMeterWidget); the border's
// interior lets the parent show through.
class TScBorderWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScBorderWidget(QWidget* parent, const QString& name);
  ~TScBorderWidget() override;

  // The state, its size brought up to the widget's (a hidden widget hears
  // of its resizing only when shown).
  TScBorder& State() {
    state_->SetSize(width(), height());
    return *state_;
  }
  TScComponent& Component() override { return *state_; }
  QWidget* AutomationWidget() override { return this; }

 protected:
  TScBorderWidget(QWidget* parent, const QString& name, std::unique_ptr<TScBorder> state);
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  TColor ParentColor() const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<TScBorder> state_;
};

// The meter's widget; automation reads and sets its value.
class TScMeterWidget : public TScBorderWidget {
 public:
  TScMeterWidget(QWidget* parent, const QString& name);
  TScMeter& State() { return static_cast<TScMeter&>(TScBorderWidget::State()); }

  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;
};

}  // namespace vandrel
