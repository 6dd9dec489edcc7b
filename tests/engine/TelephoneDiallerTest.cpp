// Telephone dialling against the central-unit simulator: hook-off, settle,
// prefix, delay and digit frames that each wait for the unit; hanging up; a
// failed hook request; the dial characters; the status word.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/CentralUnitConversation.h"
#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using LoggedLine = test::LoggedFrame;

class TelephoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator({"--firmware", "2.14"}, error)) << error;
    // The firmware as the start-up query reads it: one with the telephone.
    parameters_.CentralUnitVersion = 214;
    rig_.Setup().parameters = &parameters_;
    const ConferenceCoreStatus started = rig_.StartCore();
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    engine_->CentralUnitDTMFCapable = true;
    engine_->Activate();
  }
  // The frames both ways, in the order logged.
  std::vector<LoggedLine> Log() {
    std::vector<LoggedLine> out;
    for (const LoggedLine& l : rig_.Frames())
      if (l.direction == "in" || l.direction == "out") out.push_back(l);
    return out;
  }
  std::vector<LoggedLine> DialFrames() {
    std::vector<LoggedLine> out;
    for (const LoggedLine& l : Log())
      if (l.direction == "in" && (l.Code() == CU_CMD_DIAL || l.Code() == CU_CMD_TELEPHONE_HOOK)) out.push_back(l);
    return out;
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
  }
  // The telephone status notices' arguments, in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> Statuses() {
    return rig_.Host().Arguments(EngineNotice::TelephoneStatus);
  }

  // The line-status requests the central unit has received.
  std::size_t StatusRequests() {
    std::size_t n = 0;
    for (const LoggedLine& l : rig_.FramesReceived()) n += l.Code() == CU_CMD_TELEPHONE_STATUS ? 1 : 0;
    return n;
  }
  std::size_t StatusPolls() {
    std::size_t n = 0;
    for (const LoggedLine& l : rig_.FramesReceived()) n += l.Code() == CU_CMD_STATUS ? 1 : 0;
    return n;
  }

  CentralUnitParameters parameters_;
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
};

TEST(TelephoneCodesTest, DialCharactersAndTheStatusWord) {
  struct Case {
    char c;
    int code;
  };
  for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'A', 10}, Case{'d', 13}, Case{'*', 14}, Case{'#', 15},
                        Case{'x', -1}, Case{' ', -1}, Case{'E', -1}})
    EXPECT_EQ(ConferenceController::DigitToCode(c.c), c.code) << c.c;
  struct Packing {
    std::uint8_t data[5];
    std::int32_t status, state;
  };
  for (const Packing& p : {Packing{{1, 4, 3, 1, 2}, 2 * 65536 + 256 + 3, 4 * 256 + 1}, Packing{{0, 0, 0, 0, 0}, 0, 0},
                           Packing{{0, 3, 17, 1, 0}, 17, 3 * 256 + 1}}) {
    std::int32_t status = -1, state = -1;
    ConferenceController::PackTelephoneStatus(p.data, status, state);
    EXPECT_EQ(status, p.status);
    EXPECT_EQ(state, p.state);
  }
}

