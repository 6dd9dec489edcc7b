/*
 * Drives the date-time edit's logic without a window, through the calls a real control would make:
 * Enter and Exit for focus, ReplaceSelection for typing, KeyPress and KeyDown for keys. The
 * fixture plays the surroundings, with callbacks that count drop-downs and focus requests and
 * collect the reported values. The edit holds its value as a number of days with the time as the
 * fraction. Typed text reaches that value at once, while correction and range checks wait for
 * Exit. The last test formats through settings of its own and needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScDateTimeEdit.h"
#include "platform/os/DialogSeam.h"

namespace vandrel {
namespace {

// Settings pinned for every case: d/M/yyyy dates, hh:nn times, today the
// 12th of December 2026 at 14:05.
class DateTimeEditTest : public ::testing::Test {
 protected:
  // The settings are one shared object, so they are copied before anything is changed, and
  // TearDown puts them back even after a failed assertion. The edit is a member and already exists
  // here, so the cases rest on its reading the settings later, when it is used.
  void SetUp() override {
    saved_ = ScLocaleSettings();
    TScLocaleSettings& s = ScLocaleSettings();
    s.shortDateFormat = "d/M/yyyy";
    s.dateSeparator = u'/';
    s.shortTimeFormat = "hh:nn";
    s.longTimeFormat = "hh:nn:ss";
    s.timeSeparator = u':';
    s.timeAMString = "AM";
    s.timePMString = "PM";
    s.today = [] { return QDate(2026, 12, 12); };
    s.now = [] { return QDateTime(QDate(2026, 12, 12), QTime(14, 5)); };
    edit.OnDateTimeChange = [this](QObject*, double value) { changes.push_back(value); };
    edit.TakeFocusBack = [this] { ++focusTakenBack; };
    edit.ShowClock = [this] { ++clocksShown; };
    edit.ShowCalendar = [this] { ++calendarsShown; };
  }
  void TearDown() override { ScLocaleSettings() = saved_; }

  // The user's typing: the whole text replaced.
  void Type(const std::string& text) {
    edit.SelectAll();
    edit.ReplaceSelection(text);
  }
  // True only when the key passes through to the text: KeyPress must return true and leave the key
  // non-zero. The && evaluates KeyPress first, so a change it makes to the key is seen by the
  // second test.
  bool Press(char32_t key) { return edit.KeyPress(key) && key != 0; }
  // Returns the key as KeyDown leaves it; 0 means the edit has used the key up.
  int Down(int key, Qt::KeyboardModifiers shift = Qt::NoModifier) {
    edit.KeyDown(key, shift);
    return key;
  }
  QTime ShownTime() const { return DateTimeToTime(edit.DateTime()); }
  QDate ShownDate() const { return DateTimeToDate(edit.DateTime()); }

  TScCustomDateTimeEdit edit;
  std::vector<double> changes;
  int focusTakenBack = 0;
  int clocksShown = 0;
  int calendarsShown = 0;

 private:
  TScLocaleSettings saved_;
};

TEST_F(DateTimeEditTest, SetTimeOfZeroShowsMidnightAndClearShowsNothing) {
  edit.SetEditType(etTime);
  EXPECT_EQ(edit.Text(), "");
  edit.Enter();
  EXPECT_EQ(edit.Text(), "") << "an untouched zero shows as an empty field";
  edit.SetTime(QTime(9, 30));
  EXPECT_EQ(edit.Text(), "09:30");
  // Midnight and empty share the value 0, so the text is what tells them apart: setting 0 after
  // 9:30 shows 00:00, while Clear shows nothing and reports no further change.
  edit.SetTime(0);
  EXPECT_EQ(edit.Text(), "00:00");
  edit.Exit();
  EXPECT_EQ(edit.Text(), "00:00");
  edit.Clear();
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(edit.DateTime(), 0);
  edit.Enter();
  edit.Exit();
  EXPECT_EQ(edit.Text(), "");
  // Each real change is reported once: 9:30, 0:00 (Clear changes nothing more).
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(DateTimeEditTest, AnHourOfTwentyFiveIsCorrectedAfterOnInvalidTime) {
  ScLocaleSettings().shortTimeFormat = "h:nn";
  edit.SetEditType(etTime);
  std::vector<QTime> reported;
  edit.OnInvalidTime = [&](QObject*, bool&, bool&, double& newTime) { reported.push_back(DateTimeToTime(newTime)); };
  edit.Enter();
  // 25 hours wrap by 24 to 1:30. The text stays as typed until Exit, and the handler is given the
  // time already corrected.
  Type("25:30");
  EXPECT_EQ(edit.Text(), "25:30");
  edit.Exit();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], QTime(1, 30));
  EXPECT_EQ(edit.Text(), "1:30");
  EXPECT_EQ(ShownTime(), QTime(1, 30));
  EXPECT_FALSE(edit.Focused());

  // No time at all (a digit run beyond 32 bits): the value becomes 0 and the
  // field empties.
  edit.OnInvalidTime = nullptr;
  edit.Enter();
  Type("99999999999");
  edit.Exit();
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(edit.DateTime(), 0);

  // A handler can put another time in, or keep the text and the focus.
  edit.OnInvalidTime = [](QObject*, bool&, bool&, double& newTime) { newTime = 8.0 / 24; };
  // The 75 minutes make the text invalid. The handler's 8.0 / 24 is a third of a day, shown as
  // 8:00 by the h:nn format set above.
  edit.Enter();
  Type("10:75");
  edit.Exit();
  EXPECT_EQ(edit.Text(), "8:00");
  edit.OnInvalidTime = [](QObject*, bool&, bool& keepInvalidText, double&) { keepInvalidText = true; };
  edit.Enter();
  Type("10:75");
  edit.Exit();
  // Keeping the text also keeps the focus, though the handler leaves its other flag alone. The
  // three earlier exits took no focus back, so the count is 1.
  EXPECT_EQ(edit.Text(), "10:75");
  EXPECT_TRUE(edit.Focused());
  EXPECT_EQ(focusTakenBack, 1);
}

TEST_F(DateTimeEditTest, AReadOnlyTimeEditIgnoresSteppingKeysAndOpensNoClock) {
  edit.SetEditType(etTime);
  edit.SetTime(QTime(10, 30));
  edit.SetReadOnly(true);
  EXPECT_FALSE(edit.ShowDropButton());
  // = steps like + and _ like -, so the read-only state has to stop four characters, not two.
  for (char32_t key : {U'+', U'-', U'=', U'_'}) EXPECT_FALSE(Press(key));
  for (int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down}) Down(key);
  Down(Qt::Key_Down, Qt::AltModifier);
  Down(Qt::Key_F4);
  edit.DropDownClick();
  // Even a drop button shown by hand opens nothing.
  int dropDowns = 0;
  edit.OnDropDown = [&](QObject*) { ++dropDowns; };
  edit.SetShowDropButton(true);
  edit.DropDownClick();
  EXPECT_EQ(edit.Text(), "10:30");
  EXPECT_EQ(clocksShown, 0);
  EXPECT_EQ(dropDowns, 0);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(DateTimeEditTest, TimeKeysStepTheTime) {
  edit.SetEditType(etTime);
  edit.SetTime(QTime(23, 30));
  // An hour up from 23:30 wraps to 00:30, and the two hours down then pass back through 23:30 to
  // 22:30.
  EXPECT_EQ(Down(Qt::Key_PageUp), 0);
  EXPECT_EQ(edit.Text(), "00:30");
  Down(Qt::Key_PageDown);
  Down(Qt::Key_PageDown);
  EXPECT_EQ(edit.Text(), "22:30");
  Down(Qt::Key_Up);
  EXPECT_EQ(edit.Text(), "22:31");
  // + and _ step a time by an hour, Up by a minute. False means that the character is swallowed
  // and does not land in the text.
  EXPECT_FALSE(Press(U'+'));
  EXPECT_EQ(edit.Text(), "23:31");
  EXPECT_FALSE(Press(U'_'));
  EXPECT_EQ(edit.Text(), "22:31");
  edit.SetTime(QTime(0, 10));
  Down(Qt::Key_PageDown);  // below zero: 24 hours on
  EXPECT_EQ(edit.Text(), "23:10");
  // Letters other than A, M and P are refused; the separator and digits pass.
  int beeps = 0;
  SetScBeepForTesting([&] { ++beeps; });
  EXPECT_FALSE(Press(U'x'));
  EXPECT_TRUE(Press(U'p'));
  EXPECT_TRUE(Press(U'M'));
  EXPECT_TRUE(Press(U':'));
  EXPECT_TRUE(Press(U'7'));
  // The beep hook outlives this case and its lambda refers to a local count, so it is taken out
  // before the count goes out of scope.
  SetScBeepForTesting({});
  EXPECT_EQ(beeps, 1);
  // An empty time steps from now.
  edit.Clear();
  Down(Qt::Key_Up);
  EXPECT_EQ(edit.Text(), "14:06");
}

TEST_F(DateTimeEditTest, DateKeysStepTheDate) {
  EXPECT_EQ(edit.EditType(), etDate);
  EXPECT_TRUE(edit.ShowDropButton());
  Down(Qt::Key_PageUp);  // empty: today plus a month
  EXPECT_EQ(edit.Text(), "12/1/2027");
  Down(Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(edit.Text(), "12/1/2028");
  Down(Qt::Key_Down);
  EXPECT_EQ(edit.Text(), "11/1/2028");
  EXPECT_FALSE(Press(U'='));
  EXPECT_EQ(edit.Text(), "12/1/2028");
  EXPECT_TRUE(Press(U'/'));
  edit.SetDate(QDate(2027, 1, 31));
  Down(Qt::Key_PageUp);  // no 31 February: the month's last day
  EXPECT_EQ(ShownDate(), QDate(2027, 2, 28));
  Down(Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(ShownDate(), QDate(2026, 2, 28));
  edit.Clear();
  Down(Qt::Key_Down);
  EXPECT_EQ(ShownDate(), QDate(2026, 12, 11));
}

TEST_F(DateTimeEditTest, ADatePastMaxDateShowsTheMessageAndKeepsTheFocus) {
  edit.SetMaxDate(DateToDateTime(QDate(2026, 12, 31)));
  std::vector<dialogseam::BoxQuestion> boxes;
  // The answerer replies in the user's place, so no real box blocks the run, and it records what
  // was asked.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q);
    return q.DefaultResult();
  });
  edit.Enter();
  Type("15/1/2027");
  EXPECT_EQ(ShownDate(), QDate(2027, 1, 15)) << "typed text follows the value";
  edit.Exit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Date is beyond valid date range");
  EXPECT_EQ(boxes[0].buttonWords.size(), 1);
  EXPECT_TRUE(edit.Focused());
  EXPECT_EQ(focusTakenBack, 1);
  EXPECT_EQ(edit.Text(), "15/1/2027");
  // Corrected, it leaves.
  Type("30/12/2026");
  edit.Exit();
  EXPECT_FALSE(edit.Focused());
  EXPECT_EQ(boxes.size(), 1u);
  // Below MinDate the same.
  edit.SetMinDate(DateToDateTime(QDate(2026, 12, 1)));
  edit.Enter();
  Type("1/11/2026");
  edit.Exit();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(edit.Focused());
}

TEST_F(DateTimeEditTest, LimitsOfSetDateAndTheRange) {
  edit.SetDate(QDate(2026, 6, 15));
  edit.SetMaxDate(DateToDateTime(QDate(2026, 12, 31)));
  try {
    // A date set from code is refused at once with an exception, unlike a typed one, and the old
    // value stays. The message writes the limit in the pinned short date format.
    edit.SetDate(QDate(2027, 1, 1));
    FAIL() << "no error";
  } catch (const EScCalendarError& e) {
    EXPECT_STREQ(e.what(), "Date exceeds maximum of 31/12/2026");
  }
  EXPECT_EQ(ShownDate(), QDate(2026, 6, 15));
  EXPECT_THROW(edit.SetMinDate(DateToDateTime(QDate(2027, 1, 1))), EScCalendarError);
  // A minimum above the date moves the date up to it; a maximum below the
  // minimum is refused.
  edit.SetMinDate(DateToDateTime(QDate(2026, 7, 1)));
  EXPECT_EQ(ShownDate(), QDate(2026, 7, 1));
  EXPECT_EQ(edit.Text(), "1/7/2026");
  try {
    edit.SetMaxDate(DateToDateTime(QDate(2026, 6, 1)));
    FAIL() << "no error";
  } catch (const EScCalendarError& e) {
    EXPECT_STREQ(e.what(), "Date is less than minimum of 1/7/2026");
  }
  edit.SetMaxDate(DateToDateTime(QDate(2026, 7, 10)));
  EXPECT_THROW(edit.SetDate(QDate(2026, 6, 30)), EScCalendarError);
  edit.SetDate(DateToDateTime(QDate(2026, 7, 10)) + 0.75);  // late on the last day is inside
  EXPECT_EQ(ShownDate(), QDate(2026, 7, 10));
}

TEST_F(DateTimeEditTest, TypedDatesAndTheirChangeReports) {
  edit.Enter();
  // The day comes first, so 1/2/2027 is 1 February. Four typings give three reports: the repeated
  // 5/2/2027 changes nothing, and month 25 makes the last text unreadable, which is reported as 0.
  for (const char* text : {"1/2/2027", "5/2/2027", "5/2/2027", "13/25/2024"}) Type(text);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(DateTimeToDate(changes[0]), QDate(2027, 2, 1));
  EXPECT_EQ(DateTimeToDate(changes[1]), QDate(2027, 2, 5));
  EXPECT_EQ(changes[2], 0);
  int invalid = 0;
  edit.OnInvalidDate = [&](QObject*, bool& keepFocused, bool&, double&) {
    ++invalid;
    keepFocused = true;
  };
  edit.Exit();
  EXPECT_EQ(invalid, 1);
  EXPECT_TRUE(edit.Focused());
  EXPECT_EQ(edit.Text(), "") << "kept focused, not kept text: the empty date shows";
  // Switching the type revalidates the text.
  edit.OnInvalidDate = nullptr;
  Type("31/2/2027");
  EXPECT_EQ(edit.DateTime(), 0);
  edit.SetEditType(etTime);
  EXPECT_EQ(edit.EditType(), etTime);
}

TEST_F(DateTimeEditTest, TheClockDropDown) {
  edit.SetEditType(etTime);
  int dropDowns = 0;
  edit.OnDropDown = [&](QObject*) { ++dropDowns; };
  edit.ShowClock = [&] {
    ++clocksShown;
    // 9.75 hours over 24 is 9:45, picked while ShowClock is still running.
    edit.ClockPicked(9.75 / 24);
  };
  Down(Qt::Key_F4);
  EXPECT_EQ(clocksShown, 1);
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(edit.Text(), "09:45");
  // A failing drop-down leaves the edit as it was.
  edit.ShowClock = [] { throw std::runtime_error("no clock"); };
  edit.DropDownClick();
  EXPECT_EQ(edit.Text(), "09:45");
  // Dates open the calendar.
  edit.SetDate(QDate(2026, 3, 4));
  // SetDate alone has made this a date edit again, with no SetEditType call, so the click opens
  // the calendar and not the clock.
  edit.DropDownClick();
  EXPECT_EQ(calendarsShown, 1);
  edit.CalendarPicked(0, true);
  EXPECT_EQ(edit.Text(), "");
}

TEST(FormatDateTimeTextTest, ThroughPinnedSettings) {
  TScLocaleSettings s;
  s.shortDateFormat = "dd.MM.yyyy";
  s.dateSeparator = u'.';
  s.shortTimeFormat = "h:nn ampm";
  s.longTimeFormat = "hh:nn:ss";
  s.timeSeparator = u'h';
  s.timeAMString = "vorm.";
  s.timePMString = "nachm.";
  const QDateTime at(QDate(2027, 3, 4), QTime(21, 5, 9));
  // A colon in the format stands for the time separator, here h, and a slash for the date
  // separator, here a dot; quoted text is copied as it is. m is the month in d/m/yy but minutes
  // after h. ampm takes the settings' strings, am/pm the plain letters.
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"t", "9h05 nachm."},         {"tt", "21h05h09"},   {"ddddd", "04.03.2027"},
      {"c", "04.03.2027 21h05h09"}, {"d/m/yy", "4.3.27"}, {"hh:nn", "21h05"},
      {"h:mm am/pm", "9h05 pm"},    {"'t:'hh", "t:21"},   {"h ampm", "9 nachm."},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTimeText(c.format, at, s), c.text) << c.format;
  // At exact midnight c leaves the time out.
  EXPECT_EQ(FormatDateTimeText("c", QDateTime(QDate(2027, 3, 4), QTime(0, 0)), s), "04.03.2027");
  EXPECT_EQ(FormatDateTimeText("t", QDateTime(QDate(2027, 3, 4), QTime(0, 30)), s), "12h30 vorm.");
}

}  // namespace
}  // namespace vandrel
