// The battery tab alone: a fake host, the data modules over a test database
// and its run-time tables, no main window and no other part. What the tab
// decides itself through its host: whose rows it works on, a reading's byte,
// time and warning (also as the engine reports them over the simulated
// central unit), a store that fails, the blink's pace and who may get
// another unit during a vote.

#include "console/BatteryTab.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QListWidget>
#include <QWidget>

#include <chrono>
#include <memory>

#include "console/MainFormClockwork.h"
#include "console/RefusedWrites.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControlWidget.h"
#include "engine/Regstri.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/MainThread.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/canvas/RecordedTexts.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

// The rest of the main window as the tab sees it, every answer settable.
struct FakeBatteryHost : BatteryTabHost {
  TDM1* dm1 = nullptr;
  TDM3* dm3 = nullptr;
  bool voting = false;
  QDateTime clock{QDate(2026, 5, 4), QTime(9, 0)};
  int clockSets = 0;
  int ticksPerSecond = 10;
  bool shown = false;

  TDM1* DataModule1() const override { return dm1; }
  TDM3* DataModule3() const override { return dm3; }
  bool VoteUnderWay() const override { return voting; }
  QDateTime ClockNow() const override { return clock; }
  void SetClockNow(const QDateTime& now) override {
    clock = now;
    ++clockSets;
  }
  int TimerTicksPerSecond() const override { return ticksPerSecond; }
  bool TabShown() const override { return shown; }
  // The window's telling of refused writes, its boxes recorded.
  std::vector<QString> told;
  RefusedWrites refused{[this](const QString& text) { told.push_back(text); }, {}};
  bool TableWriteFailed(const std::string& text) override { return refused.TableWriteFailed(text); }
  void TableReadSkipped(const std::filesystem::path& file, const std::string& text) override {
    refused.ReadSkipped(file, text);
  }
  void TableReadTaken(const std::filesystem::path& file) override { refused.ReadTaken(file); }
};

// The tab on a sheet of its own over a database with two seated delegates
// and its run-time tables, the host giving both data modules.
struct BatteryRig {
  BatteryRig() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("battery") / "QVControl.reg", error)) << error;
    db.StartRunTimeTables();
    host.dm1 = db.dm1.get();
    host.dm3 = db.dm3.get();
    AddSeat(3, 1003, "Ann", "Lee");
    AddSeat(5, 1005, "Bo", "Ek");
    tab = std::make_unique<BatteryTab>(&owner, sheet, host);
  }
  ~BatteryRig() {
    tab.reset();
    CloseSettingsRegistry();
  }

  // A seat with a delegate and a unit, as the seating editor stores it.
  void AddSeat(int number, int unit, const QString& first, const QString& last) {
    const std::int32_t delegate = db.AddDelegate(first, last);
    db.AddSeat(number, unit, QVariant(), delegate, db.dm1->PresentYesText);
  }
  Table& View() { return db.dm3->SeatInfoForBatteryStatusTable; }
  // The texts the grid's handler draws for a field of a row.
  std::string Cell(const char* field, int row) {
    TScGridColumn column;
    column.fieldName = field;
    EmfRecorder recorder(100, 20);
    tab->BatteryStatusScDBGridDrawColumnCell(recorder, Rect{0, 0, 100, 20}, 0, column, row, 0);
    std::string out;
    for (const test::DrawnText& text : test::TextRecords(recorder.Finish())) out += text.text;
    return out;
  }
  std::string Levels() {
    return test::Sqlite(db.dataRoot / "SeatInformation.DB",
                        "SELECT SeatNumber || ':' || DUBatteryLevel FROM SeatInformation ORDER BY SeatNumber");
  }

  test::DelegateDatabase db;
  FakeBatteryHost host;
  QWidget owner;
  TScTabSheetWidget* sheet = new TScTabSheetWidget(&owner, QStringLiteral("DelegateBatteryTabSheet"));
  std::unique_ptr<BatteryTab> tab;
  test::BoxRecorder boxes;
};

