// The main window's battery tab over a real delegate database and its
// run-time tables: the engine's battery reports, the cells as drawn, the
// readings' reset, the tab's blink and replacing a seat's unit, read back
// with sqlite3.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>

#include "console/MainForm.h"
#include "console/MainFormClockwork.h"
#include "console/ProgramWindows.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControlWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/forms/Application.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogSeam.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/canvas/RecordedTexts.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Drives the battery tab of an open main window through its own handlers, with seats put straight
// into the delegate database. A test adds seats first, then usually shows the tab and refreshes
// its view, because the cells are drawn from that view and not from the seating table. Battery
// levels come in either as direct reports, stored at once, or as engine notices, queued until the
// timer ticks. Results are checked on both sides: as the texts the grid draws, and as rows that
// sqlite3 reads from the files on disk.
class MainFormBatteryTest : public test::WindowTest {
 protected:
  MainFormBatteryTest() : WindowTest("battery") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    OpenWindow();
    // View() dereferences DM3, so a window that opened without it ends the test here.
    ASSERT_NE(DM3, nullptr);
  }
  // A seat with a delegate and a unit, as the seating editor stores it.
  std::int32_t AddSeat(int number, int unit, const QString& first, const QString& last) {
    Table& d = DM1->DelegateTable;
    d.Append();
    d.SetFieldValue("FirstName", first);
    d.SetFieldValue("LastName", last);
    d.SetFieldValue("VoteWeight", 1.0);
    d.Post();
    // The key is read while the table still stands on the row just posted; the seat is linked to
    // its delegate through it.
    const QVariant delegate = d.FieldByName("DelegateID");
    Table& t = DM1->SeatingTable;
    t.Append();
    t.SetFieldValue("SeatNumber", number);
    t.SetFieldValue("CameraPreset", number);
    t.Post();
    // The seat is posted in two steps: first the bare seat with its number and camera preset, then
    // an edit that links unit and delegate.
    t.Edit();
    t.SetFieldValue("DelegateUnitID", unit);
    t.SetFieldValue("DelegateID", delegate);
    t.SetFieldValue("Voting", DM1->PresentYesText);
    t.Post();
    return t.FieldByName("SeatNumberID").toInt();
  }
  Table& View() { return DM3->SeatInfoForBatteryStatusTable; }
  // Reads the file itself, so a value held only in the window's memory does not show up here.
  std::string SeatInfo(const std::string& sql) {
    return test::Sqlite(form_->Folders()->DataRoot / "SeatInformation.DB", sql);
  }
  std::string Seating() {
    return test::Sqlite(form_->Folders()->DatabaseFolder / "Seating.DB",
                        "SELECT SeatNumber || ':' || DelegateUnitID FROM Seating ORDER BY SeatNumber");
  }
  // The texts the grid's handler draws for a field of a row.
  std::string Cell(const char* field, int row) {
    // The handler finds its field by the column's name alone, so a bare column is enough; row
    // counts from 0 in the view's order, where seats 3 and 5 are rows 0 and 1.
    TScGridColumn column;
    column.fieldName = field;
    EmfRecorder recorder(100, 20);
    form_->Battery().BatteryStatusScDBGridDrawColumnCell(recorder, Rect{0, 0, 100, 20}, 0, column, row, 0);
    std::string out;
    // A cell may be drawn as several texts; they are joined in drawing order so that a test
    // compares one string.
    for (const test::DrawnText& text : test::TextRecords(recorder.Finish())) out += text.text;
    return out;
  }
  void SelectSeat(int seatNumber) {
    // The cursor has to stand on the seat before the click is passed on, as the click handler is
    // given no seat number.
    ASSERT_TRUE(View().Locate("SeatNumber", seatNumber));
    form_->Battery().BatteryStatusScDBGridCellClick(nullptr, 0);
  }

  std::vector<QString> boxes_;
  // The result each recorded box gives by default, in the same order as boxes_.
  std::vector<int> defaults_;
  int answer_ = kModalOk;
  // Declared after the fields its lambda uses, so it is destroyed before them. The exit question
  // is answered with Yes and left out of the lists; otherwise closing the window would add a box
  // no test expects.
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    if (q.text == "Exit Vandrel Control?") return static_cast<int>(kModalYes);
    boxes_.push_back(q.text);
    defaults_.push_back(q.DefaultResult());
    return answer_;
  }};
};

