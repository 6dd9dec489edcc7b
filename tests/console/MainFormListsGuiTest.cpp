// The main window during a meeting: the channel area's holders and booked
// speaking seconds, the speaker and reply list tab, and the engine's notices
// handed to their handlers, in-process over the program's own databases and,
// end to end, over the engine on the simulated central unit.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "console/VotingTab.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScStatusPane.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "engine/commthrd.h"
#include "engine/confcont.h"
#include "engine/vclsynch.h"
#include "platform/forms/Application.h"
#include "platform/forms/AutomationRunner.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/DisplayForm.h"
#include "seating/RollCall.h"
#include "seating/RollCallDashForm.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class MainFormListsTest : public test::WindowTest {
 protected:
  MainFormListsTest() : WindowTest("lists") {}
  void TearDown() override {
    qunsetenv("VANDREL_PORT_COM1");
    WindowTest::TearDown();
  }

  // A seat of SeatInformation with a unit.
  static void AddSeat(int seat, int unit, const QString& first, const QString& last, const QString& organisation) {
    Table& t = DM3->SeatInfoForBatteryStatusTable;
    t.Append();
    t.SetFieldValue("SeatInfoID", seat);
    t.SetFieldValue("SeatNumber", seat);
    t.SetFieldValue("FirstName", first);
    t.SetFieldValue("LastName", last);
    t.SetFieldValue("Organisation", organisation);
    t.SetFieldValue("DelegateUnitID", unit);
    t.SetFieldValue("AccumulatedSpeakingTime", 100);
    t.Post();
    DM3->SeatInfoWorkTable.Refresh();
  }
  // Entries of a list: number and unit.
  static void FillList(Table& list, const std::vector<std::pair<int, int>>& entries) {
    for (const auto& [number, unit] : entries) {
      list.Append();
      list.SetFieldValue("EntryOrderNumber", number);
      list.SetFieldValue("DelegateUnitID", unit);
      list.SetFieldValue("DelegateName", QStringLiteral("D%1").arg(unit));
      list.Post();
    }
  }
  // The units in list order and their numbers.
  static std::vector<int> Units(Table& list) {
    list.Refresh();
    std::vector<int> units;
    for (list.First(); !list.Eof(); list.Next()) units.push_back(list.FieldByName("DelegateUnitID").toInt());
    return units;
  }
  static std::vector<int> Numbers(Table& list) {
    list.Refresh();
    std::vector<int> numbers;
    for (list.First(); !list.Eof(); list.Next()) numbers.push_back(list.FieldByName("EntryOrderNumber").toInt());
    return numbers;
  }
  static std::vector<int> SelectedRows(TScDBGridWidget* grid) {
    std::vector<int> rows;
    for (int r = 0; r < grid->Rows(); ++r)
      if (grid->State().IsRowSelected(r)) rows.push_back(r);
    return rows;
  }
  static QString Caption(TScLabelWidget& label) { return QString::fromStdString(label.Label().Caption()); }
  std::string AccumulatedSeconds(int unit) const {
    const std::filesystem::path file = DM3->SeatInfoForBatteryStatusTable.FilePath();
    test::CommandResult r = test::RunCommand("sqlite3 -batch -readonly '" + file.string() +
                                             "' \"SELECT AccumulatedSpeakingTime FROM SeatInformation WHERE "
                                             "DelegateUnitID = " +
                                             std::to_string(unit) + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  }

  std::vector<QString> boxes_;
  int boxAnswer_ = kModalYes;
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    if (q.text == "Exit Vandrel Control?") return static_cast<int>(kModalYes);
    boxes_.push_back(q.text);
    return boxAnswer_;
  }};
};

// ---- Channel area ----

TEST_F(MainFormListsTest, HoldersAreNamedInTheAreaAndOnTheDisplay) {
  OpenedSettingsRegistry().WriteInteger("UsePrioUnitAsPlatformMic", 1);
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  rig.Engine().SetChairmanUnit(1001, false);
  rig.Engine().SetPriorityUnit(1002, false);
  form.AttachEngine(&rig.Engine());
  AddSeat(10, 1010, "Anna", "Berg", "Council");
  ASSERT_NE(DisplayForm, nullptr);

  // Nobody speaks: every row is free.
  for (TScEdit* e : {form.Channels().AudioChannelOneUserShow, form.Channels().PlatformUserShow})
    EXPECT_EQ(e->text(), "Available");
  EXPECT_FALSE(form.Channels().FreeAudioChannel1Button->isEnabled());

  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 1010);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 1001);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 4, 1040);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 3, 1002);
  EXPECT_EQ(form.Channels().AudioChannelOneUserShow->text(), "Anna Berg");
  EXPECT_EQ(form.Channels().AudioChannelTwoUserShow->text(), "Chairman");
  EXPECT_EQ(form.Channels().AudioChannelThreeUserShow->text(), "Platform")
      << "the priority unit as platform microphone";
  EXPECT_EQ(form.Channels().PlatformUserShow->text(), "00001040") << "an unknown unit in eight digits";
  EXPECT_TRUE(form.Channels().FreeAudioChannel1Button->isEnabled());
  EXPECT_TRUE(form.Channels().FreePlatformButton->isEnabled());
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakerLabel(0)), "Anna Berg");
  EXPECT_EQ(Caption(DisplayForm->CurrentOrganisationLabel(0)), "Council");
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakerLabel(2)), "00001040") << "the platform holder's text";
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakersLabel()), "Anna Berg, Chairman, 00001040");

  // The priority unit's live microphone on channel 3 speaks for whoever holds
  // the platform, and for the platform itself while nobody does: never shown
  // as available, whichever of the two changes first.
  const struct {
    int channel;
    std::uint32_t unit;
    const char* shown;
  } platformSteps[] = {
      {4, 0, "Platform"}, {4, 1010, "Anna Berg"}, {4, 0, "Platform"},
      {3, 0, ""},         {3, 1002, "Platform"},  {4, 1040, "00001040"},
  };
  for (const auto& step : platformSteps) {
    SCOPED_TRACE("channel " + std::to_string(step.channel) + " to " + std::to_string(step.unit));
    form.HandleEngineNotice(EngineNotice::ChannelChanged, step.channel, static_cast<std::int32_t>(step.unit));
    EXPECT_EQ(Caption(DisplayForm->CurrentSpeakerLabel(2)).toStdString(), step.shown);
  }

  // Without the setting the priority unit is shown as itself.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 0);
  EXPECT_EQ(form.Channels().AudioChannelOneUserShow->text(), "Available");
  EXPECT_FALSE(form.Channels().FreeAudioChannel1Button->isEnabled());
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakerLabel(0)), "");
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakersLabel()), "Chairman, 00001040");
  form.AttachEngine(nullptr);
}

