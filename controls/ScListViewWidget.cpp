/*
 * Connects a Qt widget to a separate view object that holds the items, selection, scroll position
 * and drawing. Qt events arrive in widget coordinates, lose the frame offset in ToView and are
 * handed to view_, which answers through Invalidate and the ShowMenu callback. SyncGeometry is the
 * meeting point: it gives the view its metrics and client size, then copies the view's scroll
 * position into the two bars. The flag syncing_ keeps that copying from being taken for a user's
 * scroll. A header drag spans press, move and release, and lives in the trackColumn_ fields
 * between them.
 */
#include "controls/ScListViewWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {
// Frame thickness, and therefore the offset between widget and view coordinates on both axes.
constexpr int kB = TScCustomListView::kBorder;
}  // namespace

TScListViewWidget::TScListViewWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomListView> view)
    : QWidget(parent), view_(std::move(view)) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the background before painting with this set, so paintEvent has to fill the
  // whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held, and neither the divider cursor nor
  // the info tip would follow the mouse.
  setMouseTracking(true);
  view_->Sender = this;
  vBar_ = new QScrollBar(Qt::Vertical, this);
  hBar_ = new QScrollBar(Qt::Horizontal, this);
  for (QScrollBar* bar : {vBar_, hBar_}) {
    // Clicking a bar must not take the keyboard focus away from the list.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
  }
  // Reacts to scrolling by the user. SyncGeometry also changes the range and value, which emits
  // this signal at once, and syncing_ filters those out. The value counts rows in report style and
  // pixels in the other styles that use this bar.
  connect(vBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    if (view_->ViewStyle() == TViewStyle::vsReport)
      view_->TopRow = value;
    else
      view_->ScrollY = value;
    update();
  });
  connect(hBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    view_->LeftColumn = value;
    update();
  });
  // popup() returns without waiting for a choice. A menu object that is not a QMenu is ignored.
  view_->ShowMenu = [this](QObject* menu, Point pos) {
    if (auto* m = qobject_cast<QMenu*>(menu)) m->popup(mapToGlobal(FromView(pos)));
  };
  // Comes after the bars and ShowMenu are set up, because Invalidate leads to SyncGeometry, which
  // dereferences both bars.
  view_->SetHost(this);
  SyncGeometry();
}

TScListViewWidget::~TScListViewWidget() {
  // view_ outlives this destructor's body, so the callback that captured this and the host pointer
  // are cleared before the widget comes apart.
  view_->ShowMenu = nullptr;
  view_->SetHost(nullptr);
  // The tip window has no parent, so Qt would not delete it with the widget. Before the first tip
  // the pointer is null and the delete does nothing.
  delete tip_.data();
}

AutomationResult TScListViewWidget::Select(const QString& item) {
  // The caption must match exactly, including case. With duplicate captions the first item wins.
  for (int i = 0; i < view_->ItemCount(); ++i)
    if (view_->Item(i)->Caption == item) {
      Focus(i, false);
      return AutomationResult::Ok();
    }
  return AutomationResult::Error(QStringLiteral("no such item"));
}

AutomationResult TScListViewWidget::Get(const QString& property) {
  if (property == QLatin1String("text")) {
    TListItem* item = view_->ItemFocused();
    return AutomationResult::Ok(item ? item->Caption : QString());
  }
  return AutomationTarget::Get(property);
}

AutomationResult TScListViewWidget::Cell(int row, int column) {
  if (row < 0 || row >= view_->ItemCount()) return AutomationResult::Error(QStringLiteral("no such row"));
  const TListItem* item = view_->Item(row);
  // Column 0 is the caption, so the sub items are shifted by one: column 2 reads SubItems index 1.
  return AutomationResult::Ok(column == 0 ? item->Caption : item->SubItems.value(column - 1));
}

void TScListViewWidget::SetPopupMenu(QMenu* menu) { view_->PopupMenu = menu; }

// Drops the fraction, then takes off the frame. With a frame of 2, x = 10.7 becomes 8, and a
// position on the left or top frame comes out negative.
Point TScListViewWidget::ToView(QPointF pos) const {
  return Point{static_cast<int>(pos.x()) - kB, static_cast<int>(pos.y()) - kB};
}

QPoint TScListViewWidget::FromView(Point pos) const { return QPoint(pos.x + kB, pos.y + kB); }

