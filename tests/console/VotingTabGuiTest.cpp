// The voting tab by itself: a fake host and the run-time data module over a
// test data root; no main window, no other part. What the tab asks of the
// rest of the program is counted by the host; the engine is none, or a fake
// one that answers as the test sets it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/ConferenceControls.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/SmallDialogs.h"
#include "console/VotingTab.h"
#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "engine/ConferenceStatus.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/forms/Menus.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/SettingsStore.h"
#include "seating/AudienceDisplay.h"
#include "seating/VoteResultTable.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

// A display without a window that says it drew every row of a progress
// report when asked to.
class DrawingDisplay final : public AudienceDisplay {
 public:
  bool drawsRows = false;
  std::vector<std::size_t> ShowVoteProgress(const std::vector<VoteTableRow>& rows) override {
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; drawsRows && i < rows.size(); ++i) drawn.push_back(i);
    return drawn;
  }
};

class FakeVotingHost final : public VotingTabHost {
 public:
  MainFormSettings settings;
  ConferenceStatus status;
  TDM3* dm3 = nullptr;
  bool seatingCommands = true;
  // Vote mode's starts and ends the window was told of.
  int voteModeChanges = 0;
  int editorHidden = 0, camerasToVote = 0, camerasToNeutral = 0;
  QString voteStatus;
  AgendaMatter matter;
  // A display without a window: it keeps what the tab shows.
  mutable DrawingDisplay display;
  // The engine (null: no central unit).
  test::FakeConferenceEngine* engine = nullptr;

  ConferenceVerbs* Engine() const override { return engine; }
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
  void VoteModeChanged() override { ++voteModeChanges; }
  void ShowVoteStatus(const QString& text) override { voteStatus = text; }
  // Asked at every look of vote mode's wait for the floor.
  std::function<void()> duringTheWait;
  bool ChannelsHaveHolders() const override {
    if (duringTheWait) duringTheWait();
    return false;
  }
  void CamerasToVotePosition() override { ++camerasToVote; }
  void CamerasToNeutral() override { ++camerasToNeutral; }
  bool StartVoteModeAllowed() const override {
    return ConferenceControls::For(status.ConferenceState(), true, false).startVoteMode;
  }
  AgendaMatter CurrentMatter() const override { return matter; }
  bool TableWriteFailed(const std::string&) override { return false; }
  void FileNotWritten(const std::string&) override {}
  // The status bar's word of the tick's reads skipped: set as told, cleared
  // when read again; how often it was told.
  std::string readSkipped;
  int readSkippedTold = 0;
  void TableReadSkipped(const std::filesystem::path&, const std::string& text) override {
    if (text == readSkipped) return;
    readSkipped = text;
    ++readSkippedTold;
  }
  void TableReadTaken(const std::filesystem::path&) override { readSkipped.clear(); }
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
    engine_.reset();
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
    host_->status.SetConferenceState(ConferenceStatus::kRunning);
    host_->settings.ReplyFunction = replyFunction;
    host_->dm3 = data_->dm3.get();
    sheet_ = std::make_unique<TScTabSheetWidget>(nullptr, QStringLiteral("VotingTabSheet"));
    sheet_->resize(900, 600);
    tab_ = std::make_unique<VotingTab>(sheet_.get(), sheet_.get(), *host_);
  }
  VotingTab& Tab() { return *tab_; }
  FakeVotingHost& Host() { return *host_; }
  // The host hands out a new fake engine from now on.
  test::FakeConferenceEngine& WithEngine() {
    engine_ = std::make_unique<test::FakeConferenceEngine>();
    host_->engine = engine_.get();
    return *engine_;
  }
  test::FakeConferenceEngine& Engine() { return *engine_; }
  void StartVoteMode() { Tab().VoteControlStartVoteModeScToolButtonClick(Tab().VoteControlStartVoteModeScToolButton); }
  // Vote mode on with the engine, the units told of it (the transfer window
  // closed by the end of the transfer's first pass), the engine idle; the
  // verbs so far forgotten.
  void EnterVoteModeWithEngine() {
    StartVoteMode();
    ASSERT_TRUE(Host().status.VoteModeActive());
    Tab().StepProgressWindow(Tab().PresentVoterCount(), 1);
    ASSERT_EQ(Host().ProgressWindow(), nullptr);
    Engine().voteState = VOTE_STATE_IDLE;
    Engine().calls.clear();
  }
  void PressVote() { Tab().VoteControlStartVoteScToolButtonClick(Tab().VoteControlStartVoteScToolButton); }
  // Two seats in vote mode over the fake engine, the long result file by
  // seat written to folder (files: else none) with no view delay; Vote
  // pressed on the matter "Roads".
  void PressVoteOverTwoSeats(const std::filesystem::path& folder, bool files = true) {
    Make({{1, true}, {2, true}});
    OpenedSettingsRegistry().WriteString("ReportExportDir", folder.string());
    Host().settings.AutoLongBySeatResultExport = files;
    Host().settings.VoteResultDisplayDelayTime = 0;
    Host().matter.Text = QStringLiteral("Roads");
    WithEngine();
    ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
    PressVote();
    ASSERT_TRUE(Tab().VotingStarted());
  }
  // The engine read seat 1 yes and seat 2 no and ended the vote (its word
  // not given yet).
  void EndTheVoteInTheEngine() {
    test::Sqlite(data_->dataRoot / "SeatInformation.DB",
                 "UPDATE SeatInformation SET VoteResult = 3 WHERE SeatNumber = 1;"
                 "UPDATE SeatInformation SET VoteResult = 1 WHERE SeatNumber = 2");
    Engine().tally.YesCount = Engine().tally.NoCount = 1;
    Engine().tally.Outcome = VOTE_OUTCOME_DONE;
    Engine().voteState = VOTE_STATE_IDLE;
  }
  // PressVoteOverTwoSeats, then the engine ended the vote; the verbs so far
  // forgotten.
  void EndAVoteInTheEngine(const std::filesystem::path& folder, bool files = true) {
    ASSERT_NO_FATAL_FAILURE(PressVoteOverTwoSeats(folder, files));
    EndTheVoteInTheEngine();
    Engine().calls.clear();
  }
  // Another connection writes the seat rows, as the engine's does.
  void EngineWrites(const std::string& sql) { test::SqlScript(data_->dataRoot / "SeatInformation.DB", sql); }
  // A seat's reading as stored: result, read error, entered by hand.
  std::string Reading(int seat) {
    std::string text = test::Sqlite(data_->dataRoot / "SeatInformation.DB",
                                    "SELECT ifnull(VoteResult, 0) || ' ' || ifnull(VoteResultReadError, 0) || ' ' || "
                                    "ifnull(VoteResultManuallyEntered, 0) FROM SeatInformation WHERE SeatNumber = " +
                                        std::to_string(seat));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Seat 1's stored answer.
  std::string SeatOnesVote() {
    return test::Sqlite(data_->dataRoot / "SeatInformation.DB",
                        "SELECT VoteResult FROM SeatInformation WHERE SeatNumber = 1");
  }
  // What waited for a step runs from the event loop: until done holds.
  static void RunWaitingWork(const std::function<bool()>& done) {
    for (int looks = 0; looks < 100 && !done(); ++looks) QCoreApplication::processEvents();
  }
  bool Enabled(QWidget* w) const { return w->isEnabledTo(sheet_.get()); }
  static QString Info(int id) { return timetexts::VoteInfoText(id).value_or(QString()); }

  test::BoxRecorder boxes_;
  std::unique_ptr<test::DelegateDatabase> data_;
  std::unique_ptr<FakeVotingHost> host_;
  std::unique_ptr<test::FakeConferenceEngine> engine_;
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
    WithEngine();
    StartVoteMode();
    const bool on = c.message == 0;
    EXPECT_EQ(Host().status.VoteModeActive(), on);
    EXPECT_EQ(Tab().PresentVoterCount(), c.voters);
    EXPECT_EQ(Host().seatingCommands, !on) << "the seating editor and the settings are off in vote mode";
    EXPECT_EQ(Host().editorHidden, on ? 1 : 0);
    EXPECT_EQ(Host().camerasToVote, on ? 1 : 0);
    EXPECT_EQ(Host().voteModeChanges, on ? 1 : 0) << "the window lays out for vote mode";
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

// Every vote-mode window (Start's, Reset's, the reset's after a Cancel)
// steps with every unit served and closes on the engine's word that the
// transfer has gone once through every seat, whoever came or went meanwhile:
// not on a count of the voters taken before. The bar's maximum is the room
// at the press, "Voters" the room now (the window's tick counts it); Vote
// waits for the window and says so.
TEST_F(VotingTabPart, TheVoteModeWindowClosesOnTheTransfersFirstPassEnd) {
  enum class Press { Start, Reset, Cancel };
  enum class Room { OneFewer, OneMore, Nobody };
  const std::pair<Press, const char*> presses[] = {
      {Press::Start, "Start"}, {Press::Reset, "Reset"}, {Press::Cancel, "Cancel"}};
  const std::pair<Room, const char*> rooms[] = {
      {Room::OneFewer, "a voter fewer"}, {Room::OneMore, "a voter more"}, {Room::Nobody, "nobody present"}};
  for (const auto& pressCase : presses) {
    for (const auto& roomCase : rooms) {
      SCOPED_TRACE(std::string(pressCase.second) + ", " + roomCase.second);
      const Press press = pressCase.first;
      const Room room = roomCase.first;
      // Each row to its end, whatever an earlier one found.
      [&] {
        // Three present voters and one absent.
        Make({{1, true}, {2, true}, {3, true}, {4, false}});
        test::FakeConferenceEngine& engine = WithEngine();
        const auto changeTheRoom = [&] {
          const char* change = room == Room::OneFewer  ? "UPDATE SeatInformation SET IsPresent = 0 WHERE SeatNumber = 1"
                               : room == Room::OneMore ? "UPDATE SeatInformation SET IsPresent = 1 WHERE SeatNumber = 4"
                                                       : "UPDATE SeatInformation SET IsPresent = 0";
          test::Sqlite(data_->dataRoot / "SeatInformation.DB", change);
        };
        const int now = room == Room::OneFewer ? 2 : room == Room::OneMore ? 4 : 0;
        if (press == Press::Start) {
          StartVoteMode();
          changeTheRoom();  // while the window is up, the line slow
        } else {
          ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
          PressVote();
          ASSERT_TRUE(Tab().VotingStarted());
          if (press == Press::Reset) {
            engine.tally.Outcome = VOTE_OUTCOME_DONE;
            engine.voteState = VOTE_STATE_IDLE;
            Tab().HandleVoteFinished(0, 0);
            RunWaitingWork([&] { return Enabled(Tab().VoteControlResetVoteResultScToolButton); });
            ASSERT_TRUE(Enabled(Tab().VoteControlResetVoteResultScToolButton));
          }
          changeTheRoom();
          boxes_.answers = {kModalYes};  // the result was not stored: reset anyway
          if (press == Press::Reset)
            Tab().VoteControlResetVoteResultScToolButtonClick(Tab().VoteControlResetVoteResultScToolButton);
          else
            Tab().VoteControlCancelVoteScToolButtonClick(Tab().VoteControlCancelVoteScToolButton);
        }
        const int atThePress = press == Press::Start ? 3 : now;
        ASSERT_NE(Host().ProgressWindow(), nullptr);
        EXPECT_EQ(Host().ProgressWindow()->ProgressBar->maximum(), atThePress);
        Tab().FollowPresentVoters();  // the window's tick
        EXPECT_EQ(Tab().NumberOfVotersShow->text(), QString::number(now)) << "Voters follows the room";
        EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteWaitsForVoteMode)) << "while the window is up";
        // The engine sends to the voters present as its pass reaches them.
        for (int sent = 1; sent <= now; ++sent) Tab().StepProgressWindow(sent, 0);
        ASSERT_NE(Host().ProgressWindow(), nullptr) << "open until the first pass's end";
        EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));
        PressVote();
        EXPECT_FALSE(Tab().VotingStarted());
        EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteWaitsForVoteMode)) << "a press refused says why";
        Tab().StepProgressWindow(now, 1);
        EXPECT_EQ(Host().ProgressWindow(), nullptr);
        EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoWaitingForStart));
        EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteScToolButton));
        // A late word of a transfer with no window open is nothing.
        Tab().StepProgressWindow(now, 1);
        engine.voteState = VOTE_STATE_IDLE;
        PressVote();
        EXPECT_TRUE(Tab().VotingStarted()) << "Vote starts a vote once the window has closed";
        EXPECT_EQ(Tab().NumberOfVotersShow->text(), QString::number(now)) << "counted again at Vote";
        // During the vote "Voters" is the engine's count, not the tick's.
        test::Sqlite(data_->dataRoot / "SeatInformation.DB", "UPDATE SeatInformation SET IsPresent = 1");
        Tab().FollowPresentVoters();
        EXPECT_EQ(Tab().NumberOfVotersShow->text(), QString::number(now));
      }();
    }
  }
}

