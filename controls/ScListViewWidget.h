#pragma once

// TScListViewWidget: the styled list view's thin widget: paints the view
// inside its frame, passes clicks, keys, the wheel, the focus and the mouse
// to the state, keeps the scroll bars, shows menus and the info tip.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScListView.h"

class QLabel;
class QMenu;
class QScrollBar;

namespace vandrel {

class TScListViewWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScListViewWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomListView> view);
  TScListViewWidget(QWidget* parent, const QString& name)
      : TScListViewWidget(parent, name, std::make_unique<TScCustomListView>()) {}
  ~TScListViewWidget() override;

  TScCustomListView& View() { return *view_; }
  TScComponent& Component() override { return *view_; }
  // Automation: select an item by its caption, the focused item's text,
  // the rows and cells of the items.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Select(const QString& item) override;
  AutomationResult Get(const QString& property) override;
  int Rows() override { return view_->ItemCount(); }
  AutomationResult Cell(int row, int column) override;

  // The control's own menu; an item's menu may replace it (OnItemPopup).
  void SetPopupMenu(QMenu* menu);
  // Widget positions and the view's (inside the frame).
  Point ToView(QPointF pos) const;
  QPoint FromView(Point pos) const;
  QScrollBar* VerticalScrollBar() const { return vBar_; }
  QScrollBar* HorizontalScrollBar() const { return hBar_; }
  // The hint window of the info tips; nullptr until the first tip.
  QLabel* InfoTipWindow() const { return tip_; }

 protected:
  void Invalidate() override;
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
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Moves the focus to the item at index (extend: adds to the selection).
  void Focus(int index, bool extend);
  // Sizes from the font and the scroll bars from the view's extent.
  void SyncGeometry();
  void UpdateInfoTip(QPointF pos);
  void HideInfoTip();

 private:
  std::unique_ptr<TScCustomListView> view_;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  QPointer<QLabel> tip_;
  bool syncing_ = false;
  QSize syncedSize_;  // the size the view was last laid out for
  // A header divider being dragged: its column, where the drag began and
  // the column's width then.
  int trackColumn_ = -1;
  int trackStartX_ = 0;
  int trackStartWidth_ = 0;
};

}  // namespace vandrel
