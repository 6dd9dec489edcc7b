#include "controls/ScTreeViewWidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScTreeView::TScTreeView(QWidget* parent, const QString& name)
    : TScTreeView(parent, name, std::make_unique<TScCustomTreeView>()) {}

TScTreeView::TScTreeView(QWidget* parent, const QString& name, std::unique_ptr<TScCustomTreeView> state)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(name);
  Init();
}

TScTreeView::~TScTreeView() { state_->SetHost(nullptr); }

void TScTreeView::Init() {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  state_->Sender = this;
  state_->SetHost(this);
  state_->UpdateItemHeight();
  state_->ShowMenu = [this](QObject* menu, Point pos) {
    if (auto* m = qobject_cast<QMenu*>(menu)) m->popup(mapToGlobal(QPoint(pos.x, pos.y)));
  };
}

void TScTreeView::SetPopupMenu(QMenu* menu) { state_->PopupMenu = menu; }

void TScTreeView::paintEvent(QPaintEvent*) {
  PaintThroughBitmap(*this, state_->Color(), [this](Canvas& canvas) { state_->Paint(canvas, width(), height()); });
}

void TScTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_->SetHeight(height());
}

void TScTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  TTreeNode* node = state_->NodeAt(p.x(), p.y());
  if (event->button() == Qt::RightButton) {
    state_->RightClick(node, Point{p.x(), p.y()});
    return;
  }
  if (!node) return;
  const int boxLeft = 2 + state_->Indent() * node->Level();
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
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
}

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
