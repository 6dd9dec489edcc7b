// The main window during a meeting: the conference's start and stop (times,
// clock, event log, delegate log, the microphone wait), the controls by
// state, the 500 ms tick and the 100 ms timer, over a private database and
// a meeting clock the test steps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "camera/CameraSettingForm.h"
#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "console/TeleconferenceForm.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScStatusPane.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/CentralUnitParameters.h"
#include "engine/TimeTexts.h"
#include "engine/commthrd.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "engine/vclsynch.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/DisplayForm.h"
#include "seating/DisplayLayoutEditor.h"
#include "seating/EditSeatingForm.h"
#include "seating/RollCallDashForm.h"
#include "seating/SaveAttendanceForm.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/SimFrameLog.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// QDateTime without a time zone means local time, so the result reads as the same wall clock time
// on whatever zone the machine runs. Milliseconds since the epoch carry it over to the system
// clock's type.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int h, int m, int s = 0) {
  const QDateTime t(QDate(year, month, day), QTime(h, m, s));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// Drives a meeting through the real main window. Start and Stop call the conference row's own
// handlers, the two answerers at the end of the class reply to the forms and boxes these open, and
// the members between them hold the scripted answers and what was asked. A test sets the answers
// first and then calls Start or Stop, since the question is answered inside that call.
class MainFormConferenceTest : public test::WindowTest {
 protected:
  MainFormConferenceTest() : WindowTest("meeting") {}
  // The base comes first, as the home folder and the settings used below are its work. The
  // settings are written here, before a test calls Open, so the window finds them when it is made.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    // The conference's events go to a log file of the test's own.
    SettingsStore& registry = OpenedSettingsRegistry();
    // EventLines reads the file these four settings ask for. The folder is made here too, below
    // the test's own home, so runs do not mix their lines.
    registry.WriteInteger("LoggingEnabled", 1);
    registry.WriteInteger("ConferenceLoggingEnabled", 1);
    registry.WriteInteger("ConferenceLoggingToFile", 1);
    registry.WriteString("LoggingToFilePath", (home_ / "log").string());
    std::filesystem::create_directories(home_ / "log");
    CloseAllowed = CloseSilently = false;
  }
  // The two close flags are globals and some tests set them. They are cleared before the base
  // tears down, so a test that ended early does not pass its permission to close on to the next
  // one.
  void TearDown() override {
    CloseAllowed = CloseSilently = false;
    WindowTest::TearDown();
  }

  // The window and its windows, on the meeting clock.
  void Open() {
    // The conference row belongs to the window, so the clock can only be handed over once the
    // window exists. It must be there before the first Start, or the start time would come from
    // the machine's clock and not from 23:50.
    OpenWindow();
    form_->Conference().SetMeetingClock(clock_);
    ASSERT_NE(DM1, nullptr);
  }
  // Replaces one of the row's hooks, the others kept as connected.
  template <typename Hook, typename Call>
  void SetHook(Hook ConferenceRow::MeetingHooks::*hook, Call call) {
    // The hooks are connected as one set. The set is copied, the one member picked by the pointer
    // is replaced, and the whole is connected again; connecting a set with only the new hook would
    // drop the others. Two calls for different hooks therefore add up, and a second call for the
    // same hook replaces the first.
    ConferenceRow::MeetingHooks hooks = form_->Conference().Hooks();
    hooks.*hook = std::move(call);
    form_->Conference().ConnectHooks(std::move(hooks));
  }
  // One text per line, for the message of a failed expectation that no box was shown.
  std::string Boxes() const {
    std::string all;
    for (const QString& b : boxes_) all += b.toStdString() + "\n";
    return all;
  }

  // The key is not set here but read back from the row after Post, so the tests use the returned
  // value and never assume a number.
  std::int32_t AddDelegate(const char* first, const char* last) {
    Table& t = DM1->DelegateTable;
    t.Append();
    t.SetFieldValue("FirstName", QString(first));
    t.SetFieldValue("LastName", QString(last));
    t.Post();
    return t.FieldByName("DelegateID").toInt();
  }
  // The seat is stored with its number and preset first, and the unit and delegate follow as an
  // edit of the stored row. The camera preset equals the seat number, which the camera test relies
  // on. A delegate of 0 leaves the field unset, which makes a seat without a delegate.
  void AddSeat(int number, int unit, std::int32_t delegate) {
    Table& t = DM1->SeatingTable;
    t.Append();
    t.SetFieldValue("SeatNumber", number);
    t.SetFieldValue("CameraPreset", number);
    t.Post();
    t.Edit();
    t.SetFieldValue("DelegateUnitID", unit);
    if (delegate) t.SetFieldValue("DelegateID", delegate);
    t.Post();
  }
  // Reads the database file itself, not the program's open table, so it shows what was really
  // written. Columns are joined by a bar and rows end with a newline, as in "1|1|Arrived|"
  // followed by the time; an empty log gives an empty string. The order by entry keeps arrivals
  // ahead of the departures written later.
  std::string DelegateLog() const {
    return test::Sqlite(form_->Folders()->DatabaseFolder / "DelegateLog.DB",
                        "SELECT DelegateID, SeatNumber, EventType, EventTime FROM DelegateLog ORDER BY LogEntryID");
  }
  // The event log's lines so far, their codes and texts ("1 Conference started").
  std::vector<std::string> EventLines() const {
    // Lines may still wait in the logger, so they are flushed before the file is opened; otherwise
    // the last event could be absent.
    EXPECT_TRUE(EventLogger->Flush());
    std::vector<std::string> lines;
    std::ifstream in(EventLogger->CurrentLogFile());
    for (std::string line; std::getline(in, line);) {
      std::stringstream fields(line);
      std::string code, when, kind, text;
      std::getline(fields, code, ',');
      std::getline(fields, when, ',');
      std::getline(fields, kind, ',');
      // The text is read up to the carriage return and not to a comma, so a comma inside it
      // survives. A line "1,time,Normal,Conference started" becomes "1 Normal Conference started":
      // the time is parsed only to step over it, as it would differ from run to run.
      std::getline(fields, text, '\r');
      lines.push_back(code + " " + kind + " " + text);
    }
    return lines;
  }
  // Calls the click handler directly, so the button's enabled state does not matter here. A test
  // that needs the button to refuse a click has to use the button's Click instead.
  void Start() { form_->Conference().StartConferenceButtonClick(nullptr); }
  void Stop() { form_->Conference().StopConferenceButtonClick(nullptr); }
  // n ticks of the 100 ms timer, the meeting clock going with them.
  void Timer(int ticks) {
    // The clock moves before the tick, so the handler sees the time at which it would have been
    // called. Timer(10) is one second of meeting time. The form's own timer can call the same
    // handler while events are processed, so tests that count ticks switch it off first.
    for (int i = 0; i < ticks; ++i) {
      clock_.Advance(100ms);
      form_->MainFormTimerTimer(nullptr);
    }
  }
  QString Panel(int i) const { return QString::fromStdString(form_->ConferenceStatusPanel[i]->Pane().Caption()); }

  // Ten minutes before midnight, so that a short meeting already crosses into the next day. The
  // clock stands still until a test advances it; real time does not move it.
  ManualClock clock_{0, LocalTime(2026, 12, 12, 23, 50, 0)};
  // The operator's answer to the time question: his own time, the time now
  // (nullopt) or Cancel.
  std::optional<QTime> ownTime_;
  // Cancel is given after the form was filled in, so a cancelled question may still carry an own
  // time, which the program must then ignore.
  bool cancelTime_ = false;
  int timeQuestions_ = 0;
  QStringList questions_;
  std::function<void(QWidget&)> onAttendanceList_;
  // Answers forms without showing them. For the time question it calls FormShow itself, because
  // the form is never really shown, then picks the own time and runs the radio button's handler
  // before the time is typed in. The attendance form first runs the test's callback, which is how
  // a test looks at the tables in the middle of a stop. Other forms get Cancel. It is declared
  // after the members it uses, so it is destroyed before them.
  dialogseam::ScopedFormAnswerer forms_{[this](QWidget& form) -> std::optional<int> {
    if (auto* prompt = dynamic_cast<TDialogPromptTimeForm*>(&form)) {
      ++timeQuestions_;
      questions_ << prompt->MessageLabel->Caption();
      prompt->FormShow(nullptr);
      if (ownTime_) {
        prompt->SelectCustomRadioButton->SetChecked(true);
        prompt->SelectCurrentRadioButtonClick(nullptr);
        prompt->TimeEdit->State().SetTime(*ownTime_);
      }
      return cancelTime_ ? kModalCancel : kModalOk;
    }
    if (dynamic_cast<TSaveAttendanceForm*>(&form) && onAttendanceList_) onAttendanceList_(form);
    return kModalCancel;
  }};
  std::vector<QString> boxes_;
  // -1 gives each box its own default result; a value of 0 or more is returned as the answer to
  // every box until the test changes it.
  int answer_ = -1;
  dialogseam::ScopedAnswerer boxAnswers_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    return answer_ >= 0 ? answer_ : q.DefaultResult();
  }};
};

