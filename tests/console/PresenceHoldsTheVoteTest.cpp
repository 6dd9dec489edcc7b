// The meeting host's word to the vote engine on presence changes not yet in
// the seat table: a departure read before the vote's end holds the end from
// the moment it is read, and a held vote's passes write the waiting seat
// rows without piling up boxes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "console/EngineSideHosts.h"
#include "console/MainFormSettings.h"
#include "engine/EngineNames.h"
#include "engine/aa_rita30.h"
#include "platform/forms/Application.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Source = DataModuleHost::PresenceWaitSource;

// A seat row waits on an error that is no refusal (a rule another program
// put on the seat table); a held vote's final passes ask, about every 100 ms,
// for it to be written again, each from a queued call on the main thread.
// Each pass's call runs in whatever loop the window is in: the modal loop of
// a box open meanwhile too. The error is told once in all, the row waits on
// and is written once the table takes it.
TEST(HeldVote, ALastingSeatRowErrorIsToldOnceOverTenPasses) {
  Application program;  // what a queued call throws goes where the program sends it: a stop box
  test::DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.AddSeat(1, 1001, a, a, "Yes");
  db.StartRunTimeTables();
  const fs::path seatFile = db.dataRoot / kSeatInformationFile;
  test::Sqlite(seatFile,
               "CREATE TRIGGER NoSeatOne BEFORE UPDATE ON SeatInformation WHEN NEW.SeatNumber = 1 "
               "BEGIN SELECT RAISE(ABORT, 'seat one is not to be changed'); END");
  MeetingHost meeting;
  int passes = 0, boxes = 0, depth = 0, deepest = 0;
  // A pass: the engine asks, the window's loop runs the queued call.
  const auto pass = [&] {
    ++passes;
    meeting.HandWaitingPresenceChangesAgain();
    QCoreApplication::processEvents();
  };
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& question) {
    ++boxes;
    deepest = std::max(deepest, ++depth);
    // The box's modal loop: the vote's passes go on under it.
    while (passes > 0 && passes < 10) pass();
    --depth;
    return question.DefaultResult();
  });
  // The operator marks Ann present: the seat row fails, told at once.
  EXPECT_NO_THROW(db.dm1->SetDelegatePresent(a, "Yes"));
  ASSERT_EQ(db.dm3->WaitingSeatRows(), std::vector<std::int32_t>{a});
  ASSERT_EQ(boxes, 1);
  while (passes < 10) pass();
  EXPECT_EQ(boxes, 1) << "boxes over ten passes, " << deepest << " deep";
  EXPECT_EQ(db.dm3->WaitingSeatRows(), std::vector<std::int32_t>{a}) << "the row no longer waits";
  EXPECT_EQ(db.host.presenceWaiting[Source::SeatRows], "Ann Lee") << "the vote no longer waits for it";
  EXPECT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "0\n");

  test::Sqlite(seatFile, "DROP TRIGGER NoSeatOne");
  pass();
  EXPECT_TRUE(db.dm3->WaitingSeatRows().empty());
  EXPECT_EQ(db.host.presenceWaiting[Source::SeatRows], "");
  EXPECT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "1\n");
  EXPECT_EQ(boxes, 1);
}

// A departure the reader has read whole holds a vote's end from that moment:
// while its hand-off waits for the main thread (busy meanwhile, as with
// another program's lock on a table), through a refusal of the tables, until
// its commit is through. The vote's final count never sees neither.
TEST(HeldVote, ALineReadWholeHoldsTheVotesEndUntilItsCommitIsThrough) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused at first" : "taken at once");
    MeetingHost meeting;
    test::DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
    db.AddSeat(1, 1001, a, a, "Yes");
    // The delegate data module tells the meeting host, as in the program.
    db.dm1.reset();
    db.dm1 = std::make_unique<TDM1>(db.session, meeting, &db.engine, db.folders);
    db.StartRunTimeTables();
    db.dm1->SetDelegatePresent(a, "Yes");
    const fs::path attendance = test::MakeTempFolder("attendance");
    test::WriteFileText(attendance / "registrations.txt",
                        QDate::currentDate().toString("MM-dd-yyyy").toStdString() + " 09:08:07,12,01:EXIT (01)\r\n");
    test::BoxRecorder boxes;
    if (refused)
      SetFileFaultHook([](const fs::path& target) {
        return target.filename().string().rfind("Delegate.DB", 0) == 0 ? FileFault::DiskFull : FileFault::None;
      });
    meeting.TakeSettings([] {
      MainFormSettings settings;
      settings.AutomaticAttendance_RITA30_DepartureTerminal = "EXIT";
      return settings;
    }());
    ASSERT_FALSE(meeting.PresenceChangesWait());
    auto reader = std::make_unique<autoattendance_rita30>(attendance.string(), "registrations.txt", *db.dm1,
                                                          [](std::int32_t, bool, const std::string&) {});
    reader->Start();
    SetProgramAttendanceReader(reader.get());
    // The main thread serves no event yet: the reader reads the line and
    // waits in its hand-off. The engine's final sweep, on its own thread,
    // asks meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!meeting.PresenceChangesWait() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(fs::exists(attendance / "registrations.txt.reading")) << "the reader has not taken the file";
    EXPECT_TRUE(meeting.PresenceChangesWait()) << "the vote's end did not wait for a departure read whole";
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
    if (refused) {
      ASSERT_EQ(WaitProcessingEvents([&] { return reader->HandOffs() > 0; }, nullptr, 10s), WaitResult::Done);
      EXPECT_TRUE(meeting.PresenceChangesWait()) << "refused, the departure held the vote no longer";
      EXPECT_EQ(meeting.PresenceChangesWaitingText(), "Ann Lee (departed 09:08:07)");
      SetFileFaultHook({});
      EXPECT_TRUE(HandWaitingAttendanceLines(2s));
    } else {
      ASSERT_EQ(WaitProcessingEvents([&] { return reader->HandOffs() > 0; }, nullptr, 10s), WaitResult::Done);
    }
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
    EXPECT_EQ(test::Sqlite(db.dataRoot / kSeatInformationFile, "SELECT IsPresent FROM SeatInformation"), "0\n");
    EXPECT_FALSE(meeting.PresenceChangesWait()) << "written, the departure still holds the vote";
    reader.reset();
    SetFileFaultHook({});
  }
}

}  // namespace
}  // namespace vandrel
