/*
 * Tests the date-time picker widget, which pairs a state object with a Qt date-time editor and a
 * drop-down of month calendars. Values flow both ways: what is set on the state shows in the
 * editor, and a time set in the editor or a day accepted in a calendar comes back to the state.
 * DropDown() blocks until its popup closes, so the cases that open it first queue a zero-delay
 * timer that works inside it, and a guard that closes it after five seconds. PrepareDropDown hands
 * over the calendars without blocking, which lets layout and colours be checked directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScMonthCalendarWidget.h"
#include "controls/ScPopups.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// The program's one picker: the time prompt's time field.
TEST(TScDateTimePicker, TimeModeNeverShowsACalendar) {
  QWidget form;
  auto* picker = new TScDateTimePicker(&form, "TimeEdit");
  TScCustomDateTimePicker& state = picker->State();
  state.SetLocaleSettings(test::PinnedLocaleSettings());
  state.SetKind(dtkTime);
  // The 250 milliseconds are not in the displayed format, yet the editor has to keep them.
  state.SetTime(QTime(14, 30, 15, 250));
  EXPECT_EQ(picker->Editor()->displayFormat(), "h:mm:ss");
  EXPECT_EQ(picker->Editor()->time(), QTime(14, 30, 15, 250));
  EXPECT_EQ(picker->Editor()->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  EXPECT_TRUE(picker->PrepareDropDown().empty());
  EXPECT_FALSE(picker->DropDown());
  EXPECT_FALSE(picker->DropDownPanel().IsPopupShowing());
  // A press where a date picker's button would be opens nothing.
  form.show();
  // Eight pixels in from the right edge falls inside the button that a date picker has there.
  const QPointF at(picker->width() - 8, picker->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, picker->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(picker, &press);
  EXPECT_FALSE(picker->DropDownPanel().IsPopupShowing());
  // Typed in the editor: the state's time follows; disabled ("Current")
  // it shows the disabled colour, enabled ("Custom") the normal one.
  picker->Editor()->setTime(QTime(9, 5, 0));
  EXPECT_EQ(state.Time(), QTime(9, 5, 0));
  picker->setEnabled(false);
  EXPECT_EQ(state.Color(), clBtnFace);
  EXPECT_EQ(picker->Editor()->palette().color(QPalette::Base), ToQColor(clBtnFace));
  picker->setEnabled(true);
  EXPECT_EQ(state.Color(), clWindow);
  EXPECT_TRUE(RunAutomationCommand(*picker, "value", {"16:45:00"}).ok);
  // The time comes back with its milliseconds, which the h:mm:ss display does not show.
  EXPECT_EQ(RunAutomationCommand(*picker, "get", {"time"}).text, "16:45:00.000");
}

// A window built in code sets the picker inside its initialisation step.
TEST(TScDateTimePicker, PropertiesSetWhileLoadingTakeEffectAtLoaded) {
  QWidget form;
  auto* picker = new TScDateTimePicker(&form, "TimeEdit");
  // The picker exists before loading starts and its properties are set before Finish, so the
  // checks after it show that nothing set in between was lost.
  ScFormLoading loading(form);
  picker->State().SetKind(dtkTime);
  picker->State().SetFormat("HH:mm");
  picker->State().SetColor(clInfoBk);
  picker->State().SetTime(QTime(7, 30));
  loading.Finish();
  EXPECT_EQ(picker->Editor()->displayFormat(), "HH:mm");
  EXPECT_EQ(picker->Editor()->text(), "07:30");
  EXPECT_EQ(picker->State().Color(), clInfoBk);
  EXPECT_EQ(picker->Editor()->palette().color(QPalette::Base), ToQColor(clInfoBk));
}

TEST(TScDateTimePicker, FormatAndColoursSurviveRecreation) {
  TScDateTimePicker picker(nullptr, "Picker1");
  TScCustomDateTimePicker& state = picker.State();
  state.SetLocaleSettings(test::PinnedLocaleSettings());
  state.SetFormat("dd MMM yyyy");
  state.CalColors().SetTitleBackColor(clRed);
  state.CalColors().SetTrailingTextColor(clSilver);
  // Kept only for comparing addresses, as the next call replaces the editor it points to.
  const QDateTimeEdit* before = picker.Editor();
  state.SetFrameVisible(true);  // the frame makes the control anew
  EXPECT_NE(picker.Editor(), before);
  EXPECT_EQ(picker.Editor()->displayFormat(), "dd MMM yyyy");
  EXPECT_EQ(state.Format(), "dd MMM yyyy");
  EXPECT_EQ(picker.SentCalColor(TScMonthCalColors::kTitleBackColor), clRed);
  EXPECT_EQ(picker.SentCalColor(TScMonthCalColors::kTrailingTextColor), clSilver);
  // The drop-down's calendars wear them.
  const auto calendars = picker.PrepareDropDown();
  ASSERT_EQ(calendars.size(), 1u);
  // The title colour goes to the calendar's buttons, and the trailing text colour to its fill
  // days.
  EXPECT_EQ(calendars[0]->Calendar().ButtonColor(), clRed);
  EXPECT_EQ(calendars[0]->Calendar().CalendarColors().FillDays(), clSilver);
  EXPECT_EQ(calendars[0]->Calendar().CalendarColors().TodaysDateFrame(), clNone);  // no today circle
}

TEST(TScDateTimePicker, TwoByTwoMonthsAndWeekNumbersWidenEachMonth) {
  TScDateTimePicker picker(nullptr, "Picker1");
  TScCustomDateTimePicker& state = picker.State();
  state.SetLocaleSettings(test::PinnedLocaleSettings());
  state.SetDate(QDate(2024, 11, 20));
  state.SetDropColumns(2);
  state.SetDropRows(2);
  auto calendars = picker.PrepareDropDown();
  ASSERT_EQ(calendars.size(), 4u);
  const QRect first = calendars[0]->geometry();
  // The months run row by row, so 1 is to the right of 0, 2 below it and 3 diagonal to it. Columns
  // stand 4 pixels apart, while rows touch.
  EXPECT_EQ(calendars[1]->geometry().left() - first.left(), first.width() + 4);
  EXPECT_EQ(calendars[2]->geometry().top() - first.top(), first.height());
  EXPECT_EQ(calendars[3]->geometry().topLeft(), QPoint(calendars[1]->x(), calendars[2]->y()));
  // Four months on from the picker's, across the year's end.
  EXPECT_EQ(calendars[0]->Calendar().ViewDate(), QDate(2024, 11, 1));
  EXPECT_EQ(calendars[0]->Calendar().Date(), QDate(2024, 11, 20));
  // November 2024 plus three months is February 2025.
  EXPECT_EQ(calendars[3]->Calendar().ViewDate(), QDate(2025, 2, 1));
  // QRect's right() is the last column inside, hence the + 1; the left margin is repeated on the
  // right.
  EXPECT_EQ(picker.DropDownPanel().PopupSize().width(), calendars[1]->geometry().right() + 1 + (first.left() - 0));
  // The arrows of one month move them all.
  calendars[2]->Calendar().SetViewDate(QDate(2025, 6, 1));
  // The third month was put on June 2025. It stands two after the first and one before the last,
  // so those go to April and July.
  EXPECT_EQ(calendars[0]->Calendar().ViewDate(), QDate(2025, 4, 1));
  EXPECT_EQ(calendars[3]->Calendar().ViewDate(), QDate(2025, 7, 1));

  const int plain = first.width() + 4;
  state.SetShowWeekNumbers(true);
  // Prepared again because week numbers change the width of each month; the list is replaced, and
  // the earlier pointers are not used past this point.
  calendars = picker.PrepareDropDown();
  ASSERT_EQ(calendars.size(), 4u);
  const int widened = calendars[1]->x() - calendars[0]->x();
  // The distance between columns is compared, and it grows by exactly the width of this sample
  // text in the calendar's font.
  EXPECT_EQ(widened - plain, MeasureText(calendars[0]->Calendar().GetFont(), " 33   ").cx);
  EXPECT_TRUE(calendars[0]->Calendar().Has(ceWeekNumbers));
  EXPECT_GE(calendars[0]->width(), calendars[0]->Calendar().NaturalSize().cx);
}

TEST(TScDateTimePicker, ADayChosenInTheDropDownSetsTheDate) {
  QWidget form;
  form.setGeometry(100, 100, 300, 100);
  auto* picker = new TScDateTimePicker(&form, "Picker1");
  picker->setGeometry(10, 10, 186, 21);
  picker->State().SetLocaleSettings(test::PinnedLocaleSettings());
  picker->State().SetDate(QDate(2024, 4, 10));
  picker->State().SetFirstDayOfWeek(dowMonday);
  int changes = 0;
  // Attached after the first SetDate, so it counts only what the drop-down causes: moving to 11
  // April and accepting it must make one report, not two.
  picker->State().OnChange = [&](QObject*) { ++changes; };
  test::ShowActive(form);
  bool sawPopup = false;
  QTimer::singleShot(0, picker, [&] {
    sawPopup = picker->DropDownPanel().IsPopupShowing() && picker->State().DroppedDown();
    std::vector<TScCalendarWidget*> calendars;
    for (QWidget* w : picker->DropDownPanel().RunningPopup()->findChildren<QWidget*>())
      if (auto* c = dynamic_cast<TScCalendarWidget*>(w)) calendars.push_back(c);
    // Closing here ends the blocking DropDown(), so a wrong number of calendars fails the checks
    // below instead of hanging the case.
    if (calendars.size() != 1) {
      picker->DropDownPanel().Close();
      return;
    }
    TScCalendar& c = calendars[0]->Calendar();
    c.KeyDown(Qt::Key_Right, Qt::NoModifier);   // 11 April
    c.KeyDown(Qt::Key_Return, Qt::NoModifier);  // accepts
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { picker->DropDownPanel().Close(); });
  guard.start(5000);
  EXPECT_TRUE(picker->DropDown());
  EXPECT_TRUE(sawPopup);
  EXPECT_FALSE(picker->State().DroppedDown());
  EXPECT_EQ(picker->State().Date(), QDate(2024, 4, 11));
  EXPECT_EQ(picker->Editor()->date(), QDate(2024, 4, 11));
  EXPECT_EQ(changes, 1);
}

// The month menu is a window of its own: a press on it must not close the
// drop-down that carries its calendar.
TEST(TScDateTimePicker, TheMonthMenuWorksInsideTheDropDown) {
  QWidget form;
  form.setGeometry(100, 100, 300, 100);
  auto* picker = new TScDateTimePicker(&form, "Picker1");
  picker->setGeometry(10, 10, 186, 21);
  picker->State().SetLocaleSettings(test::PinnedLocaleSettings());
  picker->State().SetDate(QDate(2024, 4, 10));
  test::ShowActive(form);
  bool openAfterPress = false;
  QDate shown;
  QTimer::singleShot(0, picker, [&] {
    TScCalendarWidget* calendar = nullptr;
    for (QWidget* w : picker->DropDownPanel().RunningPopup()->findChildren<QWidget*>())
      if (auto* c = dynamic_cast<TScCalendarWidget*>(w)) calendar = c;
    if (!calendar) {
      picker->DropDownPanel().Close();
      return;
    }
    const Rect month = calendar->Calendar().AreaRect(caMonth);
    const QPointF at(month.left + 20, (month.top + month.bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, calendar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(calendar, &press);
    QMenu& menu = calendar->MonthMenu();
    const QPointF inMenu(5, 5);
    QMouseEvent menuPress(QEvent::MouseButtonPress, inMenu, menu.mapToGlobal(inMenu), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    // The press goes to the menu directly. A drop-down that took it for a press outside itself
    // would close here, and openAfterPress would show that.
    QApplication::sendEvent(&menu, &menuPress);
    openAfterPress = picker->DropDownPanel().IsPopupShowing() && menu.isVisible();
    // Actions count from 0, so 7 is August. Triggering an action from code does not close the
    // menu, so it is hidden by hand.
    menu.actions()[7]->trigger();
    menu.hide();
    shown = calendar->Calendar().ViewDate();
    // The menu moved the view to August but not the chosen date, so Right goes from 10 to 11
    // April.
    calendar->Calendar().KeyDown(Qt::Key_Right, Qt::NoModifier);
    calendar->Calendar().KeyDown(Qt::Key_Return, Qt::NoModifier);  // accepts 11 April
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { picker->DropDownPanel().Close(); });
  guard.start(5000);
  // Still running after the press on the menu: the day is taken.
  EXPECT_TRUE(picker->DropDown());
  EXPECT_TRUE(openAfterPress);
  EXPECT_EQ(shown, QDate(2024, 8, 1));
  EXPECT_EQ(picker->State().Date(), QDate(2024, 4, 11));
}

TEST(TScDateTimePicker, FlatButtonArrowIsGreyWhenDisabled) {
  TScCustomDateTimePicker state;
  state.SetSize(120, 21);
  state.SetFrameVisible(true);
  state.SetFlatButtons(true);
  // A flat button is painted differently under the pointer, so the picker is made hot before the
  // first picture.
  state.MouseEnter();
  const Rect button = state.ButtonRect();
  // The button is 17 wide, so its middle is 8 in from the left, and 21 / 2 - 2 = 8 is a row that
  // meets the arrow's body.
  const int cx = button.left + 17 / 2;
  const int cy = 21 / 2 - 2;  // inside the triangle, above its point
  QImage enabled = test::PaintImage(120, 21, [&](Canvas& c) { state.Paint(c); });
  EXPECT_EQ(test::PixelAt(enabled, cx, cy), clBlack);
  state.SetEnabled(false);
  QImage disabled = test::PaintImage(120, 21, [&](Canvas& c) { state.Paint(c); });
  EXPECT_EQ(test::PixelAt(disabled, cx, cy), ColorToRGB(clBtnShadow));
  // Not hot: the button is the picker's colour.
  state.SetEnabled(true);
  state.MouseLeave();
  QImage cold = test::PaintImage(120, 21, [&](Canvas& c) { state.Paint(c); });
  // The pixel is near the button's corner, where the arrow does not reach and the background
  // shows.
  EXPECT_EQ(test::PixelAt(cold, button.left + 1, button.top + 2), ColorToRGB(clWindow));
}

}  // namespace
}  // namespace vandrel
