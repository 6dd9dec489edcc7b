#pragma once

// The month calendar's widget (TScCalendarWidget) and its year spinner
// (TScYearSpinner).

#include <QPointer>
#include <QWidget>

#include "controls/ScMonthCalendar.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScSpinnerWidget.h"

class QMenu;

namespace vandrel {

class TScCalendarWidget;

// The spinner that edits the shown year in place over the title: hidden
// until the year is clicked; Enter, Escape and losing the focus hide it
// again; Tab and the C key are swallowed.
class TScYearSpinner : public TScSpinnerWidget {
 public:
  TScYearSpinner(TScCalendarWidget& calendar, const QString& name);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  TScCalendarWidget& calendar_;
};

// The thin widget of TScCalendar: forwards the mouse (hit testing on every
// move), keys, focus and enabled state, paints the state through the canvas,
// keeps its size at least the natural size (and at it with AutoSize), shows
// the year spinner and the month menu when the state asks.
class TScCalendarWidget : public TScPanel {
 public:
  TScCalendarWidget(QWidget* parent, const QString& name);
  ~TScCalendarWidget() override;

  TScCalendar& Calendar() { return *calendar_; }
  const TScCalendar& Calendar() const { return *calendar_; }
  TScYearSpinner& YearSpinner() { return *spinner_; }
  // The month menu (twelve items, the data of each its month 1..12).
  QMenu& MonthMenu() { return *menu_; }

  // AutomationTarget: set value (a date text, empty to clear), get date,
  // click (OnClick).
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;
  AutomationResult Click() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ApplyNaturalSize(Size natural);

  TScCalendar* calendar_;
  TScYearSpinner* spinner_;
  QMenu* menu_;
};

}  // namespace vandrel
