#pragma once

// TScCustomDateTimeEdit: the framed edit that holds a date or a time of day
// (state and rules). The widget is TScDateTimeEdit (ScDateTimeEditWidget.h).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <string>

#include "controls/ScDateParse.h"
#include "controls/ScEdit.h"
#include "controls/ScMonthCalendar.h"
#include "controls/ScTimePicker.h"

namespace vandrel {

enum TScDTEditType : int { etDate = 0, etTime = 1 };

// Date-time numbers: days since 30 December 1899, the time of day as the
// fraction. A null date is 0.
double DateToDateTime(const QDate& date);
QDate DateTimeToDate(double value);
// The time of day of a date-time number (milliseconds rounded).
QTime DateTimeToTime(double value);
double TimeToDateTime(const QTime& time);
QDateTime DateTimeToQDateTime(double value);

using DateTimeChangeEvent = std::function<void(QObject* sender, double dateTime)>;
// Told when the text on leaving is no date (no time): set keepFocused or
// keepInvalidText to stay in the edit, change newValue to put another value
// in (it starts as the parser's result: 0 for a date, the corrected time).
using InvalidDateTimeEvent =
    std::function<void(QObject* sender, bool& keepFocused, bool& keepInvalidText, double& newValue)>;

// The edit's value is one date-time number; EditType decides whether the
// date or the time shows, which parser reads typed text, which keys step
// what and whether the drop button opens a calendar or a clock. Texts and
// formats come from the one locale settings object (ScLocaleSettings).
//
// As a read-only time display (the main window's conference start and stop
// times): SetEditType(etTime), SetReadOnly(true), SetDropButtonVisible(false),
// then SetTime(start) shows the start (SetTime(0) shows midnight) and Clear()
// empties the field.
class TScCustomDateTimeEdit : public TScCustomEdit {
 public:
  TScCustomDateTimeEdit();
  ~TScCustomDateTimeEdit() override;

  // ---- The value ----
  double DateTime() const { return value_; }
  double Date() const;
  // Raises EScCalendarError outside a non-zero MinDate / MaxDate.
  virtual void SetDate(double value);
  void SetDate(const QDate& date) { SetDate(DateToDateTime(date)); }
  double Time() const;
  virtual void SetTime(double value);
  void SetTime(const QTime& time) { SetTime(TimeToDateTime(time)); }
  // Empties the text and the value.
  void Clear();

  // ---- Properties ----
  TScDTEditType EditType() const { return editType_; }
  // A change revalidates the text.
  virtual void SetEditType(TScDTEditType value);
  const QString& Format() const { return format_; }
  virtual void SetFormat(const QString& value);
  // The format in use: Format, else "t" for times and "ddddd" for dates.
  QString EffectiveFormat() const;
  double MinDate() const { return minDate_; }
  virtual void SetMinDate(double value);
  double MaxDate() const { return maxDate_; }
  virtual void SetMaxDate(double value);
  const std::string& CaptionAM() const { return captionAM_; }
  void SetCaptionAM(const std::string& value) { captionAM_ = value; }
  const std::string& CaptionPM() const { return captionPM_; }
  void SetCaptionPM(const std::string& value) { captionPM_ = value; }
  const std::string& CaptionSet() const { return captionSet_; }
  void SetCaptionSet(const std::string& value) { captionSet_ = value; }
  bool RestrictMinutes() const { return restrictMinutes_; }
  void SetRestrictMinutes(bool value) { restrictMinutes_ = value; }
  bool ShowHowToUseHint() const { return showHowToUseHint_; }
  void SetShowHowToUseHint(bool value) { showHowToUseHint_ = value; }
  const std::string& HowToUseMsg() const { return howToUseMsg_; }
  void SetHowToUseMsg(const std::string& value) { howToUseMsg_ = value; }
  TScClockFaceColors& ClockFaceColors() { return clockFaceColors_; }
  const TScClockFaceColors& ClockFaceColors() const { return clockFaceColors_; }
  virtual void SetClockFaceColors(const TScClockFaceColors& value) { clockFaceColors_.Assign(value); }
  // Handed to the calendar drop-down.
  TScCalendarElements CalendarElements() const { return calendarElements_; }
  void SetCalendarElements(TScCalendarElements value) { calendarElements_ = value; }
  TScFirstDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
  void SetFirstDayOfWeek(TScFirstDayOfWeek value) { firstDayOfWeek_ = value; }
  const std::string& CaptionTodayBtn() const { return captionTodayBtn_; }
  void SetCaptionTodayBtn(const std::string& value) { captionTodayBtn_ = value; }
  const std::string& CaptionClearBtn() const { return captionClearBtn_; }
  void SetCaptionClearBtn(const std::string& value) { captionClearBtn_ = value; }
  TScCalendarColors& CalendarColors() { return calendarColors_; }
  const TScCalendarColors& CalendarColors() const { return calendarColors_; }
  virtual void SetCalendarColors(const TScCalendarColors& value) { calendarColors_.Assign(value); }
  CalendarGetBoldDaysEvent OnGetBoldDays;
  CalendarGetDayFormatEvent OnGetDayFormat;
  CalendarGetWeekNumberEvent OnGetWeekNumber;
  CalendarViewDateChangeEvent OnViewDateChange;
  // The date the calendar opens on: the edit's date pulled into the limits,
  // today for an empty date.
  QDate CalendarStartDate() const;

