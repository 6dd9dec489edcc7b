// The session with the central unit against the simulated central unit:
// the start-up frames byte for byte, the engine's polls only after a query
// that succeeded, the shut-down frames per shut-down mode, and the write-back
// of audio values only when they were read.

#include "console/CentralUnitSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/CentralUnitParameters.h"
#include "engine/EngineNames.h"
#include "platform/os/MainThread.h"
#include "platform/os/SerialPort.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Payloads = std::vector<std::vector<int>>;

class RecordingSessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  bool AskTurnOffDelegateUnits() override {
    ++asked;
    return turnOff;
  }
  void EnableCentralUnitControls() override { controls = "enabled"; }
  void DisableCentralUnitControls() override { controls = "disabled"; }

  std::vector<std::string> messages;
  int asked = 0;
  bool turnOff = true;
  std::string controls;
};

// The local time of day in seconds, as the simulator's log writes it.
double SecondsOfDayNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + micros / 1e6;
}

bool IsPoll(const test::LoggedFrame& frame) {
  return frame.Code() == CU_CMD_STATUS || frame.Code() == CU_CMD_NEXT_REQUEST || frame.Code() == CU_CMD_QUEUE_STATUS;
}

// The whole frame a payload to the central unit (address 0) makes.
std::vector<int> FrameOf(const std::vector<int>& payload) {
  std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  CentralUnitFrame frame;
  EXPECT_TRUE(CentralUnitFrame::Build(0, bytes.data(), bytes.size(), frame));
  return std::vector<int>(frame.bytes.begin(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(frame.size));
}

class CentralUnitSessionTest : public ::testing::Test {
 protected:
  // portDevice: the line's path for the console (the pty itself when empty).
  std::int32_t Start(const std::vector<std::string>& simOptions, const std::string& portDevice = {}) {
    std::string error;
    EXPECT_TRUE(rig_.StartSimulator(simOptions, error)) << error;
    ConferenceCoreSetup core;
    core.portDevice = portDevice.empty() ? rig_.Simulator().SlavePath() : portDevice;
    core.serialPort = &port_;
    core.host = &rig_.Host();
    core.dataRoot = rig_.DataRoot();
    CentralUnitSession::Timing timing;
    timing.closingPause = 0ms;
    session_ = std::make_unique<CentralUnitSession>(core, settings_, parameters_, host_, timing);
    const std::int32_t status = session_->Start();
    session_->EndStartup();
    return status;
  }
  // Lets the engine run for a while, events processed.
  void RunFor(std::chrono::milliseconds time) {
    WaitProcessingEvents([] { return false; }, nullptr, time);
  }
  std::vector<test::LoggedFrame> Received() const { return rig_.FramesReceived(); }
  // The frames received, as whole frames, from index from on, polls left out.
  static std::vector<std::vector<int>> FramesOf(const std::vector<test::LoggedFrame>& frames, std::size_t from = 0) {
    std::vector<std::vector<int>> out;
    for (std::size_t i = from; i < frames.size(); ++i)
      if (!IsPoll(frames[i])) out.push_back(frames[i].bytes);
    return out;
  }
  static std::vector<std::vector<int>> Expected(const Payloads& payloads) {
    std::vector<std::vector<int>> out;
    for (const auto& p : payloads) out.push_back(FrameOf(p));
    return out;
  }

  test::EngineRig rig_;
  SerialPort port_;
  MainFormSettings settings_;
  CentralUnitParameters parameters_;
  RecordingSessionHost host_;
  std::unique_ptr<CentralUnitSession> session_;  // stops before the simulator
};

const std::vector<int> kOpenOptions = {0x28, 1, 1, 0, 20, 0};
const Payloads kAudioReadsBefore206 = {{0x16}, {0x18}, {0x1C}, {0x1E}, {0x20}, {0x22}, {0x2B}, {0x2C}, {0x2D}, {0x32}};
const Payloads kAudioReadsFrom206 = {{0x16}, {0x18}, {0x1C}, {0x4D}, {0x20}, {0x22},
                                     {0x2B}, {0x2C}, {0x2D}, {0x32}, {0x4C}};
const std::string kTooOld =
    "The central unit must be upgraded to central unit firmware version 2.00 \r\nand delegate firmware version 1.24 "
    "or later";
const std::string kNoContact = "No contact with the central unit!";
// The query's box names the way to ask again.
const std::string kQueryNoContact = kNoContact + "\r\nTo try again, choose File > Settings and press OK.";

TEST_F(CentralUnitSessionTest, StartUpFramesPerFirmwareAndThePollsOnlyAfterASuccessfulQuery) {
  struct Case {
    std::vector<std::string> sim;
    std::int32_t status;
    Payloads frames;  // after the opening options frame
    std::string message;
  };
  // A frame asked again after its reply went wrong: the query goes on.
  Payloads askedAgain = {kOpenOptions, {0x05}};
  askedAgain.insert(askedAgain.end(), kAudioReadsFrom206.begin(), kAudioReadsFrom206.end());
  askedAgain.insert(askedAgain.end(), {{0x09}, {0x10, 0x00}});
  Payloads versionsAgain = {{0x05}, {0x05}};
  versionsAgain.insert(versionsAgain.end(), kAudioReadsFrom206.begin(), kAudioReadsFrom206.end());
  versionsAgain.insert(versionsAgain.end(), {{0x09}, {0x10, 0x00}});
  Payloads reads205 = {{0x05}};
  reads205.insert(reads205.end(), kAudioReadsBefore206.begin(), kAudioReadsBefore206.end());
  reads205.insert(reads205.end(), {{0x09}, {0x10, 0x00}});
  Payloads reads206 = {{0x05}};
  reads206.insert(reads206.end(), kAudioReadsFrom206.begin(), kAudioReadsFrom206.end());
  reads206.insert(reads206.end(), {{0x09}, {0x10, 0x00}});
  const Case cases[] = {
      {{"--firmware", "1.99"}, CU_QUERY_FIRMWARE_TOO_OLD, {{0x05}}, kTooOld},
      {{"--unit-firmware", "1.23"}, CU_QUERY_FIRMWARE_TOO_OLD, {{0x05}}, kTooOld},
      {{"--firmware", "2.05"}, CU_QUERY_OK, reads205, ""},
      {{"--firmware", "2.06"}, CU_QUERY_OK, reads206, ""},
      {{"--firmware", "2.14"}, CU_QUERY_OK, reads206, ""},
      // A unit switched off: the opening frame three times in all, then the box.
      {{"--fault", "drop x100"}, CU_QUERY_NO_CONTACT, {kOpenOptions, kOpenOptions}, kQueryNoContact},
      // Garbage instead of replies is no answer either.
      {{"--fault", "badcheck x100"}, CU_QUERY_NO_CONTACT, {kOpenOptions, kOpenOptions}, kQueryNoContact},
      // Stops answering in the middle of the audio reads: the query ends there,
      // after the third try of the read whose replies stopped.
      {{"--fault", "delay 0 x4", "--fault", "drop x100"},
       CU_QUERY_NO_CONTACT,
       {{0x05}, {0x16}, {0x18}, {0x1C}, {0x1C}, {0x1C}},
       kQueryNoContact},
      // One reply late (after the time-out), lost or spoiled: asked again.
      {{"--fault", "late"}, CU_QUERY_OK, askedAgain, ""},
      {{"--fault", "delay 0", "--fault", "drop"}, CU_QUERY_OK, versionsAgain, ""},
      {{"--fault", "delay 0", "--fault", "badcheck"}, CU_QUERY_OK, versionsAgain, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sim));
    session_.reset();
    rig_.Stop();
    host_ = RecordingSessionHost();
    EXPECT_EQ(Start(c.sim), c.status);
    const double ended = SecondsOfDayNow();
    // A unit that never answers is given up after three tries of one
    // exchange, a time-out each: about 3 s, not more.
    if (c.status == CU_QUERY_NO_CONTACT) {
      EXPECT_LT(session_->LastStartDurations().queryMs, 4500.0);
    }
    Payloads expected = {kOpenOptions};
    expected.insert(expected.end(), c.frames.begin(), c.frames.end());
    const std::vector<std::vector<int>> wanted = Expected(expected);
    // The simulator logs what it read a little after: the query's frames are
    // waited for, and after a query that succeeded the engine's first polls.
    WaitProcessingEvents(
        [&] {
          const std::vector<test::LoggedFrame> now = Received();
          return now.size() >= wanted.size() &&
                 (c.status != CU_QUERY_OK || std::any_of(now.begin(), now.end(), IsPoll));
        },
        nullptr, 10s);
    // After a query that failed nothing more goes out: the line is watched a while.
    if (c.status != CU_QUERY_OK) RunFor(700ms);
    const std::vector<test::LoggedFrame> received = Received();
    // A central unit that stops answering costs one reply's wait, no more:
    // the start ends within a few seconds of the query's last frame on the
    // line (the time the simulator read it), however long the engine took
    // to get ready before it.
    ASSERT_GE(received.size(), wanted.size());
    double sinceLastFrame = ended - received[wanted.size() - 1].seconds;
    if (sinceLastFrame < -43200) sinceLastFrame += 86400;  // midnight between the two
    EXPECT_LT(sinceLastFrame, 3.0);
    // The query's frames come first, byte for byte; the engine's own frames
    // (its polls among them) only after a query that succeeded.
    std::vector<std::vector<int>> frames;
    for (const test::LoggedFrame& frame : received) frames.push_back(frame.bytes);
    ASSERT_GE(frames.size(), wanted.size());
    EXPECT_EQ(
        std::vector<std::vector<int>>(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(wanted.size())),
        wanted);
    std::size_t polls = 0;
    for (const test::LoggedFrame& frame : received) polls += IsPoll(frame) ? 1 : 0;
    if (c.status == CU_QUERY_OK) {
      EXPECT_GT(polls, 0u);
      EXPECT_TRUE(session_->Engine().Active());
      EXPECT_EQ(host_.controls, "enabled");
      EXPECT_TRUE(host_.messages.empty());
    } else {
      EXPECT_EQ(frames.size(), wanted.size());
      EXPECT_FALSE(session_->Engine().Active());
      EXPECT_EQ(host_.controls, "disabled");
      EXPECT_EQ(host_.messages, std::vector<std::string>{c.message});
    }
  }
}

