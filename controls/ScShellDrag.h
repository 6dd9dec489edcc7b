#pragma once

// The folder controls' drags, and the menu a right-button drop asks with.
// Every drag the shell tree or list starts runs through ExecShellDrag, so a
// folder control under the drop knows the drag is the program's own and
// which button began it. A drop of the program's own right-button drag asks
// what to do: the menu of copy, move and link opens where it was dropped,
// once the drag has ended, and the entry chosen does it. A drag from or onto
// another program carries no such question and takes its kind from the keys.

#include <QtCore/qnamespace.h>
#include <QContextMenuEvent>
#include <QPoint>
#include <functional>
#include <optional>

#include "controls/ScShellCtrls.h"

class QDrag;
class QMenu;
class QMimeData;
class QWidget;

namespace vandrel {

// Runs a drag of a folder control's items (the data goes to the drag), with
// copy, move and link offered. afterDrop runs when a drop took the items,
// and again after a drop menu's entry has done its work (the source shows
// what a move took away). Returns the drop's action, IgnoreAction for none.
Qt::DropAction ExecShellDrag(QWidget* source, QMimeData* data, bool rightButton,
                             const std::function<void()>& afterDrop);

// Whether the data of a drag event is that of the program's own running
// right-button drag.
bool IsOwnRightButtonDrag(const QMimeData* data);

// A drop of the program's own right-button drag on a folder control: the
// menu opens at globalPos over target once the drag has ended, offering the
// kinds given; the entry chosen calls drop with its kind. The caller takes
// the drop as a copy for the drag's sake.
void AskDropKindAfterDrag(QWidget* target, QPoint globalPos, Qt::DropActions kinds, Qt::KeyboardModifiers keys,
                          std::function<void(TScDropKind)> drop);

// The drop menu itself: "Copy Here", "Move Here", "Create Links Here" for
// the kinds given, then "Cancel"; the entry the keys would choose is its
// default. It pops up at once, a child of owner, and deletes itself when
// closed; a chosen kind calls drop.
QMenu* PopupDropMenu(QWidget* owner, QPoint globalPos, Qt::DropActions kinds, Qt::KeyboardModifiers keys,
                     std::function<void(TScDropKind)> drop);

// Tests run a drag through this in place of the platform's (a display
// nobody sees has no drags): it gets the drag and the actions offered and
// answers as the drag would.
using ShellDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions offered)>;
class ScopedShellDragRunner {
 public:
  explicit ScopedShellDragRunner(ShellDragRunner runner);
  ~ScopedShellDragRunner();
  ScopedShellDragRunner(const ScopedShellDragRunner&) = delete;
  ScopedShellDragRunner& operator=(const ScopedShellDragRunner&) = delete;

 private:
  ShellDragRunner previous_;
};

// The item menu of a right-button press, held until the button-up shows
// that no drag began (on X11 the menu event comes with the press).
class HeldItemMenu {
 public:
  void Hold(const QContextMenuEvent& event);
  void Forget() { held_.reset(); }
  // Gives the held menu event to show, and forgets it; nothing when none is held.
  void ShowIfHeld(const std::function<void(QContextMenuEvent*)>& show);

 private:
  struct Held {
    QPoint pos;
    QPoint globalPos;
    Qt::KeyboardModifiers modifiers;
  };
  std::optional<Held> held_;
};

}  // namespace vandrel