TEST_F(TelephoneTest, AFortyDigitNumberWithAPrefixWaitsForTheUnitBetweenFrames) {
  ASSERT_TRUE(engine_->SetOutsideLine("0099", 4, 0.1f, 1.0f));
  EXPECT_FALSE(engine_->SetOutsideLine("12345678901234567", 17, 0.1f, 1.0f));
  // Characters that are no dial characters are dropped, not dialled as 0.
  const std::string number = "1234567890-1234567890 1234567890x1234567890";
  EXPECT_EQ(engine_->DialDigits(number.data(), static_cast<int>(number.size()), 0.1f), 40);
  ASSERT_TRUE(WaitFor([&] { return DialFrames().size() >= 5; }, 25s)) << DialFrames().size();
  WaitFor([] { return false; }, 500ms);
  const std::vector<LoggedLine> frames = DialFrames();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].bytes[5], CU_CMD_TELEPHONE_HOOK);
  EXPECT_EQ(frames[0].bytes[6], 1);
  // Prefix: count, speed, codes.
  EXPECT_EQ(std::vector<int>(frames[1].bytes.begin() + 5, frames[1].bytes.end() - 1),
            (std::vector<int>{CU_CMD_DIAL, 4, 1, 0, 0, 9, 9}));
  const int counts[] = {17, 17, 6};
  std::string dialled;
  for (int i = 0; i < 3; ++i) {
    const LoggedLine& f = frames[static_cast<std::size_t>(2 + i)];
    ASSERT_EQ(f.bytes[6], counts[i]);
    for (int d = 0; d < counts[i]; ++d) dialled += static_cast<char>('0' + f.bytes[static_cast<std::size_t>(8 + d)]);
  }
  EXPECT_EQ(dialled, "1234567890123456789012345678901234567890");
  // Every dial frame after the prefix went out only once the unit had
  // reported no digits left: the last status reply before it says 0.
  const std::vector<LoggedLine> all = Log();
  for (std::size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    int lastDigits = -1;
    bool busyReported = false;  // the unit said it was still dialling the frame before
    for (const LoggedLine& l : all) {
      if (l.seconds >= frames[i].seconds) break;
      if (l.direction == "out" && l.Code() == CU_CMD_TELEPHONE_STATUS && l.bytes.size() > 8) {
        lastDigits = l.bytes[8];
        if (l.seconds > frames[i - 1].seconds && lastDigits > 0) busyReported = true;
      }
    }
    if (i > 1) {
      EXPECT_EQ(lastDigits, 0);
      EXPECT_TRUE(busyReported);
    }
  }
  if (!test::kSanitized) {
    EXPECT_GE(frames[1].seconds - frames[0].seconds, 1.9);  // the hook settles
    EXPECT_GE(frames[2].seconds - frames[1].seconds, 0.9);  // the outside-line delay
    EXPECT_GE(frames[3].seconds - frames[2].seconds, 1.6);  // 17 digits at 0.1 s
  }
  WaitFor([&] { return !Statuses().empty(); }, 2s);
  ASSERT_FALSE(Statuses().empty());
  EXPECT_EQ(Statuses().back().second & 0xFF, 1);  // off hook
}

// The line's status goes with the status polls only while the setting says
// the central unit can dial and its firmware has the telephone (2.14 on):
// an older unit is never asked what it cannot answer.
TEST_F(TelephoneTest, TheLineStatusIsPolledOnlyWhenSetAndOnFirmwareWithTheTelephone) {
  struct Case {
    bool capable;
    std::uint16_t firmware;
    bool polled;
  };
  for (const Case& c : {Case{false, 214, false}, Case{true, 213, false}, Case{true, 206, false}, Case{true, 214, true},
                        Case{true, 300, true}}) {
    SCOPED_TRACE(std::to_string(c.capable) + " " + std::to_string(c.firmware));
    engine_->CentralUnitDTMFCapable = c.capable;
    parameters_.CentralUnitVersion = c.firmware;
    // A pass under way as they changed has had its poll by the second after.
    const std::size_t changed = StatusPolls();
    ASSERT_TRUE(WaitFor([&] { return StatusPolls() >= changed + 2; }, 20s));
    const std::size_t before = StatusRequests(), polls = StatusPolls();
    // Four status polls later: each would have taken its line status along.
    ASSERT_TRUE(WaitFor([&] { return StatusPolls() >= polls + 4; }, 20s));
    EXPECT_EQ(StatusRequests() > before, c.polled) << StatusRequests() - before << " line-status requests";
  }
}

TEST_F(TelephoneTest, HangingUpDropsDigitsNotYetSent) {
  ASSERT_TRUE(engine_->SetHook(1));
  const std::string number(40, '5');
  ASSERT_EQ(engine_->DialDigits(number.data(), 40, 0.1f), 40);
  ASSERT_TRUE(WaitFor([&] { return DialFrames().size() >= 2; }, 10s));
  EXPECT_TRUE(engine_->SetHook(0));
  WaitFor([] { return false; }, 3s);
  const std::vector<LoggedLine> frames = DialFrames();
  ASSERT_EQ(frames.size(), 3u);  // hook off, 17 digits (no hook-off or prefix again), hook on
  EXPECT_EQ(frames[1].bytes[6], 17);
  EXPECT_EQ(frames[2].bytes[5], CU_CMD_TELEPHONE_HOOK);
  EXPECT_EQ(frames[2].bytes[6], 0);
  EXPECT_EQ(engine_->GetDialState(), 0);
}

