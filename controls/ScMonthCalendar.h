#pragma once

// The month calendar: its state and geometry (TScCalendar), its colours
// (TScCalendarColors) and its painting. The widget is TScCalendarWidget
// (ScMonthCalendarWidget.h).

#include <QDate>
#include <QObject>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "controls/ScDateParse.h"
#include "controls/ScPanel.h"
#include "controls/ScTextEffects.h"
#include "controls/ScTimer.h"
#include "platform/forms/Events.h"

namespace vandrel {

enum TScFirstDayOfWeek : int {
  fdowMonday = 0,
  fdowTuesday = 1,
  fdowWednesday = 2,
  fdowThursday = 3,
  fdowFriday = 4,
  fdowSaturday = 5,
  fdowSunday = 6,
  fdowLocale = 7,
};

enum TScCalendarElement : int {
  ceYear = 0,
  ceMonth = 1,
  ceArrows = 2,
  ceWeekNumbers = 3,
  ceDaysOfWeek = 4,
  ceFillDays = 5,
  ceTodayButton = 6,
  ceClearButton = 7,
};
// A set of elements: bit n for element n.
using TScCalendarElements = unsigned;
constexpr TScCalendarElements CalendarElement(TScCalendarElement element) { return 1u << element; }
// Everything but the week numbers.
constexpr TScCalendarElements kDefaultCalendarElements = 0xF7;

// The parts of the calendar, each with its rectangle (CalcAreas).
enum TScCalendarArea : std::uint8_t {
  caYear = 0,   // the whole header
  caMonth = 1,  // the header up to where the title's year begins
  caPrevMonth = 2,
  caNextMonth = 3,
  caWeekNumbers = 4,
  caDays = 5,
  caDaysOfWeek = 6,
  caNone = 7,  // no area; its rectangle stays empty
  caTodayButton = 8,
  caClearButton = 9,
};
constexpr int kCalendarAreaCount = 10;

// A date outside the calendar's limits, or limits that cross.
class EScCalendarError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TScCalendar;

// The seven colours of a calendar, addressed by index 0..6 (any other index
// reads as clNone). Setting one repaints the calendar.
class TScCalendarColors {
 public:
  enum Index : int {
    kDays = 0,              // numbers of the shown month
    kFillDays = 1,          // numbers of the neighbouring months
    kDaysOfWeek = 2,        // day names and week numbers
    kLines = 3,             // separator lines
    kSelectedDateBack = 4,  // background of the selected day
    kSelectedDateFore = 5,  // number of the selected day
    kTodaysDateFrame = 6,   // frame around today (clNone: no frame)
  };
  explicit TScCalendarColors(TScCalendar* calendar = nullptr) : calendar_(calendar) {}
  TScCalendarColors(const TScCalendarColors&) = delete;
  TScCalendarColors& operator=(const TScCalendarColors&) = delete;
  virtual ~TScCalendarColors() { calendar_ = nullptr; }

  // Copies the seven colours one by one through SetColor.
  virtual void Assign(const TScCalendarColors& source);
  virtual TColor GetColor(int index) const;
  virtual void SetColor(int index, TColor value);

  TColor Days() const { return GetColor(kDays); }
  void SetDays(TColor value) { SetColor(kDays, value); }
  TColor FillDays() const { return GetColor(kFillDays); }
  void SetFillDays(TColor value) { SetColor(kFillDays, value); }
  TColor DaysOfWeek() const { return GetColor(kDaysOfWeek); }
  void SetDaysOfWeek(TColor value) { SetColor(kDaysOfWeek, value); }
  TColor Lines() const { return GetColor(kLines); }
  void SetLines(TColor value) { SetColor(kLines, value); }
  TColor SelectedDateBack() const { return GetColor(kSelectedDateBack); }
  void SetSelectedDateBack(TColor value) { SetColor(kSelectedDateBack, value); }
  TColor SelectedDateFore() const { return GetColor(kSelectedDateFore); }
  void SetSelectedDateFore(TColor value) { SetColor(kSelectedDateFore, value); }
  TColor TodaysDateFrame() const { return GetColor(kTodaysDateFrame); }
  void SetTodaysDateFrame(TColor value) { SetColor(kTodaysDateFrame, value); }

