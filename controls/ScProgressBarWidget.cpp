/*
 * Puts a TScCustomProgressBar on screen: the widget is its host, so the state's repaint requests
 * come back here, and the widget's size is handed to the state before each paint.
 */
#include "controls/ScProgressBarWidget.h"

#include <QPainter>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScProgressBar::TScProgressBar(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setAttribute(Qt::WA_OpaquePaintEvent);
  state_.SetHost(this);
  resize(state_.Width(), state_.Height());
}

// Detached first, as the state outlives this body and must not call back into a half-destroyed
// widget.
TScProgressBar::~TScProgressBar() { state_.SetHost(nullptr); }

// Qt holds back resize events of a hidden widget, so the size is refreshed here.
TScCustomProgressBar& TScProgressBar::State() {
  state_.SetSize(width(), height());
  return state_;
}

AutomationResult TScProgressBar::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("percent"))
    return AutomationResult::Ok(QString::number(state_.Percent()));
  if (property == QLatin1String("parts"))
    return AutomationResult::Ok(QStringLiteral("%1 / %2").arg(state_.PartsComplete()).arg(state_.TotalParts()));
  return AutomationTarget::Get(property);
}

void TScProgressBar::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  state_.SetSize(width(), height());
  PaintThroughBitmap(*this, clBtnFace, [this](Canvas& canvas) { state_.Paint(canvas); });
}

void TScProgressBar::resizeEvent(QResizeEvent* event) {
  state_.SetSize(width(), height());
  QWidget::resizeEvent(event);
}

}  // namespace vandrel
