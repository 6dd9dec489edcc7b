/*
 * Puts the shell tree on screen as a Qt widget: mouse, key and drag events are turned into calls
 * on the tree object behind Shell(), which calls back for icons, the label editor and the node
 * menu. A button press is remembered and then becomes either a click or, once the pointer has
 * moved far enough, a drag. With dragging enabled, the right button's menu is held until release
 * for that reason. Drops go to the node under the pointer, directly or after a menu asking for the
 * kind.
 */
#include "controls/ScShellTreeWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "controls/ScShellDrag.h"
#include "controls/ScShellImages.h"
#include "controls/ScShellMenuWidget.h"

namespace vandrel {

TScShellTree::TScShellTree(QWidget* parent, const QString& name)
    : TScTreeView(parent, name, std::make_unique<TScCustomShellTree>()) {
  setAcceptDrops(true);
  Shell().OnStartEdit = [this](TTreeNode* node) { EditText(node); };
  // The node is captured as a bare pointer and handed back with the chosen command, which may come
  // after the node has left the tree.
  Shell().ShowShellMenu = [this](TTreeNode* node, std::shared_ptr<TScShellContextMenu> menu, Point pos) {
    PopupShellMenu(
        this, std::move(menu), mapToGlobal(QPoint(pos.x, pos.y)),
        [this, node](TScShellContextMenu& m, int command) { Shell().RunShellMenuCommand(node, m, command); },
        [this](const TScShellContextMenu& m, int command, bool popup) {
          ContextMenuSelect(m, command, popup, this, Shell().OnPopupHint);
        });
  };
  Shell().ImageWidth = 16;
  Shell().NodeImage = [this](const TTreeNode* node) { return IconOf(node); };
}

// Null for a node without shell data, which then has no picture.
const Bitmap* TScShellTree::IconOf(const TTreeNode* node) {
  TScCustomShellTree& shell = Shell();
  TScShellTreeData* d = shell.GetShellData(node);
  if (!d) return nullptr;
  // The open-folder picture for the selected node; a shortcut's arrow over its picture.
  const bool open = node == shell.Selected();
  const int index =
      GetIdListIconIndex(d->GetAbsIdList(), SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0u), shell.IsOffline(node));
  // A root has no parent data, so it is never tested for being a link and gets no arrow.
  ShellFolder* parent = d->Parent() ? d->GetParentFolder() : nullptr;
  const bool link = parent && (parent->GetAttributesOf(d->RelIdList()) & SFGAO_LINK);
  return GetSystemImageList(0).Picture(index, link ? kShellOverlayLink : 0);
}

// The base class owns the tree object, which therefore outlives this part of the widget. The
// callbacks capture this and must be gone before the base is torn down.
TScShellTree::~TScShellTree() {
  Shell().NodeImage = nullptr;
  Shell().OnStartEdit = nullptr;
  Shell().ShowShellMenu = nullptr;
}

void TScShellTree::EditText(TTreeNode* node) {
  if (!node || !Shell().CanEdit(node)) return;
  // An editor still open on another node is closed first, discarding its text, because only one
  // editor and node are tracked.
  EndEdit(false);
  const Rect r = Shell().DisplayRect(
      node, [this](const std::string& t) { return fontMetrics().horizontalAdvance(QString::fromStdString(t)); });
  if (r.right <= r.left) return;
  editNode_ = node;
  Shell().SetEditing(true);
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("ShellTreeEditor"));
  editor_->setText(Shell().EditingName(node));
  // At least 120 pixels wide, otherwise 40 more than the label: a 60 pixel label gives 120, a 100
  // pixel one 140.
  editor_->setGeometry(r.left, r.top, std::max(120, r.right - r.left + 40), r.bottom - r.top + 2);
  editor_->selectAll();
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
}

// Closes the editor and, if accepted, renames the node. Hiding the editor or moving the focus can
// raise FocusOut, which calls this again; the members are cleared first so that the nested call
// returns at once and cannot rename twice.
void TScShellTree::EndEdit(bool accept) {
  if (!editor_) return;
  const QString text = editor_->text();
  TTreeNode* node = editNode_;
  QLineEdit* editor = editor_;
  editor_ = nullptr;
  editNode_ = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  // Deferred, since the call may come from the editor's own event, which is still being delivered.
  editor->deleteLater();
  Shell().SetEditing(false);
  setFocus();
  if (accept && node) Shell().Edit(node, text);
}

bool TScShellTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        EndEdit(true);
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        EndEdit(false);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Clicking elsewhere accepts the name, as Enter does; the event itself still goes on to the
      // base class.
      EndEdit(true);
    }
  }
  return TScTreeView::eventFilter(watched, event);
}

void TScShellTree::keyPressEvent(QKeyEvent* event) {
  if (Shell().ShellKeyDown(event->key(), event->modifiers())) return;
  TScTreeView::keyPressEvent(event);
}

void TScShellTree::mousePressEvent(QMouseEvent* event) {
  // On by default: the default options 955 include the bit 128.
  const bool dragging = Shell().Options() & stoOleDrag;
  if (event->button() == Qt::LeftButton || (event->button() == Qt::RightButton && dragging)) {
    pressPos_ = event->position().toPoint();
    pressNode_ = Shell().NodeAt(pressPos_.x(), pressPos_.y());
    pressButton_ = event->button();
    heldMenu_.Forget();
  }
  // Must precede the base class's press handling, so that the flag is already set when the
  // selection changes.
  if (event->button() == Qt::LeftButton) Shell().ClickPassesOnAtOnce();
  // A right-button press may begin a drag: the node's menu waits for the button-up.
  if (event->button() == Qt::RightButton && dragging) return;
  TScTreeView::mousePressEvent(event);
}