// Two meetings in one window. The second shows that the reset after the first leaves nothing
// behind that would spoil its times, and both must appear in the event log with their start and
// stop.
TEST_F(MainFormConferenceTest, StartAndStopWriteTheirTimesEventsAndStatus) {
  Open();
  EXPECT_EQ(Panel(3), "Ready to start");
  Start();
  EXPECT_EQ(questions_, QStringList{"Start conference?"});
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  EXPECT_EQ(form_->Conference().StartTime(), QTime(23, 50, 0));
  EXPECT_TRUE(form_->Conference().StartTimeEdit->isEnabled());
  EXPECT_EQ(form_->Conference().StartTimeEdit->text(), timetexts::TimeText(QTime(23, 50, 0)));
  EXPECT_TRUE(form_->Conference().ConferenceTimeScEdit->isEnabled());
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:00");
  EXPECT_EQ(Panel(3), "Conference started");

  // The clock has not moved since the start, so the stop time has to come from the operator's
  // answer. From 23:50:00 to 00:20:29 the stop rounds down to 00:20, and across midnight that is
  // 30 minutes.
  ownTime_ = QTime(0, 20, 29);
  Stop();
  EXPECT_EQ(questions_.back(), "Stop conference?");
  EXPECT_EQ(form_->Conference().StopTime(), QTime(0, 20, 29));
  EXPECT_EQ(form_->Conference().ConferenceMinutes(), 30);
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_EQ(Panel(3), "Ready to start");
  // The reset leaves the times at zero and the clock at "00:00", all off.
  EXPECT_FALSE(form_->Conference().StartTimeEdit->isEnabled());
  EXPECT_FALSE(form_->Conference().StopTimeEdit->isEnabled());
  EXPECT_FALSE(form_->Conference().ConferenceTimeScEdit->isEnabled());
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:00");

  // 30 seconds more count as a whole minute.
  ownTime_.reset();
  // With no own time the start takes the clock's 23:50:00 again. The stop at 00:20:30 then rounds
  // up to 00:21, which gives 31 minutes.
  Start();
  ownTime_ = QTime(0, 20, 30);
  Stop();
  EXPECT_EQ(form_->Conference().ConferenceMinutes(), 31);

  EXPECT_EQ(EventLines(), (std::vector<std::string>{"1 Normal Conference started", "2 Normal Conference stopped",
                                                    "1 Normal Conference started", "2 Normal Conference stopped"}));
}

// Cancel is tried at both questions. A refused start must leave the conference not started and a
// refused stop must leave it running, and neither may write an event: the log holds only the start
// that was accepted.
TEST_F(MainFormConferenceTest, ACancelledTimeQuestionChangesNothing) {
  Open();
  cancelTime_ = true;
  Start();
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_FALSE(form_->Conference().StartTimeEdit->isEnabled());
  cancelTime_ = false;
  Start();
  cancelTime_ = true;
  Stop();
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  EXPECT_FALSE(form_->Conference().StopTimeEdit->isEnabled());
  EXPECT_EQ(EventLines(), std::vector<std::string>{"1 Normal Conference started"});
}

// The start takes the clock's 23:50:00. Each expected text is the time passed since then, cut to
// whole minutes, but it changes only when a step is due, so the test tells the clock's value apart
// from the moment it is shown.
TEST_F(MainFormConferenceTest, TheConferenceClockRunsAcrossMidnightAndPastADay) {
  Open();
  form_->MainFormTimer->SetEnabled(false);  // the test steps it
  Start();
  // The first step comes 6 seconds after the start, then every 15 seconds.
  Timer(59);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:00");
  // 5.9 seconds have passed and one tick of 0.1 is to come, so the first step, the 60th tick, sees
  // 30 minutes and 36 seconds and shows "00:30".
  clock_.Advance(std::chrono::minutes(30) + 30s);  // 00:20:36 the next day
  Timer(1);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:30");
  // The step has just reloaded its countdown: 150 ticks of 100 ms are the 15 seconds to the next
  // one.
  EXPECT_EQ(form_->Conference().ClockTicksLeft(), 150);
  // The jump takes the elapsed time from 30:36 to 31:01, so the minute has already changed. The
  // text must still wait: after 149 more ticks it reads "00:30", and the 150th shows "00:31" at
  // 31:16.
  clock_.Advance(25s);
  Timer(149);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:30") << "no step between the 15-second marks";
  Timer(1);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:31");
  // 31:16 plus 25 hours and 29 minutes plus the 15 seconds of ticks is 26 hours and 31 seconds.
  // The hours go on past 24 instead of starting again at 02.
  clock_.Advance(std::chrono::hours(25) + std::chrono::minutes(29));
  Timer(150);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "26:00");
  // After the stop the clock keeps the reset's "00:00".
  Stop();
  // 30 seconds are two full intervals, so a clock still running after the stop would have stepped
  // and overwritten the reset's text.
  Timer(300);
  EXPECT_EQ(form_->Conference().ConferenceTimeScEdit->text(), "00:00");
}

// The four seats cover the cases: Anna and Eva are present, Carl has a seat but is absent, and
// seat 4 has no delegate. Only the first two may get rows at the start and again at the stop.
TEST_F(MainFormConferenceTest, ArrivalAndDepartureRowsAreWrittenOnlyForPresentSeats) {
  Open();
  const std::int32_t anna = AddDelegate("Anna", "Berg");
  const std::int32_t carl = AddDelegate("Carl", "Dahl");
  const std::int32_t eva = AddDelegate("Eva", "Falk");
  AddSeat(1, 1001, anna);
  AddSeat(2, 1002, carl);
  AddSeat(3, 1003, eva);
  AddSeat(4, 1004, 0);
  ASSERT_TRUE(DM1->SetDelegatePresent(anna, DM1->PresentYesText));
  ASSERT_TRUE(DM1->SetDelegatePresent(eva, DM1->PresentYesText));
  // The presence was changed through the delegates, so the seating table is read again before the
  // start uses it.
  DM1->SeatingTable.Refresh();

  ownTime_ = QTime(9, 0, 0);
  Start();
  const std::string a = std::to_string(anna), e = std::to_string(eva);
  // Taken from the edit while the conference runs, because the reset at the stop sets the time
  // back to zero. The log must hold the same text as the edit shows.
  const QString nine = form_->Conference().StartTimeEdit->text();
  EXPECT_EQ(DelegateLog(),
            a + "|1|Arrived|" + nine.toStdString() + "\n" + e + "|3|Arrived|" + nine.toStdString() + "\n");

  // While the attendance list is offered the log holds both and the
  // delegate table only those who attended, by last name.
  std::string logAtList;
  int attendingShown = -1;
  std::string indexAtList;
  // Runs inside Stop, while the attendance form waits for its answer. It only takes copies; the
  // checks follow after the stop, when the tables themselves have been reset.
  onAttendanceList_ = [&](QWidget&) {
    logAtList = DelegateLog();
    attendingShown = DM1->DelegateTable.RecordCount();
    indexAtList = DM1->DelegateTable.IndexName();
  };
  ownTime_ = QTime(11, 30, 0);
  Stop();
  const std::string half = timetexts::TimeText(QTime(11, 30, 0)).toStdString();
  EXPECT_EQ(logAtList, a + "|1|Arrived|" + nine.toStdString() + "\n" + e + "|3|Arrived|" + nine.toStdString() + "\n" +
                           a + "|1|Departed|" + half + "\n" + e + "|3|Departed|" + half + "\n");
  // Two of the three delegates: Carl, who never attended, is filtered out while the list is
  // offered.
  EXPECT_EQ(attendingShown, 2);
  EXPECT_EQ(indexAtList, "byLastName");
  // Afterwards the delegate table is as it was and the log is empty again.
  EXPECT_EQ(DM1->DelegateTable.RecordCount(), 3);
  EXPECT_FALSE(DM1->AttendedOnlyFilter);
  EXPECT_EQ(DelegateLog(), "");
  // The stop marks those who attended in VoteResultSeatNumber. A mark left behind would count the
  // delegate as attending at a later meeting, so none may remain.
  EXPECT_EQ(test::Sqlite(form_->Folders()->DatabaseFolder / "Delegate.DB",
                         "SELECT count(*) FROM Delegate WHERE VoteResultSeatNumber IS NOT NULL"),
            "0\n");
}

