// The conference engine in-process: its setters, its operator requests on a
// suspended or ended engine, the conversation lock and a deactivation that
// meets a full call queue.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/CentralUnitConversation.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/StoppingHost.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The warning player and the camera tracking as the engine thread calls them.
class SoundDouble : public WarningSound {
 public:
  bool HasSoundDevice() const override { return true; }
  bool TakeArmed() override { return armed.exchange(false); }
  bool Play(const std::string& file) override {
    std::lock_guard<std::mutex> hold(mutex);
    played.push_back(file);
    playedOffMain = playedOffMain || !mainthread::IsMainThread();
    return true;
  }
  void Beep() override { ++beeps; }
  std::atomic<bool> armed{true};
  std::atomic<int> beeps{0};
  std::mutex mutex;
  std::vector<std::string> played;
  bool playedOffMain = false;
};

class CameraDouble : public CameraTracking {
 public:
  void AimCameraAtUnit(int channel, std::uint32_t unit) override { Add("aim", channel, unit); }
  void SpeakerStarted(int channel, std::uint32_t unit) override { Add("started", channel, unit); }
  void SpeakerStopped(int channel) override { Add("stopped", channel, 0); }
  void ServiceCameras() override { ++serviced; }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
  }
  std::atomic<int> serviced{0};

 private:
  void Add(const char* what, int channel, std::uint32_t unit) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(std::string(what) + " " + std::to_string(channel) + " " + std::to_string(unit));
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

// The engine over the port in memory, built suspended: its thread never runs
// unless a test starts it.
struct SuspendedEngine {
  test::EngineRig rig;
  SuspendedEngine() {
    rig.Setup().linkThreading = sercomm::Threading::Manual;
    EXPECT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  }
  ConferenceController& Engine() { return rig.Engine(); }
};

TEST(ConferenceControllerTest, ValidateOnlyAnswersWithoutStoring) {
  SuspendedEngine s;
  ConferenceController& e = s.Engine();
  ASSERT_TRUE(e.TablesOpen());
  struct Case {
    const char* name;
    std::function<bool(bool)> set;
    std::function<long long()> get;
    long long stored;
  };
  const Case cases[] = {
      {"VoteMode", [&](bool v) { return e.SetVoteMode(1, v); }, [&] { return e.GetVoteMode(); }, 1},
      {"ChairmanMode", [&](bool v) { return e.SetChairmanMode(2, v); }, [&] { return e.GetChairmanMode(); }, 2},
      {"ChairmanUnit", [&](bool v) { return e.SetChairmanUnit(0xFFFFFF, v); }, [&] { return e.GetChairmanUnit(); },
       0xFFFFFF},
      {"SpeakerListSize", [&](bool v) { return e.SetSpeakerListSize(511, v); }, [&] { return e.GetSpeakerListSize(); },
       511},
      {"SpeakerTimeForewarning", [&](bool v) { return e.SetSpeakerTimeForewarning(30, v); },
       [&] { return e.GetSpeakerTimeForewarning(); }, 30},
      {"NumberOfConcSpeakers", [&](bool v) { return e.SetNumberOfConcSpeakers(0, v); },
       [&] { return e.GetNumberOfConcSpeakers(); }, 0},
      {"DelegateVoteTime", [&](bool v) { return e.SetDelegateVoteTime(1800, v); },
       [&] { return e.GetDelegateVoteTime(); }, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long long before = c.get();
    ASSERT_NE(before, c.stored);
    EXPECT_TRUE(c.set(true));
    EXPECT_EQ(c.get(), before);
    EXPECT_TRUE(c.set(false));
    EXPECT_EQ(c.get(), c.stored);
  }
  // The channel manager follows the setters that concern it.
  EXPECT_EQ(e.ChannelManager().ChannelCount(), 1);
  EXPECT_EQ(e.ChannelManager().ChairmanMode(), 2);
  EXPECT_EQ(e.ChannelManager().ChairmanUnit(), 0xFFFFFFu);
  // Out of range: refused with validate-only too, and nothing stored.
  EXPECT_FALSE(e.SetVoteMode(2, true));
  EXPECT_FALSE(e.SetSpeakerTimeForewarning(7000, false));
  EXPECT_FALSE(e.SetPriorityUnit(-1, false));
  EXPECT_EQ(e.GetSpeakerTimeForewarning(), 30);
}

TEST(ConferenceControllerTest, RequestsOfASuspendedOrEndedEngineReturnAtOnce) {
  SuspendedEngine s;
  ConferenceController& e = s.Engine();
  auto requests = [&] {
    std::uint32_t unit = 1;
    std::int32_t kind = 0;
    std::uint8_t levels[4] = {9, 9, 9, 9};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.ClearSpeakersAndRequests());
    EXPECT_FALSE(e.GetChannelOccupant(0, unit, kind));
    EXPECT_FALSE(e.SendUnitKey(1001, 0));
    EXPECT_FALSE(e.ReadMuteLevels(levels));
    EXPECT_FALSE(e.ClearUnitRequestAsync(1001));
    EXPECT_EQ(levels[0], 9);
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(requests(), 500ms);
  e.Activate();
  EXPECT_TRUE(e.Deactivate()) << "nobody runs a pass: returns at once, the engine idle";
  EXPECT_FALSE(e.Active());
  // Started, then ended: the same.
  e.ResumeEngine();
  e.Terminate();
  ASSERT_TRUE(e.WaitFor(5s));
  EXPECT_LT(requests(), 500ms);
  e.Activate();
  e.Deactivate();
  EXPECT_FALSE(e.Active());
}

class LiveEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator({}, error)) << error;
    rig_.Setup().sound = &sound_;
    rig_.Setup().camera = &camera_;
    const ConferenceCoreStatus started = rig_.StartCore();
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
  }
  void Process(std::chrono::milliseconds time) {
    WaitProcessingEvents([] { return false; }, nullptr, time);
  }
  std::size_t FramesIn() { return rig_.FramesReceived().size(); }

  SoundDouble sound_;
  CameraDouble camera_;
  test::EngineRig rig_;  // after the doubles: the engine stops before they go
  ConferenceController* engine_ = nullptr;
  test::RecordingHost& host_ = rig_.Host();
};