 private:
  TScCalendar* calendar_;
  std::array<TColor, 7> colors_ = {clWindowText, clBtnShadow, clWindowText,
                                   clBtnShadow,  clHighlight, syscolor::Value(syscolor::kHighlightText),
                                   0x000080 /* maroon */};
};

using CalendarGetBoldDaysEvent = std::function<void(QObject* sender, int year, int month, std::uint32_t& bitmask)>;
using CalendarGetDayFormatEvent = std::function<void(QObject* sender, const QDate& dayDate, int year, int month,
                                                     int day, TColor& dayColor, TColor& dayFontColor, bool& bold)>;
using CalendarGetWeekNumberEvent = std::function<void(QObject* sender, const QDate& weekDate, int& weekNumber)>;
using CalendarViewDateChangeEvent = std::function<void(QObject* sender, const QDate& viewDate)>;
using CalendarAllowEvent = std::function<void(QObject* sender, bool& allow)>;

// Where the year spinner goes when the title's year is clicked, and its range.
struct CalendarYearSpinnerPlacement {
  Rect rect;
  int value = 0;
  int min = 0;
  int max = 9999;
  bool checkRange = false;
};

// A month calendar in a styled panel: a header with the month, the year and
// two arrows, an optional week-number column, the day names, six weeks of
// seven days and optional Today and Clear buttons. It holds one selected
// date (whole days; a null date selects nothing) inside optional limits
// (a null limit is no limit). Locale facts (day and month names, the first
// weekday, today) come from the settings object.
class TScCalendar : public TScCustomPanel {
 public:
  TScCalendar();
  ~TScCalendar() override;

  // ---- Locale ----
  const TScLocaleSettings& LocaleSettings() const { return settings_; }
  // Replaces the settings: the first day, the names and today follow.
  void SetLocaleSettings(const TScLocaleSettings& settings);
  // How text is measured (the control's font); the screen's fonts unless set.
  std::function<Size(const Font&, const std::string&)> Measure;
  void SetMeasure(std::function<Size(const Font&, const std::string&)> measure);
  // The widget exists: the first day and the grid are computed again
  // (OnChange fires) and the today timer starts.
  void CreateWnd();

  // ---- Dates ----
  QDate Date() const { return date_; }
  // Raises EScCalendarError outside the limits ("Date exceeds maximum of %s",
  // "Date is less than minimum of %s"); the date is then unchanged.
  virtual void SetDate(const QDate& value);
  // Sets the date without raising: an out-of-range date is ignored.
  virtual void InternalSetDate(const QDate& value);
  QDate MinDate() const { return minDate_; }
  virtual void SetMinDate(const QDate& value);
  QDate MaxDate() const { return maxDate_; }
  virtual void SetMaxDate(const QDate& value);
  bool IsDateEmpty() const { return date_.isNull(); }
  // 1 after MaxDate, -1 before MinDate, else 0.
  int CheckDateRange(const QDate& value) const;
  // The first day of the shown month, and of the grid's first cell.
  QDate ViewDate() const { return viewDate_; }
  QDate FirstDateInGrid() const { return firstDateInGrid_; }
  // Shows the month of the date (not past the limits' months).
  virtual void SetViewDate(const QDate& value);
  // The date painted as today.
  QDate Today() const { return today_; }
  // The today timer's step: follows the clock past midnight.
  void TodayTimerTick();
  // Today, when OnToday allows it.
  void SelectToday();
  // No selection and today's month, when OnClear allows it.
  void ClearDate();

