#pragma once

// TScDateTimePicker: the date-time picker's widget, over Qt's date-time
// editor; its drop-down is a grid of month calendars in a drop-down panel.

#include <QPointer>
#include <QWidget>

#include <vector>

#include "controls/ScControlWidget.h"
#include "controls/ScDateTimePicker.h"

class QDateTimeEdit;

namespace vandrel {

class TScCalendarWidget;
class TScPopupPanel;

// The thin widget: paints the background, frame and drop button from the
// state, carries the editor (Qt's date-time editor, made anew when the
// frame changes, as the control's window was) inside the frame, and drops
// down DropColumns x DropRows calendars below itself in date combo mode.
// Choosing a day there sets the date and closes the drop-down.
class TScDateTimePicker : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScDateTimePicker(QWidget* parent, const QString& name);
  ~TScDateTimePicker() override;

  TScCustomDateTimePicker& State() { return state_; }
  TScComponent& Component() override { return state_; }
  // The editor now (a new one after RecreateWnd).
  QDateTimeEdit* Editor() const { return editor_; }
  // Destroys and makes the editor again, the format and the drop-down's
  // colours kept.
  void RecreateWnd();

  // The drop-down's calendars laid out in the panel for the current
  // settings (PopupSize then tells the drop-down's size); nothing for a
  // picker that cannot drop down.
  std::vector<TScCalendarWidget*> PrepareDropDown();
  TScPopupPanel& DropDownPanel() { return *panel_; }
  // Opens the drop-down and waits for it; true when a day was chosen.
  bool DropDown();
  // The colours the control was last sent, by index.
  TColor SentCalColor(int index) const;

  // AutomationTarget: set value (ISO date, time or date-time), get value.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  // TScControlHost
  void Invalidate() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateEditor();
  void DestroyEditor();
  void PlaceEditor();
  void ApplyEditorColors();

  TScCustomDateTimePicker state_;
  QPointer<QDateTimeEdit> editor_;
  TScPopupPanel* panel_;
  std::vector<TColor> sentColors_ = std::vector<TColor>(6, clNone);
  bool settingEditor_ = false;
  QDate chosen_;
};

}  // namespace vandrel
