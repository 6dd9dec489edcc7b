// The engine's vote machine against the central-unit simulator: the vote-mode
// transfer and its pacing, the readings, the tally, bad readings settled by
// hand, the final sweep, cancel, a failed acknowledge and leaving vote mode;
// the votes after a reset or a cancel, a unit without contact across the
// reset, no earlier vote's answer counted across a Reset, a Cancel, Exit vote
// mode or a program start, and a unit given vote mode after the vote's time.
// The engine is stepped pass by pass from the test so that what one pass
// sends is exact.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/CentralUnitConversation.h"
#include "engine/EngineNames.h"
#include "engine/VoteResultTexts.h"
#include "engine/VoteSeatStep.h"
#include "engine/confcont.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Seat = test::VoterSeat;

// A frame the simulator received: address and payload.
struct SimFrameIn {
  std::uint32_t address;
  std::vector<int> payload;
};

class VoteEngineTest : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string>& options = {}) {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator(options, error)) << error;
  }
  void MakeEngine(const std::vector<Seat>& seats) {
    rig_.AddVoters(seats);
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    host_.status.SetVoteModeActive(true);
    engine_->Activate();
  }
  // Delivers what the engine has queued for the main thread (the queue's own
  // drain, run here rather than whenever its thread next looks), then
  // processes events for the time given.
  void Process(std::chrono::milliseconds time = 50ms) {
    rig_.Calls().RunQueuedUICalls();
    WaitProcessingEvents([] { return false; }, nullptr, time);
  }
  // Steps passes until told() holds, read after each pass's notices are
  // delivered; false when it does not within the bound.
  bool PassUntilTold(const std::function<bool()>& told, std::chrono::milliseconds bound = 10s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      Process(0ms);
      if (told()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      engine_->Pass();
    }
  }
  // Steps passes until the state is idle; false when it takes more than max.
  bool PassUntilIdle(int max) {
    for (int i = 0; i < max; ++i) {
      if (engine_->GetVoteState() == VOTE_STATE_IDLE) return true;
      engine_->Pass();
    }
    return engine_->GetVoteState() == VOTE_STATE_IDLE;
  }
  bool PassUntilIdleWithin(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (engine_->GetVoteState() != VOTE_STATE_IDLE && std::chrono::steady_clock::now() < until) engine_->Pass();
    return engine_->GetVoteState() == VOTE_STATE_IDLE;
  }
  // The vote-mode frames (not the ends) of frames, and their units.
  static std::vector<std::uint32_t> VoteModeUnits(const std::vector<SimFrameIn>& frames) {
    std::vector<std::uint32_t> units;
    for (const SimFrameIn& f : frames)
      if (f.payload.size() == 2 && f.payload[1] != 0) units.push_back(f.address);
    return units;
  }
  // Frames the simulator received since the last call, of the given code.
  std::vector<SimFrameIn> Frames(int code) {
    std::vector<SimFrameIn> out;
    const std::vector<test::LoggedFrame> frames = rig_.FramesReceived();
    for (std::size_t n = seenFrames_; n < frames.size(); ++n) {
      const test::LoggedFrame& f = frames[n];
      if (f.bytes.size() < 7 || f.Code() != code) continue;
      out.push_back({f.Address(), f.Payload()});
    }
    return out;
  }
  void MarkFramesSeen() { seenFrames_ = rig_.FramesReceived().size(); }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }
  bool Logged(const std::string& part) { return rig_.Logged(part); }
  // tellEngine false: the engine hears of it only at its next pass, as with
  // an entry the operator commits while a pass is asking the units.
  void EnterByHand(int seat, int result, bool tellEngine = true) {
    ASSERT_TRUE(rig_.WriteSeatRow(seat, {{"VoteResult", result}, {"VoteResultManuallyEntered", 1}}));
    if (tellEngine) engine_->RequestSeatInformationRefresh();
  }
  // The delegate at the seat comes or goes, the engine told as the
  // attendance's writes tell it (tellEngine false: the notice has not come
  // yet when the engine's next pass runs).
  void SetPresent(int seat, bool present, bool tellEngine = true) {
    ASSERT_TRUE(rig_.WriteSeatRow(seat, {{"IsPresent", present ? 1 : 0}}));
    if (tellEngine) engine_->RequestSeatInformationRefresh();
  }
  // The seat's vote result and its word as the seat table holds them.
  std::pair<int, std::string> SeatResult(int seat) {
    const QVariant result = rig_.SeatField(seat, "VoteResult");
    if (!result.isValid()) return {-1, {}};
    return {result.toInt(), rig_.SeatField(seat, "VoteResultString").toString().toStdString()};
  }
  // Runs the vote-mode transfer and starts the reading with the given time.
  // The transfer waits for the central unit's queue to its units, which
  // drains in real time.
  void StartVote(int seconds) {
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    ASSERT_TRUE(PassUntilIdleWithin(10s));
    ASSERT_TRUE(engine_->SetDelegateVoteTime(seconds, false));
    ASSERT_TRUE(engine_->StartVoting());
  }

  std::size_t seenFrames_ = 0;
  test::EngineRig rig_;
  test::RecordingHost& host_ = rig_.Host();
  ConferenceController* engine_ = nullptr;
};

std::vector<Seat> Seats(int count, int firstUnit = 1001) {
  std::vector<Seat> seats;
  for (int i = 0; i < count; ++i) seats.push_back({i + 1, firstUnit + i, 1, 1, 1.0});
  return seats;
}

TEST_F(VoteEngineTest, VoteModeGoesToEveryPresentVoterWithAWeight) {
  StartSim();
  std::vector<Seat> seats = Seats(6);
  seats[1].weight = 0;    // never a voter
  seats[2].present = 0;   // absent
  seats[3].doesVote = 0;  // not voting
  seats[4].weight = 2.5;
  MakeEngine(seats);
  EXPECT_TRUE(engine_->SetVoteMode(1, false));
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_RESET);
  ASSERT_TRUE(PassUntilIdle(20));
  // The program's first vote mode: the units may hold a vote of an earlier
  // run, so every unit leaves vote mode first (address 0), then each voter's
  // unit is sent vote mode.
  std::vector<std::pair<std::uint32_t, std::vector<int>>> sent;
  for (const auto& f : Frames(0x10)) sent.emplace_back(f.address, f.payload);
  const std::vector<int> end{0x10, 0}, mode{0x10, 2};  // vote mode 1 is sent as 2
  EXPECT_EQ(sent, (std::vector<std::pair<std::uint32_t, std::vector<int>>>{
                      {0, end}, {1001, mode}, {1005, mode}, {1006, mode}}));
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Tally().ReadingsDone, 3);
  Process();
  // A notice for each unit sent, then the pass's end.
  EXPECT_EQ(host_.CountPrefix("NotifyVoteModeProgress"), 4);
  EXPECT_EQ(host_.Count("NotifyVoteModeProgress 3 0"), 1);
  EXPECT_EQ(host_.Last(), "NotifyVoteModeProgress 3 1");
}

// A delegate leaves while another program holds the seat table: the pass
// that was to read the change is refused, and the change is read by the next
// pass once the lock is gone, not forgotten with the refusal: his unit is not
// sent vote mode.
TEST_F(VoteEngineTest, ALeavingTheSeatTableCouldNotBeReadIsReadByTheNextPass) {
  StartSim();
  MakeEngine(Seats(3));
  SetPresent(2, false);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((rig_.DataRoot() / kSeatInformationFile).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE SeatInformation SET SeatNumber = SeatNumber", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  EXPECT_THROW(engine_->Pass(), DatabaseError);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(PassUntilIdle(20));
  EXPECT_EQ(VoteModeUnits(Frames(0x10)), (std::vector<std::uint32_t>{1001, 1003}));
}

// The window that waits for the transfer closes on the first pass's end,
// whatever the room holds by then: the notice comes once per transfer (each
// Start or Reset begins one), also when nobody was there to send to.
TEST_F(VoteEngineTest, TheFirstPassEndIsToldOnceWhoeverIsPresent) {
  StartSim();
  MakeEngine(Seats(3));
  const auto ends = [this] {
    std::vector<std::int32_t> sent;
    for (const auto& notice : host_.Notices())
      if (notice.kind == EngineNotice::VoteModeProgress && notice.arg2 != 0) sent.push_back(notice.arg1);
    return sent;
  };
  ASSERT_TRUE(engine_->EnterVoteMode(false));
  ASSERT_TRUE(PassUntilTold([&] { return !ends().empty(); })) << rig_.LogText();
  for (int i = 0; i < 9; ++i) engine_->Pass();  // three more rounds of the repeating transfer
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_SENDING);
  Process();
  EXPECT_EQ(ends(), (std::vector<std::int32_t>{3}));
  // Everybody leaves; a Reset's transfer ends its first pass sending nothing.
  for (int seat = 1; seat <= 3; ++seat) SetPresent(seat, false);
  engine_->ResetVote();
  ASSERT_TRUE(engine_->EnterVoteMode(false));
  MarkFramesSeen();
  ASSERT_TRUE(PassUntilTold([&] { return ends().size() >= 2; })) << rig_.LogText();
  for (int i = 0; i < 6; ++i) engine_->Pass();  // two more rounds
  Process();
  EXPECT_EQ(ends(), (std::vector<std::int32_t>{3, 0}));
  // No unit is sent vote mode; every unit only leaves the last vote's.
  const auto modes = Frames(0x10);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].address, 0u);
  EXPECT_EQ(modes[0].payload, (std::vector<int>{0x10, 0}));
}

