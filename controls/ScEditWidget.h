#pragma once

// TScEdit: the framed edit's widget, over Qt's line edit for the text handling.

#include <QLineEdit>

#include <memory>
#include <string>

#include "controls/ScControlWidget.h"
#include "controls/ScEdit.h"

namespace vandrel {

// The line edit handles typing, the caret and the clipboard; the state
// decides the colour, the frame and the drop button (both inside the
// widget, the text kept clear of them by margins) and the key rules.
class TScEdit : public QLineEdit, public TScControlWidget, protected TScControlHost {
 public:
  TScEdit(QWidget* parent, const QString& name);
  ~TScEdit() override;

  TScCustomEdit& State() { return *state_; }
  const TScCustomEdit& State() const { return *state_; }
  TScComponent& Component() override { return *state_; }

  std::string GetText() const { return state_->Text(); }
  void SetText(const std::string& text) { state_->SetText(text); }

  NotifyEvent OnEnter;
  NotifyEvent OnExit;
  NotifyEvent OnDblClick;

  // AutomationTarget: set value (the text, as typed), get text.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  // For descendants: the widget over another state object.
  TScEdit(QWidget* parent, const QString& name, std::unique_ptr<TScCustomEdit> state);

  // For a descendant whose check refused the leaving: takes the focus back
  // once the focus change going on is over, as if the edit was never left
  // (no entering steps, no OnEnter).
  void TakeFocusBack();

  // TScControlHost: brings the line edit in step with the state.
  void Invalidate() override;
  void Realign() override { Invalidate(); }

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Init();
  std::unique_ptr<TScCustomEdit> state_;
  bool syncing_ = false;
  bool regaining_ = false;
};

}  // namespace vandrel
