#include "platform/forms/HeldCommand.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace vandrel {

namespace {
constexpr const char* kHeld = "vandrelCommandHeld";
}  // namespace

void HoldCommand(QWidget& control, bool held) {
  if (CommandHeld(control) == held) return;
  control.setProperty(kHeld, held);
  // The control draws its state again as an enabled change makes it do.
  QEvent changed(QEvent::EnabledChange);
  QCoreApplication::sendEvent(&control, &changed);
  control.update();
}

bool CommandHeld(const QWidget& control) { return control.property(kHeld).toBool(); }

bool ShownEnabled(const QWidget& control) { return control.isEnabled() && !CommandHeld(control); }

}  // namespace vandrel
