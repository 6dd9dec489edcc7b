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
#include "tests/engine/CuSimProcess.h"
#include "tests/engine/FakeLinkPort.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::CuSimProcess;

// Drives one ConferenceController per test in two settings: over a fake port with no timer, mostly
// suspended, and live on its own thread against the simulator process. Input is a setter, an
// operator request, a tick or a scripted key request; the engine answers with frames on the line
// and with calls to the host, sound and camera. The doubles here turn most of those calls into
// short texts, which the tests compare whole. Host notices pass through the call queue, so they
// arrive only while the main thread processes events. Objects handed to the engine by pointer have
// to outlive it, which fixes the order of declaration and teardown.
class RecordingHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice notice, std::int32_t a, std::int32_t b) override {
    // One text per notice, the name and both numbers, as in "NotifyChannelChanged 1 1001". Tests
    // match it exactly, so a change of format breaks them.
    notices.push_back(std::string(EngineNoticeName(notice)) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  std::vector<std::string> notices;
};

// The warning player and the camera tracking as the engine thread calls them.
class SoundDouble : public WarningSound {
 public:
  bool HasSoundDevice() const override { return true; }
  // Reads and disarms in one step: the first call answers true and later ones false until armed is
  // set again.
  bool TakeArmed() override { return armed.exchange(false); }
  bool Play(const std::string& file) override {
    std::lock_guard<std::mutex> hold(mutex);
    played.push_back(file);
    // Once one play has come from another thread the flag stays set, so a later play on the main
    // thread cannot hide it.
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
  // Hands out a copy made under the lock, as the engine thread may still be adding entries while a
  // test compares them.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
  }
  std::atomic<int> serviced{0};

