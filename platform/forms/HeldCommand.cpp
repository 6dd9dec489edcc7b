#include "platform/forms/HeldCommand.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace vandrel {

namespace {
constexpr const char* kHeld = "vandrelCommandHeld";

// A held control takes no press and no key, as a disabled one gets none: a
// control drawn disabled that still acted on its own input (a menu button
// dropping its menu on a click or F4) would run a command, or a menu's
// modal loop, where none is taken.
class HeldInput : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsOperatorInput(event->type())) return false;
    auto* control = qobject_cast<QWidget*>(receiver);
    return control && CommandHeld(*control);
  }
};

HeldInput& TheHeldInput() {
  static HeldInput* input = new HeldInput;
  return *input;
}

// A press under way as the hold begins is let go: its release, which the
// hold filters, would else leave the control pressed, drawn down through
// the step and clicking on a release given after it. The styled buttons let
// go of a press (the mouse's and Space's) as they are shown disabled, on the
// enabled change the hold sends; a Qt button lets go of one only on its
// release, so it is given one away from it, which clicks nothing. It goes
// to the button itself, past the event filters, which would take it for the
// operator's input and drop it.
void LetGoOfPress(QWidget& control) {
  if (!qobject_cast<QAbstractButton*>(&control)) return;
  const QPointF away(-1, -1);
  QMouseEvent release(QEvent::MouseButtonRelease, away, control.mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  static_cast<QObject&>(control).event(&release);
}

}  // namespace

bool IsOperatorInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
  }
}

void HoldCommand(QWidget& control, bool held) {
  if (CommandHeld(control) == held) return;
  if (held) LetGoOfPress(control);
  control.setProperty(kHeld, held);
  if (held)
    control.installEventFilter(&TheHeldInput());
  else
    control.removeEventFilter(&TheHeldInput());
  // The control draws its state again as an enabled change makes it do.
  QEvent changed(QEvent::EnabledChange);
  QCoreApplication::sendEvent(&control, &changed);
  control.update();
}

bool CommandHeld(const QWidget& control) { return control.property(kHeld).toBool(); }

bool ShownEnabled(const QWidget& control) { return control.isEnabled() && !CommandHeld(control); }

}  // namespace vandrel
