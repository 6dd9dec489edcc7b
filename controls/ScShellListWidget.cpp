/*
 * Translates Qt mouse, key, edit and drag events into calls on the list state that State()
 * returns, which does the folder work. The state calls back through hooks set in the constructor
 * when it needs an icon, a menu or a name editor. A press records its position and button; the
 * move, release and context menu handlers read them to tell a click from a drag. Because a right
 * press may become either, its menu can be held until the button-up. Drops go back to the state,
 * directly or after a menu has asked for the kind.
 */
#include "controls/ScShellListWidget.h"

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

TScShellList::TScShellList(QWidget* parent, const QString& name)
    : TScListViewWidget(parent, name, std::make_unique<TScCustomShellList>()) {
  setAcceptDrops(true);
  State().OnStartEdit = [this](TListItem* item) { EditText(item); };
  State().ShowShellMenu = [this](std::shared_ptr<TScShellContextMenu> menu, Point pos) {
    PopupShellMenu(
        this, std::move(menu), mapToGlobal(FromView(pos)),
        [this](TScShellContextMenu& m, int command) { State().RunShellMenuCommand(m, command); },
        [this](const TScShellContextMenu& m, int command, bool popup) {
          // OnPopupHint is read each time this callback runs, so a handler assigned after
          // construction is used too.
          ContextMenuSelect(m, command, popup, this, State().OnPopupHint);
        });
  };
  State().ItemImage = [this](const TListItem* item, bool large) { return IconOf(item, large); };
}

// The three hooks capture this, while the state was handed to the base class and outlives this
// part of the object. Clearing them keeps the state from calling into a widget that is already
// half destroyed.
TScShellList::~TScShellList() {
  State().ItemImage = nullptr;
  State().ShowShellMenu = nullptr;
  State().OnStartEdit = nullptr;
}

const Bitmap* TScShellList::IconOf(const TListItem* item, bool large) {
  TScShellListData* d = State().GetItemData(item);
  if (!d) return nullptr;
  // The system pictures, with the overlay the item asks for (0 shared, 1 shortcut).
  const int index = GetIdListIconIndex(d->GetAbsIdList(), large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  // An OverlayIndex other than 0 or 1 passes 0 to Picture.
  const int overlay = item->OverlayIndex == 0 ? kShellOverlayShare : item->OverlayIndex == 1 ? kShellOverlayLink : 0;
  return GetSystemImageList(large ? 1 : 0).Picture(index, overlay);
}

AutomationResult TScShellList::Get(const QString& property) {
  if (property == QLatin1String("folder")) return AutomationResult::Ok(State().FolderLocator().GetPathName());
  return TScListViewWidget::Get(property);
}

void TScShellList::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  pressButton_ = event->button();
  // A menu still held from an earlier press must not open at the end of this one.
  heldMenu_.Forget();
  TScCustomShellList& state = State();
  if (pressButton_ == Qt::RightButton && (state.Options & sloOleDrag)) {
    // The item pressed is the one a right-button drag carries, as its menu would select it.
    const Point p = ToView(event->position());
    if (const int index = state.ItemAt(p.x, p.y); index >= 0) state.FocusItem(index, state.Item(index)->Selected);
  }
  TScListViewWidget::mousePressEvent(event);
}

// The menu key, and a list without sloOleDrag, go straight to the base class. So does a mouse menu
// that arrives after the button-up, because mouseReleaseEvent has by then reset pressButton_.
void TScShellList::contextMenuEvent(QContextMenuEvent* event) {
  // Where the menu comes with the right button's press, it waits for the
  // button-up: the press may begin a drag instead.
  if (event->reason() == QContextMenuEvent::Mouse && pressButton_ == Qt::RightButton &&
      (State().Options & sloOleDrag)) {
    heldMenu_.Hold(*event);
    return;
  }
  TScListViewWidget::contextMenuEvent(event);
}

