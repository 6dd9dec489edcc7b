// A reply of the vote machine's commands that does not come, or comes after
// the link has given up on it: the vote-mode transfer at the first, a middle
// and the last seat, vote mode at a unit's first reading or after the
// operator's "try again", a unit's timer, and the central unit's timer on and
// off. Each is one unit's or one pass's trouble: every other unit is reached,
// the command is sent again, and neither the transfer nor the vote fails.
// The engine is stepped over the simulated central unit on the port in memory;
// the link's clock is stepped past its time-out whenever a reply is held back,
// so a lost reply costs no real second.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/EngineNames.h"
#include "engine/VoteMachine.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"
#include "tests/support/engine/SteppedClock.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::votelostreply {
namespace {

using namespace std::chrono_literals;

constexpr int kSeatCount = 7;
constexpr std::uint8_t kYes = 3;
constexpr int kVoteModeOn = 1;  // the setting's first vote mode, as sent

// Where the reply goes missing.
enum class Where {
  TransferFirst,     // vote mode, the transfer's first seat
  TransferMiddle,    // ... a middle seat
  TransferLast,      // ... the last seat
  FirstReading,      // vote mode sent at the unit's first reading
  UnitTimer,         // the unit's timer, after its vote mode was taken there
  TryAgain,          // vote mode sent again after the operator's "try again"
  BroadcastTimerOn,  // the central unit's vote timer on
  BroadcastTimerOff  // ... and off
};

struct LostReplyCase {
  const char* name;
  Where where;
  std::uint8_t code;
  std::uint32_t address;  // 0: the central unit
  int seat;               // the unit's seat (0: none)
};

const LostReplyCase kCases[] = {
    {"TransferFirstSeat", Where::TransferFirst, CU_CMD_SET_VOTE_MODE, 1001, 1},
    {"TransferMiddleSeat", Where::TransferMiddle, CU_CMD_SET_VOTE_MODE, 1004, 4},
    {"TransferLastSeat", Where::TransferLast, CU_CMD_SET_VOTE_MODE, 1007, 7},
    {"VoteModeAtFirstReading", Where::FirstReading, CU_CMD_SET_VOTE_MODE, 1004, 4},
    {"UnitTimer", Where::UnitTimer, CU_CMD_VOTE_TIMER_ON, 1004, 4},
    {"VoteModeAfterTryAgain", Where::TryAgain, CU_CMD_SET_VOTE_MODE, 1004, 4},
    {"BroadcastTimerOn", Where::BroadcastTimerOn, CU_CMD_VOTE_TIMER_ON, 0, 0},
    {"BroadcastTimerOff", Where::BroadcastTimerOff, CU_CMD_VOTE_TIMER_OFF, 0, 0},
};

void PrintTo(const LostReplyCase& c, std::ostream* out) { *out << c.name; }

// The reply the central unit holds back either never comes (late false) or
// comes once the link has given up waiting for it. A thread steps the link's
// clock past the time-out as soon as a reply is held.
class LostReplies {
 public:
  LostReplies(test::InMemoryCentralUnit& cu, test::SteppedClock& clock, bool late)
      : cu_(cu), clock_(clock), late_(late), thread_([this] { Run(); }) {}
  ~LostReplies() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::size_t handled = 0;
    while (!stop_.load()) {
      const std::size_t held = cu_.HeldReplies();
      if (held <= handled) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      // Every read from now on is the waiting exchange's own.
      clock_.ForgetReads();
      // The wait's next read sees the time-out; only then does the reply come.
      if (!clock_.AdvanceOnceReadUntil(std::chrono::milliseconds(CU_REPLY_TIMEOUT_MS), stop_) ||
          !clock_.AwaitReadOfNow(stop_))
        return;
      if (late_) {
        cu_.ReleaseHeldReplies();
        handled = 0;
      } else {
        handled = held;
      }
    }
  }