// The disk fills while the attendance list is offered: the marks cannot be
// cleared. The stop tells it as an error the window shows (the program goes
// on), and the delegate table has its order and all its rows back; once the
// disk has room the next stop clears the marks.
TEST_F(MainFormConferenceTest, AStopWhoseAttendanceMarksCannotBeClearedGivesTheDelegateTableBack) {
  Open();
  const std::int32_t anna = AddDelegate("Anna", "Berg");
  const std::int32_t carl = AddDelegate("Carl", "Dahl");
  AddSeat(1, 1001, anna);
  AddSeat(2, 1002, carl);
  ASSERT_TRUE(DM1->SetDelegatePresent(anna, DM1->PresentYesText));
  DM1->SeatingTable.Refresh();
  // The attendance list sorts by last name. Starting from another index makes it visible whether
  // the stop gave the old order back or merely left its own.
  DM1->DelegateTable.SetIndexName("byFirstName");
  const bool filtered = DM1->DelegateTable.Filtered();
  const std::string marked = "SELECT count(*) FROM Delegate WHERE VoteResultSeatNumber IS NOT NULL";
  const std::filesystem::path delegates = form_->Folders()->DatabaseFolder / "Delegate.DB";

  // The vote mode button is only given at the start when the central unit answers. The assertion
  // after Start makes sure it was really on, so finding it off later means the stop took it away.
  form_->CentralUnitStatus = CU_QUERY_OK;
  bool voteModeButton = false;
  SetHook(&ConferenceRow::MeetingHooks::EnableStartVoteMode, [&](bool on) { voteModeButton = on; });
  ownTime_ = QTime(9, 0, 0);
  Start();
  ASSERT_TRUE(voteModeButton);
  std::string markedAtList;
  // Stop and vote mode's Start while the stop runs, and after it failed.
  std::vector<bool> duringTheStop;
  // Reads both buttons at the time it is called, so the same look serves during the stop and after
  // its failure.
  auto stopAndVoteMode = [&] {
    return std::vector<bool>{form_->Conference().StopConferenceButton->isEnabled(), voteModeButton};
  };
  // The fault is switched on only here, after the marks were written and before they are cleared,
  // so the marking succeeds and the clearing fails. The test is on names that begin with
  // "Delegate.", which takes in the table's file and files beside it with the same stem but not
  // DelegateLog, so the log can still be written.
  onAttendanceList_ = [&](QWidget&) {
    duringTheStop = stopAndVoteMode();
    markedAtList = test::Sqlite(delegates, marked);
    SetFileFaultHook([](const std::filesystem::path& target) {
      return target.filename().string().rfind("Delegate.", 0) == 0 ? FileFault::DiskFull : FileFault::None;
    });
  };
  ownTime_ = QTime(10, 0, 0);
  // Start and Stop call the handler without the event loop between, so the exception arrives here
  // rather than in the window's own error display.
  EXPECT_THROW(Stop(), DatabaseError);
  // The fault hook is global. It goes before the checks, and before the second stop, which must be
  // able to write.
  SetFileFaultHook({});
  EXPECT_EQ(duringTheStop, (std::vector<bool>{false, false}));
  // The failed stop leaves the conference stopping, and gives back Stop alone.
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kStopping);
  // Stop comes back so the operator can try again from the stopping state. Vote mode must stay
  // off, because the conference is no longer running.
  EXPECT_EQ(stopAndVoteMode(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(form_->Conference().StartConferenceButton->isEnabled());
  EXPECT_EQ(markedAtList, "1\n");
  // The progress window has to be gone although the exception left the stop halfway; one left open
  // would stay in front of a program that goes on.
  EXPECT_EQ(ProgressBarForm, nullptr);
  EXPECT_FALSE(DM1->AttendedOnlyFilter);
  EXPECT_EQ(DM1->DelegateTable.Filtered(), filtered);
  EXPECT_EQ(DM1->DelegateTable.IndexName(), "byFirstName");
  EXPECT_EQ(DM1->DelegateTable.RecordCount(), 2);
  EXPECT_EQ(test::Sqlite(delegates, marked), "1\n") << "the refused clear wrote nothing";

  // The callback would switch the disk fault on again, so it is removed. The second stop then
  // starts from the stopping state, finishes the clearing and ends at not started.
  onAttendanceList_ = nullptr;
  Stop();
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_EQ(test::Sqlite(delegates, marked), "0\n");
  EXPECT_EQ(DM1->DelegateTable.IndexName(), "byFirstName");
}

// The hooks are replaced by ones that record their calls. With an empty agenda both the start and
// the stop clear the matter; with entries the start makes one current and the stop clears it.
TEST_F(MainFormConferenceTest, AnEmptyAgendaClearsTheCurrentMatterAndAFilledOneMakesItsFirst) {
  Open();
  std::vector<std::string> calls;
  // The hook takes no argument, so it notes the agenda row the table stands on at the call.
  // "Minutes" is appended last, and so "make Budget" shows that the start went to the first row
  // beforehand.
  SetHook(&ConferenceRow::MeetingHooks::MakeCurrentMatter,
          [&] { calls.push_back("make " + DM1->AgendaTable.FieldByName("Matter").toString().toStdString()); });
  SetHook(&ConferenceRow::MeetingHooks::ClearCurrentMatter, [&] { calls.push_back("clear"); });
  Start();
  Stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"clear", "clear"}));

  for (const char* matter : {"Budget", "Minutes"}) {
    DM1->AgendaTable.Append();
    DM1->AgendaTable.SetFieldValue("Matter", QString(matter));
    DM1->AgendaTable.Post();
  }
  calls.clear();
  Start();
  Stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"make Budget", "clear"}));
}

// Compares a whole row of controls at three moments: idle, running and idle again. The vote mode
// button is reached through a hook, so the last value passed to the hook stands in for its state.
TEST_F(MainFormConferenceTest, ControlsFollowTheConferenceState) {
  Open();
  form_->CentralUnitStatus = CU_QUERY_OK;
  bool voteModeButton = false;
  SetHook(&ConferenceRow::MeetingHooks::EnableStartVoteMode, [&](bool on) { voteModeButton = on; });
  // The order of this list is the order of the expected values below: Start, Stop, the roll-call
  // menu and button, vote mode, then the display, camera, database and unit test menus.
  auto controls = [&] {
    return std::vector<bool>{form_->Conference().StartConferenceButton->isEnabled(),
                             form_->Conference().StopConferenceButton->isEnabled(),
                             form_->ControlRollCallMenu->Enabled(),
                             form_->ShowRollCallButton->isEnabled(),
                             voteModeButton,
                             form_->ConfigureMainDisplayMenu->Enabled(),
                             form_->CameraSettingsMenu->Enabled(),
                             form_->ManageDatabaseMenu->Enabled(),
                             form_->TestDelegateUnitsMenu->Enabled()};
  };
  // The central unit's status and the hook were set after the window had opened, so the controls
  // are worked out again before the first comparison.
  form_->Conference().ApplyConferenceControls();
  // No seats yet: nothing to test.
  EXPECT_EQ(controls(), (std::vector<bool>{true, false, true, true, false, true, true, true, false}));
  // The unit test menu depends on the seats in DM3's work table, not on the seating table. The
  // table is therefore rebuilt from the new seat and the menu updated; without the rebuild it
  // would stay off.
  AddSeat(1, 1001, AddDelegate("Anna", "Berg"));
  DM3->RebuildSeatInformation();
  ASSERT_GT(DM3->SeatInfoWorkTable.RecordCount(), 0);
  form_->Conference().UpdateTestDelegateUnitsMenu();
  EXPECT_TRUE(form_->TestDelegateUnitsMenu->Enabled());
  Start();
  EXPECT_EQ(controls(), (std::vector<bool>{false, true, false, false, true, false, false, false, false}));
  Stop();
  EXPECT_EQ(controls(), (std::vector<bool>{true, false, true, true, false, true, true, true, true}));
}