void TScShellList::mouseMoveEvent(QMouseEvent* event) {
  TScListViewWidget::mouseMoveEvent(event);
  TScCustomShellList& state = State();
  if (pressButton_ == Qt::NoButton || !(state.Options & sloOleDrag)) return;
  // The distance is horizontal plus vertical travel. With a start distance of 10, a move of 6 and
  // 3 is still a click, while 6 and 4 begins a drag.
  if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  QMimeData* data = state.MakeDragData();
  const bool right = pressButton_ == Qt::RightButton;
  // The press is used up before the drag runs, so later moves cannot start a second drag and the
  // release no longer counts as a click. It stays used up when there is no data to drag.
  pressButton_ = Qt::NoButton;
  heldMenu_.Forget();
  if (!data) return;
  state.DragStarted(right);
  // A drop elsewhere may have moved items: the list shows what is left.
  QPointer<TScShellList> self(this);
  // The callback holds a QPointer, which turns null if the widget is destroyed before the callback
  // is run.
  ExecShellDrag(this, data, right, [self] {
    if (self) self->State().RefreshList();
  });
  // A refresh that waited for the drag runs now.
  state.EndDrag();
}

void TScShellList::mouseReleaseEvent(QMouseEvent* event) {
  // Has to be read before the reset below. It is false after a drag, since mouseMoveEvent cleared
  // pressButton_, and then no held menu opens.
  const bool pressed = pressButton_ == event->button();
  pressButton_ = Qt::NoButton;
  // The button-up that ends a right-button drag is not the list's.
  if (event->button() == Qt::RightButton && State().TakeRightButtonUpBypass()) return;
  // A right click that began no drag opens the menu that waited for it.
  if (event->button() == Qt::RightButton && pressed)
    heldMenu_.ShowIfHeld([this](QContextMenuEvent* menu) { TScListViewWidget::contextMenuEvent(menu); });
  TScListViewWidget::mouseReleaseEvent(event);
}

void TScShellList::mouseDoubleClickEvent(QMouseEvent* event) {
  // A slow second click edits the name, so a pending edit is called off before the double click
  // opens the item.
  State().CancelClickEdit();
  const Point p = ToView(event->position());
  if (State().ViewStyle() == TViewStyle::vsReport && p.y < TScCustomListView::kHeaderHeight) {
    TScListViewWidget::mouseDoubleClickEvent(event);  // a divider
    return;
  }
  const int index = State().ItemAt(p.x, p.y);
  if (index < 0 || event->button() != Qt::LeftButton) return;
  // The item clicked twice is the one opened, whatever was selected before.
  if (TListItem* item = State().Item(index); !item->Selected) {
    // An item that is already selected leaves the selection alone: a double click on one of three
    // selected items opens all three.
    State().ClearSelection();
    item->Selected = true;
    item->Focused = true;
  }
  State().OpenSelection();
}

void TScShellList::keyPressEvent(QKeyEvent* event) {
  TScCustomShellList& state = State();
  // The menu keys first, then the default keys.
  if (state.KeyDown(event->key(), event->modifiers())) return;
  if (state.ShellKeyDown(event->key(), event->modifiers())) return;
  TListItem* focused = state.ItemFocused();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a focused or selected item Enter does nothing, but it still does not reach the
      // base class.
      if (focused || state.Selected()) state.OpenSelection();
      return;
    case Qt::Key_Backspace: state.GoUp(1); return;
    default: TScListViewWidget::keyPressEvent(event);
  }
}

void TScShellList::EditText(TListItem* item) {
  TScCustomShellList& state = State();
  if (!item || !state.CanEdit(item)) return;
  // An edit still open on another item ends here without renaming it.
  EndEdit(false);
  const int index = state.IndexOf(item);
  state.MakeItemVisible(index);
  // Taken after MakeItemVisible, because scrolling moves the label.
  const Rect r = state.LabelRect(index);
  editItem_ = item;
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("ShellListEditor"));
  TScShellListData* d = state.GetItemData(item);
  // The folder's editing form of the name can differ from the caption shown in the list.
  editor_->setText(d && state.Folder() ? state.Folder()->GetDisplayNameOf(d->RelIdList(), DISPLAY_NAME_FOR_EDITING)
                                       : item->Caption);
  const QPoint at = FromView(Point{r.left, r.top});
  // A label 80 wide and 40 high in rows of 18 gets an editor of 120 by 20: never narrower than
  // 120, never taller than one row plus 2.
  editor_->setGeometry(at.x(), at.y(), std::max(120, r.Width()), std::min(r.Height(), state.RowHeight) + 2);
  editor_->selectAll();
  editor_->installEventFilter(this);
  state.LabelEditing = true;
  editor_->show();
  editor_->setFocus();
}