// While the unit test's window is open it takes every click: a live
// channel's release button is greyed, and says why, rather than standing
// enabled under a click that cannot reach it; it is back once the test closes.
TEST_F(MainFormListsTest, TheUnitTestsWindowGreysTheReleaseButtonsAndSaysWhy) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  form.AttachEngine(&rig.Engine());
  AddSeat(10, 1010, "Anna", "Berg", "Council");
  form.show();
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 1010);
  TScToolButtonWidget* release = form.Channels().FreeAudioChannel1Button;
  ASSERT_TRUE(release->isEnabled());

  bool shown = false, enabledWhileOpen = true;
  QString why;
  int clicksTaken = 0;
  release->Button().OnClick = [&](QObject*) { ++clicksTaken; };
  dialogseam::ScopedFormAnswerer show([](QWidget& w) -> std::optional<int> {
    if (dynamic_cast<TDelegateUnitTestForm*>(&w)) return std::nullopt;
    return kModalCancel;
  });
  std::function<void()> drive = [&] {
    auto* test = dynamic_cast<TDelegateUnitTestForm*>(QApplication::activeModalWidget());
    if (!test || !test->isVisible()) {
      QTimer::singleShot(10, drive);
      return;
    }
    shown = true;
    enabledWhileOpen = release->isEnabled();
    why = release->toolTip();
    // The operator clicks the button where it stands in the main window.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      release->mapTo(&form, release->rect().center()));
    // A holder that changes meanwhile leaves it greyed too.
    form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 1010);
    EXPECT_FALSE(form.Channels().FreeAudioChannel2Button->isEnabled());
    test->done(kModalCancel);
  };
  QTimer::singleShot(0, drive);
  form.TestDelegateUnitsMenuClick(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(enabledWhileOpen) << "enabled under a window that takes every click";
  EXPECT_EQ(why,
            "The delegate unit test is open: a microphone is switched off here once it is closed, or at its "
            "unit meanwhile.");
  EXPECT_EQ(clicksTaken, 0);
  EXPECT_TRUE(release->isEnabled()) << "back once the test is closed";
  EXPECT_TRUE(form.Channels().FreeAudioChannel2Button->isEnabled());
  EXPECT_EQ(release->toolTip(), "");
  EXPECT_EQ(Caption(DisplayForm->CurrentSpeakersLabel()), "Anna Berg, Anna Berg");
  form.AttachEngine(nullptr);
}

TEST_F(MainFormListsTest, SpeakingSecondsAreBookedIntoSeatInformation) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  AddSeat(10, 1010, "Anna", "Berg", "Council");
  AddSeat(11, 1011, "", "Olsen", "");

  // 75 seconds on channel 2, then the channel is free: 100 + 75.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 1010);
  for (int i = 0; i < 75; ++i) form.Channels().CountChannelSpeakingSecond();
  EXPECT_EQ(form.Channels().ChannelSpeakingSeconds(1), 75);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 0);
  EXPECT_EQ(AccumulatedSeconds(1010), "175\n");

  // Passed straight on: the first speaker's 30 seconds are booked before the
  // counter starts again for the second.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 1010);
  for (int i = 0; i < 30; ++i) form.Channels().CountChannelSpeakingSecond();
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 1011);
  EXPECT_EQ(AccumulatedSeconds(1010), "205\n");
  EXPECT_EQ(form.Channels().ChannelSpeakingSeconds(0), 0);
  for (int i = 0; i < 5; ++i) form.Channels().CountChannelSpeakingSecond();
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 0);
  EXPECT_EQ(AccumulatedSeconds(1011), "105\n");

  // A holder without a seat books nothing; the platform counts nothing.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 3, 4242);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 4, 1010);
  form.Channels().CountChannelSpeakingSecond();
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 3, 0);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 4, 0);
  EXPECT_EQ(AccumulatedSeconds(1010), "205\n");
}

TEST_F(MainFormListsTest, BadChannelNumbersAndTimeOutsChangeNothingElse) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  for (std::int32_t channel : {0, 5, -1, 1000}) {
    form.HandleEngineNotice(EngineNotice::ChannelChanged, channel, 1010);
    form.HandleEngineNotice(EngineNotice::SpeakingTimeExpired, channel, 1);
  }
  for (TScEdit* e : {form.Channels().AudioChannelOneUserShow, form.Channels().AudioChannelTwoUserShow,
                     form.Channels().AudioChannelThreeUserShow, form.Channels().PlatformUserShow})
    EXPECT_EQ(e->text(), "Available");
  for (Image* i : {form.Channels().ChannelOneSpeakerTimedOutImage, form.Channels().ChannelTwoSpeakerTimedOutImage,
                   form.Channels().ChannelThreeSpeakerTimedOutImage, form.Channels().PlatformSpeakerTimedOutImage})
    EXPECT_TRUE(i->isHidden());

  form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 1010);
  form.HandleEngineNotice(EngineNotice::SpeakingTimeExpired, 2, 1);
  EXPECT_FALSE(form.Channels().ChannelTwoSpeakerTimedOutImage->isHidden());
  EXPECT_EQ(form.Channels().ChannelTwoSpeakerTimedOutImage->Picture().toImage(),
            form.Channels().SpeakerListToolbarImageList->Get(14).toImage());
  form.HandleEngineNotice(EngineNotice::SpeakingTimeExpired, 2, 0);
  EXPECT_EQ(form.Channels().ChannelTwoSpeakerTimedOutImage->Picture().toImage(),
            form.Channels().SpeakerListToolbarImageList->Get(16).toImage());
  // The channel free: the time-out picture goes.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 0);
  EXPECT_TRUE(form.Channels().ChannelTwoSpeakerTimedOutImage->isHidden());
}