  // ---- Appearance ----
  TScFirstDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
  virtual void SetFirstDayOfWeek(TScFirstDayOfWeek value);
  // The first weekday in effect, 0 Monday .. 6 Sunday.
  int FirstDay() const { return firstDay_; }
  TScCalendarElements Elements() const { return elements_; }
  virtual void SetElements(TScCalendarElements value);
  bool Has(TScCalendarElement element) const { return (elements_ & CalendarElement(element)) != 0; }
  bool ShowDays() const { return showDays_; }
  virtual void SetShowDays(bool value);
  TColor ButtonColor() const { return buttonColor_; }
  virtual void SetButtonColor(TColor value);
  TColor ButtonFontColor() const { return buttonFontColor_; }
  virtual void SetButtonFontColor(TColor value);
  TScCalendarColors& CalendarColors() { return colors_; }
  const TScCalendarColors& CalendarColors() const { return colors_; }
  virtual void SetCalendarColors(const TScCalendarColors& value) { colors_.Assign(value); }
  const std::string& CaptionClearBtn() const { return captionClear_; }
  virtual void SetCaptionClearBtn(const std::string& value);
  const std::string& CaptionTodayBtn() const { return captionToday_; }
  virtual void SetCaptionTodayBtn(const std::string& value);
  bool ThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool value);
  void SetFont(const Font& font) override;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  void ColorsChanged() const { Invalidate(); }

  // Set by the caller that shows the calendar in a drop-down: a click then
  // does not take the focus.
  bool IsPopup = false;
  // Set when the Clear button is clicked; never reset by the calendar.
  bool ClearClicked = false;
  bool Focused() const { return focused_; }

  // ---- Geometry ----
  Size CharSize() const { return charSize_; }
  Size CellSize() const { return cellSize_; }
  int TodayWidth() const { return todayWidth_; }
  int ClearWidth() const { return clearWidth_; }
  // The captions the buttons show.
  std::string TodayCaption() const;
  std::string ClearCaption() const;
  // Re-measures the font's "0" and the button captions, the natural size.
  void Remeasure();
  // The size the content needs (the width untouched without ShowDays).
  Size NaturalSize() const;
  // A requested size raised to the natural size (the calendar cannot be
  // made smaller than its content).
  Size ConstrainedSize(int width, int height) const;
  // The ten areas for the current size (AreaRect computes them afresh).
  void CalcAreas() const;
  Rect AreaRect(TScCalendarArea area) const {
    CalcAreas();
    return areas_[area];
  }
  // The title of the shown month ("mmmm yyyy", or the month alone without ceYear).
  std::string TitleText() const;
  // The first area, from caClearButton down to caYear, holding the point.
  TScCalendarArea AreaAt(int x, int y) const;
  // The date of the grid cell at the point (null outside the cells and on
  // hidden days of other months).
  QDate DateAtPoint(int x, int y) const;
  // The day name of a column as drawn in a column that wide: the whole
  // short name, its first two characters, or its first one.
  std::string DayNameForColumn(int column, int columnWidth) const;
  // The ISO week number the row shows (after OnGetWeekNumber).
  int WeekNumberOfRow(int row) const;

  // ---- Mouse and keys, from the widget ----
  TScCalendarArea OverArea() const { return overArea_; }
  TScCalendarArea PressedArea() const { return pressedArea_; }
  virtual void SetOverArea(TScCalendarArea area);
  virtual void SetPressedArea(TScCalendarArea area);
  // The mouse moved to (x, y) (hit testing).
  void MouseMove(int x, int y);
  void MouseLeave() { SetOverArea(caNone); }
  void MouseDown(Qt::MouseButton button, int x, int y);
  // The release: Click runs first when the release is the end of a click.
  void MouseUp(Qt::MouseButton button, int x, int y);
  void Click();
  void DblClick();
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // An accelerator character (Alt + key): true when it was a button's.
  bool DialogChar(char32_t ch);
  void Enter();
  void Exit();
  // The auto-repeat timer's step (public so that it can be driven directly).
  void AutoRepeatTimerTick();
  bool AutoRepeatActive() const { return repeat_.Active(); }