// Holds a mouse menu only while a right press is pending, which mousePressEvent records just when
// dragging is enabled. A menu asked for by keyboard opens at once.
void TScShellTree::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse && pressButton_ == Qt::RightButton) {
    heldMenu_.Hold(*event);
    return;
  }
  TScTreeView::contextMenuEvent(event);
}

void TScShellTree::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && pressButton_ == Qt::RightButton) {
    // A right click that began no drag: the menu, as the press would have opened it.
    pressButton_ = Qt::NoButton;
    // Uses the press position, so a small movement before release still hits the node first
    // clicked.
    Shell().RightClick(Shell().NodeAt(pressPos_.x(), pressPos_.y()), Point{pressPos_.x(), pressPos_.y()});
    heldMenu_.ShowIfHeld([this](QContextMenuEvent* menu) { TScTreeView::contextMenuEvent(menu); });
  }
  if (event->button() == pressButton_) pressButton_ = Qt::NoButton;
  TScTreeView::mouseReleaseEvent(event);
}

// Starts a drag once the pointer is the system's drag distance from the press. The press state is
// cleared beforehand, so the same press cannot start a second drag.
void TScShellTree::mouseMoveEvent(QMouseEvent* event) {
  if (pressButton_ == Qt::NoButton || !(event->buttons() & pressButton_) || !pressNode_ ||
      !(Shell().Options() & stoOleDrag))
    return;
  if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  QMimeData* data = Shell().MakeDragData(pressNode_);
  const bool right = pressButton_ == Qt::RightButton;
  pressNode_ = nullptr;
  pressButton_ = Qt::NoButton;
  heldMenu_.Forget();
  if (!data) return;
  Shell().Busy = true;
  // The widget may be destroyed while the drag runs, so it is checked before each later use.
  QPointer<TScShellTree> self(this);
  ExecShellDrag(this, data, right, [self] {
    if (self) self->Shell().RefreshTree();
  });
  if (self) Shell().EndDrag();
}

// The node under the point if it can take a drop: it needs shell data and a folder with a path.
// Otherwise nullptr.
TTreeNode* TScShellTree::DropNode(const QPoint& pos) const {
  auto& shell = const_cast<TScShellTree*>(this)->Shell();
  TTreeNode* node = shell.NodeAt(pos.x(), pos.y());
  return shell.IsShellNode(node) && !shell.GetShellData(node)->GetPathName().isEmpty() ? node : nullptr;
}

namespace {
// Milliseconds since the first call. Entering and moving share this clock, so hover and scroll
// times can be compared.
std::int64_t DragClock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}
}  // namespace

void TScShellTree::dragEnterEvent(QDragEnterEvent* event) {
  if ((Shell().Options() & stoOleDrop) &&
      (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(kShellIdListMimeType)))
    event->acceptProposedAction();
  const QPoint at = event->position().toPoint();
  Shell().DragEnteredAt(Point{at.x(), at.y()}, DragClock());
}

void TScShellTree::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint at = event->position().toPoint();
  // Before the target is looked up, because scrolling or expanding changes which node lies under
  // the pointer.
  Shell().DragAutoScrollExpand(Point{at.x(), at.y()}, DragClock());
  TTreeNode* target = DropNode(event->position().toPoint());
  Shell().SetDropTarget(target);
  if (!target) {
    event->ignore();
    return;
  }
  event->setDropAction(DropActionOfKind(DropKindOfKeys(event->modifiers())));
  event->accept();
}

void TScShellTree::dragLeaveEvent(QDragLeaveEvent* event) {
  Shell().SetDropTarget(nullptr);
  TScTreeView::dragLeaveEvent(event);
}

void TScShellTree::dropEvent(QDropEvent* event) {
  Shell().SetDropTarget(nullptr);
  TTreeNode* node = DropNode(event->position().toPoint());
  if (!node) return;
  if (IsOwnRightButtonDrag(event->mimeData())) {
    AskDropKind(*event, node);
    return;
  }
  const TScDropKind kind = DropKindOfKeys(event->modifiers());
  // The event is accepted only when the drop succeeded.
  if (Shell().DropOn(node, *event->mimeData(), kind)) {
    event->setDropAction(DropActionOfKind(kind));
    event->accept();
  }
}

// Folder and paths are copied out as bytes because the answer may arrive after the event, its data
// or the node is gone.
void TScShellTree::AskDropKind(QDropEvent& event, TTreeNode* node) {
  const QByteArray folder = Shell().GetShellData(node)->FolderNativePath();
  std::vector<QByteArray> paths = ShellMimePaths(*event.mimeData());
  if (folder.isEmpty() || paths.empty()) return;
  QPointer<TScShellTree> self(this);
  AskDropKindAfterDrag(this, mapToGlobal(event.position().toPoint()),
                       event.possibleActions() & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), event.modifiers(),
                       [self, folder, paths = std::move(paths)](TScDropKind kind) {
                         if (self) self->Shell().DropPathsOn(folder, paths, kind);
                       });
  // The kind is not known yet, so the source is told copy whatever is chosen later; a move is
  // carried out by DropPathsOn.
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

}  // namespace vandrel