TEST_F(TelephoneTest, AFailedHookRequestReturnsDiallingToIdle) {
  // Inactive, the engine polls nothing: the dropped reply is the hook's.
  engine_->Deactivate();
  ASSERT_TRUE(rig_.Simulator().Script({"fault drop"}));
  EXPECT_FALSE(engine_->SetHook(1));
  EXPECT_EQ(engine_->GetDialState(), 0);
  engine_->Activate();
  // With the line working again dialling starts from the hook-off.
  const char digits[] = "12";
  ASSERT_EQ(engine_->DialDigits(digits, 2, 0.1f), 2);
  ASSERT_TRUE(WaitFor([&] { return DialFrames().size() >= 3; }, 10s));
  const std::vector<LoggedLine> frames = DialFrames();
  EXPECT_EQ(frames[1].bytes[5], CU_CMD_TELEPHONE_HOOK);
  EXPECT_EQ(frames[2].bytes[5], CU_CMD_DIAL);
}

// The telephone over the simulated central unit in memory, the status poll's
// pace given by the test: the engine's thread runs the passes (the hook
// requests wait for it to serve them) and the test gives every 100 ms tick.
// Vote mode is on unless a test turns it off.
class SteppedTelephoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cu_.Attach(rig_.Port());
    rig_.AddVoters({{1, 1001}, {2, 1002}});
    parameters_.CentralUnitVersion = 214;
    rig_.Setup().parameters = &parameters_;
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    engine_->CentralUnitDTMFCapable = true;
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    rig_.Host().status.SetVoteModeActive(true);
    engine_->Activate();
    engine_->ResumeEngine();
  }
  // Half a second: the central unit's time, then one status poll's ticks,
  // then a whole pass begun after them (the engine served two of the
  // operator's requests in turn, the second in a pass that began after the
  // first was served). The notices it posted are delivered.
  void Poll() {
    cu_.Advance(500ms);
    for (int i = 0; i < ConferenceController::kStatusPollTicks; ++i) engine_->TimerTick();
    std::uint32_t unit = 0;
    std::int32_t kind = 0;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(engine_->GetChannelOccupant(0, unit, kind));
    rig_.Calls().RunQueuedUICalls();
  }
  bool PollUntil(const std::function<bool()>& done, int polls = 20) {
    for (int i = 0; i < polls && !done(); ++i) Poll();
    return done();
  }
  std::size_t Sent(int code) const {
    std::size_t n = 0;
    for (const test::LineFrame& f : cu_.Frames()) n += f.toCentralUnit && f.Code() == code ? 1 : 0;
    return n;
  }
  std::size_t LineStatusRequests() const { return Sent(CU_CMD_TELEPHONE_STATUS); }
  // The digits handed to the central unit to dial, in order.
  std::string Dialled() const {
    std::string digits;
    for (const test::LineFrame& f : cu_.Frames()) {
      if (!f.toCentralUnit || f.Code() != CU_CMD_DIAL) continue;
      for (std::size_t i = 0; i < f.bytes[6]; ++i) digits += "0123456789ABCD*#"[f.bytes[8 + i] & 0x0F];
    }
    return digits;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> Statuses() {
    return rig_.Host().Arguments(EngineNotice::TelephoneStatus);
  }
  // The last line status told to the window says the line is off hook.
  bool ToldOffHook() { return !Statuses().empty() && (Statuses().back().second & 0xFF) != 0; }

  // The central unit goes after the rig: the link writes to it until the rig stops.
  test::InMemoryCentralUnit cu_{{1001, 1002}, 214};
  CentralUnitParameters parameters_;
  test::EngineRig rig_;
  ConferenceController* engine_ = nullptr;
};