TEST_F(LiveEngineTest, TheEngineWaitsWhileTheMainThreadHoldsTheLine) {
  {
    std::unique_lock<ConversationLock> line(CentralUnitConversationLock);
    engine_->Activate();
    Process(900ms);
    EXPECT_EQ(FramesIn(), 0u);
  }
  Process(900ms);
  EXPECT_GT(FramesIn(), 2u);
}

TEST_F(LiveEngineTest, DeactivationIsNotHeldUpByAFullCallQueue) {
  // Fill the call queue; the main thread does not drain it while it waits.
  while (rig_.Calls().QueueUICall(0, 0, nullptr, nullptr)) {
  }
  host_.status.SetConferenceState(1);
  engine_->Activate();
  ASSERT_TRUE(rig_.Simulator().Script({"request 1001"}));
  // The engine's timer ticks by hand: processing events would drain the queue.
  for (int i = 0; i < 8; ++i) {
    engine_->TimerTick();
    std::this_thread::sleep_for(100ms);
  }
  // The engine now retries its notice.
  const auto start = std::chrono::steady_clock::now();
  engine_->Deactivate();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(engine_->Active());
  // The deactivation's wait processes events, so the queue drains and the
  // notice either gets through or, if the engine saw the request first, is
  // given up; either way nothing waits on the other.
  WaitProcessingEvents([] { return false; }, nullptr, 100ms);
  EXPECT_TRUE(rig_.Logged("NotifyBatteryLevel dropped") || host_.CountPrefix("NotifyBatteryLevel 1001 ") > 0);
}

TEST_F(LiveEngineTest, ASpeakersTimeWarnsOnceRunsOutAndEndsTheTurn) {
  rig_.FillSeats([](Table& seats) {
    seats.Append();
    seats.SetFieldValue("SeatInfoID", 1);
    seats.SetFieldValue("SeatNumber", 1);
    seats.SetFieldValue("DelegateUnitID", 1001);
    seats.SetFieldValue("LastName", QString("Lee"));
    seats.SetFieldValue("SpeakingTime", 30);  // tenths
    seats.Post();
  });
  engine_->SetSpeakerTimeForewarning(1, false);
  engine_->SetUseSpeakerTimeWarning(true);
  engine_->SetSpeakerTimeWarningSound("warning.wav");
  engine_->SetInterruptSpeakerAutomatically(true);
  engine_->CameraTrackingActive = true;
  host_.status.SetConferenceState(1);
  engine_->Activate();
  ASSERT_TRUE(rig_.Simulator().Script({"request 1001"}));
  WaitProcessingEvents([&] { return host_.Count("NotifyChannelChanged 1 0") > 0; }, engine_, 8s);
  auto count = [&](const std::string& n) { return host_.Count(n); };
  EXPECT_EQ(count("NotifyChannelChanged 1 1001"), 1);
  EXPECT_EQ(count("NotifySpeakingTimeExpired 1 1"), 1);
  EXPECT_EQ(count("NotifySpeakingTimeExpired 1 0"), 1);
  EXPECT_EQ(count("NotifyChannelChanged 1 0"), 1);
  EXPECT_EQ(sound_.played, (std::vector<std::string>{"warning.wav"}));
  EXPECT_FALSE(sound_.playedOffMain) << "sound is main-thread only";
  EXPECT_EQ(camera_.Calls(), (std::vector<std::string>{"aim 1 1001", "started 1 1001", "stopped 1 0"}));
  EXPECT_GT(camera_.serviced.load(), 0);
  // The automatic interruption switched the microphone off on the line.
  bool micOff = false;
  for (const test::LoggedFrame& f : rig_.FramesReceived())
    micOff = micOff || f.StartsWith({0x01, 0x09, 0x00, 0x03, 0xE9, 0x01, 0x01, 0x01});
  EXPECT_TRUE(micOff);
}

