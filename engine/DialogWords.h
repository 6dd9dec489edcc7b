#pragma once

// The dialog service's button words from the string table.

#include <QStringList>

namespace vandrel {

// The words of every QuestionButton, in its order, from the string table: what
// whoever installs a dialog service passes to it (HeadlessDialogService::SetButtonWords).
QStringList DialogButtonWords();

}  // namespace vandrel
