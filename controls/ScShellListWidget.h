#pragma once

// TScShellList: the shell list's widget in report view: the header sorts,
// a double click or Enter opens, Backspace goes up, F2 edits a name, the
// default keys act, items drag out and drops land through our own code.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScShellList.h"

#include <QLineEdit>

namespace vandrel {

class TScShellList : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScShellList(QWidget* parent, const QString& name);
  ~TScShellList() override;

  TScCustomShellList& State() { return *state_; }
  TScComponent& Component() override { return *state_; }
  // Automation: select an item by its caption (a double click's opening with
  // "open"), get the focused item's text; rows and cells of the report view.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Select(const QString& item) override;
  AutomationResult Get(const QString& property) override;
  int Rows() override { return state_->ItemCount(); }
  AutomationResult Cell(int row, int column) override;
  void EditText(TListItem* item);
  QLineEdit* Editor() const { return editor_; }

 protected:
  void Invalidate() override { update(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EndEdit(bool accept);
  void Focus(int index, bool extend);
  std::unique_ptr<TScCustomShellList> state_;
  QPointer<QLineEdit> editor_;
  TListItem* editItem_ = nullptr;
  QPoint pressPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
};

}  // namespace vandrel
