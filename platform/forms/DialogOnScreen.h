#pragma once

// Qt's own dialogs (file, print, page setup, colour) size themselves for a
// screen with room: on a small one (1024x768 at a scale of 2) a file dialog
// opens larger than the screen, with its buttons and its file type list out
// of reach, and a print dialog grows past the screen's foot when its options
// open. Run through here, such a dialog keeps within the available area of
// its screen, as the program's own windows do.

#include <QList>
#include <QMargins>
#include <QRect>
#include <functional>

class QDialog;
class QWidget;

namespace vandrel {

// Shows the dialog modally within its screen; its result.
int ExecWithinScreen(QDialog& dialog);

// Where the dialog may go: the areas and the frame the window manager puts
// around it, asked each time it is fitted.
struct DialogRoom {
  std::function<QList<QRect>()> areas;
  std::function<QMargins(const QWidget*)> frame;
};

// Keeps the dialog within the room: fitted (placed, shrunk, its contents
// scrolled where its controls need more than the room) when it is shown, and
// again each time its layout has changed while it is shown (it grew, or
// moved a part of itself into view).
void KeepWithinRoom(QDialog& dialog, DialogRoom room);

}  // namespace vandrel
