// Vote mode's window through the program over cu-sim: a delegate leaves
// after a vote (then Reset) or while vote mode's Start window is up on a
// slow line. The window closes once the transfer has gone through every
// seat, "Voters" is the room of now, and the next vote counts every present
// delegate's answer with the one who left "Absent".

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/VoteNames.h"
#include "engine/commthrd.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programvotemode {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 4;
// The delegate who leaves, and the answers of the three who stay.
constexpr int kLeaving = 2;
const std::vector<std::string> kVotes{"vote 1001 3", "vote 1003 1", "vote 1004 2"};
// Far below the minutes the old window stayed up; far above a pass through
// four seats, also at 150 ms a reply.
constexpr std::chrono::seconds kWindowBound{30};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Vote mode's window has closed and Vote is offered.
bool WindowClosed(test::ProgramRun& run) {
  return run.WaitFor(
      [&] { return run.NoProgressWindow() && run.Value("enabled VoteControlStartVoteScToolButton") == "1"; },
      kWindowBound);
}

// The vote's end is over: its result on show.
bool VoteDone(test::ProgramRun& run) {
  const std::string done = timetexts::VoteInfoText(strVoteInfoVotingDone).value_or(QString()).toStdString();
  return run.WaitFor([&] { return run.NoProgressWindow() && run.Value("get VoteInfoEdit") == done; }, 120s);
}

enum class Leaves { AfterAVoteThenReset, InsideTheStartWindow };

struct ModeCase {
  const char* name;
  Leaves leaves;
  std::vector<std::string> simOptions;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ProgramVoteMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ProgramVoteMode, TheWindowClosesAndTheNextVoteCountsTheRoomOfNow) {
  const ModeCase& c = GetParam();
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats, c.simOptions)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  std::size_t sentBefore = 0;  // the frames before the press that opens the window
  if (c.leaves == Leaves::AfterAVoteThenReset) {
    ASSERT_TRUE(run.StartVote()) << run.Error();
    ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2"})) << run.Error();
    ASSERT_TRUE(VoteDone(run)) << run.Value("windows");
    ASSERT_EQ(run.Value("get NumberOfVotersShow"), "4");
    ASSERT_TRUE(run.WriteSeatRow(kLeaving, "IsPresent = 0"));
    sentBefore = test::FramesReceived(run.Root() / "sim.log").size();
    // The result was neither printed nor stored: the reset's question, Yes.
    ASSERT_TRUE(run.Step("answer Yes") && run.Step("click VoteControlResetVoteResultScToolButton")) << run.Error();
  } else {
    ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
    sentBefore = test::FramesReceived(run.Root() / "sim.log").size();
    // A full queue to the units holds the transfer, so the delegate leaves
    // while the window is up however slowly the machine runs; the queue then
    // drains and the transfer goes on over the slow line.
    ASSERT_TRUE(run.Sim().Script({"queue 0 64"}));
    ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
    ASSERT_FALSE(run.NoProgressWindow()) << "the window is up while the slow line takes vote mode";
    ASSERT_TRUE(run.WriteSeatRow(kLeaving, "IsPresent = 0"));
    ASSERT_TRUE(run.Sim().Script({"queue auto"}));
  }
  ASSERT_TRUE(WindowClosed(run)) << "vote mode's window stays up: " << run.Value("windows");
  const std::string voters = run.Value("get NumberOfVotersShow");
  if (c.leaves == Leaves::AfterAVoteThenReset) {
    EXPECT_EQ(voters, "3") << "counted at the Reset";
  }

  ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
  EXPECT_EQ(run.Value("get NumberOfVotersShow"), "3") << "counted at Vote";
  ASSERT_TRUE(run.CastAndFinish(kVotes)) << run.Error();
  ASSERT_TRUE(VoteDone(run)) << run.Value("windows");
  EXPECT_EQ(run.Value("get NumberOfVotersShow"), "3");
  EXPECT_EQ(run.Value("get AbsentVotesShow"), "1");
  std::map<std::uint32_t, int> stored;
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  EXPECT_EQ(stored[1001], VOTE_RESULT_YES);
  EXPECT_EQ(stored[1000 + kLeaving], VOTE_RESULT_ABSENT);
  EXPECT_EQ(stored[1003], VOTE_RESULT_NO);
  EXPECT_EQ(stored[1004], VOTE_RESULT_ABSTAIN);
  // Nobody read before his unit had vote mode since the press.
  std::map<std::uint32_t, int> modes;
  const std::vector<test::LoggedFrame> frames = test::FramesReceived(run.Root() / "sim.log");
  for (std::size_t i = sentBefore; i < frames.size(); ++i) {
    const test::LoggedFrame& f = frames[i];
    if (f.Code() == CU_CMD_SET_VOTE_MODE && f.Address() != 0) ++modes[f.Address()];
    if (f.Code() == CU_CMD_READ_VOTE) {
      EXPECT_GT(modes[f.Address()], 0) << "unit " << f.Address() << " read first";
    }
  }
  EXPECT_TRUE(Contains(run.Value("windows"), "MainForm"));
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, ProgramVoteMode,
    ::testing::Values(
        ModeCase{"AbsentAfterAVoteThenReset", Leaves::AfterAVoteThenReset, {}},
        ModeCase{"AbsentAfterAVoteThenResetOnASlowLine", Leaves::AfterAVoteThenReset, {"--reply-delay", "150"}},
        ModeCase{"AbsentInsideTheStartWindowOnASlowLine", Leaves::InsideTheStartWindow, {"--reply-delay", "150"}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel::programvotemode
