// Writes the disk refuses at their sync while it takes their bytes, as a
// failing disk does (a write-back error): whichever write meets the refusal
// first tells the operator, once, and the status bar's contact panel names
// the file until a write of it is taken again. Vote mode's Exit leaves vote
// mode at the central unit even when its reset cannot be written, so that the
// key presses after it are listed rather than cleared at the unit.

#include "tests/console/VotingTabRig.h"

#include <string>
#include <vector>

#include "console/FinishedVoteRecovery.h"
#include "controls/ScStatusPane.h"
#include "engine/EngineNames.h"
#include "platform/os/AtomicFile.h"
#include "tests/support/engine/SimFrameLog.h"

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
