/*
 * Puts a tree state object inside a Qt widget. Qt events are passed to state_, which decides what
 * they mean, and state_ gets the widget as its host and a ShowMenu callback to open menus.
 * SyncScrollBars works out which of the two scroll bars are needed, tells the state how much room
 * they take and copies its scroll position into them. The syncing_ flag keeps the two sides from
 * answering each other.
 */
#include "controls/ScTreeViewWidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScTreeView::TScTreeView(QWidget* parent, const QString& name)
    : TScTreeView(parent, name, std::make_unique<TScCustomTreeView>()) {}

TScTreeView::TScTreeView(QWidget* parent, const QString& name, std::unique_ptr<TScCustomTreeView> state)
    : QWidget(parent), state_(std::move(state)) {
  // Named before Init, which builds the scroll bars' names from it.
  setObjectName(name);
  Init();
}

// state_ is destroyed after this body, so it must not keep a host that is already half gone.
TScTreeView::~TScTreeView() { state_->SetHost(nullptr); }

void TScTreeView::Init() {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  vBar_ = new QScrollBar(Qt::Vertical, this);
  hBar_ = new QScrollBar(Qt::Horizontal, this);
  for (QScrollBar* bar : {vBar_, hBar_}) {
    bar->setObjectName(objectName() + (bar == vBar_ ? QStringLiteral("VerticalBar") : QStringLiteral("HorizontalBar")));
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
  }
  connect(vBar_, &QScrollBar::valueChanged, this, [this](int row) {
    if (!syncing_) state_->SetTopRow(row);
  });
  connect(hBar_, &QScrollBar::valueChanged, this, [this](int pixels) {
    if (!syncing_) state_->SetLeftPixel(pixels);
  });
  state_->Sender = this;
  state_->SetHost(this);
  // Needs the host set above; without one it returns at once and an item height below 1 stays.
  state_->UpdateItemHeight();
  state_->ShowMenu = [this](QObject* menu, Point pos) {
    if (auto* m = qobject_cast<QMenu*>(menu)) m->popup(mapToGlobal(QPoint(pos.x, pos.y)));
  };
}

void TScTreeView::Invalidate() {
  SyncScrollBars();
  update();
}

void TScTreeView::SyncScrollBars() {
  if (syncing_) return;
  // Setting ranges and values below can emit valueChanged; the flag stops those handlers from
  // writing half-updated positions back, and a nested call returns at once.
  syncing_ = true;
  TScCustomTreeView& tree = *state_;
  const int barW = vBar_->sizeHint().width(), barH = hBar_->sizeHint().height();
  // Inside the frame: the rows first take it all; a bar that turns out to be
  // needed takes its strip, and may make the other one needed.
  const int innerW = std::max(0, width() - 4), innerH = std::max(0, height() - 4);
  const int rowsHeight = static_cast<int>(tree.VisibleNodes().size()) * tree.RowHeight();
  // ContentWidth counts the frame, which innerW has already left out, hence the 4 taken off.
  const int contentW = tree.ContentWidth([this](const std::string& text) {
    return fontMetrics().horizontalAdvance(QString::fromStdString(text));
  }) - 4;
  bool needV = rowsHeight > innerH;
  const bool needH = contentW > innerW - (needV ? barW : 0);
  // Take an area of 96 by 96, 16-pixel bars, rows 96 high and content 100 wide: needV starts
  // false, needH is true, and 96 > 80 then turns needV on. No further pass is needed, as needH is
  // already true.
  if (needH) needV = rowsHeight > innerH - barH;
  tree.SetScrollBarRoom(needV ? barW : 0, needH ? barH : 0);
  const int viewW = std::max(0, innerW - (needV ? barW : 0));
  tree.SetLeftPixel(std::min(tree.LeftPixel(), std::max(0, contentW - viewW)));
  vBar_->setVisible(needV);
  hBar_->setVisible(needH);
  if (needV) {
    vBar_->setGeometry(width() - 2 - barW, 2, barW, innerH - (needH ? barH : 0));
    // Read after SetScrollBarRoom, which can change it. The range then ends at the same limit
    // SetTopRow clamps to.
    const int page = tree.PageRows();
    vBar_->setRange(0, std::max(0, static_cast<int>(tree.VisibleNodes().size()) - page));
    vBar_->setPageStep(page);
    vBar_->setSingleStep(1);
    vBar_->setValue(tree.TopRow());
  }
  if (needH) {
    hBar_->setGeometry(2, height() - 2 - barH, viewW, barH);
    hBar_->setRange(0, std::max(0, contentW - viewW));
    hBar_->setPageStep(std::max(1, viewW));
    hBar_->setSingleStep(std::max(1, tree.Indent()));
    hBar_->setValue(tree.LeftPixel());
  }
  syncing_ = false;
}

