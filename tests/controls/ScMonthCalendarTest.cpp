#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <sstream>
#include <string>
#include <vector>

#include "controls/ScMonthCalendar.h"
#include "platform/os/Clock.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// Every character 6 pixels wide, lines 13 high.
Size FixedMeasure(const Font&, const std::string& text) {
  return {6 * static_cast<int>(QString::fromStdString(text).size()), 13};
}

struct Calendar {
  explicit Calendar(int firstDayOfWeek = 0) {
    cal.SetMeasure(FixedMeasure);
    cal.SetLocaleSettings(test::PinnedLocaleSettings(firstDayOfWeek));
    const Size natural = cal.NaturalSize();
    cal.SetSize(natural.cx, natural.cy);
    cal.OnChange = [this](QObject*) { ++changes; };
    cal.OnClick = [this](QObject*) { ++clicks; };
  }
  // The middle of a date's cell in the grid.
  Point CellCentre(const QDate& date) const {
    cal.CalcAreas();
    const int i = static_cast<int>(cal.FirstDateInGrid().daysTo(date));
    const Rect days = cal.AreaRect(caDays);
    const Size cell = cal.CellSize();
    return {days.left + (i % 7) * cell.cx + cell.cx / 2, days.top - 1 + (i / 7) * cell.cy + cell.cy / 2};
  }
  Point AreaCentre(TScCalendarArea area) const {
    cal.CalcAreas();
    const Rect r = cal.AreaRect(area);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Press(Point p) {
    cal.MouseMove(p.x, p.y);
    cal.MouseDown(Qt::LeftButton, p.x, p.y);
  }
  void Release(Point p) { cal.MouseUp(Qt::LeftButton, p.x, p.y); }
  void ClickAt(Point p) {
    Press(p);
    Release(p);
  }
  TScCalendar cal;
  int changes = 0;
  int clicks = 0;
};

TEST(TScCalendar, TheGridStartsInThePreviousMonthEvenWhenTheMonthBeginsOnTheFirstWeekday) {
  struct Case {
    TScFirstDayOfWeek first;
    int localeFirst;  // the settings' first weekday, for fdowLocale
    QDate shown;
    QDate firstInGrid;
  };
  const Case cases[] = {
      {fdowMonday, 6, QDate(2024, 4, 17), QDate(2024, 3, 25)},  // 1 April 2024 is a Monday
      {fdowSunday, 0, QDate(2024, 9, 3), QDate(2024, 8, 25)},   // 1 September 2024 is a Sunday
      {fdowMonday, 0, QDate(2024, 5, 20), QDate(2024, 4, 29)},  // 1 May 2024 is a Wednesday
      {fdowLocale, 6, QDate(2024, 9, 3), QDate(2024, 8, 25)},   // the locale's Sunday
      {fdowLocale, 0, QDate(2024, 4, 17), QDate(2024, 3, 25)},
      {fdowSaturday, 0, QDate(2024, 6, 9), QDate(2024, 5, 25)},  // 1 June 2024 is a Saturday
  };
  for (const Case& c : cases) {
    Calendar t(c.localeFirst);
    t.cal.SetFirstDayOfWeek(c.first);
    t.cal.SetDate(c.shown);
    SCOPED_TRACE(c.shown.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(t.cal.ViewDate(), QDate(c.shown.year(), c.shown.month(), 1));
    EXPECT_EQ(t.cal.FirstDateInGrid(), c.firstInGrid);
    // Day 1 sits in the second row when the month starts on the first weekday.
    const QDate first(c.shown.year(), c.shown.month(), 1);
    const Point cell = t.CellCentre(first);
    EXPECT_EQ(t.cal.DateAtPoint(cell.x, cell.y), first);
    const Point topLeft = t.CellCentre(c.firstInGrid);
    EXPECT_EQ(t.cal.DateAtPoint(topLeft.x, topLeft.y), c.firstInGrid);
  }
  // A month starting on the first weekday puts day 1 at row 2, column 1.
  Calendar t;
  t.cal.SetFirstDayOfWeek(fdowMonday);
  t.cal.SetDate(QDate(2024, 4, 1));
  EXPECT_EQ(t.cal.FirstDateInGrid().daysTo(QDate(2024, 4, 1)), 7);
}

TEST(TScCalendar, DayNamesAreCutToTwoThenOneCharacterAndFollowTheFirstDay) {
  Calendar t;
  // The widest English short name is three characters, 18 pixels here.
  EXPECT_EQ(t.cal.DayNameForColumn(0, 18), "Mon");
  EXPECT_EQ(t.cal.DayNameForColumn(2, 40), "Wed");
  EXPECT_EQ(t.cal.DayNameForColumn(0, 17), "Mo");
  EXPECT_EQ(t.cal.DayNameForColumn(0, 12), "Mo");
  EXPECT_EQ(t.cal.DayNameForColumn(0, 11), "M");
  EXPECT_EQ(t.cal.DayNameForColumn(6, 5), "S");
  t.cal.SetFirstDayOfWeek(fdowSunday);
  EXPECT_EQ(t.cal.DayNameForColumn(0, 30), "Sun");
  EXPECT_EQ(t.cal.DayNameForColumn(1, 14), "Mo");
  EXPECT_EQ(t.cal.DayNameForColumn(6, 8), "S");
}

TEST(TScCalendar, ClicksSelectDaysInRangeAndIgnoreTheOthers) {
  Calendar t;
  t.cal.SetDate(QDate(2024, 4, 10));
  t.cal.SetMaxDate(QDate(2024, 4, 15));
  t.changes = 0;
  // Past MaxDate: nothing changes, no OnClick.
  t.ClickAt(t.CellCentre(QDate(2024, 4, 20)));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 10));
  EXPECT_EQ(t.changes, 0);
  EXPECT_EQ(t.clicks, 0);
  // In range: selected at the press, OnChange once, OnClick at the release.
  t.Press(t.CellCentre(QDate(2024, 4, 12)));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 12));
  EXPECT_EQ(t.changes, 1);
  EXPECT_EQ(t.clicks, 0);
  t.Release(t.CellCentre(QDate(2024, 4, 12)));
  EXPECT_EQ(t.clicks, 1);
  // A grey day of the previous month: selected at the press, its month
  // shown at the release.
  t.Press(t.CellCentre(QDate(2024, 3, 28)));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 3, 28));
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 4, 1));
  t.Release(t.CellCentre(QDate(2024, 3, 28)));
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 3, 1));
  EXPECT_EQ(t.clicks, 2);
  // Without fill days the grey cells are no days at all.
  t.cal.SetElements(t.cal.Elements() & ~CalendarElement(ceFillDays));
  const Point grey = t.CellCentre(t.cal.FirstDateInGrid());
  EXPECT_FALSE(t.cal.DateAtPoint(grey.x, grey.y).isValid());
  t.ClickAt(grey);
  EXPECT_EQ(t.cal.Date(), QDate(2024, 3, 28));
  EXPECT_EQ(t.clicks, 2);
  // A press on one day released on another is no click.
  t.Press(t.CellCentre(QDate(2024, 3, 5)));
  t.Release(t.AreaCentre(caYear));
  EXPECT_EQ(t.clicks, 2);
}