  test::InMemoryCentralUnit& cu_;
  test::SteppedClock& clock_;
  const bool late_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<std::uint32_t> Units() {
  std::vector<std::uint32_t> units;
  for (int seat = 1; seat <= kSeatCount; ++seat) units.push_back(1000 + seat);
  return units;
}

class VoteLostReplyTest : public ::testing::TestWithParam<std::tuple<LostReplyCase, bool>> {
 protected:
  void SetUp() override {
    const LostReplyCase& c = std::get<0>(GetParam());
    std::vector<test::VoterSeat> seats;
    for (int seat = 1; seat <= kSeatCount; ++seat) seats.push_back({seat, 1000 + seat, 1, 1, 1.0});
    // A delegate who comes after the transfer: his unit gets vote mode at
    // its first reading.
    if (c.where == Where::FirstReading || c.where == Where::UnitTimer) seats[c.seat - 1].present = 0;
    cu_.Attach(rig_.Port());
    rig_.Setup().linkClock = &clock_;
    rig_.AddVoters(seats);
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    rig_.Host().status.SetVoteModeActive(true);
    engine_->Activate();
  }
  // The frames to the central unit with this code that one call made; of
  // vote mode, not the end that empties a unit before it.
  std::vector<std::uint32_t> Sent(std::uint8_t code, const std::function<void()>& call) {
    const std::size_t from = cu_.FrameCount();
    call();
    const std::vector<test::LineFrame> frames = cu_.Frames();
    std::vector<std::uint32_t> to;
    for (std::size_t i = from; i < frames.size(); ++i) {
      const test::LineFrame& f = frames[i];
      if (!f.toCentralUnit || f.Code() != code) continue;
      if (code == CU_CMD_SET_VOTE_MODE && f.Address() != 0 && f.bytes.size() > 7 && f.bytes[6] == 0) continue;
      to.push_back(f.Address());
    }
    return to;
  }
  // The reply of the case's command held back: of vote mode, not of an end.
  void HoldTheCasesReply(const LostReplyCase& c) {
    cu_.HoldNextReply(c.code, c.address, c.code == CU_CMD_SET_VOTE_MODE ? kVoteModeOn : -1);
  }
  std::vector<std::uint32_t> Passes(std::uint8_t code, int count) {
    return Sent(code, [&] {
      for (int i = 0; i < count; ++i) engine_->Pass();
    });
  }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }
  // The seat's row: the named field.
  int Field(int seat, const char* name) { return rig_.SeatField(seat, name).toInt(); }
  void SetFields(int seat, std::initializer_list<std::pair<const char*, QVariant>> values) {
    ASSERT_TRUE(rig_.WriteSeatRow(seat, values));
    engine_->RequestSeatInformationRefresh();
  }
  std::vector<std::int32_t> FirstPassEnds() {
    rig_.Calls().RunQueuedUICalls();
    std::vector<std::int32_t> kinds;
    for (const auto& [units, kind] : rig_.Host().Arguments(EngineNotice::VoteModeProgress))
      if (kind != 0) kinds.push_back(kind);
    return kinds;
  }

  // The central unit goes after the rig: the link writes to it until the rig stops.
  test::InMemoryCentralUnit cu_{Units()};
  test::SteppedClock clock_;
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
};

