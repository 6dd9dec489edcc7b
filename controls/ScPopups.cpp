/*
 * Shows a panel's child controls in a drop-down window and blocks in a nested event loop until it
 * is accepted or cancelled. PopupAt creates a TScPopup for one run; RunPopup moves the controls
 * into it, places it and filters the application's events. A press outside or a loss of activation
 * cancels, and keys are handed to a carried control. Afterwards the controls return to the panel
 * before OnClose fires. The free functions do the placement, the frame and a matching button.
 */
#include "controls/ScPopups.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

BorderLayers PopupLayers(const TScPopupFrame& frame) {
  BorderLayers layers;
  layers.outerStyle = frame.borderOuter;
  layers.innerStyle = frame.borderInner;
  layers.borderWidth = frame.borderWidth;
  layers.bevelWidth = frame.bevelWidth;
  layers.borderColor = frame.borderColor;
  layers.highlightColor = frame.borderHighlight;
  layers.shadowColor = frame.borderShadow;
  layers.flatColor = frame.flatColor;
  layers.flatColorAdjustment = frame.flatColorAdjustment;
  layers.interiorColor = frame.color;
  layers.parentColor = frame.color;
  return layers;
}

bool IsMousePress(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: return true;
    default: return false;
  }
}

}  // namespace

Rect PopupClientRect(const TScPopupFrame& frame, int width, int height) {
  // The frame painters say how much they take; paint on a scratch pixel.
  Bitmap scratch(1, 1);
  // Declared after the bitmap, so it is destroyed before the image it points to.
  QtCanvas canvas(&scratch.Image());
  return PaintBorderLayers(canvas, Rect{0, 0, width, height}, PopupLayers(frame));
}

void PaintPopup(Canvas& canvas, const TScPopupFrame& frame, int width, int height) {
  const Rect inner = PaintBorderLayers(canvas, Rect{0, 0, width, height}, PopupLayers(frame));
  canvas.SetBrush({frame.color, BrushStyle::Solid});
  canvas.FillRect(inner);
}

// An offset of (-1, -1) means "below the control, by alignment"; other offsets count from the
// control's top left. Centred, a control from 100 to 200 and a width of 80 give left (100 + 200 -
// 80) / 2 = 110.
Point PlaceDropDown(const Rect& control, Size size, TAlignment alignment, Point offset, const Rect& workArea) {
  int left = 0;
  int top = 0;
  if (offset.x == -1 && offset.y == -1) {
    top = control.bottom;
    switch (alignment) {
      case taLeftJustify: left = control.left; break;
      case taRightJustify: left = control.right - size.cx; break;
      case taCenter: left = (control.left + control.right - size.cx) / 2; break;  // toward zero
    }
  } else {
    left = control.left + offset.x;
    top = control.top + offset.y;
  }
  if (left + size.cx > workArea.right) left = workArea.right - size.cx;
  // Opens above the control; not fitted against the bottom again.
  if (top + size.cy > workArea.bottom) top = control.top - size.cy;
  // Comes after the right-edge shift, so a drop-down wider than the work area keeps its left edge
  // in view.
  if (left < workArea.left) left = workArea.left;
  // With a control from 30 to 50, height 120 and a work area from 0 to 150, 50 + 120 is too low,
  // 30 - 120 gives -90, and this makes it 0. The drop-down then covers the control.
  if (top < workArea.top) top = workArea.top;
  return {left, top};
}

void DrawPopupButton(Canvas& canvas, const Rect& rect, const std::string& caption, TColor faceColor, TColor fontColor,
                     bool flat, bool down, bool /*themed: themes are off*/) {
  Rect inner;
  if (faceColor == clBtnFace)
    inner = down ? PaintButtonBorder(canvas, rect, true)
                 : (flat ? PaintBorder(canvas, rect, fsFlat) : PaintCtl3DBorder(canvas, rect, false));
  else
    inner = down ? PaintColorButtonBorder(canvas, rect, faceColor, true)
                 : (flat ? PaintColorBorder(canvas, rect, faceColor, fsFlat)
                         : PaintColorButtonBorder(canvas, rect, faceColor, false));
  canvas.SetBrush({faceColor, BrushStyle::Solid});
  canvas.FillRect(inner);
  Rect text = inner;
  // Moving only the left and top edges by 2 shifts the centre, and so the caption, by 1 pixel.
  if (down) {
    text.left += 2;
    text.top += 2;
  }
  Font font = canvas.GetFont();
  font.color = fontColor;
  canvas.SetFont(font);
  canvas.SetBrush({faceColor, BrushStyle::Clear});
  DrawCenteredText(canvas, caption, text);
  // Undoes the clear brush used to draw the caption without a background.
  canvas.SetBrush({faceColor, BrushStyle::Solid});
}