// Closes the editor, renaming only with accept. A second call finds editor_ null and returns at
// once.
void TScShellList::EndEdit(bool accept) {
  if (!editor_) return;
  QLineEdit* editor = editor_;
  TListItem* item = editItem_;
  const QString text = editor->text();
  // Cleared before hide(), which takes the focus away: a FocusOut arriving with editor_ still set
  // would re-enter here and accept a name that Escape had just rejected.
  editor_ = nullptr;
  editItem_ = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  // The call may come from eventFilter while the editor's own event is being delivered, so
  // deletion waits for the event loop.
  editor->deleteLater();
  setFocus();
  // The item is looked up again because it may have left the list during the edit.
  if (accept && item && State().IndexOf(item) >= 0) State().Edit(item, text);
  // Comes after the rename, so that a refresh held back by the edit reads the new name.
  State().EndLabelEdit();
  update();
}

bool TScShellList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        EndEdit(key != Qt::Key_Escape);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Clicking elsewhere accepts the text as Enter does; only Escape discards it. Unlike those
      // keys, the event goes on to the editor.
      EndEdit(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TScShellList::dragEnterEvent(QDragEnterEvent* event) {
  if ((State().Options & sloOleDrop) &&
      (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(kShellIdListMimeType)))
    event->acceptProposedAction();
}

void TScShellList::dragMoveEvent(QDragMoveEvent* event) {
  TScCustomShellList& state = State();
  const Point p = ToView(event->position());
  // Near an edge the list scrolls a line at a time.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  state.DragAutoScroll(p.x, p.y, clock.elapsed());
  // Looked up after the scroll step, so the item is the one now under the pointer.
  const int index = state.ItemAt(p.x, p.y);
  TListItem* item = index >= 0 ? state.Item(index) : nullptr;
  // A left-button drag over its own list's empty part has nowhere to go.
  if (state.DragInProgress && index < 0 && !IsOwnRightButtonDrag(event->mimeData())) {
    state.SetDropHighlight(nullptr);
    event->ignore();
    return;
  }
  // A folder under the point takes the drop; elsewhere the shown folder does.
  TScShellListData* d = state.GetItemData(item);
  state.SetDropHighlight(d && d->IsFolder() ? item : nullptr);
  event->setDropAction(DropActionOfKind(DropKindOfKeys(event->modifiers())));
  event->accept();
}

void TScShellList::dragLeaveEvent(QDragLeaveEvent* event) {
  State().SetDropHighlight(nullptr);
  TScListViewWidget::dragLeaveEvent(event);
}

void TScShellList::dropEvent(QDropEvent* event) {
  TScCustomShellList& state = State();
  state.SetDropHighlight(nullptr);
  const Point p = ToView(event->position());
  const int index = state.ItemAt(p.x, p.y);
  TListItem* target = index >= 0 ? state.Item(index) : nullptr;
  if (IsOwnRightButtonDrag(event->mimeData())) {
    AskDropKind(*event, target);
    return;
  }
  const TScDropKind kind = DropKindOfKeys(event->modifiers());
  // Only a drop that DropInto carried out is accepted.
  if (state.DropInto(target, *event->mimeData(), kind)) {
    event->setDropAction(DropActionOfKind(kind));
    event->accept();
  }
}

void TScShellList::AskDropKind(QDropEvent& event, TListItem* target) {
  TScCustomShellList& state = State();
  const QByteArray folder = state.DropFolderOf(target);
  // Folder and paths are copied out now, as the event and its data need not last until the menu is
  // answered.
  std::vector<QByteArray> paths = ShellMimePaths(*event.mimeData());
  if (folder.isEmpty() || paths.empty()) return;
  Qt::DropActions kinds = event.possibleActions() & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
  // Items dragged onto their own list's empty part are in that folder already.
  if (state.DragInProgress && !target) kinds &= ~Qt::MoveAction;
  QPointer<TScShellList> self(this);
  AskDropKindAfterDrag(this, mapToGlobal(event.position().toPoint()), kinds, event.modifiers(),
                       [self, folder, paths = std::move(paths)](TScDropKind kind) {
                         if (self) self->State().DropPathsInto(folder, paths, kind);
                       });
  // The source is told copy whatever kind is picked later, so it does not take the drop for a
  // move.
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

}  // namespace vandrel