// A unit the transfer never reached (its delegate came after the transfer
// passed his seat, and Vote stopped it) is put into vote mode, its timer on,
// before its first reading; a unit the transfer reached is not sent again.
TEST_F(VoteEngineTest, AVoterTheTransferMissedIsSentVoteModeBeforeHisFirstReading) {
  StartSim();
  std::vector<Seat> seats = Seats(4);
  seats[1].present = 0;
  MakeEngine(seats);
  ASSERT_TRUE(engine_->SetVoteMode(1, false));
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  ASSERT_TRUE(PassUntilIdle(20));
  ASSERT_EQ(VoteModeUnits(Frames(0x10)), (std::vector<std::uint32_t>{1001, 1003, 1004}));
  SetPresent(2, true);
  MarkFramesSeen();
  ASSERT_TRUE(engine_->SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine_->StartVoting());
  engine_->Pass();
  // The frames to unit 1002 in order, and nobody else sent vote mode again.
  std::vector<std::vector<int>> toLate;
  for (const test::LoggedFrame& f : rig_.FramesReceived())
    if (f.bytes.size() >= 7 && f.Address() == 1002u) toLate.push_back(f.Payload());
  ASSERT_GE(toLate.size(), 3u);
  EXPECT_EQ(toLate[0], (std::vector<int>{0x10, 2}));
  EXPECT_EQ(toLate[1], (std::vector<int>{0x30}));
  EXPECT_EQ(toLate[2], (std::vector<int>{0x11}));
  EXPECT_EQ(VoteModeUnits(Frames(0x10)), (std::vector<std::uint32_t>{1002}));
  // The next passes read it as any other and send it nothing more.
  MarkFramesSeen();
  engine_->Pass();
  engine_->Pass();
  EXPECT_TRUE(Frames(0x10).empty());
  EXPECT_EQ(Tally().PresentVoters, 4);
}

TEST_F(VoteEngineTest, TheQueueStatusHoldsTheTransfer) {
  StartSim();
  MakeEngine(Seats(3));
  struct Case {
    const char* queue;
    std::size_t frames;
  };
  for (const Case& c : {Case{"queue 10 20", 0}, Case{"queue 11 20", 1}, Case{"queue 0 0", 0}}) {
    SCOPED_TRACE(c.queue);
    ASSERT_TRUE(rig_.Simulator().Script({c.queue}));
    MarkFramesSeen();
    ASSERT_TRUE(engine_->EnterVoteMode(false));
    engine_->Pass();  // reset and the first seat
    // (A reset while units may hold answers first sends every unit its end:
    // the vote mode's first one too, at the program's start.)
    const auto modes = Frames(0x10);
    EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [](const SimFrameIn& f) { return f.address != 0; }),
              static_cast<std::ptrdiff_t>(c.frames));
    EXPECT_EQ(Frames(0x2A).size(), 1u);
    engine_->ResetVote();
  }
  // Outside vote mode nothing starts.
  host_.status.SetVoteModeActive(false);
  EXPECT_FALSE(engine_->EnterVoteMode(true));
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
}

TEST_F(VoteEngineTest, ARepeatedTransferRunsUntilStopped) {
  StartSim();
  MakeEngine(Seats(2));
  ASSERT_TRUE(engine_->EnterVoteMode(false));
  for (int i = 0; i < 7; ++i) engine_->Pass();
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_SENDING);
  EXPECT_GE(Frames(0x10).size(), 6u);
  engine_->ResumeEngine();
  EXPECT_TRUE(engine_->StopVoteModeTransfer());
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
}

TEST_F(VoteEngineTest, TimersFireOnTheMainThreadWhileStoppingATransferWaitsForASlowEngine) {
  StartSim();
  MakeEngine(Seats(2));
  ASSERT_TRUE(engine_->EnterVoteMode(false));
  engine_->ResumeEngine();
  ASSERT_EQ(WaitProcessingEvents([&] { return engine_->GetVoteState() == VOTE_STATE_SENDING; }, nullptr, 5s),
            WaitResult::Done);
  // The line is held elsewhere for a while: the engine's next exchange waits.
  std::atomic<bool> held{false};
  std::thread busy([&] {
    std::unique_lock<ConversationLock> line(CentralUnitConversationLock);
    held = true;
    std::this_thread::sleep_for(600ms);
  });
  while (!held.load()) std::this_thread::yield();
  int fired = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine_->StopVoteModeTransfer());
  const auto waited = std::chrono::steady_clock::now() - start;
  busy.join();
  EXPECT_GE(waited, 400ms) << "the engine was not slow: the test shows nothing";
  EXPECT_GE(fired, 10) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

TEST_F(VoteEngineTest, ReadsFiveSeatsAPassAndCountsWeights) {
  StartSim();
  std::vector<Seat> seats = Seats(8);
  seats[0].weight = 1.5;
  seats[1].weight = 2;
  seats[5].present = 0;
  seats[6].weight = 0;
  MakeEngine(seats);
  // Entering vote mode clears a unit's vote: the delegates vote after it.
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2", "vote 1008 4"}));
  MarkFramesSeen();
  engine_->Pass();
  auto reads = Frames(0x11);
  ASSERT_EQ(reads.size(), 5u);
  EXPECT_EQ(reads.front().address, 1001u);
  EXPECT_EQ(reads.back().address, 1005u);
  EXPECT_EQ(Frames(0x30).size(), 1u);  // the vote timer goes on once
  engine_->Pass();
  VoteTally t = Tally();
  EXPECT_EQ(t.EligibleVoters, 7);
  EXPECT_EQ(t.PresentVoters, 6);
  EXPECT_EQ(t.ReadingsDone, 6);
  EXPECT_EQ(t.YesCount, 2);
  EXPECT_FLOAT_EQ(t.YesWeight, 3.5f);
  EXPECT_EQ(t.NoCount, 1);
  EXPECT_FLOAT_EQ(t.NoWeight, 1.0f);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.VotesCast, 4);
  EXPECT_EQ(t.NotVoted, 1);  // 1005
  EXPECT_EQ(t.Absent, 2);    // seat 6 not present, unit 1008 pressed absent
  EXPECT_FLOAT_EQ(t.TotalWeightRead, 7.5f);
  EXPECT_FALSE(engine_->WeightsAreWhole.load());
  EXPECT_EQ(t.VoteTime, 30);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);

  ASSERT_TRUE(engine_->StopVoteTimer());
  MarkFramesSeen();
  ASSERT_TRUE(PassUntilIdle(10));
  EXPECT_EQ(Frames(0x31).size(), 1u);
  t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.FinalPhase, 1);
  Process();
  EXPECT_EQ(host_.CountPrefix("NotifyVoteFinished"), 1);
  EXPECT_EQ(host_.Last().rfind("NotifyVoteProgress", 0), 0u);
}

TEST_F(VoteEngineTest, AnUnchangedReadingKeepsTheUpdatedMarkTheDisplayHasNotClearedYet) {
  StartSim();
  MakeEngine(Seats(5));
  StartVote(30);
  auto updated = [&](int seat, std::optional<int> set = std::nullopt) {
    if (set) {
      EXPECT_TRUE(rig_.WriteSeatRow(seat, {{"VoteResultUpdated", *set}}));
      engine_->RequestSeatInformationRefresh();
    }
    return rig_.SeatField(seat, "VoteResultUpdated").toInt();
  };
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3"}));
  engine_->Pass();
  EXPECT_EQ(updated(1), 1);
  // Read again unchanged before the display drew it: still marked.
  engine_->Pass();
  engine_->Pass();
  EXPECT_EQ(updated(1), 1);
  // Drawn and cleared: an unchanged reading leaves it clear, a change sets it.
  updated(1, 0);
  engine_->Pass();
  EXPECT_EQ(updated(1), 0);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 1"}));
  engine_->Pass();
  EXPECT_EQ(updated(1), 1);
}

// The display hands the rows it drew to the engine, which clears their marks
// in its next pass: only rows that still hold what was drawn, and a reading
// that changes in that same pass marks its row again.
TEST_F(VoteEngineTest, TheMarksOfDrawnRowsAreClearedByTheNextPassUnlessTheRowChanged) {
  StartSim();
  MakeEngine(Seats(5));
  StartVote(30);
  auto mark = [&](int seat) { return rig_.SeatField(seat, "VoteResultUpdated").toInt(); };
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 1", "vote 1004 2"}));
  engine_->Pass();
  for (int seat = 1; seat <= 5; ++seat) ASSERT_EQ(mark(seat), 1) << seat;
  ASSERT_TRUE(engine_->ClearDrawnVoteMarks({{1, 3, true, true},      // as drawn
                                            {2, 3, true, true},      // drawn before its reading changed
                                            {3, 0, true, true},      // as drawn, changes in the next pass
                                            {4, 2, false, true},     // drawn as a bad reading
                                            {5, 0, true, false}}));  // drawn as absent
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1003 2"}));
  engine_->Pass();
  EXPECT_EQ(mark(1), 0);
  EXPECT_EQ(mark(2), 1);
  EXPECT_EQ(mark(3), 1);  // the engine's own cursor saw the cleared mark
  EXPECT_EQ(mark(4), 1);
  EXPECT_EQ(mark(5), 1);
  EXPECT_EQ(Tally().AbstainCount, 2);

  // After the vote (no reading pass) the marks go in a commit of their own.
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  ASSERT_TRUE(engine_->ClearDrawnVoteMarks({{2, 1, true, true}, {3, 2, true, true}}));
  engine_->Pass();
  EXPECT_EQ(mark(2), 0);
  EXPECT_EQ(mark(3), 0);
  EXPECT_EQ(mark(4), 1);

  // Outside vote mode the engine takes none: the caller clears them.
  host_.status.SetVoteModeActive(false);
  EXPECT_FALSE(engine_->ClearDrawnVoteMarks({{4, 2, true, true}}));
}

TEST_F(VoteEngineTest, AVoteChangedJustBeforeTheTimerStopsIsCounted) {
  StartSim();
  MakeEngine(Seats(12));
  StartVote(30);
  for (int i = 0; i < 4; ++i) engine_->Pass();
  EXPECT_EQ(Tally().NotVoted, 12);
  // Seat 11 changes its vote; the timer stops before the reading reaches it.
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1011 3"}));
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  EXPECT_EQ(Tally().YesCount, 1);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
}