TEST_F(MainFormListsTest, TheSeatingWindowsReadTheHoldersAndTheFooterOrder) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  ASSERT_NE(DisplayForm, nullptr);
  DisplayForm->FooterShowSpeakerMode = 1;
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 3, 1030);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 1010);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 4, 1040);
  SeatingHost& host = form.Seating();
  EXPECT_EQ(host.UnitOnChannel(1), 1010u);
  EXPECT_EQ(host.UnitOnChannel(2), 0u);
  EXPECT_EQ(host.UnitOnChannel(3), 1030u);
  EXPECT_EQ(host.UnitOnChannel(4), 1040u);
  EXPECT_EQ(host.SpeakingChannels(), (std::vector<int>{2, 0, 3}));
  // Passed straight on, the channel is taken anew: last, and once.
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 3, 1031);
  form.HandleEngineNotice(EngineNotice::ChannelChanged, 1, 0);
  EXPECT_EQ(host.SpeakingChannels(), (std::vector<int>{3, 2}));
  EXPECT_EQ(host.UnitOnChannel(1), 0u);
}

TEST_F(MainFormListsTest, UnitRepliesReachTheRollCallAndTheUnitTest) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  ASSERT_NE(windows.RollCall(), nullptr);
  EXPECT_EQ(windows.UnitTest(), nullptr);
  TRollCall& rollCall = windows.RollCall()->RollCall;
  // No roll call, no unit test: nothing is kept.
  form.HandleEngineNotice(EngineNotice::UnitReply, 1001, 200);
  EXPECT_TRUE(rollCall.ReceivedUnits.empty());

  rollCall.RollCallMode = TRollCall::kTraditional;
  form.HandleEngineNotice(EngineNotice::UnitReply, 1001, 200);
  form.HandleEngineNotice(EngineNotice::UnitReply, 1002, 200);
  EXPECT_EQ(rollCall.ReceivedUnits, (std::deque<std::uint32_t>{1001, 1002}));
  rollCall.RollCallMode = TRollCall::kIdle;
  rollCall.ReceivedUnits.clear();

  TDelegateUnitTestForm unitTest(&form, form.Seating(), form.RunTimeTables());
  ASSERT_EQ(windows.UnitTest(), &unitTest);
  TDelegateUnitTestForm::testunit asked;
  asked.Unit = 1005;
  unitTest.Units = {asked};
  unitTest.CurrentUnit = 0;
  unitTest.UnitUnderTest = 1005;
  unitTest.TestState = TDelegateUnitTestForm::kRunning;
  form.HandleEngineNotice(EngineNotice::UnitReply, 1004, 190);
  EXPECT_EQ(unitTest.Units[0].GoodContacts, 0) << "another unit's reply";
  form.HandleEngineNotice(EngineNotice::UnitReply, 1005, 190);
  EXPECT_EQ(unitTest.Units[0].GoodContacts, 1);
  EXPECT_EQ(unitTest.Units[0].StatusByte, 190);
}

// ---- The list tab ----

