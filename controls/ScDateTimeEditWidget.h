#pragma once

// TScDateTimeEdit: the date-time edit's widget.

#include "controls/ScDateTimeEdit.h"
#include "controls/ScEditWidget.h"

namespace vandrel {

// The framed edit over a TScCustomDateTimeEdit: it gives the focus back when
// the edit refuses to be left and shows the clock (times) or the calendar
// (dates) in a drop-down below itself.
class TScDateTimeEdit : public TScEdit {
 public:
  TScDateTimeEdit(QWidget* parent, const QString& name);

  TScCustomDateTimeEdit& DateTimeEdit() { return *edit_; }
  const TScCustomDateTimeEdit& DateTimeEdit() const { return *edit_; }

  // AutomationTarget: get "time" (hh:mm), "date" (yyyy-MM-dd) or the text.
  AutomationResult Get(const QString& property) override;

 protected:
  // An edit that refused to be left never left: coming back is no new
  // entry. Switching to another window or opening a popup menu is no
  // leaving either (no validation, no message box over another program).
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void RunClock();
  void RunCalendar();

  TScCustomDateTimeEdit* edit_;
};

}  // namespace vandrel