// The data modules exist (the program-wide ones too), but the host gives
// none: the tab has no rows to work on and touches nothing.
TEST(BatteryTab, ItWorksOnTheDataModulesItsHostGivesAndOnNoOthers) {
  BatteryRig r;
  r.host.dm1 = nullptr;
  r.host.dm3 = nullptr;
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  EXPECT_EQ(r.tab->BatteryStatusScDBGrid->State().GetDataSource(), nullptr);
  r.tab->ReportBatteryLevel(1003, 186);
  EXPECT_EQ(r.Levels(), "3:0\n5:0\n");
  EXPECT_EQ(r.tab->BatteryBlinkTicks(), -1);
  EXPECT_EQ(r.host.clockSets, 0);
  r.tab->ResetBatteryReadings();
  r.tab->BatteryStatusScDBGridCellClick(nullptr, 0);
  EXPECT_FALSE(r.tab->BatteryStatusReplaceUnitGoScButton->isEnabled());

  // Given the run-time tables but no database, a unit cannot be replaced.
  r.host.dm3 = r.db.dm3.get();
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  EXPECT_EQ(r.tab->BatteryStatusScDBGrid->State().GetDataSource(), &r.db.dm3->SeatInfoForBatteryStatusDataSource);
  r.View().Refresh();
  ASSERT_TRUE(r.View().Locate("SeatNumber", 3));
  r.tab->BatteryStatusScDBGridCellClick(nullptr, 0);
  r.tab->BatteryStatusReplaceUnitWithScNumericEdit->SetIntegerValue(1013);
  r.tab->BatteryStatusReplaceUnitGoScButtonClick(nullptr);
  EXPECT_TRUE(r.boxes.boxes.empty());
  EXPECT_EQ(test::Sqlite(r.db.folder / "Seating.DB", "SELECT group_concat(DelegateUnitID) FROM Seating"),
            "1003,1005\n");

  r.tab->ReportBatteryLevel(1005, 205);
  EXPECT_EQ(r.Levels(), "3:0\n5:205\n");
}

