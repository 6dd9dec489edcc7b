#include "platform/forms/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>

#include "platform/forms/ProgramMainWindow.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/forms/StdControls.h"
#include "platform/os/KillPoint.h"

namespace vandrel {

Form::Form(QWidget* owner, const QString& name) : QDialog(owner) {
  setObjectName(name);
  // The Escape and close-box rules of a form are its buttons', not QDialog's.
  setSizeGripEnabled(false);
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus moves inside a shown window only; hiding a window moves it too, and that is no choice.
    if (now && now != this && isVisible() && isAncestorOf(now)) activeControl_ = now;
  });
}

Form::~Form() = default;

int Form::FrameWidth() const { return frameGeometry().width() - geometry().width(); }
int Form::FrameHeight() const { return frameGeometry().height() - geometry().height(); }

int Form::ShowModal() {
  if (auto answer = dialogseam::InterceptForm(*this)) {
    modalResult_ = *answer;
    return modalResult_;
  }
  return ExecModal();
}

int Form::ExecModal() {
  modalResult_ = kModalNone;
  inModal_ = true;
  setModal(true);
  // A form shown inside a wait (a box raised by a notice handled while the
  // program waits) is the operator's to answer: the wait's busy cursor
  // stays off it, and comes back once it is answered.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  VANDREL_KILL_POINT("form.modal-opens");
  exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  inModal_ = false;
  return modalResult_;
}

void Form::SetModalResult(int result) {
  modalResult_ = result;
  if (!inModal_ || result == kModalNone) return;
  if (!RunCloseSteps()) {
    modalResult_ = kModalNone;
    return;
  }
  QDialog::done(result);
}

void Form::SetActiveControl(QWidget* control) {
  activeControl_ = control;
  if (control && isVisible()) control->setFocus(Qt::OtherFocusReason);
  if (!control && isVisible() && focusWidget()) focusWidget()->clearFocus();
}

bool Form::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) GuardedCall(this, [&] { OnCloseQuery(this, canClose); });
  return canClose;
}

// Close query, then the close handler; false when the form stays open.
bool Form::RunCloseSteps() {
  if (!CloseQuery()) return false;
  CloseAction action = CloseAction::Hide;
  if (OnClose) GuardedCall(this, [&] { OnClose(this, action); });
  if (action == CloseAction::None) return false;
  if (action == CloseAction::Free) deleteLater();
  return true;
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // Whatever place and size the window took (stored, designed, made at
  // another scale), it opens on a present screen: sized to it first, so that
  // its place is chosen for the size it opens at.
  FitOnScreenScrolling(this);
  PlaceOnShow();
  FitOnScreenScrolling(this);
  if (activeControl_) {
    activeControl_->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* first = FirstTabStop()) {
    // With no active control the first control in tab order takes the focus.
    first->setFocus(Qt::TabFocusReason);
  }
  Fire(OnShow, this);
}

void Form::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) Fire(OnHide, this);
}

void Form::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Fire(OnResize, this);
}

bool Form::event(QEvent* event) {
  bool result = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate) Fire(OnActivate, this);
  // A layout that comes to need more room than the screen has once shown (a
  // row gone onto two lines, a window manager's resize) scrolls then.
  if (event->type() == QEvent::LayoutRequest && OutgrowsScreen(this)) FitOnScreenScrolling(this);
  return result;
}

void Form::closeEvent(QCloseEvent* event) {
  if (!RunCloseSteps()) {
    event->ignore();
    return;
  }
  event->accept();
  if (inModal_) {
    if (modalResult_ == kModalNone) modalResult_ = kModalCancel;
    QDialog::done(modalResult_);
  }
}

void Form::reject() {
  // Every way QDialog would cancel goes through the form's own close.
  close();
}

void Form::keyPressEvent(QKeyEvent* event) {
  for (QWidget* child : findChildren<QWidget*>()) {
    auto* target = dynamic_cast<DialogKeyTarget*>(child);
    // A box or window owned by this one is a window of its own: its controls are not this form's.
    if (!target || child->window() != this || !child->isVisibleTo(this) || !child->isEnabled()) continue;
    if (target->DialogKey(*event)) {
      event->accept();
      return;
    }
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier) {
    const bool escape = event->key() == Qt::Key_Escape;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (escape || enter) {
      // Escape presses the visible cancel button, Enter the visible default
      // button, if the form has one; nothing else.
      if (Button* button = escape ? EscapeButton() : EnterButton()) button->click();
      event->accept();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

Button* Form::OwnButton(bool (Button::*marked)() const) const {
  for (Button* button : findChildren<Button*>()) {
    // A box or window owned by this one is a window of its own: its buttons are not this form's.
    if (button->window() != this) continue;
    if ((button->*marked)() && button->isVisibleTo(this) && button->isEnabled()) return button;
  }
  return nullptr;
}

Button* Form::EscapeButton() const { return OwnButton(&Button::Cancel); }
Button* Form::EnterButton() const { return OwnButton(&Button::Default); }

QWidget* Form::FirstTabStop() const {
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && isAncestorOf(w)) return w;
  }
  return nullptr;
}

void Form::PlaceOnShow() {
  if (position_ == Position::Designed) return;
  // A window made without an owner counts the program's main window as its
  // owner form, as the program's message box is.
  QWidget* owner = parentWidget() ? parentWidget()->window() : ProgramMainWindow();
  if (owner == this) owner = nullptr;
  QScreen* screen = owner ? owner->screen() : this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect around = area;
  if (position_ == Position::OwnerFormCenter && owner && owner->isVisible()) around = owner->frameGeometry();
  QRect frame = frameGeometry();
  QPoint topLeft(around.x() + (around.width() - frame.width()) / 2,
                 around.y() + (around.height() - frame.height()) / 2);
  // Keep the whole window on the screen.
  topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
  topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
  move(topLeft);
}

}  // namespace vandrel