TEST_P(VoteLostReplyTest, OneUnitsOrOnePasssLostReplyIsTriedAgainAndTheVoteGoesOn) {
  const auto& [c, late] = GetParam();
  const std::set<std::uint32_t> all = {1001, 1002, 1003, 1004, 1005, 1006, 1007};
  const auto others = [&](const std::vector<std::uint32_t>& to) {
    std::set<std::uint32_t> reached(to.begin(), to.end());
    reached.erase(c.address);
    std::set<std::uint32_t> want = all;
    want.erase(c.address);
    return reached == want;
  };
  const auto count = [](const std::vector<std::uint32_t>& to, std::uint32_t address) {
    return std::count(to.begin(), to.end(), address);
  };
  LostReplies lost(cu_, clock_, late);

  if (c.where == Where::TransferFirst || c.where == Where::TransferMiddle || c.where == Where::TransferLast) {
    // Start's transfer repeats until Vote; its first round passes over the
    // unit. Every unit leaves vote mode first: at the program's start they
    // may hold a vote of an earlier run.
    HoldTheCasesReply(c);
    ASSERT_TRUE(engine_->EnterVoteMode(false));
    std::vector<std::uint32_t> to = Passes(CU_CMD_SET_VOTE_MODE, kSeatCount);
    ASSERT_FALSE(to.empty());
    EXPECT_EQ(to.front(), 0u);
    to.erase(to.begin());
    EXPECT_TRUE(others(to)) << "a unit after the one that did not answer was not reached";
    EXPECT_EQ(count(to, c.address), 1);
    EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_SENDING);
    EXPECT_EQ(FirstPassEnds(), std::vector<std::int32_t>{1});
    EXPECT_EQ(engine_->GetSeatsWithoutVoteMode(), std::vector<std::int32_t>{c.seat});
    EXPECT_TRUE(rig_.Logged("unit " + std::to_string(c.address) + " at seat " + std::to_string(c.seat) +
                            " has not taken vote mode"));
    // The next round tries it again, and it takes vote mode now.
    to = Passes(CU_CMD_SET_VOTE_MODE, kSeatCount);
    EXPECT_EQ(count(to, c.address), 1);
    EXPECT_EQ(engine_->GetSeatsWithoutVoteMode(), std::vector<std::int32_t>{});
    EXPECT_EQ(FirstPassEnds(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(rig_.Logged("unit " + std::to_string(c.address) + " at seat " + std::to_string(c.seat) +
                            " has taken vote mode"));
    EXPECT_NE(Tally().Outcome, VOTE_OUTCOME_FAILED);
    engine_->ResetVote();
    // The units' queue has taken the frames meanwhile.
    cu_.Advance(2s);
    // A single pass over the same trouble ends done.
    HoldTheCasesReply(c);
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    to = Passes(CU_CMD_SET_VOTE_MODE, kSeatCount + 1);
    // Every unit leaves the last transfer's vote mode first.
    ASSERT_FALSE(to.empty());
    EXPECT_EQ(to.front(), 0u);
    to.erase(to.begin());
    EXPECT_TRUE(others(to));
    EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
    EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
    // (Its list after a late acknowledge is the round's above: on a loaded
    // machine the rig's second late reply in one run has been seen to come
    // in time.)
    if (!late) {
      EXPECT_EQ(engine_->GetSeatsWithoutVoteMode(), std::vector<std::int32_t>{c.seat});
    }
    return;
  }

  ASSERT_TRUE(engine_->EnterVoteMode(true));
  for (int i = 0; i < 20 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
  ASSERT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  if (c.where == Where::FirstReading || c.where == Where::UnitTimer) SetFields(c.seat, {{"IsPresent", 1}});
  ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
  ASSERT_TRUE(engine_->StartVoting());
  // The pass that meets the lost reply: the first (seats 1 to 5), or the
  // third (seats 4 to 7 and 1).
  const bool third = c.where == Where::TryAgain || c.where == Where::BroadcastTimerOff;
  if (third) {
    ASSERT_EQ(Passes(CU_CMD_READ_VOTE, 2).size(), 10u);
    if (c.where == Where::TryAgain)
      SetFields(c.seat, {{"VoteResultReadError", 0}, {"VotingUnitIsInVoteMode", 0}, {"VotingSendVoteMode", 1}});
    else
      ASSERT_TRUE(engine_->StopVoteTimer());
  }
  HoldTheCasesReply(c);
  std::vector<std::uint32_t> sent;
  const std::vector<std::uint32_t> read = Sent(CU_CMD_READ_VOTE, [&] { sent = Passes(c.code, 1); });
  EXPECT_EQ(count(sent, c.address), 1);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  EXPECT_NE(Tally().Outcome, VOTE_OUTCOME_FAILED);
  const bool voteModeLost = c.code == CU_CMD_SET_VOTE_MODE;
  if (voteModeLost) {
    // A bad reading at once, its unit not asked.
    EXPECT_EQ(read.size(), 4u);
    EXPECT_EQ(count(read, c.address), 0);
    EXPECT_EQ(Field(c.seat, "VoteResultReadError"), 1);
    EXPECT_EQ(Field(c.seat, "VotingUnitIsInVoteMode"), 0);
    EXPECT_EQ(Tally().BadReadings, 1);
  } else {
    // Read as any other.
    EXPECT_EQ(read.size(), 5u);
    if (c.seat != 0) {
      EXPECT_EQ(count(read, c.address), 1);
    }
    EXPECT_EQ(Tally().BadReadings, 0);
  }
  // The delegate votes; the next visit sends the lost command again, and a
  // unit sent vote mode once more keeps the vote it holds.
  if (c.seat != 0) cu_.CastVote(c.address, kYes);
  const int untilNextVisit = c.seat == 0 || third ? 1 : 2;
  sent = Passes(c.code, untilNextVisit);
  EXPECT_EQ(count(sent, c.address), 1) << "the lost command was not sent again";
  if (voteModeLost) {
    EXPECT_EQ(Field(c.seat, "VotingUnitIsInVoteMode"), 1);
  }
  if (c.where == Where::FirstReading) {
    // Its first exchange since the end of vote mode sent to every unit (at
    // the program's first transfer) went unanswered: it may have missed that
    // end, so its cast is a bad reading until the operator's Try again.
    EXPECT_EQ(Tally().BadReadings, 1);
    EXPECT_TRUE(rig_.Logged("unit 1004 at seat 4 may not have heard the end of vote mode"));
    SetFields(c.seat, {{"VoteResultReadError", 0}});
    engine_->Pass();
  }
  EXPECT_EQ(Tally().BadReadings, 0);

  if (c.where != Where::BroadcastTimerOff) {
    ASSERT_TRUE(engine_->StopVoteTimer());
  }
  for (int i = 0; i < 10 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.PresentVoters, kSeatCount);
  EXPECT_EQ(t.YesCount, c.seat != 0 ? 1 : 0);
  EXPECT_EQ(t.NotVoted, kSeatCount - t.YesCount);
}

INSTANTIATE_TEST_SUITE_P(Replies, VoteLostReplyTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LostReplyCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "AnsweredLate" : "NotAnswered");
                         });

}  // namespace
}  // namespace vandrel::votelostreply