TEST(TScCalendar, HeldArrowStepsAtThePressAndAtTheRepeatRhythm) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  Calendar t;
  t.cal.SetDate(QDate(2024, 4, 10));
  std::vector<std::int64_t> steps;
  t.cal.OnViewDateChange = [&](QObject*, const QDate&) { steps.push_back(seam.Elapsed()); };
  const Point arrow = t.AreaCentre(caNextMonth);
  t.Press(arrow);
  seam.Advance(1450);
  EXPECT_EQ(steps, (std::vector<std::int64_t>{0, 250, 500, 750, 1000, 1100, 1200, 1300, 1400}));
  EXPECT_EQ(t.cal.ViewDate(), QDate(2025, 1, 1));
  // Off the arrow the counter runs on but nothing steps.
  t.cal.MouseMove(t.AreaCentre(caDays).x, t.AreaCentre(caDays).y);
  seam.Advance(500);
  EXPECT_EQ(steps.size(), 9u);
  const Point back = t.AreaCentre(caNextMonth);
  t.cal.MouseMove(back.x, back.y);
  seam.Advance(100);
  EXPECT_EQ(steps.size(), 10u);
  t.Release(arrow);
  EXPECT_FALSE(t.cal.AutoRepeatActive());
  seam.Advance(1000);
  EXPECT_EQ(steps.size(), 10u);
  EXPECT_EQ(t.clicks, 0);  // arrows never click
  // The previous-month arrow goes back; the view stops at MinDate's month.
  t.cal.SetMinDate(QDate(2024, 12, 20));
  t.cal.SetDate(QDate(2025, 2, 1));
  t.Press(t.AreaCentre(caPrevMonth));
  seam.Advance(600);
  t.Release(t.AreaCentre(caPrevMonth));
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 12, 1));
  // Nothing before January of the year 1.
  t.cal.SetMinDate(QDate());
  t.cal.SetDate(QDate(1, 2, 3));
  t.Press(t.AreaCentre(caPrevMonth));
  seam.Advance(600);
  t.Release(t.AreaCentre(caPrevMonth));
  EXPECT_EQ(t.cal.ViewDate(), QDate(1, 1, 1));
}