// A delegate leaves after his seat's final reading; the pass that ends the
// vote does not visit his seat again. The vote still ends with his row
// Absent, counted as Absent and not by the answer his unit gave, whether the
// engine heard of the change before that pass or finds it in the table.
TEST_F(VoteEngineTest, AVoterWhoLeavesAfterHisFinalReadingEndsTheVoteAbsentInRowAndTally) {
  StartSim();
  MakeEngine(Seats(8));
  std::vector<std::string> allNo;
  for (int unit = 1001; unit <= 1008; ++unit) allNo.push_back("vote " + std::to_string(unit) + " 1");
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "the engine told" : "the engine not told yet");
    SetPresent(4, true);
    StartVote(30);
    ASSERT_TRUE(rig_.Simulator().Script(allNo));
    ASSERT_TRUE(engine_->StopVoteTimer());
    // Seats 1 to 5 take their final reading; the next pass reads 6 to 8 and
    // passes over 1 and 2, which are read already.
    engine_->Pass();
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
    ASSERT_EQ(SeatResult(4).first, VOTE_RESULT_NO);
    SetPresent(4, false, told);
    engine_->Pass();
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
    const VoteTally t = Tally();
    EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
    EXPECT_EQ(t.Absent, 1);
    EXPECT_EQ(t.NoCount, 7);
    EXPECT_EQ(t.PresentVoters, 7);
    EXPECT_EQ(SeatResult(4),
              std::make_pair(int{VOTE_RESULT_ABSENT}, GetVoteResultText(VOTE_RESULT_ABSENT, false).toStdString()));
    EXPECT_EQ(SeatResult(5).first, VOTE_RESULT_NO);
  }
}

// A departure read before the vote's end counts in it, also one the tables
// refuse for a while (a lock, a full disk): while the host says a presence
// change waits, the final sweep holds the end, asking at each pass for the
// change to be handed again, and the pass after it has been written ends the
// vote with the delegate Absent. Cancel ends a held vote as any.
TEST_F(VoteEngineTest, AVoteDoesNotEndWhileAPresenceChangeReadBeforeItsEndWaits) {
  StartSim();
  MakeEngine(Seats(3));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled while held" : "ended once written");
    SetPresent(2, true);
    StartVote(30);
    ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 1", "vote 1002 3", "vote 1003 1"}));
    engine_->Pass();
    // The departure of seat 2's delegate is read; the tables refuse it.
    host_.presenceChangesWait = true;
    const int askedBefore = host_.handPresenceChangesAgainAsked.load();
    ASSERT_TRUE(engine_->StopVoteTimer());
    for (int i = 0; i < 4; ++i) {
      engine_->Pass();
      ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING) << "the vote ended with a departure waiting";
      EXPECT_EQ(host_.handPresenceChangesAgainAsked.load(), askedBefore + i + 1)
          << "the held pass did not ask for the change to be handed again";
    }
    if (cancel) {
      // The last case: the engine runs by itself from here on.
      engine_->ResumeEngine();
      EXPECT_TRUE(engine_->CancelVote());
      EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
      EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_CANCELLED);
      break;
    }
    // Written: the seat row, then the host's word.
    SetPresent(2, false);
    host_.presenceChangesWait = false;
    engine_->Pass();
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
    const VoteTally t = Tally();
    EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
    EXPECT_EQ(t.Absent, 1);
    EXPECT_EQ(t.YesCount, 0) << "the press of a delegate who had left was counted";
    EXPECT_EQ(t.NoCount, 2);
    EXPECT_EQ(SeatResult(2).first, VOTE_RESULT_ABSENT);
  }
}

TEST_F(VoteEngineTest, ABadReadingBlocksTheEndUntilEnteredByHand) {
  StartSim();
  MakeEngine(Seats(4));
  StartVote(1);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote-raw 1003 9", "answer-votes 1004 off"}));
  ASSERT_TRUE(engine_->StopVoteTimer());
  engine_->Pass();
  // The final sweep asks a bad reading once more; a unit that still gives
  // none stays a bad reading and is not asked again.
  MarkFramesSeen();
  engine_->Pass();
  std::set<std::uint32_t> askedAgain;
  for (const auto& f : Frames(0x11)) askedAgain.insert(f.address);
  EXPECT_EQ(askedAgain, (std::set<std::uint32_t>{1003, 1004}));
  for (int i = 0; i < 2; ++i) engine_->Pass();
  VoteTally t = Tally();
  EXPECT_EQ(t.BadReadings, 2);
  EXPECT_EQ(t.PresentVoters, 4);
  EXPECT_EQ(t.ReadingsDone, 2);
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  EXPECT_TRUE(Logged("gave the vote value 9"));
  MarkFramesSeen();
  engine_->Pass();
  for (const auto& f : Frames(0x11)) EXPECT_TRUE(f.address != 1003 && f.address != 1004);

  EnterByHand(3, 1);
  for (int i = 0; i < 3; ++i) engine_->Pass();
  EXPECT_EQ(Tally().BadReadings, 1);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  EnterByHand(4, 2);
  ASSERT_TRUE(PassUntilIdle(5));
  t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_EQ(t.NoCount, 1);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.NotVoted, 1);
}

// A pass that leaves a reading due on the line asks for the next pass at
// once (the engine skips its idle sleep); one that leaves nothing to read,
// such as a final sweep waiting only for hand entries, lets the engine sleep
// instead of spinning.
TEST_F(VoteEngineTest, ThePassesFollowAtOnceOnlyWhileAReadingIsDue) {
  StartSim();
  MakeEngine(Seats(8));
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote-raw 1003 9", "answer-votes 1004 off"}));
  EXPECT_TRUE(engine_->Pass());
  EXPECT_TRUE(engine_->Pass()) << "the timer runs: every present voter is read again";
  ASSERT_TRUE(engine_->StopVoteTimer());
  EXPECT_TRUE(engine_->Pass()) << "seats 6 to 8 are still to be read in the final sweep";
  EXPECT_FALSE(engine_->Pass()) << "nothing is left to read but hand entries";
  EXPECT_FALSE(engine_->Pass());
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  EXPECT_EQ(Tally().BadReadings, 2);
  EnterByHand(3, 1);
  EnterByHand(4, 2);
  for (int i = 0; i < 5 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) EXPECT_FALSE(engine_->Pass());
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_FALSE(engine_->Pass()) << "an idle engine sleeps between passes";
}

// The operator enters a spoiled seat's vote by hand while a pass is asking
// the units; the seat's unit answers in that pass. The entry stands: the
// reading asked before it does not undo it, as a reading is not asked at all
// of a seat entered by hand before the pass.
TEST_F(VoteEngineTest, AVoteEnteredByHandWhileThePassAsksTheUnitsStands) {
  StartSim();
  MakeEngine(Seats(5));
  StartVote(60);
  ASSERT_TRUE(rig_.Simulator().Script({"answer-votes 1003 off"}));
  engine_->Pass();
  ASSERT_EQ(Tally().BadReadings, 1);
  EnterByHand(3, 1, false);
  ASSERT_TRUE(rig_.Simulator().Script({"answer-votes 1003 on", "vote 1003 2"}));
  engine_->Pass();
  EXPECT_EQ(rig_.SeatField(3, "VoteResultManuallyEntered").toInt(), 1);
  EXPECT_EQ(rig_.SeatField(3, "VoteResult").toInt(), 1);
  // The console's notice of its write, which came after that pass began.
  engine_->RequestSeatInformationRefresh();
  engine_->Pass();
  const VoteTally tally = Tally();
  EXPECT_EQ(tally.NoCount, 1) << "the hand entry";
  EXPECT_EQ(tally.AbstainCount, 0) << "the unit's reading asked before it";
  EXPECT_EQ(tally.BadReadings, 0);
}

// With the engine's thread running, a vote's passes follow each other at
// once on a line paced as the real one. The operator's readings entered by
// hand still get the seat table's write lock within a short wait, each time:
// a pass holds the lock only for its writes, after its readings on the line.
TEST_F(VoteEngineTest, ReadingsEnteredByHandGetInBetweenPassesThatFollowAtOnce) {
  StartSim({"--pace"});
  rig_.AddVoters(Seats(20));
  const ConferenceCoreStatus started = rig_.StartCore();
  ASSERT_TRUE(started.Ok()) << started.detail;
  engine_ = &rig_.Engine();
  host_.status.SetVoteModeActive(true);
  engine_->Activate();
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  WaitProcessingEvents([&] { return engine_->GetVoteState() == VOTE_STATE_IDLE; }, engine_, 20s);
  ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
  ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
  ASSERT_TRUE(engine_->StartVoting());
  // Once every seat has been read, every pass writes nothing but what changes.
  WaitProcessingEvents([&] { return Tally().ReadingsDone >= 20; }, engine_, 20s);
  ASSERT_GE(Tally().ReadingsDone, 20);
  // The operator's wait for the lock: a few passes' worth.
  TableSession session("Operator", 300ms);
  Table seats(session);
  seats.SetDatabaseName(rig_.DataRoot());
  seats.SetTableName(kSeatInformationFile);
  seats.Open();
  std::vector<std::string> failures;
  for (int seat = 1; seat <= 10; ++seat) {
    ASSERT_TRUE(seats.Locate("SeatNumber", QVariant(seat)));
    try {
      seats.Edit();
      seats.SetFieldValue("VoteResult", 1 + seat % 3);
      seats.SetFieldValue("VoteResultManuallyEntered", 1);
      seats.Post();
    } catch (const DatabaseError& error) {
      seats.Cancel();
      failures.push_back("seat " + std::to_string(seat) + ": " + error.what());
    }
    Process(20ms);
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_TRUE(engine_->CancelVote());
  WaitProcessingEvents([&] { return engine_->GetVoteState() == VOTE_STATE_IDLE; }, engine_, 20s);
}

// The line falls silent for a while as the vote runs: every reading of those
// passes is spoiled, and every one is asked again once the line is back, so
// no cast vote needs a hand entry.
TEST_F(VoteEngineTest, ReadingsSpoiledByALineSilenceAreAskedAgainWhenTheLineIsBack) {
  StartSim();
  MakeEngine(Seats(20));
  StartVote(60);
  std::vector<std::string> silent, back;
  for (int unit = 1001; unit <= 1020; ++unit) {
    silent.push_back("answer-votes " + std::to_string(unit) + " off");
    back.push_back("answer-votes " + std::to_string(unit) + " on");
    back.push_back("vote " + std::to_string(unit) + " 3");
  }
  ASSERT_TRUE(rig_.Simulator().Script(silent));
  // Five seats a pass; a pass the line left unanswered lets the engine sleep.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(engine_->Pass());
  EXPECT_EQ(Tally().BadReadings, 20);
  ASSERT_TRUE(rig_.Simulator().Script(back));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(engine_->Pass());
  EXPECT_EQ(Tally().BadReadings, 0);
  EXPECT_EQ(Tally().YesCount, 20);
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.YesCount, 20);
  EXPECT_EQ(t.BadReadings, 0);
}

