#pragma once

// TScShellTree: the shell tree's widget: the tree view's widget plus the
// label editor, our own context menu, the default keys, drag and drop.

#include <QPointer>
#include <map>
#include <optional>

#include "controls/ScShellDrag.h"
#include "controls/ScShellTree.h"
#include "controls/ScTreeViewWidget.h"

#include <QLineEdit>

namespace vandrel {

class TScShellTree : public TScTreeView {
 public:
  TScShellTree(QWidget* parent, const QString& name);
  ~TScShellTree() override;

  TScCustomShellTree& Shell() { return static_cast<TScCustomShellTree&>(State()); }
  // Opens the label editor on a node (F2, a new folder, the menu's Rename).
  void EditText(TTreeNode* node);
  QLineEdit* Editor() const { return editor_; }
  // Ends the label edit: with the text (true) or cancelled.
  void EndEdit(bool accept);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TTreeNode* DropNode(const QPoint& pos) const;
  // A drop of the program's own right-button drag: the drop menu asks.
  void AskDropKind(QDropEvent& event, TTreeNode* node);

  // The system picture of a node's item.
  const Bitmap* IconOf(const TTreeNode* node);
  QPointer<QLineEdit> editor_;
  TTreeNode* editNode_ = nullptr;
  QPoint pressPos_;
  TTreeNode* pressNode_ = nullptr;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  HeldItemMenu heldMenu_;
};

}  // namespace vandrel
