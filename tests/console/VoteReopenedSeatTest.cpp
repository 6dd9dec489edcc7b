// A seat reopened after the vote's time, with the voting tab's own rule for
// bad readings over the engine's vote machine: Try again on a hand entry the
// final sweep has already taken, and a delegate who leaves and comes back
// while bad readings wait. The seat is read again; a unit that answers puts
// its own vote into the row, one that stays silent leaves a bad reading that
// holds the vote open until the operator settles it. The engine is stepped
// pass by pass over the simulated central unit on the port in memory; a
// silent unit is one whose answer comes without its vote (a bad reading at
// once, with no time-out to wait for).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/VoteControlRules.h"
#include "engine/EngineNames.h"
#include "engine/VoteMachine.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::votereopenedseat {
namespace {

constexpr std::uint8_t kNo = 1, kAbstain = 2, kYes = 3;
// Seats 1 to 5 on units 1001 to 1005; seat 4's unit never gives its vote,
// so its bad reading keeps the vote open until the test enters it by hand.
constexpr int kSeat = 3;
constexpr std::uint32_t kUnit = 1003;
constexpr int kHeldOpen = 4;
constexpr std::uint32_t kHeldOpenUnit = 1004;

class VoteReopenedSeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<test::VoterSeat> seats;
    for (int seat = 1; seat <= 5; ++seat) seats.push_back({seat, 1000 + seat, 1, 1, 1.0});
    cu_.Attach(rig_.Port());
    rig_.AddVoters(seats);
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    rig_.Host().status.SetVoteModeActive(true);
    engine_->Activate();
    operatorSeats_.SetDatabaseName(rig_.DataRoot());
    operatorSeats_.SetTableName(kSeatInformationFile);
    operatorSeats_.Open();
  }
  // Vote mode, then Vote with every unit but the silent ones holding its
  // vote, and one reading pass while the time runs.
  void StartVote(const std::vector<std::uint32_t>& silent) {
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    for (int i = 0; i < 20 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
    ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
    ASSERT_TRUE(engine_->StartVoting());
    for (int i = 0; i < 20; ++i) Silence(kHeldOpenUnit);
    cu_.CastVote(1001, kYes);
    cu_.CastVote(1002, kNo);
    cu_.CastVote(1003, kYes);
    cu_.CastVote(1005, kAbstain);
    Pass(silent);
    ASSERT_EQ(Tally().BadReadings, 2);
  }
  // The unit's next answer to a reading comes without its vote.
  void Silence(std::uint32_t unit) {
    cu_.FaultNextReply(CU_CMD_READ_VOTE, unit, test::InMemoryCentralUnit::ReplyFault::Short);
  }
  // One pass, the readings of these units silent (the pass must ask them);
  // the units asked for their vote.
  std::vector<std::uint32_t> Pass(const std::vector<std::uint32_t>& silent = {}) {
    for (std::uint32_t unit : silent) Silence(unit);
    const std::size_t from = cu_.FrameCount();
    engine_->Pass();
    const std::vector<test::LineFrame> frames = cu_.Frames();
    std::vector<std::uint32_t> asked;
    for (std::size_t i = from; i < frames.size(); ++i)
      if (frames[i].toCentralUnit && frames[i].Code() == CU_CMD_READ_VOTE) asked.push_back(frames[i].Address());
    // A fault the pass did not use would silence a later answer.
    for (std::uint32_t unit : silent)
      if (std::find(asked.begin(), asked.end(), unit) == asked.end())
        ADD_FAILURE() << "unit " << unit << " was not asked";
    return asked;
  }
  // The voting tab's command on a seat, as its menu gives it.
  bool Settle(int seat, std::int32_t choice) {
    const bool done = SettleBadReading(operatorSeats_, seat, choice, true);
    engine_->RequestSeatInformationRefresh();
    return done;
  }
  // The delegate list's Present cell.
  void SetPresent(int seat, int present) {
    ASSERT_TRUE(rig_.WriteSeatRow(seat, {{"IsPresent", present}}));
    engine_->RequestSeatInformationRefresh();
  }
  int Field(int seat, const char* name) { return rig_.SeatField(seat, name).toInt(); }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }
  bool Ended() { return engine_->GetVoteState() == VOTE_STATE_IDLE && Tally().Outcome == VOTE_OUTCOME_DONE; }
  static int Count(const std::vector<std::uint32_t>& asked, std::uint32_t unit) {
    return static_cast<int>(std::count(asked.begin(), asked.end(), unit));
  }
  // The vote's time over with seats 3 and 4 bad readings that the final sweep
  // has asked once more, then seat 3 entered by hand Yes and taken by the
  // sweep as final.
  void HandEntryTakenByTheSweep() {
    StartVote({kUnit});
    ASSERT_TRUE(engine_->StopVoteTimer());
    Pass({kUnit});
    ASSERT_EQ(Tally().BadReadings, 2);
    ASSERT_TRUE(Settle(kSeat, kYes));
    EXPECT_EQ(Count(Pass(), kUnit), 0);
    ASSERT_EQ(Field(kSeat, "VoteResultFinalReadDone"), 1);
    ASSERT_EQ(Tally().BadReadings, 1);
    ASSERT_FALSE(Ended());
  }

  // The central unit goes after the rig: the link writes to it until the rig stops.
  test::InMemoryCentralUnit cu_{{1001, 1002, 1003, 1004, 1005}};
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
  TableSession operatorSession_{"Operator"};
  Table operatorSeats_{operatorSession_};
};

