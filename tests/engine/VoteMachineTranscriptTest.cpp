// A whole vote's frames on the line, byte for byte against golden files in
// tests/engine/golden/: every unit's end of vote mode (address 0), vote mode
// sent to the present voters, the reading
// with the vote timer, Done and the final sweep, and leaving vote mode; and
// apart from it the same vote with one reading spoiled on the line and
// entered by hand. The engine is stepped pass by pass over the simulated
// central unit answering on the port in memory, and no timer tick is given,
// so no poll comes between the vote's frames and nothing depends on how
// fast the machine is. A change that keeps the vote's frames keeps these
// files; any other shows as a difference (see the README on rewriting them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VoteMachine.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel {
namespace {

// Five seats: seat 3 is absent, seat 5 weighs 2.
const std::vector<test::VoterSeat> kSeats = {
    {1, 1001, 1, 1, 1.0}, {2, 1002, 1, 1, 1.0}, {3, 1003, 0, 1, 1.0}, {4, 1004, 1, 1, 1.0}, {5, 1005, 1, 1, 2.0},
};
constexpr std::uint8_t kNo = 1, kAbstain = 2, kYes = 3;

class VoteTranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cu_.Attach(rig_.Port());
    rig_.AddVoters(kSeats);
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    rig_.Host().status.SetVoteModeActive(true);
    engine_->Activate();
  }
  // Passes until the machine is idle; false when max passes did not do.
  bool PassUntilIdle(int max) {
    for (int i = 0; i < max && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
    return engine_->GetVoteState() == VOTE_STATE_IDLE;
  }
  // Start: the units are put into vote mode, one pass over the seats.
  void SendVoteMode() {
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    ASSERT_TRUE(PassUntilIdle(20));
    EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  }
  // Vote: one reading pass over the five seats while the time runs.
  void ReadOnce() {
    ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
    ASSERT_TRUE(engine_->StartVoting());
    engine_->Pass();
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  }
  // Done: the timer stops, the final sweep reads every present voter again
  // and the vote finishes.
  void Done() {
    ASSERT_TRUE(engine_->StopVoteTimer());
    ASSERT_TRUE(PassUntilIdle(5));
    EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  }
  // Exit: vote mode ends at every unit.
  void LeaveVoteMode() {
    ASSERT_TRUE(engine_->LeaveVoteMode());
    ASSERT_TRUE(PassUntilIdle(5));
    rig_.Host().status.SetVoteModeActive(false);
  }
  // The operator enters a bad reading's result by hand.
  void EnterByHand(int seat, int result) {
    TableSession session;
    Table t(session);
    t.SetDatabaseName(rig_.DataRoot());
    t.SetTableName(kSeatInformationFile);
    t.Open();
    ASSERT_TRUE(t.Locate("SeatNumber", QVariant(seat)));
    t.Edit();
    t.SetFieldValue("VoteResult", result);
    t.SetFieldValue("VoteResultManuallyEntered", 1);
    t.Post();
    engine_->RequestSeatInformationRefresh();
  }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }
  std::string Transcript(const std::vector<std::string>& header) const {
    return test::TranscriptText(header, cu_.Lines());
  }

  // The central unit goes after the rig: the link writes to it until the rig stops.
  test::InMemoryCentralUnit cu_{{1001, 1002, 1003, 1004, 1005}};
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
};

TEST_F(VoteTranscriptTest, AVoteOfFiveSeatsFromStartToExit) {
  SendVoteMode();
  cu_.CastVote(1001, kYes);
  cu_.CastVote(1002, kNo);
  cu_.CastVote(1004, kAbstain);
  cu_.CastVote(1005, kYes);
  ReadOnce();
  cu_.CastVote(1002, kYes);  // changed in the last moment: the final sweep reads it
  Done();
  LeaveVoteMode();

  const VoteTally t = Tally();
  EXPECT_EQ(t.EligibleVoters, 5);
  EXPECT_EQ(t.PresentVoters, 4);
  EXPECT_EQ(t.Absent, 1);
  EXPECT_EQ(t.YesCount, 3);
  EXPECT_FLOAT_EQ(t.YesWeight, 4.0f);
  EXPECT_EQ(t.NoCount, 0);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_TRUE(test::MatchesGoldenFile(
      "tests/engine/golden/vote.txt",
      Transcript({"A vote of five seats (seat 3 absent): Start (the program's first: every unit leaves vote mode,",
                  "then each present voter's unit is given vote mode, paced by the queue status), Vote (the timer",
                  "on, one reading pass), the vote of 1002 changed from no to yes, Done (the timer off, the final",
                  "sweep), Exit (vote mode off at every unit)."})));
}

TEST_F(VoteTranscriptTest, AReadingSpoiledOnTheLineIsEnteredByHand) {
  SendVoteMode();
  cu_.CastVote(1001, kYes);
  cu_.CastVote(1002, kNo);
  cu_.CastVote(1004, kAbstain);
  cu_.CastVote(1005, kYes);
  cu_.SpoilNextReply(CU_CMD_READ_VOTE, 1002);
  ReadOnce();
  EXPECT_EQ(Tally().BadReadings, 1);
  EnterByHand(2, kNo);
  Done();
  LeaveVoteMode();

  const VoteTally t = Tally();
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.YesCount, 2);
  EXPECT_EQ(t.NoCount, 1);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_TRUE(test::MatchesGoldenFile(
      "tests/engine/golden/vote-spoiled-reading.txt",
      Transcript({"The same vote, but the answer to the first reading of 1002 is spoiled on the line (its check",
                  "byte is wrong): the seat is a bad reading, the operator enters its result by hand, then Done",
                  "and Exit."})));
}

// A reply spoiled on the line still came from the unit: its only reading in
// the vote's time spoiled, the unit was in contact, so after the time its
// "no vote" counts as any unit's and the vote ends by itself.
TEST_F(VoteTranscriptTest, AReadingSpoiledInTheTimeShowsContact) {
  SendVoteMode();
  cu_.CastVote(1001, kYes);
  cu_.SpoilNextReply(CU_CMD_READ_VOTE, 1002);
  ReadOnce();
  ASSERT_EQ(Tally().BadReadings, 1);
  Done();
  const VoteTally t = Tally();
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_EQ(t.NotVoted, 3);
  EXPECT_FALSE(rig_.Logged("had no contact through the vote's time"));
}

}  // namespace
}  // namespace vandrel
