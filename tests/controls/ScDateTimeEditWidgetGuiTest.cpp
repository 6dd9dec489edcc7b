/*
 * Runs the date-time edit, its drop-downs and the clock face as real Qt widgets, with events sent
 * to them directly. Key and Mouse deliver synchronously, while focus changes can need an event
 * loop, so WaitFor spins one with a time limit. A drop-down runs its own loop inside the key press
 * that opens it; a zero-delay timer is therefore queued first and acts within that loop, and a
 * guard timer cancels a popup that stays open. The edit cases pin the shared locale settings
 * through their fixture, and message boxes go to a scoped answerer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <vector>

#include "controls/ScDateTimeEditWidget.h"
#include "controls/ScMonthCalendarWidget.h"
#include "controls/ScPopups.h"
#include "controls/ScTimePickerWidget.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"

namespace vandrel {
namespace {

// Goes straight to the target through sendEvent, whatever holds the focus. When the press opens a
// drop-down, this returns only after that has closed, and the release is sent then.
void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  // Qt reports a button as held during its press and while moving but no longer at its release,
  // and a move names no button as its cause. Passing Qt::NoButton with a move makes a plain hover.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Processes events until done holds (bounded).
bool WaitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more after the loop, so a condition met by the last round of events still counts
  // when the time is up.
  return done();
}

// A form with a date-time edit and another control to move the focus to.
class DateTimeForm : public QWidget {
 public:
  DateTimeForm() {
    setGeometry(100, 100, 300, 200);
    Edit = new TScDateTimeEdit(this, "StartTime");
    Edit->setGeometry(10, 10, 100, 21);
    Other = new QLineEdit(this);
    Other->setGeometry(10, 60, 100, 21);
    show();
    // The edit gets the keyboard focus only in an active window, so the form is activated first
    // and the constructor waits for both states before a case goes on.
    QApplication::setActiveWindow(this);
    Edit->setFocus();
    WaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    WaitFor([this] { return Edit->hasFocus(); });
  }
  TScDateTimeEdit* Edit;
  QLineEdit* Other;
};

class DateTimeEditGuiTest : public ::testing::Test {
 protected:
  // Each case builds its form in its own body, after this, so the edits start out with the pinned
  // settings.
  void SetUp() override {
    saved_ = ScLocaleSettings();
    TScLocaleSettings& s = ScLocaleSettings();
    s.shortDateFormat = "d/M/yyyy";
    s.dateSeparator = u'/';
    s.shortTimeFormat = "hh:nn";
    s.timeSeparator = u':';
    s.today = [] { return QDate(2026, 12, 12); };
  }
  void TearDown() override { ScLocaleSettings() = saved_; }

 private:
  TScLocaleSettings saved_;
};

TEST_F(DateTimeEditGuiTest, ADatePastMaxDateKeepsTheFocusWithoutAnExit) {
  DateTimeForm form;
  TScCustomDateTimeEdit& edit = form.Edit->DateTimeEdit();
  edit.SetMaxDate(DateToDateTime(QDate(2026, 12, 31)));
  int exits = 0;
  form.Edit->OnExit = [&](QObject*) { ++exits; };
  std::vector<QString> texts;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    texts.push_back(q.text);
    return q.DefaultResult();
  });
  form.Edit->setText("15/1/2027");
  // Moving the focus sets off the validation. The edit may get the focus back only as events run,
  // hence the wait instead of a direct check.
  form.Other->setFocus();
  ASSERT_TRUE(WaitFor([&] { return form.Edit->hasFocus(); }));
  EXPECT_EQ(texts, std::vector<QString>{"Date is beyond valid date range"});
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(form.Edit->text(), "15/1/2027");
  // Corrected, the focus moves on and the exit is announced.
  form.Edit->setText("31/12/2026");
  form.Other->setFocus();
  ASSERT_TRUE(WaitFor([&] { return form.Other->hasFocus(); }));
  // A late return of the focus would still be queued here; running the events once more shows that
  // none comes.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.Other->hasFocus());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(DateTimeEditGuiTest, AKeptTextSurvivesTheFocusComingBack) {
  DateTimeForm form;
  TScCustomDateTimeEdit& edit = form.Edit->DateTimeEdit();
  int enters = 0;
  form.Edit->OnEnter = [&](QObject*) { ++enters; };
  // Month 25 makes the text unreadable, and the handler keeps it, which brings the focus back as
  // well. That return is no new entry, so OnEnter stays silent.
  edit.OnInvalidDate = [](QObject*, bool&, bool& keepInvalidText, double&) { keepInvalidText = true; };
  form.Edit->setText("13/25/2024");
  form.Other->setFocus();
  ASSERT_TRUE(WaitFor([&] { return form.Edit->hasFocus(); }));
  EXPECT_EQ(form.Edit->text(), "13/25/2024");
  EXPECT_EQ(enters, 0) << "the edit never left";
  // Another window taking the activation is no leaving: no validation.
  edit.SetMaxDate(DateToDateTime(QDate(2026, 12, 31)));
  edit.OnInvalidDate = nullptr;
  // The text is past the limit and no handler is set, so a validation would raise a box; the count
  // of 0 therefore shows that none ran.
  form.Edit->setText("15/1/2027");
  int boxes = 0;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    ++boxes;
    return q.DefaultResult();
  });
  // The events are made by hand with the reason Qt gives when a window loses or gains activation,
  // which is what sets them apart from a move to another control.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(form.Edit, &away);
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(edit.Focused());
  QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(form.Edit, &back);
  EXPECT_EQ(form.Edit->text(), "15/1/2027");
  EXPECT_EQ(enters, 0);
}

TEST_F(DateTimeEditGuiTest, AReadOnlyTimeEditOpensNoClock) {
  DateTimeForm form;
  TScCustomDateTimeEdit& edit = form.Edit->DateTimeEdit();
  edit.SetEditType(etTime);
  edit.SetReadOnly(true);
  // Read-only holds back the user, not the program: a time set from code still shows.
  edit.SetTime(QTime(10, 30));
  bool popupSeen = false;
  QTimer watcher;
  // A popup opened by mistake would run its own loop inside Key and hold up the case. This timer
  // fires in that loop too, notes the popup and closes it, so the case fails instead of hanging.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TScPopup*>(w)) {
        popupSeen = true;
        if (auto* panel = dynamic_cast<TScPopup*>(w)->PopupPanel()) panel->Close();
      }
  });
  watcher.start(5);
  Key(form.Edit, Qt::Key_Plus, "+");
  Key(form.Edit, Qt::Key_Minus, "-");
  Key(form.Edit, Qt::Key_PageUp);
  Key(form.Edit, Qt::Key_PageDown);
  Key(form.Edit, Qt::Key_Up);
  Key(form.Edit, Qt::Key_Down);
  Key(form.Edit, Qt::Key_F4);
  Key(form.Edit, Qt::Key_Down, {}, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_FALSE(popupSeen);
  EXPECT_EQ(form.Edit->text(), "10:30");
}

TEST_F(DateTimeEditGuiTest, TheClockDropDownSetsTheTime) {
  DateTimeForm form;
  TScCustomDateTimeEdit& edit = form.Edit->DateTimeEdit();
  edit.SetEditType(etTime);
  edit.SetTime(QTime(23, 30));
  QFont big = form.Edit->font();
  big.setPixelSize(20);
  form.Edit->setFont(big);
  TScTimePicker* shown = nullptr;
  bool wasPopup = false;
  int fontHeight = 0;
  QTime shownTime;
  // Queued before the key is sent, because Key does not return until the drop-down closes. The
  // loop that the drop-down runs delivers this callback.
  QTimer::singleShot(0, form.Edit, [&] {
    shown = form.Edit->window()->findChild<TScTimePicker*>("Clock");
    // The popup can be a top-level window of its own, outside the edit's window, so the other
    // windows are searched too.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!shown) shown = w->findChild<TScTimePicker*>("Clock");
    if (!shown) return;
    wasPopup = shown->Picker().IsPopup;
    fontHeight = shown->Picker().GetFont().height;
    if (qEnvironmentVariableIsSet("VANDREL_GRAB_POPUP"))
      shown->window()->grab().save(qEnvironmentVariable("VANDREL_GRAB_POPUP"));
    shownTime = shown->Picker().TimeOfDay();
    EXPECT_TRUE(shown->Picker().ShowSetButton());
    Key(shown, Qt::Key_PageUp);
    Key(shown, Qt::Key_Return);  // the Set button
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the drop-down did not close";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* popup = dynamic_cast<TScPopup*>(w)) popup->CancelPopup();
  });
  guard.start(5000);
  Key(form.Edit, Qt::Key_F4);
  // The drop-down is over, so the pointer is only compared with null; the clock's details checked
  // below were copied while it was up.
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(wasPopup);
  // A font sized in pixels is passed on as a negative height: 20 pixels become -20.
  EXPECT_EQ(fontHeight, -20) << "the edit's font size";
  EXPECT_EQ(shownTime, QTime(23, 30));
  EXPECT_EQ(form.Edit->text(), "00:30");
  EXPECT_TRUE(form.Edit->hasFocus());
}

// Runs the drop-down the key opens, with step run inside it (on the drop-
// down's calendar); a late cancel bounds the run.
TScCalendarWidget* DropCalendar(TScDateTimeEdit* edit, const std::function<void(TScCalendarWidget&)>& step) {
  TScCalendarWidget* shown = nullptr;
  // Must be queued before the Key call below, which blocks until the drop-down closes. The first
  // calendar found is kept, and step is skipped when there is none.
  QTimer::singleShot(0, edit, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!shown) shown = w->findChild<TScCalendarWidget*>("Calendar");
    if (shown) step(*shown);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the drop-down did not close";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* popup = dynamic_cast<TScPopup*>(w)) popup->CancelPopup();
  });
  guard.start(5000);
  Key(edit, Qt::Key_Down, {}, Qt::AltModifier);
  return shown;
}

void ClickAt(QWidget* target, QPoint at) {
  Mouse(target, QEvent::MouseMove, Qt::NoButton, at);
  Mouse(target, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

// A point of the calendar's grid that shows the date.
QPoint DayPoint(const TScCalendar& calendar, const QDate& date) {
  // Scans row by row, so the first hit is the top left pixel of the date's cell, and two pixels
  // further in both directions lies inside it. A date the grid does not show gives (-1, -1).
  const Rect days = calendar.AreaRect(caDays);
  for (int y = days.top; y < days.bottom; ++y)
    for (int x = days.left; x < days.right; ++x)
      if (calendar.DateAtPoint(x, y) == date) return QPoint(x + 2, y + 2);
  return QPoint(-1, -1);
}

QPoint Middle(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

TEST_F(DateTimeEditGuiTest, TheCalendarDropDownPicksAndClearsTheDate) {
  DateTimeForm form;
  TScCustomDateTimeEdit& edit = form.Edit->DateTimeEdit();
  edit.SetCaptionTodayBtn("Now");
  edit.SetMaxDate(DateToDateTime(QDate(2027, 6, 30)));
  // An empty date opens on today; a click on a day takes it.
  QDate opened;
  bool popup = false;
  std::string today;
  ASSERT_NE(DropCalendar(form.Edit,
                         [&](TScCalendarWidget& c) {
                           opened = c.Calendar().Date();
                           popup = c.Calendar().IsPopup;
                           today = c.Calendar().TodayCaption();
                           EXPECT_EQ(c.Calendar().MaxDate(), QDate(2027, 6, 30));
                           ClickAt(&c, DayPoint(c.Calendar(), QDate(2026, 12, 20)));
                         }),
            nullptr);
  EXPECT_EQ(opened, QDate(2026, 12, 12));
  EXPECT_TRUE(popup);
  EXPECT_EQ(today, "Now");
  EXPECT_EQ(form.Edit->text(), "20/12/2026");
  // A typed date past the limit opens on the limit.
  form.Edit->setText("15/9/2027");
  DropCalendar(form.Edit, [&](TScCalendarWidget& c) {
    opened = c.Calendar().Date();
    ClickAt(&c, Middle(c.Calendar().AreaRect(caClearButton)));
  });
  EXPECT_EQ(opened, QDate(2027, 6, 30));
  EXPECT_EQ(form.Edit->text(), "") << "the Clear button empties the edit";
  EXPECT_EQ(edit.DateTime(), 0);
  // Cancelled, nothing changes.
  edit.SetDate(QDate(2027, 2, 2));
  DropCalendar(form.Edit, [&](TScCalendarWidget& c) {
    // Moving the calendar's date is not yet a pick. Escape, sent to the edit and not to the
    // calendar, ends the drop-down, and 3 March is dropped.
    c.Calendar().SetDate(QDate(2027, 3, 3));
    Key(form.Edit, Qt::Key_Escape);
  });
  EXPECT_EQ(form.Edit->text(), "2/2/2027");
  EXPECT_TRUE(form.Edit->hasFocus());
}

// The main window's conference start and stop times: read-only time fields
// in the button face colour, no drop button, the start written as Time and
// 0 to reset.
TEST_F(DateTimeEditGuiTest, TheConferenceTimeFieldsOfTheMainWindow) {
  QWidget window;
  window.resize(200, 60);
  auto* start = new TScDateTimeEdit(&window, "StartTimeEdit");
  start->setGeometry(10, 10, 80, 21);
  TScCustomDateTimeEdit& e = start->DateTimeEdit();
  e.SetEditType(etTime);
  e.SetReadOnly(true);
  e.SetDropButtonVisible(false);
  e.SetAlignment(taCenter);
  e.SetColor(clBtnFace);
  e.SetReadOnlyColor(clBtnFace);
  window.show();
  EXPECT_EQ(start->text(), "");
  e.SetTime(QTime(9, 5));
  EXPECT_EQ(start->text(), "09:05");
  EXPECT_EQ(start->textMargins().right(), 2) << "no drop button strip";
  EXPECT_EQ(start->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(e.Color(), clBtnFace);
  e.SetTime(0);
  EXPECT_EQ(start->text(), "00:00");
  start->setEnabled(false);
  EXPECT_FALSE(e.Enabled());
  start->setEnabled(true);
  e.SetTime(QTime(14, 0));
  EXPECT_EQ(start->Get("time").text, "14:00");
  if (qEnvironmentVariableIsSet("VANDREL_GRAB")) window.grab().save(qEnvironmentVariable("VANDREL_GRAB"));
}

TEST(TScTimePickerGuiTest, DraggingWithTheRightButtonAcrossTwelve) {
  QWidget window;
  window.resize(220, 240);
  auto* clock = new TScTimePicker(&window, "Clock");
  clock->move(10, 10);
  window.show();
  TScCustomTimePicker& picker = clock->Picker();
  picker.SetTimeOfDay(QTime(10, 50));
  int changes = 0;
  picker.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, clock);
    ++changes;
  };
  const Point c = picker.CalcLayout().centre;
  const auto at = [&](int dx, int dy) { return QPoint(c.x + dx, c.y + dy); };
  // Each minute is 6 degrees clockwise from twelve, with y growing downwards. (-35, -20) lies at
  // about 299.7 degrees, which rounds to 50; (-4, -40) gives 59, and (8, -40), at about 11.3
  // degrees, gives 2. Passing twelve forwards carries the hour from 10 to 11.
  Mouse(clock, QEvent::MouseButtonPress, Qt::RightButton, at(-35, -20));  // minute 50
  Mouse(clock, QEvent::MouseMove, Qt::RightButton, at(-4, -40));          // 59
  Mouse(clock, QEvent::MouseMove, Qt::RightButton, at(8, -40));           // 2
  Mouse(clock, QEvent::MouseButtonRelease, Qt::RightButton, at(8, -40));
  EXPECT_EQ(picker.TimeOfDay(), QTime(11, 2));
  // The press lands on 50, the minute already set, and reports nothing; the two moves report once
  // each.
  EXPECT_EQ(changes, 2);
  Mouse(clock, QEvent::MouseButtonPress, Qt::RightButton, at(8, -40));
  // Going back over twelve, from 2 to 58, takes the hour back to 10.
  Mouse(clock, QEvent::MouseMove, Qt::RightButton, at(-8, -40));  // 58: back
  Mouse(clock, QEvent::MouseButtonRelease, Qt::RightButton, at(-8, -40));
  EXPECT_EQ(picker.TimeOfDay(), QTime(10, 58));
  EXPECT_GE(clock->width(), picker.NaturalSize().cx);
  // A larger font measures the picker again and widens it.
  const int narrow = clock->width();
  QFont big = clock->font();
  big.setPixelSize(24);
  clock->setFont(big);
  EXPECT_EQ(picker.GetFont().height, -24);
  EXPECT_GT(clock->width(), narrow);
  EXPECT_GE(clock->height(), picker.NaturalSize().cy);
  if (qEnvironmentVariableIsSet("VANDREL_GRAB_CLOCK")) clock->grab().save(qEnvironmentVariable("VANDREL_GRAB_CLOCK"));
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(TScTimePickerGuiTest, TheHowToUseHintFollowsThePointerOverTheFace) {
  // Timers run on this hand-moved clock, so the hint's check comes only with Advance. Both objects
  // are declared before the window and so outlive the widget that uses them.
  ManualClock manual;
  ScSteppedTimers timers(manual);
  QWidget window;
  window.resize(220, 240);
  auto* clock = new TScTimePicker(&window, "Clock");
  clock->move(10, 10);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(WaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  const Point c = clock->Picker().CalcLayout().centre;
  Mouse(clock, QEvent::MouseMove, Qt::NoButton, QPoint(c.x, c.y));
  ASSERT_TRUE(clock->HintShowing());
  // The hint is a top-level window, not a child of the clock, and is found by its object name.
  const auto* hint = qobject_cast<QLabel*>([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HowToUseHint") return w;
    return static_cast<QWidget*>(nullptr);
  }());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), "Left-click to set Hour\nRight-click to set Minute\n    Ctrl key restricts to 5 minutes");
  EXPECT_EQ(hint->pos(), clock->mapToGlobal(QPoint(0, clock->height())));
  // Off the face it goes at once; back on it, it comes back.
  Mouse(clock, QEvent::MouseMove, Qt::NoButton, QPoint(2, clock->height() - 3));
  // The pointer went to 2 pixels from the left and 3 from the bottom, a corner that the round face
  // does not reach.
  EXPECT_FALSE(clock->HintShowing());
  Mouse(clock, QEvent::MouseMove, Qt::NoButton, QPoint(c.x + 5, c.y));
  EXPECT_TRUE(clock->HintShowing());
  // The second's check finds the pointer gone (it never really came).
  timers.Advance(1000);
  EXPECT_FALSE(clock->HintShowing());
  // Without the hint nothing shows.
  clock->Picker().SetShowHowToUseHint(false);
  Mouse(clock, QEvent::MouseMove, Qt::NoButton, QPoint(c.x, c.y));
  EXPECT_FALSE(clock->HintShowing());
}

}  // namespace
}  // namespace vandrel