// The readings are committed without waiting for the disk, so the flush at
// the vote's end is their only way onto it: one the disk refuses is told at
// once, naming the seat table, and the result already taken stands. A seat
// table the disk refuses later ends that pass of the engine, not the engine:
// once the disk takes writes again the next vote mode reaches every unit.
TEST_F(VoteEngineTest, AFailedFlushIsToldAtOnceAndAFailedWriteEndsThePassNotTheEngine) {
  StartSim();
  MakeEngine(Seats(3));
  StartVote(60);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 3", "vote 1003 1"}));
  for (int i = 0; i < 3; ++i) engine_->Pass();
  std::atomic<FileFault> fault{FileFault::FlushError};
  struct HookGuard {
    ~HookGuard() { SetFileFaultHook({}); }
  } guard;
  SetFileFaultHook(
      [&](const fs::path& path) { return path.filename() == kSeatInformationFile ? fault.load() : FileFault::None; });
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  rig_.Calls().RunQueuedUICalls();
  ASSERT_EQ(host_.Count(EngineNotice::TableWriteFailed), 1) << "the failed flush was not told";
  const std::string failure = engine_->TableWriteFailure(host_.Arguments(EngineNotice::TableWriteFailed).back().first);
  EXPECT_NE(failure.find(kSeatInformationFile), std::string::npos) << failure;
  EXPECT_EQ(host_.Count(EngineNotice::VoteFinished), 1);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Tally().YesCount, 2);
  EXPECT_EQ(Tally().NoCount, 1);

  // The engine on its own thread now; the next vote mode's first write fails.
  fault = FileFault::WriteError;
  engine_->ResumeEngine();
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  const auto failed = [&] { return rig_.Logged("the engine's pass stopped"); };
  for (int i = 0; i < 200 && !failed(); ++i) Process();
  ASSERT_TRUE(failed()) << "the refused write never failed a pass";
  fault = FileFault::None;
  for (int i = 0; i < 200 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) Process();
  EXPECT_FALSE(engine_->Finished()) << "a refused table write ended the engine";
  EXPECT_FALSE(rig_.Logged("the engine stops"));
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE) << "vote mode did not go on once the disk took writes";
}

// A disk whose every sync of the seat table fails while it takes the bytes
// (a write-back error) refuses the vote's flush the same way: told at once,
// naming the table, and the result taken stands.
TEST_F(VoteEngineTest, ASyncTheDiskRefusesAtTheVotesEndIsToldAtOnce) {
  StartSim();
  MakeEngine(Seats(2));
  StartVote(60);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 1"}));
  for (int i = 0; i < 2; ++i) engine_->Pass();
  struct HookGuard {
    ~HookGuard() { SetFileFaultHook({}); }
  } guard;
  SetFileFaultHook([](const fs::path& path) {
    return path.filename() == kSeatInformationFile ? FileFault::SyncError : FileFault::None;
  });
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  rig_.Calls().RunQueuedUICalls();
  ASSERT_EQ(host_.Count(EngineNotice::TableWriteFailed), 1) << "the refused sync was not told";
  const std::string failure = engine_->TableWriteFailure(host_.Arguments(EngineNotice::TableWriteFailed).back().first);
  EXPECT_NE(failure.find(kSeatInformationFile), std::string::npos) << failure;
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Tally().YesCount, 1);
}

TEST_F(VoteEngineTest, RefusedWeightsTakeNoPart) {
  StartSim();
  std::vector<Seat> seats = Seats(3);
  seats[1].weight = -2;
  MakeEngine(seats);
  StartVote(1);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 3", "vote 1003 3"}));
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(5));
  const VoteTally t = Tally();
  EXPECT_EQ(t.EligibleVoters, 2);
  EXPECT_EQ(t.YesCount, 2);
  EXPECT_FLOAT_EQ(t.YesWeight, 2.0f);
  EXPECT_TRUE(Logged("has the vote weight '-2'"));
}

// Whole weights (no decimals on the display and in the results) only when
// every counted weight is whole; a whole total is not enough.
struct WholeWeightsCase {
  const char* name;
  std::vector<double> present;  // the present voters' weights, each voting yes
  double absent;                // an absent voter's weight
  bool whole;
};

void PrintTo(const WholeWeightsCase& c, std::ostream* out) { *out << c.name; }

class VoteWeightsTest : public VoteEngineTest, public ::testing::WithParamInterface<WholeWeightsCase> {};

TEST_P(VoteWeightsTest, WeightsAreWholeOnlyWhenEveryCountedWeightIs) {
  const WholeWeightsCase& c = GetParam();
  StartSim();
  std::vector<Seat> seats = Seats(static_cast<int>(c.present.size()) + 1);
  std::vector<std::string> script;
  for (std::size_t i = 0; i < c.present.size(); ++i) {
    seats[i].weight = c.present[i];
    script.push_back("vote " + std::to_string(seats[i].unit) + " 3");
  }
  seats.back().present = 0;
  seats.back().weight = c.absent;
  MakeEngine(seats);
  StartVote(1);
  ASSERT_TRUE(rig_.Simulator().Script(script));
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PassUntilIdle(10));
  EXPECT_EQ(Tally().YesCount, static_cast<int>(c.present.size()));
  EXPECT_EQ(engine_->WeightsAreWhole.load(), c.whole) << "total " << Tally().TotalWeightRead;
}

INSTANTIATE_TEST_SUITE_P(Weights, VoteWeightsTest,
                         ::testing::Values(WholeWeightsCase{"Whole", {1, 2, 3}, 1, true},
                                           WholeWeightsCase{"HalvesMakingAWholeTotal", {0.5, 1.5}, 1, false},
                                           WholeWeightsCase{"MixedMakingAWholeTotal", {0.5, 1, 2.25, 0.25}, 1, false},
                                           WholeWeightsCase{"FractionalTotal", {1.5, 2}, 1, false},
                                           WholeWeightsCase{"AnAbsentHalfCountsNowhere", {1, 2}, 0.5, true}),
                         [](const ::testing::TestParamInfo<WholeWeightsCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(VoteEngineTest, NotVotedIsTreatedAsTheSettingSays) {
  StartSim();
  MakeEngine(Seats(1));
  struct Case {
    int treatment;
    int notVoted, absent, abstain;
  };
  for (const Case& c : {Case{0, 1, 0, 0}, Case{1, 0, 1, 0}, Case{2, 0, 0, 1}}) {
    SCOPED_TRACE(c.treatment);
    engine_->SetNoCastedVoteTreatment(c.treatment);
    StartVote(1);
    ASSERT_TRUE(engine_->StopVoteTimer());
    ASSERT_TRUE(PassUntilIdle(5));
    const VoteTally t = Tally();
    EXPECT_EQ(t.NotVoted, c.notVoted);
    EXPECT_EQ(t.Absent, c.absent);
    EXPECT_EQ(t.AbstainCount, c.abstain);
  }
}

TEST_F(VoteEngineTest, CancelEndsAVoteThatCannotFinish) {
  StartSim();
  MakeEngine(Seats(2));
  ASSERT_TRUE(rig_.Simulator().Script({"answer-votes 1002 off"}));
  StartVote(1);
  ASSERT_TRUE(engine_->StopVoteTimer());
  for (int i = 0; i < 3; ++i) engine_->Pass();
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  engine_->ResumeEngine();
  EXPECT_TRUE(engine_->CancelVote());
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_CANCELLED);
  Process();
  EXPECT_EQ(host_.CountPrefix("NotifyVoteFinished"), 0);
  EXPECT_FALSE(engine_->CancelVote());  // nothing left to cancel
}

TEST_F(VoteEngineTest, CancellingWhileTheEngineDoesNotRunDoesNotHang) {
  StartSim();
  MakeEngine(Seats(2));
  ASSERT_TRUE(engine_->EnterVoteMode(true));  // the engine is still suspended
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine_->CancelVote());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_CANCELLED);
}

// A unit without contact: the transfer passes over it and ends done, and the
// vote's next pass asks it again; its seat is a bad reading, not the vote's end.
TEST_F(VoteEngineTest, AMissingAcknowledgeIsTheSeatsTroubleNotTheVotes) {
  StartSim();
  MakeEngine(Seats(5));
  ASSERT_TRUE(rig_.Simulator().Script({"contact 1002 off"}));
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  ASSERT_TRUE(PassUntilIdle(10));
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  // Unit 1002 does not acknowledge its vote mode; the others take theirs.
  const auto frames = Frames(0x10);
  EXPECT_EQ(VoteModeUnits(frames), (std::vector<std::uint32_t>{1001, 1002, 1003, 1004, 1005}));
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const SimFrameIn& f) { return f.address == 1002u; }), 1);
  // On a loaded machine another unit's acknowledge may come too late as well:
  // it is listed and tried again with the one without contact.
  const std::vector<std::int32_t> without = engine_->GetSeatsWithoutVoteMode();
  ASSERT_EQ(std::count(without.begin(), without.end(), 2), 1);
  MarkFramesSeen();
  ASSERT_TRUE(engine_->SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine_->StartVoting());
  engine_->Pass();
  std::vector<std::int32_t> sentAgain;
  for (const auto& f : Frames(0x10)) sentAgain.push_back(static_cast<std::int32_t>(f.address) - 1000);
  // Vote mode again to 1002, and to a unit whose acknowledge came too late.
  EXPECT_EQ(sentAgain, without);
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  EXPECT_GE(Tally().BadReadings, 1);
}