// The unit is back and holds No: Try again reads it, and the vote ends with
// the delegate's own No once seat 4 is entered by hand.
TEST_F(VoteReopenedSeatTest, TryAgainOnAHandEntryAfterTheTimeReadsTheUnitBack) {
  HandEntryTakenByTheSweep();
  cu_.CastVote(kUnit, kNo);
  ASSERT_TRUE(Settle(kSeat, kReadAgain));
  EXPECT_EQ(Count(Pass(), kUnit), 1) << "seat 3's unit was not read again";
  EXPECT_EQ(Field(kSeat, "VoteResult"), kNo);
  EXPECT_EQ(Field(kSeat, "VoteResultReadError"), 0);
  EXPECT_EQ(Field(kSeat, "VoteResultManuallyEntered"), 0);
  ASSERT_TRUE(Settle(kHeldOpen, kAbstain));
  Pass();
  ASSERT_TRUE(Ended());
  const VoteTally t = Tally();
  EXPECT_EQ(t.NoCount, 2);  // seats 2 and 3
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_EQ(t.AbstainCount, 2);
  EXPECT_EQ(t.NotVoted, 0);
}

// The unit is still silent: the reopened seat is asked at every visit and
// waits as a bad reading; the vote does not end until the operator enters it
// by hand.
TEST_F(VoteReopenedSeatTest, TryAgainOnAHandEntryAfterTheTimeWithTheUnitSilentWaitsForTheOperator) {
  HandEntryTakenByTheSweep();
  ASSERT_TRUE(Settle(kSeat, kReadAgain));
  EXPECT_EQ(Count(Pass({kUnit}), kUnit), 1) << "read again";
  EXPECT_EQ(Field(kSeat, "VoteResultReadError"), 1);
  EXPECT_EQ(Count(Pass({kUnit}), kUnit), 1) << "asked once more";
  // Try again gave the unit vote mode after the time: while it stays silent
  // it is read at every visit, not only once more, and the vote waits.
  EXPECT_EQ(Count(Pass({kUnit}), kUnit), 1) << "read at the next visit too";
  ASSERT_TRUE(Settle(kHeldOpen, kAbstain));
  for (int i = 0; i < 3; ++i) Pass({kUnit});
  EXPECT_FALSE(Ended()) << "the vote ended with seat 3 unsettled";
  EXPECT_EQ(Tally().BadReadings, 1);
  EXPECT_EQ(Field(kSeat, "VoteResultReadError"), 1);
  ASSERT_TRUE(Settle(kSeat, kNo));
  Pass({});
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Field(kSeat, "VoteResult"), kNo);
  EXPECT_EQ(Field(kSeat, "VoteResultManuallyEntered"), 1);
  EXPECT_EQ(Tally().NotVoted, 0);
}

// Delegates who leave and come back while a bad reading holds the vote open
// are read again: seat 2, read in the final sweep, and seat 3, entered by
// hand while the time ran; seat 5 leaves for good and ends Absent. No row
// is left Absent for a present voter, and no hand entry becomes "Absent".
TEST_F(VoteReopenedSeatTest, ADelegateBackInTheRoomAfterTheTimeIsReadAgain) {
  StartVote({kUnit});
  ASSERT_TRUE(Settle(kSeat, kYes));
  // Seat 3 leaves and comes back while the time runs.
  SetPresent(kSeat, 0);
  EXPECT_EQ(Count(Pass(), kUnit), 0);
  EXPECT_EQ(Field(kSeat, "VoteResult"), VOTE_RESULT_ABSENT);
  SetPresent(kSeat, 1);
  cu_.CastVote(kUnit, kAbstain);
  ASSERT_TRUE(engine_->StopVoteTimer());
  EXPECT_EQ(Count(Pass(), kUnit), 1) << "seat 3, back, was not read";
  EXPECT_EQ(Field(kSeat, "VoteResult"), kAbstain);
  EXPECT_EQ(Field(kSeat, "VoteResultManuallyEntered"), 0);
  ASSERT_EQ(Field(2, "VoteResultFinalReadDone"), 1);

  // Seat 2 leaves after its final reading and comes back with another vote.
  SetPresent(2, 0);
  SetPresent(5, 0);
  Pass();
  EXPECT_EQ(Field(2, "VoteResult"), VOTE_RESULT_ABSENT);
  SetPresent(2, 1);
  cu_.CastVote(1002, kYes);
  EXPECT_EQ(Count(Pass(), 1002), 1) << "seat 2, back, was not read";
  EXPECT_EQ(Field(2, "VoteResult"), kYes);
  ASSERT_TRUE(Settle(kHeldOpen, kNo));
  Pass({});
  ASSERT_TRUE(Ended());
  const VoteTally t = Tally();
  EXPECT_EQ(t.PresentVoters, 4);
  EXPECT_EQ(t.Absent, 1);  // seat 5
  EXPECT_EQ(t.YesCount, 2);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.NoCount, 1);
  EXPECT_EQ(Field(5, "VoteResult"), VOTE_RESULT_ABSENT);
}

}  // namespace
}  // namespace vandrel::votereopenedseat