// An engine whose pass is slow: the camera service takes a while.
class SlowCamera : public CameraTracking {
 public:
  void AimCameraAtUnit(int, std::uint32_t) override {}
  void SpeakerStarted(int, std::uint32_t) override {}
  void SpeakerStopped(int) override {}
  void ServiceCameras() override {
    inService = true;
    std::this_thread::sleep_for(400ms);
    inService = false;
  }
  std::atomic<bool> inService{false};
};

TEST(ConferenceControllerTest, TimersFireOnTheMainThreadWhileADeactivationWaitsForASlowPass) {
  test::EngineRig rig;
  SlowCamera camera;
  rig.Setup().linkThreading = sercomm::Threading::Manual;
  rig.Setup().camera = &camera;
  const ConferenceCoreStatus started = rig.StartCore();
  ASSERT_TRUE(started.Ok()) << started.detail;
  ConferenceController& engine = rig.Engine();
  engine.CameraTrackingActive = true;
  engine.Activate();
  ASSERT_EQ(WaitProcessingEvents([&] { return camera.inService.load(); }, nullptr, 5s), WaitResult::Done);
  int fired = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start();
  const auto start = std::chrono::steady_clock::now();
  engine.Deactivate();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(engine.Active());
  EXPECT_GE(waited, 250ms) << "the pass was not slow: the test shows nothing";
  EXPECT_GE(fired, 5) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

VoteTally TallyOf(ConferenceController& engine) {
  VoteTally tally;
  engine.GetVoteTally(tally);
  return tally;
}

std::vector<test::VoterSeat> SevenVoters() {
  std::vector<test::VoterSeat> seats;
  for (int i = 0; i < 7; ++i) seats.push_back({i + 1, 1001 + i});
  return seats;
}

// The engine's thread stops on an error as the transfer begins, during its
// first pass and during a vote: the transfer or vote ends failed and is told
// once, and from then on the vote verbs refuse at once (nobody would carry
// them out), so that the window neither waits for a transfer nobody runs nor
// puts the units into vote mode again.
TEST(ConferenceControllerTest, AfterTheEngineStoppedTheVoteIsToldFailedOnceAndTheVerbsRefuseAtOnce) {
  const struct {
    const char* name;
    bool vote;
    std::function<bool(ConferenceController&)> stopWhen;
  } cases[] = {
      // The engine reads the host at its pass's start: a Reset that came just
      // after that read is sent, and its first unit, within the same pass.
      {"as the transfer begins", false,
       [](ConferenceController& e) {
         return e.GetVoteState() == VOTE_STATE_RESET ||
                (e.GetVoteState() == VOTE_STATE_SENDING && TallyOf(e).ReadingsDone <= 1);
       }},
      {"during the transfer's first pass", false,
       [](ConferenceController& e) { return e.GetVoteState() == VOTE_STATE_SENDING && TallyOf(e).ReadingsDone >= 1; }},
      {"during the vote", true, [](ConferenceController& e) { return e.GetVoteState() == VOTE_STATE_READING; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingHost host;
    test::StoppingHost stopping(host, c.stopWhen);
    test::EngineRig rig;  // last: the engine stops before its hosts go
    std::string error;
    ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
    rig.AddVoters(SevenVoters());
    rig.Setup().host = &stopping;
    ASSERT_TRUE(rig.StartCore().Ok());
    ConferenceController& engine = rig.Engine();
    stopping.SetEngine(&engine);
    host.status.SetVoteModeActive(true);
    engine.Activate();
    ASSERT_TRUE(engine.EnterVoteMode(false));
    if (c.vote) {
      ASSERT_EQ(WaitProcessingEvents([&] { return host.Count("NotifyVoteModeProgress 7 1") == 1; }, nullptr, 10s),
                WaitResult::Done);
      ASSERT_TRUE(engine.StopVoteModeTransfer());
      ASSERT_TRUE(engine.SetDelegateVoteTime(30, false));
      ASSERT_TRUE(engine.StartVoting());
    }
    ASSERT_EQ(WaitProcessingEvents([&] { return host.Count(EngineNotice::VoteFinished) > 0; }, nullptr, 10s),
              WaitResult::Done)
        << "the failure is told";
    EXPECT_TRUE(stopping.Thrown());
    EXPECT_TRUE(rig.Logged("the engine stops: the meeting's state is gone"));
    EXPECT_EQ(engine.GetVoteState(), VOTE_STATE_IDLE);
    EXPECT_EQ(TallyOf(engine).Outcome, VOTE_OUTCOME_FAILED);
    EXPECT_EQ(engine.GetVoteFailureCause(), "the engine stopped: the meeting's state is gone");
    if (!c.vote) {
      const auto progress = host.Arguments(EngineNotice::VoteModeProgress);
      EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](const auto& a) { return a.second == 1; }), 0)
          << "the first pass had not ended: only the failure's notice tells the window";
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.EnterVoteMode(false)) << "no thread would send vote mode";
    EXPECT_FALSE(engine.StopVoteModeTransfer());
    EXPECT_FALSE(engine.StartVoting());
    EXPECT_FALSE(engine.StopVoteTimer());
    EXPECT_FALSE(engine.ClearDrawnVoteMarks({DrawnVoteMark{1, 3, true, true}})) << "the window clears them itself";
    EXPECT_FALSE(engine.LeaveVoteMode()) << "the window leaves vote mode without waiting";
    EXPECT_FALSE(engine.CancelVote()) << "nothing runs";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(engine.GetVoteState(), VOTE_STATE_IDLE);
    EXPECT_EQ(TallyOf(engine).Outcome, VOTE_OUTCOME_FAILED) << "nothing the window did since changed the outcome";
    WaitProcessingEvents([] { return false; }, nullptr, 200ms);
    EXPECT_EQ(host.Count(EngineNotice::VoteFinished), 1) << "told once";
  }
}

