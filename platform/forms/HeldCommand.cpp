#include "platform/forms/HeldCommand.h"

#include <QCoreApplication>
#include <QEvent>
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
