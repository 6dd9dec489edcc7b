// The operator's writes to the seat table while the engine reads units that
// do not answer: the vote's passes go on over eight units without contact,
// each of whose exchanges waits for its time-out, while a second connection
// writes a field of the seat rows every 30 ms (as the battery reader does) and
// the operator tries each bad reading again and then enters it by hand. No
// write waits more than 250 ms for the table's write lock, and each is in the
// row when the vote ends.
//
// The engine's thread runs over the simulated central unit on the port in
// memory. The link's clock is stepped: an exchange with a unit without
// contact times out once it has waited a set real time, longer than any wait
// allowed to a write, so a pass that held the write lock across it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/EngineNames.h"
#include "engine/VoteMachine.h"
#include "engine/VoteResultTexts.h"
#include "engine/VoteSeatStep.h"
#include "engine/confcont.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"
#include "tests/support/engine/SteppedClock.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::voteoperatorwrites {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
// Fields of a seat's row and the values a write gives them.
using SeatValues = std::vector<std::pair<const char*, QVariant>>;

constexpr int kSeatCount = 10;
constexpr int kFirstDeadSeat = 3;  // seats 3 to 10: units 1003 to 1010, without contact
// What an exchange with a unit without contact costs in real time.
constexpr auto kDeadExchange = 300ms;
// The longest wait allowed to a write of the operator's windows.
constexpr auto kLongestWait = 250ms;
constexpr std::uint8_t kNo = 1, kYes = 3;

bool Dead(std::uint32_t unit) { return unit >= 1000 + kFirstDeadSeat && unit <= 1000 + kSeatCount; }

// Lets an exchange with a unit without contact time out once it has waited
// kDeadExchange: the last frame on the line is a request to such a unit and
// nothing has followed it for that long, so the link waits for its answer.
class DeadUnitTimeOuts {
 public:
  DeadUnitTimeOuts(test::InMemoryCentralUnit& cu, test::SteppedClock& clock)
      : cu_(cu), clock_(clock), thread_([this] { Run(); }) {}
  ~DeadUnitTimeOuts() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::size_t seen = 0, timedOut = 0;  // frames on the line: now, and at the last time-out
    auto since = Steady::now();
    while (!stop_.load()) {
      std::this_thread::sleep_for(2ms);
      const std::size_t count = cu_.FrameCount();
      if (count != seen) {
        seen = count;
        since = Steady::now();
        continue;
      }
      if (count == 0 || count == timedOut || Steady::now() - since < kDeadExchange) continue;
      const test::LineFrame last = cu_.Frames().back();
      if (!last.toCentralUnit || !Dead(last.Address())) continue;
      // Any read from now on is the waiting exchange's own.
      clock_.ForgetReads();
      if (!clock_.AdvanceOnceReadUntil(std::chrono::milliseconds(CU_REPLY_TIMEOUT_MS), stop_) ||
          !clock_.AwaitReadOfNow(stop_))
        return;
      timedOut = count;
    }
  }

  test::InMemoryCentralUnit& cu_;
  test::SteppedClock& clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A connection of the operator's side to the seat table that waits for
// another's write lock at most kLongestWait: a write that would wait longer
// is refused ("database is locked"). Its own commits do not wait for the
// disk, so that what the test sees is the engine's hold on the lock, not how
// busy the machine's disk is.
class WriterSeats {
 public:
  WriterSeats(const std::filesystem::path& dataRoot, const char* name)
      : session_(name, kLongestWait), seats_(session_) {
    seats_.SetDatabaseName(dataRoot);
    seats_.SetTableName(kSeatInformationFile);
    seats_.Open();
    TableConnection& connection = session_.Acquire(seats_.FilePath());
    connection.SetWaitForDisk(false);
    session_.Release(connection);
  }
  // Writes the seat's fields; the refusal's text, or empty.
  std::string Write(int seat, const SeatValues& values) {
    try {
      if (!seats_.Locate("SeatNumber", QVariant(seat))) return "no seat " + std::to_string(seat);
      seats_.Edit();
      for (const auto& [name, value] : values) seats_.SetFieldValue(name, value);
      seats_.Post();
      return {};
    } catch (const DatabaseError& e) {
      seats_.Cancel();
      return "seat " + std::to_string(seat) + ": " + e.what();
    }
  }