TEST(TScCalendar, LimitsRefuseDatesWithTheirMessages) {
  Calendar t;
  t.cal.SetDate(QDate(2024, 4, 10));
  t.cal.SetMaxDate(QDate(2024, 4, 15));
  try {
    t.cal.SetDate(QDate(2024, 4, 16));
    ADD_FAILURE() << "no error";
  } catch (const EScCalendarError& e) {
    EXPECT_STREQ(e.what(), "Date exceeds maximum of 15/4/2024");
  }
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 10));
  t.cal.SetMinDate(QDate(2024, 4, 2));
  try {
    t.cal.SetDate(QDate(2024, 4, 1));
    ADD_FAILURE() << "no error";
  } catch (const EScCalendarError& e) {
    EXPECT_STREQ(e.what(), "Date is less than minimum of 2/4/2024");
  }
  // Crossing limits are refused and the limits stay.
  EXPECT_THROW(t.cal.SetMinDate(QDate(2024, 4, 16)), EScCalendarError);
  EXPECT_THROW(t.cal.SetMaxDate(QDate(2024, 4, 1)), EScCalendarError);
  EXPECT_EQ(t.cal.MinDate(), QDate(2024, 4, 2));
  EXPECT_EQ(t.cal.MaxDate(), QDate(2024, 4, 15));
  // Keys never raise: Down from six days before MaxDate stays put.
  t.cal.SetDate(QDate(2024, 4, 9));
  t.changes = 0;
  t.cal.KeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 9));
  EXPECT_EQ(t.changes, 0);
  // A MinDate after the date moves the date there and fires OnChange.
  t.cal.SetMinDate(QDate(2024, 4, 12));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 12));
  EXPECT_EQ(t.changes, 1);
  // No limits again: anything goes.
  t.cal.SetMinDate(QDate());
  t.cal.SetMaxDate(QDate());
  t.cal.SetDate(QDate(1999, 1, 1));
  EXPECT_EQ(t.cal.Date(), QDate(1999, 1, 1));
}

TEST(TScCalendar, KeysMoveTheDate) {
  Calendar t;
  struct Case {
    int key;
    QDate from;
    QDate expected;
  };
  const Case cases[] = {
      {Qt::Key_Home, QDate(2024, 2, 14), QDate(2024, 2, 1)},
      {Qt::Key_End, QDate(2024, 2, 14), QDate(2024, 2, 29)},
      {Qt::Key_Left, QDate(2024, 3, 1), QDate(2024, 2, 29)},
      {Qt::Key_Right, QDate(2024, 12, 31), QDate(2025, 1, 1)},
      {Qt::Key_Up, QDate(2024, 3, 3), QDate(2024, 2, 25)},
      {Qt::Key_Down, QDate(2024, 2, 25), QDate(2024, 3, 3)},
      {Qt::Key_PageUp, QDate(2024, 3, 31), QDate(2024, 2, 29)},
      {Qt::Key_PageDown, QDate(2024, 1, 31), QDate(2024, 2, 29)},
  };
  for (const Case& c : cases) {
    t.cal.SetDate(c.from);
    t.cal.KeyDown(c.key, Qt::NoModifier);
    EXPECT_EQ(t.cal.Date(), c.expected) << c.key;
    EXPECT_EQ(t.cal.ViewDate(), QDate(c.expected.year(), c.expected.month(), 1));
  }
  // A modifier: nothing. No date: from today.
  t.cal.KeyDown(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(t.cal.Date(), QDate(2024, 2, 29));
  t.cal.ClearDate();
  t.cal.KeyDown(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 11));
  // Without the month element the page keys do nothing; Enter clicks.
  t.cal.SetElements(t.cal.Elements() & ~CalendarElement(ceMonth));
  t.cal.KeyDown(Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 11));
  t.cal.KeyDown(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(t.clicks, 1);
}