TEST_F(MainFormListsTest, TheMoveButtonsRenumberTheSelectedEntries) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  Table& list = DM3->SpeakerListTable;
  struct Case {
    const char* what;
    TScToolButtonWidget* button;
    std::vector<int> select;  // rows
    std::vector<int> units;   // the list after the move
    std::vector<int> selectedAfter;
  };
  const Case cases[] = {
      {"top", form.Lists().SpeakerListRangeFirstButton, {1, 3}, {1002, 1004, 1001, 1003, 1005}, {0, 1}},
      {"up", form.Lists().SpeakerListRangeUpOneLevelButton, {1, 3}, {1002, 1001, 1004, 1003, 1005}, {0, 2}},
      {"down", form.Lists().SpeakerListRangeDownOneLevelButton, {1, 3}, {1001, 1003, 1002, 1005, 1004}, {2, 4}},
      {"bottom", form.Lists().SpeakerListRangeLastButton, {1, 3}, {1001, 1003, 1005, 1002, 1004}, {3, 4}},
      {"first up", form.Lists().SpeakerListRangeUpOneLevelButton, {0}, {1001, 1002, 1003, 1004, 1005}, {0}},
      {"last two down",
       form.Lists().SpeakerListRangeDownOneLevelButton,
       {3, 4},
       {1001, 1002, 1003, 1004, 1005},
       {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.EmptyTable();
    FillList(list, {{1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}, {5, 1005}});
    form.Lists().RefreshSpeakerList(0, 0);
    for (int row : c.select) form.Lists().SpeakerListDBTable->State().ToggleRowSelected(row);
    form.Lists().SpeakerListDBTableCellClick(form.Lists().SpeakerListDBTable, 0);
    ASSERT_TRUE(c.button->Click().ok);
    EXPECT_EQ(Units(list), c.units);
    EXPECT_EQ(Numbers(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(SelectedRows(form.Lists().SpeakerListDBTable), c.selectedAfter);
    EXPECT_TRUE(c.button->isEnabled()) << "the button comes back";
    EXPECT_FALSE(list.ControlsDisabled());
    form.Lists().SpeakerListDBTable->State().ClearSelection();
  }
}

TEST_F(MainFormListsTest, TheGridsColumnsShareTheGridsWidthWithAndWithoutTheReplyList) {
  for (int replyFunction : {0, 1}) {
    SCOPED_TRACE(replyFunction);
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", replyFunction);
    TMainForm form(nullptr, setup_);
    ProgramWindows windows(form);
    form.resize(1024, 740);
    form.show();
    QApplication::processEvents();
    const int tab = form.SpeakerListTabSheet->width();
    EXPECT_EQ(form.Lists().ReplyListDBTable->isVisible(), replyFunction == 0);
    std::vector<TScDBGridWidget*> grids{form.Lists().SpeakerListDBTable};
    if (replyFunction == 0) {
      grids.push_back(form.Lists().ReplyListDBTable);
      EXPECT_LT(form.Lists().SpeakerListDBTable->width(), tab / 2);
    } else {
      EXPECT_GT(form.Lists().SpeakerListDBTable->width(), tab / 2);
    }
    for (TScDBGridWidget* grid : grids) {
      const int share = (grid->width() - 35 - 25) / 3;
      EXPECT_EQ(grid->State().ColumnWidths(), (std::vector<int>{35, share, share, share}));
    }
    form.hide();
  }
}

TEST_F(MainFormListsTest, ButtonsFollowTheSelection) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  FillList(DM3->ReplyListTable, {{1, 1001}, {2, 1002}, {3, 1003}});
  form.Lists().RefreshReplyList(0, 0);
  auto enabled = [&] {
    std::string s;
    for (TScToolButtonWidget* b : {form.Lists().ReplyListTalkButton, form.Lists().ReplyListPlatformTalkButton,
                                   form.Lists().ReplyListRangeFirstButton, form.Lists().ReplyListRangeUpOneLevelButton,
                                   form.Lists().ReplyListRangeDownOneLevelButton, form.Lists().ReplyListRangeLastButton,
                                   form.Lists().ReplyListDeleteRangeButton})
      s += b->isEnabled() ? '1' : '0';
    return s;
  };
  TScDBGrid& grid = form.Lists().ReplyListDBTable->State();
  EXPECT_EQ(enabled(), "0000000") << "nothing selected";
  grid.ToggleRowSelected(1);
  form.Lists().ReplyListDBTableCellClick(nullptr, 0);
  EXPECT_EQ(enabled(), "1111111") << "one row: the floor buttons too";
  grid.ToggleRowSelected(2);
  form.Lists().ReplyListDBTableCellClick(nullptr, 0);
  EXPECT_EQ(enabled(), "0011111") << "two rows: no floor";
  form.Lists().UpdateReplyListButtons(true);
  EXPECT_EQ(enabled(), "0000000") << "forced off";
  EXPECT_TRUE(form.Lists().ReplyListLockButton->isEnabled()) << "the lock is never touched";

  // The lock: caption and bold.
  ASSERT_TRUE(form.Lists().ReplyListLockButton->Click().ok);
  EXPECT_EQ(Caption(*form.Lists().ReplyListTableCaption), "Reply list (Locked):");
  EXPECT_EQ(form.Lists().ReplyListTableCaption->Label().GetFont().weight, 700);
  ASSERT_TRUE(form.Lists().ReplyListLockButton->Click().ok);
  EXPECT_EQ(Caption(*form.Lists().ReplyListTableCaption), "Reply list:");
  EXPECT_EQ(form.Lists().ReplyListTableCaption->Label().GetFont().weight, 400);
}

// One row taken as a user takes it (a mouse click on the grid, or the
// automation's `row`) enables all seven buttons, in both lists; a second row
// added keeps the move and delete buttons and takes the floor buttons away.
TEST_F(MainFormListsTest, OneClickedRowEnablesAllSevenButtons) {
  OpenedSettingsRegistry().WriteInteger("ReplyFunction", 0);  // the reply list shown
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  form.show();
  FillList(DM3->SpeakerListTable, {{1, 1001}, {2, 1002}});
  FillList(DM3->ReplyListTable, {{1, 1003}, {2, 1004}});
  form.Lists().RefreshSpeakerList(0, 0);
  form.Lists().RefreshReplyList(0, 0);
  AutomationRunner runner{AutomationRunnerOptions{}};
  SpeakerListsTab& lists = form.Lists();
  const struct {
    TScDBGridWidget* grid;
    std::vector<TScToolButtonWidget*> buttons;
  } sides[] = {
      {lists.SpeakerListDBTable,
       {lists.SpeakerListTalkButton, lists.SpeakerListPlatformTalkButton, lists.SpeakerListRangeFirstButton,
        lists.SpeakerListRangeUpOneLevelButton, lists.SpeakerListRangeDownOneLevelButton,
        lists.SpeakerListRangeLastButton, lists.SpeakerListDeleteRangeButton}},
      {lists.ReplyListDBTable,
       {lists.ReplyListTalkButton, lists.ReplyListPlatformTalkButton, lists.ReplyListRangeFirstButton,
        lists.ReplyListRangeUpOneLevelButton, lists.ReplyListRangeDownOneLevelButton, lists.ReplyListRangeLastButton,
        lists.ReplyListDeleteRangeButton}},
  };
  for (const auto& side : sides) {
    const QString name = side.grid->objectName();
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(side.grid->isVisible());
    ASSERT_EQ(side.grid->Rows(), 2);
    auto enabled = [&] {
      std::string s;
      for (TScToolButtonWidget* b : side.buttons) s += b->isEnabled() ? '1' : '0';
      return s;
    };
    auto rowCentre = [&](int row) {
      const Rect cell = side.grid->State().CellRect(row, 1);
      return QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2);
    };
    EXPECT_EQ(enabled(), "0000000") << "nothing selected";
    QTest::mouseClick(side.grid, Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    EXPECT_EQ(SelectedRows(side.grid), std::vector<int>{1});
    EXPECT_EQ(enabled(), "1111111") << "one row clicked";
    QTest::mouseClick(side.grid, Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(enabled(), "0011111") << "a second row joins with Ctrl";
    QTest::mouseClick(side.grid, Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
    EXPECT_EQ(enabled(), "1111111") << "back to one row";

    EXPECT_EQ(runner.RunLine("row " + name + " 1").toStdString(), "ok");
    EXPECT_EQ(SelectedRows(side.grid), std::vector<int>{1});
    EXPECT_EQ(enabled(), "1111111") << "one row by automation";
    EXPECT_EQ(runner.RunLine("row " + name + " 0").toStdString(), "ok");
    EXPECT_EQ(SelectedRows(side.grid), std::vector<int>{0});
    EXPECT_EQ(enabled(), "1111111") << "another row alone";
    EXPECT_EQ(runner.RunLine("row " + name + " 1 add").toStdString(), "ok");
    EXPECT_EQ(enabled(), "0011111") << "two rows by automation";
    // The buttons stay as they are while time passes (the list's timers and notices).
    QTest::qWait(200);
    EXPECT_EQ(enabled(), "0011111");
  }
  form.hide();
}

TEST_F(MainFormListsTest, WithdrawnRequestsGoUnderTheListsLockAndCountsFollow) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  form.AttachEngine(&rig.Engine());
  Table& list = DM3->SpeakerListTable;
  FillList(list, {{1, 1001}, {2, 1002}, {3, 1003}});
  form.HandleEngineNotice(EngineNotice::SpeakerListChanged, 0, 0);
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "3 in speaker list");
  EXPECT_EQ(Caption(DisplayForm->NumberOfSpeakersInQueueLabel()), "3");
  form.Lists().SpeakerListDBTable->State().ToggleRowSelected(1);
  form.Lists().SpeakerListDBTable->State().ToggleRowSelected(2);

  // The engine holds the list: the window waits for it before it deletes.
  std::atomic<bool> held{false};
  std::atomic<std::int64_t> releasedAt{0};
  std::thread engineSide([&] {
    CriticalSectionGuard guard(rig.Engine().SpeakerListLock());
    held = true;
    std::this_thread::sleep_for(150ms);
    releasedAt = std::chrono::steady_clock::now().time_since_epoch().count();
  });
  while (!held) std::this_thread::yield();
  form.HandleEngineNotice(EngineNotice::SpeakerRequestWithdrawn, 1003, 0);
  const std::int64_t doneAt = std::chrono::steady_clock::now().time_since_epoch().count();
  engineSide.join();
  EXPECT_GE(doneAt, releasedAt.load());
  EXPECT_EQ(Units(list), (std::vector<int>{1001, 1002}));
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "2 in speaker list");
  EXPECT_EQ(SelectedRows(form.Lists().SpeakerListDBTable), std::vector<int>{1}) << "the gone row's selection dropped";

  // A unit not in the list, and unit 0: the list stays, the count is shown.
  form.HandleEngineNotice(EngineNotice::SpeakerRequestWithdrawn, 4242, 0);
  form.HandleEngineNotice(EngineNotice::SpeakerRequestWithdrawn, 0, 0);
  EXPECT_EQ(Units(list), (std::vector<int>{1001, 1002}));
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "2 in speaker list");
  form.AttachEngine(nullptr);
}