 private:
  // A stop has no unit to report and passes 0, so its entry reads "stopped 1 0" for channel 1.
  void Add(const char* what, int channel, std::uint32_t unit) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(std::string(what) + " " + std::to_string(channel) + " " + std::to_string(unit));
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

// Copies the three work tables into a temporary folder, so that rows a test appends do not end up
// in the set under DBWork.
fs::path MakeDataRoot() {
  fs::path root = test::MakeTempFolder("data");
  for (const char* file : {kSpeakerListFile, kReplyListFile, kSeatInformationFile})
    fs::copy_file(test::BinDir() / "DBWork" / file, root / file);
  return root;
}

// Reads the whole log again at each call and counts the lines marked " in  ", with two spaces
// after the word; these are the frames the simulator received.
std::size_t FramesIn(const fs::path& log) {
  std::size_t count = 0;
  std::istringstream in(test::ReadFileText(log));
  for (std::string line; std::getline(in, line);)
    if (line.find(" in  ") != std::string::npos) ++count;
  return count;
}

// The engine keeps pointers to the link, the queue and the host, and the link one to the port.
// Members are destroyed in reverse order, so the engine must stay last and the port ahead of the
// link.
struct SuspendedEngine {
  test::FakeLinkPort port;
  sercomm link{true, &port, nullptr, sercomm::Threading::Manual};
  VCLSynchThread calls;
  RecordingHost host;
  std::unique_ptr<ConferenceController> engine;
  SuspendedEngine() {
    port.open = true;
    ConferenceEngineSetup setup;
    setup.link = &link;
    setup.calls = &calls;
    setup.host = &host;
    setup.dataRoot = MakeDataRoot();
    setup.startTimer = false;
    // True creates the engine suspended, so nothing runs until ResumeEngine; the live fixture
    // passes false.
    engine = std::make_unique<ConferenceController>(true, std::move(setup));
  }
};

TEST(ConferenceControllerTest, ValidateOnlyAnswersWithoutStoring) {
  SuspendedEngine s;
  ConferenceController& e = *s.engine;
  ASSERT_TRUE(e.TablesOpen());
  struct Case {
    const char* name;
    // The argument is the validate-only flag: true only asks whether the value would be accepted,
    // false stores it.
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
    // The value must differ from the one already there. If they were equal, a setter that never
    // stores and one that stores during validation would both pass.
    ASSERT_NE(before, c.stored);
    EXPECT_TRUE(c.set(true));
    EXPECT_EQ(c.get(), before);
    EXPECT_TRUE(c.set(false));
    EXPECT_EQ(c.get(), c.stored);
  }
  // The channel manager follows the setters that concern it.
  EXPECT_EQ(e.ChannelManager().ChannelCount(), 1);
  // These values are left over from the loop's storing calls, so the checks depend on it having
  // run. The single channel expected above goes with a stored speaker number of 0.
  EXPECT_EQ(e.ChannelManager().ChairmanMode(), 2);
  EXPECT_EQ(e.ChannelManager().ChairmanUnit(), 0xFFFFFFu);
  // Out of range: refused with validate-only too, and nothing stored.
  EXPECT_FALSE(e.SetVoteMode(2, true));
  EXPECT_FALSE(e.SetSpeakerTimeForewarning(7000, false));
  EXPECT_FALSE(e.SetPriorityUnit(-1, false));
  // The loop stored 30; had the refused 7000 got through, it would show here.
  EXPECT_EQ(e.GetSpeakerTimeForewarning(), 30);
}

TEST(ConferenceControllerTest, RequestsOfASuspendedOrEndedEngineReturnAtOnce) {
  SuspendedEngine s;
  ConferenceController& e = *s.engine;
  // Makes five requests that must all be refused and returns the time they took together. The
  // levels start at 9 so that a refused read can be seen to leave the buffer alone.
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
  e.Deactivate();  // nobody runs a pass: returns at once
  EXPECT_FALSE(e.Active());
  // Started, then ended: the same.
  e.ResumeEngine();
  e.Terminate();
  // The thread must have ended before the second round, or the requests would meet an engine that
  // is still running.
  ASSERT_TRUE(e.WaitFor(5s));
  EXPECT_LT(requests(), 500ms);
  e.Activate();
  e.Deactivate();
  EXPECT_FALSE(e.Active());
}

class LiveEngineTest : public ::testing::Test {
 protected:
  // The order matters: the simulator has to run before its device path can be opened, the port is
  // open before the link is activated, and the engine comes last because it is created unsuspended
  // and uses all of them.
  void SetUp() override {
    log_ = test::MakeTempFolder("sim") / "sim.log";
    std::string error;
    ASSERT_TRUE(sim_.Start({"--log", log_.string()}, error)) << error;
    ASSERT_TRUE(CentralUnitPortHandle.OpenDevice(sim_.SlavePath()));
    link_ = std::make_unique<sercomm>(false);
    ASSERT_TRUE(link_->SetPortActive(true, false));
    calls_ = std::make_unique<VCLSynchThread>();
    ConferenceEngineSetup setup;
    setup.link = link_.get();
    setup.calls = calls_.get();
    setup.host = &host_;
    dataRoot_ = MakeDataRoot();
    setup.dataRoot = dataRoot_;
    setup.sound = &sound_;
    setup.camera = &camera_;
    setup.onLog = [this](std::int32_t, const std::string& text) {
      // The engine may log from its own thread while Logged searches on the main thread, so both
      // take this mutex.
      std::lock_guard<std::mutex> hold(logMutex_);
      logged_.push_back(text);
    };
    engine_ = std::make_unique<ConferenceController>(false, std::move(setup));
  }
  // Takes things down in reverse: the engine goes before the queue and link it points to, and the
  // port closes before the simulator stops. It also runs after a failed SetUp, where resetting an
  // empty pointer does nothing.
  void TearDown() override {
    engine_.reset();
    calls_.reset();
    link_.reset();
    CentralUnitPortHandle.Close();
    sim_.Stop();
  }
  void Process(std::chrono::milliseconds time) {
    // The condition is never true, so this lasts the full time, but events are handled meanwhile,
    // which a plain sleep would not do.
    WaitProcessingEvents([] { return false; }, nullptr, time);
  }