// The vote-mode window refuses a close from the window system (its frame's
// close box, Alt+F4) while the transfer's first pass runs; a window gone all
// the same leaves Vote to the first pass's end, as an open one does.
TEST_F(VotingTabPart, TheVoteModeWindowStaysUpUntilTheTransfersFirstPassEnds) {
  Make({{1, true}, {2, true}});
  WithEngine();
  StartVoteMode();
  QPointer<TProgressBarForm> window = Host().ProgressWindow();
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_FALSE(window->close());
  QCloseEvent closeBox;
  QCoreApplication::sendEvent(window, &closeBox);
  EXPECT_FALSE(closeBox.isAccepted());
  QCoreApplication::processEvents();
  ASSERT_NE(window, nullptr) << "the window stays";
  EXPECT_EQ(Host().ProgressWindow(), window.data());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));

  delete window.data();  // gone all the same
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteWaitsForVoteMode));
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton)) << "Vote waits for the first pass";
  Tab().StepProgressWindow(2, 1);
  EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteScToolButton));
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoWaitingForStart));
}

// From the transfer's first pass on, the status line names the present
// voters' units that have not taken vote mode (the count and the first five
// seats), follows the repeating passes, and says "Waiting for start" once
// there are none; a vote pressed keeps its own word.
TEST_F(VotingTabPart, TheStatusLineNamesTheUnitsThatHaveNotTakenVoteMode) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  StartVoteMode();
  const struct {
    int passes;  // the notice's second argument
    std::vector<std::int32_t> seats;
    const char* shown;
  } steps[] = {
      {1, {10, 17}, "Vote mode not taken by 2 units: seats 10, 17"},
      {2, {17}, "Vote mode not taken by 1 unit: seat 17"},
      {2, {3, 4, 5, 6, 7, 8, 9}, "Vote mode not taken by 7 units: seats 3, 4, 5, 6, 7, ..."},
      {2, {}, "Waiting for start"},
      {2, {12}, "Vote mode not taken by 1 unit: seat 12"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    engine.seatsWithoutVoteMode = step.seats;
    Tab().StepProgressWindow(0, step.passes);
    EXPECT_EQ(Tab().VoteInfoEdit->text().toStdString(), step.shown);
    EXPECT_EQ(Host().ProgressWindow(), nullptr);
    EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteScToolButton)) << "no unit holds the vote up";
  }
  engine.voteState = VOTE_STATE_IDLE;
  PressVote();
  ASSERT_TRUE(Tab().VotingStarted());
  engine.seatsWithoutVoteMode = {5};
  Tab().StepProgressWindow(0, 2);
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoVotingStarted));
}