TEST(TScCalendar, ClearSelectsNothingAndShowsTodaysMonth) {
  Calendar t;
  t.cal.SetDate(QDate(2023, 11, 5));
  t.changes = 0;
  t.ClickAt(t.AreaCentre(caClearButton));
  EXPECT_TRUE(t.cal.ClearClicked);
  EXPECT_TRUE(t.cal.IsDateEmpty());
  EXPECT_FALSE(t.cal.Date().isValid());
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 4, 1));
  EXPECT_EQ(t.changes, 1);
  EXPECT_EQ(t.clicks, 1);
  // A refusing handler keeps the date; the flag and OnClick all the same.
  Calendar u;
  u.cal.SetDate(QDate(2023, 11, 5));
  u.cal.OnClear = [](QObject*, bool& allow) { allow = false; };
  u.ClickAt(u.AreaCentre(caClearButton));
  EXPECT_EQ(u.cal.Date(), QDate(2023, 11, 5));
  EXPECT_TRUE(u.cal.ClearClicked);
  EXPECT_EQ(u.clicks, 1);
  // Today selects today, and ClearClicked is never reset.
  u.ClickAt(u.AreaCentre(caTodayButton));
  EXPECT_EQ(u.cal.Date(), QDate(2024, 4, 10));
  EXPECT_TRUE(u.cal.ClearClicked);
  EXPECT_EQ(u.clicks, 2);
  // The accelerators of captions.
  u.cal.OnClear = nullptr;
  u.cal.SetCaptionClearBtn("C&lear");
  EXPECT_FALSE(u.cal.DialogChar(U'x'));
  EXPECT_TRUE(u.cal.DialogChar(U'L'));
  EXPECT_TRUE(u.cal.IsDateEmpty());
}

TEST(TScCalendar, YearSpinnerAndMonthMenuMoveTheViewInsideTheLimits) {
  Calendar t;
  t.cal.SetDate(QDate(2024, 4, 10));
  t.cal.SetMaxDate(QDate(2026, 2, 10));
  CalendarYearSpinnerPlacement shown;
  t.cal.ShowYearSpinnerRequest = [&](const CalendarYearSpinnerPlacement& p) { shown = p; };
  t.cal.YearIncrement(1);  // not shown: nothing
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 4, 1));
  // The title's year: right of where the month part ends.
  const Point year{(t.cal.AreaRect(caMonth).right + t.cal.AreaRect(caNextMonth).left) / 2, t.AreaCentre(caYear).y};
  EXPECT_EQ(static_cast<int>(t.cal.AreaAt(year.x, year.y)), static_cast<int>(caYear)) << year.x << "," << year.y;
  t.Press(year);
  t.Release(year);
  ASSERT_TRUE(t.cal.YearSpinnerShown());
  EXPECT_EQ(shown.value, 2024);
  EXPECT_EQ(shown.max, 2026);
  EXPECT_TRUE(shown.checkRange);
  EXPECT_EQ(shown.rect.top, t.cal.AreaRect(caYear).top - 1);
  t.cal.YearIncrement(1);
  EXPECT_EQ(t.cal.ViewDate(), QDate(2025, 4, 1));
  t.cal.YearIncrement(1);  // would pass MaxDate: MaxDate's month
  EXPECT_EQ(t.cal.ViewDate(), QDate(2026, 2, 1));
  t.cal.YearDecrement(2026);  // year 0: ignored
  EXPECT_EQ(t.cal.ViewDate(), QDate(2026, 2, 1));
  t.cal.YearDecrement(2);
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 2, 1));
  // A press anywhere hides the spinner first, and does nothing else.
  t.Press(t.CellCentre(QDate(2024, 2, 14)));
  EXPECT_FALSE(t.cal.YearSpinnerShown());
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 10));
  // The month menu: checked on the shown month; an item shows its month.
  int checked = 0;
  t.cal.ShowMonthMenuRequest = [&](int, int, int month) { checked = month; };
  t.Press(t.AreaCentre(caMonth));
  EXPECT_EQ(checked, 2);
  t.cal.MonthMenuClick(11);
  EXPECT_EQ(t.cal.ViewDate(), QDate(2024, 11, 1));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 10));
}

