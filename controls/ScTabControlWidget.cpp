/*
 * Connects a tab control's state object to Qt: events are forwarded to the state, and focus,
 * hints, button changes and the tab menu come back through the TScTabControlHost methods. The
 * strip buttons belong to the state; ButtonsChanged gives them child widgets on demand and copies
 * their bounds and visibility, after a layout has placed them and again after a paint. Drawing
 * goes through an off-screen bitmap, so a drawing error still leaves a background to show. Alt
 * keys arrive through an application-wide event filter, before the focused widget handles them.
 * The state must outlive the button widgets, which hold references to its buttons.
 */
#include "controls/ScTabControlWidget.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "controls/ScGradient.h"
#include "controls/ScKeyboardCues.h"
#include "controls/ScPanelWidget.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {
// The casts cut toward zero, so 12.7 becomes 12.
Point ToPoint(const QPointF& p) { return Point{static_cast<int>(p.x()), static_cast<int>(p.y())}; }
}  // namespace

// ---- Strip button widget ----

TScTabButtonWidget::TScTabButtonWidget(QWidget* parent, TScTabStripButton& button) : QWidget(parent), button_(button) {
  // Qt no longer erases the background before a paint, so paintEvent has to fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends move events only while a mouse button is held, and MouseMove would
  // miss plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TScTabButtonWidget::paintEvent(QPaintEvent*) {
  PaintThroughBitmap(*this, clBtnFace, [this](Canvas& canvas) { button_.Paint(canvas); });
}

void TScTabButtonWidget::enterEvent(QEnterEvent*) { button_.MouseEnter(); }
// Leaving is not passed on while the button is pressed, so a press keeps its state when the mouse
// slides off and comes back.
void TScTabButtonWidget::leaveEvent(QEvent*) {
  if (!button_.Pressed()) button_.MouseLeave();
}
void TScTabButtonWidget::mousePressEvent(QMouseEvent* event) {
  button_.MouseDown(ToPoint(event->position()), event->button() == Qt::LeftButton);
}
void TScTabButtonWidget::mouseMoveEvent(QMouseEvent* event) { button_.MouseMove(ToPoint(event->position())); }
void TScTabButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A click handler run by MouseUp may destroy this widget, for instance by closing the tab
  // control, so the guarded pointer is checked before the widget is touched again.
  QPointer<TScTabButtonWidget> self(this);
  button_.MouseUp(ToPoint(event->position()));
  if (self) update();
}

// ---- Tab control widget ----

TScTabControlWidget::TScTabControlWidget(QWidget* parent, const QString& name)
    : TScTabControlWidget(parent, name, std::make_unique<TScCustomTabControl>()) {}

// The size is handed to the state explicitly because Qt puts off the resize event of a widget that
// is not yet shown. The host is set first, so whatever the state reports from SetSize already has
// a receiver.
TScTabControlWidget::TScTabControlWidget(QWidget* parent, const QString& name,
                                         std::unique_ptr<TScCustomTabControl> state)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(name);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  resize(300, 100);
  state_->SetTabHost(this);
  state_->SetSize(width(), height());
  qApp->installEventFilter(this);
}

// The button widgets go first because they refer to buttons owned by the state. The host is then
// cleared so the state, destroyed after this body, no longer calls back into a half-destroyed
// widget.
TScTabControlWidget::~TScTabControlWidget() {
  qApp->removeEventFilter(this);
  buttons_.clear();
  state_->SetTabHost(nullptr);
}

// Sizes are clamped to zero because a control smaller than its strip can yield a negative client
// area. Derived widgets hear of the area before the OnAlignControls handler runs.
void TScTabControlWidget::Realign() {
  const Rect c = State().GetClientArea();
  ClientAreaChanged(QRect(c.left, c.top, std::max(0, c.Width()), std::max(0, c.Height())));
  if (State().OnAlignControls) State().OnAlignControls();
}

TColor TScTabControlWidget::ParentColor() const {
  if (auto* panel = dynamic_cast<const TScPanel*>(parentWidget())) return panel->State().Color();
  return clBtnFace;
}

// Returns whether the focus was asked for, not whether it has arrived; a disabled control or one
// without a focus policy refuses.
bool TScTabControlWidget::TakeFocus() {
  if (focusPolicy() == Qt::NoFocus || !isEnabled()) return false;
  setFocus(Qt::MouseFocusReason);
  return true;
}

bool TScTabControlWidget::ShowAccelerators() const {
  return ScKeyboardCues::For(const_cast<TScTabControlWidget*>(this)).ShowAccelerators();
}

bool TScTabControlWidget::ShowFocusRects() const {
  return ScKeyboardCues::For(const_cast<TScTabControlWidget*>(this)).ShowFocusRects();
}