// A vote the engine ends as failed is told, after the notices and after any
// step under way, and vote mode is asked of the engine again for the next
// vote: nothing of it is kept (no marker, no number), nothing says "Voting
// started". Cancel or Exit that ended it first leave nothing to do: its word
// given inside their waits is not a second end. An engine fails a vote when
// its thread stops, and then refuses vote mode: no window waits for a
// transfer, Vote stays off, the status line and the box say that Exit is the
// way out, and Exit leaves vote mode without waiting for the engine.
TEST_F(VotingTabPart, AVoteTheEngineFailedIsToldAndVoteModeStartsAgainOnce) {
  enum class Way { Word, WordInsideAStep, WordInsideCancelsWait, ExitFirst };
  const struct {
    const char* name;
    Way way;
    bool told;
    bool voteModeAfter;
    bool stopped;  // the engine refuses vote mode from the failure on, as a stopped engine does
  } cases[] = {
      {"the engine's word", Way::Word, true, true, false},
      {"the word inside another step", Way::WordInsideAStep, true, true, false},
      {"the word inside Cancel's wait", Way::WordInsideCancelsWait, false, true, false},
      {"Exit before the word", Way::ExitFirst, false, false, false},
      {"a stopped engine's word", Way::Word, true, true, true},
      {"a stopped engine's word inside another step", Way::WordInsideAStep, true, true, true},
      {"a stopped engine's word inside Cancel's wait", Way::WordInsideCancelsWait, false, true, true},
      {"Exit before a stopped engine's word", Way::ExitFirst, false, false, true},
  };
  const std::string told =
      "The vote failed: the engine stopped: the line's thread failed. Vote mode can be left with Exit; the program "
      "must be started again to reach the central unit.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = test::MakeTempFolder("vote-files");
    ASSERT_NO_FATAL_FAILURE(PressVoteOverTwoSeats(folder));
    test::FakeConferenceEngine& engine = Engine();
    engine.calls.clear();
    boxes_.boxes.clear();
    boxes_.answers = {kModalYes};  // Exit's question, should one come
    const auto failTheVote = [&] {
      engine.tally.Outcome = VOTE_OUTCOME_FAILED;
      engine.voteState = VOTE_STATE_IDLE;
      engine.voteFailureCause = "the engine stopped: the line's thread failed";
      engine.enterVoteModeAnswer = engine.leaveVoteModeAnswer = !c.stopped;
      Tab().HandleVoteFinished(0, 0);
    };
    switch (c.way) {
      case Way::Word: failTheVote(); break;
      case Way::WordInsideAStep: {
        const OperatorStep step;
        failTheVote();
        RunWaitingWork([] { return false; });
        EXPECT_TRUE(boxes_.boxes.empty()) << "told inside the step";
        break;
      }
      case Way::WordInsideCancelsWait:
        // The engine's stop of the transfer processes events: the word comes
        // and is served inside it.
        engine.whileStoppingTransfer = [&] {
          engine.whileStoppingTransfer = nullptr;
          failTheVote();
          RunWaitingWork([] { return false; });
        };
        Tab().VoteControlCancelVoteScToolButton->Click();
        break;
      case Way::ExitFirst:
        Tab().VoteControlStopVoteModeScToolButton->Click();
        failTheVote();
        break;
    }
    RunWaitingWork([&] { return !boxes_.boxes.empty(); });
    RunWaitingWork([] { return false; });  // and whatever a second end would do

    std::vector<std::string> failures;
    for (const auto& box : boxes_.boxes)
      if (box.text.startsWith(QStringLiteral("The vote failed"))) failures.push_back(box.text.toStdString());
    EXPECT_EQ(failures, c.told ? std::vector<std::string>{told} : std::vector<std::string>{});
    EXPECT_EQ(engine.Count("EnterVoteMode"), c.voteModeAfter ? 1 : 0) << "vote mode sent again, once";
    const auto windows = sheet_->findChildren<TProgressBarForm*>();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](TProgressBarForm* w) { return w->isVisible(); }),
              c.voteModeAfter && !c.stopped ? 1 : 0);
    EXPECT_EQ(Host().ProgressWindow() != nullptr, c.voteModeAfter && !c.stopped);
    EXPECT_EQ(Host().status.VoteModeActive(), c.voteModeAfter);
    EXPECT_FALSE(Tab().VotingStarted());
    EXPECT_FALSE(Enabled(Tab().VoteControlCancelVoteScToolButton));
    EXPECT_NE(Tab().VoteInfoEdit->text(), Info(strVoteInfoVotingStarted));
    EXPECT_EQ(Tab().VoteSerialNumber(), 0);
    EXPECT_FALSE(
        std::filesystem::exists(data_->dm3->SeatInfoWorkTable.FilePath().parent_path() / kFinishedVoteMarkerFile));
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no file of the vote";
    if (c.voteModeAfter && !c.stopped) {
      EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteWaitsForVoteMode));
      Tab().StepProgressWindow(2, 1);
      EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteScToolButton)) << "the next vote";
    }
    if (c.voteModeAfter && c.stopped) {
      EXPECT_EQ(Tab().VoteInfoEdit->text().toStdString(), Info(strVoteInfoEngineStopped).toStdString());
      EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton)) << "nothing would run the vote";
      PressVote();
      EXPECT_FALSE(Tab().VotingStarted());
      EXPECT_EQ(engine.Count("StartVoting"), 0);
      EXPECT_TRUE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
      boxes_.boxes.clear();
      Tab().VoteControlStopVoteModeScToolButton->Click();
      EXPECT_FALSE(Host().status.VoteModeActive()) << "Exit is the way out";
      EXPECT_EQ(engine.Count("LeaveVoteMode"), 1);
      EXPECT_TRUE(boxes_.boxes.empty()) << "nothing to confirm: the engine took no leave to wait for";
      EXPECT_EQ(Host().ProgressWindow(), nullptr);
    }
  }
}

// A transfer the engine ends as failed (its thread stopped) is told as a
// failed vote is, once, whether "Starting vote mode" still waits for its
// first pass or the tab waits for Vote: the window goes, the engine asked for
// vote mode again refuses it, and Exit is the way out. Told late, after Exit,
// it finds nothing to tell.
TEST_F(VotingTabPart, ATransferTheEngineFailedClosesItsWindowAndIsToldOnce) {
  const struct {
    const char* name;
    bool firstPassEnded;
    bool exitFirst;
  } cases[] = {
      {"during the first pass", false, false},
      {"while the tab waits for Vote", true, false},
      {"Exit before the word", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make({{1, true}, {2, true}});
    test::FakeConferenceEngine& engine = WithEngine();
    StartVoteMode();
    ASSERT_TRUE(Host().status.VoteModeActive());
    ASSERT_NE(Host().ProgressWindow(), nullptr);
    if (c.firstPassEnded) {
      Tab().StepProgressWindow(2, 1);
      ASSERT_EQ(Host().ProgressWindow(), nullptr);
    }
    engine.voteState = VOTE_STATE_SENDING;
    boxes_.boxes.clear();
    if (c.exitFirst) Tab().VoteControlStopVoteModeScToolButton->Click();
    // The engine's thread stops: it fails the transfer and refuses vote mode.
    engine.tally.Outcome = VOTE_OUTCOME_FAILED;
    engine.voteState = VOTE_STATE_IDLE;
    engine.voteFailureCause = "the engine stopped: the line's thread failed";
    engine.enterVoteModeAnswer = engine.leaveVoteModeAnswer = false;
    Tab().HandleVoteFinished(0, 0);
    if (!c.exitFirst) {
      EXPECT_EQ(Host().ProgressWindow(), nullptr) << "closed at the word, before the box";
      EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));
    }
    RunWaitingWork([&] { return !boxes_.boxes.empty(); });
    RunWaitingWork([] { return false; });
    Tab().HandleVoteFinished(0, 0);  // a word served twice is told once
    RunWaitingWork([] { return false; });

    std::vector<std::string> texts;
    for (const auto& box : boxes_.boxes) texts.push_back(box.text.toStdString());
    EXPECT_EQ(texts, c.exitFirst ? std::vector<std::string>{}
                                 : std::vector<std::string>{
                                       "The vote failed: the engine stopped: the line's thread failed. Vote mode can "
                                       "be left with Exit; the program must be started again to reach the central "
                                       "unit."});
    EXPECT_EQ(Host().ProgressWindow(), nullptr);
    const auto windows = sheet_->findChildren<TProgressBarForm*>();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](TProgressBarForm* w) { return w->isVisible(); }), 0);
    EXPECT_EQ(Tab().VoteSerialNumber(), 0);
    EXPECT_FALSE(
        std::filesystem::exists(data_->dm3->SeatInfoWorkTable.FilePath().parent_path() / kFinishedVoteMarkerFile));
    if (c.exitFirst) {
      EXPECT_FALSE(Host().status.VoteModeActive());
      continue;
    }
    EXPECT_EQ(engine.Count("EnterVoteMode"), 2) << "vote mode's start, and the reset's, refused";
    EXPECT_TRUE(Host().status.VoteModeActive());
    EXPECT_EQ(Tab().VoteInfoEdit->text().toStdString(), Info(strVoteInfoEngineStopped).toStdString());
    EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));
    Tab().VoteControlStopVoteModeScToolButton->Click();
    EXPECT_FALSE(Host().status.VoteModeActive());
    EXPECT_EQ(boxes_.boxes.size(), 1u) << "Exit asks and tells nothing";
  }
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
  EXPECT_EQ(Host().voteModeChanges, 2) << "the window lays out without vote mode";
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
// The time field's exit checks the time, may show a box and takes the focus
// back: a step of its own. Inside another step (whose box took the focus)
// it is not taken: no box, and the focus is left where the step put it.
TEST_F(VotingTabPart, TheVoteTimeFieldsExitIsNotTakenInsideAStep) {
  Make({{1, true}});
  WithEngine();
  Tab().VoteTimeEdit->setText(QStringLiteral("x"));
  auto focus = [&](QEvent::Type type) {
    QFocusEvent event(type, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Tab().VoteTimeEdit, &event);
  };
  std::vector<bool> steps;
  OperatorStep::Watch([&](bool running) { steps.push_back(running); });
  focus(QEvent::FocusIn);
  {
    OperatorStep step;
    focus(QEvent::FocusOut);
  }
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.Texts().front();
  focus(QEvent::FocusIn);
  focus(QEvent::FocusOut);
  OperatorStep::Watch({});
  ASSERT_EQ(boxes_.boxes.size(), 1u) << "outside a step the time is checked";
  EXPECT_EQ(boxes_.boxes[0].text, LoadStr(strInvalidTimeText));
  EXPECT_EQ(steps, (std::vector<bool>{true, false, true, false})) << "the check is a step of its own";
}