// Goes through the three ways a stop in vote mode can end early: No at the box, Yes and then
// Cancel at the time, and Yes with vote mode refusing to end. The conference must still run after
// each.
TEST_F(MainFormConferenceTest, AStopInVoteModeAsksFirstAndNoChangesNothing) {
  Open();
  Start();
  int leftVoteMode = 0;
  // Stands in for the real leaving of vote mode: it counts the call and turns the mode off, which
  // the stop looks at before it goes on.
  SetHook(&ConferenceRow::MeetingHooks::StopVoteMode, [&] {
    ++leftVoteMode;
    form_->Status().SetVoteModeActive(false);
  });
  form_->Status().SetVoteModeActive(true);
  // The start has already asked for its time, so later counts are compared with this number
  // instead of zero.
  const int asked = timeQuestions_;
  answer_ = kModalNo;
  Stop();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_.back(), "System is in vote mode, exit Vandrel Control anyway?");
  EXPECT_EQ(leftVoteMode, 0);
  EXPECT_EQ(timeQuestions_, asked);
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);

  // Yes leaves vote mode, then asks for the time; a cancel there keeps the
  // conference running with vote mode left.
  answer_ = kModalYes;
  cancelTime_ = true;
  Stop();
  EXPECT_EQ(leftVoteMode, 1);
  EXPECT_EQ(timeQuestions_, asked + 1);
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  EXPECT_FALSE(form_->Status().VoteModeActive());

  // Yes, and then vote mode stays (the operator kept a result neither
  // printed nor stored): the stop ends there, asking for no time.
  SetHook(&ConferenceRow::MeetingHooks::StopVoteMode, [&] { ++leftVoteMode; });
  form_->Status().SetVoteModeActive(true);
  cancelTime_ = false;
  Stop();
  EXPECT_EQ(leftVoteMode, 2);
  EXPECT_EQ(timeQuestions_, asked + 1) << "the stop went on to its time with vote mode kept";
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  EXPECT_TRUE(form_->Status().VoteModeActive());
}

// Each look at the microphones moves the meeting clock 100 ms, so the five seconds pass without
// real waiting. 50 looks of 100 ms are the 5000 counted, and the stop must complete although the
// microphone never went off.
TEST_F(MainFormConferenceTest, TheMicrophoneWaitEndsAfterFiveSecondsOfTheMeetingClock) {
  Open();
  form_->MainFormTimer->SetEnabled(false);  // only the meeting clock moves
  Start();
  // Only the difference of two tick counts is used, and the unsigned subtraction stays right even
  // if the count wraps around.
  const std::uint32_t before = clock_.TickCount();
  int asked = 0;
  // A microphone that never goes off; the meeting clock moves as time would.
  SetHook(&ConferenceRow::MeetingHooks::MicrophonesOn, [&] {
    ++asked;
    clock_.Advance(100ms);
    return true;
  });
  Stop();
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_EQ(clock_.TickCount() - before, 5000u);
  // Fifty looks, one per 100 ms of the meeting's clock: the clock ended the
  // wait, not the wall's bound behind it.
  EXPECT_EQ(asked, 50);
  // The wait's own counter must be back at zero, so the next stop begins with a full wait.
  EXPECT_EQ(form_->Conference().ChannelOffWaitTicks(), 0);
}

// The microphone wait has to keep processing events, because the engine's news that a microphone
// went off arrives as a queued call on this same thread. A wait that only slept would never see it
// and would run to its bound each time.
TEST_F(MainFormConferenceTest, TheEnginesQueuedCallsArriveDuringTheMicrophoneWaitAndAfterIt) {
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  Open();
  Start();
  // The last microphone goes off as a queued call of the engine: the wait
  // ends with it, well before its bound.
  struct Receiver {
    // Plays the part of a window that hears the microphone go off. The hook below reads its flag,
    // so only the delivery of the queued call can end the first wait early.
    bool on = true;
    int calls = 0;
    void Off(std::int32_t, std::int32_t) {
      on = false;
      ++calls;
    }
  } receiver;
  // Here a look moves the clock by only 1 ms. It would take 5000 looks to reach the bound, which
  // leaves the queued call room to arrive first.
  SetHook(&ConferenceRow::MeetingHooks::MicrophonesOn, [&] {
    clock_.Advance(1ms);
    return receiver.on;
  });
  // Queued before the stop, so nothing has delivered it yet when the wait begins. The receiver has
  // to live until the call has arrived, as the queue holds its address.
  ASSERT_TRUE(rig.Calls().QueueUICall<&Receiver::Off>(0, 0, &receiver));
  const std::uint32_t before = clock_.TickCount();
  Stop();
  EXPECT_EQ(receiver.calls, 1);
  EXPECT_LT(clock_.TickCount() - before, 5000u);
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);

  // A stop that waited its full bound leaves the queue delivering.
  Start();
  receiver.on = true;
  // This hook ignores the receiver's flag and moves 100 ms a look, so the second stop runs into
  // its bound. The call queued afterwards shows that the timeout did not leave the queue blocked.
  SetHook(&ConferenceRow::MeetingHooks::MicrophonesOn, [&] {
    clock_.Advance(100ms);
    return true;
  });
  Stop();
  ASSERT_TRUE(rig.Calls().QueueUICall<&Receiver::Off>(0, 0, &receiver));
  EXPECT_EQ(WaitProcessingEvents([&] { return receiver.calls == 2; }, nullptr, 5s), WaitResult::Done);
}

// Calls the 500 ms tick by hand, so every count below depends on the number of calls and not on
// real time.
TEST_F(MainFormConferenceTest, TheTickAsksForVoteProgressAndTimesTheUnitTestOnceASecond) {
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  Open();
  form_->AttachEngine(&rig.Engine());
  rig.Engine().VoteProgressWanted = false;
  form_->HandlePeriodicTick();
  EXPECT_FALSE(rig.Engine().VoteProgressWanted.load()) << "not in vote mode";
  int blinks = 0;
  SetHook(&ConferenceRow::MeetingHooks::BlinkVoteSeatPicture, [&] { ++blinks; });
  form_->Status().SetVoteModeActive(true);
  for (int i = 0; i < 3; ++i) {
    // The flag is cleared in each round, so every tick has to set it anew; a flag left from the
    // tick before would hide a missing request.
    rig.Engine().VoteProgressWanted = false;
    form_->HandlePeriodicTick();
    EXPECT_TRUE(rig.Engine().VoteProgressWanted.load());
  }
  EXPECT_EQ(blinks, 3);
  form_->Status().SetVoteModeActive(false);

  // The unit test's try counts down once a second: every second tick.
  {
    // The tick finds this window without being given it. The braces end its life before the last
    // tick of the test, which then has to cope with there being none.
    TDelegateUnitTestForm test(form_.get(), form_->Seating(), form_->RunTimeTables());
    test.TestState = TDelegateUnitTestForm::kRunning;
    // Six ticks of 500 ms are three seconds, so a try that starts at 10 stands at 7. Once stopped,
    // six more ticks leave it there.
    test.TryCountdown = 10;
    for (int i = 0; i < 6; ++i) form_->HandlePeriodicTick();
    EXPECT_EQ(test.TryCountdown, 7);
    test.TestState = TDelegateUnitTestForm::kStopped;
    for (int i = 0; i < 6; ++i) form_->HandlePeriodicTick();
    EXPECT_EQ(test.TryCountdown, 7);
  }
  form_->HandlePeriodicTick();  // the window gone: nothing to call
  // The window outlives this function while the rig is a local of it, so the engine is detached
  // before the rig goes.
  form_->AttachEngine(nullptr);
}

