// Writes the disk refuses at their sync while it takes their bytes, as a
// failing disk does (a write-back error): whichever write meets the refusal
// first tells the operator, once, and the status bar's contact panel names
// the file until a write of it is taken again. Vote mode's Exit leaves vote
// mode at the central unit even when its reset cannot be written, so that the
// key presses after it are listed rather than cleared at the unit.

#include "tests/console/VotingTabRig.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/FinishedVoteRecovery.h"
#include "controls/ScStatusPane.h"
#include "engine/EngineNames.h"
#include "platform/os/AtomicFile.h"
#include "tests/support/engine/SimFrameLog.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RefusedWritesTest : public test::VotingTabTest {
 protected:
  void TearDown() override {
    SetFileFaultHook({});
    VotingTabTest::TearDown();
  }

  // The window's own handling of the engine's refused writes, beside the
  // rig's routing of the vote's notices; every notice first checks that a
  // refusal met before it was already told.
  void StartWithNotices() {
    ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
    TMainForm* form = &Form();
    form->Meeting().SetNoticeHandler([this, form](EngineNotice notice, std::int32_t a1, std::int32_t a2) {
      if (!refusedFile_.empty() && Refused() && !Told(refusedFile_)) ++untoldAtNotice_;
      switch (notice) {
        case EngineNotice::VoteProgress: form->Voting().ShowVoteProgress(a1, a2); break;
        case EngineNotice::VoteTimeLeft: form->Voting().ShowVoteTimeLeft(a1, a2); break;
        case EngineNotice::VoteFinished: form->Voting().HandleVoteFinished(a1, a2); break;
        case EngineNotice::VoteModeProgress: form->Voting().StepProgressWindow(a1, a2); break;
        case EngineNotice::TableWriteFailed: form->HandleEngineNotice(notice, a1, a2); break;
        default: break;
      }
    });
  }

  // Every sync of the file called name fails from now on; its writes pass.
  void FailSyncsOf(const std::string& name) {
    refusedFile_ = name;
    SetFileFaultHook(
        [name](const fs::path& p) { return p.filename() == name ? FileFault::SyncError : FileFault::None; });
  }
  void HealDisk() { SetFileFaultHook({}); }

  // Whether the table engine holds a refused write of the file.
  bool Refused() const {
    for (const RefusedTableWrite& refused : RefusedTableWrites())
      if (refused.file.filename() == refusedFile_) return true;
    return false;
  }
  QString Panel() { return QString::fromStdString(Form().ConferenceStatusPanel[3]->Pane().Caption()); }
  int BoxesNaming(const std::string& part) const {
    int n = 0;
    for (const QString& box : boxes_) n += box.contains(QString::fromStdString(part)) ? 1 : 0;
    return n;
  }
  bool Told(const std::string& part) { return BoxesNaming(part) > 0 || Panel().contains(QString::fromStdString(part)); }
  void SettleBoxes() {
    WaitFor([] { return false; }, 300ms);
  }

  std::string refusedFile_;
  int untoldAtNotice_ = 0;
};

// Vote-mode frames (0x10) to every unit (address 0) since the count given.
std::vector<int> VoteModeToAll(const std::vector<test::LoggedFrame>& frames, std::size_t since) {
  std::vector<int> out;
  for (std::size_t i = since; i < frames.size(); ++i) {
    const test::LoggedFrame& f = frames[i];
    if (f.bytes.size() >= 7 && f.Code() == CU_CMD_SET_VOTE_MODE && f.Address() == 0) out.push_back(f.Payload().at(1));
  }
  return out;
}

