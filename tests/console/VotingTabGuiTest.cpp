// The voting tab by itself: a fake host and the run-time data module over a
// test data root; no engine, no main window, no other part. What the tab
// asks of the rest of the program is counted by the host.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "console/MainFormSettings.h"
#include "console/SmallDialogs.h"
#include "console/VotingTab.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolButton.h"
#include "engine/ConferenceStatus.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/forms/Menus.h"
#include "platform/os/SettingsStore.h"
#include "seating/AudienceDisplay.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

class FakeVotingHost final : public VotingTabHost {
 public:
  MainFormSettings settings;
  ConferenceStatus status;
  TDM3* dm3 = nullptr;
  bool seatingCommands = true;
  int channelAreaHeight = 120;
  int editorHidden = 0, camerasToVote = 0, camerasToNeutral = 0;
  bool tabShown = true;
  QString voteStatus;
  AgendaMatter matter;
  // A display without a window: it keeps what the tab shows.
  mutable AudienceDisplay display;

  ConferenceVerbs* Engine() const override { return nullptr; }
  MainFormSettings& Settings() override { return settings; }
  ConferenceStatus& Status() override { return status; }
  TDM2* DataModule2() const override { return nullptr; }
  TDM3* DataModule3() const override { return dm3; }
  AudienceDisplay* Display() const override { return &display; }
  TProgressBarForm* ProgressWindow() const override { return ProgressBarForm; }
  void CloseProgressWindow() override {
    if (TProgressBarForm* progress = ProgressBarForm) {
      progress->close();
      progress->deleteLater();
    }
  }
  void HideSeatingEditor() override { ++editorHidden; }
  bool ControlEventsIgnored() const override { return false; }
  int PrinterCount() const override { return 0; }
  std::filesystem::path PersonalFolder() const override { return {}; }
  bool AudienceDisplayWanted() const override { return false; }
  void EnableSeatingAndSettingsCommands(bool on) override { seatingCommands = on; }
  int ChannelAreaHeight() const override { return channelAreaHeight; }
  void SetChannelAreaHeight(int height) override { channelAreaHeight = height; }
  bool TabShown() const override { return tabShown; }
  void ShowVoteStatus(const QString& text) override { voteStatus = text; }
  bool ChannelsHaveHolders() const override { return false; }
  void CamerasToVotePosition() override { ++camerasToVote; }
  void CamerasToNeutral() override { ++camerasToNeutral; }
  AgendaMatter CurrentMatter() const override { return matter; }
  bool TableWriteFailed(const std::string&) override { return false; }
  void FileNotWritten(const std::string&) override {}
};

// A seat of the run-time table: its number, present or not, its vote weight
// and a failed reading.
struct Seat {
  int number;
  bool present;
  double weight = 1;
  bool badReading = false;
};

class VotingTabPart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("voting-part") / "QVControl.reg", error)) << error;
  }
  void TearDown() override {
    Drop();
    CloseSettingsRegistry();
  }
  void Drop() {
    tab_.reset();
    sheet_.reset();
    delete ProgressBarForm;
    data_.reset();
  }

  // The tab over a new data root with these seats and a new host.
  void Make(const std::vector<Seat>& seats, int replyFunction = 1) {
    Drop();
    data_ = std::make_unique<test::DelegateDatabase>();
    int unit = 1000;
    for (const Seat& s : seats) data_->AddSeat(s.number, ++unit);
    data_->StartRunTimeTables();
    for (const Seat& s : seats)
      test::Sqlite(data_->dataRoot / "SeatInformation.DB",
                   "UPDATE SeatInformation SET DoesVote = 1, IsPresent = " + std::to_string(s.present ? 1 : 0) +
                       ", VoteWeight = " + std::to_string(s.weight) + ", VoteResultReadError = " +
                       std::to_string(s.badReading ? 1 : 0) + " WHERE SeatNumber = " + std::to_string(s.number));
    for (Table* t : {&data_->dm3->SeatInfoWorkTable, &data_->dm3->SeatInfoForVoteControlTable}) t->Refresh();
    host_ = std::make_unique<FakeVotingHost>();
    host_->settings.ReplyFunction = replyFunction;
    host_->dm3 = data_->dm3.get();
    sheet_ = std::make_unique<TScTabSheetWidget>(nullptr, QStringLiteral("VotingTabSheet"));
    sheet_->resize(900, 600);
    tab_ = std::make_unique<VotingTab>(sheet_.get(), sheet_.get(), *host_);
  }
  VotingTab& Tab() { return *tab_; }
  FakeVotingHost& Host() { return *host_; }
  void StartVoteMode() { Tab().VoteControlStartVoteModeScToolButtonClick(Tab().VoteControlStartVoteModeScToolButton); }
  bool Enabled(QWidget* w) const { return w->isEnabledTo(sheet_.get()); }
  static QString Info(int id) { return timetexts::VoteInfoText(id).value_or(QString()); }

  test::BoxRecorder boxes_;
  std::unique_ptr<test::DelegateDatabase> data_;
  std::unique_ptr<FakeVotingHost> host_;
  std::unique_ptr<TScTabSheetWidget> sheet_;
  std::unique_ptr<VotingTab> tab_;
};