// Python's isocalendar is the oracle for the numbers every row shows.
TEST(TScCalendar, WeekNumbersAgreeWithIsoCalendar) {
  Calendar t;
  t.cal.SetElements(t.cal.Elements() | CalendarElement(ceWeekNumbers));
  struct Row {
    QDate second;
    int number;
  };
  std::vector<Row> rows;
  for (TScFirstDayOfWeek first : {fdowMonday, fdowSunday, fdowThursday}) {
    t.cal.SetFirstDayOfWeek(first);
    for (int year = 2014; year <= 2028; ++year)
      for (int month = 1; month <= 12; ++month) {
        t.cal.SetDate(QDate(year, month, 15));
        for (int row = 0; row < 6; ++row)
          rows.push_back({t.cal.FirstDateInGrid().addDays(row * 7 + 1), t.cal.WeekNumberOfRow(row)});
      }
  }
  std::ostringstream script;
  script << "import datetime\nfor y, m, d in [";
  for (const Row& r : rows)
    script << "(" << r.second.year() << "," << r.second.month() << "," << r.second.day() << "),";
  script << "]:\n  print(datetime.date(y, m, d).isocalendar()[1])\n";
  const auto file = test::MakeTempFolder("isoweeks") / "weeks.py";
  test::WriteFileText(file, script.str());
  const auto out = test::RunCommand("/usr/bin/python3 " + file.string());
  ASSERT_EQ(out.exitCode, 0) << out.output;
  std::istringstream lines(out.output);
  int mismatches = 0;
  for (const Row& r : rows) {
    int expected = 0;
    ASSERT_TRUE(lines >> expected);
    if (expected != r.number && ++mismatches < 5) ADD_FAILURE() << r.second.toString(Qt::ISODate).toStdString();
  }
  EXPECT_EQ(mismatches, 0);
  // A handler may renumber; it gets the row's second date.
  t.cal.SetFirstDayOfWeek(fdowMonday);
  t.cal.SetDate(QDate(2024, 4, 10));
  QDate handed;
  t.cal.OnGetWeekNumber = [&](QObject*, const QDate& weekDate, int& number) {
    handed = weekDate;
    number += 100;
  };
  EXPECT_EQ(t.cal.WeekNumberOfRow(0), 113);
  EXPECT_EQ(handed, QDate(2024, 3, 26));
}

TEST(TScCalendar, TodayFollowsTheClockPastMidnightAndDoubleClicksOnlyOnDays) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  Calendar t;
  QDate now(2024, 4, 10);
  TScLocaleSettings settings = test::PinnedLocaleSettings();
  settings.today = [&now] { return now; };
  t.cal.SetLocaleSettings(settings);
  t.cal.SetDate(QDate(2024, 4, 10));
  t.cal.CreateWnd();
  now = QDate(2024, 4, 11);
  seam.Advance(999);
  EXPECT_EQ(t.cal.Today(), QDate(2024, 4, 10));
  seam.Advance(1);
  EXPECT_EQ(t.cal.Today(), QDate(2024, 4, 11));
  EXPECT_EQ(t.cal.Date(), QDate(2024, 4, 10));  // the selection stays

  int doubles = 0;
  t.cal.OnDblClick = [&](QObject*) { ++doubles; };
  const Point day = t.CellCentre(QDate(2024, 4, 16));
  t.cal.MouseMove(day.x, day.y);
  t.cal.DblClick();
  EXPECT_EQ(doubles, 1);
  const Point header = t.AreaCentre(caYear);
  t.cal.MouseMove(header.x, header.y);
  t.cal.DblClick();
  EXPECT_EQ(doubles, 1);
}

TEST(TScCalendar, ColoursByIndex) {
  Calendar t;
  TScCalendarColors& colors = t.cal.CalendarColors();
  EXPECT_EQ(colors.GetColor(6), 0x000080u);
  EXPECT_EQ(colors.GetColor(7), clNone);
  EXPECT_EQ(colors.GetColor(-1), clNone);
  TScCalendarColors other;
  other.SetLines(clRed);
  other.SetSelectedDateBack(clBlack);
  t.cal.SetCalendarColors(other);
  EXPECT_EQ(colors.Lines(), clRed);
  EXPECT_EQ(colors.SelectedDateBack(), clBlack);
  EXPECT_EQ(colors.Days(), other.Days());
}

}  // namespace
}  // namespace vandrel