// An engine whose thread was ended under a vote or a transfer (no error, no
// last word): its thread runs no pass, so a cancel or a stop of the transfer
// ends at once rather than waiting the whole bound for a pass.
TEST(ConferenceControllerTest, AnEndedEnginesCancelAndTransferStopEndAtOnce) {
  for (const bool vote : {false, true}) {
    SCOPED_TRACE(vote ? "a vote" : "a transfer");
    test::EngineRig rig;
    std::string error;
    ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
    rig.AddVoters(SevenVoters());
    ASSERT_TRUE(rig.StartCore().Ok());
    ConferenceController& engine = rig.Engine();
    rig.Host().status.SetVoteModeActive(true);
    engine.Activate();
    ASSERT_TRUE(engine.EnterVoteMode(false));
    if (vote) {
      ASSERT_EQ(WaitProcessingEvents([&] { return rig.Host().Count("NotifyVoteModeProgress 7 1") == 1; }, nullptr, 10s),
                WaitResult::Done);
      ASSERT_TRUE(engine.StopVoteModeTransfer());
      ASSERT_TRUE(engine.SetDelegateVoteTime(30, false));
      ASSERT_TRUE(engine.StartVoting());
    }
    engine.Terminate();
    ASSERT_TRUE(engine.WaitFor(5s));
    ASSERT_NE(engine.GetVoteState(), VOTE_STATE_IDLE);
    const auto start = std::chrono::steady_clock::now();
    if (vote) {
      EXPECT_TRUE(engine.CancelVote());
      EXPECT_EQ(TallyOf(engine).Outcome, VOTE_OUTCOME_CANCELLED);
    } else {
      EXPECT_FALSE(engine.StopVoteModeTransfer());
      EXPECT_TRUE(engine.CancelVote());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(engine.GetVoteState(), VOTE_STATE_IDLE);
    EXPECT_FALSE(engine.EnterVoteMode(false));
  }
}

}  // namespace
}  // namespace vandrel