// How a vote ends before the next one is started: with its result (and the
// operator's Reset), or cancelled.
enum class VoteEnd { Result, Cancelled };

// The vote's readings: the casts given are read, and the vote ends so.
void EndVote(ConferenceController& engine, VoteEnd end) {
  engine.Pass();
  if (end == VoteEnd::Cancelled) {
    EXPECT_TRUE(engine.CancelVote());
    return;
  }
  ASSERT_TRUE(engine.StopVoteTimer());
  for (int i = 0; i < 10 && engine.GetVoteState() != VOTE_STATE_IDLE; ++i) engine.Pass();
  EXPECT_EQ(engine.GetVoteState(), VOTE_STATE_IDLE);
}

void PrintTo(VoteEnd end, std::ostream* out) { *out << (end == VoteEnd::Result ? "result" : "cancel"); }

class VoteAfterVoteTest : public VoteEngineTest, public ::testing::WithParamInterface<VoteEnd> {
 protected:
  // Each seat's result as the seat table holds it.
  std::vector<int> Results(int seats) {
    std::vector<int> results;
    for (int seat = 1; seat <= seats; ++seat) results.push_back(SeatResult(seat).first);
    return results;
  }
};

// The units keep a vote they hold when they are sent vote mode again: each
// vote after a Reset or a Cancel starts with every unit out of vote mode, so
// it counts only the answers given in it. The first transfer since the
// program's start sends that end too: the units may hold a vote of an
// earlier run.
TEST_P(VoteAfterVoteTest, EachVoteCountsOnlyTheAnswersGivenInIt) {
  StartSim();
  MakeEngine(Seats(4));
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 1", "vote 1003 2"}));
  for (const auto& f : Frames(0x10)) {
    EXPECT_TRUE(f.address == 0u || f.payload.back() != 0) << "the end of vote mode went to a unit's own address";
  }
  EndVote(*engine_, GetParam());
  EXPECT_EQ(Tally().VotesCast, 3);

  // A second vote nobody answers.
  MarkFramesSeen();
  StartVote(30);
  const auto modes = Frames(0x10);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front().address, 0u) << "the transfer did not begin with every unit's end of vote mode";
  EXPECT_EQ(modes.front().payload, (std::vector<int>{0x10, 0}));
  EndVote(*engine_, VoteEnd::Result);
  VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.VotesCast, 0) << "the last vote's answers were counted again";
  EXPECT_EQ(t.NotVoted, 4);
  EXPECT_EQ(Results(4), (std::vector<int>{0, 0, 0, 0}));

  // A third with new answers: each seat has its new one.
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 1", "vote 1002 2", "vote 1004 3"}));
  EndVote(*engine_, VoteEnd::Result);
  t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Results(4), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(t.NotVoted, 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, VoteAfterVoteTest, ::testing::Values(VoteEnd::Result, VoteEnd::Cancelled),
                         [](const ::testing::TestParamInfo<VoteEnd>& info) {
                           return std::string(info.param == VoteEnd::Result ? "AfterAResult" : "AfterACancel");
                         });

// A unit without contact across the reset's end of vote mode may have missed
// it and keep the last vote's answer: back in the next vote, what it gives
// counts only once the engine knows it holds none (it answered "no vote") or
// the operator has settled its seat (here his Try again, once he has asked
// the delegate). Until then the seat is a bad reading, named in the log, and
// the vote waits for it; also when the unit is back only after the time.
struct BackAfterTheResetCase {
  const char* name;
  int lastAnswer;     // what the delegate pressed in the last vote (0: nothing)
  int answer;         // his answer in the new vote
  bool afterTheTime;  // the unit is back only once the vote's time ran out
  bool operatorWord;  // his answer counts only at the operator's Try again
};

void PrintTo(const BackAfterTheResetCase& c, std::ostream* out) { *out << c.name; }

class BackAfterTheResetTest : public VoteEngineTest, public ::testing::WithParamInterface<BackAfterTheResetCase> {
 protected:
  void TryAgain(int seat, bool unitInVoteMode) {
    for (const auto& [field, value] : ReadAgainValues(unitInVoteMode)) {
      ASSERT_TRUE(rig_.WriteSeatRow(seat, {{field, value}}));
    }
    engine_->RequestSeatInformationRefresh();
  }
};