Point TScTabControlWidget::CursorPos() const {
  const QPoint p = mapFromGlobal(QCursor::pos());
  return Point{p.x(), p.y()};
}

void TScTabControlWidget::HintChanged(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

// Widgets are matched to buttons by address and created at the first call for a button. A later
// call reuses the widget, so a button must stay at the same address while its widget exists.
void TScTabControlWidget::SyncButton(TScTabStripButton* button) {
  if (!button) return;
  TScTabButtonWidget* widget = nullptr;
  for (auto& w : buttons_)
    if (&w->Button() == button) widget = w.get();
  if (!widget) {
    buttons_.push_back(std::make_unique<TScTabButtonWidget>(this, *button));
    widget = buttons_.back().get();
  }
  const Rect b = button->Bounds();
  const QRect g(b.left, b.top, std::max(0, b.Width()), std::max(0, b.Height()));
  // Skipping an unchanged geometry avoids needless move and resize events, since this runs after
  // each paint of the control.
  if (widget->geometry() != g) widget->setGeometry(g);
  // A button marked as shown but with empty bounds stays hidden.
  widget->setVisible(button->Shown() && !g.isEmpty());
  widget->update();
}

// Changing the child widgets may lead back here; the flag turns such a nested call into nothing
// instead of a recursion.
void TScTabControlWidget::ButtonsChanged() {
  if (syncing_) return;
  syncing_ = true;
  SyncButton(state_->Scroller());
  SyncButton(state_->CloseButton());
  SyncButton(state_->MenuButton());
  SyncButton(state_->ActiveTabCloseButton());
  syncing_ = false;
}

void TScTabControlWidget::PopupTabMenu() {
  // The old menu is deleted later, not at once, because this call may come from within one of its
  // own event handlers.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName("TabMenu");
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  const ImageList* images = state_->Images();
  for (const TScTabMenuItem& item : state_->TabMenuItems()) {
    QAction* action = menu_->addAction(QString::fromStdString(item.Caption));
    action->setEnabled(item.Enabled);
    action->setCheckable(true);
    action->setChecked(item.Checked);
    if (images && item.ImageIndex >= 0) action->setIcon(QIcon(images->Get(item.ImageIndex)));
    // The tag is copied because the item belongs to the list being walked, which is gone by the
    // time the action is triggered.
    const int tag = item.Tag;
    QPointer<TScTabControlWidget> self(this);
    QObject::connect(action, &QAction::triggered, this, [self, tag] {
      if (self) self->State().SetTabIndex(tag);
    });
  }
  TScTabStripButton* button = state_->MenuButton();
  const Rect b = button ? button->Bounds() : Rect{};
  const bool standard = state_->TabSequence() == tsStandard;
  QPoint corner;
  bool alignRight = false;
  // Picks the menu's corner so that it opens away from the strip edge and stays in line with the
  // button. With standard top tabs, a button whose right edge is 280 and a menu 120 wide, the
  // corner is x = 279 and the menu starts at 159.
  switch (state_->TabOrientation()) {
    case toTop:
      corner = standard ? QPoint(b.right - 1, b.bottom) : QPoint(b.left, b.bottom);
      alignRight = standard;
      break;
    case toLeft: corner = QPoint(b.right, b.top); break;
    case toBottom:
      corner = standard ? QPoint(b.right, b.top) : QPoint(b.left, b.top);
      alignRight = standard;
      break;
    case toRight:
      corner = QPoint(b.left, b.top);
      alignRight = true;
      break;
  }
  QPoint at = mapToGlobal(corner);
  if (alignRight) at.rx() -= menu_->sizeHint().width();
  menu_->popup(at);
}

// Captions are compared without their accelerator marks, and the first match decides: if that tab
// refuses the selection, a later tab with the same caption is not tried.
AutomationResult TScTabControlWidget::Select(const QString& item) {
  const TScTabDataList& tabs = state_->Tabs();
  for (int i = 0; i < tabs.Count(); ++i) {
    if (QString::fromStdString(StripAccelChars(tabs[i].Caption)) != item) continue;
    if (state_->SelectByUser(i)) return AutomationResult::Ok();
    return AutomationResult::Error(QStringLiteral("tab \"%1\" cannot be selected").arg(item));
  }
  return AutomationResult::Error(QStringLiteral("no tab \"%1\"").arg(item));
}

AutomationResult TScTabControlWidget::SelectIndex(int index) {
  if (index < 0 || index >= state_->Tabs().Count()) return AutomationResult::Error(QStringLiteral("no such tab"));
  if (!state_->SelectByUser(index)) return AutomationResult::Error(QStringLiteral("the tab cannot be selected"));
  return AutomationResult::Ok();
}

AutomationResult TScTabControlWidget::Get(const QString& property) {
  const QString name = property.toLower();
  const int index = state_->TabIndex();
  if (name.isEmpty() || name == "caption") {
    // No selection is a valid answer, returned as success without a caption and not as an error.
    if (index < 0 || index >= state_->Tabs().Count()) return AutomationResult::Ok();
    return AutomationResult::Ok(QString::fromStdString(StripAccelChars(state_->Tabs()[index].Caption)));
  }
  if (name == "tabindex") return AutomationResult::Ok(QString::number(index));
  return TScControlWidget::Get(property);
}

Bitmap TScTabControlWidget::ParentImage() const { return ParentImage(Rect{0, 0, width(), height()}); }

Bitmap TScTabControlWidget::ParentImage(const Rect& area) const {
  if (!parentWidget()) return Bitmap();
  // The bitmap starts out in the parent's colour, which remains wherever the parent paints
  // nothing. The canvas lives in an inner block so that it is gone before the image is returned.
  Bitmap bitmap(area.Width(), area.Height(), ColorToRGB(ParentColor()));
  {
    QtCanvas canvas(&bitmap.Image());
    PaintParentImage(*this, canvas, false, QRect(area.left, area.top, area.Width(), area.Height()));
  }
  return bitmap;
}

bool TScTabControlWidget::WindowKey(QKeyEvent& event) {
  if (!(event.modifiers() & Qt::AltModifier) || event.text().isEmpty() || !isVisible() || !isEnabled()) return false;
  const QString text = event.text();
  // Converting to UCS-4 keeps a character outside the basic plane whole, where the first QChar
  // would be half a surrogate pair.
  return state_->DialogChar(text.toUcs4().value(0));
}

// Keys of this control's window, seen once each: at the focused widget (or
// the window, when nothing has the focus).
bool TScTabControlWidget::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application sees a key once for each receiver, first the window handle, which
  // is not a widget, then the focused widget and any parents it travels up to. The tests below let
  // one of these through; returning true stops the key there.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  QWidget* focus = QApplication::focusWidget();
  if (target->window() != window() || target != (focus ? focus : window())) return false;
  return WindowKey(*static_cast<QKeyEvent*>(event));
}

void TScTabControlWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The cues object is looked up at the first show, when the widget normally sits in its final
  // window; the flag keeps later shows from registering it again.
  if (!listensToCues_) ScKeyboardCues::For(this).AddRepaintListener(this);
  listensToCues_ = true;
}

void TScTabControlWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  state_->SetSize(width(), height());
  PaintThroughBitmap(*this, state_->BackgroundColor(), [this](Canvas& canvas) {
    // The error is caught inside the callback so the bitmap is still copied to the screen and
    // nothing is thrown through Qt's event loop.
    try {
      state_->Paint(canvas);
    } catch (const EScTabControlError&) {
      // A failed drawing step leaves the background; the next paint tries again.
    }
  });
  // Painting can carry out a postponed layout, so the button widgets are brought up to date
  // afterwards.
  ButtonsChanged();
}

// The layout must be settled before Realign reads the client area. Realign is called here even
// though a layout may already have done so, because without a pending layout nothing else would
// move the children.
void TScTabControlWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_->SetSize(width(), height());
  state_->UpdateLayoutIfDirty();
  Realign();
}

void TScTabControlWidget::mousePressEvent(QMouseEvent* event) {
  state_->MouseDown(ToPoint(event->position()), event->button() == Qt::LeftButton);
}

void TScTabControlWidget::mouseMoveEvent(QMouseEvent* event) {
  // For a move event button() names no button; the held ones are in buttons().
  state_->MouseMove(ToPoint(event->position()), event->buttons() & Qt::LeftButton);
}

void TScTabControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  state_->MouseUp(ToPoint(event->position()), event->button() == Qt::LeftButton);
}

void TScTabControlWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_->MouseLeave();
}

void TScTabControlWidget::keyPressEvent(QKeyEvent* event) {
  using Key = TScCustomTabControl::Key;
  Key key = Key::Other;
  switch (event->key()) {
    case Qt::Key_Home: key = Key::Home; break;
    case Qt::Key_End: key = Key::End; break;
    case Qt::Key_Left: key = Key::Left; break;
    case Qt::Key_Right: key = Key::Right; break;
    case Qt::Key_Up: key = Key::Up; break;
    case Qt::Key_Down: key = Key::Down; break;
    // Other keys go to QWidget, which ignores them so that they can travel on to the parent.
    default: QWidget::keyPressEvent(event); return;
  }
  state_->KeyDown(key);
}

void TScTabControlWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  state_->FocusChanged();
}

void TScTabControlWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  state_->FocusChanged();
}

void TScTabControlWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
  // The inherited colour depends on the parent widget, so it is read again whenever the parent
  // changes.
  if (event->type() == QEvent::ParentChange) state_->ParentColorChanged(ParentColor());
}

}  // namespace vandrel