TEST_F(CentralUnitSessionTest, TheOptionsFrameCarriesTheSettingsAndTheQueryFillsTheParameterBlock) {
  settings_.DelegateUnitPowerOffEnabled = false;
  settings_.LeaveListMode = 1;
  settings_.ReplyFunction = 2;
  ASSERT_EQ(Start({"--firmware", "2.06", "--serial", "654321"}), CU_QUERY_OK);
  const std::vector<test::LoggedFrame> received = Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].bytes, FrameOf({0x28, 1, 0, 1, 20, 1}));
  EXPECT_EQ(parameters_.CentralUnitVersion.load(), 206);
  EXPECT_EQ(parameters_.DelegateUnitVersion.load(), 124);
  EXPECT_EQ(parameters_.CentralUnitSerialNumber.load(), 654321u);
  EXPECT_TRUE(session_->AudioReadBack());
  // The limits come from the central unit: the equaliser's upper limit is not 0.
  EXPECT_GT(parameters_.eqLow.upper.load(), 0);
  EXPECT_GT(parameters_.volume.upper.load(), 0);
  EXPECT_FALSE(session_->CentralUnitPortFailed());
}

TEST_F(CentralUnitSessionTest, APortThatCannotBeOpenedIsReportedAndTheQueryFindsNoContact) {
  ConferenceCoreSetup core;
  core.portDevice = (rig_.DataRoot() / "no-such-port").string();
  core.serialPort = &port_;
  core.host = &rig_.Host();
  core.dataRoot = rig_.DataRoot();
  CentralUnitSession::Timing timing;
  timing.closingPause = 0ms;
  session_ = std::make_unique<CentralUnitSession>(core, settings_, parameters_, host_, timing);
  EXPECT_EQ(session_->Start(), CU_QUERY_NO_CONTACT);
  EXPECT_TRUE(session_->CentralUnitPortFailed());
  EXPECT_TRUE(session_->EngineRunning());
  EXPECT_FALSE(session_->Engine().Active());
  EXPECT_EQ(host_.messages, std::vector<std::string>{kQueryNoContact});
  settings_.ShutDownMode = 2;
  session_->AskShutDownMode();
  session_->ShutDown();
  EXPECT_EQ(host_.asked, 0);
}