TEST_F(MainFormBatteryTest, AReportIsStoredInItsSeatsRowAndShownWithItsAge) {
  AddSeat(3, 1003, "Ann", "Lee");
  AddSeat(5, 1005, "Bo", "Ek");
  form_->Battery().DelegateBatteryTabSheetShow(nullptr);
  View().Refresh();
  // Before any report.
  EXPECT_EQ(Cell("DUBatteryLevel", 0), "- - - -");
  EXPECT_EQ(Cell("BatteryLevelUpdateTime", 0), "- - - -");
  EXPECT_EQ(Cell("DelegateUnitID", 0), "1003");

  // Puts the cursor on seat 5, so that the report for seat 3 has to reach another row and come
  // back.
  View().Last();
  form_->Battery().ReportBatteryLevel(1003, 205);
  // The time is only compared with 0, since its exact value depends on the clock at the moment of
  // the report.
  EXPECT_EQ(SeatInfo("SELECT SeatNumber, DUBatteryLevel, BatteryLevelUpdateTime > 0 FROM SeatInformation "
                     "ORDER BY SeatNumber"),
            "3|205|1\n5|0|0\n");
  // The view is back on the row it was on.
  EXPECT_EQ(View().FieldByName("SeatNumber").toInt(), 5);
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(), -1);  // no warning
  // The percentage is not proportional to the reading: in these tests 186 shows as 5%, 205 as 50%
  // and 214 as 95%, so the first 19 steps and the next 9 each make up 45 points.
  EXPECT_EQ(Cell("DUBatteryLevel", 0), "50%");
  EXPECT_EQ(Cell("BatteryLevelUpdateTime", 0), "00:00");
  // Ninety minutes and a half later by the window's clock.
  form_->Conference().SetClock(form_->Conference().ClockNow().addSecs(90 * 60 + 30));
  // The age is in hours and minutes with the seconds cut off: 90 minutes 30 seconds gives 01:30,
  // not 01:31. The half minute also leaves room for the time the test itself takes.
  EXPECT_EQ(Cell("BatteryLevelUpdateTime", 0), "01:30");

  // A unit without a seat is neither stored nor shown.
  form_->Battery().ReportBatteryLevel(4711, 150);
  // Counts any level other than the empty 0 and seat 3's 205, so a stray 150 would be found in
  // whichever row it landed.
  EXPECT_EQ(SeatInfo("SELECT count(*) FROM SeatInformation WHERE DUBatteryLevel NOT IN (0, 205)"), "0\n");
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(), -1);

  // A low battery starts the tab's blink.
  form_->Battery().ReportBatteryLevel(1005, 186);
  EXPECT_EQ(Cell("DUBatteryLevel", 1), "5%");
  // A blink just started has one full second of timer steps ahead of it; -1 means no blink is
  // running.
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(), 1000 / TMainForm::kTimerInterval);

  form_->Battery().ResetBatteryReadings();
  EXPECT_EQ(SeatInfo("SELECT sum(DUBatteryLevel), sum(BatteryLevelUpdateTime) FROM SeatInformation"), "0|0.0\n");
  EXPECT_EQ(Cell("DUBatteryLevel", 0), "- - - -");
  // A speaking time of zero is drawn as a time, unlike a battery level of zero, which is drawn as
  // dashes.
  EXPECT_EQ(Cell("AccumulatedSpeakingTime", 0), "00:00:00");
}