  // ---- Year spinner and month menu ----
  bool YearSpinnerShown() const { return spinnerShown_; }
  CalendarYearSpinnerPlacement YearSpinnerPlacementNow() const;
  void ShowYearSpinner();
  void HideYearSpinner();
  void YearIncrement(int amount);
  void YearDecrement(int amount);
  // The month menu's item for month 1..12.
  void MonthMenuClick(int month);

  // ---- Painting ----
  void Paint(Canvas& canvas) const override { Paint(canvas, true); }
  void Paint(Canvas& canvas, bool focusCues) const;

  // ---- Events ----
  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  NotifyEvent OnClick;
  NotifyEvent OnDblClick;
  CalendarGetBoldDaysEvent OnGetBoldDays;
  CalendarGetDayFormatEvent OnGetDayFormat;
  CalendarGetWeekNumberEvent OnGetWeekNumber;
  CalendarViewDateChangeEvent OnViewDateChange;
  CalendarAllowEvent OnToday;
  CalendarAllowEvent OnClear;

  // What the widget does for the calendar: the focus on a press, the year
  // spinner's window, the month menu at a point (client coordinates) with
  // the shown month checked, the natural size after re-measuring.
  std::function<void()> TakeFocusRequest;
  std::function<void(const CalendarYearSpinnerPlacement&)> ShowYearSpinnerRequest;
  std::function<void()> HideYearSpinnerRequest;
  std::function<void(int x, int y, int checkedMonth)> ShowMonthMenuRequest;
  std::function<void(Size)> AutoSizeRequest;

 protected:
  virtual void DoChange();
  virtual void DoGetBoldDays(int year, int month, std::uint32_t& mask) const;
  // True when a day-format handler is assigned.
  virtual bool DoGetDayFormat(const QDate& date, TColor& back, TColor& fore, bool& bold) const;
  virtual void DoViewDateChange(const QDate& viewDate);
  virtual bool DoClear();
  virtual bool DoToday();

 private:
  QDate TodayFromSettings() const;
  Size MeasureString(const Font& font, const std::string& text) const;
  // A limit as the error messages write it (the short date format).
  QString DateText(const QDate& date) const;
  void ClampDateToRange(const QDate& minimum, const QDate& maximum);
  bool IsInViewRange(const QDate& firstOfMonth) const;
  void ApplyFirstDay();
  void SelectDayAt(int x, int y);
  void StartAutoRepeat();
  bool AutoRepeatDue();
  void AutoRepeatStep();
  int MaxDayNameWidth(const Font& font) const;
  QString ShortDayName(int weekday) const;  // 0 Monday .. 6 Sunday
  Font DayNameFont() const;
  void DrawHorzLine(Canvas& canvas, int x1, int x2, int y) const;
  void DrawVertLine(Canvas& canvas, int y1, int y2, int x) const;
  void SizeChangedByContent();

  TScLocaleSettings settings_;
  QDate date_;
  QDate minDate_;
  QDate maxDate_;
  QDate viewDate_;
  QDate firstDateInGrid_;
  QDate today_;
  bool forceUpdate_ = false;
  TScFirstDayOfWeek firstDayOfWeek_ = fdowLocale;
  int firstDay_ = 0;
  TScCalendarElements elements_ = kDefaultCalendarElements;
  bool showDays_ = true;
  TColor buttonColor_ = clBtnFace;
  TColor buttonFontColor_ = clWindowText;
  TScCalendarColors colors_{this};
  std::string captionClear_;
  std::string captionToday_;
  bool themeAware_ = true;
  bool autoSize_ = true;
  bool focused_ = false;

  Size charSize_;
  int todayWidth_ = 0;
  int clearWidth_ = 0;
  mutable Size cellSize_;
  mutable std::array<Rect, kCalendarAreaCount> areas_{};

  TScCalendarArea overArea_ = caNone;
  TScCalendarArea pressedArea_ = caNone;
  Rect pressedRect_;
  bool ignoreClick_ = false;
  int repeatCounter_ = -1;
  TScTimer repeat_;
  TScTimer todayTimer_;
  bool spinnerShown_ = false;
};

}  // namespace vandrel
