#pragma once

// The styled group box's widget.

#include <QKeySequence>
#include <QShortcut>

#include <string>

#include "controls/ScGroupBox.h"
#include "controls/ScPanelWidget.h"

namespace vandrel {

// Forwards the mouse, the space bar and focus changes to TScCustomGroupBox;
// the check box's children follow Checked through the panel's memory.
class TScGroupBox : public TScPanel {
 public:
  TScGroupBox(QWidget* parent, const QString& name);

  TScCustomGroupBox& State() { return static_cast<TScCustomGroupBox&>(TScPanel::State()); }
  const TScCustomGroupBox& State() const { return static_cast<const TScCustomGroupBox&>(TScPanel::State()); }

  NotifyEvent OnCheckBoxClick;

  // The caption's accelerator (Alt and the letter after a single "&")
  // selects the first child in tab order while the box can take the focus.
  QKeySequence Accelerator() const;
  // What the accelerator does; false when nothing could take the focus.
  bool SelectFirstChild();

  // AutomationTarget: a click on a group box with a check box toggles it as
  // the user would; value 1 or 0 sets Checked; get checked.
  AutomationResult Click() override;
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;
  // The title: its room runs from its start to the frame's far end.
  std::optional<AutomationCaption> Caption() override;

 protected:
  void Invalidate() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QShortcut* accelerator_ = nullptr;
  std::string acceleratorCaption_;
};

}  // namespace vandrel