TEST_F(MainFormListsTest, ALockedListTableLosesNothingAndTheNextNoticeCatchesUp) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  Table& list = DM3->SpeakerListTable;
  FillList(list, {{1, 1001}, {2, 1002}});
  form.Lists().RefreshSpeakerList(0, 0);
  // Another connection (as another process would) holds the table's file:
  // the withdrawal can neither be read nor written.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(list.FilePath().string().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; DELETE FROM SpeakerList WHERE 0;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  form.HandleEngineNotice(EngineNotice::SpeakerRequestWithdrawn, 1001, 0);
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "2 in speaker list");
  EXPECT_FALSE(list.ControlsDisabled());
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The engine's withdrawal again, now the file is free.
  form.HandleEngineNotice(EngineNotice::SpeakerRequestWithdrawn, 1001, 0);
  EXPECT_EQ(Units(list), std::vector<int>{1002});
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "1 in speaker list");
}

// ---- End to end: the engine on the simulated central unit ----

class MainFormListsSimTest : public MainFormListsTest {
 protected:
  void TearDown() override {
    CloseWindow();
    rig_.Stop();
    MainFormListsTest::TearDown();
  }
  // The window over its own central unit session on cu-sim's units
  // 1001-1010, its windows made, the start-up over and the conference running.
  void StartMeeting() {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator({"--units", "1001-1010"}, error)) << error;
    qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(rig_.Simulator().SlavePath()));
    setup_.centralUnitSession = true;
    TMainForm& form = OpenWindow(false);
    ASSERT_EQ(form.CentralUnitStatus, CU_QUERY_OK);
    windows_ = std::make_unique<ProgramWindows>(form);
    // The start-up is over (the program's entry says so after the windows).
    form.CentralUnit()->EndStartup();
    form.Status().SetConferenceState(ConferenceStatus::kRunning);
  }
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
    return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
  }
  // A setting that changes how the meeting runs starts it over on the
  // engine's next passes (microphones off, every request cleared): true once
  // the clear went out after frame index from, and a little later.
  bool WaitForStartOver(test::EngineRig& rig, std::size_t from) {
    const bool cleared = Wait([&] {
      const std::vector<test::LoggedFrame> frames = rig.FramesReceived();
      for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].Code() == CU_CMD_CLEAR_REQUEST) return true;
      return false;
    });
    Wait([] { return false; }, 300ms);
    return cleared;
  }

  test::EngineRig rig_;
};

