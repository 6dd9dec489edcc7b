#include "controls/ScShellListWidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vandrel {

TScShellList::TScShellList(QWidget* parent, const QString& name)
    : QWidget(parent), state_(std::make_unique<TScCustomShellList>()) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  state_->SetHost(this);
  state_->OnStartEdit = [this](TListItem* item) { EditText(item); };
}

TScShellList::~TScShellList() {
  state_->OnStartEdit = nullptr;
  state_->SetHost(nullptr);
}

AutomationResult TScShellList::Select(const QString& item) {
  for (int i = 0; i < state_->ItemCount(); ++i)
    if (state_->Item(i)->Caption == item) {
      Focus(i, false);
      return AutomationResult::Ok();
    }
  return AutomationResult::Error(QStringLiteral("no such item"));
}

AutomationResult TScShellList::Get(const QString& property) {
  if (property == QLatin1String("text")) {
    TListItem* item = state_->ItemFocused();
    return AutomationResult::Ok(item ? item->Caption : QString());
  }
  if (property == QLatin1String("folder")) return AutomationResult::Ok(state_->FolderLocator().GetPathName());
  return AutomationTarget::Get(property);
}

AutomationResult TScShellList::Cell(int row, int column) {
  if (row < 0 || row >= state_->ItemCount()) return AutomationResult::Error(QStringLiteral("no such row"));
  const TListItem* item = state_->Item(row);
  return AutomationResult::Ok(column == 0 ? item->Caption : item->SubItems.value(column - 1));
}

void TScShellList::paintEvent(QPaintEvent*) {
  PaintThroughBitmap(*this, state_->Color(), [this](Canvas& canvas) { state_->Paint(canvas, width(), height()); });
}

void TScShellList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_->ClientWidth = width();
  state_->StretchLastColumnNow();
}

void TScShellList::Focus(int index, bool extend) {
  if (index < 0 || index >= state_->ItemCount()) return;
  if (!extend) state_->ClearSelection();
  for (int i = 0; i < state_->ItemCount(); ++i) state_->Item(i)->Focused = i == index;
  state_->Item(index)->Selected = true;
  update();
}

void TScShellList::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  pressPos_ = p;
  pressButton_ = event->button();
  if (p.y() < TScCustomListView::kHeaderHeight) {
    const int column = state_->ColumnAt(p.x());
    if (column >= 0 && event->button() == Qt::LeftButton) state_->ColClick(column);
    return;
  }
  const int index = state_->ItemAt(p.y());
  if (index < 0) {
    state_->ClearSelection();
    return;
  }
  if (!(state_->Item(index)->Selected && event->button() == Qt::RightButton))
    Focus(index, event->modifiers() & Qt::ControlModifier);
}

void TScShellList::mouseMoveEvent(QMouseEvent* event) {
  if (pressButton_ == Qt::NoButton || !(state_->Options & sloOleDrag)) return;
  if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  QMimeData* data = state_->MakeDragData();
  const bool right = pressButton_ == Qt::RightButton;
  pressButton_ = Qt::NoButton;
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  state_->DragStarted(right);
  const Qt::DropAction done = drag->exec(right ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  state_->DragInProgress = false;
  if (done != Qt::IgnoreAction) state_->RefreshList();
}

void TScShellList::mouseReleaseEvent(QMouseEvent* event) {
  pressButton_ = Qt::NoButton;
  // The button-up that ends a right-button drag is not the list's.
  if (event->button() == Qt::RightButton && state_->TakeRightButtonUpBypass()) return;
  QWidget::mouseReleaseEvent(event);
}

void TScShellList::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = state_->ItemAt(event->position().toPoint().y());
  if (index >= 0 && event->button() == Qt::LeftButton) state_->OpenItem(state_->Item(index));
}

void TScShellList::keyPressEvent(QKeyEvent* event) {
  if (state_->ShellKeyDown(event->key(), event->modifiers())) return;
  TListItem* focused = state_->ItemFocused();
  const int at = focused ? state_->IndexOf(focused) : -1;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focused) state_->OpenItem(focused);
      return;
    case Qt::Key_Backspace: state_->GoUp(1); return;
    case Qt::Key_Down: Focus(at + 1, event->modifiers() & Qt::ShiftModifier); return;
    case Qt::Key_Up: Focus(at - 1, event->modifiers() & Qt::ShiftModifier); return;
    default: QWidget::keyPressEvent(event);
  }
}