TEST_F(VotingTabPart, AFailedReadingIsSettledByHandOnTheCurrentRow) {
  Make({{1, true}, {2, true, 1, true}});
  Table& rows = data_->dm3->SeatInfoForVoteControlTable;
  // No vote runs: the failed reading left from the last one is not the
  // operator's to settle.
  ASSERT_TRUE(rows.Locate("SeatNumber", 2));
  Tab().VoteControlHandleBadReadingNoVote->trigger();
  EXPECT_EQ(Reading(2), "0 1 0");
  WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  PressVote();
  ASSERT_NO_FATAL_FAILURE(EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber = 2"));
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

// Action and the grid's menu follow the current row however it moves: a
// click in the same column as before, the arrow keys. On a row that was read
// (or an absent voter's) they are off, and their commands given all the same
// write nothing: the delegate's own reading stays. Back on the failed
// reading they are on, and once the engine has ended the vote they write
// nothing either.
TEST_F(VotingTabPart, ActionFollowsTheCurrentRowAndLeavesEveryReadingButAFailedOneAlone) {
  Make({{11, true}, {12, true}, {13, true}, {14, true}, {15, false}});
  WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  PressVote();
  // Seat 12's unit did not answer; 13 read Yes, 14 Abstain; 15 is absent
  // with a failed reading left over.
  ASSERT_NO_FATAL_FAILURE(
      EngineWrites("UPDATE SeatInformation SET VoteResult = 3 WHERE SeatNumber IN (11, 13);"
                   "UPDATE SeatInformation SET VoteResult = 2 WHERE SeatNumber = 14;"
                   "UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber IN (12, 15)"));
  Tab().ShowVoteProgress(0, 0);
  sheet_->show();
  TScDBGridWidget* grid = Tab().VotingScDBGrid;
  ASSERT_EQ(grid->Rows(), 5) << "every voter is listed";
  constexpr int kResultColumn = 5;
  const auto click = [&](int row, int column) {
    const Rect cell = grid->State().CellRect(row - grid->State().TopRow(), column);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                      QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2));
  };
  const auto current = [&] { return data_->dm3->SeatInfoForVoteControlTable.FieldByName("SeatNumber").toInt(); };
  const auto offered = [&] {
    const bool on = Enabled(Tab().VoteControlHandleBadReadingScMenuButton);
    EXPECT_EQ(Tab().VotingScDBGridPopupMenu(), on ? Tab().VotingControlHandleBadReadingDropDownMenu : nullptr);
    return on;
  };
  const std::vector<MenuItem*> commands = {
      Tab().VoteControlHandleBadReadingVoteYes, Tab().VoteControlHandleBadReadingVoteNo,
      Tab().VoteControlHandleBadReadingVoteAbstain, Tab().VoteControlHandleBadReadingNoVote,
      Tab().VoteControlHandleBadReadingTryAgain};
  const auto everyCommand = [&] {
    for (MenuItem* item : commands) item->trigger();
  };
  const std::string readings = Reading(11) + "|" + Reading(13) + "|" + Reading(14) + "|" + Reading(15);

  click(1, kResultColumn);
  ASSERT_EQ(current(), 12);
  EXPECT_TRUE(offered()) << "on the failed reading";
  // The next row's cell in the same column.
  click(2, kResultColumn);
  ASSERT_EQ(current(), 13);
  EXPECT_FALSE(offered()) << "on a read row";
  everyCommand();
  EXPECT_EQ(Reading(13), "3 0 0") << "the delegate's own Yes stays";
  // The arrow keys.
  QTest::keyClick(grid, Qt::Key_Up);
  ASSERT_EQ(current(), 12);
  EXPECT_TRUE(offered()) << "back on the failed reading";
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(current(), 14);
  EXPECT_FALSE(offered());
  everyCommand();
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(current(), 15);
  EXPECT_FALSE(offered()) << "an absent voter's failed reading";
  everyCommand();
  click(0, kResultColumn);
  ASSERT_EQ(current(), 11);
  EXPECT_FALSE(offered());
  everyCommand();
  EXPECT_EQ(Reading(11) + "|" + Reading(13) + "|" + Reading(14) + "|" + Reading(15), readings)
      << "no reading but the failed one was touched";
  EXPECT_EQ(Reading(12), "0 1 0");

  click(1, 0);
  ASSERT_EQ(current(), 12);
  EXPECT_TRUE(offered());
  Tab().VoteControlHandleBadReadingVoteNo->trigger();
  EXPECT_EQ(Reading(12), "1 1 1");
  EXPECT_TRUE(offered()) << "a hand entry may be entered again";
  // The engine ends the vote; its word is not served yet.
  Engine().tally.Outcome = VOTE_OUTCOME_DONE;
  Engine().voteState = VOTE_STATE_IDLE;
  Tab().VoteControlHandleBadReadingVoteYes->trigger();
  EXPECT_EQ(Reading(12), "1 1 1") << "the ended vote's result is taken from the rows as they stand";
  Tab().ShowVoteProgress(0, 0);
  EXPECT_FALSE(offered());
}

// In the faulty list the engine writes while the operator chooses: a seat
// comes into the list before the chosen one, or the chosen one is read after
// all and leaves it, between choosing the row (or opening the menu) and the
// click on the command. The entry lands on the chosen seat, or nowhere.
TEST_F(VotingTabPart, ABadReadingsCommandLandsOnTheSeatChosenOrNowhere) {
  std::vector<Seat> seats;
  for (int seat = 1; seat <= 9; ++seat) seats.push_back({seat, true});
  Make(seats);
  WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  PressVote();
  ASSERT_NO_FATAL_FAILURE(
      EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber IN (7, 9)"));
  Tab().ShowVoteProgress(0, 0);
  data_->host.votingFilter = 1;  // Faulty
  Tab().VotingControlFilterGridScRadioGroupClick(Tab().VotingControlFilterGridScRadioGroup);
  sheet_->show();
  TScDBGridWidget* grid = Tab().VotingScDBGrid;
  ASSERT_EQ(grid->Rows(), 2);
  const auto click = [&](int row, int column) {
    const Rect cell = grid->State().CellRect(row - grid->State().TopRow(), column);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                      QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2));
  };
  const auto current = [&] { return data_->dm3->SeatInfoForVoteControlTable.FieldByName("SeatNumber").toInt(); };
  // Opens the menu as open does and runs inside while it is up; the menu is
  // closed after it in any case. False when no menu opened.
  const auto insideMenu = [&](const std::function<void()>& open, const std::function<void(QMenu&)>& inside) {
    bool opened = false;
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      opened = true;
      inside(*menu);
      if (menu->isVisible()) menu->close();
    });
    look.start(0);
    open();
    look.stop();
    return opened;
  };
  const auto clickItem = [](QMenu& menu, MenuItem* item) {
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
  };
  const auto rightClick = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), grid->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(grid, &event);
  };

  // Seat 7 chosen; seat 4 fails and comes before it; then the command.
  click(0, 1);
  ASSERT_EQ(current(), 7);
  ASSERT_NO_FATAL_FAILURE(EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber = 4"));
  Tab().ShowVoteProgress(0, 0);
  ASSERT_EQ(grid->Rows(), 3);
  Tab().VoteControlHandleBadReadingVoteAbstain->trigger();
  EXPECT_EQ(Reading(7), "2 1 1");
  EXPECT_EQ(Reading(4), "0 1 0");

  // The menu opened on seat 9 from Action; while it is up the engine reads
  // seat 9 after all, and the list moves the current row to another seat.
  click(2, 0);
  ASSERT_EQ(current(), 9);
  ASSERT_TRUE(Enabled(Tab().VoteControlHandleBadReadingScMenuButton));
  EXPECT_TRUE(insideMenu([&] { QTest::mouseClick(Tab().VoteControlHandleBadReadingScMenuButton, Qt::LeftButton); },
                         [&](QMenu& menu) {
                           EngineWrites(
                               "UPDATE SeatInformation SET VoteResultReadError = 0, VoteResult = 3 "
                               "WHERE SeatNumber = 9");
                           Tab().ShowVoteProgress(0, 0);
                           EXPECT_NE(current(), 9);
                           clickItem(menu, Tab().VoteControlHandleBadReadingVoteNo);
                         }));
  EXPECT_EQ(Reading(9), "3 0 0") << "the delegate's own reading stays";
  EXPECT_EQ(Reading(7), "2 1 1");
  EXPECT_EQ(Reading(4), "0 1 0");

  // The right-click menu opened on seat 7; seat 2 comes into the list.
  click(1, 3);
  ASSERT_EQ(current(), 7);
  EXPECT_TRUE(insideMenu(rightClick, [&](QMenu& menu) {
    EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber = 2");
    Tab().ShowVoteProgress(0, 0);
    clickItem(menu, Tab().VoteControlHandleBadReadingVoteYes);
  }));
  EXPECT_EQ(Reading(7), "3 1 1");
  EXPECT_EQ(Reading(2), "0 1 0");
  EXPECT_EQ(Reading(4), "0 1 0");

  // A menu closed without a command leaves no seat behind: the command given
  // later acts on the row current then.
  ASSERT_TRUE(data_->dm3->SeatInfoForVoteControlTable.Locate("SeatNumber", 4));
  EXPECT_TRUE(insideMenu(rightClick, [](QMenu& menu) { menu.close(); }));
  RunWaitingWork([] { return false; });
  ASSERT_TRUE(data_->dm3->SeatInfoForVoteControlTable.Locate("SeatNumber", 2));
  Tab().VoteControlHandleBadReadingNoVote->trigger();
  EXPECT_EQ(Reading(2), "0 1 1");
  EXPECT_EQ(Reading(4), "0 1 0");
  // On a read row no menu opens.
  data_->host.votingFilter = 0;
  Tab().VotingControlFilterGridScRadioGroupClick(Tab().VotingControlFilterGridScRadioGroup);
  ASSERT_TRUE(data_->dm3->SeatInfoForVoteControlTable.Locate("SeatNumber", 9));
  EXPECT_FALSE(insideMenu(rightClick, [](QMenu&) {}));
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

// ---- With an engine ----

// Vote mode's start with an engine: the floor is closed and cleared, the
// cameras stop following the speakers, the vote is an open one with the
// engine's vote time, and the units are told of vote mode only after the
// engine's vote was reset. A refused start reaches the engine not at all and
// leaves the floor open.
TEST_F(VotingTabPart, VoteModeStartClearsTheFloorAndTellsTheUnits) {
  Make({{1, true}, {2, true}, {3, false}});
  test::FakeConferenceEngine& engine = WithEngine();
  engine.voteType = 1;  // closed, from the vote before
  engine.delegateVoteTime = 75;
  engine.occupants[0] = {1001, 0};
  Host().settings.DelegateVoteTime = 45;
  StartVoteMode();

  ASSERT_TRUE(Host().status.VoteModeActive());
  EXPECT_TRUE(Host().status.FloorClosed()) << "the floor is closed through vote mode";
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(engine.occupants[0].unit, 0u) << "the speakers and requests are cleared";
  EXPECT_FALSE(engine.cameraTrackingActive);
  EXPECT_EQ(Host().camerasToVote, 1);
  EXPECT_EQ(Tab().VoteControlVoteTypeRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(engine.voteType, 0) << "every vote mode starts with an open vote";
  EXPECT_EQ(Tab().VoteTimeEdit->text(), timetexts::FormatDuration(75)) << "the engine's time, not the stored one";
  EXPECT_EQ(Host().display.Shown().voteSecondsLeft, std::optional<std::int32_t>(75));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"ClearSpeakersAndRequests", "ClearPlatformSpeaker", "SetVoteType",
                                                    "ResetVote", "EnterVoteMode"}));
  EXPECT_NE(Host().ProgressWindow(), nullptr);
  EXPECT_TRUE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteModeScToolButton));

  Make({{1, false}});
  test::FakeConferenceEngine& refused = WithEngine();
  boxes_.boxes.clear();
  StartVoteMode();
  EXPECT_FALSE(Host().status.VoteModeActive());
  EXPECT_FALSE(Host().status.FloorClosed());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(refused.calls.empty());
  EXPECT_TRUE(refused.cameraTrackingActive);
}