// A reading comes with every key press: the engine's readings warn at once
// and are stored together on the second's tick, not one write per press; a
// reset clears the readings taken before it, queued or stored.
TEST_F(MainFormBatteryTest, TheEnginesReadingsWarnAtOnceAndAreStoredTogetherOnTheSecondsTick) {
  AddSeat(3, 1003, "Ann", "Lee");
  AddSeat(5, 1005, "Bo", "Ek");
  form_->Battery().DelegateBatteryTabSheetShow(nullptr);
  View().Refresh();
  const char* levels =
      "SELECT SeatNumber, DUBatteryLevel, BatteryLevelUpdateTime > 0 FROM SeatInformation "
      "ORDER BY SeatNumber";
  // Calls the timer's handler as often as it would run in one second, so the test needs no real
  // waiting.
  auto secondOfTicks = [&] {
    for (int i = 0; i < 1000 / TMainForm::kTimerInterval; ++i) form_->MainFormTimerTimer(nullptr);
  };
  secondOfTicks();  // the window's clocks are counting

  form_->HandleEngineNotice(EngineNotice::BatteryLevel, 1003, 205);
  form_->HandleEngineNotice(EngineNotice::BatteryLevel, 1005, 186);
  form_->HandleEngineNotice(EngineNotice::BatteryLevel, 4711, 150);  // no seat
  // A second reading for the same unit before the tick: the later one counts, so 214 is stored and
  // 205 never reaches the file.
  form_->HandleEngineNotice(EngineNotice::BatteryLevel, 1003, 214);
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(),
            1000 / TMainForm::kTimerInterval);  // 186 is low: the warning is at once
  // The warning is already on while the file still holds no reading, which shows that warning and
  // storing are separate steps.
  EXPECT_EQ(SeatInfo(levels), "3|0|0\n5|0|0\n");

  int writes = 0;
  // Counts the writes aimed at the seat information file and answers None, so that each write goes
  // ahead as usual.
  SetFileFaultHook([&](const std::filesystem::path& target) {
    if (target.filename().string().rfind("SeatInformation", 0) == 0) ++writes;
    return FileFault::None;
  });
  secondOfTicks();
  // The hook refers to the local counter and applies beyond this window, so it is taken out before
  // anything else writes.
  SetFileFaultHook(nullptr);
  EXPECT_EQ(SeatInfo(levels), "3|214|1\n5|186|1\n");
  EXPECT_GT(writes, 0);
  EXPECT_EQ(Cell("DUBatteryLevel", 0), "95%");  // the view shows what was stored

  // Queued before the reset: cleared with the rest, and not stored after it.
  form_->HandleEngineNotice(EngineNotice::BatteryLevel, 1005, 199);
  form_->Battery().ResetBatteryReadings();
  // Gives a reading left in the queue its chance to be stored; without this second the check below
  // would pass even if the reset had missed the queue.
  secondOfTicks();
  EXPECT_EQ(SeatInfo("SELECT sum(DUBatteryLevel), sum(BatteryLevelUpdateTime) FROM SeatInformation"), "0|0.0\n");
}

TEST_F(MainFormBatteryTest, TheTabBlinksEverySecondAndEndsOnItsNormalImage) {
  TScTabSheet& tab = form_->DelegateBatteryTabSheet->State();
  // Steps only the blink, not the whole window timer, and returns the image the tab shows after
  // one second.
  auto second = [&] {
    for (int i = 0; i < 1000 / TMainForm::kTimerInterval; ++i) form_->Battery().StepBatteryTabBlink();
    return tab.ImageIndex();
  };
  const int before = tab.ImageIndex();
  EXPECT_EQ(second(), before);  // not blinking
  form_->Battery().SetBatteryTabBlinking(true);
  EXPECT_EQ(second(), clockwork::BatteryTabBlink::kWarningImage);
  // Were the blink started afresh, the next second would bring the warning image again instead of
  // the normal one.
  form_->Battery().SetBatteryTabBlinking(true);  // a second warning keeps the one blink
  EXPECT_EQ(second(), clockwork::BatteryTabBlink::kNormalImage);
  EXPECT_EQ(second(), clockwork::BatteryTabBlink::kWarningImage);
  // Showing the tab ends it at the next step, on the normal image.
  form_->Battery().DelegateBatteryTabSheetShow(nullptr);
  EXPECT_EQ(second(), clockwork::BatteryTabBlink::kNormalImage);
  EXPECT_EQ(form_->Battery().BatteryBlinkTicks(), -1);
  // The normal image one second earlier was also due in a running blink; a second normal image in
  // a row proves that it has ended.
  EXPECT_EQ(second(), clockwork::BatteryTabBlink::kNormalImage);
}