TEST_F(MainFormListsSimTest, KeyPressesReachTheListTabAndDeletesClearTheUnitsRequests) {
  ASSERT_NO_FATAL_FAILURE(StartMeeting());
  TMainForm& form = *form_;
  test::EngineRig& rig = rig_;
  // The operator gives the floor: requests wait in the list.
  const std::size_t before = rig.FramesReceived().size();
  form.Engine()->SetSpeakerListControl(1, false, false);
  // The change starts the meeting over (every request cleared) on the
  // engine's next passes: the delegates press their keys after that.
  ASSERT_TRUE(WaitForStartOver(rig, before));
  auto count = [&] { return form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(); };

  ASSERT_TRUE(rig.Simulator().Script({"request 1003"}));
  ASSERT_TRUE(Wait([&] { return count() == "1 in speaker list" && form.Lists().SpeakerListDBTable->Rows() == 1; }))
      << count();
  EXPECT_EQ(form.Lists().SpeakerListDBTable->State().FieldValueAt(0, "DelegateUnitID").toInt(), 1003);
  ASSERT_TRUE(rig.Simulator().Script({"withdraw 1003"}));
  ASSERT_TRUE(Wait([&] { return count() == "0 in speaker list" && form.Lists().SpeakerListDBTable->Rows() == 0; }))
      << count();

  ASSERT_TRUE(rig.Simulator().Script({"request 1001", "request 1002", "request 1004", "request 1005"}));
  ASSERT_TRUE(Wait([&] { return count() == "4 in speaker list"; })) << count();
  const std::size_t framesBefore = rig.FramesReceived().size();
  TScDBGrid& grid = form.Lists().SpeakerListDBTable->State();
  for (int row : {0, 1, 3}) grid.ToggleRowSelected(row);
  form.Lists().SpeakerListDBTableCellClick(nullptr, 0);
  ASSERT_TRUE(form.Lists().SpeakerListDeleteRangeButton->Click().ok);
  EXPECT_EQ(count(), "1 in speaker list");
  EXPECT_TRUE(grid.SelectedRows().empty());
  EXPECT_EQ(Units(DM3->SpeakerListTable), std::vector<int>{1004});
  std::vector<std::uint32_t> cleared;
  const std::vector<test::LoggedFrame> frames = rig.FramesReceived();
  for (std::size_t i = framesBefore; i < frames.size(); ++i)
    if (frames[i].Code() == CU_CMD_CLEAR_REQUEST) cleared.push_back(frames[i].Address());
  EXPECT_EQ(cleared, (std::vector<std::uint32_t>{1001, 1002, 1005}));

  // The central unit stops answering: the delete still ends, within the
  // engine's bounds, and the window goes on.
  ASSERT_TRUE(rig.Simulator().Script({"fault drop x1000"}));
  grid.ToggleRowSelected(0);
  form.Lists().SpeakerListDBTableCellClick(nullptr, 0);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(form.Lists().SpeakerListDeleteRangeButton->Click().ok);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
  EXPECT_EQ(count(), "0 in speaker list");
  EXPECT_TRUE(Units(DM3->SpeakerListTable).empty());
}

// A delegate withdraws and presses again so quickly that the engine reads
// both key presses before the main thread has run the withdrawal's notice:
// the new request is in the list afterwards, at its end, as if the two
// presses had come far apart. (The window deleting the withdrawn unit's row
// late took the new request with it.)
class MainFormQuickPressTest : public MainFormListsSimTest {
 protected:
  void WithdrawAndPressAgain(bool rightKey) {
    test::EngineRig rig;
    std::string error;
    ASSERT_TRUE(rig.StartSimulator({"--units", "1001-1010"}, error)) << error;
    qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(rig.Simulator().SlavePath()));
    setup_.centralUnitSession = true;
    TMainForm form(nullptr, setup_);
    ASSERT_EQ(form.CentralUnitStatus, CU_QUERY_OK);
    ProgramWindows windows(form);
    form.CentralUnit()->EndStartup();
    form.Status().SetConferenceState(ConferenceStatus::kRunning);
    ConferenceController& engine = *form.Engine();
    const std::size_t before = rig.FramesReceived().size();
    engine.SetReplyFunction(0, 0, false);  // the right-hand key serves the reply list
    engine.SetSpeakerListControl(1, false, false);
    ASSERT_TRUE(WaitForStartOver(rig, before));
    Table& list = rightKey ? DM3->ReplyListTable : DM3->SpeakerListTable;
    const std::string key = rightKey ? " right" : "";

    ASSERT_TRUE(rig.Simulator().Script({"request 1003" + key, "request 1004" + key}));
    ASSERT_TRUE(Wait([&] { return Units(list) == std::vector<int>{1003, 1004}; }));
    // The window's notices are held (a busy main thread) until the engine
    // has read both presses and polled again.
    VCLSynchThread& calls = form.CentralUnit()->Core().Calls();
    calls.Pause();
    const std::size_t mark = rig.Frames().size();
    ASSERT_TRUE(rig.Simulator().Script({"withdraw 1003" + key, "request 1003" + key}));
    const bool readBoth = Wait([&] {
      const std::vector<test::LoggedFrame> frames = rig.Frames();
      int step = 0;  // the withdrawal, the new press, then an empty reply
      for (std::size_t i = mark; i < frames.size(); ++i) {
        const test::LoggedFrame& f = frames[i];
        if (f.In() || f.Code() != CU_CMD_NEXT_REQUEST) continue;
        if (step == 0 && f.Address() == 1003 && (f.Data(0) & 0x40)) step = 1;
        if (step == 1 && f.Address() == 1003 && !(f.Data(0) & 0x40)) step = 2;
        if (step == 2 && f.Address() == 0) return true;
      }
      return false;
    });
    calls.Resume();
    ASSERT_TRUE(readBoth);
    // Every notice the engine posted meanwhile runs before this marker.
    std::atomic<bool> marker{false};
    struct Marker {
      static void Run(void* flag, std::int32_t, std::int32_t) { static_cast<std::atomic<bool>*>(flag)->store(true); }
    };
    ASSERT_TRUE(calls.QueueUICall(0, 0, &Marker::Run, &marker));
    ASSERT_TRUE(Wait([&] { return marker.load(); }));
    EXPECT_EQ(Units(list), (std::vector<int>{1004, 1003}));
    EXPECT_EQ((rightKey ? form.Lists().ReplyListDBTable : form.Lists().SpeakerListDBTable)->Rows(), 2);
  }
};