// Vote mode's start clears the floor at the central unit, and each clear
// waits for its answer: the busy cursor shows there too, not only in the
// wait for the floor that follows.
TEST_F(VotingTabPart, VoteModesStartShowsTheBusyCursorWhileTheCentralUnitClearsTheFloor) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  std::vector<std::optional<Qt::CursorShape>> shown;
  engine.whileClearing = [&] {
    const QCursor* busy = QGuiApplication::overrideCursor();
    shown.push_back(busy ? std::optional<Qt::CursorShape>(busy->shape()) : std::nullopt);
  };
  StartVoteMode();
  ASSERT_TRUE(Host().status.VoteModeActive());
  EXPECT_EQ(shown, std::vector<std::optional<Qt::CursorShape>>(2, Qt::WaitCursor));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Vote, Cancel and the reset after it first stop the transfer to the units,
// a wait for the central unit that processes events: the busy cursor shows
// in each, and is gone after.
TEST_F(VotingTabPart, TheBusyCursorShowsWhileTheTransferStops) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  std::vector<std::optional<Qt::CursorShape>> shown;
  engine.whileAsking = [&](const std::string& verb) {
    const QCursor* busy = QGuiApplication::overrideCursor();
    if (verb == "StopVoteModeTransfer")
      shown.push_back(busy ? std::optional<Qt::CursorShape>(busy->shape()) : std::nullopt);
  };
  PressVote();
  ASSERT_TRUE(Tab().VotingStarted());
  Tab().VoteControlCancelVoteScToolButtonClick(Tab().VoteControlCancelVoteScToolButton);
  EXPECT_EQ(shown, std::vector<std::optional<Qt::CursorShape>>(3, Qt::WaitCursor));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A conference that stops while vote mode's start waits for the floor has no
// vote mode: the start ends there, the cameras follow the speakers again,
// the floor opens, no transfer window shows and Start is as the stopping
// conference allows (not at all). The wait shows the busy cursor.
TEST_F(VotingTabPart, AStartThatFindsTheConferenceStoppedAfterItsWaitEndsThere) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  std::optional<Qt::CursorShape> cursor;
  Host().duringTheWait = [&] {
    Host().status.SetConferenceState(ConferenceStatus::kStopping);
    if (const QCursor* busy = QGuiApplication::overrideCursor()) cursor = busy->shape();
  };
  StartVoteMode();
  EXPECT_EQ(cursor, std::optional<Qt::CursorShape>(Qt::WaitCursor));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(Host().status.VoteModeActive());
  EXPECT_FALSE(Host().status.FloorClosed());
  EXPECT_TRUE(engine.cameraTrackingActive);
  EXPECT_EQ(Host().camerasToNeutral, 1);
  EXPECT_EQ(Host().ProgressWindow(), nullptr);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"ClearSpeakersAndRequests", "ClearPlatformSpeaker"}));
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteModeScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));
  EXPECT_TRUE(boxes_.boxes.empty());
}

// While vote mode's start waits, the tab's commands given by their buttons
// are not taken, not even one another path has enabled again: vote mode
// starts once, and Exit waits until the start has ended.
TEST_F(VotingTabPart, CommandsGivenWhileVoteModeStartsAreNotTaken) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  int looks = 0;
  Host().duringTheWait = [&] {
    if (++looks > 1) return;
    for (TScToolButtonWidget* b :
         {Tab().VoteControlStartVoteModeScToolButton, Tab().VoteControlStopVoteModeScToolButton}) {
      b->setEnabled(true);
      b->Click();
    }
  };
  ASSERT_TRUE(Tab().VoteControlStartVoteModeScToolButton->Click().ok);
  EXPECT_TRUE(Host().status.VoteModeActive());
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"ClearSpeakersAndRequests", "ClearPlatformSpeaker", "SetVoteType",
                                                    "ResetVote", "EnterVoteMode"}));
  // Once the start has ended, Exit is taken.
  Host().duringTheWait = nullptr;
  engine.voteState = VOTE_STATE_IDLE;
  ASSERT_TRUE(Tab().VoteControlStopVoteModeScToolButton->Click().ok);
  EXPECT_FALSE(Host().status.VoteModeActive());
}

// Vote mode's stop: the engine is asked to leave and the window waits for
// it to be idle; one that does not get there in time is reset and the
// operator is told that vote mode was left here only. Either way the window
// leaves vote mode, the cameras follow the speakers again and the engine's
// list and chairman settings go to the central unit again.
TEST_F(VotingTabPart, VoteModeStopWaitsForTheEngineOrSaysItLeftAlone) {
  const struct {
    const char* name;
    bool leaves;
    int pollsUntilIdle;
    bool toldLeftLocally;
  } cases[] = {
      {"idle at once", true, 0, false},
      {"idle after a few polls", true, 2, false},
      {"never idle", true, -1, true},
      {"refuses to leave", false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make({{1, true}, {2, true}});
    test::FakeConferenceEngine& engine = WithEngine();
    engine.speakerListControl = 1;
    engine.privilegedAutomatic = true;
    engine.chairmanMode = 2;
    ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
    engine.leaveVoteModeAnswer = c.leaves;
    engine.pollsUntilIdle = c.pollsUntilIdle;
    Tab().SetLeaveVoteModeBound(std::chrono::milliseconds(c.pollsUntilIdle < 0 ? 0 : 5000));
    boxes_.boxes.clear();
    Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);

    EXPECT_FALSE(Host().status.VoteModeActive());
    EXPECT_FALSE(Host().status.FloorClosed()) << "the floor stays closed after vote mode";
    EXPECT_EQ(engine.Count("LeaveVoteMode"), 1);
    if (c.toldLeftLocally) {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].text, LoadStr(strVoteModeLeftLocally));
      EXPECT_EQ(engine.Count("ResetVote"), 1);
    } else {
      EXPECT_TRUE(boxes_.boxes.empty());
      EXPECT_EQ(engine.Count("ResetVote"), 0);
    }
    EXPECT_TRUE(engine.cameraTrackingActive);
    EXPECT_EQ(Host().camerasToNeutral, 1);
    EXPECT_EQ(engine.Count("SetSpeakerListControl"), 1);
    EXPECT_EQ(engine.Count("SetChairmanMode"), 1);
    EXPECT_EQ(engine.speakerListControl, 1);
    EXPECT_TRUE(engine.privilegedAutomatic);
    EXPECT_EQ(engine.chairmanMode, 2);
    EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteModeScToolButton));
    EXPECT_FALSE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
    EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton));
  }
}