TEST_F(MainFormBatteryTest, ReplacingAUnitIsRefusedAskedAndStored) {
  AddSeat(5, 1005, "Ann", "Lee");
  AddSeat(7, 1007, "Bo", "Ek");
  form_->Battery().DelegateBatteryTabSheetShow(nullptr);
  View().Refresh();
  SelectSeat(5);
  EXPECT_TRUE(form_->Battery().BatteryStatusReplaceUnitGoScButton->isEnabled());
  EXPECT_EQ(form_->Battery().BatteryStatusReplaceUnitScNumericEdit->IntegerValue(), 1005);

  // Clears the recorded boxes first, so each check sees only the boxes of its own attempt.
  auto replace = [&](std::int64_t unit) {
    boxes_.clear();
    defaults_.clear();
    form_->Battery().BatteryStatusReplaceUnitWithScNumericEdit->SetIntegerValue(unit);
    form_->Battery().BatteryStatusReplaceUnitGoScButtonClick(nullptr);
  };
  replace(999);
  EXPECT_EQ(boxes_, (std::vector<QString>{"Invalid unit ID"}));
  // Another seat's unit: two seats would answer to it.
  replace(1007);
  EXPECT_EQ(boxes_, (std::vector<QString>{"Unit-ID is already used by seat 7!"}));
  answer_ = kModalCancel;
  replace(1017);
  EXPECT_EQ(boxes_, (std::vector<QString>{"Replace old unit 1005 with new unit 1017?"}));
  // Cancel is the default, so confirming without reading does not replace the unit.
  EXPECT_EQ(defaults_, (std::vector<int>{kModalCancel}));
  EXPECT_EQ(form_->Battery().BatteryStatusReplaceUnitWithScNumericEdit->IntegerValue(), 0);
  // Covers all three attempts above: the invalid number, the used one and the cancelled one left
  // the seating as it was.
  EXPECT_EQ(Seating(), "5:1005\n7:1007\n");

  answer_ = kModalOk;
  replace(1017);
  // The question is the only box; a replacement that succeeds is not reported.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Seating(), "5:1017\n7:1007\n");
  // The run-time table keeps its own copy of the unit number, which has to change together with
  // the seating.
  EXPECT_EQ(SeatInfo("SELECT SeatNumber || ':' || DelegateUnitID FROM SeatInformation ORDER BY SeatNumber"),
            "5:1017\n7:1007\n");
  // The fields are reset after a replacement.
  EXPECT_EQ(form_->Battery().BatteryStatusReplaceUnitScNumericEdit->IntegerValue(), 0);
  EXPECT_FALSE(form_->Battery().BatteryStatusReplaceUnitGoScButton->isEnabled());
}

TEST_F(MainFormBatteryTest, DuringAVoteOnlyAPresentVoterWithAFailedReadingMayBeReplaced) {
  AddSeat(5, 1005, "Ann", "Lee");
  AddSeat(7, 1007, "Bo", "Ek");
  // Written past the window's tables, hence the refresh below. The comparison yields 1 for seat 7
  // and 0 for seat 5, so both are present voters but only seat 7 has a failed reading.
  test::SqlScript(form_->Folders()->DataRoot / "SeatInformation.DB",
                  "UPDATE SeatInformation SET IsPresent = 1, DoesVote = 1, VoteWeight = 1, "
                  "VoteResultReadError = (SeatNumber = 7);");
  form_->Battery().DelegateBatteryTabSheetShow(nullptr);
  View().Refresh();
  bool voting = true;
  // Captured by reference, so changing the variable later ends the vote for the window too.
  form_->VoteUnderWay = [&] { return voting; };
  SelectSeat(5);
  EXPECT_FALSE(form_->Battery().BatteryStatusReplaceUnitGoScButton->isEnabled());
  EXPECT_FALSE(form_->Battery().BatteryStatusReplaceUnitWithScNumericEdit->isEnabled());
  EXPECT_EQ(form_->Battery().BatteryStatusReplaceUnitScNumericEdit->IntegerValue(), 0);
  SelectSeat(7);
  EXPECT_TRUE(form_->Battery().BatteryStatusReplaceUnitGoScButton->isEnabled());
  EXPECT_EQ(form_->Battery().BatteryStatusReplaceUnitScNumericEdit->IntegerValue(), 1007);
  voting = false;
  // The seat is selected again because the button is set on selection; the same seat 5 refused
  // above is now allowed.
  SelectSeat(5);
  EXPECT_TRUE(form_->Battery().BatteryStatusReplaceUnitGoScButton->isEnabled());

  // The new-unit field takes no minus sign.
  char32_t key = U'-';
  form_->Battery().BatteryStatusReplaceUnitWithScNumericEditKeyPress(nullptr, key);
  // The handler takes the key by reference and sets it to 0 to swallow it; a digit comes back
  // unchanged.
  EXPECT_EQ(key, 0u);
  key = U'7';
  form_->Battery().BatteryStatusReplaceUnitWithScNumericEditKeyPress(nullptr, key);
  EXPECT_EQ(key, U'7');
}

TEST_F(MainFormBatteryTest, ColumnsAreTitledByFieldAndTheirWidthsKept) {
  std::vector<TScGridColumn> columns = form_->Battery().BatteryStatusScDBGrid->State().Columns();
  ASSERT_EQ(columns.size(), 8u);
  EXPECT_EQ(columns[0].title, "Seat");
  EXPECT_EQ(columns[6].fieldName, "DUBatteryLevel");
  EXPECT_EQ(columns[6].title, "Battery level");
  EXPECT_EQ(columns[7].title, "Time since");
  columns[6].width = 123;
  // Columns() was copied into a local list, so the new width takes effect only once the list is
  // handed back.
  form_->Battery().BatteryStatusScDBGrid->State().SetColumns(columns);
  form_->Battery().DelegateBatteryTabSheetHide(nullptr);
  // The width is saved when the tab is hidden, under a name ending in the field's name, so it
  // belongs to the field and not to the column's position. The fallback 0 makes a missing value
  // fail.
  EXPECT_EQ(ReadRegistryInteger(std::string(BatteryStatusFieldWidthBaseValueName) + "DUBatteryLevel", 0), 123);
}