// Ten ticks of 100 ms are one blink. The images go 26, 24 and 26 again, and the blinking is
// switched off while 26 is shown, so the next change has to be the one back to 24. Thirty ticks
// more show that it stays there, and the countdown rests at -1.
TEST_F(MainFormConferenceTest, TheBatteryTabBlinksOnTheTimerAndEndsOnItsNormalImage) {
  Open();
  form_->MainFormTimer->SetEnabled(false);
  TScTabSheet& tab = form_->DelegateBatteryTabSheet->State();
  const int normal = tab.ImageIndex();
  form_->Battery().SetBatteryTabBlinking(true);
  Timer(10);
  EXPECT_EQ(tab.ImageIndex(), 26);
  Timer(10);
  EXPECT_EQ(tab.ImageIndex(), 24);
  Timer(10);
  form_->Battery().SetBatteryTabBlinking(false);
  Timer(10);
  EXPECT_EQ(tab.ImageIndex(), 24);
  Timer(30);
  EXPECT_EQ(tab.ImageIndex(), 24);
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(), -1);
  (void)normal;
}

// Both windows were open according to the settings, which are stored before Open because the
// program reads them while it starts.
TEST_F(MainFormConferenceTest, TheStatusWindowReopensAsItWasLeft) {
  OpenedSettingsRegistry().WriteInteger("StatusFormShown", 1);
  OpenedSettingsRegistry().WriteInteger("Registry_TeleconferenceFormShown", 1);
  Open();
  ProgramWindow* status = windows_->Find("StatusBox");
  ASSERT_NE(status, nullptr);
  // They open once the main window is shown, to come up in front of it.
  EXPECT_FALSE(status->Shown());
  form_->show();
  EXPECT_EQ(WaitProcessingEvents([&] { return status->Shown(); }, nullptr, 5s), WaitResult::Done);
  EXPECT_TRUE(form_->SoftwareStatusMenu->Checked());
  // Without a central unit the telephone stays closed, without a word.
  EXPECT_FALSE(windows_->Find("TeleconferenceForm")->Shown());
  EXPECT_TRUE(boxes_.empty());
}

// The reader starts when the window is shown and stops when it closes. Both handlers are called
// directly, as the window is not really shown here, and the two flags let the close go through.
TEST_F(MainFormConferenceTest, TheAttendanceReaderRunsWhileTheSettingIsOn) {
  OpenedSettingsRegistry().WriteInteger("AutomaticAttendance", 1);
  OpenedSettingsRegistry().WriteString("AutomaticAttendance_RITA30_FilePath", (home_ / "terminals").string());
  OpenedSettingsRegistry().WriteString("AutomaticAttendance_RITA30_FileName", "attend.txt");
  Open();
  form_->FormShow(nullptr);
  EXPECT_TRUE(form_->AttendanceReader->Running());
  CloseAllowed = true;
  CloseSilently = true;
  Form::CloseAction action = Form::CloseAction::Free;
  form_->FormClose(nullptr, action);
  EXPECT_FALSE(form_->AttendanceReader->Running());
  EXPECT_EQ(form_->AttendanceReader->LastAttendanceMode, AttendanceReaderSwitch::kFirstCall);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Uses a simulated central unit and real time. The clock the test steps stands still here, so a
// wait measured only by the meeting clock would never end; the stop must have a bound in real time
// too.
TEST_F(MainFormConferenceTest, ACentralUnitThatStopsAnsweringMidMeetingStillLetsTheMeetingStop) {
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({"--units", "1001-1004"}, error)) << error;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Running).Ok());
  rig.Engine().Activate();
  Open();
  form_->AttachEngine(&rig.Engine());
  Start();
  // A delegate asks for the floor; then the central unit goes silent.
  rig.Simulator().Send("request 1001");
  // The result is not checked: the wait only gives the request up to three seconds to reach the
  // speaker list before the line goes silent.
  WaitProcessingEvents([&] { return rig.Host().Count(EngineNotice::SpeakerListChanged) > 0; }, nullptr, 3s);
  rig.Simulator().Send("fault drop x100000");
  // The condition is never true, so this just processes events for 1.5 seconds and lets the
  // program run into the silence before the stop is asked for.
  WaitProcessingEvents([] { return false; }, nullptr, 1500ms);

  // Measured with the steady clock, because the meeting clock does not move and a change of the
  // system's time must not count.
  const auto began = std::chrono::steady_clock::now();
  Stop();
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_LT(took, 25s) << "every wait of the stop is bounded";
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"1 Normal Conference started", "2 Normal Conference stopped"}));
  // The window goes on: the next meeting starts.
  Start();
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  // The order matters: the window lets go of the engine, then closes, and only then does the rig
  // stop, so no window is left that could call into a stopped engine.
  form_->AttachEngine(nullptr);
  CloseWindow();
  rig.Stop();
}

}  // namespace
}  // namespace vandrel

// ---- The menus' windows and the timer's footer and floor commands ----

namespace vandrel {
namespace {

// The global pointer is filled while the form is up and null again afterwards. It is read inside
// the answerer, the only moment at which both it and the form can be compared.
TEST_F(MainFormConferenceTest, TheUnitTestWindowIsTheProgramsOneWhileItIsShown) {
  Open();
  QWidget* shown = nullptr;
  TDelegateUnitTestForm* instance = nullptr;
  // Takes over from the fixture's answerer for the length of its scope.
  dialogseam::ScopedFormAnswerer answer{[&](QWidget& form) -> std::optional<int> {
    shown = &form;
    instance = DelegateUnitTestForm;
    return kModalCancel;
  }};
  // There are no seats in this test, so the menu would be off and a trigger would do nothing.
  form_->TestDelegateUnitsMenu->SetEnabled(true);
  form_->TestDelegateUnitsMenu->trigger();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->objectName(), "DelegateUnitTestForm");
  EXPECT_EQ(instance, shown);
  EXPECT_EQ(DelegateUnitTestForm, nullptr) << "freed after it closed";
}

TEST_F(MainFormConferenceTest, TheLayoutEditorHidesTheDisplayAndItComesBackAsTheMenuSays) {
  struct Case {
    bool menuChecked, onlyDuringVotes, shownAfter;
  };
  // The display returns only if its menu is checked and it is not reserved for votes. The second
  // case has both set and no vote running, so it stays hidden.
  const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menuChecked << c.onlyDuringVotes);
    OpenedSettingsRegistry().WriteInteger("OnlyShowMainDisplayDuringVote", c.onlyDuringVotes ? 1 : 0);
    // The setting is stored before the window is made, so each case opens and closes a window of
    // its own.
    Open();
    DisplayForm->show();
    form_->UserInformationMenu->SetChecked(c.menuChecked);
    bool displayDuring = true;
    DisplayLayoutEditor* editor = nullptr;
    {
      dialogseam::ScopedFormAnswerer answer{[&](QWidget& form) -> std::optional<int> {
        EXPECT_EQ(form.objectName(), "ConfigureMainDisplayForm");
        // Looked at while the editor is up; after the trigger returns the display may already be
        // back.
        displayDuring = DisplayForm->isVisible();
        editor = ConfigureMainDisplayForm;
        return kModalCancel;
      }};
      form_->ConfigureMainDisplayMenu->trigger();
    }
    EXPECT_FALSE(displayDuring);
    EXPECT_NE(editor, nullptr);
    EXPECT_EQ(ConfigureMainDisplayForm, nullptr);
    EXPECT_EQ(DisplayForm->isVisible(), c.shownAfter);
    CloseWindow();
  }
}