 private:
  TableSession session_;
  Table seats_;
};

// The battery reader's writes: every 30 ms the next seat's DUBatteryLevel, a
// field the engine never writes, through a connection of its own.
class BatteryWrites {
 public:
  explicit BatteryWrites(const std::filesystem::path& dataRoot) : dataRoot_(dataRoot), thread_([this] { Run(); }) {}
  ~BatteryWrites() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After Stop: the writes made, those refused, and each seat's last level
  // written.
  int count = 0;
  std::vector<std::string> refused;
  std::map<int, int> lastLevel;

 private:
  void Run() {
    WriterSeats seats(dataRoot_, "Battery");
    for (int n = 1; !stop_.load(); ++n) {
      const int seat = 1 + n % kSeatCount;
      const std::string refusal = seats.Write(seat, {{"DUBatteryLevel", n}});
      ++count;
      if (refusal.empty())
        lastLevel[seat] = n;
      else
        refused.push_back(refusal);
      std::this_thread::sleep_for(30ms);
    }
  }

  std::filesystem::path dataRoot_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class VoteOperatorWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<test::VoterSeat> seats;
    for (int seat = 1; seat <= kSeatCount; ++seat) seats.push_back({seat, 1000 + seat, 1, 1, 1.0});
    cu_.Attach(rig_.Port());
    rig_.Setup().linkClock = &clock_;
    rig_.AddVoters(seats);
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Running);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    rig_.Host().status.SetVoteModeActive(true);
    engine_->Activate();
    operatorSeats_.emplace(rig_.DataRoot(), "Operator");
  }
  void TearDown() override { rig_.Stop(); }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = 30s) {
    return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
  }
  // A write of the operator's window, the engine told of it as the window
  // tells it.
  void OperatorWrites(int seat, const SeatValues& values) {
    const std::string refusal = operatorSeats_->Write(seat, values);
    if (!refusal.empty()) operatorRefused_.push_back(refusal);
    engine_->RequestSeatInformationRefresh();
  }
  // Try again as the voting tab writes it, for a unit out of vote mode.
  void TryAgain(int seat) { OperatorWrites(seat, ReadAgainValues(false)); }
  void EnterByHand(int seat, int result) {
    OperatorWrites(seat, {{"VoteResult", result},
                          {"VoteResultString", GetVoteResultText(result, false)},
                          {"VoteResultUpdated", 1},
                          {"VoteResultManuallyEntered", 1}});
  }
  int Field(int seat, const char* name) { return rig_.SeatField(seat, name).toInt(); }

  // The central unit and the clock go after the rig: the link uses them until the rig stops.
  test::InMemoryCentralUnit cu_{{1001, 1002}};
  test::SteppedClock clock_;
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
  std::optional<WriterSeats> operatorSeats_;
  std::vector<std::string> operatorRefused_;
};

