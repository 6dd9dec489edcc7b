// The times of a conference the program did not live to stop. A child runs
// the main window on a meeting clock the test steps: it starts a conference,
// delegates come and go, two hours pass, and the child is killed. The next
// start's recovered attendance and fee lists (read back by LibreOffice) show
// the real start, the last moment the program was known to run as the stop
// and as the end of every visit still open, and fees charged by those
// minutes. The start is on the disk before the first arrival is logged.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/ConferenceRow.h"
#include "console/ConferenceTimes.h"
#include "console/MainForm.h"
#include "console/SmallDialogs.h"
#include "database/DataModule1.h"
#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"
#include "engine/TimeTexts.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/KillPoint.h"
#include "platform/os/SettingsStore.h"
#include "programreports/DelegateLogReport.h"
#include "tests/console/WindowRig.h"
#include "tests/reports/ExportFixtures.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QDate kDay(2026, 12, 14);

std::chrono::system_clock::time_point At(const QTime& time) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(QDateTime(kDay, time).toMSecsSinceEpoch()));
}

QString TimeOf(int h, int m) { return timetexts::TimeText(QTime(h, m)); }

class UnendedConferenceTimes : public test::WindowTest {
 protected:
  UnendedConferenceTimes() : WindowTest("unended-times") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    fs::create_directories(home_ / "results");
    SettingsStore& registry = OpenedSettingsRegistry();
    registry.WriteString("ReportExportDir", (home_ / "results").string());
    registry.WriteInteger("FeeMethod", 1);  // all visits summed
  }

  std::int32_t AddDelegate(const char* first, const char* last, bool present) {
    Table& t = DM1->DelegateTable;
    t.Append();
    t.SetFieldValue("FirstName", QString(first));
    t.SetFieldValue("LastName", QString(last));
    t.SetFieldValue("FeeID", 1);
    t.Post();
    const std::int32_t id = t.FieldByName("DelegateID").toInt();
    if (present) {
      EXPECT_TRUE(DM1->SetDelegatePresent(id, DM1->PresentYesText));
    }
    return id;
  }
  void AddSeat(int number, std::int32_t delegate) {
    Table& t = DM1->SeatingTable;
    t.Append();
    t.SetFieldValue("SeatNumber", number);
    t.SetFieldValue("CameraPreset", number);
    t.Post();
    t.Edit();
    t.SetFieldValue("DelegateUnitID", 1000 + number);
    t.SetFieldValue("DelegateID", delegate);
    t.Post();
  }

  // In the child: a start at 09:00, Carl leaves at 09:30 and is back at
  // 10:30, Eva comes at 10:45, and the window's clock steps on to 11:15,
  // when the program is killed with everybody but Carl's first visit open.
  [[noreturn]] void RunAndDie() {
    auto fail = [](const char* what) {
      std::fprintf(stderr, "child: %s\n", what);
      std::_Exit(2);
    };
    OpenWindow();
    ManualClock clock(0, At(QTime(9, 0)));
    form_->Conference().SetMeetingClock(clock);
    form_->MainFormTimer->SetEnabled(false);  // stepped below
    form_->Conference().StartConferenceButtonClick(nullptr);
    if (form_->Status().ConferenceState() != ConferenceStatus::kRunning) fail("the conference did not start");
    clock.Advance(30min);
    DM1->LogDelegateDeparted(carl_, 2, TimeOf(9, 30));
    clock.Advance(60min);
    DM1->LogDelegateArrived(carl_, 2, TimeOf(10, 30));
    clock.Advance(15min);
    DM1->LogDelegateArrived(eva_, 3, TimeOf(10, 45));
    // The first clock step of the window's timer, 6 s after its ticks.
    clock.Advance(30min - 6s);
    for (int tick = 0; tick < 60; ++tick) {
      clock.Advance(100ms);
      form_->MainFormTimerTimer(nullptr);
    }
    if (!form_->Conference().Times().WaitWritten(20s)) fail("the times were not written");
    ::kill(::getpid(), SIGKILL);
    std::_Exit(3);  // not killed
  }

  std::int32_t anna_ = 0, carl_ = 0, eva_ = 0;
  std::vector<QString> boxes_;
  dialogseam::ScopedAnswerer boxAnswers_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    return q.DefaultResult();
  }};
  // The time questions take the time now.
  dialogseam::ScopedFormAnswerer forms_{[](QWidget& form) -> std::optional<int> {
    if (auto* prompt = dynamic_cast<TDialogPromptTimeForm*>(&form)) {
      prompt->FormShow(nullptr);
      return kModalOk;
    }
    return kModalCancel;
  }};
};