// The layout editor previews the display's lists with ten sample rows of its
// own: the display shows them (its counts read 10) for as long as the editor
// is open, across the engine's passes, under either list control, while the
// operator's own lists (the run-time tables and the main window's grids)
// never hold them. Closed, the display shows the operator's lists again.
TEST_F(MainFormConferenceTest, TheLayoutEditorsSampleRowsStayInItsPreviewAcrossTheEnginesPasses) {
  // Runs the whole session once for each list control, with a new simulator and window each time,
  // so no rows are carried over.
  for (const int control : {0, 1}) {
    SCOPED_TRACE(control == 0 ? "automatic list" : "manual list");
    test::CuSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--units", "1001-1004", "--log", (home_ / "sim.log").string()}, error)) << error;
    // The variable leads the program's COM1 to the simulator's line. It has to be set before the
    // window opens the port, and it is removed right after, so it does not reach a later test.
    qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(sim.SlavePath()));
    OpenedSettingsRegistry().WriteInteger("SpeakerListControl", control);
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", 0);
    setup_.centralUnitSession = true;
    Open();
    qunsetenv("VANDREL_PORT_COM1");
    ASSERT_EQ(form_->CentralUnitStatus, CU_QUERY_OK);
    form_->CentralUnit()->EndStartup();
    ASSERT_NE(DisplayForm, nullptr);
    ASSERT_NE(DM3, nullptr);
    // The engine's passes while the editor is open, told by the request polls
    // the central unit receives.
    auto polls = [&] {
      // Reads the simulator's log anew at each call and counts the request polls in it. The number
      // only grows, so a difference of two counts says how many passes the engine has made in
      // between.
      long n = 0;
      for (const test::LoggedFrame& f : test::FramesReceived(home_ / "sim.log"))
        if (f.Code() == CU_CMD_NEXT_REQUEST) ++n;
      return n;
    };
    std::vector<std::string> speakers, replies;
    std::string speakerCount, replyCount;
    int ownSpeakerRows = -1, ownReplyRows = -1, gridRows = -1, replyGridRows = -1;
    {
      // The editor really shown; read once five request polls have passed
      // since it showed, then closed (nothing changed: no question).
      QWidget* editor = nullptr;
      // -1 means the editor has not been seen on screen yet; the first look at it replaces this
      // with the polls so far.
      long shownAt = -1;
      dialogseam::ScopedFormAnswerer answer{[&](QWidget& form) -> std::optional<int> {
        // No answer means the form really opens and runs its own loop. The trigger further down
        // does not return until the editor closes, so all reading is done by the timer inside that
        // loop.
        editor = &form;
        return std::nullopt;
      }};
      QTimer reader;
      reader.setInterval(20);
      QObject::connect(&reader, &QTimer::timeout, [&] {
        if (!editor || !editor->isVisible()) return;
        if (shownAt < 0) shownAt = polls();
        // Five polls after the editor appeared prove that the engine kept working behind it. With
        // 12 polls at its first sight, reading starts at 17.
        if (polls() < shownAt + 5) return;
        // Stopped before anything is read, so the values are taken once. A timer that is still
        // active after the trigger shows that this point was never reached.
        reader.stop();
        // The lists' notices (a delegate's key, a served row) re-read the
        // operator's lists meanwhile.
        form_->HandleEngineNotice(EngineNotice::SpeakerListChanged, 0, 0);
        form_->HandleEngineNotice(EngineNotice::ReplyListChanged, 0, 0);
        ownSpeakerRows = DM3->SpeakerListTable.RecordCount();
        ownReplyRows = DM3->ReplyListTable.RecordCount();
        gridRows = form_->Lists().SpeakerListDBTable->Rows();
        replyGridRows = form_->Lists().ReplyListDBTable->Rows();
        // The first and the last of the ten sample rows, so both ends of the list are checked.
        for (int row : {0, 9}) {
          speakers.push_back(DisplayForm->SpeakerListTable().State().CellText(row, 1).toStdString());
          replies.push_back(DisplayForm->ReplyListTable().State().CellText(row, 1).toStdString());
        }
        speakerCount = DisplayForm->NumberOfSpeakersInQueueLabel().Label().Caption();
        replyCount = DisplayForm->NumberOfReplicatesLabel().Label().Caption();
        editor->close();
      });
      reader.start();
      form_->ConfigureMainDisplayMenu->trigger();
      ASSERT_FALSE(reader.isActive()) << "the editor was not shown";
    }
    EXPECT_EQ(speakers, (std::vector<std::string>{"Name_0", "Name_9"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"Name_0", "Name_9"}));
    EXPECT_EQ(speakerCount, "10");
    EXPECT_EQ(replyCount, "10");
    EXPECT_EQ(ownSpeakerRows, 0);
    EXPECT_EQ(ownReplyRows, 0);
    EXPECT_EQ(gridRows, 0) << "the main window's speaker list shows the samples";
    EXPECT_EQ(replyGridRows, 0);
    // Closed: the display shows the operator's (empty) lists again.
    EXPECT_EQ(DisplayForm->SpeakerListTable().Rows(), 0);
    EXPECT_EQ(DisplayForm->ReplyListTable().Rows(), 0);
    EXPECT_EQ(DM3->SpeakerListTable.RecordCount(), 0);
    EXPECT_EQ(DM3->ReplyListTable.RecordCount(), 0);
    // Lets the window close with its central unit session, and takes the permission back before
    // the next round.
    CloseAllowed = CloseSilently = true;
    CloseWindow();
    CloseAllowed = CloseSilently = false;
  }
}

// The command opens the window, closes it and opens it again, so that the start finds one to
// close. The menu's check mark has to follow a close the operator did not ask for.
TEST_F(MainFormConferenceTest, TheCameraCommandTogglesItsWindowAndTheStartClosesIt) {
  Open();
  ASSERT_NE(CameraSettingForm, nullptr);
  form_->CameraSettingsMenu->trigger();
  EXPECT_TRUE(form_->CameraSettingsMenu->Checked());
  EXPECT_TRUE(CameraSettingForm->isVisible());
  form_->CameraSettingsMenu->trigger();
  EXPECT_FALSE(CameraSettingForm->isVisible());
  form_->CameraSettingsMenu->trigger();
  Start();
  EXPECT_FALSE(CameraSettingForm->isVisible());
  EXPECT_FALSE(form_->CameraSettingsMenu->Checked());
  EXPECT_FALSE(form_->CameraSettingsMenu->Enabled());
}

