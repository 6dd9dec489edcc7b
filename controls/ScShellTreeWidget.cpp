#include "controls/ScShellTreeWidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace vandrel {

TScShellTree::TScShellTree(QWidget* parent, const QString& name)
    : TScTreeView(parent, name, std::make_unique<TScCustomShellTree>()) {
  setAcceptDrops(true);
  Shell().OnStartEdit = [this](TTreeNode* node) { EditText(node); };
  Shell().ShowShellMenu = [this](TTreeNode* node, Point pos) { ShowMenu(node, pos); };
  Shell().ImageWidth = 16;
  Shell().NodeImage = [this](const TTreeNode* node) { return IconOf(node); };
}

const Bitmap* TScShellTree::IconOf(const TTreeNode* node) {
  TScShellTreeData* d = Shell().GetShellData(node);
  if (!d) return nullptr;
  const QString path = d->GetPathName();
  auto it = icons_.find(path);
  if (it == icons_.end()) {
    static const QFileIconProvider provider;
    const QIcon icon =
        path.isEmpty() ? provider.icon(QAbstractFileIconProvider::Computer) : provider.icon(QFileInfo(path));
    const QImage image = icon.pixmap(16, 16).toImage();
    if (image.isNull()) return nullptr;
    if (icons_.size() > 4096) icons_.clear();
    it = icons_.emplace(path, Bitmap(image.convertToFormat(QImage::Format_ARGB32))).first;
  }
  return &it->second;
}

TScShellTree::~TScShellTree() {
  Shell().NodeImage = nullptr;
  Shell().OnStartEdit = nullptr;
  Shell().ShowShellMenu = nullptr;
}

void TScShellTree::EditText(TTreeNode* node) {
  if (!node || !Shell().CanEdit(node)) return;
  EndEdit(false);
  const Rect r = Shell().DisplayRect(
      node, [this](const std::string& t) { return fontMetrics().horizontalAdvance(QString::fromStdString(t)); });
  if (r.right <= r.left) return;
  editNode_ = node;
  Shell().SetEditing(true);
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("ShellTreeEditor"));
  editor_->setText(Shell().EditingName(node));
  editor_->setGeometry(r.left, r.top, std::max(120, r.right - r.left + 40), r.bottom - r.top + 2);
  editor_->selectAll();
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
}

void TScShellTree::EndEdit(bool accept) {
  if (!editor_) return;
  const QString text = editor_->text();
  TTreeNode* node = editNode_;
  QLineEdit* editor = editor_;
  editor_ = nullptr;
  editNode_ = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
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
  if (event->button() == Qt::LeftButton) {
    pressPos_ = event->position().toPoint();
    pressNode_ = Shell().NodeAt(pressPos_.x(), pressPos_.y());
    Shell().ClickPassesOnAtOnce();
  }
  TScTreeView::mousePressEvent(event);
}

void TScShellTree::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !pressNode_ || !(Shell().Options() & stoOleDrag)) return;
  if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  QMimeData* data = Shell().MakeDragData(pressNode_);
  pressNode_ = nullptr;
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  Shell().Busy = true;
  const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  Shell().Busy = false;
  if (done != Qt::IgnoreAction) Shell().RefreshTree();
}

TTreeNode* TScShellTree::DropNode(const QPoint& pos) const {
  auto& shell = const_cast<TScShellTree*>(this)->Shell();
  TTreeNode* node = shell.NodeAt(pos.x(), pos.y());
  return shell.IsShellNode(node) && !shell.GetShellData(node)->GetPathName().isEmpty() ? node : nullptr;
}

namespace {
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
  Shell().DragAutoScrollExpand(Point{at.x(), at.y()}, DragClock());
  TTreeNode* target = DropNode(event->position().toPoint());
  Shell().SetDropTarget(target);
  if (!target) {
    event->ignore();
    return;
  }
  // Shift moves, anything else copies.
  event->setDropAction((event->modifiers() & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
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
  const bool move = event->modifiers() & Qt::ShiftModifier;
  if (Shell().DropOn(node, *event->mimeData(), move)) {
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  }
}

void TScShellTree::ShowMenu(TTreeNode* node, Point pos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  TScCustomShellTree& shell = Shell();
  const bool hasPath = !shell.GetShellData(node)->GetPathName().isEmpty();
  auto add = [&](const QString& text, TScShellCommand command, bool enabled) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, this, [this, node, command] {
      // The node may be gone by now (a refresh while the menu was open).
      for (TTreeNode* n = Shell().GetFirstNode(); n; n = n->GetNext())
        if (n == node) {
          Shell().RunCommand(command, node);
          return;
        }
    });
  };
  add(QStringLiteral("Open in File Manager"), TScShellCommand::OpenInFileManager, hasPath);
  add(QStringLiteral("New Folder"), TScShellCommand::NewFolder, hasPath && !shell.ReadOnly);
  menu->addSeparator();
  add(QStringLiteral("Rename"), TScShellCommand::Rename, shell.CanEdit(node));
  add(QStringLiteral("Delete"), TScShellCommand::Delete, hasPath && node->Parent() && !shell.ReadOnly);
  menu->addSeparator();
  add(QStringLiteral("Copy Path"), TScShellCommand::CopyPath, hasPath);
  menu->popup(mapToGlobal(QPoint(pos.x, pos.y)));
}

}  // namespace vandrel