// A call goes on through a vote: off hook the line is asked at every status
// poll and the window learns the line's state; once on hook, the first reply
// that says so is the last request.
TEST_F(SteppedTelephoneTest, InVoteModeTheLineIsAskedWhileOffHookAndUntilItReportsOnHook) {
  Poll();
  Poll();
  EXPECT_EQ(LineStatusRequests(), 0u) << "asked while the telephone is idle";
  ASSERT_TRUE(engine_->SetHook(1));
  for (std::size_t i = 1; i <= 4; ++i) {
    Poll();
    EXPECT_EQ(LineStatusRequests(), i) << "one request a status poll off hook";
  }
  EXPECT_TRUE(ToldOffHook()) << "the window never learnt the line is off hook";
  ASSERT_TRUE(engine_->SetHook(0));
  Poll();
  EXPECT_EQ(LineStatusRequests(), 5u) << "the hang-up's report was not asked";
  EXPECT_FALSE(ToldOffHook());
  Poll();
  Poll();
  EXPECT_EQ(LineStatusRequests(), 5u) << "asked on after the line reported on hook";
}

// Dial pressed on hook in vote mode: the dialler takes the line off hook
// itself, and the digits typed while the central unit still dials the first
// ones go out once it reports them dialled, each once, in order.
TEST_F(SteppedTelephoneTest, InVoteModeEveryDigitIsDialledOnceInOrder) {
  ASSERT_EQ(engine_->DialDigits("123", 3, 0.1f), 3);
  ASSERT_TRUE(PollUntil([&] { return Dialled() == "123"; })) << "dialled '" << Dialled() << "'";
  ASSERT_EQ(engine_->DialDigits("4", 1, 0.1f), 1);
  Poll();
  ASSERT_EQ(engine_->DialDigits("56", 2, 0.1f), 2);
  ASSERT_EQ(engine_->DialDigits("7", 1, 0.1f), 1);
  EXPECT_TRUE(PollUntil([&] { return Dialled() == "1234567"; })) << "dialled '" << Dialled() << "'";
  Poll();
  EXPECT_EQ(Dialled(), "1234567");
  EXPECT_EQ(Sent(CU_CMD_TELEPHONE_HOOK), 1u) << "the dialler's own hook-off only";
  EXPECT_TRUE(ToldOffHook());
}

// The telephone on hook through a whole vote: not one line-status request,
// so the vote's frames are those it always had. The same poll outside vote
// mode asks (the setting is on).
TEST_F(SteppedTelephoneTest, AVoteWithTheTelephoneOnHookAsksNothingOfTheLine) {
  const auto idle = [&] { return engine_->GetVoteState() == VOTE_STATE_IDLE; };
  ASSERT_TRUE(engine_->EnterVoteMode(true));
  ASSERT_TRUE(PollUntil(idle));
  cu_.CastVote(1001, 3);
  ASSERT_TRUE(engine_->SetDelegateVoteTime(60, false));
  ASSERT_TRUE(engine_->StartVoting());
  Poll();
  Poll();
  ASSERT_TRUE(engine_->StopVoteTimer());
  ASSERT_TRUE(PollUntil(idle));
  ASSERT_TRUE(engine_->LeaveVoteMode());
  ASSERT_TRUE(PollUntil(idle));
  EXPECT_GT(Sent(CU_CMD_READ_VOTE), 0u) << "no vote was read";
  EXPECT_EQ(LineStatusRequests(), 0u);
  rig_.Host().status.SetVoteModeActive(false);
  Poll();
  EXPECT_EQ(LineStatusRequests(), 1u);
}