// The view's request to be repainted. The sizes are brought up to date first, since the item count
// or style may have changed the need for a bar.
void TScListViewWidget::Invalidate() {
  SyncGeometry();
  update();
}

void TScListViewWidget::SyncGeometry() {
  // Stops recursion when something called below, such as the view asking for a repaint, leads back
  // here.
  if (syncing_) return;
  syncing_ = true;
  // Remembered so that paintEvent can tell when the widget has been resized since the last layout.
  syncedSize_ = size();
  TScCustomListView& v = *view_;
  const int line = MeasureFont(Font{}).height;
  v.LineHeight = line;
  // The taller of text and image decides: a line of 13 with images of 16 gives max(15, 17) = 17.
  v.RowHeight = std::max(line + 2, v.SmallImageSize() + 1);
  const int barW = vBar_->sizeHint().width();
  const int barH = hBar_->sizeHint().height();
  const int innerW = std::max(0, width() - 2 * kB);
  const int innerH = std::max(0, height() - 2 * kB);
  v.ScrollBarWidth = barW;
  const bool list = v.ViewStyle() == TViewStyle::vsList;
  // Laid out over the whole inside first; a bar that turns out to be needed
  // takes its strip, and the view is laid out again.
  v.ClientWidth = innerW;
  v.ClientHeight = innerH;
  bool needV = false;
  bool needH = false;
  if (list) {
    const int per = v.CellsPerLine();
    // Rounds up to whole columns: 10 items at 4 per column give (10 + 3) / 4 = 3 columns.
    // CellsPerLine divides, so it must not be 0 here.
    needH = (v.ItemCount() + per - 1) / per * v.CellWidth() > innerW;
    if (needH) v.ClientHeight = std::max(0, innerH - barH);
  } else if (v.ViewStyle() == TViewStyle::vsReport) {
    // The header does not scroll, so its height is not available to the rows.
    needV = v.ItemCount() * v.RowHeight > innerH - TScCustomListView::kHeaderHeight;
    if (needV) v.ClientWidth = std::max(0, innerW - barW);
  } else {
    needV = v.ContentHeight() > innerH;
    if (needV) v.ClientWidth = std::max(0, innerW - barW);
  }
  // Must follow the final client size and precede the bars, which copy TopRow, ScrollY or
  // LeftColumn below.
  v.ClampScroll();
  vBar_->setVisible(needV);
  hBar_->setVisible(needH);
  if (needV) {
    vBar_->setGeometry(width() - kB - barW, kB, barW, innerH);
    if (v.ViewStyle() == TViewStyle::vsReport) {
      // Only whole rows count. With 180 pixels below the header and rows of 17 this gives 10, so
      // 50 items scroll up to TopRow 40. The lower limit of 1 keeps the page step usable in a very
      // low widget.
      const int rows = std::max(1, (v.ClientHeight - TScCustomListView::kHeaderHeight) / v.RowHeight);
      vBar_->setRange(0, std::max(0, v.ItemCount() - rows));
      vBar_->setPageStep(rows);
      vBar_->setSingleStep(1);
      vBar_->setValue(v.TopRow);
    } else {
      vBar_->setRange(0, std::max(0, v.ContentHeight() - v.ClientHeight));
      vBar_->setPageStep(std::max(1, v.ClientHeight));
      // The division can reach 0 for a small wheel step, and a single step of 0 would leave the
      // bar's arrows without effect.
      vBar_->setSingleStep(std::max(1, v.WheelStep() / kScWheelScrollLines));
      vBar_->setValue(v.ScrollY);
    }
  }
  if (needH) {
    hBar_->setGeometry(kB, height() - kB - barH, innerW, barH);
    // Asked again because ClientHeight has since been reduced by the bar's strip, so the count
    // taken above may no longer hold.
    const int per = v.CellsPerLine();
    const int columns = (v.ItemCount() + per - 1) / per;
    const int shown = std::max(1, v.ClientWidth / v.CellWidth());
    hBar_->setRange(0, std::max(0, columns - shown));
    hBar_->setPageStep(shown);
    hBar_->setValue(v.LeftColumn);
  }
  syncing_ = false;
}