TEST_F(MainFormBatteryTest, BothTabsByNameAtTheWindowsDesignedSize) {
  for (const char* name :
       {"AgendaTabScToolbar", "PrintAgendaScToolbarButton", "ExportAgendaScToolbarButton",
        "AddAgendaLineScToolbarButton", "RemoveAgendaLineScToolbarButton", "MakeAgendaLineCurrentMatterScToolbarButton",
        "NextAgendaMatterScToolButton", "AgendaTabCurrentMatterLabel", "AgendaTabCurrentMatterScEdit", "AgendaDBGrid",
        "BatteryStatusScDBGrid", "BatteryStatusReplaceUnitScLabel", "BatteryStatusReplaceUnitScNumericEdit",
        "BatteryStatusReplaceUnitWithScLabel", "BatteryStatusReplaceUnitWithScNumericEdit",
        "BatteryStatusReplaceUnitGoScButton"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(form_->findChild<QWidget*>(name), nullptr);
  }
  EXPECT_NE(form_->findChild<QMenu*>("AgendaPopupMenu"), nullptr);
  for (const char* name : {"NewMatterPopupMenu", "EraseMatterPopupMenu", "BatteryLevelImageList"})
    EXPECT_NE(form_->findChild<QObject*>(name), nullptr) << name;

  AddSeat(3, 1003, "Ann", "Lee");
  AddSeat(5, 1005, "Bo", "Ek");
  // This seat gets no report, so the picture also shows a row without a reading.
  AddSeat(8, 1008, "Cy", "Moe");
  form_->Battery().ReportBatteryLevel(1003, 214);
  form_->Battery().ReportBatteryLevel(1005, 199);
  Table& agenda = DM1->AgendaTable;
  for (auto [number, matter] : {std::pair{"1", "Opening"}, std::pair{"2", "Budget"}}) {
    agenda.Append();
    agenda.SetFieldValue("MatterOrderNumber", QString(number));
    agenda.SetFieldValue("Matter", QString(matter));
    agenda.Post();
  }
  form_->show();
  const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
  std::filesystem::create_directories(folder);
  // Each entry is a control to check and the page it must lie in. Entries of one page share a file
  // name, so the last grab is the one kept.
  const struct {
    TScTabSheetWidget* tab;
    QWidget* bottom;
    const char* file;
  } tabs[] = {
      {form_->AgendaTabSheet, form_->Agenda().AgendaDBGrid, "MainFormAgenda.png"},
      {form_->AgendaTabSheet, form_->findChild<QWidget*>("AgendaTabCurrentMatterLabel"), "MainFormAgenda.png"},
      {form_->AgendaTabSheet, form_->findChild<QWidget*>("NextAgendaMatterScToolButton"), "MainFormAgenda.png"},
      {form_->DelegateBatteryTabSheet, form_->findChild<QWidget*>("BatteryStatusReplaceUnitScLabel"),
       "MainFormBattery.png"},
      {form_->DelegateBatteryTabSheet, form_->findChild<QWidget*>("BatteryStatusReplaceUnitWithScLabel"),
       "MainFormBattery.png"},
      {form_->DelegateBatteryTabSheet, form_->Battery().BatteryStatusReplaceUnitGoScButton, "MainFormBattery.png"}};
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.file);
    form_->MainScPageControl->State().SetActivePage(&t.tab->State());
    // Lets the page change and its layout take effect before visibility and positions are read.
    QApplication::processEvents();
    EXPECT_TRUE(t.bottom->isVisible());
    EXPECT_GT(t.bottom->width(), 30);
    // Everything of the tab lies inside its page.
    const QRect inPage(t.bottom->mapTo(t.tab, QPoint(0, 0)), t.bottom->size());
    // The control may be nested in other widgets, so its rectangle is first mapped into the page's
    // coordinates.
    EXPECT_TRUE(t.tab->rect().contains(inPage)) << inPage.x() << "," << inPage.y();
    // The picture is saved for viewing and compared with nothing.
    form_->grab().save(QString::fromStdString((folder / t.file).string()));
  }
}

}  // namespace
}  // namespace vandrel
