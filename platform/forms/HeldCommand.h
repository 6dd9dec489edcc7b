#pragma once

// A command control held by its window: drawn and answering as disabled,
// while its own enabled state (setEnabled, isEnabled, its parents') stays
// the window's to set and read. A window that takes no command for a while
// (an operator step under way) holds its commands so, without losing the
// state its controls keep in their enabled flags. A control that paints its
// enabled state reads ShownEnabled, and reads it again on the EnabledChange
// event a hold or a release sends it. A held control takes no press and no
// key (no operator's input, IsOperatorInput, reaches it); a press under way
// as the hold begins is let go, drawn up again and never taken as a click,
// even when its release comes after the hold. A held control keeps the
// focus it has: a hold moves nothing, so nothing fires because a step began.

#include <QEvent>

class QWidget;

namespace vandrel {

// The operator's input to a control: its mouse buttons, keys, shortcuts
// (a mnemonic among them), context menu, wheel and drops.
bool IsOperatorInput(QEvent::Type type);

void HoldCommand(QWidget& control, bool held);
bool CommandHeld(const QWidget& control);
// Enabled (its own state and its parents') and not held: what it shows.
bool ShownEnabled(const QWidget& control);

}  // namespace vandrel
