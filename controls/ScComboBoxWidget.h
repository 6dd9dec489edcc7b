#pragma once

// The styled combo boxes' widget and their drop-down list window.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "controls/ScComboBox.h"
#include "controls/ScControlWidget.h"
#include "platform/forms/AutomationRunner.h"

namespace vandrel {

class TScComboBoxWidgetBase;

// The dropped list: a popup window under the control that draws the items
// through the state's DrawItem and reports a click on one of them. It is
// named after the control, with "List" added.
class TScComboListWindow : public QWidget {
 public:
  explicit TScComboListWindow(TScComboBoxWidgetBase& owner);
  // The item under a point of the window, or -1.
  int ItemAt(int y) const;
  int HotIndex() const { return hot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TScComboBoxWidgetBase& owner_;
  int hot_ = -1;
};

// The thin widget of every styled combo box: paints the state, forwards the
// keyboard (characters, keys, the clipboard), the mouse, the wheel and the
// focus, and opens the list window when the state asks for it.
class TScComboBoxWidgetBase : public QWidget,
                              public TScControlWidget,
                              public AutomationRowTarget,
                              protected TScControlHost {
 public:
  TScComboBoxWidgetBase(QWidget* parent, const QString& name, std::unique_ptr<TScCustomComboBox> state);
  ~TScComboBoxWidgetBase() override;

  TScCustomComboBox& ComboState() { return *state_; }
  const TScCustomComboBox& ComboState() const { return *state_; }
  TScComponent& Component() override { return *state_; }

  void OpenList();
  // Closes the list window; accepted: with the hot item chosen.
  void CloseList(bool accepted);
  TScComboListWindow* ListWindow() const { return list_; }
  // The width the list measures a text with (the control's font).
  int MeasureText(const std::string& text) const;
  // The font combo box's preview window while its list is open.
  QWidget* PreviewWindow() const { return preview_; }

  NotifyEvent OnEnter;
  NotifyEvent OnExit;

  // AutomationTarget: select an item by text, set text, get text / index.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Select(const QString& item) override;
  AutomationResult SelectIndex(int index) override;
  AutomationResult SetText(const QString& text) override;
  AutomationResult Get(const QString& property) override;

 protected:
  void Invalidate() override { update(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // The history combo box's edit menu.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class TScComboListWindow;
  void ShowFontPreview();
  std::unique_ptr<TScCustomComboBox> state_;
  QPointer<TScComboListWindow> list_;
  QPointer<QWidget> preview_;
  bool closing_ = false;
};

// The widget over one kind of state.
template <class S>
class TScComboWidgetOf : public TScComboBoxWidgetBase {
 public:
  TScComboWidgetOf(QWidget* parent, const QString& name) : TScComboBoxWidgetBase(parent, name, std::make_unique<S>()) {}
  S& State() { return static_cast<S&>(ComboState()); }
  const S& State() const { return static_cast<const S&>(ComboState()); }
};

using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

}  // namespace vandrel