// Vote mode starts only over a list with present voters, and a refusal
// changes nothing the host holds.
TEST_F(VotingTabPart, VoteModeStartsOnlyOverPresentVoters) {
  const struct {
    const char* name;
    std::vector<Seat> seats;
    int replyFunction;
    int message;  // 0: none, vote mode on
    int voters;
  } cases[] = {
      {"two of three present", {{1, true}, {2, false}, {3, true}}, 1, 0, 2},
      {"a seat without weight is no voter", {{1, true, 0}, {2, true}}, 1, 0, 1},
      {"nobody present", {{1, false}, {2, false}}, 1, strNoDelegatesPresent, 0},
      {"two speakers with one microphone", {{1, true}}, 2, strTwoWithOneDisablesVoting, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.boxes.clear();
    Make(c.seats, c.replyFunction);
    StartVoteMode();
    const bool on = c.message == 0;
    EXPECT_EQ(Host().status.VoteModeActive(), on);
    EXPECT_EQ(Tab().PresentVoterCount(), c.voters);
    EXPECT_EQ(Host().seatingCommands, !on) << "the seating editor and the settings are off in vote mode";
    EXPECT_EQ(Host().editorHidden, on ? 1 : 0);
    EXPECT_EQ(Host().camerasToVote, on ? 1 : 0);
    EXPECT_EQ(Host().channelAreaHeight, on ? 0 : 120) << "the tab on show collapses the channel area";
    EXPECT_EQ(Enabled(Tab().VoteControlStartVoteModeScToolButton), !on);
    EXPECT_EQ(Enabled(Tab().VoteControlStopVoteModeScToolButton), on);
    if (on) {
      EXPECT_TRUE(boxes_.boxes.empty());
      EXPECT_EQ(Tab().NumberOfVotersShow->text(), QString::number(c.voters));
      EXPECT_NE(Host().ProgressWindow(), nullptr) << "the units are told of vote mode";
    } else {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_TRUE(boxes_.boxes[0].text.startsWith(LoadStr(c.message))) << boxes_.boxes[0].text.toStdString();
      EXPECT_EQ(Host().ProgressWindow(), nullptr);
    }
  }
}

// The transfer window steps with every unit served and closes with the last
// present voter; Vote waits for it.
TEST_F(VotingTabPart, TheTransferWindowClosesOnceEveryVoterIsServed) {
  Make({{1, true}, {2, true}, {3, false}});
  StartVoteMode();
  ASSERT_NE(Host().ProgressWindow(), nullptr);
  Tab().VoteControlStartVoteScToolButtonClick(Tab().VoteControlStartVoteScToolButton);
  EXPECT_FALSE(Tab().VotingStarted()) << "no vote while the units are still told";
  Tab().StepProgressWindow(1, 0);
  ASSERT_NE(Host().ProgressWindow(), nullptr);
  EXPECT_EQ(Host().ProgressWindow()->ProgressBar->value(), 1);
  Tab().VoteInfoEdit->clear();
  Tab().StepProgressWindow(2, 0);
  EXPECT_EQ(Host().ProgressWindow(), nullptr);
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoWaitingForStart));
  // A step with no window open is nothing.
  Tab().StepProgressWindow(3, 0);
  EXPECT_EQ(Host().ProgressWindow(), nullptr);
}