// ---- TScPopup ----

TScPopup::TScPopup(TScPopupPanel& panel, QWidget* control)
    : QWidget(panel.window() != &panel ? panel.window() : nullptr,
              // A window that never takes the activation: the form keeps it,
              // and the drop-down's loop hands the keys over.
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      panel_(&panel),
      popupControl_(control) {
  setObjectName(panel.objectName() + "Popup");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setVisible(false);
  // The popup's parent is the panel's window, not the panel, so font and palette are copied for
  // the carried controls to inherit.
  setFont(panel.font());
  setPalette(panel.palette());
  setToolTip(panel.toolTip());
}

// Controls still carried would otherwise be deleted with the popup as its children.
TScPopup::~TScPopup() { ReleasePanelControls(); }

// Works in two passes because setParent changes the child list being walked. The hidden flag is
// noted first, as changing the parent hides a widget.
void TScPopup::AdoptPanelControls() {
  for (QObject* child : panel_->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (!control || control->isWindow()) continue;
    carried_.push_back({control, control->isHidden()});
  }
  for (const Carried& c : carried_) {
    const QRect bounds = c.control->geometry();
    c.control->setParent(this);
    c.control->setGeometry(bounds);
    c.control->setVisible(!c.hidden);
  }
  // The first enabled, shown and focusable control receives the keys; without one they go to the
  // popup itself.
  for (const Carried& c : carried_) {
    if (c.control->isEnabled() && !c.hidden && c.control->focusPolicy() != Qt::NoFocus) {
      keyTarget_ = c.control;
      break;
    }
  }
}

// May run more than once (after the loop, from either destructor): the list is emptied, so later
// calls only hide the popup. Visibility returns to what it was at adoption.
void TScPopup::ReleasePanelControls() {
  setVisible(false);
  for (const Carried& c : carried_) {
    if (!c.control) continue;
    const QRect bounds = c.control->geometry();
    c.control->setParent(panel_);  // a panel already gone takes nothing back
    c.control->setGeometry(bounds);
    c.control->setVisible(!c.hidden);
  }
  carried_.clear();
  keyTarget_ = nullptr;
}

bool TScPopup::RunPopup(TAlignment alignment, Point offset) {
  Rect controlRect;
  if (popupControl_) {
    const QPoint origin = popupControl_->mapToGlobal(QPoint(0, 0));
    controlRect = {origin.x(), origin.y(), origin.x() + popupControl_->width(), origin.y() + popupControl_->height()};
  }
  // Measured before adoption, which takes away the children that PopupSize looks at.
  const QSize size = panel_->PopupSize();
  AdoptPanelControls();
  QScreen* screen = QGuiApplication::screenAt(QPoint(controlRect.left, controlRect.bottom));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
  const Point place = PlaceDropDown(controlRect, {size.width(), size.height()}, alignment, offset,
                                    {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  setGeometry(place.x, place.y, size.width(), size.height());

  QEventLoop loop;
  loop_ = &loop;
  // Installed on the application, because presses and keys meant for other windows must be seen
  // too.
  qApp->installEventFilter(this);
  const auto leave = qScopeGuard([this] {
    qApp->removeEventFilter(this);
    loop_ = nullptr;
    ReleasePanelControls();
  });
  show();
  // Something run by show() may already have finished the popup. A quit before exec() has no
  // effect, so the loop would then never end.
  if (!finished_) loop.exec();
  return accepted_;
}

void TScPopup::Finish(bool accepted) {
  // The first result stands: a cancel after an accept changes nothing.
  if (finished_) return;
  finished_ = true;
  accepted_ = accepted;
  if (loop_) loop_->quit();
}

void TScPopup::AcceptPopup() { Finish(true); }
void TScPopup::CancelPopup() { Finish(false); }

// Qt delivers input to the native window before the widget, so both kinds of object are traced
// back to a widget.
bool TScPopup::IsPopupObject(QObject* object) const {
  QWidget* widget = nullptr;
  if (object->isWidgetType()) {
    widget = static_cast<QWidget*>(object);
  } else if (object->isWindowType()) {
    if (object == windowHandle()) return true;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == object) {
        widget = top;
        break;
      }
  }
  // Windows a carried control opens (a calendar's month menu) are part of
  // the drop-down: a press there must not close it.
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

void TScPopup::ForwardKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                 static_cast<quint16>(key->count()));
  QWidget* target = keyTarget_ ? keyTarget_.data() : this;
  // The application filter sees this event too, but its receiver belongs to the popup, so it
  // passes and is not forwarded again.
  QCoreApplication::sendEvent(target, &copy);
  // The Escape press reaches the key target as well, then cancels.
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) CancelPopup();
}

