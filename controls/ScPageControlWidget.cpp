#include "controls/ScPageControlWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Application.h"

namespace vandrel {

TScPageControlWidget::TScPageControlWidget(QWidget* parent, const QString& name)
    : TScTabControlWidget(parent, name, std::make_unique<TScPageControl>()) {
  resize(300, 150);
}

std::vector<TScTabSheetWidget*> TScPageControlWidget::PageWidgets() {
  std::vector<TScTabSheetWidget*> widgets;
  for (int i = 0; i < State().PageCount(); ++i)
    if (auto* host = dynamic_cast<TScTabSheetWidget*>(State().Pages(i)->SheetHost())) widgets.push_back(host);
  return widgets;
}

TScTabSheetWidget* TScPageControlWidget::DockControl(QWidget* control) {
  auto* sheet = new TScTabSheetWidget(this, control->objectName() + "Sheet");
  if (!control->windowTitle().isEmpty()) sheet->State().SetCaption(control->windowTitle().toStdString());
  sheet->SetPageControl(this);
  // Only a control hidden on purpose counts as invisible (a new one is not shown yet).
  const bool visible = !(control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden());
  control->setParent(sheet);
  control->setGeometry(sheet->rect());
  control->setVisible(visible);
  sheet->State().SetTabVisible(visible);
  if (visible) State().SetActivePage(&sheet->State());
  return sheet;
}

void TScPageControlWidget::ClientAreaChanged(const QRect& area) {
  clientArea_ = area;
  for (TScTabSheetWidget* page : PageWidgets()) page->setGeometry(area);
}

bool TScPageControlWidget::WindowKey(QKeyEvent& event) {
  const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
  if (tab && (event.modifiers() & Qt::ControlModifier)) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) {
      const bool backward = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
      State().SelectNextPage(!backward);
      return true;
    }
  }
  return TScTabControlWidget::WindowKey(event);
}

void TScPageControlWidget::focusInEvent(QFocusEvent* event) {
  TScTabControlWidget::focusInEvent(event);
  TScTabSheet* page = State().ActivePage();
  if (!page || page->TabIndex() >= 0) return;
  auto* sheet = dynamic_cast<TScTabSheetWidget*>(page->SheetHost());
  if (sheet) sheet->FocusFirstControl();
}

// ---- Page ----

TScTabSheetWidget::TScTabSheetWidget(QWidget* owner, const QString& name) : QWidget(owner) {
  setObjectName(name);
  setAttribute(Qt::WA_OpaquePaintEvent);
  state_.SetSheetHost(this);
  hide();
}

TScTabSheetWidget::~TScTabSheetWidget() {
  state_.SetSheetHost(nullptr);
  state_.SetPageControl(nullptr);
}

void TScTabSheetWidget::SetPageControl(TScPageControlWidget* pageControl) {
  if (pageControl == pageControl_) return;
  pageControl_ = pageControl;
  if (pageControl) {
    setParent(pageControl);
    setGeometry(pageControl->ClientArea());
    setVisible(state_.Visible());
  }
  state_.SetPageControl(pageControl ? &pageControl->State() : nullptr);
}

void TScTabSheetWidget::ShowPage(bool show) {
  // The focus leaves a page that goes out of sight.
  if (!show && HoldsFocus() && pageControl_) pageControl_->setFocus(Qt::OtherFocusReason);
  setVisible(show);
}

void TScTabSheetWidget::FocusFirstControl() {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
      child->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

bool TScTabSheetWidget::HoldsFocus() const {
  QWidget* focus = QApplication::focusWidget();
  return focus && (focus == this || isAncestorOf(focus));
}

void TScTabSheetWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!state_.OnResize) return;
  if (Application* app = Application::Instance())
    app->Guard(this, state_.OnResize);
  else
    state_.OnResize();
}

void TScTabSheetWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  Bitmap bitmap(width(), height(), ColorToRGB(state_.Color()));
  {
    QtCanvas canvas(&bitmap.Image());
    state_.Paint(canvas, width(), height());
  }
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap.Image());
}

}  // namespace vandrel