// A reading is held to the status byte, stamped with the time the tab set
// the host's clock to, and warns when the level is low.
TEST(BatteryTab, AReadingIsHeldToAByteStampedWithTheHostsClockAndWarnsWhenLow) {
  BatteryRig r;
  const struct {
    int level;
    int stored;
    bool warns;
  } cases[] = {{205, 205, false}, {199, 199, false}, {198, 198, true}, {190, 190, true},
               {0, 0, true},      {300, 255, false}, {-4, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // A fresh tab for each reading: a blink once started goes on.
    auto* sheet = new TScTabSheetWidget(&r.owner, QStringLiteral("Sheet"));
    BatteryTab tab(&r.owner, sheet, r.host);
    const int sets = r.host.clockSets;
    tab.ReportBatteryLevel(1003, c.level);
    EXPECT_EQ(r.host.clockSets, sets + 1);
    EXPECT_LE(std::abs(r.host.clock.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(r.Levels(), "3:" + std::to_string(c.stored) + "\n5:0\n");
    r.View().Refresh();
    ASSERT_TRUE(r.View().Locate("SeatNumber", 3));
    EXPECT_DOUBLE_EQ(r.View().FieldByName("BatteryLevelUpdateTime").toDouble(), DateTimeToDays(r.host.clock));
    EXPECT_EQ(tab.BatteryBlinkTicks() >= 0, c.warns);
  }
  // A unit without a seat is not stored, does not warn and leaves the clock.
  auto* sheet = new TScTabSheetWidget(&r.owner, QStringLiteral("Sheet"));
  BatteryTab tab(&r.owner, sheet, r.host);
  const int sets = r.host.clockSets;
  tab.ReportBatteryLevel(4711, 150);
  EXPECT_EQ(r.host.clockSets, sets);
  EXPECT_EQ(tab.BatteryBlinkTicks(), -1);
}

// The engine's battery reports over the simulated central unit, handed to
// the tab as the main window hands its notices: a unit at 190 is low (red
// in the grid, and the tab blinks); a unit whose battery is empty reports 0,
// which is a reading, not the mark of a unit that has not reported.
TEST(BatteryTab, AnEmptyBatteryAndALowOneAsTheCentralUnitReportsThem) {
  BatteryRig r;
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Running).Ok());
  rig.Engine().Activate();
  std::size_t handed = 0;
  // Hands the tab the engine's battery reports until count have come.
  auto reports = [&](long count) {
    const bool came = WaitProcessingEvents([&] { return rig.Host().Count(EngineNotice::BatteryLevel) >= count; },
                                           nullptr, std::chrono::seconds(10)) == WaitResult::Done;
    for (const auto& notices = rig.Host().Notices(); handed < notices.size(); ++handed)
      if (notices[handed].kind == EngineNotice::BatteryLevel)
        r.tab->QueueBatteryLevel(notices[handed].arg1, notices[handed].arg2);
    r.tab->StoreBatteryLevels();
    r.View().Refresh();
    return came;
  };
  r.View().Refresh();
  EXPECT_EQ(r.Cell("DUBatteryLevel", 0), "- - - -");
  EXPECT_EQ(r.Cell("DUBatteryLevel", 1), "- - - -");

  ASSERT_TRUE(rig.Simulator().Script({"status 1005 190", "request 1005"}));
  ASSERT_TRUE(reports(1));
  EXPECT_EQ(r.Levels(), "3:0\n5:190\n");
  EXPECT_EQ(r.Cell("DUBatteryLevel", 1), "10%");
  EXPECT_GE(r.tab->BatteryBlinkTicks(), 0) << "a level the grid shows red does not blink";

  ASSERT_TRUE(rig.Simulator().Script({"status 1003 0", "request 1003"}));
  ASSERT_TRUE(reports(2));
  EXPECT_EQ(r.Levels(), "3:0\n5:190\n");
  EXPECT_EQ(r.Cell("DUBatteryLevel", 0), "0%");
  EXPECT_EQ(r.Cell("BatteryLevelUpdateTime", 0), "00:00");
  rig.Stop();
}

// A disk that takes the readings' bytes but refuses every sync of the seat
// table (a write-back error): the first refused store is told, once, and the
// table's file stays named until a store is taken again.
TEST(BatteryTab, AStoreTheDiskRefusesIsToldOnceAndNamedUntilAStoreIsTaken) {
  BatteryRig r;
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  SetFileFaultHook([](const std::filesystem::path& target) {
    return target.filename() == "SeatInformation.DB" ? FileFault::SyncError : FileFault::None;
  });
  for (int second = 0; second < 3; ++second) {
    r.tab->QueueBatteryLevel(1003, 200 + second);
    EXPECT_NO_THROW(r.tab->StoreBatteryLevels());
  }
  SetFileFaultHook(nullptr);
  ASSERT_EQ(r.host.told.size(), 1u) << "told more than once, or never";
  EXPECT_TRUE(r.host.told[0].contains("SeatInformation.DB")) << r.host.told[0].toStdString();
  EXPECT_TRUE(r.host.refused.PanelText().contains("SeatInformation.DB")) << r.host.refused.PanelText().toStdString();
  EXPECT_EQ(r.Levels(), "3:0\n5:0\n");

  r.tab->QueueBatteryLevel(1003, 210);
  r.tab->StoreBatteryLevels();
  EXPECT_EQ(r.Levels(), "3:210\n5:0\n");
  r.host.refused.Recheck();
  EXPECT_EQ(r.host.refused.PanelText(), QString()) << "the file stays named after a store was taken";
}

// The second's readings go in one write; when it fails nothing of it is
// stored, the readings are dropped (the units send new ones with their next
// key presses) and the next second's readings are stored again.
TEST(BatteryTab, AStoreThatFailsDropsItsReadingsAndTheNextOnesAreStored) {
  BatteryRig r;
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  r.tab->QueueBatteryLevel(1003, 214);
  r.tab->QueueBatteryLevel(1005, 199);
  EXPECT_EQ(r.Levels(), "3:0\n5:0\n");
  SetFileFaultHook([](const std::filesystem::path& target) {
    return target.filename().string().rfind("SeatInformation", 0) == 0 ? FileFault::WriteError : FileFault::None;
  });
  EXPECT_NO_THROW(r.tab->StoreBatteryLevels());
  SetFileFaultHook(nullptr);
  EXPECT_EQ(r.Levels(), "3:0\n5:0\n");
  r.tab->StoreBatteryLevels();
  EXPECT_EQ(r.Levels(), "3:0\n5:0\n");

  r.tab->QueueBatteryLevel(1005, 210);
  r.tab->StoreBatteryLevels();
  EXPECT_EQ(r.Levels(), "3:0\n5:210\n");
  // The view reads what is stored.
  r.View().Refresh();
  ASSERT_TRUE(r.View().Locate("SeatNumber", 5));
  EXPECT_EQ(r.View().FieldByName("DUBatteryLevel").toInt(), 210);
}

// Another program holds the seat table: in an exclusive transaction, in a
// write transaction, or reading it in a transaction of its own, which holds
// every commit of the file. The second's store on the window's tick waits
// only briefly for it (also at its commit), stores nothing, names the table
// in the status bar from the second skip in a row and keeps the latest
// reading of each unit for the next second, which stores it once the lock is
// gone.
TEST(BatteryTab, TheTicksStoreUnderAnotherProgramsLockWaitsForTheNextSecond) {
  using namespace std::chrono_literals;
  for (const char* lock : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM SeatInformation"}) {
    SCOPED_TRACE(lock);
    BatteryRig r;
    r.tab->DelegateBatteryTabSheetShow(nullptr);
    r.tab->QueueBatteryLevel(1003, 190);
    r.tab->QueueBatteryLevel(1003, 214);
    r.tab->QueueBatteryLevel(1005, 199);
    const std::filesystem::path file = r.View().FilePath();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
    for (int second = 0; second < 2; ++second) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_NO_THROW(r.tab->StoreBatteryLevelsOnTick());
      EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the tick held the window for the lock";
      if (second == 0) {
        EXPECT_EQ(r.host.refused.PanelText(), QString()) << "named at the first skip: it may be a commit";
      }
    }
    EXPECT_TRUE(r.host.refused.PanelText().contains("SeatInformation") && r.host.refused.PanelText().contains("locked"))
        << r.host.refused.PanelText().toStdString();
    EXPECT_TRUE(r.host.told.empty()) << "a box for a lock";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(r.Levels(), "3:0\n5:0\n");
    r.tab->StoreBatteryLevelsOnTick();
    EXPECT_EQ(r.Levels(), "3:214\n5:199\n");
    EXPECT_EQ(r.host.refused.PanelText(), QString());
  }
}

