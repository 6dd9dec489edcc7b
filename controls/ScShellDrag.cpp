/*
 * Runs the folder controls' drags and puts off the question a right-button drop asks until the
 * drag is over. While ExecShellDrag runs, a drop handler can test its data with
 * IsOwnRightButtonDrag and leave a request with AskDropKindAfterDrag; ExecShellDrag takes that
 * request up after the drag and opens the menu. The running drag, the request and the test runner
 * are single values for the whole program, so a request left outside a drag is dropped when the
 * next one starts.
 */
#include "controls/ScShellDrag.h"

#include <QAction>
#include <QDrag>
#include <QFont>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <optional>

namespace vandrel {

namespace {

ShellDragRunner& DragRunner() {
  static ShellDragRunner runner;
  return runner;
}

// The drag the program runs now (one at a time: a drag holds the mouse).
struct RunningDrag {
  // Kept for its address only, to compare with an event's data; the drag owns the object.
  const QMimeData* data = nullptr;
  bool rightButton = false;
};
RunningDrag& Running() {
  static RunningDrag running;
  return running;
}

// A drop that asks, waiting for the end of its drag.
struct PendingAsk {
  QPointer<QWidget> target;
  QPoint globalPos;
  Qt::DropActions kinds;
  Qt::KeyboardModifiers keys;
  std::function<void(TScDropKind)> drop;
};
std::optional<PendingAsk>& Pending() {
  static std::optional<PendingAsk> pending;
  return pending;
}

}  // namespace

Qt::DropAction ExecShellDrag(QWidget* source, QMimeData* data, bool rightButton,
                             const std::function<void()>& afterDrop) {
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  Running() = RunningDrag{data, rightButton};
  Pending().reset();
  Qt::DropAction done = Qt::IgnoreAction;
  if (DragRunner()) {
    done = DragRunner()(*drag, offered);
    // Qt disposes of a drag it has run through exec; one given to a runner must be released here.
    drag->deleteLater();
  } else {
    done = drag->exec(offered, Qt::CopyAction);
  }
  Running() = RunningDrag{};
  if (done != Qt::IgnoreAction && afterDrop) afterDrop();
  // The menu opens only now: while the drag ran, the mouse was the drag's.
  std::optional<PendingAsk> ask = std::move(Pending());
  // A moved-from optional still counts as filled, so it is emptied explicitly.
  Pending().reset();
  if (ask && ask->target) {
    // The menu outlives this call, so the source may be gone when an entry is chosen; the drop is
    // still done, only afterDrop is left out.
    QPointer<QWidget> from(source);
    PopupDropMenu(ask->target, ask->globalPos, ask->kinds, ask->keys,
                  [drop = std::move(ask->drop), from, afterDrop](TScDropKind kind) {
                    drop(kind);
                    if (from && afterDrop) afterDrop();
                  });
  }
  return done;
}

bool IsOwnRightButtonDrag(const QMimeData* data) { return data && Running().data == data && Running().rightButton; }

void AskDropKindAfterDrag(QWidget* target, QPoint globalPos, Qt::DropActions kinds, Qt::KeyboardModifiers keys,
                          std::function<void(TScDropKind)> drop) {
  Pending() = PendingAsk{target, globalPos, kinds, keys, std::move(drop)};
}

QMenu* PopupDropMenu(QWidget* owner, QPoint globalPos, Qt::DropActions kinds, Qt::KeyboardModifiers keys,
                     std::function<void(TScDropKind)> drop) {
  auto* menu = new QMenu(owner);
  menu->setObjectName(QStringLiteral("DropMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  struct Entry {
    TScDropKind kind;
    const char* caption;
  };
  static constexpr Entry kEntries[] = {{sdkCopy, "Copy Here"}, {sdkMove, "Move Here"}, {sdkLink, "Create Links Here"}};
  // The kind the keys choose is the default; copy where that kind is not offered.
  TScDropKind preferred = DropKindOfKeys(keys);
  if (!(kinds & DropActionOfKind(preferred))) preferred = sdkCopy;
  // The entries share one copy of the callback, which lives as long as their connections.
  auto shared = std::make_shared<std::function<void(TScDropKind)>>(std::move(drop));
  for (const Entry& entry : kEntries) {
    if (!(kinds & DropActionOfKind(entry.kind))) continue;
    QAction* action = menu->addAction(QString::fromLatin1(entry.caption));
    const TScDropKind kind = entry.kind;
    QObject::connect(action, &QAction::triggered, menu, [shared, kind] { (*shared)(kind); });
    if (kind == preferred) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
      menu->setDefaultAction(action);
    }
  }
  menu->addSeparator();
  // Connected to nothing, so drop is not called.
  menu->addAction(QStringLiteral("Cancel"));
  menu->popup(globalPos);
  return menu;
}

// The old runner is taken out before the new one goes in. Nested scopes must end in reverse order
// to restore properly.
ScopedShellDragRunner::ScopedShellDragRunner(ShellDragRunner runner) : previous_(std::move(DragRunner())) {
  DragRunner() = std::move(runner);
}

ScopedShellDragRunner::~ScopedShellDragRunner() { DragRunner() = std::move(previous_); }

void HeldItemMenu::Hold(const QContextMenuEvent& event) {
  held_ = Held{event.pos(), event.globalPos(), event.modifiers()};
}

void HeldItemMenu::ShowIfHeld(const std::function<void(QContextMenuEvent*)>& show) {
  if (!held_) return;
  QContextMenuEvent menu(QContextMenuEvent::Mouse, held_->pos, held_->globalPos, held_->modifiers);
  // Forgotten before show runs, so an event held during show is not wiped afterwards.
  held_.reset();
  show(&menu);
}

}  // namespace vandrel