TEST_F(CentralUnitSessionTest, RunTimeTablesThatCannotBeOpenedAreNamedAndTheUnitIsNotBlamed) {
  std::string error;
  ASSERT_TRUE(rig_.StartSimulator({}, error)) << error;
  const std::size_t framesBefore = Received().size();
  // The start's copy of the empty seat table failed (a full disk removes it).
  std::filesystem::remove(rig_.DataRoot() / kSeatInformationFile);
  ConferenceCoreSetup core;
  core.portDevice = rig_.Simulator().SlavePath();
  core.serialPort = &port_;
  core.host = &rig_.Host();
  core.dataRoot = rig_.DataRoot();
  session_ = std::make_unique<CentralUnitSession>(core, settings_, parameters_, host_);
  EXPECT_EQ(session_->Start(), CU_QUERY_NO_CONTACT);
  ASSERT_EQ(host_.messages.size(), 1u);
  const std::string& message = host_.messages[0];
  EXPECT_EQ(message.find(kNoContact), std::string::npos) << message;
  EXPECT_NE(message.find((rig_.DataRoot() / kSeatInformationFile).string() + ": "), std::string::npos) << message;
  EXPECT_EQ(Received().size(), framesBefore) << "no frame went to the central unit";
  EXPECT_FALSE(session_->EngineRunning());
}

