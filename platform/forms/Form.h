#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <functional>

#include "platform/forms/Events.h"
#include "platform/forms/FormSeams.h"

namespace vandrel {

class Button;

// A control other than Button that answers keys reaching its form: Enter,
// Escape and accelerators (the styled push buttons). The form offers each
// such key to its visible, enabled targets before its own buttons.
class DialogKeyTarget {
 public:
  virtual ~DialogKeyTarget() = default;
  // True when the control took the key.
  virtual bool DialogKey(const QKeyEvent& event) = 0;
};

// The base of every window: a top-level widget whose components are created
// in code as members named like the window's components (also their
// objectName), with handlers bound explicitly. A form shown with ShowModal
// ends when a modal result is set (a button with a modal result does that)
// or it is closed (result 2, Cancel). Escape presses the form's button marked
// Cancel; Enter, pressed outside a button, the one marked Default.
class Form : public QDialog {
 public:
  enum class Position { Designed, ScreenCenter, OwnerFormCenter };
  enum class CloseAction { None, Hide, Free };
  using CloseQueryEvent = std::function<void(QObject* sender, bool& canClose)>;
  using CloseEvent = std::function<void(QObject* sender, CloseAction& action)>;

  // owner null makes a window of its own; otherwise it stays above its owner.
  explicit Form(QWidget* owner, const QString& name);
  ~Form() override;

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetClientSize(int width, int height) { resize(width, height); }

  // Frame sizes: window size minus client size, as the window system reports
  // them (0 before the window has a frame).
  int FrameWidth() const;
  int FrameHeight() const;

  Position FormPosition() const { return position_; }
  void SetPosition(Position position) { position_ = position; }

  // Shows the form modally and returns its modal result. The dialog seam
  // may answer instead (a test's form answerer; 2 where nobody can see it).
  int ShowModal();
  bool InModal() const { return inModal_; }
  int ModalResult() const { return modalResult_; }
  // Setting a non-zero result while modal closes the form (when the close
  // query allows it).
  void SetModalResult(int result);

  // The control that has (or gets, once shown) the keyboard focus; null for none.
  QWidget* ActiveControl() const { return activeControl_; }
  void SetActiveControl(QWidget* control);

  // Runs the close query; true when the form may close.
  bool CloseQuery();
  // Whether Escape presses a button of the form (a visible, enabled one marked Cancel).
  bool TakesEscape() const { return EscapeButton() != nullptr; }

  NotifyEvent OnShow;
  NotifyEvent OnHide;
  NotifyEvent OnResize;
  NotifyEvent OnActivate;
  CloseQueryEvent OnCloseQuery;
  CloseEvent OnClose;

 protected:
  // Shows the form modally without asking the seam (for a window that has
  // asked it already).
  int ExecModal();

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  void PlaceOnShow();
  QWidget* FirstTabStop() const;
  // The visible, enabled button that Escape presses (marked Cancel) and the
  // one that Enter presses outside a button (marked Default); null for none.
  Button* EscapeButton() const;
  Button* EnterButton() const;
  Button* OwnButton(bool (Button::*marked)() const) const;
  bool RunCloseSteps();

  int tag_ = 0;
  int modalResult_ = 0;
  bool inModal_ = false;
  Position position_ = Position::Designed;
  QPointer<QWidget> activeControl_;
};

}  // namespace vandrel