TEST_F(RefusedWritesTest, ExitLeavesVoteModeWhenItsResetCannotBeWritten) {
  ASSERT_NO_FATAL_FAILURE(StartWithNotices());
  ASSERT_NO_FATAL_FAILURE(RunVote());
  const std::size_t framesBefore = Frames().size();
  FailSyncsOf(kSeatInformationFile);
  boxes_.clear();
  answer_ = kModalYes;  // the result was neither printed nor stored: reset anyway
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  ASSERT_TRUE(Refused()) << "the reset's write was not refused";
  EXPECT_FALSE(Form().Voting().VoteModeActive()) << "a reset that could not be written kept vote mode";
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<int> off = VoteModeToAll(Frames(), framesBefore);
    return !off.empty() && off.back() == 0;
  })) << "the central unit never got vote mode off";
  EXPECT_TRUE(Panel().contains(QString::fromStdString(kSeatInformationFile))) << Panel().toStdString();

  SettleBoxes();
  EXPECT_EQ(BoxesNaming(kSeatInformationFile), 1) << ::testing::PrintToString(boxes_);
  EXPECT_EQ(untoldAtNotice_, 0) << "an engine notice was handled before the refusal was told";
  EXPECT_TRUE(Panel().contains(QString::fromStdString(kSeatInformationFile))) << "the panel let go of the file";

  // The disk takes writes again: the panel keeps the file until a write of
  // it is taken, then shows the conference's status again.
  HealDisk();
  Form().Refused().Recheck();
  EXPECT_TRUE(Panel().contains(QString::fromStdString(kSeatInformationFile)));
  dm3_->ResetVoteResults();
  Form().Refused().Recheck();
  EXPECT_FALSE(Panel().contains(QString::fromStdString(kSeatInformationFile))) << Panel().toStdString();
  EXPECT_EQ(BoxesNaming(kSeatInformationFile), 1);
}

// A reset the seat table refuses (the disk fails its sync) on each road to
// one: Reset on a kept result, the reset after a cancelled vote and after a
// failed one, and Vote's own. The refusal is told, and the button that
// asked for the reset is offered again; no transfer of vote mode starts for
// a vote the tab does not offer. Once the disk takes writes again that
// button leads on to the next vote (after the failed vote, whose engine has
// stopped, to its word that Exit is the way out). The buttons are pressed
// as the operator presses them: only when offered, and what escapes their
// handlers goes to the program's hook.
enum class ResetRoad { ResetButton, AfterCancel, AfterFailure, Vote };

struct RefusedReset {
  const char* name;
  ResetRoad road;
};

void PrintTo(const RefusedReset& reset, std::ostream* out) { *out << reset.name; }

class RefusedResetTest : public RefusedWritesTest, public ::testing::WithParamInterface<RefusedReset> {
 protected:
  bool Press(TScToolButtonWidget* button) {
    bool taken = false;
    application_.Guard(button, [&] { taken = button->Click().ok; });
    return taken;
  }
  bool Offered(QWidget* button) { return button->isEnabledTo(&Form()); }
  std::string TabState() {
    VotingTab& tab = Form().Voting();
    std::string state = "status line '" + tab.VoteInfoEdit->text().toStdString() + "'";
    for (const auto& [name, button] : {std::pair{"Vote", tab.VoteControlStartVoteScToolButton},
                                       {"Reset", tab.VoteControlResetVoteResultScToolButton},
                                       {"Done", tab.VoteControlVotingDoneScToolButton},
                                       {"Cancel", tab.VoteControlCancelVoteScToolButton},
                                       {"Exit", tab.VoteControlStopVoteModeScToolButton}})
      state += std::string(", ") + name + (Offered(button) ? " on" : " off");
    state += ProgressBarForm ? ", a progress window up; boxes:" : "; boxes:";
    for (const QString& box : boxes_) state += "\n  " + box.toStdString();
    return state;
  }
};