// In vote mode a lost reply costs the window a moment: the request is asked
// again at the next poll, and the report the window enables its hook
// buttons on arrives; a hook command whose acknowledge is lost has the line
// asked as well.
TEST_F(SteppedTelephoneTest, InVoteModeALostReplyIsAskedAgainAndTheWindowLearnsTheLine) {
  struct Case {
    const char* name;
    std::function<void()> call;  // what the operator does, one reply of it lost
    bool offHook;                // what the window is to learn
  };
  const std::vector<Case> cases = {
      {"the first report after Off hook",
       [&] {
         cu_.SpoilNextReply(CU_CMD_TELEPHONE_STATUS, 0);
         EXPECT_TRUE(engine_->SetHook(1));
       },
       true},
      {"the acknowledge of On hook",
       [&] {
         cu_.SpoilNextReply(CU_CMD_TELEPHONE_HOOK, 0);
         EXPECT_FALSE(engine_->SetHook(0));
       },
       false},
      {"the acknowledge of Off hook",
       [&] {
         cu_.SpoilNextReply(CU_CMD_TELEPHONE_HOOK, 0);
         EXPECT_FALSE(engine_->SetHook(1));
       },
       true},
      {"the first report after On hook",
       [&] {
         cu_.SpoilNextReply(CU_CMD_TELEPHONE_STATUS, 0);
         EXPECT_TRUE(engine_->SetHook(0));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t told = Statuses().size();
    c.call();
    // The first back-off is one poll: the request lost, then the next.
    Poll();
    Poll();
    ASSERT_GT(Statuses().size(), told) << "the window got no report; line-status requests: " << LineStatusRequests();
    EXPECT_EQ(ToldOffHook(), c.offHook);
  }
}

// A central unit that never answers the line's status in vote mode is asked
// at doubling intervals up to one request every 16 s (32 polls), not at
// every poll, so the vote loses at most one reply time-out in each 16 s;
// once it answers again the line is asked at the poll's pace.
TEST_F(SteppedTelephoneTest, InVoteModeASilentLineIsAskedAtDoublingIntervalsUpToEvery16Seconds) {
  ASSERT_TRUE(engine_->SetHook(1));
  cu_.AnswerLineStatus(false);
  std::vector<int> askedAt;
  for (int poll = 1; poll <= 96; ++poll) {
    const std::size_t before = LineStatusRequests();
    Poll();
    if (LineStatusRequests() > before) askedAt.push_back(poll);
  }
  std::vector<int> gaps;
  for (std::size_t i = 1; i < askedAt.size(); ++i) gaps.push_back(askedAt[i] - askedAt[i - 1]);
  EXPECT_EQ(gaps, (std::vector<int>{1, 2, 4, 8, 16, 32, 32})) << askedAt.size() << " requests in 96 polls";
  cu_.AnswerLineStatus(true);
  const std::size_t silent = LineStatusRequests();
  ASSERT_TRUE(PollUntil([&] { return LineStatusRequests() > silent; }, 32));
  for (std::size_t i = 1; i <= 3; ++i) {
    Poll();
    EXPECT_EQ(LineStatusRequests(), silent + 1 + i) << "not back at the poll's pace after a reply";
  }
}

// Whatever the back-off has grown to, the operator's next digit or hook
// command, or an answer outside vote mode, has the line asked at the next
// poll.
TEST_F(SteppedTelephoneTest, InVoteModeADigitOrHookCommandAsksTheLineAtOnceWhateverTheBackOff) {
  ASSERT_TRUE(engine_->SetHook(1));
  Poll();
  ASSERT_EQ(LineStatusRequests(), 1u);
  struct Case {
    const char* name;
    std::function<void()> reopen;
    std::size_t askedMeanwhile;  // requests the reopening made itself
  };
  const std::vector<Case> cases = {
      {"a digit", [&] { EXPECT_EQ(engine_->DialDigits("5", 1, 0.1f), 1); }, 0},
      {"a hook command", [&] { EXPECT_TRUE(engine_->SetHook(1)); }, 0},
      {"a vote mode left and entered again",
       [&] {
         rig_.Host().status.SetVoteModeActive(false);
         Poll();
         rig_.Host().status.SetVoteModeActive(true);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two requests lost: the next waits a poll.
    const std::size_t before = LineStatusRequests();
    for (int i = 0; i < 2; ++i) {
      cu_.SpoilNextReply(CU_CMD_TELEPHONE_STATUS, 0);
      Poll();
    }
    ASSERT_EQ(LineStatusRequests(), before + 2);
    c.reopen();
    Poll();
    EXPECT_EQ(LineStatusRequests(), before + 3 + c.askedMeanwhile) << "not asked at once after " << c.name;
  }
  EXPECT_EQ(Dialled(), "5");
}

// A call dialled from the window that the far end ends: the line's report
// of the line on hook returns dialling to idle, so a later vote asks nothing
// of the line, and the next number is dialled from the hook-off again.
TEST_F(SteppedTelephoneTest, AfterTheFarEndHangsUpVoteModeAsksNothingAndTheNextNumberGoesOffHookFirst) {
  ASSERT_EQ(engine_->DialDigits("123", 3, 0.1f), 3);
  ASSERT_TRUE(PollUntil([&] { return Dialled() == "123" && ToldOffHook() && engine_->GetDialState() == 3; }));
  ASSERT_TRUE(PollUntil([&] { return !Statuses().empty() && (Statuses().back().first & 0xFF) == 0; }))
      << "the digits were never reported dialled";
  cu_.FarEndHangsUp();
  ASSERT_TRUE(PollUntil([&] { return !ToldOffHook(); })) << "the hang-up was not told";
  EXPECT_EQ(engine_->GetDialState(), 0);
  rig_.Host().status.SetVoteModeActive(false);
  Poll();
  rig_.Host().status.SetVoteModeActive(true);
  const std::size_t asked = LineStatusRequests();
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(LineStatusRequests(), asked) << "a vote asked the line with no call under way";
  ASSERT_EQ(engine_->DialDigits("45", 2, 0.1f), 2);
  ASSERT_TRUE(PollUntil([&] { return Dialled() == "12345"; })) << "dialled '" << Dialled() << "'";
  EXPECT_EQ(Sent(CU_CMD_TELEPHONE_HOOK), 2u) << "the second number went out without its hook-off";
  EXPECT_TRUE(PollUntil([&] { return ToldOffHook(); }));
}

// Answering a ringing call leaves the line's flags as they were (it rang,
// now it is taken), yet the window must learn the line is off hook: it
// enables On hook only on the line's word.
TEST_F(SteppedTelephoneTest, AnsweringARingingCallIsToldToTheWindow) {
  rig_.Host().status.SetVoteModeActive(false);
  cu_.Ring(true);
  Poll();
  ASSERT_FALSE(Statuses().empty());
  EXPECT_NE((Statuses().back().first >> 8) & 0xFF, 0) << "the call was not told";
  EXPECT_FALSE(ToldOffHook());
  ASSERT_TRUE(engine_->SetHook(1));
  Poll();
  EXPECT_TRUE(ToldOffHook()) << "the window never learnt the call was answered";
}

// The telephone window's hook request as the main thread waits for it: the
// main thread's timers go on firing while the engine is slow to answer.
// Holds the central-unit line on a thread of its own for a while, as a
// main-thread sequence or a slow unit would.
class LineHolder {
 public:
  explicit LineHolder(std::chrono::milliseconds time)
      : thread_([this, time] {
          std::unique_lock<ConversationLock> line(CentralUnitConversationLock);
          held_ = true;
          std::this_thread::sleep_for(time);
        }) {
    while (!held_.load()) std::this_thread::yield();
  }
  ~LineHolder() { thread_.join(); }

 private:
  std::atomic<bool> held_{false};
  std::thread thread_;
};

TEST(TelephoneDiallerTest, TimersFireOnTheMainThreadWhileSetHookWaitsForASlowEngine) {
  test::EngineRig rig;  // its port in memory never answers: each exchange waits out the reply time
  rig.Setup().linkThreading = sercomm::Threading::Manual;
  const ConferenceCoreStatus started = rig.StartCore();
  ASSERT_TRUE(started.Ok()) << started.detail;
  ConferenceController& engine = rig.Engine();

  int fired = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start();
  LineHolder busy(600ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine.SetHook(1));  // served, but the unit never acknowledged
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 500ms) << "the engine was not slow: the test shows nothing";
  // A 20 ms timer over more than half a second fires many times; a sleeping
  // main thread fires it not once.
  EXPECT_GE(fired, 10) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

}  // namespace
}  // namespace vandrel
