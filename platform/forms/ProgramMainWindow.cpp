#include "platform/forms/ProgramMainWindow.h"

#include <QPointer>
#include <QWidget>

namespace vandrel {

namespace {
// Main thread only, as every window is.
QPointer<QWidget> mainWindow;
}  // namespace

void SetProgramMainWindow(QWidget* window) { mainWindow = window; }

QWidget* ProgramMainWindow() { return mainWindow.data(); }

}  // namespace vandrel