// The conference's stop leaves vote mode by Exit's own handler inside its
// step, past the guard. The tab's commands are held for the step, yet their
// own states are still the vote's: Exit resets the finished vote's results
// before it leaves vote mode, and the commands show their states after it.
TEST_F(VotingTabPart, TheStopsExitInsideItsStepResetsTheVote) {
  Make({{1, true}, {2, true}});
  WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  // A finished vote: seat 1's answer stored, Reset offered.
  const std::filesystem::path seats = data_->dataRoot / "SeatInformation.DB";
  test::Sqlite(seats, "UPDATE SeatInformation SET VoteResult = 3 WHERE SeatNumber = 1");
  Tab().VoteControlResetVoteResultScToolButton->setEnabled(true);
  {
    OperatorStep stop;
    ASSERT_FALSE(Tab().VoteControlResetVoteResultScToolButton->Enabled()) << "not held inside the step";
    Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);
  }
  EXPECT_FALSE(Host().status.VoteModeActive());
  EXPECT_EQ(test::Sqlite(seats, "SELECT VoteResult FROM SeatInformation WHERE SeatNumber = 1"), "0\n")
      << "the vote was not reset";
  EXPECT_FALSE(Tab().VoteControlResetVoteResultScToolButton->Enabled());
  EXPECT_TRUE(Tab().VoteControlStartVoteModeScToolButton->Enabled());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Vote starts a vote only on an idle engine that takes it; then the
// operator has Done and Cancel, and the vote's type and time are fixed.
TEST_F(VotingTabPart, VoteStartsOnlyOnAnIdleEngineThatTakesIt) {
  const struct {
    const char* name;
    std::int32_t state;
    bool takes;
    bool started;
  } cases[] = {
      {"idle, taken", VOTE_STATE_IDLE, true, true},
      {"idle, refused", VOTE_STATE_IDLE, false, false},
      {"a vote still read", VOTE_STATE_READING, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make({{1, true}, {2, true}});
    test::FakeConferenceEngine& engine = WithEngine();
    ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
    engine.voteState = c.state;
    engine.startVotingAnswer = c.takes;
    PressVote();
    EXPECT_EQ(Tab().VotingStarted(), c.started);
    EXPECT_EQ(engine.Count("StartVoting"), c.state == VOTE_STATE_IDLE ? 1 : 0);
    EXPECT_EQ(Enabled(Tab().VoteControlVotingDoneScToolButton), c.started);
    EXPECT_EQ(Enabled(Tab().VoteControlCancelVoteScToolButton), c.started);
    EXPECT_EQ(Enabled(Tab().VoteControlStartVoteScToolButton), !c.started);
    EXPECT_EQ(Enabled(Tab().VoteControlVoteTypeRadioGroup), !c.started);
    EXPECT_EQ(Enabled(Tab().VoteTimeEdit), !c.started);
    EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(c.started ? strVoteInfoVotingStarted : strVoteInfoWaitingForStart));
  }
  // Without an engine Vote does nothing.
  Make({{1, true}});
  StartVoteMode();
  Tab().StepProgressWindow(1, 0);
  PressVote();
  EXPECT_FALSE(Tab().VotingStarted());
}

// Done stops the vote's timer unless failed readings are still unsettled;
// Cancel ends the vote as interrupted and takes the units back to vote
// mode for the next one.
TEST_F(VotingTabPart, DoneAndCancelEndTheEnginesVote) {
  Make({{1, true}, {2, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
  PressVote();
  ASSERT_TRUE(Tab().VotingStarted());
  // The engine read seat 2 and failed.
  test::Sqlite(data_->dataRoot / "SeatInformation.DB",
               "UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber = 2");
  engine.tally.BadReadings = 1;
  Tab().ShowVoteProgress(0, 0);
  ASSERT_TRUE(data_->dm3->SeatInfoForVoteControlTable.Locate("SeatNumber", 2));
  Tab().VoteControlVotingDoneScToolButtonClick(Tab().VoteControlVotingDoneScToolButton);
  ASSERT_EQ(boxes_.boxes.size(), 1u) << "seat 2's reading failed";
  EXPECT_EQ(engine.Count("StopVoteTimer"), 0);
  EXPECT_TRUE(Enabled(Tab().VoteControlVotingDoneScToolButton));

  Tab().VoteControlHandleBadReadingNoVote->trigger();
  boxes_.boxes.clear();
  Tab().VoteControlVotingDoneScToolButtonClick(Tab().VoteControlVotingDoneScToolButton);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(engine.Count("StopVoteTimer"), 1);
  EXPECT_FALSE(Enabled(Tab().VoteControlVotingDoneScToolButton));

  engine.calls.clear();
  Tab().VoteControlCancelVoteScToolButtonClick(Tab().VoteControlCancelVoteScToolButton);
  EXPECT_EQ(engine.voteState, VOTE_STATE_RESET) << "the units are back in vote mode";
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{"StopVoteModeTransfer", "CancelVote", "StopVoteModeTransfer", "EnterVoteMode"}));
  EXPECT_TRUE(Host().status.VoteModeActive());
  EXPECT_NE(Host().ProgressWindow(), nullptr);
  EXPECT_FALSE(Enabled(Tab().VoteControlCancelVoteScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlStartVoteScToolButton)) << "Vote waits for the units";
  EXPECT_TRUE(Enabled(Tab().VoteControlStopVoteModeScToolButton));
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteWaitsForVoteMode));
  Tab().StepProgressWindow(2, 1);
  EXPECT_EQ(Host().ProgressWindow(), nullptr);
  EXPECT_TRUE(Enabled(Tab().VoteControlStartVoteScToolButton));
  EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoWaitingForStart));
}

// A vote that has ended with a result is kept once, from its seats as they
// voted, before anything resets them, whichever reaches its end first: the
// engine's word of it, a Cancel given just as it ended, Exit (or the
// conference stop's Exit) given before the word came, or the word coming
// inside Exit's question. A word coming after that finds nothing left to do,
// and no unit goes back to vote mode once Exit has left it.
TEST_F(VotingTabPart, AnEndedVoteIsKeptOnceFromItsSeatsAsTheyVoted) {
  enum class Way { Word, Cancel, Exit, StopsExit, WordInExitsQuestion, WordInDeclinedQuestion };
  const struct {
    const char* name;
    Way way;
    bool leavesVoteMode;
  } cases[] = {
      {"the engine's word", Way::Word, false},
      {"Cancel as the vote ended", Way::Cancel, false},
      {"Exit before the word", Way::Exit, true},
      {"the stop's Exit before the word", Way::StopsExit, true},
      {"the word inside Exit's question, Yes", Way::WordInExitsQuestion, true},
      {"the word inside Exit's question, No", Way::WordInDeclinedQuestion, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = test::MakeTempFolder("vote-files");
    const bool wordInside = c.way == Way::WordInExitsQuestion || c.way == Way::WordInDeclinedQuestion;
    // The vote ends in the engine before the way is taken, or inside Exit's
    // question.
    if (wordInside) {
      ASSERT_NO_FATAL_FAILURE(PressVoteOverTwoSeats(folder));
    } else {
      ASSERT_NO_FATAL_FAILURE(EndAVoteInTheEngine(folder));
    }
    test::FakeConferenceEngine& engine = Engine();
    if (wordInside) {
      const dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion&) {
        EndTheVoteInTheEngine();
        engine.calls.clear();
        Tab().HandleVoteFinished(0, 0);
        return c.way == Way::WordInExitsQuestion ? kModalYes : kModalNo;
      });
      Tab().VoteControlStopVoteModeScToolButton->Click();
    } else if (c.way == Way::StopsExit) {
      const OperatorStep stop;
      Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);
    } else if (c.way != Way::Word) {
      boxes_.answers = {kModalYes};  // a question, should one come
      (c.way == Way::Cancel ? Tab().VoteControlCancelVoteScToolButton : Tab().VoteControlStopVoteModeScToolButton)
          ->Click();
    }
    if (!wordInside) Tab().HandleVoteFinished(0, 0);
    // What waited for a step runs from the event loop.
    const std::filesystem::path kept = folder / "Roads - LS_1.rtf";
    for (int looks = 0; looks < 100 && !std::filesystem::exists(kept); ++looks) QCoreApplication::processEvents();

    const std::string text = test::ReadFileText(kept);
    EXPECT_NE(text.find("Yes"), std::string::npos) << "not kept";
    EXPECT_EQ(text.find("Has not voted"), std::string::npos) << "kept from the seats reset";
    EXPECT_FALSE(std::filesystem::exists(folder / "Roads - LS_2.rtf")) << "kept twice";
    EXPECT_EQ(Tab().VoteSerialNumber(), 1);
    EXPECT_EQ(Host().status.VoteModeActive(), !c.leavesVoteMode);
    if (c.leavesVoteMode) {
      EXPECT_EQ(engine.Count("EnterVoteMode"), 0) << "units sent back to vote mode";
      EXPECT_EQ(Host().ProgressWindow(), nullptr);
    }
  }
}

