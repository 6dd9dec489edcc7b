#pragma once

// TScShellList: the shell list's widget on the list view's: a double click
// or Enter opens, Backspace goes up, F2 edits a name, the default keys act,
// items drag out and drops land through our own code, our own menu.

#include <QLineEdit>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>

#include "controls/ScListViewWidget.h"
#include "controls/ScShellDrag.h"
#include "controls/ScShellList.h"

namespace vandrel {

class TScShellList : public TScListViewWidget {
 public:
  TScShellList(QWidget* parent, const QString& name);
  ~TScShellList() override;

  TScCustomShellList& State() { return static_cast<TScCustomShellList&>(View()); }
  AutomationResult Get(const QString& property) override;
  void EditText(TListItem* item);
  QLineEdit* Editor() const { return editor_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const Bitmap* IconOf(const TListItem* item, bool large);
  void EndEdit(bool accept);
  // A drop of the program's own right-button drag: the drop menu asks.
  void AskDropKind(QDropEvent& event, TListItem* target);
  QPointer<QLineEdit> editor_;
  TListItem* editItem_ = nullptr;
  QPoint pressPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  HeldItemMenu heldMenu_;
};

}  // namespace vandrel