TEST_P(BackAfterTheResetTest, TheDelegatesAnswerCountsOnceTheUnitIsKnownEmptyOrTheOperatorSettlesIt) {
  const BackAfterTheResetCase& c = GetParam();
  StartSim();
  MakeEngine(Seats(3));
  StartVote(30);
  std::vector<std::string> casts = {"vote 1001 3", "vote 1003 2"};
  if (c.lastAnswer != 0) casts.push_back("vote 1002 " + std::to_string(c.lastAnswer));
  ASSERT_TRUE(rig_.Simulator().Script(casts));
  EndVote(*engine_, VoteEnd::Result);
  ASSERT_EQ(SeatResult(2).first, c.lastAnswer);
  ASSERT_TRUE(rig_.Simulator().Script({"contact 1002 off"}));
  StartVote(30);
  if (c.afterTheTime) {
    ASSERT_TRUE(engine_->StopVoteTimer());
    for (int i = 0; i < 3; ++i) engine_->Pass();
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  }
  ASSERT_TRUE(rig_.Simulator().Script({"contact 1002 on"}));
  // After the time the final sweep has asked the silent seat once more: the
  // operator tries it again.
  if (c.afterTheTime) TryAgain(2, false);
  MarkFramesSeen();
  engine_->Pass();
  for (const auto& f : Frames(0x10)) {
    EXPECT_TRUE(f.address == 0u || f.payload.back() != 0) << "the end of vote mode went to a unit's own address";
  }
  EXPECT_EQ(Tally().NoCount, 0) << "the unit's answer of the last vote was counted";
  EXPECT_EQ(Logged("unit 1002 at seat 2 may not have heard the end of vote mode (its first exchange after"),
            c.lastAnswer != 0);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1002 " + std::to_string(c.answer)}));
  engine_->Pass();
  if (c.operatorWord) {
    // Its answer may still be the last vote's: a bad reading until the operator's word.
    EXPECT_EQ(rig_.SeatField(2, "VoteResultReadError").toInt(), 1);
    EXPECT_EQ(Tally().BadReadings, 1);
    engine_->Pass();
    EXPECT_EQ(Tally().BadReadings, 1);
    TryAgain(2, true);
  }
  if (c.afterTheTime) {
    EXPECT_TRUE(PassUntilIdle(5));
  } else {
    engine_->Pass();
    EndVote(*engine_, VoteEnd::Result);
  }
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(SeatResult(2).first, c.answer) << "the delegate's answer was not counted";
  EXPECT_EQ(t.VotesCast, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BackAfterTheResetTest,
    ::testing::Values(BackAfterTheResetCase{"TheLastVotesAnswerAgain", 1, 1, false, true},
                      BackAfterTheResetCase{"AnotherAnswerOverTheLastVotes", 1, 3, false, true},
                      BackAfterTheResetCase{"NoAnswerHeldSoTheNewOneCounts", 0, 1, false, false},
                      BackAfterTheResetCase{"TheLastVotesAnswerAgainAfterTheTime", 1, 1, true, true}),
    [](const ::testing::TestParamInfo<BackAfterTheResetCase>& info) { return std::string(info.param.name); });

// An answer of an earlier vote counts in the next one only where the engine
// has no word that its unit may have missed the end of vote mode sent to
// every unit (address 0): at a Reset, after a Cancel (whose next Reset sends
// it), at Exit vote mode (into the next vote mode) or at a program start
// (killed in a vote; the start-up's end, then the engine's own before its
// first transfer). The delegate at seat 2 pressed Yes in the last vote, read
// by the engine or never; the units keep what they hold when sent vote mode
// again. In the next vote nobody presses.
//  - Contact lost before the end: its first exchange after the end goes
//    unanswered, so it may have missed it. Back, its Yes is a bad reading the
//    operator settles, named in the log; here he enters "No result".
//  - Contact lost just after the end: the same doubt, but the unit heard the
//    end and answers "no vote" once back, which shows it holds no earlier
//    answer: read as any unit.
//  - Off only at the instant of the end, answering just before and after:
//    taken to have heard it. On these units the last vote's Yes then counts
//    (the limit the README states); at a program start the engine's own end
//    before its first transfer reaches the unit, which is emptied.
enum class Across { Reset, Cancel, Exit, Start };
enum class Press { Read, NeverRead };                           // the engine read the press in its vote, or never
enum class Contact { LostBefore, OffAroundTheEnd, LostAfter };  // relative to the end to every unit
enum class Outcome { NotVoted, Settled, LastVotesYes };         // seat 2 in the next vote

struct StaleAnswerCase {
  std::string name;
  Across across;
  Press press;
  Contact contact;
  Outcome outcome;
};

void PrintTo(const StaleAnswerCase& c, std::ostream* out) { *out << c.name; }

class StaleAnswerTest : public VoteEngineTest, public ::testing::WithParamInterface<StaleAnswerCase> {
 protected:
  void Contact1002(bool on) {
    ASSERT_TRUE(rig_.Simulator().Script({std::string("contact 1002 ") + (on ? "on" : "off")}));
  }
  void Press1002Yes() { ASSERT_TRUE(rig_.Simulator().Script({"vote 1002 3"})); }
  // The first vote: the delegate at seat 2 presses Yes, read by the engine
  // or only after its last reading (after the vote's end, or just before a
  // cancel); it ends as the case says.
  void FirstVote(const StaleAnswerCase& c) {
    StartVote(30);
    ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 1"}));
    if (c.press == Press::Read) Press1002Yes();
    engine_->Pass();
    ASSERT_EQ(SeatResult(2).first, c.press == Press::Read ? VOTE_RESULT_YES : VOTE_RESULT_NONE);
    if (c.across == Across::Cancel) {
      if (c.press == Press::NeverRead) Press1002Yes();
      if (c.contact == Contact::LostBefore) Contact1002(false);
      ASSERT_TRUE(engine_->CancelVote());
      return;
    }
    ASSERT_TRUE(engine_->StopVoteTimer());
    ASSERT_TRUE(PassUntilIdle(10));
    ASSERT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
    // Pressed after the vote's end: the unit is still in vote mode.
    if (c.press == Press::NeverRead) Press1002Yes();
    if (c.contact == Contact::LostBefore) Contact1002(false);
  }
  // The end of vote mode to every unit (address 0) as the case brings it,
  // the unit out of contact around it as the case says; then the next vote
  // mode's transfer.
  void EndAndTransfer(const StaleAnswerCase& c) {
    const auto aroundTheEnd = [&](const std::function<void()>& end) {
      if (c.contact == Contact::OffAroundTheEnd) Contact1002(false);
      end();
      if (c.contact == Contact::OffAroundTheEnd) Contact1002(true);
      if (c.contact == Contact::LostAfter) Contact1002(false);
    };
    switch (c.across) {
      case Across::Reset:
      case Across::Cancel:
        // The reset's transfer: its first pass sends the end to every unit,
        // then vote mode to seat 1; seat 2's comes with the next pass.
        ASSERT_TRUE(engine_->EnterVoteMode(true));
        aroundTheEnd([&] { engine_->Pass(); });
        ASSERT_TRUE(PassUntilIdle(20));
        return;
      case Across::Exit:
        ASSERT_TRUE(engine_->LeaveVoteMode());
        aroundTheEnd([&] { ASSERT_TRUE(PassUntilIdle(3)); });
        break;
      case Across::Start: {
        // Killed in vote mode; the next start ends vote mode at every unit
        // before the engine takes over.
        ASSERT_TRUE(rig_.RestartCore(test::EngineRig::Stepped).Ok());
        engine_ = &rig_.Engine();
        engine_->Activate();
        aroundTheEnd([&] {
          CentralUnitMessage reply;
          const std::uint8_t end[] = {CU_CMD_SET_VOTE_MODE, 0x00};
          ASSERT_TRUE(ConverseWithCentralUnit(rig_.Core().Link(), 0, end, 2, reply, CU_REPLY_ACK));
        });
        break;
      }
    }
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    ASSERT_TRUE(PassUntilIdle(20));
  }
};

TEST_P(StaleAnswerTest, TheNextVoteCountsAnEarlierAnswerOnlyWhereTheLineSaysTheUnitHeardTheEnd) {
  const StaleAnswerCase& c = GetParam();
  StartSim();
  MakeEngine(Seats(3));
  FirstVote(c);
  EndAndTransfer(c);
  ASSERT_TRUE(engine_->SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine_->StartVoting());
  if (c.contact != Contact::OffAroundTheEnd) {
    // Still out of contact: a bad reading, never the old answer.
    engine_->Pass();
    EXPECT_EQ(Tally().YesCount, 0) << "the last vote's answer was counted while its unit was silent";
    EXPECT_EQ(rig_.SeatField(2, "VoteResultReadError").toInt(), 1);
    Contact1002(true);
  }
  engine_->Pass();
  engine_->Pass();
  ASSERT_TRUE(engine_->StopVoteTimer());
  const bool ended = PassUntilIdle(10);
  const bool doubted = Logged("unit 1002 at seat 2 may not have heard the end of vote mode");
  switch (c.outcome) {
    case Outcome::NotVoted:
    case Outcome::LastVotesYes: {
      ASSERT_TRUE(ended);
      EXPECT_FALSE(doubted);
      const VoteTally t = Tally();
      EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
      EXPECT_EQ(t.BadReadings, 0);
      const bool yes = c.outcome == Outcome::LastVotesYes;
      EXPECT_EQ(t.YesCount, yes ? 1 : 0) << "seat 2 did not end as the case says";
      EXPECT_EQ(t.NotVoted, yes ? 2 : 3);
      EXPECT_EQ(SeatResult(2).first, yes ? VOTE_RESULT_YES : VOTE_RESULT_NONE);
      return;
    }
    case Outcome::Settled: break;
  }
  // The vote waits for the operator: the old Yes is neither counted nor
  // taken for a reading, and the log names the unit and why.
  ASSERT_FALSE(ended) << "the vote ended on the answer of a unit that may have missed the end of vote mode";
  EXPECT_TRUE(doubted);
  EXPECT_EQ(Tally().YesCount, 0) << "the last vote's answer was counted";
  EXPECT_EQ(Tally().BadReadings, 1);
  EnterByHand(2, VOTE_RESULT_NONE);
  ASSERT_TRUE(PassUntilIdle(5));
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.VotesCast, 0) << "an answer of the last vote was counted";
  EXPECT_EQ(t.YesCount, 0);
}

