#pragma once

// The styled date-time picker: its state and painting
// (TScCustomDateTimePicker) and the colours of its drop-down months
// (TScMonthCalColors). The widget is TScDateTimePicker
// (ScDateTimePickerWidget.h).

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

#include "controls/ScDateParse.h"
#include "controls/ScMonthCalendar.h"
#include "controls/ScStateColors.h"

namespace vandrel {

enum TDateTimeKind : int { dtkDate = 0, dtkTime = 1 };
// The date part's control: a drop-down of months, or spin arrows.
enum TDTDateMode : int { dmComboBox = 0, dmUpDown = 1 };
enum TCalDayOfWeek : int {
  dowMonday = 0,
  dowTuesday = 1,
  dowWednesday = 2,
  dowThursday = 3,
  dowFriday = 4,
  dowSaturday = 5,
  dowSunday = 6,
  dowLocaleDefault = 7,
};

class TScCustomDateTimePicker;

// The six colours of the drop-down months, each with its index. Setting one
// passes it on to the picker's control while that exists.
class TScMonthCalColors {
 public:
  enum Index : int {
    kBackColor = 0,          // around the months
    kTextColor = 1,          // the days
    kTitleBackColor = 2,     // the title
    kTitleTextColor = 3,     // the title's text
    kMonthBackColor = 4,     // behind a month's days
    kTrailingTextColor = 5,  // days of the neighbouring months
  };
  explicit TScMonthCalColors(TScCustomDateTimePicker* owner = nullptr) : owner_(owner) {}
  TScMonthCalColors(const TScMonthCalColors&) = delete;
  TScMonthCalColors& operator=(const TScMonthCalColors&) = delete;
  virtual ~TScMonthCalColors() = default;

  // Copies all six colours.
  virtual void Assign(const TScMonthCalColors& source);
  // clNone outside 0..5.
  TColor GetColor(int index) const;
  void SetColor(int index, TColor value);

  TColor BackColor() const { return GetColor(kBackColor); }
  void SetBackColor(TColor value) { SetColor(kBackColor, value); }
  TColor TextColor() const { return GetColor(kTextColor); }
  void SetTextColor(TColor value) { SetColor(kTextColor, value); }
  TColor TitleBackColor() const { return GetColor(kTitleBackColor); }
  void SetTitleBackColor(TColor value) { SetColor(kTitleBackColor, value); }
  TColor TitleTextColor() const { return GetColor(kTitleTextColor); }
  void SetTitleTextColor(TColor value) { SetColor(kTitleTextColor, value); }
  TColor MonthBackColor() const { return GetColor(kMonthBackColor); }
  void SetMonthBackColor(TColor value) { SetColor(kMonthBackColor, value); }
  TColor TrailingTextColor() const { return GetColor(kTrailingTextColor); }
  void SetTrailingTextColor(TColor value) { SetColor(kTrailingTextColor, value); }

  // The colours on one of the drop-down's calendars.
  void ApplyTo(TScCalendar& calendar) const;

 private:
  TScCustomDateTimePicker* owner_;
  std::array<TColor, 6> colors_ = {
      clWindow, clWindowText, syscolor::Value(syscolor::kActiveCaption), syscolor::Value(syscolor::kCaptionText),
      clWindow, 0x808080 /* gray */};
};

// The picker's state: the value (date or time of day), the display format,
// the styled-control colours and frame, the flat drop button, and the
// settings of the drop-down: a grid of DropColumns x DropRows month
// calendars. A time picker (the program's time prompt) has spin arrows and
// never drops a calendar:
//
//   picker.State().SetKind(dtkTime);
//   picker.State().SetTime(QTime::currentTime());
//   ... picker.State().Time() ...
class TScCustomDateTimePicker : public TScStateColoredControl {
 public:
  TScCustomDateTimePicker();
  ~TScCustomDateTimePicker() override;

  // ---- The value ----
  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind value);
  TDTDateMode DateMode() const { return dateMode_; }
  void SetDateMode(TDTDateMode value);
  QDateTime DateTime() const { return value_; }
  void SetDateTime(const QDateTime& value);
  QDate Date() const { return value_.date(); }
  void SetDate(const QDate& value);
  QTime Time() const { return value_.time(); }
  void SetTime(const QTime& value);
  // The value as the control writes it.
  QString Text() const;

