#pragma once

// The folder controls' item menu on screen: a popup menu built from a
// TScShellContextMenu, with the "Open with" and "Send To" submenus and the
// applications' and entries' pictures. The Send To submenu is filled from
// the send-to folder each time it opens; a typed letter there moves to (or,
// when only one entry starts with it, runs) the entry it begins.

#include <QPoint>
#include <functional>
#include <memory>

#include "controls/ScShellMenu.h"

class QMenu;
class QWidget;

namespace vandrel {

using ShellMenuRun = std::function<void(TScShellContextMenu& menu, int command)>;
// The menu pops up at a global position and deletes itself when closed; a
// chosen command calls run (Send To entries with their number, 1 up).
// The command under the mouse goes to hint (with whether it is a submenu's title).
using ShellMenuHover = std::function<void(const TScShellContextMenu& menu, int command, bool popup)>;
QMenu* PopupShellMenu(QWidget* owner, std::shared_ptr<TScShellContextMenu> menu, QPoint globalPos, ShellMenuRun run,
                      ShellMenuHover hint = nullptr);

}  // namespace vandrel