// The camera line hangs up in a running conference: the status bar and the
// event log tell it once, naming the line; Restart cameras, usable only
// while the conference runs, opens the line again and starts the bus, and
// the speakers are followed again without a stop.
TEST_F(MainFormConferenceTest, AFailedCameraLineIsToldAndRestartCamerasBringsItBackWhileTheConferenceRuns) {
  // The simulator puts a link to its line at this path and the variable below names it as COM7.
  // The path stays the same when the line comes back, so the program can open it again under the
  // same name.
  const std::string line = (home_ / "camera-line").string();
  test::CameraSimProcess cameras;
  std::string error;
  ASSERT_TRUE(cameras.Start({"--cameras", "1", "--move-ms", "5", "--link", line}, error)) << error;
  ::setenv("VANDREL_PORT_COM7", line.c_str(), 1);
  SettingsStore& registry = OpenedSettingsRegistry();
  registry.WriteString("SelectedCameraSystemBrand", "VISCA");
  registry.WriteString("SelectedCameraSystemType", "Generic");
  registry.WriteInteger("CameraCommunicationRS232Port", 7);
  registry.WriteInteger("CameraSystemLoggingEnabled", 1);
  registry.WriteInteger("CameraSystemLoggingToFile", 1);
  Open();
  // Preset 1 of camera one pans to 400. The seat added next has preset 1 and unit 1001, and so
  // aiming at that unit at the end must move the camera to 400.
  Table& presets = windows_->DataModule2()->VISCAPresetTable;
  presets.Append();
  presets.SetFieldValue("VISCAPosition", 1);
  presets.SetFieldValue("VISCACamOneProgrammed", 1);
  presets.SetFieldValue("VISCACamOnePanPosition", 400);
  presets.Post();
  AddSeat(1, 1001, AddDelegate("Anna", "Berg"));
  EXPECT_FALSE(form_->CameraRestartMenu->Enabled());
  Start();
  ASSERT_EQ(CameraSettingForm->Tracker().TrackedCameraCount(), 1);
  EXPECT_TRUE(form_->CameraRestartMenu->Enabled());
  // The panel's text after a good start is kept, since the restart has to bring back exactly this
  // one.
  const QString started = Panel(TMainForm::kLinePanel);

  ASSERT_TRUE(cameras.Script({"hangup 300"}));
  const QString told = QStringLiteral("The camera line COM7 failed; Restart cameras opens it again");
  EXPECT_TRUE(WaitProcessingEvents([&] { return Panel(TMainForm::kLinePanel) == told; }, nullptr, 5s) ==
              WaitResult::Done)
      << Panel(TMainForm::kLinePanel).toStdString();
  // The line is back; the failure was told once meanwhile, without a box.
  ASSERT_TRUE(WaitProcessingEvents([&] { return std::filesystem::exists(line); }, nullptr, 5s) == WaitResult::Done);
  int failures = 0;
  std::string lines;
  for (const std::string& l : EventLines()) {
    // The comparison adds 1 for a line that begins with the failure's text and 0 for others. The
    // rest of the line, the cause, is left open.
    failures += l.rfind("4006 Error VISCA Serial port COM7 failed: ", 0) == 0;
    lines += l + "\n";
  }
  EXPECT_EQ(failures, 1) << lines;
  // The line exists again, yet the panel still tells of the failure: the program does not reopen
  // it by itself but waits for the command.
  EXPECT_EQ(Panel(TMainForm::kLinePanel), told);
  EXPECT_TRUE(boxes_.empty()) << Boxes();

  // The command opens the line again and starts the bus. Commands given
  // inside its waits (the restart again, the stop) are not taken.
  cameras.ForgetPrinted();
  bool inside = false;
  // The timer fires only once events are processed, which happens inside the restart's own waits.
  // There it gives a second restart and a stop. The stop goes through the button and not through
  // Stop(), because the handler alone would bypass the button's state.
  QTimer::singleShot(0, form_.get(), [&] {
    inside = true;
    form_->CameraRestartMenu->trigger();
    form_->Conference().StopConferenceButton->Click();
  });
  form_->CameraRestartMenu->trigger();
  EXPECT_TRUE(inside);
  EXPECT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  const std::vector<std::string> in = cameras.PacketsIn();
  // Packets are counted from the beginning of the conference. A restart accepted within the
  // restart would have made it three.
  EXPECT_EQ(std::count(in.begin(), in.end(), "88 30 01 FF"), 2) << "the start's bus start and the restart's, no other";
  EXPECT_EQ(Panel(TMainForm::kLinePanel), started);
  EXPECT_EQ(CameraSettingForm->Tracker().TrackedCameraCount(), 1);
  EXPECT_FALSE(CameraSettingForm->Tracker().TrackingSuspended());
  CameraSettingForm->Tracker().AimCameraAtUnit(1, 1001);
  EXPECT_TRUE(cameras.WaitPrinted("camera 1 zoom 0 pan 400 tilt 0"));
  EXPECT_TRUE(boxes_.empty()) << Boxes();

  Stop();
  EXPECT_FALSE(form_->CameraRestartMenu->Enabled());
  ::unsetenv("VANDREL_PORT_COM7");
}

// Ten ticks are one second, and each case runs for one, so the speaking time is counted three
// times in all. The first place has a speaker and must show a time; the second has none, and the
// text put there beforehand must be cleared.
TEST_F(MainFormConferenceTest, EverySecondTheFooterShowsTheSpeakersTimesLeftByItsMode) {
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  Open();
  form_->AttachEngine(&rig.Engine());
  form_->MainFormTimer->SetEnabled(false);
  int seconds = 0;
  SetHook(&ConferenceRow::MeetingHooks::CountSpeakingSecond, [&] { ++seconds; });
  Start();
  DisplayForm->CurrentSpeakerLabel(0).Label().SetCaption("Anna Berg");
  DisplayForm->CurrentSpeakerTimeLabel(1).Label().SetCaption("stale");
  struct Case {
    int mode;
    const char* first;
  };
  // No limits are set: every time is "--:--:--".
  const Case cases[] = {{1, "--:--:--"}, {3, "--:--:-- (--:--:--)"}, {0, "--:--:-- (--:--:--)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DisplayForm->FooterShowSpeakerMode = c.mode;
    Timer(10);
    EXPECT_EQ(DisplayForm->CurrentSpeakerTimeLabel(0).Label().Caption(), c.first);
    EXPECT_EQ(DisplayForm->CurrentSpeakerTimeLabel(1).Label().Caption(), "") << "nobody speaks there";
  }
  EXPECT_EQ(seconds, 3);
  form_->AttachEngine(nullptr);
}

// The three commands are switched off by hand and a single tick must give them back. The reply
// list's command returns only with reply function 0, so the second case expects it to stay off.
TEST_F(MainFormConferenceTest, TheSeatingEditorsFloorCommandsComeBackOnTheTimer) {
  struct Case {
    int replyFunction;
    bool replyAfter;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.replyFunction);
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", c.replyFunction);
    test::EngineRig rig;
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    Open();
    form_->AttachEngine(&rig.Engine());
    form_->MainFormTimer->SetEnabled(false);
    ASSERT_NE(EditSeatingForm, nullptr);
    for (QAction* a : {EditSeatingForm->ActivateMicrophoneMenu, EditSeatingForm->PlaceInSpeakerListPopupMenu,
                       EditSeatingForm->PlaceInReplyListMenu})
      a->setEnabled(false);
    Timer(1);
    EXPECT_TRUE(EditSeatingForm->ActivateMicrophoneMenu->isEnabled());
    EXPECT_TRUE(EditSeatingForm->PlaceInSpeakerListPopupMenu->isEnabled());
    EXPECT_EQ(EditSeatingForm->PlaceInReplyListMenu->isEnabled(), c.replyAfter);
    form_->AttachEngine(nullptr);
    CloseWindow();
  }
}