TEST_F(UnendedConferenceTimes, TheRecoveredListsShowTheStartAndTheLastMomentAndChargeByThem) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  OpenWindow();
  anna_ = AddDelegate("Anna", "Berg", true);
  carl_ = AddDelegate("Carl", "Dahl", true);
  eva_ = AddDelegate("Eva", "Falk", false);
  AddSeat(1, anna_);
  AddSeat(2, carl_);
  AddSeat(3, eva_);
  // One fee type by period: 10 from the first minute, 60 from an hour, 200
  // for the whole day.
  const fs::path database = form_->Folders()->DatabaseFolder;
  test::Sqlite(database / "FeeType.db", "INSERT INTO FeeType VALUES (1, 'Day', 'Period')");
  test::Sqlite(
      database / "Fee.DB",
      "INSERT INTO Fee (FeeTypeID, FeeAmount, FeeTime) VALUES (1, 10, 0), (1, 60, 3600000), (1, 200, 86340000)");
  CloseWindow();

  EXPECT_EXIT(RunAndDie(), ::testing::KilledBySignal(SIGKILL), "");
  ASSERT_EQ(test::Sqlite(database / "DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "5\n");

  OpenWindow();
  const fs::path attendance = home_ / "results" / "Vandrel Control - Attendance recovered.rtf";
  const fs::path fee = home_ / "results" / "Vandrel Control - Fee recovered.rtf";
  ASSERT_TRUE(fs::exists(attendance) && fs::exists(fee)) << (boxes_.empty() ? "" : boxes_.back().toStdString());
  std::string log;
  const QStringList texts = reports::test::LibreOfficeConvert(
      {QString::fromStdString(attendance.string()), QString::fromStdString(fee.string())}, "txt:Text", log);
  ASSERT_EQ(texts.size(), 2);
  ASSERT_FALSE(texts[0].isEmpty() || texts[1].isEmpty()) << log;
  const QString attendanceText = QString::fromUtf8(reports::test::FileBytes(texts[0]));
  const QString feeText = QString::fromUtf8(reports::test::FileBytes(texts[1]));

  // Each list: its title marked, the start, the last moment as the stop, and
  // the 2:15 between them.
  const QString start = reports::ConferenceTimeText(QDateTime(kDay, QTime(9, 0)));
  const QString stop = reports::ConferenceTimeText(QDateTime(kDay, QTime(11, 15)));
  for (const QString* text : {&attendanceText, &feeText}) {
    EXPECT_TRUE(text->contains(start)) << "start " << start.toStdString() << " in\n" << text->toStdString();
    EXPECT_TRUE(text->contains(stop)) << "stop " << stop.toStdString() << " in\n" << text->toStdString();
    EXPECT_TRUE(text->contains(timetexts::FormatMinutesSeconds(135))) << text->toStdString();
    EXPECT_FALSE(text->contains(timetexts::TimeText(QTime(0, 0)))) << text->toStdString();
  }
  EXPECT_TRUE(attendanceText.contains(QStringLiteral("Attendance (recovered)"))) << attendanceText.toStdString();
  EXPECT_TRUE(feeText.contains(QStringLiteral("Fee (recovered)"))) << feeText.toStdString();

  // In order after each name: each visit's arrival and departure, an open
  // visit ending at the last moment.
  const struct {
    const char* name;
    std::vector<QString> attendance;
    std::vector<QString> fee;  // summed time and fee
  } rows[] = {
      {"Anna Berg", {TimeOf(9, 0), TimeOf(11, 15)}, {timetexts::FormatMinutesSeconds(135), "200"}},
      {"Carl Dahl",
       {TimeOf(9, 0), TimeOf(9, 30), TimeOf(10, 30), TimeOf(11, 15)},
       {timetexts::FormatMinutesSeconds(75), "60"}},
      {"Eva Falk", {TimeOf(10, 45), TimeOf(11, 15)}, {timetexts::FormatMinutesSeconds(30), "10"}},
  };
  auto inOrder = [](const QString& text, const char* name, const std::vector<QString>& values) {
    qsizetype at = text.indexOf(QString::fromLatin1(name));
    if (at < 0) return std::string(name) + " missing";
    for (const QString& value : values) {
      at = text.indexOf(value, at);
      if (at < 0) return std::string(name) + ": no " + value.toStdString() + " after it";
    }
    return std::string();
  };
  for (const auto& row : rows) {
    EXPECT_EQ(inOrder(attendanceText, row.name, row.attendance), "") << attendanceText.toStdString();
    EXPECT_EQ(inOrder(feeText, row.name, row.fee), "") << feeText.toStdString();
  }
  // The log and its times are gone with the start's reset.
  EXPECT_EQ(test::Sqlite(database / "DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
  EXPECT_FALSE(ReadConferenceTimes(database));
}

// The disk takes a second for the start's file (held at its first write):
// the program is killed at the first arrival's post, and the start is on the
// disk all the same, with its time, so the lists a next start recovers from
// that arrival tell when the conference began.
TEST_F(UnendedConferenceTimes, TheStartIsOnTheDiskBeforeTheFirstArrivalIsLogged) {
  OpenWindow();
  anna_ = AddDelegate("Anna", "Berg", true);
  AddSeat(1, anna_);
  const fs::path database = form_->Folders()->DatabaseFolder;
  CloseWindow();

  EXPECT_EXIT(
      {
        OpenWindow();
        ManualClock clock(0, At(QTime(9, 0)));
        form_->Conference().SetMeetingClock(clock);
        auto held = std::make_shared<std::atomic<bool>>(false);
        SetFileFaultHook([held](const fs::path& target) {
          if (target.filename() == kConferenceStartFile && !held->exchange(true)) std::this_thread::sleep_for(1s);
          return FileFault::None;
        });
        ::setenv("VANDREL_KILL_POINT", "delegate-log.row-posted", 1);
        ReadKillPointsFromEnvironment();
        form_->Conference().StartConferenceButtonClick(nullptr);
        std::fprintf(stderr, "child: no arrival was logged\n");
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGKILL), "kill point delegate-log.row-posted");

  const std::optional<ConferenceTimes> times = ReadConferenceTimes(database);
  ASSERT_TRUE(times) << "no start beside the log at its first arrival";
  EXPECT_EQ(times->startStamp, QDateTime(kDay, QTime(9, 0)));
  EXPECT_EQ(times->startTime, QTime(9, 0));
}

}  // namespace
}  // namespace vandrel
