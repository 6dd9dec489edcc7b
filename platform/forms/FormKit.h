#pragma once

// The small kit the windows build their forms with: each standard control
// named (its objectName), captioned and placed in one call, and the one
// message box with the program's caption.

#include <QGroupBox>
#include <QString>

#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"

namespace vandrel::formkit {

// wrap: the label's wrap width (0: one line). The label sizes itself to its
// caption; only its place is given.
Label* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int wrap = 0);
Button* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h = 25);
QGroupBox* MakeGroup(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h);
Edit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w);
CheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w);
ListBox* MakeList(QWidget* parent, const QString& name, int x, int y, int w, int h);

// The program's message box under the program's caption (the dialog
// service's); returns the modal result of the button pressed.
int MessageBox(const QString& text, int iconKind, int buttonSet = MSGBOX_BUTTONS_OK, int defaultButton = 0);

}  // namespace vandrel::formkit