TEST_P(RefusedResetTest, TheButtonThatAskedForTheResetIsOfferedAgain) {
  const ResetRoad road = GetParam().road;
  if (road == ResetRoad::AfterFailure)
    stopEngineWhen_ = [](ConferenceController& e) { return e.GetVoteState() == VOTE_STATE_READING; };
  ASSERT_NO_FATAL_FAILURE(StartWithNotices());
  VotingTab& tab = Form().Voting();
  TScToolButtonWidget* const again =
      road == ResetRoad::Vote ? tab.VoteControlStartVoteScToolButton : tab.VoteControlResetVoteResultScToolButton;
  answer_ = kModalYes;  // the result was neither printed nor stored: reset anyway
  switch (road) {
    case ResetRoad::ResetButton:
      ASSERT_NO_FATAL_FAILURE(RunVote());
      FailSyncsOf(kSeatInformationFile);
      ASSERT_TRUE(Press(tab.VoteControlResetVoteResultScToolButton));
      break;
    case ResetRoad::AfterCancel:
      ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
      ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), {"vote 1001 3", "vote 1002 1"}));
      ASSERT_TRUE(WaitForReadings(2, 0));
      FailSyncsOf(kSeatInformationFile);
      ASSERT_TRUE(Press(tab.VoteControlCancelVoteScToolButton));
      break;
    case ResetRoad::AfterFailure:
      ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
      ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), {}));
      // The engine's failure is served from the event loop, after this.
      FailSyncsOf(kSeatInformationFile);
      break;
    case ResetRoad::Vote:
      ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
      // The audience display has drawn the rows since their last reset, which
      // clears their update marks: Vote's reset has rows to write.
      test::Sqlite(rig_->DataRoot() / kSeatInformationFile, "UPDATE SeatInformation SET VoteResultUpdated = 0");
      FailSyncsOf(kSeatInformationFile);
      ASSERT_TRUE(Press(tab.VoteControlStartVoteScToolButton));
      break;
  }
  // The end of a failed vote runs from the event loop.
  EXPECT_TRUE(WaitFor([&] { return Offered(again) && Told(kSeatInformationFile); })) << TabState();
  EXPECT_TRUE(tab.VoteModeActive());
  if (road == ResetRoad::Vote) {
    EXPECT_FALSE(tab.VotingStarted()) << "a vote started on results not reset";
  }
  EXPECT_EQ(ProgressBarForm, nullptr) << "vote mode went to the units for a vote the tab does not offer";

  HealDisk();
  ASSERT_TRUE(Press(again)) << TabState();
  if (road == ResetRoad::Vote) {
    EXPECT_TRUE(tab.VotingStarted()) << TabState();
    return;
  }
  if (road == ResetRoad::AfterFailure) {
    EXPECT_EQ(tab.VoteInfoEdit->text().toStdString(), "The engine has stopped: leave vote mode with Exit");
    EXPECT_TRUE(Offered(tab.VoteControlStopVoteModeScToolButton)) << TabState();
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return ProgressBarForm == nullptr && Offered(tab.VoteControlStartVoteScToolButton); }))
      << TabState();
  EXPECT_EQ(tab.VoteInfoEdit->text().toStdString(), "Waiting for start");
  EXPECT_FALSE(Offered(tab.VoteControlResetVoteResultScToolButton));
  ASSERT_TRUE(Press(tab.VoteControlStartVoteScToolButton));
  EXPECT_TRUE(tab.VotingStarted()) << TabState();
}

INSTANTIATE_TEST_SUITE_P(EachRoad, RefusedResetTest,
                         ::testing::Values(RefusedReset{"ResetButton", ResetRoad::ResetButton},
                                           RefusedReset{"AfterCancel", ResetRoad::AfterCancel},
                                           RefusedReset{"AfterFailure", ResetRoad::AfterFailure},
                                           RefusedReset{"Vote", ResetRoad::Vote}),
                         [](const ::testing::TestParamInfo<RefusedReset>& info) {
                           return std::string(info.param.name);
                         });

// The finished vote's marker is what lets the next start recover a vote the
// program did not live to keep: one that cannot be written is told, and the
// result on show is kept as ever.
TEST_F(RefusedWritesTest, AFinishedVotesMarkerThatCannotBeWrittenIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartWithNotices());
  FailSyncsOf(kFinishedVoteMarkerFile);
  boxes_.clear();
  ASSERT_NO_FATAL_FAILURE(RunVote());
  SettleBoxes();
  EXPECT_EQ(BoxesNaming(kFinishedVoteMarkerFile), 1) << ::testing::PrintToString(boxes_);
  EXPECT_EQ(BoxesNaming("cannot be recovered"), 1);
  EXPECT_TRUE(Form().Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&Form()));
}

}  // namespace
}  // namespace vandrel
