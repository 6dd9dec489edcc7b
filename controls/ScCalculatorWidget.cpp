/*
 * Turns Qt's mouse, key and focus events into calls on the TScCalculator that State() returns, and
 * hands the keys it refuses to the panel. A click takes two steps: Press passes the press on and
 * may take the focus, and the release fires OnClick when MouseUp returns true. Realign measures
 * the font first and then asks the calculator for its natural size, so the widget's minimum
 * follows the font.
 */
#include "controls/ScCalculatorWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScCalculatorWidget::TScCalculatorWidget(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScCalculator>()) {
  State().Sender = this;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  resize(147, 159);
  Realign();
}

void TScCalculatorWidget::Realign() {
  if (realigning_) return;
  // A call that arrives while this one runs returns above, so the resizing below cannot start the
  // work over.
  realigning_ = true;
  {
    // The font's "0" sets the keys' size.
    Bitmap scratch(1, 1);
    // One pixel is enough, as the canvas measures text here and draws nothing.
    QtCanvas canvas(&scratch.Image());
    canvas.SetFont(State().GetFont());
    const Size zero = canvas.TextExtent("0");
    State().SetCharSize(zero);
  }
  const Size natural = State().NaturalSize();
  setMinimumSize(natural.cx, natural.cy);
  if (State().AutoSize()) resize(natural.cx, natural.cy);
  TScPanel::Realign();
  realigning_ = false;
  update();
}

void TScCalculatorWidget::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // MouseDown hears of each left press; the focus moves only if it returns true.
  if (State().MouseDown(p.x(), p.y()) && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
}

void TScCalculatorWidget::mousePressEvent(QMouseEvent* event) { Press(event); }

// Double clicks are not told apart: the second press is one more press.
void TScCalculatorWidget::mouseDoubleClickEvent(QMouseEvent* event) { Press(event); }

void TScCalculatorWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (State().MouseUp(p.x(), p.y())) Fire(OnClick, this);
}

void TScCalculatorWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  State().MouseMove(p.x(), p.y());
}

void TScCalculatorWidget::leaveEvent(QEvent* event) {
  State().MouseLeave();
  TScPanel::leaveEvent(event);
}

void TScCalculatorWidget::keyPressEvent(QKeyEvent* event) {
  const std::u32string text = event->text().toStdU32String();
  // Text of one code point counts as typed; none or several give 0, and KeyDown still gets the key
  // code.
  const char32_t typed = text.size() == 1 ? text[0] : 0;
  if (State().KeyDown(event->key(), event->modifiers(), typed))
    event->accept();
  else
    TScPanel::keyPressEvent(event);
}

void TScCalculatorWidget::focusInEvent(QFocusEvent* event) {
  State().Enter();
  TScPanel::focusInEvent(event);
}

void TScCalculatorWidget::focusOutEvent(QFocusEvent* event) {
  State().Exit();
  TScPanel::focusOutEvent(event);
}

AutomationResult TScCalculatorWidget::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("text"))
    return AutomationResult::Ok(QString::fromStdString(State().DisplayText()));
  return TScPanel::Get(property);
}

}  // namespace vandrel