TEST_F(VoteOperatorWritesTest, WritesBesideReadingsOfUnitsWithoutContactNeitherWaitNorGetLost) {
  DeadUnitTimeOuts timeOuts(cu_, clock_);
  BatteryWrites battery(rig_.DataRoot());
  ASSERT_TRUE(engine_->SetDelegateVoteTime(600, false));
  ASSERT_TRUE(engine_->StartVoting());
  ASSERT_TRUE(WaitFor([&] { return Tally().BadReadings == kSeatCount - kFirstDeadSeat + 1; }))
      << Tally().BadReadings << " bad readings";
  // The two units with contact took vote mode at their first reading.
  cu_.CastVote(1001, kYes);
  cu_.CastVote(1002, kNo);

  // Try again on each bad reading: its unit is sent vote mode again at its
  // next visit, and does not answer again.
  for (int seat = kFirstDeadSeat; seat <= kSeatCount; ++seat) TryAgain(seat);
  const auto allTriedAgain = [&] {
    for (int seat = kFirstDeadSeat; seat <= kSeatCount; ++seat)
      if (Field(seat, "VotingSendVoteMode") != 0 || Field(seat, "VoteResultReadError") != 1) return false;
    return true;
  };
  ASSERT_TRUE(WaitFor(allTriedAgain)) << "the units tried again were not all asked";

  // The operator settles them by hand and ends the vote.
  for (int seat = kFirstDeadSeat; seat <= kSeatCount; ++seat) EnterByHand(seat, seat % 2 ? kYes : kNo);
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(WaitFor([&] { return engine_->GetVoteState() == VOTE_STATE_IDLE; })) << "the vote did not end";
  battery.Stop();

  EXPECT_EQ(battery.refused, std::vector<std::string>{}) << "of " << battery.count << " battery writes";
  EXPECT_EQ(operatorRefused_, std::vector<std::string>{}) << "the operator's writes";
  EXPECT_GE(battery.count, 20);
  for (const auto& [seat, level] : battery.lastLevel) EXPECT_EQ(Field(seat, "DUBatteryLevel"), level) << seat;
  for (int seat = kFirstDeadSeat; seat <= kSeatCount; ++seat) {
    EXPECT_EQ(Field(seat, "VoteResult"), seat % 2 ? kYes : kNo) << seat;
    EXPECT_EQ(Field(seat, "VoteResultManuallyEntered"), 1) << seat;
  }
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.BadReadings, 0);
  EXPECT_EQ(t.YesCount, 5);  // 1001 and the odd seats 3 to 9
  EXPECT_EQ(t.NoCount, 5);   // 1002 and the even seats 4 to 10
}

// The operator writes a seat's row while the pass asks that seat's unit, the
// unit's answer held back until the write is committed. A hand entry, Try
// again and a presence change keep the operator's write, and the seat's next
// visit decides it from there; a write of a field the pass does not decide
// on lets the reading in.
struct WriteWhileAskedCase {
  const char* name;
  bool spoiledFirst;  // the seat's first reading spoiled: a bad reading for the operator to settle
  SeatValues written;
  int resultAfterPass;   // the seat's VoteResult once the pass is through
  int resultAfterVisit;  // ... and after its next visit
  bool voteModeAgain;    // that visit sends vote mode to the unit first
};

const WriteWhileAskedCase kWriteWhileAskedCases[] = {
    {"HandEntry",
     true,
     {{"VoteResult", VOTE_RESULT_ABSTAIN}, {"VoteResultUpdated", 1}, {"VoteResultManuallyEntered", 1}},
     VOTE_RESULT_ABSTAIN,
     VOTE_RESULT_ABSTAIN,
     false},
    {"TryAgain",
     true,
     {{"VoteResult", VOTE_RESULT_NONE},
      {"VoteResultReadError", 0},
      {"VoteResultUpdated", 1},
      {"VoteResultManuallyEntered", 0},
      {"VotingSendVoteMode", 1}},
     VOTE_RESULT_NONE,
     VOTE_RESULT_NO,
     true},
    {"DelegateLeaves", false, {{"IsPresent", 0}}, VOTE_RESULT_YES, VOTE_RESULT_ABSENT, false},
    {"BatteryLevel", false, {{"DUBatteryLevel", 42}}, VOTE_RESULT_NO, VOTE_RESULT_NO, false},
};

void PrintTo(const WriteWhileAskedCase& c, std::ostream* out) { *out << c.name; }

// The engine stepped pass by pass over five units that answer.
class VoteStepsFixture : public ::testing::Test {
 protected:
  static constexpr int kSeat = 3;
  static constexpr std::uint32_t kUnit = 1003;