// In the running conference the seating editor's menu is for the seat
// right-clicked: Activate microphone goes to that seat's unit, not to the
// unit of the seat current before.
TEST_F(MainFormConferenceTest, TheSeatingEditorsMenuSwitchesOnTheMicrophoneOfTheSeatRightClicked) {
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({"--units", "1001-1003"}, error)) << error;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Running).Ok());
  rig.Engine().Activate();
  // The editor takes the engine it is made with: the windows come after it.
  OpenWindow(false);
  form_->Conference().SetMeetingClock(clock_);
  form_->AttachEngine(&rig.Engine());
  windows_ = std::make_unique<ProgramWindows>(*form_);
  const char* const names[][2] = {{"Anna", "Berg"}, {"Carl", "Dahl"}, {"Eva", "Falk"}};
  // Seat 1 gets unit 1001, seat 2 gets 1002 and seat 3 gets 1003, so the unit in a frame tells
  // which seat was meant.
  for (int seat = 1; seat <= 3; ++seat) AddSeat(seat, 1000 + seat, AddDelegate(names[seat - 1][0], names[seat - 1][1]));
  Start();
  ASSERT_EQ(form_->Status().ConferenceState(), ConferenceStatus::kRunning);
  ASSERT_NE(EditSeatingForm, nullptr);
  EditSeatingForm->show();
  QApplication::setActiveWindow(EditSeatingForm);
  TScDBGridWidget* grid = EditSeatingForm->SeatingDBGrid;
  const std::vector<TScGridColumn> columns = grid->State().Columns();
  // The column is looked up by its field, so the test does not depend on the order of the grid's
  // columns. The list is a copy that must outlive this iterator, which is also used for the
  // column's position below.
  const auto number =
      std::find_if(columns.begin(), columns.end(), [](const TScGridColumn& c) { return c.fieldName == "SeatNumber"; });
  ASSERT_NE(number, columns.end());
  // Gives the grid row that shows the seat, or -1 if none does.
  const auto rowOfSeat = [&](int seat) {
    for (int row = 0; row < grid->Rows(); ++row)
      if (grid->State().CellText(row, static_cast<int>(number - columns.begin())) == QString::number(seat)) return row;
    return -1;
  };
  ASSERT_GE(rowOfSeat(3), 0);
  // Seat 1 current in the delegate's column, where the floor commands are offered.
  grid->State().SetCurrentRow(rowOfSeat(1));
  EditSeatingForm->SelectField("DelegateNameLookup");
  // The grid counts visible rows from its top one, so the row is made relative before its
  // rectangle is asked for.
  const Rect cell = grid->State().CellRect(rowOfSeat(3) - grid->State().TopRow(), grid->State().SelectedIndex());
  // The click goes to the window and not to the grid, so Qt finds the widget under the point as it
  // would for a real mouse. The cell's middle is therefore mapped from the grid to the form.
  QTest::mouseClick(
      EditSeatingForm->windowHandle(), Qt::RightButton, Qt::NoModifier,
      grid->mapTo(EditSeatingForm, QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2)));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(menu, EditSeatingForm->SeatingPopupMenu);
  ASSERT_TRUE(EditSeatingForm->ActivateMicrophonePopupMenu->isEnabled());
  // Only frames after this point count, so a key sent during the start is not taken for the
  // menu's.
  const std::size_t before = rig.Frames().size();
  // Collects the units the central unit was told to key. Because the whole list is compared, a
  // command to seat 1's unit as well as seat 3's would fail the test too.
  const auto keyed = [&] {
    std::vector<std::uint32_t> units;
    const std::vector<test::LoggedFrame> frames = rig.Frames();
    for (std::size_t i = before; i < frames.size(); ++i)
      if (frames[i].In() && frames[i].Code() == CU_CMD_UNIT_KEY) units.push_back(frames[i].Address());
    return units;
  };
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                    menu->actionGeometry(EditSeatingForm->ActivateMicrophonePopupMenu).center());
  WaitProcessingEvents([&] { return !keyed().empty(); }, nullptr, 10s);
  EXPECT_EQ(keyed(), std::vector<std::uint32_t>{1003});
  EditSeatingForm->hide();
  form_->AttachEngine(nullptr);
  CloseWindow();
  rig.Stop();
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Two units have arrived before the first tick. Ticks 0 to 2 greet seat 1, 3 to 5 seat 2, and from
// tick 6 the line is empty, so the second greeting waits for the first instead of replacing it.
TEST_F(MainFormConferenceTest, TheTickGreetsFreeArrivalsOnTheDisplayOneAfterTheOther) {
  Open();
  AddSeat(1, 1001, AddDelegate("Anna", "Berg"));
  AddSeat(2, 1002, AddDelegate("Carl", "Dahl"));
  ASSERT_NE(RollCallDashForm, nullptr);
  TRollCall& rollCall = RollCallDashForm->RollCall;
  rollCall.RollCallMode = TRollCall::kFreeArrival;
  rollCall.ReceivedUnits = {1001, 1002};
  auto line = [] { return QString::fromStdString(DisplayForm->WelcomeLabel().Label().Caption()); };
  std::vector<QString> lines;
  for (int tick = 0; tick < 8; ++tick) {
    form_->HandlePeriodicTick();
    lines.push_back(line());
  }
  // Each greeting stays three ticks; the line is emptied once nobody waits.
  ASSERT_TRUE(lines[0].startsWith("Seat 1")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("Anna")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2], lines[0]);
  EXPECT_TRUE(lines[3].startsWith("Seat 2")) << lines[3].toStdString();
  EXPECT_EQ(lines[5], lines[3]);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(rollCall.PresentCount, 2);
  // The roll call is set back to idle so that it does not go on while the window is being closed.
  rollCall.RollCallMode = TRollCall::kIdle;
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Alpha has ten minutes and Beta none. A time left of -1 means no limit, so Alpha has a limit only
// with the setting on, Beta never, and after the stop both rounds must end at -1 for Alpha.
TEST_F(MainFormConferenceTest, GroupTimesGoToTheEngineOnlyWithTheSettingAndLeaveAtTheStop) {
  for (bool use : {false, true}) {
    SCOPED_TRACE(use);
    OpenedSettingsRegistry().WriteInteger("UseGroupSpeakingTime", use ? 1 : 0);
    test::EngineRig rig;
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    Open();
    form_->AttachEngine(&rig.Engine());
    for (auto [name, minutes] : std::vector<std::pair<const char*, int>>{{"Alpha", 10}, {"Beta", 0}}) {
      DM1->OrganisationTable.Append();
      DM1->OrganisationTable.SetFieldValue("OrganisationName", QString(name));
      DM1->OrganisationTable.SetFieldValue("GroupTime", minutes);
      DM1->OrganisationTable.Post();
    }
    Start();
    EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Alpha") >= 0, use);
    EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Beta"), -1) << "no group time, no limit";
    // The microphones count as off at once, so the stop does not spend its wait here.
    SetHook(&ConferenceRow::MeetingHooks::MicrophonesOn, [] { return false; });
    Stop();
    EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Alpha"), -1);
    form_->AttachEngine(nullptr);
    CloseWindow();
  }
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Each case but the last spoils one condition. Without contact nothing happens at all, not even a
// message; with contact, an older version or a unit that cannot dial brings the explanation; only
// the last case opens the window.
TEST_F(MainFormConferenceTest, TheTelephoneCommandNeedsAnAnsweringDialCapableCentralUnitOf214) {
  struct Case {
    int status, version;
    bool dtmf;
    bool box, shown;
  };
  const Case cases[] = {
      {CU_QUERY_NO_CONTACT, 214, true, false, false},
      {CU_QUERY_OK, 213, true, true, false},
      {CU_QUERY_OK, 214, false, true, false},
      {CU_QUERY_OK, 214, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.version << " " << c.dtmf);
    OpenedSettingsRegistry().WriteInteger("CentralUnitDTMFCapable", c.dtmf ? 1 : 0);
    Open();
    // Boxes from the opening or from the case before must not be taken for the command's.
    boxes_.clear();
    form_->CentralUnitStatus = c.status;
    ProgramCentralUnitParameters().CentralUnitVersion = c.version;
    form_->TeleconferenceMenuClick(nullptr);
    EXPECT_EQ(!boxes_.empty(), c.box);
    if (!boxes_.empty()) {
      EXPECT_TRUE(boxes_[0].startsWith("To use the teleconference feature"));
    }
    EXPECT_EQ(TeleconferenceForm->isVisible(), c.shown);
    EXPECT_EQ(form_->TeleconferenceMenu->Checked(), c.shown);
    if (c.shown) {
      // The command is a toggle: given again while the window is shown, it closes it.
      form_->TeleconferenceMenuClick(nullptr);
      EXPECT_FALSE(TeleconferenceForm->isVisible());
    }
    // The parameters belong to the whole program and not to this window, so the version is put
    // back for the tests that follow.
    ProgramCentralUnitParameters().CentralUnitVersion = 0;
    CloseWindow();
  }
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Here the tick is not called by hand. It comes from the timer of the central unit's call queue
// and has to reach the window through the event loop.
TEST_F(MainFormConferenceTest, OnTheCentralUnitsSessionTheQueuesTickReachesTheWindow) {
  test::CuSimProcess sim;
  std::string error;
  ASSERT_TRUE(sim.Start({"--units", "1001-1004"}, error)) << error;
  qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(sim.SlavePath()));
  setup_.centralUnitSession = true;
  Open();
  qunsetenv("VANDREL_PORT_COM1");
  ASSERT_EQ(form_->CentralUnitStatus, CU_QUERY_OK);
  // The queue belongs to the window's central unit session, so this reference may only be used
  // until CloseWindow; the last check on the timer comes before it.
  VCLSynchThread& calls = form_->CentralUnit()->Core().Calls();
  EXPECT_TRUE(form_->Conference().PeriodicTickStarted());
  EXPECT_TRUE(calls.TickTimer().isActive()) << "started with the roll-call window";
  form_->CentralUnit()->EndStartup();
  // In vote mode each tick asks the engine for a progress update.
  ConferenceController& engine = *form_->Engine();
  engine.VoteProgressWanted = false;
  form_->Status().SetVoteModeActive(true);
  // Nothing but a delivered tick sets the flag here, as it was cleared just before vote mode was
  // switched on. Three seconds leave room for several ticks of 500 ms.
  EXPECT_EQ(WaitProcessingEvents([&] { return engine.VoteProgressWanted.load(); }, nullptr, 3s), WaitResult::Done);
  form_->Status().SetVoteModeActive(false);
  // The close ends the tick with the call queue.
  CloseAllowed = CloseSilently = true;
  Form::CloseAction action = Form::CloseAction::Free;
  // The close handler alone is called first, so the queue still exists and its timer can be seen
  // to have stopped.
  form_->FormClose(nullptr, action);
  EXPECT_FALSE(calls.TickTimer().isActive());
  CloseWindow();
}

}  // namespace
}  // namespace vandrel