void TScTreeView::SetPopupMenu(QMenu* menu) { state_->PopupMenu = menu; }

void TScTreeView::paintEvent(QPaintEvent*) {
  PaintThroughBitmap(*this, state_->Color(), [this](Canvas& canvas) {
    state_->Paint(canvas, width(), height());
    // The square where the two bars meet.
    if (vBar_->isVisible() && hBar_->isVisible()) {
      canvas.SetBrush(Brush{clBtnFace});
      canvas.FillRect(Rect{vBar_->x(), hBar_->y(), vBar_->x() + vBar_->width(), hBar_->y() + hBar_->height()});
    }
  });
}

void TScTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_->SetHeight(height());
  state_->SetWidth(width());
  SyncScrollBars();
}

void TScTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  TTreeNode* node = state_->NodeAt(p.x(), p.y());
  if (event->button() == Qt::RightButton) {
    state_->RightClick(node, Point{p.x(), p.y()});
    return;
  }
  if (!node) return;
  // The same left edge Paint uses for the row, but the whole indent column counts, not just the
  // drawn box: at level 1, unscrolled, x from 21 to 39. Such a click selects the node only through
  // AutoSelect.
  const int boxLeft = 2 - state_->LeftPixel() + state_->Indent() * node->Level();
  if (node->HasChildren() && p.x() >= boxLeft && p.x() < boxLeft + state_->Indent()) {
    if (node->Expanded())
      state_->Collapse(node);
    else
      state_->Expand(node);
    return;
  }
  state_->SetSelected(node);
}

void TScTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && state_->RightButtonUp()) return;
  QWidget::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so on the expand box it toggles the node again, as
// two single clicks would.
void TScTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (TTreeNode* node = state_->NodeAt(p.x(), p.y())) {
    if (node->Expanded())
      state_->Collapse(node);
    else
      state_->Expand(node);
  }
}

void TScTreeView::contextMenuEvent(QContextMenuEvent* event) {
  state_->ContextMenuRequest(event->reason() == QContextMenuEvent::Keyboard, Point{event->pos().x(), event->pos().y()});
}

void TScTreeView::keyPressEvent(QKeyEvent* event) {
  if (!state_->KeyDown(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}

void TScTreeView::wheelEvent(QWheelEvent* event) {
  state_->MouseWheel(event->angleDelta().y() < 0);
  // An accepted event is not passed on, so a scrollable parent does not move as well.
  event->accept();
}

void TScTreeView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  state_->Enter();
}

void TScTreeView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  state_->Exit();
}

void TScTreeView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  state_->MouseEnter();
}

void TScTreeView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_->MouseLeave();
}

void TScTreeView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // This event also arrives when a parent widget is enabled or disabled; isEnabled gives the
  // resulting state.
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
}

// The first exact match in depth-first order wins. Closed branches are searched too, and
// SetSelected opens the way to the node.
AutomationResult TScTreeView::Select(const QString& item) {
  const std::string text = item.toStdString();
  for (TTreeNode* node = state_->GetFirstNode(); node; node = node->GetNext())
    if (node->Text() == text) {
      state_->SetSelected(node);
      return AutomationResult::Ok();
    }
  return AutomationResult::Error(QStringLiteral("no such node"));
}

AutomationResult TScTreeView::Get(const QString& property) {
  if (property == QLatin1String("text"))
    return AutomationResult::Ok(state_->Selected() ? QString::fromStdString(state_->Selected()->Text()) : QString());
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
