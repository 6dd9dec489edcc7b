/*
 * Ties a group box model to a Qt widget: mouse, space bar and focus events arrive here, and the
 * model returned by State() decides what they mean. A click on the check box comes back through
 * the model's OnCheckBoxClick and is fired again from the widget. Changes to the model end in
 * Invalidate, which brings the focus policy and the caption's shortcut up to date before the panel
 * repaints. The automation methods work on the same model without going through mouse events.
 */
#include "controls/ScGroupBoxWidget.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScGroupBox::TScGroupBox(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScCustomGroupBox>()) {
  setMouseTracking(true);
  State().OnCheckBoxClick = [this] { Fire(OnCheckBoxClick, this); };
  accelerator_ = new QShortcut(this);
  accelerator_->setContext(Qt::WindowShortcut);
  QObject::connect(accelerator_, &QShortcut::activated, this, [this] { SelectFirstChild(); });
}

QKeySequence TScGroupBox::Accelerator() const { return accelerator_->key(); }

bool TScGroupBox::SelectFirstChild() {
  if (!isEnabled() || !isVisible()) return false;
  // The focus chain is a ring through the whole window, so widgets outside the box are passed over
  // and the walk ends when it is back at the box.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (!isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
      w->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  return false;
}

void TScGroupBox::Invalidate() {
  // The box takes the focus only with a check box.
  setFocusPolicy(State().TabStop() ? Qt::StrongFocus : Qt::NoFocus);
  // The key is set again only for a changed caption, as Invalidate runs far more often than
  // captions change. A caption without a mnemonic gives an empty sequence, which switches the
  // shortcut off.
  if (accelerator_ && State().Caption() != acceleratorCaption_) {
    acceleratorCaption_ = State().Caption();
    accelerator_->setKey(QKeySequence::mnemonic(QString::fromStdString(acceleratorCaption_)));
  }
  TScPanel::Invalidate();
}

void TScGroupBox::mousePressEvent(QMouseEvent* event) {
  TScPanel::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  // The model learns the position before the button, since a press need not follow a move to the
  // same point.
  State().MouseMove(p.x(), p.y());
  State().MouseDown(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScGroupBox::mouseMoveEvent(QMouseEvent* event) {
  TScPanel::mouseMoveEvent(event);
  const QPoint p = event->position().toPoint();
  State().MouseMove(p.x(), p.y());
}

void TScGroupBox::mouseReleaseEvent(QMouseEvent* event) {
  TScPanel::mouseReleaseEvent(event);
  const QPoint p = event->position().toPoint();
  State().MouseUp(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScGroupBox::leaveEvent(QEvent* event) {
  TScPanel::leaveEvent(event);
  State().MouseLeave();
}

void TScGroupBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && State().ShowCheckBox()) {
    // Repeated presses of a held key are passed on too; keyReleaseEvent holds back the repeated
    // releases, so one hold ends in one KeyUp.
    State().KeyDown(Qt::Key_Space);
    return;
  }
  TScPanel::keyPressEvent(event);
}

void TScGroupBox::keyReleaseEvent(QKeyEvent* event) {
  // A held space bar repeats press and release; only the real release counts.
  if (event->key() == Qt::Key_Space && State().ShowCheckBox()) {
    if (!event->isAutoRepeat()) State().KeyUp(Qt::Key_Space);
    return;
  }
  TScPanel::keyReleaseEvent(event);
}

void TScGroupBox::focusInEvent(QFocusEvent* event) {
  TScPanel::focusInEvent(event);
  update();
}

void TScGroupBox::focusOutEvent(QFocusEvent* event) {
  TScPanel::focusOutEvent(event);
  update();
}

AutomationResult TScGroupBox::Click() {
  if (!State().ShowCheckBox()) return TScPanel::Click();
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  State().ToggleChecked();
  return AutomationResult::Ok();
}

AutomationResult TScGroupBox::SetValue(const QString& value) {
  // The value is checked before the enabled state, so a bad value on a disabled box reports the
  // value.
  if (value != QLatin1String("1") && value != QLatin1String("0"))
    return AutomationResult::Error(QStringLiteral("value must be 1 or 0"));
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  State().SetChecked(value == QLatin1String("1"));
  return AutomationResult::Ok();
}

std::optional<AutomationCaption> TScGroupBox::Caption() {
  const TScCustomGroupBox& box = State();
  if (box.Caption().empty() || box.GroupStyle() == gsCustom) return std::nullopt;
  const QString text = QString::fromStdString(box.Caption());
  const QFont font = QtFontFor(box.CaptionFont());
  const int check = box.ShowCheckBox() ? TScCustomGroupBox::kCheckBoxSize + 4 : 0;
  // The standard and flat frames keep 8 pixels at either end of the title.
  const int inset = box.GroupStyle() == gsStandard || box.GroupStyle() == gsFlat ? 8 : 0;
  AutomationCaption caption;
  caption.text = text;
  caption.font = font;
  // With no check box, a standard box 200 wide gives an area from 8 that is 184 wide. A check box
  // takes its size plus 4 from the left, or from the right end when the box reads right to left.
  caption.area = QRect(inset + (box.RightToLeft ? 0 : check), 0, std::max(0, width() - 2 * inset - check),
                       QFontMetrics(font).height());
  caption.alignment = (box.RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
  caption.mnemonics = true;
  return caption;
}

AutomationResult TScGroupBox::Get(const QString& property) {
  if (property == QLatin1String("checked")) return AutomationResult::Ok(State().Checked() ? "1" : "0");
  return TScPanel::Get(property);
}

}  // namespace vandrel