  void SetUp() override {
    std::vector<test::VoterSeat> seats;
    for (int seat = 1; seat <= 5; ++seat) seats.push_back({seat, 1000 + seat, 1, 1, 1.0});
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
  // The frames to the unit with this code that one pass sent.
  std::vector<std::uint32_t> Pass(std::uint8_t code) {
    const std::size_t from = cu_.FrameCount();
    engine_->Pass();
    return SentSince(from, code);
  }
  std::vector<std::uint32_t> SentSince(std::size_t from, std::uint8_t code) {
    const std::vector<test::LineFrame> frames = cu_.Frames();
    std::vector<std::uint32_t> to;
    for (std::size_t i = from; i < frames.size(); ++i)
      if (frames[i].toCentralUnit && frames[i].Code() == code) to.push_back(frames[i].Address());
    return to;
  }
  int Field(const char* name) { return rig_.SeatField(kSeat, name).toInt(); }
  VoteTally Tally() {
    VoteTally t;
    engine_->GetVoteTally(t);
    return t;
  }

  test::InMemoryCentralUnit cu_{{1001, 1002, 1003, 1004, 1005}};
  test::SteppedClock clock_;
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
};

class VoteWriteWhileAskedTest : public VoteStepsFixture, public ::testing::WithParamInterface<WriteWhileAskedCase> {};

TEST_P(VoteWriteWhileAskedTest, TheOperatorsWriteStandsAndTheNextVisitDecides) {
  const WriteWhileAskedCase& c = GetParam();
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  for (int i = 0; i < 20 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
  ASSERT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
  ASSERT_TRUE(engine_->StartVoting());
  cu_.CastVote(kUnit, kYes);
  engine_->Pass();  // seats 1 to 5
  if (c.spoiledFirst) {
    // As a reading whose unit fell out of vote mode leaves the row.
    ASSERT_TRUE(rig_.WriteSeatRow(
        kSeat, {{"VoteResult", VOTE_RESULT_NONE}, {"VoteResultReadError", 1}, {"VotingUnitIsInVoteMode", 0}}));
    engine_->RequestSeatInformationRefresh();
  }

  // The delegate changes his vote; the operator's write comes while his unit
  // is asked for it.
  cu_.CastVote(kUnit, kNo);
  cu_.HoldNextReply(CU_CMD_READ_VOTE, kUnit);
  std::string refusal = "the unit was not asked";
  std::thread window([&] {
    for (int i = 0; i < 5000 && cu_.HeldReplies() == 0; ++i) std::this_thread::sleep_for(1ms);
    if (cu_.HeldReplies() != 0) {
      try {
        refusal = WriterSeats(rig_.DataRoot(), "Operator").Write(kSeat, c.written);
      } catch (const DatabaseError& e) {
        refusal = e.what();
      }
      engine_->RequestSeatInformationRefresh();
    }
    cu_.ReleaseHeldReplies();
  });
  engine_->Pass();
  window.join();
  EXPECT_EQ(refusal, "");
  for (const auto& [name, value] : c.written)
    EXPECT_EQ(rig_.SeatField(kSeat, name).toString().toStdString(), value.toString().toStdString()) << name;
  EXPECT_EQ(Field("VoteResult"), c.resultAfterPass);

  // The seat's next visit.
  const std::vector<std::uint32_t> voteMode = Pass(CU_CMD_SET_VOTE_MODE);
  EXPECT_EQ(std::count(voteMode.begin(), voteMode.end(), kUnit), c.voteModeAgain ? 1 : 0);
  EXPECT_EQ(Field("VoteResult"), c.resultAfterVisit);
  EXPECT_EQ(Field("VotingSendVoteMode"), 0);
  EXPECT_EQ(Tally().BadReadings, 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, VoteWriteWhileAskedTest, ::testing::ValuesIn(kWriteWhileAskedCases),
                         [](const ::testing::TestParamInfo<WriteWhileAskedCase>& info) { return info.param.name; });

// A final-sweep pass whose writes the seat table refuses: another connection
// holds the table's write lock for longer than the engine waits, the disk
// refuses the pass's commit, or it refuses the journal of a row's write. The
// answers the pass took are lost with its writes, so every seat it asked is
// due again; until the engine has read its rows again from the disk it
// neither decides nor counts on them.
class VoteSweepWriteRefusedTest : public VoteStepsFixture {
 protected:
  // Vote mode taken, the readings begun and read once: the unit at kSeat
  // holds Yes, the other units have not voted.
  void ReadOnce() {
    ASSERT_TRUE(engine_->EnterVoteMode(true));
    for (int i = 0; i < 20 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
    ASSERT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
    ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
    ASSERT_TRUE(engine_->StartVoting());
    cu_.CastVote(kUnit, kYes);
    engine_->Pass();
    ASSERT_EQ(Field("VoteResult"), kYes);
  }
  // One pass that must fail: the failure's text, and the units asked.
  std::string RefusedPass(std::vector<std::uint32_t>& asked) {
    const std::size_t from = cu_.FrameCount();
    std::string refusal = "the pass was not refused";
    try {
      engine_->Pass();
    } catch (const DatabaseError& e) {
      refusal = e.what();
    }
    asked = SentSince(from, CU_CMD_READ_VOTE);
    return refusal;
  }
  // Passes until the vote ends (at most six): the units asked for their
  // votes, in unit order.
  std::vector<std::uint32_t> PassesToTheEnd() {
    std::vector<std::uint32_t> asked;
    for (int i = 0; i < 6 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) {
      const std::vector<std::uint32_t> to = Pass(CU_CMD_READ_VOTE);
      asked.insert(asked.end(), to.begin(), to.end());
    }
    std::sort(asked.begin(), asked.end());
    return asked;
  }
  // Every unit, each once: the final sweep's pass.
  const std::vector<std::uint32_t> kEveryUnit{1001, 1002, 1003, 1004, 1005};
  // The counts of a tally, and those the seat table's rows give.
  static std::string Counts(const VoteTally& t) {
    return "yes " + std::to_string(t.YesCount) + ", no " + std::to_string(t.NoCount) + ", not voted " +
           std::to_string(t.NotVoted) + ", bad " + std::to_string(t.BadReadings) + ", done " +
           std::to_string(t.ReadingsDone);
  }
  std::string CountsOnTheDisk() {
    VoteTally t;
    for (int seat = 1; seat <= 5; ++seat) {
      if (rig_.SeatField(seat, "VoteResultReadError").toInt() == 1 &&
          rig_.SeatField(seat, "VoteResultManuallyEntered").toInt() == 0) {
        ++t.BadReadings;
        continue;
      }
      ++t.ReadingsDone;
      switch (rig_.SeatField(seat, "VoteResult").toInt()) {
        case VOTE_RESULT_YES: ++t.YesCount; break;
        case VOTE_RESULT_NO: ++t.NoCount; break;
        case VOTE_RESULT_NONE: ++t.NotVoted; break;
        default: break;
      }
    }
    return Counts(t);
  }
};

TEST_F(VoteSweepWriteRefusedTest, ASpoiledReadingAskedAgainWhileTheTableIsLockedIsAskedOnceMore) {
  ASSERT_NO_FATAL_FAILURE(ReadOnce());
  // As a reading whose unit fell out of vote mode leaves the row.
  ASSERT_TRUE(rig_.WriteSeatRow(
      kSeat, {{"VoteResult", VOTE_RESULT_NONE}, {"VoteResultReadError", 1}, {"VotingUnitIsInVoteMode", 0}}));
  engine_->RequestSeatInformationRefresh();
  ASSERT_TRUE(engine_->StopVoteTimer());
  {
    // The final sweep asks the spoiled reading again while another
    // connection holds the seat table's write lock.
    TableSession other("Battery");
    TableTransaction lock(other, rig_.DataRoot() / kSeatInformationFile);
    std::vector<std::uint32_t> asked;
    const std::string refusal = RefusedPass(asked);
    EXPECT_NE(refusal.find("database is locked"), std::string::npos) << refusal;
    EXPECT_EQ(asked, kEveryUnit);
  }
  EXPECT_EQ(Field("VoteResultReadError"), 1);

  // Each seat's next visit asks its unit again, the spoiled reading's among
  // them, and the delegate's Yes ends the vote.
  EXPECT_EQ(PassesToTheEnd(), kEveryUnit);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Field("VoteResult"), kYes);
  EXPECT_EQ(Field("VoteResultReadError"), 0);
  EXPECT_EQ(Counts(Tally()), CountsOnTheDisk());
}

// The disk refuses the final sweep's writes: the table file's pages, which go
// out at the commit, or the journal's, which go out with each row's write.
struct DiskRefusesCase {
  const char* name;
  const char* file;  // the file whose writes fail
};

void PrintTo(const DiskRefusesCase& c, std::ostream* out) { *out << c.name; }

class VoteSweepDiskRefusesTest : public VoteSweepWriteRefusedTest,
                                 public ::testing::WithParamInterface<DiskRefusesCase> {
 protected:
  ~VoteSweepDiskRefusesTest() override { SetFileFaultHook({}); }
};

TEST_P(VoteSweepDiskRefusesTest, TheTallyIsThatOfTheRowsOnTheDisk) {
  const std::string file = GetParam().file;
  ASSERT_NO_FATAL_FAILURE(ReadOnce());
  ASSERT_TRUE(engine_->StopVoteTimer());
  const std::string onTheDisk = CountsOnTheDisk();
  // The delegate changes his vote at the last moment; the disk is full.
  cu_.CastVote(kUnit, kNo);
  SetFileFaultHook([file](const std::filesystem::path& target) {
    return target.filename() == file ? FileFault::DiskFull : FileFault::None;
  });
  std::vector<std::uint32_t> asked;
  const std::string refusal = RefusedPass(asked);
  SetFileFaultHook({});
  EXPECT_NE(refusal.find("disk is full"), std::string::npos) << refusal;
  EXPECT_EQ(asked, kEveryUnit);
  EXPECT_EQ(Counts(Tally()), onTheDisk) << "after the refused pass";

  // Once the disk takes the writes again, the final sweep reads every unit
  // again (nothing else has read the table meanwhile), and the vote ends with
  // the tally of the rows it wrote.
  EXPECT_EQ(PassesToTheEnd(), kEveryUnit);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Field("VoteResult"), kNo);
  EXPECT_EQ(Counts(Tally()), CountsOnTheDisk()) << "at the vote's end";
}

// The disk refuses the commit of a vote's reset of the seats: a seat left
// final by the last vote must still be read in this one, so the reset the
// next pass tries again writes every row again.
TEST_F(VoteSweepWriteRefusedTest, AResetTheDiskRefusedIsWrittenAgainInFull) {
  struct HookOff {
    ~HookOff() { SetFileFaultHook({}); }
  } hookOff;
  ASSERT_TRUE(rig_.WriteSeatRow(kSeat, {{"VoteResultFinalReadDone", 1}, {"VoteResultManuallyEntered", 1}}));
  engine_->RequestSeatInformationRefresh();
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  SetFileFaultHook([](const std::filesystem::path& target) {
    return target.filename() == kSeatInformationFile ? FileFault::DiskFull : FileFault::None;
  });
  std::vector<std::uint32_t> asked;
  const std::string refusal = RefusedPass(asked);
  SetFileFaultHook({});
  EXPECT_NE(refusal.find("disk is full"), std::string::npos) << refusal;

  for (int i = 0; i < 20 && engine_->GetVoteState() != VOTE_STATE_IDLE; ++i) engine_->Pass();
  EXPECT_EQ(Field("VoteResultFinalReadDone"), 0);
  EXPECT_EQ(Field("VoteResultManuallyEntered"), 0);
  ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
  ASSERT_TRUE(engine_->StartVoting());
  cu_.CastVote(kUnit, kYes);
  ASSERT_TRUE(engine_->StopVoteTimer());
  EXPECT_EQ(PassesToTheEnd(), kEveryUnit);
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Field("VoteResult"), kYes);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, VoteSweepDiskRefusesTest,
                         ::testing::Values(DiskRefusesCase{"Commit", "SeatInformation.DB"},
                                           DiskRefusesCase{"RowWrite", "SeatInformation.DB-journal"}),
                         [](const ::testing::TestParamInfo<DiskRefusesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vandrel::voteoperatorwrites