void TScShellList::wheelEvent(QWheelEvent* event) {
  // Whole rows, as many as the system's wheel lines.
  const int rows = event->angleDelta().y() < 0 ? kScWheelScrollLines : -kScWheelScrollLines;
  state_->TopRow = std::clamp(state_->TopRow + rows, 0, std::max(0, state_->ItemCount() - 1));
  update();
  event->accept();
}

void TScShellList::contextMenuEvent(QContextMenuEvent* event) {
  if (!(state_->Options & sloContextMenus)) return;
  const int index = state_->ItemAt(event->pos().y());
  TListItem* item = index >= 0 ? state_->Item(index) : nullptr;
  if (item && !item->Selected) Focus(index, false);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto add = [&](const QString& text, TScShellCommand command, bool enabled) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, item, command] {
      // The item may be gone by now (a refresh while the menu was open).
      state_->RunCommand(command, item && state_->IndexOf(item) >= 0 ? item : nullptr);
    });
  };
  const bool shown = state_->Folder() && !state_->Folder()->NativePath().isEmpty();
  add(QStringLiteral("Open in File Manager"), TScShellCommand::OpenInFileManager, shown);
  add(QStringLiteral("New Folder"), TScShellCommand::NewFolder, shown);
  menu->addSeparator();
  add(QStringLiteral("Rename"), TScShellCommand::Rename, item && state_->CanEdit(item));
  add(QStringLiteral("Delete"), TScShellCommand::Delete, item != nullptr);
  menu->addSeparator();
  add(QStringLiteral("Copy Path"), TScShellCommand::CopyPath, shown);
  menu->popup(event->globalPos());
}

void TScShellList::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  state_->Enter();
}

void TScShellList::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  state_->Exit();
}

void TScShellList::EditText(TListItem* item) {
  if (!item || !state_->CanEdit(item)) return;
  EndEdit(false);
  const Rect r = state_->ItemRect(state_->IndexOf(item));
  editItem_ = item;
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("ShellListEditor"));
  TScShellListData* d = state_->GetItemData(item);
  editor_->setText(d && state_->Folder() ? state_->Folder()->GetDisplayNameOf(d->RelIdList(), DISPLAY_NAME_FOR_EDITING)
                                         : item->Caption);
  const int width = state_->Columns().empty() ? 200 : state_->Columns()[0].Width;
  editor_->setGeometry(r.left, r.top, width, r.bottom - r.top + 2);
  editor_->selectAll();
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
}

void TScShellList::EndEdit(bool accept) {
  if (!editor_) return;
  QLineEdit* editor = editor_;
  TListItem* item = editItem_;
  const QString text = editor->text();
  editor_ = nullptr;
  editItem_ = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  editor->deleteLater();
  setFocus();
  if (accept && item && state_->IndexOf(item) >= 0) state_->Edit(item, text);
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
      EndEdit(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TScShellList::dragEnterEvent(QDragEnterEvent* event) {
  if ((state_->Options & sloOleDrop) &&
      (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(kShellIdListMimeType)))
    event->acceptProposedAction();
}

void TScShellList::dragMoveEvent(QDragMoveEvent* event) {
  // A left-button drag over its own list's empty part has nowhere to go.
  const int index = state_->ItemAt(event->position().toPoint().y());
  if (state_->DragInProgress && index < 0 && !(event->buttons() & Qt::RightButton)) {
    event->ignore();
    return;
  }
  event->setDropAction((event->modifiers() & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void TScShellList::dropEvent(QDropEvent* event) {
  const int index = state_->ItemAt(event->position().toPoint().y());
  const bool move = event->modifiers() & Qt::ShiftModifier;
  if (state_->DropInto(index >= 0 ? state_->Item(index) : nullptr, *event->mimeData(), move)) {
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  }
}

}  // namespace vandrel