// Every way across, with every press and every moment of the lost contact.
std::vector<StaleAnswerCase> StaleAnswerCases() {
  const std::pair<Across, const char*> acrosses[] = {
      {Across::Reset, "Reset"}, {Across::Cancel, "Cancel"}, {Across::Exit, "Exit"}, {Across::Start, "Start"}};
  const std::pair<Press, const char*> presses[] = {{Press::Read, "Read"}, {Press::NeverRead, "NeverRead"}};
  const std::pair<Contact, const char*> contacts[] = {{Contact::LostBefore, "LostBefore"},
                                                      {Contact::OffAroundTheEnd, "OffAroundTheEnd"},
                                                      {Contact::LostAfter, "LostAfter"}};
  std::vector<StaleAnswerCase> cases;
  for (const auto& [across, acrossName] : acrosses)
    for (const auto& [press, pressName] : presses)
      for (const auto& [contact, contactName] : contacts) {
        Outcome outcome = Outcome::Settled;
        if (contact == Contact::OffAroundTheEnd)
          outcome = across == Across::Start ? Outcome::NotVoted : Outcome::LastVotesYes;
        if (contact == Contact::LostAfter) outcome = Outcome::NotVoted;
        cases.push_back({std::string(acrossName) + pressName + contactName, across, press, contact, outcome});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleAnswerTest, ::testing::ValuesIn(StaleAnswerCases()),
                         [](const ::testing::TestParamInfo<StaleAnswerCase>& info) { return info.param.name; });

// After the vote's time a unit given vote mode (a dead unit back, its seat
// tried again) has had no time to vote: its "no vote" is a bad reading, asked
// at each visit and never the end of the vote; a cast it held stands.
struct LateVoteModeCase {
  const char* name;
  bool castBeforeSilence;  // the delegate voted before his unit fell silent
};

void PrintTo(const LateVoteModeCase& c, std::ostream* out) { *out << c.name; }

class LateVoteModeTest : public VoteEngineTest, public ::testing::WithParamInterface<LateVoteModeCase> {};

TEST_P(LateVoteModeTest, AUnitGivenVoteModeAfterTheTimeIsReadUntilItsDelegateVotes) {
  const LateVoteModeCase& c = GetParam();
  StartSim();
  MakeEngine(Seats(3));
  engine_->SetNoCastedVoteTreatment(NO_CAST_VOTE_ABSTAIN);
  if (!c.castBeforeSilence) {
    ASSERT_TRUE(rig_.Simulator().Script({"contact 1003 off"}));
  }
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 1"}));
  if (c.castBeforeSilence) {
    ASSERT_TRUE(rig_.Simulator().Script({"vote 1003 1", "contact 1003 off"}));
  }
  ASSERT_TRUE(engine_->StopVoteTimer());
  for (int i = 0; i < 4; ++i) engine_->Pass();
  ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  ASSERT_EQ(Tally().BadReadings, 1);
  // The unit is back; the operator tries its seat again.
  ASSERT_TRUE(rig_.Simulator().Script({"contact 1003 on"}));
  for (const auto& [field, value] : ReadAgainValues(false)) {
    ASSERT_TRUE(rig_.WriteSeatRow(3, {{field, value}}));
  }
  engine_->RequestSeatInformationRefresh();
  MarkFramesSeen();
  engine_->Pass();
  const auto modes = Frames(0x10);
  ASSERT_EQ(VoteModeUnits(modes), std::vector<std::uint32_t>{1003}) << "vote mode was not sent to the unit";
  // Vote mode alone: no end of vote mode goes to a unit's own address.
  EXPECT_EQ(modes.size(), 1u);
  if (c.castBeforeSilence) {
    ASSERT_TRUE(PassUntilIdle(3));
    EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
    EXPECT_EQ(SeatResult(3).first, 1);
    EXPECT_EQ(Tally().NoCount, 2);
    return;
  }
  // Read at each visit, and the vote waits for him.
  for (int i = 0; i < 3; ++i) engine_->Pass();
  std::size_t asked = 0;
  for (const auto& f : Frames(0x11)) asked += f.address == 1003u ? 1 : 0;
  EXPECT_EQ(asked, 4u);
  VoteTally t = Tally();
  EXPECT_EQ(engine_->GetVoteState(), VOTE_STATE_READING) << "the vote ended on a unit that could not have voted";
  EXPECT_EQ(t.BadReadings, 1);
  EXPECT_EQ(t.AbstainCount, 0) << "his no vote was counted";
  EXPECT_EQ(rig_.SeatField(3, "VoteResultReadError").toInt(), 1);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1003 2"}));
  ASSERT_TRUE(PassUntilIdle(3));
  t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(SeatResult(3).first, 2);
}

INSTANTIATE_TEST_SUITE_P(Units, LateVoteModeTest,
                         ::testing::Values(LateVoteModeCase{"DeadFromTheStart", false},
                                           LateVoteModeCase{"SilentAfterItsCast", true}),
                         [](const ::testing::TestParamInfo<LateVoteModeCase>& info) {
                           return std::string(info.param.name);
                         });

// A unit the passes reached during the vote's time (from Vote to the
// timer's end) that answered none of those exchanges, one or more, had no
// contact the engine knows of while its delegate could vote: after the time
// it is read as one given vote mode then, its "no vote" a bad reading, read
// at every visit, until its delegate votes or the operator enters the seat.
// A reading answered in time, or a unit the passes did not reach in time
// (the transfer's rounds before Vote do not count), is read as any unit.
struct SilentThroughTheTimeCase {
  const char* name;
  bool repeatedTransfer;       // Start's transfer, its rounds going on until Vote
  int silentRoundsBeforeVote;  // transfer rounds after the unit fell silent
  int answeredPassesInTime;    // reading passes with time left, the unit in contact
  int silentPassesInTime;      // ... and then without contact
  int pressAfterPasses;        // final passes after the unit is back before its delegate presses; -1 never
  bool awaited;                // the unit counts as one without contact through the time
};

void PrintTo(const SilentThroughTheTimeCase& c, std::ostream* out) { *out << c.name; }

const SilentThroughTheTimeCase kSilentThroughTheTimeCases[] = {
    // Silent through the time: the vote waits for his press.
    {"SilentReadingsPressAtOnce", false, 0, 0, 2, 0, true},
    {"SilentReadingsPressAfterOnePass", false, 0, 0, 2, 1, true},
    {"SilentReadingsPressAfterThreePasses", false, 0, 0, 3, 3, true},
    {"SilentReadingsNeverPress", false, 0, 0, 2, -1, true},
    {"OneReadingInTimeUnanswered", false, 0, 0, 1, 1, true},
    {"SilentTransferRoundAndReading", true, 1, 0, 1, -1, true},
    // Controls: read as any unit.
    {"SilentTransferRoundsNoReadingInTime", true, 2, 0, 0, -1, false},
    {"AnsweredInTimeThenSilent", false, 0, 1, 2, -1, false},
    {"NotReachedInTime", false, 0, 0, 0, -1, false},
};

class SilentThroughTheTimeTest : public VoteEngineTest,
                                 public ::testing::WithParamInterface<SilentThroughTheTimeCase> {};

TEST_P(SilentThroughTheTimeTest, ADelegateWhoseUnitHadNoContactIsAskedForNotCountedAsNotVoted) {
  const SilentThroughTheTimeCase& c = GetParam();
  StartSim();
  MakeEngine(Seats(3));
  // Three seats: each pass reads each seat once, each transfer round takes
  // three passes.
  ASSERT_TRUE(engine_->EnterVoteMode(!c.repeatedTransfer));
  if (c.repeatedTransfer) {
    for (int i = 0; i < 3; ++i) engine_->Pass();
    ASSERT_TRUE(rig_.Simulator().Script({"contact 1003 off"}));
    for (int i = 0; i < 3 * c.silentRoundsBeforeVote; ++i) engine_->Pass();
  } else {
    ASSERT_TRUE(PassUntilIdle(200));
  }
  ASSERT_TRUE(engine_->SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine_->StartVoting());
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "vote 1002 1"}));
  for (int i = 0; i < c.answeredPassesInTime; ++i) engine_->Pass();
  if (!c.repeatedTransfer) {
    ASSERT_TRUE(rig_.Simulator().Script({"contact 1003 off"}));
  }
  for (int i = 0; i < c.silentPassesInTime; ++i) engine_->Pass();
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(rig_.Simulator().Script({"contact 1003 on"}));
  if (!c.awaited) {
    // Read as now: his unit's "no vote" is final, and the vote ends by itself.
    ASSERT_TRUE(PassUntilIdle(6));
    EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
    EXPECT_EQ(Tally().BadReadings, 0);
    EXPECT_EQ(SeatResult(3).first, 0);
    return;
  }
  const int waits = c.pressAfterPasses < 0 ? 4 : c.pressAfterPasses;
  for (int i = 0; i < waits; ++i) {
    MarkFramesSeen();
    engine_->Pass();
    std::size_t asked = 0;
    for (const auto& f : Frames(0x11)) asked += f.address == 1003u ? 1 : 0;
    EXPECT_EQ(asked, 1u) << "the seat was not read at its visit " << i;
    ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING)
        << "the vote ended on the \"no vote\" of a unit that had no contact through the time";
    EXPECT_EQ(Tally().BadReadings, 1);
    EXPECT_EQ(Tally().NotVoted, 0);
  }
  if (c.pressAfterPasses < 0) {
    // Never: the operator enters the seat by hand, and the vote ends.
    EnterByHand(3, 2);
    ASSERT_TRUE(PassUntilIdle(4));
  } else {
    ASSERT_TRUE(rig_.Simulator().Script({"vote 1003 2"}));
    ASSERT_TRUE(PassUntilIdle(4));
  }
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.NotVoted, 0);
  EXPECT_EQ(SeatResult(3).first, 2);
}

INSTANTIATE_TEST_SUITE_P(Units, SilentThroughTheTimeTest, ::testing::ValuesIn(kSilentThroughTheTimeCases),
                         [](const ::testing::TestParamInfo<SilentThroughTheTimeCase>& info) {
                           return std::string(info.param.name);
                         });

// A unit that takes vote mode, loses contact before Vote and is back at the
// central unit's timer-off, in a hall of 48, with a vote time of 4 or 8
// seconds and with or without another unit dead (whose every visit costs a
// second, so the passes reach the silent unit fewer times in the time). The
// vote's time runs on the line's own time, the clock stepped by each pass's
// exchanges: a reply that came costs 30 ms, one that did not the console's
// second. The delegate presses a second after his unit's first reading once
// it is back: his press counts, never his unit's "no vote" of that reading.
struct SilentUntilTheTimerOffCase {
  const char* name;
  int seconds;
  bool deadUnit;
};

void PrintTo(const SilentUntilTheTimerOffCase& c, std::ostream* out) { *out << c.name; }

class SilentUntilTheTimerOffTest : public VoteEngineTest,
                                   public ::testing::WithParamInterface<SilentUntilTheTimerOffCase> {
 protected:
  // One pass, the vote's clock stepped by its line time; the line time in ms.
  int TimedPass() {
    const std::size_t from = rig_.Frames().size();
    engine_->Pass();
    const std::vector<test::LoggedFrame> log = rig_.Frames();
    int ms = 0;
    for (std::size_t i = from; i < log.size(); ++i) {
      if (!log[i].In()) continue;
      const bool answered = i + 1 < log.size() && log[i + 1].direction == "out";
      ms += answered ? 30 : 1000;
    }
    lineMs_ += ms;
    for (; ticked_ + 100 <= lineMs_; ticked_ += 100) engine_->TimerTick();
    return ms;
  }
  int lineMs_ = 0, ticked_ = 0;
};

TEST_P(SilentUntilTheTimerOffTest, ThePressAfterTheUnitIsBackCounts) {
  const SilentUntilTheTimerOffCase& c = GetParam();
  constexpr int kHall = 48, kSilentSeat = 40, kDeadSeat = 10;
  StartSim({"--units", "1001-" + std::to_string(1000 + kHall)});
  MakeEngine(Seats(kHall));
  const std::string silent = std::to_string(1000 + kSilentSeat), dead = std::to_string(1000 + kDeadSeat);
  if (c.deadUnit) {
    ASSERT_TRUE(rig_.Simulator().Script({"contact " + dead + " off"}));
  }
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  ASSERT_TRUE(PassUntilIdleWithin(30s));
  ASSERT_TRUE(rig_.Simulator().Script({"contact " + silent + " off"}));
  ASSERT_TRUE(engine_->SetDelegateVoteTime(c.seconds, false));
  ASSERT_TRUE(engine_->StartVoting());
  int passes = 0;
  while (Tally().SecondsLeft > 0 && passes++ < 200) TimedPass();
  ASSERT_EQ(Tally().SecondsLeft, 0);
  // Back as the next pass switches the central unit's timer off.
  ASSERT_TRUE(rig_.Simulator().Script({"contact " + silent + " on"}));
  ASSERT_TRUE(engine_->StopVoteTimer());
  // Its first reading after the time, then a second of the line's time.
  MarkFramesSeen();
  for (int i = 0; i < 40 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) {
    TimedPass();
    const auto reads = Frames(CU_CMD_READ_VOTE);
    if (std::any_of(reads.begin(), reads.end(), [&](const SimFrameIn& f) { return f.address == 1000u + kSilentSeat; }))
      break;
  }
  int sinceRead = 0;
  while (sinceRead < 1000 && engine_->GetVoteState() != VOTE_STATE_IDLE) sinceRead += TimedPass();
  ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING)
      << "the vote ended on the \"no vote\" of a unit back only at the timer's end";
  EXPECT_EQ(rig_.SeatField(kSilentSeat, "VoteResultReadError").toInt(), 1)
      << "his unit's \"no vote\" was taken for his answer";
  ASSERT_TRUE(rig_.Simulator().Script({"vote " + silent + " 3"}));
  for (int i = 0; i < 30; ++i) engine_->Pass();
  // The dead unit's seat is the operator's: no result.
  if (c.deadUnit) EnterByHand(kDeadSeat, VOTE_RESULT_NONE);
  ASSERT_TRUE(PassUntilIdle(40)) << "bad readings " << Tally().BadReadings;
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(SeatResult(kSilentSeat).first, VOTE_RESULT_YES) << "the delegate's press was not counted";
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_TRUE(
      Logged("unit " + silent + " at seat " + std::to_string(kSilentSeat) + " had no contact through the vote's time"));
}