// A vote that ends while another step runs (a print, the settings' query)
// is marked finished at once, so that a kill before the step ends leaves it
// to the next start's recovery; its files follow the step, once. Its end is
// posted when its notice comes: a close that waited for the same step (a
// session's end given before the vote's notice) and the vote's end run in
// the order they were queued, which the step's own waits decide (here the
// end comes first; in the program a wait inside the step serves the end's
// post, which then waits for the step after the close); a close posted
// before the notice came runs first, and the vote's end then runs on the
// closed window. Either way the files are written once, and the marker goes
// only once they are. Whatever the step made current, the files take the
// matter voted on.
TEST_F(VotingTabPart, AVoteEndedInsideAnotherStepIsMarkedAtOnceAndKeptAfterItAndAnEarlierClose) {
  const struct {
    const char* name;
    const char* close;  // "": none; "either": the close in either order; else the order the close finds
    bool noticeAfterStep;
    bool folderWritable;
  } cases[] = {
      {"the step alone", "", false, true},
      {"a close waiting for the step", "either", false, true},
      {"a close waiting for the step, the folder refusing the file", "either", false, false},
      {"a close posted before the notice", "closed before the end", true, true},
      {"a close posted before the notice, the folder refusing the file", "closed before the end", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = test::MakeTempFolder("vote-files");
    ASSERT_NO_FATAL_FAILURE(EndAVoteInTheEngine(c.folderWritable ? folder : std::filesystem::path("/proc")));
    const std::filesystem::path marker = data_->dataRoot / kFinishedVoteMarkerFile;
    const std::filesystem::path kept = folder / "Roads - LS_1.rtf";
    std::vector<std::string> order;
    {
      const OperatorStep other;
      if (*c.close)
        OperatorStep::AfterStep([&] {
          order.push_back(Tab().VoteSerialNumber() == 0 ? "closed before the end" : "closed after the end");
          sheet_->close();
        });
      if (!c.noticeAfterStep) {
        Tab().HandleVoteFinished(0, 0);
        EXPECT_TRUE(std::filesystem::exists(marker)) << "not marked inside the step";
        EXPECT_FALSE(std::filesystem::exists(kept)) << "kept inside another step";
      }
      // The step makes another matter current: it takes the next vote.
      Host().matter.Text = QStringLiteral("Bridges");
    }
    if (c.noticeAfterStep) {
      Tab().HandleVoteFinished(0, 0);
      EXPECT_TRUE(std::filesystem::exists(marker)) << "not marked at the notice";
      EXPECT_FALSE(std::filesystem::exists(kept)) << "kept inside the notice";
    }
    RunWaitingWork([&] { return Tab().VoteSerialNumber() == 1 && (!*c.close || !order.empty()); });
    if (*c.close) {
      EXPECT_EQ(order.size(), 1u);
      if (std::string(c.close) != "either") {
        EXPECT_EQ(order, std::vector<std::string>{c.close});
      }
      EXPECT_FALSE(sheet_->isVisible());
    }
    EXPECT_EQ(Tab().VoteSerialNumber(), 1) << "not kept after the step";
    if (c.folderWritable) {
      EXPECT_NE(test::ReadFileText(kept).find("Yes"), std::string::npos) << "not kept after the step";
      EXPECT_FALSE(std::filesystem::exists(folder / "Roads - LS_1 (2).rtf")) << "kept twice";
    }
    EXPECT_EQ(std::filesystem::exists(marker), !c.folderWritable);
    EXPECT_FALSE(std::filesystem::exists(folder / "Bridges - LS_1.rtf")) << "kept under the matter made current later";
  }
}

// A Cancel or Exit whose cancel finds the vote ended with a result (its end
// came as the cancel began) is too late: the result is kept as the vote's
// own end keeps it and stays shown until the operator resets it. Exit then
// asks the reset's question of a result not kept, and No keeps vote mode
// and the result; the stop keeps it and resets it without asking.
TEST_F(VotingTabPart, ACancelThatFindsTheVoteEndedKeepsItsResult) {
  enum class Way { Cancel, Exit, Stop };
  const struct {
    const char* name;
    Way way;
    bool files;
  } cases[] = {
      {"Cancel, no file", Way::Cancel, false},
      {"Cancel, the file on", Way::Cancel, true},
      {"Exit, No to the reset", Way::Exit, false},
      {"the stop", Way::Stop, false},
  };
  const QString notStored = LoadStr(strVoteResultNotStored);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = test::MakeTempFolder("vote-files");
    ASSERT_NO_FATAL_FAILURE(PressVoteOverTwoSeats(folder, c.files));
    bool ended = false;
    Engine().whileStoppingTransfer = [&] {
      if (!std::exchange(ended, true)) EndTheVoteInTheEngine();
    };
    const std::filesystem::path marker = data_->dataRoot / kFinishedVoteMarkerFile;
    const std::filesystem::path kept = folder / "Roads - LS_1.rtf";
    boxes_.boxes.clear();
    boxes_.answers = {kModalYes, kModalNo};  // Exit's "Voting in progress, exit anyway?", then the reset's
    if (c.way == Way::Stop) {
      const OperatorStep stop;
      Tab().VoteControlStopVoteModeScToolButtonClick(nullptr);
    } else {
      (c.way == Way::Cancel ? Tab().VoteControlCancelVoteScToolButton : Tab().VoteControlStopVoteModeScToolButton)
          ->Click();
    }
    // The engine's word, coming after, finds the vote kept.
    Tab().HandleVoteFinished(0, 0);
    RunWaitingWork([] { return false; });
    EXPECT_EQ(Tab().VoteSerialNumber(), 1);
    EXPECT_EQ(std::filesystem::exists(kept), c.files);
    EXPECT_FALSE(std::filesystem::exists(folder / "Roads - LS_2.rtf")) << "kept twice";
    if (c.way == Way::Stop) {
      EXPECT_TRUE(boxes_.boxes.empty());
      EXPECT_FALSE(Host().status.VoteModeActive());
      EXPECT_EQ(SeatOnesVote(), "0\n") << "not reset";
      EXPECT_FALSE(std::filesystem::exists(marker));
      continue;
    }
    if (c.way == Way::Exit) {
      EXPECT_EQ(boxes_.Texts(),
                (std::vector<std::string>{LoadStr(strVotingInProgressExit).toStdString(), notStored.toStdString()}));
    } else {
      EXPECT_TRUE(boxes_.boxes.empty());
    }
    // The result shown: Exit, Export and Reset offered; Vote, Done and
    // Cancel not, nor the vote's type and time until the reset.
    EXPECT_TRUE(Host().status.VoteModeActive());
    EXPECT_EQ(SeatOnesVote(), "3\n") << "the result was reset";
    EXPECT_EQ(Tab().VoteInfoEdit->text(), Info(strVoteInfoVotingDone));
    for (QWidget* on : std::initializer_list<QWidget*>{Tab().VoteControlStopVoteModeScToolButton,
                                                       Tab().VoteControlExportVoteResultScToolButton,
                                                       Tab().VoteControlResetVoteResultScToolButton})
      EXPECT_TRUE(Enabled(on)) << on->objectName().toStdString();
    for (QWidget* off : std::initializer_list<QWidget*>{
             Tab().VoteControlStartVoteScToolButton, Tab().VoteControlVotingDoneScToolButton,
             Tab().VoteControlCancelVoteScToolButton, Tab().VoteControlVoteTypeRadioGroup, Tab().VoteTimeEdit})
      EXPECT_FALSE(Enabled(off)) << off->objectName().toStdString();
    EXPECT_EQ(std::filesystem::exists(marker), !c.files) << "the marker stays until the result is kept";
    // Reset asks only of a result not kept.
    boxes_.boxes.clear();
    boxes_.answers = {kModalYes};
    Tab().VoteControlResetVoteResultScToolButton->Click();
    EXPECT_EQ(boxes_.Texts(), c.files ? std::vector<std::string>{} : std::vector<std::string>{notStored.toStdString()});
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(SeatOnesVote(), "0\n");
  }
}

