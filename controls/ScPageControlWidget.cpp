/*
 * Joins a page control's state objects to Qt widgets. Pages are child widgets laid over one client
 * rectangle, which is kept so that a page joining later can be sized at once. Requests go from the
 * widgets to the state, and the state shows or hides a page by calling back through ShowPage.
 * DockControl wraps a foreign control in a page of its own and leaves behind a watcher that
 * carries the control's title, visibility and removal over to that page.
 */
#include "controls/ScPageControlWidget.h"
#include "controls/ScControlWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Application.h"

namespace vandrel {

namespace {
// Keeps a docked control's page in step with it: its title becomes the
// caption (up to the first line break), its visibility the tab's, and a
// control taken out of the page frees the page.
class DockedControlWatch : public QObject {
 public:
  // The control is the parent, so the watcher dies with it and control_ can be a plain pointer;
  // the page and page control may go earlier, hence QPointer.
  DockedControlWatch(QWidget* control, TScTabSheetWidget* sheet, TScPageControlWidget* pageControl)
      : QObject(control), control_(control), sheet_(sheet), pageControl_(pageControl) {
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_ || !sheet_) return false;
    switch (event->type()) {
      case QEvent::WindowTitleChange: {
        const QString title = control_->windowTitle();
        // Either break character ends the caption: "Log\r\nold" gives "Log".
        const qsizetype end = title.indexOf(QRegularExpression("[\\r\\n]"));
        sheet_->State().SetCaption((end < 0 ? title : title.left(end)).toStdString());
        break;
      }
      // Qt sends these two for the control's own show and hide, not when its page is hidden, so
      // switching pages leaves the tab alone.
      case QEvent::ShowToParent: sheet_->State().SetTabVisible(true); break;
      case QEvent::HideToParent: sheet_->State().SetTabVisible(false); break;
      case QEvent::ParentChange:
        if (control_->parentWidget() != sheet_) Undocked();
        break;
      default: break;
    }
    return false;
  }

 private:
  // Clearing sheet_ first makes eventFilter ignore whatever follows. The next page is selected
  // while this one still exists, and deletion is deferred because eventFilter is still running.
  void Undocked() {
    QPointer<TScTabSheetWidget> sheet = sheet_;
    sheet_ = nullptr;
    control_->removeEventFilter(this);
    if (pageControl_ && sheet && pageControl_->State().ActivePage() == &sheet->State())
      pageControl_->State().SelectNextPage(true);
    if (sheet) sheet->deleteLater();
    deleteLater();
  }

  QWidget* control_;
  QPointer<TScTabSheetWidget> sheet_;
  QPointer<TScPageControlWidget> pageControl_;
};
}  // namespace

TScPageControlWidget::TScPageControlWidget(QWidget* parent, const QString& name)
    : TScTabControlWidget(parent, name, std::make_unique<TScPageControl>()) {
  resize(300, 150);
}

// Pages whose host is missing or of another class are skipped, so an index here need not equal the
// page index.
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
  // setParent hides the control, so its visibility was read beforehand and is applied again here.
  control->setParent(sheet);
  control->setGeometry(sheet->rect());
  control->setVisible(visible);
  sheet->State().SetTabVisible(visible);
  if (visible) State().SetActivePage(&sheet->State());
  // Created last, so the reparenting above is not reported to it; the control owns it.
  new DockedControlWatch(control, sheet, this);
  return sheet;
}

void TScPageControlWidget::ClientAreaChanged(const QRect& area) {
  clientArea_ = area;
  // Hidden pages are resized too, so showing one later needs no new geometry.
  for (TScTabSheetWidget* page : PageWidgets()) page->setGeometry(area);
}

bool TScPageControlWidget::WindowKey(QKeyEvent& event) {
  const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
  if (tab && (event.modifiers() & Qt::ControlModifier)) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) {
      // Shift+Tab may arrive as Backtab or as Tab with Shift; both go backward.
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
  // An explicit hide keeps the page from appearing together with its parent before ShowPage asks
  // for it.
  hide();
}

TScTabSheetWidget::~TScTabSheetWidget() {
  // The host goes first, so the state cannot call this half-destroyed widget while leaving.
  state_.SetSheetHost(nullptr);
  state_.SetPageControl(nullptr);
}

void TScTabSheetWidget::SetPageControl(TScPageControlWidget* pageControl) {
  if (pageControl == pageControl_) return;
  pageControl_ = pageControl;
  if (pageControl) {
    // The widget is placed before the state joins, so a ShowPage call made while joining finds it
    // ready. With nullptr the Qt parent stays as it is.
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
    // Visibility is judged relative to the page, so a page not yet on screen works too. Click-only
    // focus policies do not qualify.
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
  PaintThroughBitmap(*this, state_.Color(), [this](Canvas& canvas) { state_.Paint(canvas, width(), height()); });
}

}  // namespace vandrel