bool TScPopup::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Another application took the activation.
  if (type == QEvent::ApplicationDeactivate ||
      (type == QEvent::ApplicationStateChange &&
       static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)) {
    CancelPopup();
    // Not consumed: other objects need to hear of the deactivation as well.
    return false;
  }
  if (finished_ || !(watched->isWidgetType() || watched->isWindowType()) || IsPopupObject(watched)) return false;
  if (IsMousePress(type)) {
    // A press outside the drop-down closes it and goes nowhere.
    CancelPopup();
    // Consumed, so a press on the button that opened the drop-down just closes it and does not
    // open it again.
    return true;
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    ForwardKey(event);
    // Consumed, so the form that still has the activation does not act on the same key.
    return true;
  }
  return false;
}

void TScPopup::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  if (panel_) PaintPopup(canvas, panel_->Frame(), width(), height());
}

// ---- TScPopupPanel ----

TScPopupPanel::TScPopupPanel(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  frame_.color = clBtnFace;
  resize(100, 100);
  setVisible(false);
}

TScPopupPanel::~TScPopupPanel() {
  // A drop-down still running ends as accepted; its controls come home
  // first, so they go with the panel.
  if (popup_) {
    // The popup object itself is deleted later, by the guard in PopupAt, whose call is still on
    // the stack.
    popup_->ReleasePanelControls();
    popup_->AcceptPopup();
  }
}

QSize TScPopupPanel::PopupSize() const {
  if (!autoSize_) return size();
  QRect bounds;
  for (QObject* child : children()) {
    auto* control = qobject_cast<QWidget*>(child);
    // isHidden() is used since isVisible() would be false for every child of a hidden panel.
    if (control && !control->isWindow() && !control->isHidden()) bounds |= control->geometry();
  }
  if (bounds.isNull()) return size();
  const Rect client = PopupClientRect(frame_, width(), height());
  // Only the right and bottom borders are added; the left and top ones are already in the
  // children's positions. With a last pixel of 59, width 100 and client right 97, the result is 59
  // + 1 + 3 = 63.
  return {bounds.right() + 1 + (width() - client.right), bounds.bottom() + 1 + (height() - client.bottom)};
}

void TScPopupPanel::DoPopup() {
  if (OnPopup) OnPopup(this);
}

void TScPopupPanel::DoClose() {
  if (OnClose) OnClose(this);
}

// Returns once the drop-down has closed, true if accepted. False also means one was already open.
bool TScPopupPanel::PopupAt(QWidget* control, int x, int y) {
  if (popup_) return false;
  // Handlers run inside the loop can delete the panel, so members are used afterwards only while
  // this is set.
  QPointer<TScPopupPanel> self(this);
  popupControl_ = control;
  QWidget* form = window();
  const QPointer<QWidget> active = form ? form->focusWidget() : nullptr;
  QPointer<TScPopup> popup;
  const auto restore = qScopeGuard([&] {
    delete popup.data();
    // Moving the controls can disturb the form's focus. It is restored only while the application
    // is active.
    if (active && QGuiApplication::applicationState() == Qt::ApplicationActive) active->setFocus(Qt::OtherFocusReason);
    if (!self) return;
    popupControl_ = nullptr;
    popup_ = nullptr;
  });
  // Runs before the size is measured and the controls are moved, so a handler can still change
  // them.
  DoPopup();
  popup = new TScPopup(*this, control);
  popup_ = popup;
  const bool accepted = popup->RunPopup(alignment_, {x, y});
  if (!self) return accepted;
  // popup_ is still set here, so a PopupAt call from OnClose returns false.
  DoClose();
  return accepted;
}

// Ends the drop-down as accepted, not cancelled; PopupAt then returns true.
void TScPopupPanel::Close() {
  if (popup_) popup_->AcceptPopup();
}

void TScPopupPanel::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  PaintPopup(canvas, frame_, width(), height());
}

}  // namespace vandrel