  bool Logged(const std::string& part) {
    std::lock_guard<std::mutex> hold(logMutex_);
    for (const std::string& l : logged_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::mutex logMutex_;
  std::vector<std::string> logged_;
  fs::path dataRoot_;
  SoundDouble sound_;
  CameraDouble camera_;
  fs::path log_;
  CuSimProcess sim_;
  RecordingHost host_;
  std::unique_ptr<sercomm> link_;
  std::unique_ptr<VCLSynchThread> calls_;
  std::unique_ptr<ConferenceController> engine_;
};

TEST_F(LiveEngineTest, TheEngineWaitsWhileTheMainThreadHoldsTheLine) {
  {
    std::unique_lock<ConversationLock> line(CentralUnitConversationLock);
    engine_->Activate();
    Process(900ms);
    EXPECT_EQ(FramesIn(log_), 0u);
  }
  Process(900ms);
  // The lock went with the block above. Without a second activation, at least three frames must
  // arrive in the same 900 ms that brought none before.
  EXPECT_GT(FramesIn(log_), 2u);
}

TEST_F(LiveEngineTest, DeactivationIsNotHeldUpByAFullCallQueue) {
  // Fill the call queue; the main thread does not drain it while it waits.
  while (calls_->QueueUICall(0, 0, nullptr, nullptr)) {
  }
  host_.status.SetConferenceState(1);
  engine_->Activate();
  ASSERT_TRUE(sim_.Script({"request 1001"}));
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
  // Either outcome passes. The notice is compared by its beginning only, since the battery level
  // after the unit number is not fixed here.
  EXPECT_TRUE(Logged("NotifyBatteryLevel dropped") ||
              std::any_of(host_.notices.begin(), host_.notices.end(),
                          [](const std::string& n) { return n.rfind("NotifyBatteryLevel 1001 ", 0) == 0; }));
}

TEST_F(LiveEngineTest, ASpeakersTimeWarnsOnceRunsOutAndEndsTheTurn) {
  {
    TableSession session;
    Table seats(session);
    seats.SetDatabaseName(dataRoot_);
    seats.SetTableName(kSeatInformationFile);
    seats.Open();
    seats.Append();
    seats.SetFieldValue("SeatInfoID", 1);
    seats.SetFieldValue("SeatNumber", 1);
    seats.SetFieldValue("DelegateUnitID", 1001);
    seats.SetFieldValue("LastName", QString("Lee"));
    // 30 tenths are 3 seconds, so the turn can run out well within the 8 seconds waited below.
    seats.SetFieldValue("SpeakingTime", 30);  // tenths
    seats.Post();
  }
  engine_->SetSpeakerTimeForewarning(1, false);
  engine_->SetUseSpeakerTimeWarning(true);
  engine_->SetSpeakerTimeWarningSound("warning.wav");
  engine_->SetInterruptSpeakerAutomatically(true);
  engine_->CameraTrackingActive = true;
  host_.status.SetConferenceState(1);
  engine_->Activate();
  ASSERT_TRUE(sim_.Script({"request 1001"}));
  // Channel 1 falling back to unit 0 is the last notice expected, so the wait ends there. Its
  // result is not checked; a timeout shows up as a wrong count below.
  WaitProcessingEvents(
      [&] { return std::count(host_.notices.begin(), host_.notices.end(), "NotifyChannelChanged 1 0") > 0; },
      engine_.get(), 8s);
  auto count = [&](const std::string& n) { return std::count(host_.notices.begin(), host_.notices.end(), n); };
  EXPECT_EQ(count("NotifyChannelChanged 1 1001"), 1);
  EXPECT_EQ(count("NotifySpeakingTimeExpired 1 1"), 1);
  EXPECT_EQ(count("NotifySpeakingTimeExpired 1 0"), 1);
  EXPECT_EQ(count("NotifyChannelChanged 1 0"), 1);
  EXPECT_EQ(sound_.played, (std::vector<std::string>{"warning.wav"}));
  EXPECT_FALSE(sound_.playedOffMain) << "sound is main-thread only";
  // Comparing the whole list checks the order too: aimed before started, then stopped, with no
  // repeats.
  EXPECT_EQ(camera_.Calls(), (std::vector<std::string>{"aim 1 1001", "started 1 1001", "stopped 1 0"}));
  EXPECT_GT(camera_.serviced.load(), 0);
  // The automatic interruption switched the microphone off on the line.
  std::istringstream in(test::ReadFileText(log_));
  bool micOff = false;
  for (std::string line; std::getline(in, line);)
    micOff = micOff || line.find(" in  01 09 00 03 E9 01 01 01") != std::string::npos;
  EXPECT_TRUE(micOff);
}

// An engine whose pass is slow: the camera service takes a while.
class SlowCamera : public CameraTracking {
 public:
  void AimCameraAtUnit(int, std::uint32_t) override {}
  void SpeakerStarted(int, std::uint32_t) override {}
  void SpeakerStopped(int) override {}
  void ServiceCameras() override {
    // Raised only during the sleep, so a test that sees it knows a pass is under way.
    inService = true;
    std::this_thread::sleep_for(400ms);
    inService = false;
  }
  std::atomic<bool> inService{false};
};

TEST(ConferenceControllerTest, TimersFireOnTheMainThreadWhileADeactivationWaitsForASlowPass) {
  test::FakeLinkPort port;
  sercomm link{true, &port, nullptr, sercomm::Threading::Manual};
  VCLSynchThread calls;
  RecordingHost host;
  SlowCamera camera;
  ConferenceEngineSetup setup;
  setup.link = &link;
  setup.calls = &calls;
  setup.host = &host;
  setup.dataRoot = MakeDataRoot();
  setup.startTimer = false;
  setup.camera = &camera;
  ConferenceController engine(false, std::move(setup));
  engine.CameraTrackingActive = true;
  engine.Activate();
  // Deactivation must begin inside the 400 ms service call. Returning as soon as the flag rises
  // leaves most of that time to wait through, hence the lower bound of 250 ms below.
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
  // At 20 ms a 400 ms wait has room for about 20 timeouts. Five are enough to show that events
  // were handled, with slack for a busy machine; a wait that blocked the main thread would give
  // none.
  EXPECT_GE(fired, 5) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

}  // namespace
}  // namespace vandrel