TEST_F(CentralUnitSessionTest, ShutDownFramesPerModeWithAndWithoutTheWriteBack) {
  struct Case {
    std::int32_t mode;
    bool turnOff;  // the answer to string 150 in mode 2
    bool restore;
    bool unitsOff;
    int asked;
  };
  const Case cases[] = {
      {0, false, true, true, 0}, {1, true, true, false, 0},   {1, true, false, false, 0},
      {2, true, true, true, 1},  {2, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " answer " + std::to_string(c.turnOff) + " restore " +
                 std::to_string(c.restore));
    session_.reset();
    rig_.Stop();
    host_ = RecordingSessionHost();
    host_.turnOff = c.turnOff;
    settings_.ShutDownMode = c.mode;
    settings_.RestoreCentralUnitAtQuit = c.restore;
    ASSERT_EQ(Start({"--firmware", "2.06"}), CU_QUERY_OK);
    RunFor(300ms);
    const std::size_t before = Received().size();
    session_->AskShutDownMode();
    session_->EndCalls();
    session_->ShutDown();
    EXPECT_EQ(host_.asked, c.asked);

    const CentralUnitParameters& p = parameters_;
    Payloads expected;
    if (c.unitsOff) expected.push_back({0x26});
    expected.insert(expected.end(), {{0x01, 0x00, 0x01}, {0x09}, {0x10, 0x00}});
    if (c.restore) {
      expected.insert(expected.end(), {
                                          {0x17, p.eqLow.read, p.eqHigh.read},
                                          {0x19, p.volume.read},
                                          {0x1D, p.lineIn.read},
                                          {0x4E, p.lineToLine.read},
                                          {0x21, p.teleIn.read},
                                          {0x23, p.lineToTele.read},
                                          {0x4B, p.compression2Read, p.compression3Read},
                                          {0x0B, p.speaker.baseRead, p.speaker.topRead, 1},
                                          {0x0C, p.headphone.baseRead, p.headphone.topRead, 1},
                                          {0x0E, p.looseTalk.read, 1},
                                      });
    }
    expected.push_back({0x28, 0, 0, 0, 20, 0});
    EXPECT_EQ(FramesOf(Received(), before), Expected(expected));
    EXPECT_EQ(session_->CentralUnitStatus(), CU_QUERY_NO_CONTACT);
  }
}

