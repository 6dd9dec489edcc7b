#pragma once

// The program's main window, once it exists: a window without an owner that
// is to be centred on its owner form (the program's message box) is centred
// on it, as long as it is shown, and on the screen before and after.

class QWidget;

namespace vandrel {

// Set once the main window is made, and back to null before it goes.
void SetProgramMainWindow(QWidget* window);
// The main window while it exists; null before and after.
QWidget* ProgramMainWindow();

}  // namespace vandrel