// The blink changes the tab's image once a second at the host's timer pace,
// and a blink asked to stop ends on the normal image.
TEST(BatteryTab, TheBlinkKeepsTheHostsTimerPace) {
  BatteryRig r;
  using Blink = clockwork::BatteryTabBlink;
  r.host.ticksPerSecond = 4;
  const int before = r.sheet->State().ImageIndex();
  r.tab->SetBatteryTabBlinking(true);
  EXPECT_EQ(r.tab->BatteryBlinkTicks(), 4);
  std::vector<int> images;
  for (int i = 0; i < 8; ++i) {
    r.tab->StepBatteryTabBlink();
    images.push_back(r.sheet->State().ImageIndex());
  }
  EXPECT_EQ(images, (std::vector<int>{before, before, before, Blink::kWarningImage, Blink::kWarningImage,
                                      Blink::kWarningImage, Blink::kWarningImage, Blink::kNormalImage}));
  // Showing the tab ends it at the next change.
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  r.tab->SetBatteryTabBlinking(true);
  r.tab->SetBatteryTabBlinking(false);
  for (int i = 0; i < 4; ++i) r.tab->StepBatteryTabBlink();
  EXPECT_EQ(r.tab->BatteryBlinkTicks(), -1);
  EXPECT_EQ(r.sheet->State().ImageIndex(), Blink::kNormalImage);
}

// Outside a vote any seat may get another unit; during one only a present
// voter whose vote could not be read.
TEST(BatteryTab, DuringAVoteOnlyAPresentVoterWithAFailedReadingMayGetAnotherUnit) {
  BatteryRig r;
  const struct {
    bool voting;
    int present, votes, readError;
    bool allowed;
  } cases[] = {
      {false, 0, 0, 0, true}, {true, 1, 1, 1, true},  {true, 1, 1, 0, false},
      {true, 0, 1, 1, false}, {true, 1, 0, 1, false},
  };
  r.tab->DelegateBatteryTabSheetShow(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voting << c.present << c.votes << c.readError);
    test::SqlScript(r.db.dataRoot / "SeatInformation.DB",
                    "UPDATE SeatInformation SET VoteWeight = 1, IsPresent = " + std::to_string(c.present) +
                        ", DoesVote = " + std::to_string(c.votes) +
                        ", VoteResultReadError = " + std::to_string(c.readError) + ";");
    r.View().Refresh();
    ASSERT_TRUE(r.View().Locate("SeatNumber", 5));
    r.host.voting = c.voting;
    r.tab->BatteryStatusScDBGridCellClick(nullptr, 0);
    EXPECT_EQ(r.tab->BatteryStatusReplaceUnitGoScButton->isEnabled(), c.allowed);
    EXPECT_EQ(r.tab->BatteryStatusReplaceUnitWithScNumericEdit->isEnabled(), c.allowed);
    EXPECT_EQ(r.tab->BatteryStatusReplaceUnitScNumericEdit->IntegerValue(), c.allowed ? 1005 : 0);
  }
}

}  // namespace
}  // namespace vandrel