TEST_F(CentralUnitSessionTest, AroundTheSettingsDialogTheUnitIsHandedBackAndQueriedAgain) {
  settings_.RestoreCentralUnitAtQuit = false;
  ASSERT_EQ(Start({"--firmware", "2.06"}), CU_QUERY_OK);
  session_->Engine().Deactivate();
  std::size_t before = Received().size();
  session_->RestoreCentralUnit();
  EXPECT_EQ(session_->CentralUnitStatus(), CU_QUERY_NO_CONTACT);
  EXPECT_EQ(FramesOf(Received(), before), Expected({{0x28, 0, 0, 0, 20, 0}}));

  before = Received().size();
  EXPECT_EQ(session_->QueryCentralUnit(), CU_QUERY_OK);
  EXPECT_EQ(session_->CentralUnitStatus(), CU_QUERY_OK);
  Payloads query = {kOpenOptions, {0x05}};
  query.insert(query.end(), kAudioReadsFrom206.begin(), kAudioReadsFrom206.end());
  EXPECT_EQ(FramesOf(Received(), before), Expected(query));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(CentralUnitSessionTest, ACentralUnitTooOldGetsTheShutDownFramesButNoWriteBack) {
  settings_.ShutDownMode = 2;
  settings_.RestoreCentralUnitAtQuit = true;
  host_.turnOff = false;
  ASSERT_EQ(Start({"--firmware", "1.99"}), CU_QUERY_FIRMWARE_TOO_OLD);
  const std::size_t before = Received().size();
  session_->AskShutDownMode();
  session_->EndCalls();
  session_->ShutDown();
  EXPECT_EQ(host_.asked, 1);
  EXPECT_EQ(settings_.ShutDownMode, 1);
  EXPECT_EQ(FramesOf(Received(), before), Expected({{0x01, 0x00, 0x01}, {0x09}, {0x10, 0x00}, {0x28, 0, 0, 0, 20, 0}}));
}

TEST_F(CentralUnitSessionTest, NoContactAtStartSendsNothingAtTheEndAndAsksNothing) {
  settings_.ShutDownMode = 2;
  ASSERT_EQ(Start({"--fault", "drop x100"}), CU_QUERY_NO_CONTACT);
  const std::size_t before = Received().size();
  session_->AskShutDownMode();
  session_->ShutDown();
  EXPECT_EQ(host_.asked, 0);
  EXPECT_EQ(Received().size(), before);
}

// The central unit goes silent mid-meeting: the close asks nothing and sends
// nothing it would wait out a second each for.
TEST_F(CentralUnitSessionTest, ACentralUnitGoneSilentHoldsUpNeitherTheQuestionNorTheEnd) {
  settings_.ShutDownMode = 2;
  settings_.RestoreCentralUnitAtQuit = true;
  ASSERT_EQ(Start({"--firmware", "2.06"}), CU_QUERY_OK);
  RunFor(300ms);
  ASSERT_TRUE(rig_.Simulator().Script({"fault drop x100000"}));
  for (int i = 0; i < 100 && !session_->Engine().LineSilent(); ++i) RunFor(100ms);
  ASSERT_TRUE(session_->Engine().LineSilent()) << "the engine never found the line silent";
  const auto begin = std::chrono::steady_clock::now();
  session_->AskShutDownMode();
  session_->EndCalls();
  session_->ShutDown();
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(host_.asked, 0) << "the operator was asked to turn off units nothing can reach";
  // Before, the shut-down and write-back frames waited out their replies: about 7 s.
  EXPECT_LT(took, 3s) << std::chrono::duration<double>(took).count() << " s";
}

// The line hangs up in the middle of the polls and comes back on the same path:
// the session's link opens it again by itself and polls on, the hang-up is one
// error for the status window (not one per failed pass), and nothing is shown
// in a message box.
TEST_F(CentralUnitSessionTest, AHungUpLineIsOpenedAgainAndReportedOnce) {
  const std::filesystem::path link = test::MakeTempFolder("session-line") / "cu-line";
  ASSERT_EQ(Start({"--link", link.string()}, link.string()), CU_QUERY_OK);
  RunFor(300ms);
  session_->Core().Link().TakeError();
  ASSERT_TRUE(rig_.Simulator().Script({"hangup 500"}));
  std::string line;
  ASSERT_TRUE(rig_.Simulator().ReadLine(line, 5s));
  ASSERT_EQ(line.rfind("pty ", 0), 0u) << line;
  const std::size_t before = Received().size();
  bool polled = false;
  for (int i = 0; i < 100 && !polled; ++i) {
    RunFor(50ms);
    const std::vector<test::LoggedFrame> frames = Received();
    polled = std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end(), IsPoll) >= 3;
  }
  EXPECT_TRUE(polled) << "no polls on the line brought back";
  EXPECT_TRUE(session_->PortOpen());
  EXPECT_NE(session_->Core().Link().TakeError(), CU_LINK_ERROR_NONE);
  RunFor(600ms);
  EXPECT_EQ(session_->Core().Link().TakeError(), CU_LINK_ERROR_NONE);
  EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
}  // namespace vandrel
