#pragma once

// TScTreeView: the styled tree view's widget.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScTreeView.h"

class QMenu;
class QScrollBar;

namespace vandrel {

// Paints the tree state and forwards the mouse (selection, the expand boxes,
// right clicks and their menus), the keyboard, the wheel and the focus. Keeps
// a scroll bar each way where the shown rows, or their widths, pass the view.
class TScTreeView : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScTreeView(QWidget* parent, const QString& name);
  ~TScTreeView() override;

  TScCustomTreeView& State() { return *state_; }
  TScComponent& Component() override { return *state_; }
  // The control's menu; a node's menu may replace it (OnNodeContextMenu).
  void SetPopupMenu(QMenu* menu);

  QScrollBar* VerticalScrollBar() const { return vBar_; }
  QScrollBar* HorizontalScrollBar() const { return hBar_; }

  // AutomationTarget: select a node by its text, get the selected text.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Select(const QString& item) override;
  AutomationResult Get(const QString& property) override;

 protected:
  TScTreeView(QWidget* parent, const QString& name, std::unique_ptr<TScCustomTreeView> state);
  void Invalidate() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Init();
  // The scroll bars from the shown rows and their widths.
  void SyncScrollBars();
  std::unique_ptr<TScCustomTreeView> state_;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  bool syncing_ = false;
};

}  // namespace vandrel
