/*
 * Connects Qt's events to the spinner state in state_, which holds the value and does the
 * painting. Mouse, key, wheel and focus events go in; repaint requests come back through the
 * host's Invalidate, and focus moves through the two callbacks set in the constructor. The state
 * keeps its own size, so the widget copies width() and height() into it whenever they may have
 * changed.
 */
#include "controls/ScSpinnerWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "controls/ScKeyboardCues.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScSpinnerWidget::TScSpinnerWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the hot area could not
  // follow a resting mouse.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(85, 21);
  state_.Sender = this;
  state_.SetHost(this);
  state_.SetSize(width(), height());
  state_.FocusNext = [this] { focusNextChild(); };
  state_.TakeFocusRequest = [this] {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  };
}

// state_ is destroyed after this body, so the link back to the widget is cut first.
TScSpinnerWidget::~TScSpinnerWidget() { state_.SetHost(nullptr); }

void TScSpinnerWidget::paintEvent(QPaintEvent*) {
  state_.SetSize(width(), height());
  PaintThroughBitmap(*this, state_.Color(),
                     [this](Canvas& canvas) { state_.Paint(canvas, ScKeyboardCues::For(this).ShowFocusRects()); });
}

void TScSpinnerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_.SetSize(width(), height());
}

void TScSpinnerWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  state_.MouseDown(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScSpinnerWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  state_.MouseMove(p.x(), p.y());
}

void TScSpinnerWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  state_.MouseUp(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScSpinnerWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_.MouseLeave();
}

void TScSpinnerWidget::keyPressEvent(QKeyEvent* event) {
  state_.KeyDown(event->key(), event->modifiers());
  const std::u32string chars = event->text().toStdU32String();
  // Arrow keys carry no text and give 0, so only KeyDown sees them; Return counts as '\r' even
  // when its event has no text.
  char32_t key = chars.size() == 1 ? chars[0] : (event->key() == Qt::Key_Return ? U'\r' : 0);
  if (key) state_.KeyPress(key);
}

void TScSpinnerWidget::wheelEvent(QWheelEvent* event) {
  state_.MouseWheel(event->angleDelta().y() < 0, event->modifiers() & Qt::ControlModifier);
  // Accepted so that a scrolling parent does not move as well.
  event->accept();
}

void TScSpinnerWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  state_.Enter();
  repaint();
}

void TScSpinnerWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  state_.Exit();
  repaint();
}

void TScSpinnerWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Every show sends this event, hence the flag; by now the widget normally sits in its final
  // window, whose cues it needs.
  if (!listensToCues_) ScKeyboardCues::For(this).AddRepaintListener(this);
  listensToCues_ = true;
}

void TScSpinnerWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt also sends EnabledChange when a parent is disabled, and isEnabled() includes that.
  if (event->type() == QEvent::EnabledChange) state_.SetEnabled(isEnabled());
}

// The text is parsed first, so "12x" reports a bad integer even on a disabled spinner. Ok means
// the number was handed to the state; the resulting value is not read back.
AutomationResult TScSpinnerWidget::SetValue(const QString& value) {
  bool ok = false;
  const int v = value.toInt(&ok);
  if (!ok) return AutomationResult::Error(QStringLiteral("value must be an integer"));
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  state_.SetValue(v);
  return AutomationResult::Ok();
}

AutomationResult TScSpinnerWidget::Get(const QString& property) {
  if (property == QLatin1String("value")) return AutomationResult::Ok(QString::number(state_.Value()));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