void TScListViewWidget::paintEvent(QPaintEvent*) {
  // A size change whose event has not come yet.
  if (size() != syncedSize_) {
    // The layout comes first, so the last column is stretched against the new ClientWidth and not
    // the old one.
    SyncGeometry();
    view_->StretchLastColumnNow();
  }
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(view_->Color()));
  {
    // The frame is drawn in widget coordinates, before the painter is clipped and moved for the
    // contents.
    QtCanvas frame(&painter);
    view_->PaintFrame(frame, width(), height());
  }
  // The clip is set before the translation, so it is still in widget coordinates; the other way
  // round the offset would be applied twice. It also keeps the contents out of the scroll bar's
  // strip.
  painter.setClipRect(kB, kB, view_->ClientWidth, view_->ClientHeight);
  painter.translate(kB, kB);
  QtCanvas canvas(&painter);
  view_->Paint(canvas, view_->ClientWidth, view_->ClientHeight);
}

void TScListViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncGeometry();
  view_->StretchLastColumnNow();
}

// The layout is synced after the focus has moved, so that the bars show whatever scroll position
// the view now has.
void TScListViewWidget::Focus(int index, bool extend) {
  view_->FocusItem(index, extend);
  SyncGeometry();
  update();
}

// Handles the header first, then empty space, then items. A press on the header returns before the
// item code, whichever button was used.
void TScListViewWidget::mousePressEvent(QMouseEvent* event) {
  const Point p = ToView(event->position());
  HideInfoTip();
  if (view_->ViewStyle() == TViewStyle::vsReport && p.y < TScCustomListView::kHeaderHeight) {
    const int divider = view_->DividerAt(p.x);
    if (divider >= 0 && event->button() == Qt::LeftButton) {
      // Only records the start of the drag. The width changes in mouseMoveEvent, and release ends
      // it.
      trackColumn_ = divider;
      trackStartX_ = p.x;
      trackStartWidth_ = view_->Columns()[static_cast<size_t>(divider)].Width;
      return;
    }
    const int column = view_->ColumnAt(p.x);
    if (column >= 0 && event->button() == Qt::LeftButton) view_->ColClick(column);
    return;
  }
  const int index = view_->ItemAt(p.x, p.y);
  if (index < 0) {
    if (event->button() == Qt::LeftButton) view_->ClearSelection();
    return;
  }
  if (event->button() == Qt::RightButton) return;  // the context menu selects
  TListItem* item = view_->Item(index);
  // Read before Focus changes the selection: it tells ClickedItem whether the item was already the
  // focused and only selected one.
  const bool wasCurrent = item->Focused && item->Selected && view_->SelectedItems().size() == 1;
  const Rect box = view_->CheckBoxRect(index);
  // The right and bottom edges are exclusive, and an empty box stands for an item without a check
  // box.
  if (event->button() == Qt::LeftButton && !box.IsEmpty() && p.x >= box.left && p.x < box.right && p.y >= box.top &&
      p.y < box.bottom) {
    view_->SetItemChecked(item, !item->Checked);
  } else if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
             event->type() != QEvent::MouseButtonDblClick) {
    view_->ClickedItem(index, p.x, p.y, wasCurrent, QApplication::doubleClickInterval());
  }
  // With the mouse, Ctrl extends the selection; Shift is not looked at here.
  Focus(index, event->modifiers() & Qt::ControlModifier);
}

void TScListViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const Point p = ToView(event->position());
  if (trackColumn_ >= 0) {
    // Computed from the start of the drag, so rounding never adds up: a width of 80 grabbed at x =
    // 100 and now at 130 gives 110.
    view_->SetColumnWidth(trackColumn_, trackStartWidth_ + p.x - trackStartX_);
    return;
  }
  const bool onDivider = p.y >= 0 && p.y < TScCustomListView::kHeaderHeight && view_->DividerAt(p.x) >= 0;
  if (onDivider)
    setCursor(Qt::SplitHCursor);
  else
    unsetCursor();
  if (event->buttons() == Qt::NoButton) UpdateInfoTip(event->position());
}

void TScListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair may have gone to ClickedItem, so what it began is called off
  // before anything else.
  view_->CancelClickEdit();
  const Point p = ToView(event->position());
  if (event->button() == Qt::LeftButton && p.y >= 0 && p.y < TScCustomListView::kHeaderHeight) {
    const int divider = view_->DividerAt(p.x);
    if (divider >= 0) {
      // Ends any drag on the divider, so later moves do not change the width just fitted.
      trackColumn_ = -1;
      view_->AutoSizeColumn(divider, [](const QString& text) { return MeasureText(Font{}, text.toStdString()).cx; });
    }
    return;
  }
  // The base class forwards this to mousePressEvent, which is how a double click on an item still
  // focuses it.
  QWidget::mouseDoubleClickEvent(event);
}

void TScListViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (trackColumn_ >= 0 && event->button() == Qt::LeftButton) {
    // Cleared before the call, so anything that comes back into the widget from EndColumnTrack
    // sees no drag.
    trackColumn_ = -1;
    view_->EndColumnTrack();
    return;
  }
  // A right button-up after an item's menu opens nothing more.
  if (event->button() == Qt::RightButton && view_->RightButtonUp()) return;
  QWidget::mouseReleaseEvent(event);
}

void TScListViewWidget::keyPressEvent(QKeyEvent* event) {
  // The view sees each key first; true means it has dealt with it.
  if (view_->KeyDown(event->key(), event->modifiers())) return;
  TListItem* focused = view_->ItemFocused();
  // With nothing focused, -1 goes to NextIndex as the starting point. A negative answer from it
  // means there is nowhere to move.
  const int at = focused ? view_->IndexOf(focused) : -1;
  switch (event->key()) {
    case Qt::Key_Space:
      if (focused && view_->Checkboxes) view_->SetItemChecked(focused, !focused->Checked);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int to = view_->NextIndex(at, event->key());
      if (to >= 0) Focus(to, event->modifiers() & Qt::ShiftModifier);
      return;
    }
    default: QWidget::keyPressEvent(event);
  }
}

void TScListViewWidget::wheelEvent(QWheelEvent* event) {
  HideInfoTip();
  // Only the direction counts, not the size of the delta. A negative delta means the wheel was
  // turned towards the user.
  view_->Wheel(event->angleDelta().y() < 0);
  event->accept();
}

void TScListViewWidget::contextMenuEvent(QContextMenuEvent* event) {
  HideInfoTip();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // A request from the keyboard has no mouse position of its own, so the point is a filler and
    // the flag says so.
    view_->ContextMenuRequest(true, Point{0, 0});
    return;
  }
  const Point p = ToView(QPointF(event->pos()));
  view_->RightClick(p.x, p.y);
}

void TScListViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  view_->Enter();
}

void TScListViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  view_->Exit();
}

void TScListViewWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  view_->MouseEnter();
  UpdateInfoTip(event->position());
}

void TScListViewWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  view_->MouseLeave();
  HideInfoTip();
}

void TScListViewWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt also sends this event when a parent is enabled or disabled, so the view follows the
  // widget's effective state.
  if (event->type() == QEvent::EnabledChange) view_->SetEnabled(isEnabled());
}

void TScListViewWidget::UpdateInfoTip(QPointF pos) {
  const Point p = ToView(pos);
  // The program is in front while one of its windows is active.
  const bool foreground = QApplication::activeWindow() != nullptr;
  const TScCustomListView::InfoTip tip = view_->UpdateInfoTip(p.x, p.y, foreground);
  if (!tip.visible) {
    HideInfoTip();
    return;
  }
  if (!tip_) {
    // A hint window of our own, in the system's hint colours.
    tip_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    tip_->setObjectName(QStringLiteral("ListViewInfoTip"));
    tip_->setForegroundRole(QPalette::ToolTipText);
    tip_->setBackgroundRole(QPalette::ToolTipBase);
    tip_->setAutoFillBackground(true);
    tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip_->setMargin(1);
  }
  // Set on every update and not just at creation, so the tip follows a later change of the
  // widget's font.
  tip_->setFont(font());
  tip_->setMaximumWidth(screen()->availableGeometry().width());
  const QPoint at = mapToGlobal(FromView(tip.pos));
  // Mouse moves come in quickly; an unchanged tip is left alone instead of being laid out and
  // shown again.
  if (tip_->isVisible() && tip_->pos() == at && tip_->text() == tip.text) return;
  tip_->setText(tip.text);
  tip_->adjustSize();
  tip_->move(at);
  tip_->show();
}

void TScListViewWidget::HideInfoTip() {
  // Hidden and not deleted, so the next tip reuses the same window.
  if (tip_) tip_->hide();
}

}  // namespace vandrel