// The end of a vote that waited for a step belongs to its vote: once that
// vote was kept and reset inside the step and the next one pressed, it
// leaves the next vote's end to come.
TEST_F(VotingTabPart, AVotesEndRunAfterTheNextVoteWasPressedLeavesThatVotesEndToCome) {
  const std::filesystem::path folder = test::MakeTempFolder("vote-files");
  ASSERT_NO_FATAL_FAILURE(EndAVoteInTheEngine(folder));
  {
    const OperatorStep other;
    Tab().HandleVoteFinished(0, 0);
    // Inside the step the vote is kept (a Cancel too late), reset, and the
    // next one pressed.
    Tab().VoteControlCancelVoteScToolButtonClick(Tab().VoteControlCancelVoteScToolButton);
    ASSERT_TRUE(std::filesystem::exists(folder / "Roads - LS_1.rtf"));
    Tab().VoteControlResetVoteResultScToolButtonClick(Tab().VoteControlResetVoteResultScToolButton);
    // The units are back in vote mode.
    Tab().StepProgressWindow(Tab().PresentVoterCount(), 1);
    Engine().voteState = VOTE_STATE_IDLE;
    PressVote();
    ASSERT_TRUE(Tab().VotingStarted());
  }
  RunWaitingWork([] { return false; });
  EXPECT_FALSE(std::filesystem::exists(folder / "Roads - LS_2.rtf")) << "the next vote kept before its end";
  EXPECT_TRUE(Tab().VotingStarted());
  EXPECT_TRUE(Enabled(Tab().VoteControlCancelVoteScToolButton));
  EXPECT_FALSE(Enabled(Tab().VoteControlResetVoteResultScToolButton));
  // Its own end keeps it, under the next number.
  EndTheVoteInTheEngine();
  Tab().HandleVoteFinished(0, 0);
  RunWaitingWork([this] { return Tab().VoteSerialNumber() == 2; });
  EXPECT_NE(test::ReadFileText(folder / "Roads - LS_2.rtf").find("Yes"), std::string::npos);
  EXPECT_EQ(Tab().VoteSerialNumber(), 2);
}

// A vote's notice belongs to its vote: the engine posts it when the vote
// held has ended with a result. Served late, after that vote was kept (a
// Cancel too late), reset and the next one pressed, it does nothing: the
// next vote keeps Done, and its own notice marks it and keeps its files.
TEST_F(VotingTabPart, AVotesNoticeServedAfterTheNextVoteWasPressedLeavesThatVoteAlone) {
  const std::filesystem::path folder = test::MakeTempFolder("vote-files");
  ASSERT_NO_FATAL_FAILURE(EndAVoteInTheEngine(folder));
  Tab().VoteControlCancelVoteScToolButtonClick(Tab().VoteControlCancelVoteScToolButton);
  ASSERT_TRUE(std::filesystem::exists(folder / "Roads - LS_1.rtf"));
  Tab().VoteControlResetVoteResultScToolButtonClick(Tab().VoteControlResetVoteResultScToolButton);
  Tab().StepProgressWindow(Tab().PresentVoterCount(), 1);
  Engine().voteState = VOTE_STATE_IDLE;
  PressVote();
  ASSERT_TRUE(Tab().VotingStarted());
  // The engine counts the new vote from nothing.
  Engine().tally = {};
  Engine().voteState = VOTE_STATE_READING;

  Tab().HandleVoteFinished(0, 0);  // the first vote's, late
  RunWaitingWork([] { return false; });
  EXPECT_TRUE(Enabled(Tab().VoteControlVotingDoneScToolButton)) << "the next vote lost its Done";
  EXPECT_TRUE(Enabled(Tab().VoteControlCancelVoteScToolButton));
  EXPECT_EQ(Tab().VoteSerialNumber(), 1);

  const std::filesystem::path marker = data_->dataRoot / kFinishedVoteMarkerFile;
  EndTheVoteInTheEngine();
  Tab().HandleVoteFinished(0, 0);
  EXPECT_TRUE(std::filesystem::exists(marker)) << "its own notice did not mark it";
  RunWaitingWork([this] { return Tab().VoteSerialNumber() == 2; });
  EXPECT_EQ(Tab().VoteSerialNumber(), 2);
  EXPECT_NE(test::ReadFileText(folder / "Roads - LS_2.rtf").find("Yes"), std::string::npos) << "not kept";
  EXPECT_FALSE(std::filesystem::exists(marker)) << "kept, but still marked";
}

// Exit given after the engine ended the vote, before that end has run, is
// not asked whether to leave a vote in progress: the vote has ended. Its
// result is kept first, once; the reset's question follows only for a
// result its files did not store.
TEST_F(VotingTabPart, ExitGivenBetweenTheVotesEndAndItsRunAsksOfNoVoteInProgress) {
  const struct {
    const char* name;
    bool files;
  } cases[] = {
      {"the file stored", true},
      {"no file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = test::MakeTempFolder("vote-files");
    ASSERT_NO_FATAL_FAILURE(EndAVoteInTheEngine(folder, c.files));
    Tab().HandleVoteFinished(0, 0);
    boxes_.boxes.clear();
    boxes_.answers = {kModalYes};
    Tab().VoteControlStopVoteModeScToolButton->Click();
    RunWaitingWork([] { return false; });
    const std::vector<std::string> asked =
        c.files ? std::vector<std::string>{} : std::vector<std::string>{LoadStr(strVoteResultNotStored).toStdString()};
    EXPECT_EQ(boxes_.Texts(), asked);
    EXPECT_FALSE(Host().status.VoteModeActive()) << "Exit did not leave vote mode";
    EXPECT_EQ(Tab().VoteSerialNumber(), 1);
    EXPECT_EQ(std::filesystem::exists(folder / "Roads - LS_1.rtf"), c.files);
    EXPECT_FALSE(std::filesystem::exists(folder / "Roads - LS_2.rtf")) << "kept twice";
  }
}

// The engine's progress reaches the operator's counts and the display's
// totals, the weights with decimals unless every counted weight is whole.
// The rows the display drew lose their update marks: with the engine's next
// pass while it is in vote mode, else here, and the engine re-reads them.
TEST_F(VotingTabPart, TheEnginesTallyIsShownToTheOperatorAndTheAudience) {
  const struct {
    const char* name;
    bool whole;
    bool marksTaken;
  } cases[] = {
      {"whole weights, marks to the engine", true, true},
      {"fractional weights, marks cleared here", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make({{1, true}, {2, true, 1.5}, {3, true}});
    test::FakeConferenceEngine& engine = WithEngine();
    ASSERT_NO_FATAL_FAILURE(EnterVoteModeWithEngine());
    PressVote();
    Host().display.drawsRows = true;
    engine.marksTaken = c.marksTaken;
    engine.weightsAreWhole = c.whole;
    engine.tally.VotesCast = 3;
    engine.tally.YesCount = 2;
    engine.tally.YesWeight = 2.5f;
    engine.tally.NoCount = 1;
    engine.tally.NoWeight = 1;
    engine.tally.TotalWeightRead = 3.5f;
    engine.calls.clear();
    Tab().ShowVoteProgress(0, 0);
    EXPECT_EQ(Tab().NumberOfVotesMadeShow->text(), QStringLiteral("3"));
    EXPECT_EQ(Tab().YesVotesShow->text(), QStringLiteral("2"));
    EXPECT_EQ(Tab().NoVotesShow->text(), QStringLiteral("1"));
    EXPECT_EQ(Host().display.Shown().totals, FormatVoteTotals(2.5, 1, 0, 3.5, 0, c.whole));
    EXPECT_EQ(Host().display.Shown().totals.Yes, c.whole ? QStringLiteral("3") : QStringLiteral("2.500"));
    EXPECT_EQ(engine.drawnMarks.size(), 3u);
    EXPECT_EQ(engine.Count("RequestSeatInformationRefresh"), c.marksTaken ? 0 : 1);
    EXPECT_EQ(test::Sqlite(data_->dataRoot / "SeatInformation.DB",
                           "SELECT COUNT(*) FROM SeatInformation WHERE VoteResultUpdated = 1"),
              c.marksTaken ? "3\n" : "0\n");
  }
}

// The vote type and time are the engine's while one runs: shown from it,
// checked and stored by it, and the stored settings are the fallback only.
TEST_F(VotingTabPart, TheVoteTypeAndTimeAreTheEnginesWhileOneRuns) {
  Make({{1, true}});
  test::FakeConferenceEngine& engine = WithEngine();
  Host().settings.VoteType = 0;
  engine.voteType = 1;
  Tab().ApplySettings();
  EXPECT_EQ(Tab().VoteControlVoteTypeRadioGroup->ItemIndex(), 1) << "what the engine took";
  EXPECT_EQ(engine.Count("SetVoteType"), 0) << "showing it sets nothing";
  Tab().VoteControlVoteTypeRadioGroup->SetItemIndex(0);
  Tab().VoteControlVoteTypeRadioGroupClick(nullptr);
  EXPECT_EQ(engine.voteType, 0);

  engine.delegateVoteTime = 40;
  Tab().VoteTimeEdit->setText(QStringLiteral("2:00"));
  QChar escape(27);
  Tab().VoteTimeEditKeyPress(nullptr, escape);
  EXPECT_EQ(Tab().VoteTimeEdit->text(), timetexts::FormatDuration(40)) << "Esc brings back the engine's time";

  engine.acceptsSettings = false;
  Tab().VoteTimeEdit->setText(QStringLiteral("2:00"));
  EXPECT_FALSE(Tab().VoteTimeEditExit(Tab().VoteTimeEdit));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, LoadStr(strBadVoteTime));
  engine.acceptsSettings = true;
  ASSERT_TRUE(Tab().VoteTimeEditExit(Tab().VoteTimeEdit));
  Tab().VoteExecuteButtonClick(nullptr);
  EXPECT_EQ(engine.delegateVoteTime, 120);
}

}  // namespace
}  // namespace vandrel