INSTANTIATE_TEST_SUITE_P(Halls, SilentUntilTheTimerOffTest,
                         ::testing::Values(SilentUntilTheTimerOffCase{"FourSecondsADeadUnit", 4, true},
                                           SilentUntilTheTimerOffCase{"FourSeconds", 4, false},
                                           SilentUntilTheTimerOffCase{"EightSecondsADeadUnit", 8, true},
                                           SilentUntilTheTimerOffCase{"EightSeconds", 8, false}),
                         [](const ::testing::TestParamInfo<SilentUntilTheTimerOffCase>& info) {
                           return std::string(info.param.name);
                         });

// Whether the reply to each frame the simulator received reached the
// console before its next frame: a whole reply naming the unit asked (or the
// central unit), or one spoiled so that the console's receiver still takes
// it for a frame (the start byte and a length that ends it, or a length it
// refuses). A late reply to another unit's request, or one whose start byte
// was spoiled, is lost to the console.
std::vector<bool> RepliesHeard(const std::vector<test::LoggedFrame>& log) {
  std::vector<bool> heard(log.size(), false);
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (!log[i].In()) continue;
    for (std::size_t j = i + 1; j < log.size() && !log[j].In(); ++j) {
      const std::vector<int>& b = log[j].bytes;
      if (log[j].direction != "out" || b.size() < 7 || b[0] != 0x01) continue;
      if (b[1] < 7 || b[1] > 38) {
        heard[i] = true;
        continue;
      }
      if (b[1] != static_cast<int>(b.size())) continue;
      int sum = 1;
      for (int byte : b) sum += byte;
      const bool whole = (sum & 0xFF) == 0;
      if (!whole || log[j].Address() == 0 || log[j].Address() == log[i].Address()) heard[i] = true;
    }
  }
  return heard;
}

// The guard of the rules above: a large hall on a line that loses some
// replies, every unit in contact, with a time that lets the passes reach each
// seat once or twice. A spoiled reply is contact. The questions the vote asks
// the operator are only those the line's losses explain: a non-voter whose
// every exchange in the time lost its reply, a unit whose first exchange
// after the end of vote mode lost its reply and that gave a cast (it may
// have missed that end), and a seat whose every reading after the time (the
// final sweep's and its one more) lost its reply. Settled by hand, the vote
// ends with every press.
class LossyHallTest : public VoteEngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(LossyHallTest, ALossyLineInALargeHallIsNoLostContact) {
  constexpr int kHall = 100;
  StartSim({"--units", "1001-" + std::to_string(1000 + kHall), "--fault-rate", "0.05", "--seed",
            std::to_string(GetParam())});
  MakeEngine(Seats(kHall));
  std::set<int> voters;
  std::vector<std::string> presses;
  for (int seat = 1; seat <= kHall; seat += 3) {
    voters.insert(seat);
    presses.push_back("vote " + std::to_string(1000 + seat) + " 3");
  }
  // Each lost reply costs the transfer a second.
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  ASSERT_TRUE(PassUntilIdleWithin(60s));
  ASSERT_TRUE(engine_->SetDelegateVoteTime(30, false));
  const std::size_t voteBegins = rig_.Frames().size();
  ASSERT_TRUE(engine_->StartVoting());
  ASSERT_TRUE(rig_.Simulator().Script(presses));
  // Five seats a pass: thirty passes reach each seat once or twice.
  for (int i = 0; i < 30; ++i) engine_->Pass();
  const std::size_t timeEnds = rig_.Frames().size();
  ASSERT_TRUE(engine_->StopVoteTimer());
  for (int i = 0; i < 60 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();

  const std::vector<test::LoggedFrame> log = rig_.Frames();
  const std::vector<bool> heard = RepliesHeard(log);
  std::size_t lastEnd = 0;
  for (std::size_t i = 0; i < voteBegins; ++i)
    if (log[i].In() && log[i].Address() == 0 && log[i].Payload() == std::vector<int>{0x10, 0}) lastEnd = i;
  int questions = 0;
  for (int seat = 1; seat <= kHall; ++seat) {
    const auto unit = static_cast<std::uint32_t>(1000 + seat);
    bool reachedInTime = false, answeredInTime = false, firstAfterTheEndLost = false, firstSeen = false;
    bool answeredAfterTheTime = false;
    for (std::size_t i = lastEnd + 1; i < log.size(); ++i) {
      if (!log[i].In() || log[i].Address() != unit) continue;
      if (!firstSeen) firstAfterTheEndLost = !heard[i];
      firstSeen = true;
      if (i >= voteBegins && i < timeEnds) {
        reachedInTime = true;
        answeredInTime = answeredInTime || heard[i];
      }
      if (i >= timeEnds) answeredAfterTheTime = answeredAfterTheTime || heard[i];
    }
    const std::string named = "unit " + std::to_string(unit) + " at seat " + std::to_string(seat);
    const bool silent = Logged(named + " had no contact through the vote's time");
    const bool doubted = Logged(named + " may not have heard the end of vote mode");
    EXPECT_TRUE(!silent || (reachedInTime && !answeredInTime))
        << named << " was taken for silent through the time, which the line's losses do not explain";
    EXPECT_TRUE(!doubted || firstAfterTheEndLost)
        << named << " was taken to have missed the end, which its exchanges do not say";
    // A question left to the operator: a non-voter silent through the time
    // (a voter's cast, read after it, stands), a cast that may be an earlier
    // vote's, or a seat the line left unread after the time.
    if (rig_.SeatField(seat, "VoteResultReadError").toInt() != 1) continue;
    ++questions;
    EXPECT_TRUE((silent && voters.count(seat) == 0) || (doubted && voters.count(seat) != 0) || !answeredAfterTheTime)
        << named << " is a bad reading the line's losses do not explain";
  }
  // The operator settles what the vote asks him, as the delegates say.
  EXPECT_EQ(Tally().BadReadings, questions);
  std::printf("seed %d: %d questions\n", GetParam(), questions);
  for (int seat = 1; seat <= kHall; ++seat)
    if (rig_.SeatField(seat, "VoteResultReadError").toInt() == 1)
      EnterByHand(seat, voters.count(seat) != 0 ? VOTE_RESULT_YES : VOTE_RESULT_NONE);
  ASSERT_TRUE(PassUntilIdle(60)) << "the vote did not end; bad readings " << Tally().BadReadings;
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.YesCount, static_cast<int>(presses.size()));
  EXPECT_EQ(t.NotVoted, kHall - static_cast<int>(presses.size()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LossyHallTest, ::testing::Values(11, 44, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

// A delegate whose silent unit the final sweep asked once more, who leaves
// and comes back before the vote's end, is read again as any delegate back.
TEST_F(VoteEngineTest, ADelegateBackAfterTheSweepAskedHimIsReadAgain) {
  StartSim();
  MakeEngine(Seats(3));
  StartVote(30);
  ASSERT_TRUE(rig_.Simulator().Script({"vote 1001 3", "answer-votes 1002 off", "answer-votes 1003 off"}));
  ASSERT_TRUE(engine_->StopVoteTimer());
  for (int i = 0; i < 3; ++i) engine_->Pass();  // the sweep and its one more ask
  ASSERT_EQ(Tally().BadReadings, 2);
  SetPresent(3, false);
  engine_->Pass();
  ASSERT_EQ(SeatResult(3).first, VOTE_RESULT_ABSENT);
  ASSERT_EQ(engine_->GetVoteState(), VOTE_STATE_READING);
  ASSERT_TRUE(rig_.Simulator().Script({"answer-votes 1003 on", "vote 1003 1"}));
  SetPresent(3, true);
  MarkFramesSeen();
  engine_->Pass();
  std::size_t asked = 0;
  for (const auto& f : Frames(0x11)) asked += f.address == 1003u ? 1 : 0;
  EXPECT_EQ(asked, 1u) << "the delegate back was not read";
  EXPECT_EQ(SeatResult(3).first, 1);
  EnterByHand(2, 2);
  ASSERT_TRUE(PassUntilIdle(5));
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.YesCount, 1);
  EXPECT_EQ(t.NoCount, 1);
  EXPECT_EQ(t.AbstainCount, 1);
}

TEST_F(VoteEngineTest, LeavingVoteModeSendsZeroToEveryUnit) {
  StartSim();
  MakeEngine(Seats(1));
  ASSERT_TRUE(engine_->LeaveVoteMode());
  ASSERT_TRUE(PassUntilIdle(3));
  const auto frames = Frames(0x10);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].address, 0u);
  EXPECT_EQ(frames[0].payload, (std::vector<int>{0x10, 0}));
}

TEST_F(VoteEngineTest, TheTimeLeftNoticeIsCoalesced) {
  StartSim();
  MakeEngine(Seats(1));
  StartVote(5);
  // Thirty ticks without the main thread draining: three seconds pass, one
  // notice waits.
  for (int i = 0; i < 30; ++i) engine_->TimerTick();
  EXPECT_EQ(Tally().SecondsLeft, 2);
  // Delivered by the queue's thread, which on a busy machine may take a while
  // to come round; once one notice is in, no second one follows.
  const auto noticesReach = [this](int count) {
    WaitProcessingEvents([&] { return host_.CountPrefix("VoteTimeLeft") >= count; }, nullptr, 10s);
    Process();
  };
  noticesReach(1);
  EXPECT_EQ(host_.CountPrefix("VoteTimeLeft"), 1);
  for (int i = 0; i < 10; ++i) engine_->TimerTick();
  noticesReach(2);
  EXPECT_EQ(host_.CountPrefix("VoteTimeLeft"), 2);
  // A full queue neither blocks the tick nor stops the clock.
  while (rig_.Calls().QueueUICall(0, 0, nullptr, nullptr)) {
  }
  for (int i = 0; i < 20; ++i) engine_->TimerTick();
  EXPECT_EQ(Tally().SecondsLeft, 0);
}

}  // namespace
}  // namespace vandrel