  // ---- The format ----
  const QString& Format() const { return format_; }
  // Stores the format and passes it to the control at once.
  virtual void SetFormat(const QString& value);
  // The display pattern in effect: Format translated (tt/t to the AM/PM
  // marker), or the locale's short date or long time format without one.
  QString DisplayFormat() const;
  const TScLocaleSettings& LocaleSettings() const { return settings_; }
  void SetLocaleSettings(const TScLocaleSettings& settings);

  // ---- The drop-down months ----
  TScMonthCalColors& CalColors() { return calColors_; }
  const TScMonthCalColors& CalColors() const { return calColors_; }
  void SetCalColors(const TScMonthCalColors& value) { calColors_.Assign(value); }
  int DropColumns() const { return dropColumns_; }
  void SetDropColumns(int value) { dropColumns_ = std::clamp(value, 1, 4); }
  int DropRows() const { return dropRows_; }
  void SetDropRows(int value) { dropRows_ = std::clamp(value, 1, 4); }
  bool ShowToday() const { return showToday_; }
  void SetShowToday(bool value) { showToday_ = value; }
  bool ShowTodayCircle() const { return showTodayCircle_; }
  void SetShowTodayCircle(bool value) { showTodayCircle_ = value; }
  bool ShowWeekNumbers() const { return showWeekNumbers_; }
  void SetShowWeekNumbers(bool value) { showWeekNumbers_ = value; }
  TCalDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
  void SetFirstDayOfWeek(TCalDayOfWeek value);
  // The first weekday the drop-down shows, 0 Monday .. 6 Sunday.
  int DropDownFirstDay() const;
  // True when a drop-down of months can open: a date picker in combo mode.
  bool CanDropDown() const { return kind_ == dtkDate && dateMode_ == dmComboBox; }
  // One month of the drop-down: the calendar's own size plus 4, plus the
  // width of " 33   " (weekNumberTextWidth) with week numbers.
  Size DropDownMonthSize(Size calendarSize, int weekNumberTextWidth) const;
  Size DropDownSize(Size calendarSize, int weekNumberTextWidth) const;
  // The parts a drop-down calendar shows (week numbers as asked).
  TScCalendarElements DropDownElements(bool withWeekNumbers) const;
  // The settings on one drop-down calendar: first day, week numbers, the
  // today line and circle, colours, the picker's date and limits.
  void SetUpDropDownCalendar(TScCalendar& calendar, int index) const;
  bool DroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool value);

  // ---- Window life ----
  // The control exists: the six colours go to it, a saved format is applied.
  void CreateWnd();
  // The control goes: the format is kept for the next one.
  void DestroyWnd();
  bool WindowExists() const { return windowExists_; }

  // ---- Geometry and painting ----
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  // The drop button's strip (date combo mode), else empty.
  Rect ButtonRect() const;
  // Where the control's text goes: inside the frame, left of the button.
  Rect EditRect() const;
  bool FlatButtons() const { return frame_.FlatButtons; }
  TColor FlatButtonColor() const { return frame_.FlatButtonColor; }
  void SetFrameVisible(bool value) override;
  // Background, frame and the drop button; printing draws the button 2
  // pixels smaller, as a copy of the control.
  void Paint(Canvas& canvas, bool printing = false) const;

  // ---- Events and requests to the widget ----
  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  // The control's display pattern changed.
  std::function<void(const QString&)> ApplyFormatRequest;
  // A colour of the drop-down changed while the control exists.
  std::function<void(int index, TColor color)> SendCalColorRequest;
  // The control has to be made anew (the frame changed).
  std::function<void()> RecreateRequest;

 protected:
  void UpdateFrame(bool viaMouse, bool value) override;

 private:
  friend class TScMonthCalColors;
  void CalColorChanged(int index, TColor color);

  TScLocaleSettings settings_;
  TDateTimeKind kind_ = dtkDate;
  TDTDateMode dateMode_ = dmComboBox;
  QDateTime value_;
  QString format_;
  QString savedFormat_;
  TScMonthCalColors calColors_{this};
  int dropColumns_ = 1;
  int dropRows_ = 1;
  bool showToday_ = false;
  bool showTodayCircle_ = false;
  bool showWeekNumbers_ = false;
  TCalDayOfWeek firstDayOfWeek_ = dowLocaleDefault;
  bool droppedDown_ = false;
  bool windowExists_ = false;
  int width_ = 186;
  int height_ = 21;
};

}  // namespace vandrel