TEST_F(MainFormQuickPressTest, OnTheSpeakerList) { WithdrawAndPressAgain(false); }
TEST_F(MainFormQuickPressTest, OnTheReplyList) { WithdrawAndPressAgain(true); }

TEST_F(MainFormListsSimTest, TheFloorShowsInTheChannelAreaAndItsFreeButtonsTakeItBack) {
  ASSERT_NO_FATAL_FAILURE(StartMeeting());
  TMainForm& form = *form_;
  test::EngineRig& rig = rig_;
  ConferenceController& engine = *form.Engine();

  // The automatic list gives a free channel to the first request.
  ASSERT_TRUE(rig.Simulator().Script({"request 1003"}));
  ASSERT_TRUE(Wait([&] { return form.Channels().AudioChannelOneUserShow->text() == "00001003"; }))
      << form.Channels().AudioChannelOneUserShow->text().toStdString();
  EXPECT_TRUE(form.Channels().FreeAudioChannel1Button->isEnabled());
  ASSERT_TRUE(form.Channels().FreeAudioChannel1Button->Click().ok);
  EXPECT_TRUE(boxes_.empty()) << "an ordinary delegate goes without a question";
  ASSERT_TRUE(Wait([&] { return form.Channels().AudioChannelOneUserShow->text() == "Available"; }));
  EXPECT_FALSE(form.Channels().FreeAudioChannel1Button->isEnabled());

  // The chairman: the operator is asked, and No leaves the channel.
  const std::size_t before = rig.FramesReceived().size();
  ASSERT_TRUE(engine.SetChairmanUnit(1001, false));
  ASSERT_TRUE(WaitForStartOver(rig, before));
  ASSERT_TRUE(rig.Simulator().Script({"request 1001"}));
  ASSERT_TRUE(Wait([&] { return form.Channels().AudioChannelOneUserShow->text() == "Chairman"; }))
      << form.Channels().AudioChannelOneUserShow->text().toStdString();
  boxAnswer_ = kModalNo;
  ASSERT_TRUE(form.Channels().FreeAudioChannel1Button->Click().ok);
  ASSERT_EQ(boxes_, std::vector<QString>{"Speaker is chairman or priority unit, interrupt anyway?"});
  Wait([] { return false; }, 600ms);
  EXPECT_EQ(form.Channels().AudioChannelOneUserShow->text(), "Chairman");
  boxAnswer_ = kModalYes;
  ASSERT_TRUE(form.Channels().FreeAudioChannel1Button->Click().ok);
  ASSERT_TRUE(Wait([&] { return form.Channels().AudioChannelOneUserShow->text() == "Available"; }));
}

// ---- A start-over the windows see at once ----

// A meeting whose lists and channels are taken, then cleared by a set-up that
// starts the floor over: every window shows the emptied lists and the free
// channels as soon as the engine has cleared them, without waiting for a
// delegate's next request.
class MainFormStartOverTest : public MainFormListsSimTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MainFormListsSimTest::SetUp());
    // Both lists shown; the operator gives the floor.
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", 0);
    OpenedSettingsRegistry().WriteInteger("SpeakerListControl", 1);
  }
  // Four wait in the speaker list, two in the reply list, one speaks on
  // channel 1 (given the floor from the list's first row).
  void FillTheFloor() {
    TMainForm& form = *form_;
    ASSERT_TRUE(rig_.Simulator().Script({"request 1002", "request 1003", "request 1004", "request 1005", "request 1006",
                                         "request 1007 right", "request 1008 right"}));
    ASSERT_TRUE(Wait([&] { return Shown() == "5 in speaker list, 5 rows, 2 replies; display 5 rows, 5, 2"; }))
        << Shown();
    form.Lists().SpeakerListDBTable->State().ToggleRowSelected(0);
    form.Lists().SpeakerListDBTableCellClick(nullptr, 0);
    ASSERT_TRUE(form.Lists().SpeakerListTalkButton->Click().ok);
    ASSERT_TRUE(Wait([&] { return form.Channels().AudioChannelOneUserShow->text() == "00001002"; }))
        << form.Channels().AudioChannelOneUserShow->text().toStdString();
    ASSERT_TRUE(Wait([&] { return Shown() == "4 in speaker list, 4 rows, 2 replies; display 4 rows, 4, 2"; }))
        << Shown();
  }
  // What the main window and the display show of the lists: the status bar's
  // count, the grids' rows and the display's grid and counts.
  std::string Shown() const {
    TMainForm& form = *form_;
    const std::string count = form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption();
    return count + ", " + std::to_string(form.Lists().SpeakerListDBTable->Rows()) + " rows, " +
           std::to_string(form.Lists().ReplyListDBTable->Rows()) + " replies; display " +
           std::to_string(DisplayForm->SpeakerListTable().Rows()) + " rows, " +
           DisplayForm->NumberOfSpeakersInQueueLabel().Label().Caption() + ", " +
           DisplayForm->NumberOfReplicatesLabel().Label().Caption();
  }
  // The lists empty and channel 1 free, in every window, within two seconds
  // of the engine's clear going out after frame index from.
  void ExpectEverythingFreeShown(std::size_t from) {
    ASSERT_TRUE(WaitForStartOver(rig_, from)) << "the set-up did not start the floor over";
    EXPECT_TRUE(Wait([&] { return Shown() == "0 in speaker list, 0 rows, 0 replies; display 0 rows, 0, 0"; }, 2s))
        << Shown();
    EXPECT_TRUE(Wait([&] { return form_->Channels().AudioChannelOneUserShow->text() == "Available"; }, 2s))
        << form_->Channels().AudioChannelOneUserShow->text().toStdString();
    EXPECT_EQ(Units(DM3->SpeakerListTable), std::vector<int>{});
    EXPECT_EQ(Units(DM3->ReplyListTable), std::vector<int>{});
  }
};

