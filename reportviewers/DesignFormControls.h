#pragma once

// The small makers the report design dialogs build their forms with: each
// control named (its objectName), captioned and placed in one call.

#include <QGroupBox>
#include <QString>

#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers::designform {

// wrap: the label's wrap width (0: one line).
Label* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int wrap = 0);
Button* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h = 25);
QGroupBox* MakeGroup(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h);
Edit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w);
CheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w);
ListBox* MakeList(QWidget* parent, const QString& name, int x, int y, int w, int h);

}  // namespace vandrel::reportviewers::designform
