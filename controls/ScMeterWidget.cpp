/*
 * Ties the border and meter states to Qt: the widget owns its state, serves as its host, and
 * brings it to the widget's current size before painting. Automation text is parsed on its way to
 * the meter's value, and property names the meter does not handle go on to the base widget.
 */
#include "controls/ScMeterWidget.h"

#include <QPainter>

#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"

namespace vandrel {

TScBorderWidget::TScBorderWidget(QWidget* parent, const QString& name)
    : TScBorderWidget(parent, name, std::make_unique<TScBorder>()) {}

TScBorderWidget::TScBorderWidget(QWidget* parent, const QString& name, std::unique_ptr<TScBorder> state)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(name);
  state_->SetHost(this);
  // The state's own default size goes to the widget first; the size is then read back, as Qt may
  // bound a resize.
  resize(state_->Width(), state_->Height());
  state_->SetSize(width(), height());
}

// This body runs before state_ is destroyed, so the state has no host left by then.
TScBorderWidget::~TScBorderWidget() { state_->SetHost(nullptr); }

TColor TScBorderWidget::ParentColor() const {
  const QWidget* parent = parentWidget();
  if (!parent) return clBtnFace;
  return FromQColor(parent->palette().color(parent->backgroundRole()));
}

void TScBorderWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  // A border is not opaque: only the frame is painted over the parent.
  state_->SetSize(width(), height());
  QPainter painter(this);
  QtCanvas canvas(&painter);
  state_->Paint(canvas);
}

void TScBorderWidget::resizeEvent(QResizeEvent* event) {
  state_->SetSize(width(), height());
  QWidget::resizeEvent(event);
}

TScMeterWidget::TScMeterWidget(QWidget* parent, const QString& name)
    : TScBorderWidget(parent, name, std::make_unique<TScMeter>()) {
  // Qt skips erasing the background, so painting must cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

AutomationResult TScMeterWidget::SetValue(const QString& value) {
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!ok) return AutomationResult::Error(QStringLiteral("not a number: %1").arg(value));
  // A number outside Min..Max still answers Ok.
  State().SetValue(number);
  return AutomationResult::Ok();
}

AutomationResult TScMeterWidget::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("value"))
    return AutomationResult::Ok(QString::number(State().Value()));
  if (property == QLatin1String("percent")) return AutomationResult::Ok(QString::number(State().GetPercent()));
  return TScBorderWidget::Get(property);
}

}  // namespace vandrel