// Exit gives back what vote mode took: the commands, the channel area, the
// cameras' tracking, and stores the result views chosen.
TEST_F(VotingTabPart, ExitGivesBackWhatVoteModeTook) {
  Make({{1, true}, {2, true}});
  StartVoteMode();
  ASSERT_TRUE(Host().status.VoteModeActive());
  Tab().VoteControlResultViewAfterScComboBox->State().SetItemIndex(2);
  Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);
  EXPECT_FALSE(Host().status.VoteModeActive());
  EXPECT_TRUE(Host().seatingCommands);
  EXPECT_EQ(Host().camerasToNeutral, 1);
  EXPECT_EQ(Host().channelAreaHeight, 120);
  EXPECT_EQ(Host().ProgressWindow(), nullptr);
  EXPECT_EQ(Host().settings.DisplaySelectedVoteDisplayAfterVote, 2);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("DisplaySelectedVoteDisplayAfterVote"), 2);
  EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteModeScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
  EXPECT_TRUE(boxes_.boxes.empty());
  // The conference stop calls Exit whether or not vote mode runs.
  Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);
  EXPECT_EQ(Host().camerasToNeutral, 1);
}

// The audience display shows the vote time as values: the set time when vote
// mode starts, the time the operator applies, and zero totals.
TEST_F(VotingTabPart, TheDisplayShowsTheVoteTimeTheOperatorApplies) {
  Make({{1, true}});
  Host().settings.DelegateVoteTime = 45;
  Tab().VoteTimeEdit->setText(timetexts::FormatDuration(45));
  StartVoteMode();
  const AudienceDisplayState& shown = Host().display.Shown();
  EXPECT_EQ(shown.voteSecondsLeft, std::optional<std::int32_t>(45));
  EXPECT_EQ(shown.totals, ResetVoteTotals());
  Tab().VoteTimeEdit->setText(QStringLiteral("1:30"));
  ASSERT_TRUE(Tab().VoteTimeEditExit(Tab().VoteTimeEdit));
  EXPECT_EQ(shown.voteSecondsLeft, std::optional<std::int32_t>(45)) << "shown once applied";
  Tab().VoteExecuteButtonClick(nullptr);
  EXPECT_EQ(shown.voteSecondsLeft, std::optional<std::int32_t>(90));
  EXPECT_EQ(Tab().VoteTimeLeftShow->text(), timetexts::FormatVoteTimeText(90));
  EXPECT_FALSE(Enabled(Tab().VoteExecuteButton));
}

// A failed reading is settled by hand on the list's current row.
TEST_F(VotingTabPart, AFailedReadingIsSettledByHandOnTheCurrentRow) {
  Make({{1, true}, {2, true, 1, true}});
  Table& rows = data_->dm3->SeatInfoForVoteControlTable;
  ASSERT_TRUE(rows.Locate("SeatNumber", 2));
  Tab().VoteControlHandleBadReadingNoVote->trigger();
  rows.Refresh();
  ASSERT_TRUE(rows.Locate("SeatNumber", 2));
  EXPECT_EQ(rows.FieldByName("VoteResult").toInt(), 0);
  EXPECT_EQ(rows.FieldByName("VoteResultManuallyEntered").toInt(), 1);
  Tab().VoteControlHandleBadReadingTryAgain->trigger();
  rows.Refresh();
  ASSERT_TRUE(rows.Locate("SeatNumber", 2));
  EXPECT_EQ(rows.FieldByName("VoteResultManuallyEntered").toInt(), 0);
  EXPECT_EQ(rows.FieldByName("VoteResultReadError").toInt(), 0);
}

// The conference's verbs: a new conference numbers its votes from 1, and
// vote mode can be started only while the conference allows it.
TEST_F(VotingTabPart, TheConferenceNumbersTheVotesAndAllowsVoteMode) {
  Make({{1, true}});
  Tab().AfterVote().KeepResult();
  Tab().AfterVote().KeepResult();
  EXPECT_EQ(Tab().VoteSerialNumber(), 2);
  Tab().RestartSerialNumbers();
  EXPECT_EQ(Tab().VoteSerialNumber(), 0);
  Tab().EnableStartVoteMode(false);
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteModeScToolButton));
  Tab().EnableStartVoteMode(true);
  EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteModeScToolButton));
}

}  // namespace
}  // namespace vandrel