  TColor PopupButtonColor() const { return popupButtonColor_; }
  void SetPopupButtonColor(TColor value) { popupButtonColor_ = value; }
  TColor PopupButtonFontColor() const { return popupButtonFontColor_; }
  void SetPopupButtonFontColor(TColor value) { popupButtonFontColor_ = value; }

  // ---- The user's actions, from the widget ----
  bool KeyPress(char32_t& key) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  // Rewrites the text in the edit's format.
  void Enter() override;
  // Validates the text; on a date out of range the message box "Date is
  // beyond valid date range" shows and the focus stays (as it does when an
  // OnInvalidDate / OnInvalidTime handler keeps it).
  void Exit() override;
  // Runs the validation of leaving; false when the edit keeps the focus.
  // Throws EScCalendarError for a date outside the limits.
  bool Validate();

  // Steps by years, months, days, hours or minutes (an empty value starts
  // from today or now); no range test.
  enum class Step { Year, Month, Day, Hour, Minute };
  void StepBy(Step unit, int n);

  // A drop-down's answer: the clock's time, the calendar's date or its
  // Clear button.
  void ClockPicked(double time);
  void CalendarPicked(double date, bool cleared);

  // The widget shows the drop-downs (nothing without a widget).
  std::function<void()> ShowClock;
  std::function<void()> ShowCalendar;
  // The edit asks its widget for the focus back (a refused leaving).
  std::function<void()> TakeFocusBack;

  DateTimeChangeEvent OnDateTimeChange;
  InvalidDateTimeEvent OnInvalidDate;
  InvalidDateTimeEvent OnInvalidTime;

 protected:
  void Change() override;
  void DropDown() override;
  virtual void DoDateTimeChange() {
    if (OnDateTimeChange) GuardedCall(Sender, [&] { OnDateTimeChange(Sender, value_); });
  }
  virtual void DoInvalidDate(bool& keepFocused, bool& keepInvalidText, double& newDate) {
    if (OnInvalidDate) OnInvalidDate(Sender, keepFocused, keepInvalidText, newDate);
  }
  virtual void DoInvalidTime(bool& keepFocused, bool& keepInvalidText, double& newTime) {
    if (OnInvalidTime) OnInvalidTime(Sender, keepFocused, keepInvalidText, newTime);
  }

 private:
  void ReportChange();
  void UpdateText();
  void SyncText();
  void WriteText(const std::string& text);
  void PullIntoRange();
  QString LimitText(double limit) const;

  double value_ = 0;
  double lastDateTime_ = 0;
  TScDTEditType editType_ = etDate;
  QString format_;
  double minDate_ = 0;
  double maxDate_ = 0;
  bool modified_ = false;
  bool dateHasBeenSet_ = false;
  bool timeHasBeenSet_ = false;
  bool datePicked_ = false;
  bool timePicked_ = false;
  bool settingDate_ = false;
  bool settingTime_ = false;
  bool updatingText_ = false;
  bool validating_ = false;

  std::string captionAM_;
  std::string captionPM_;
  std::string captionSet_;
  bool restrictMinutes_ = false;
  bool showHowToUseHint_ = true;
  std::string howToUseMsg_;
  TScClockFaceColors clockFaceColors_;
  TScCalendarElements calendarElements_ = kDefaultCalendarElements;
  TScFirstDayOfWeek firstDayOfWeek_ = fdowLocale;
  std::string captionTodayBtn_;
  std::string captionClearBtn_;
  TScCalendarColors calendarColors_;
  TColor popupButtonColor_ = clBtnFace;
  TColor popupButtonFontColor_ = clWindowText;
};

}  // namespace vandrel