// Settings, opened with the toolbar's button during the conference: the
// question answered Yes, the speaker list control changed, OK. Cancel leaves
// everything as it was.
TEST_F(MainFormStartOverTest, SettingsOKShowsTheEmptiedListsAndFreeChannelsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartMeeting());
  ASSERT_NO_FATAL_FAILURE(FillTheFloor());
  TMainForm& form = *form_;
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    form.ConferenceChangeWarned = false;
    boxes_.clear();
    bool shown = false;
    dialogseam::ScopedFormAnswerer dialog{[&](QWidget& window) -> std::optional<int> {
      EXPECT_EQ(window.objectName(), "Configure");
      // The dialog runs as the operator sees it; the clicks come once it shows.
      QTimer::singleShot(50, &window, [&window, ok, &shown] {
        shown = window.isVisible();
        auto* control = window.findChild<QWidget*>(QStringLiteral("SpeakerQueueControlComboBox"));
        ASSERT_NE(control, nullptr);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Up);  // Manual to Automatic
        auto* button = window.findChild<QWidget*>(ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
      });
      return std::nullopt;
    }};
    const std::size_t before = rig_.FramesReceived().size();
    QTest::mouseClick(form.ConfigureButton, Qt::LeftButton);
    EXPECT_TRUE(shown);
    ASSERT_EQ(boxes_, std::vector<QString>{"Changes during a started conference can cause problems, continue anyway?"});
    if (!ok) {
      Wait([] { return false; }, 500ms);
      EXPECT_EQ(Shown(), "4 in speaker list, 4 rows, 2 replies; display 4 rows, 4, 2");
      EXPECT_EQ(Units(DM3->SpeakerListTable), (std::vector<int>{1003, 1004, 1005, 1006}));
      EXPECT_EQ(form.Channels().AudioChannelOneUserShow->text(), "00001002");
      continue;
    }
    ExpectEverythingFreeShown(before);
  }
}

// Exit of vote mode starts the floor over too: whatever the lists held when
// vote mode ended is gone from every window with it.
TEST_F(MainFormStartOverTest, LeavingVoteModeShowsTheEmptiedListsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartMeeting());
  TMainForm& form = *form_;
  for (int seat = 1; seat <= 3; ++seat) {
    AddSeat(seat, 1000 + seat, "Seat", QString::number(seat), "");
    Table& t = DM3->SeatInfoForBatteryStatusTable;
    ASSERT_TRUE(t.Locate("SeatNumber", seat));
    t.Edit();
    t.SetFieldValue("IsPresent", 1);
    t.SetFieldValue("DoesVote", 1);
    t.SetFieldValue("VoteWeight", 1.0);
    t.Post();
  }
  for (Table* t : {&DM3->SeatInfoWorkTable, &DM3->SeatInfoForVoteControlTable}) t->Refresh();
  form.Engine()->RequestSeatInformationRefresh();
  VotingTab& voting = form.Voting();
  voting.VoteControlStartVoteModeScToolButtonClick(voting.VoteControlStartVoteModeScToolButton);
  ASSERT_TRUE(voting.VoteModeActive()) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
  ASSERT_TRUE(Wait([] { return ProgressBarForm == nullptr; })) << "the vote-mode transfer window closes";
  // The lists hold a row each when vote mode ends (written as the windows
  // write them, under the engine's locks), and the windows show them.
  {
    std::lock_guard<CriticalSection> speakers(form.Engine()->SpeakerListLock());
    std::lock_guard<CriticalSection> replies(form.Engine()->ReplyListLock());
    FillList(DM3->SpeakerListTable, {{1, 1004}});
    FillList(DM3->ReplyListTable, {{1, 1005}});
    form.Engine()->MarkSpeakerListChanged();
    form.Engine()->MarkReplyListChanged();
  }
  form.Lists().RefreshSpeakerList(0, 0);
  form.Lists().RefreshReplyList(0, 0);
  ASSERT_EQ(Shown(), "1 in speaker list, 1 rows, 1 replies; display 1 rows, 1, 1");

  const std::size_t before = rig_.FramesReceived().size();
  voting.VoteControlStopVoteModeScToolButtonClick(voting.VoteControlStopVoteModeScToolButton);
  ASSERT_FALSE(voting.VoteModeActive());
  ASSERT_TRUE(WaitForStartOver(rig_, before)) << "leaving vote mode did not start the floor over";
  EXPECT_TRUE(Wait([&] { return Shown() == "0 in speaker list, 0 rows, 0 replies; display 0 rows, 0, 0"; }, 2s))
      << Shown();
  EXPECT_EQ(Units(DM3->SpeakerListTable), std::vector<int>{});
  EXPECT_EQ(Units(DM3->ReplyListTable), std::vector<int>{});
}

}  // namespace
}  // namespace vandrel
