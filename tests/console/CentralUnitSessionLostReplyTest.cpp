// The session's start when one reply of the start-up query goes wrong on the
// line: lost, late, spoiled or a byte short, at each exchange in turn (the
// options frame, the firmware versions, every audio read, and the two frames
// after the query that clear the requests and end vote mode). The central
// unit is the simulator's model answering in memory; only the lost replies
// cost time, a short reply time-out each.

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/CentralUnitSession.h"
#include "engine/CentralUnitParameters.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Fault = test::InMemoryCentralUnit::ReplyFault;

// Each exchange is sent at most three times in all.
constexpr int kTries = 3;

class LostReplySessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  bool AskTurnOffDelegateUnits() override { return false; }
  void EnableCentralUnitControls() override { controls = "enabled"; }
  void DisableCentralUnitControls() override { controls = "disabled"; }
  std::vector<std::string> messages;
  std::string controls;
};

// Every value the query reads into the parameter block, in one list.
std::vector<int> ReadValues(const CentralUnitParameters& p) {
  std::vector<int> values = {p.CentralUnitVersion.load(), p.DelegateUnitVersion.load(),
                             static_cast<int>(p.CentralUnitSerialNumber.load())};
  for (const CentralUnitLevel* level :
       {&p.eqLow, &p.eqHigh, &p.volume, &p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele})
    values.insert(values.end(), {level->read.load(), level->lower.load(), level->upper.load()});
  values.insert(values.end(), {p.looseTalk.read.load(), p.looseTalk.lower.load(), p.looseTalk.upper.load()});
  for (const DelegateUnitLevels* levels : {&p.speaker, &p.headphone})
    values.insert(values.end(),
                  {levels->baseRead.load(), levels->topRead.load(), levels->lower.load(), levels->upper.load()});
  values.insert(values.end(), {p.roomTypeRead.load(), p.compression2Read.load(), p.compression3Read.load()});
  return values;
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::Dropped: return "dropped";
    case Fault::Late: return "late";
    case Fault::Spoiled: return "spoiled";
    case Fault::Short: return "short";
  }
  return "?";
}

class SessionLostReplyTest : public ::testing::Test {
 protected:
  void SetUp() override { cu_.Attach(rig_.Port()); }
  void TearDown() override { session_.reset(); }

  // A session's start on the central unit as the earlier session's end
  // left it (the earlier session ended first: its shut-down frames are no
  // part of the start).
  std::int32_t Start() {
    session_.reset();
    host_ = LostReplySessionHost();
    parameters_ = std::make_unique<CentralUnitParameters>();
    ConferenceCoreSetup core;
    core.linkPort = &rig_.Port();
    core.host = &rig_.Host();
    core.dataRoot = rig_.DataRoot();
    core.runEngineThread = false;
    core.startTimer = false;
    CentralUnitSession::Timing timing;
    timing.closingPause = 0ms;
    timing.replyTimeoutMs = kReplyTimeoutMs;
    session_ = std::make_unique<CentralUnitSession>(core, settings_, *parameters_, host_, timing);
    const std::int32_t status = session_->Start();
    session_->EndStartup();
    return status;
  }
  // How often the console wrote a frame with this code since frame index from.
  long Sent(std::uint8_t code, std::size_t from) const {
    const std::vector<test::LineFrame> frames = cu_.Frames();
    return std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                         [&](const test::LineFrame& f) { return f.toCentralUnit && f.Code() == code; });
  }

  // Long enough for an answer from memory on a loaded machine (the link's
  // own thread writes the frame, and a sanitizer run three tests to a core
  // has kept it waiting over 250 ms); a lost reply costs it once.
  static constexpr unsigned kReplyTimeoutMs = 600;
  test::InMemoryCentralUnit cu_{{1001, 1002, 1003}};
  test::EngineRig rig_;
  MainFormSettings settings_;
  std::unique_ptr<CentralUnitParameters> parameters_;
  LostReplySessionHost host_;
  std::unique_ptr<CentralUnitSession> session_;  // ends before the rig
};

TEST_F(SessionLostReplyTest, OneReplyGoneWrongAtAnyExchangeIsAskedAgainAndTheStartGoesOn) {
  // The values a start without faults reads: a start with one fault reads the same.
  ASSERT_EQ(Start(), CU_QUERY_OK);
  const std::vector<int> sound = ReadValues(*parameters_);
  // The exchanges in their order, on firmware 2.06; the last two are the
  // frames after the query, answered by an acknowledge.
  const std::vector<std::uint8_t> exchanges = {CU_CMD_SET_OPTIONS,
                                               CU_CMD_READ_VERSIONS,
                                               CU_CMD_GET_EQ,
                                               CU_CMD_GET_VOLUME,
                                               CU_CMD_GET_LINE_IN,
                                               CU_CMD_GET_LINE_TO_LINE_V206,
                                               CU_CMD_GET_TELE_IN,
                                               CU_CMD_GET_LINE_TO_TELE,
                                               CU_CMD_GET_DU_SPEAKER_LEVELS,
                                               CU_CMD_GET_DU_HEADPHONE_LEVELS,
                                               CU_CMD_GET_DU_LOOSE_TALK_TIME,
                                               CU_CMD_GET_ROOM_TYPE,
                                               CU_CMD_GET_MIC_COMPRESSION,
                                               CU_CMD_CLEAR_REQUEST,
                                               CU_CMD_SET_VOTE_MODE};
  const std::vector<std::uint8_t> acknowledged = {CU_CMD_SET_OPTIONS, CU_CMD_CLEAR_REQUEST, CU_CMD_SET_VOTE_MODE};
  for (const std::uint8_t code : exchanges) {
    for (const Fault fault : {Fault::Dropped, Fault::Late, Fault::Spoiled, Fault::Short}) {
      const bool acknowledge = std::find(acknowledged.begin(), acknowledged.end(), code) != acknowledged.end();
      // An acknowledge has no data byte to lose.
      if (acknowledge && fault == Fault::Short) continue;
      SCOPED_TRACE(testing::Message() << "reply to 0x" << std::hex << int{code} << " " << FaultName(fault));
      session_.reset();
      const std::size_t from = cu_.FrameCount();
      cu_.FaultNextReply(code, 0, fault);
      EXPECT_EQ(Start(), CU_QUERY_OK);
      EXPECT_TRUE(host_.messages.empty()) << testing::PrintToString(host_.messages);
      EXPECT_EQ(host_.controls, "enabled");
      EXPECT_TRUE(session_->EngineRunning() && session_->Engine().Active());
      EXPECT_TRUE(session_->AudioReadBack());
      EXPECT_EQ(ReadValues(*parameters_), sound);
      // The frame whose reply went wrong went out again; none more than three times.
      EXPECT_GE(Sent(code, from), 2);
      for (const std::uint8_t other : exchanges) EXPECT_LE(Sent(other, from), kTries) << int{other};
    }
  }
}

// A central unit that never answers: the opening frame is sent three times in
// all, each waiting its time-out, and the box names the way to ask again.
TEST_F(SessionLostReplyTest, ACentralUnitThatNeverAnswersIsGivenUpAfterTheThirdTryWithTheWayToTryAgain) {
  for (int i = 0; i < 10; ++i) cu_.FaultNextReply(CU_CMD_SET_OPTIONS, 0, Fault::Dropped);
  const std::size_t from = cu_.FrameCount();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(Start(), CU_QUERY_NO_CONTACT);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(Sent(CU_CMD_SET_OPTIONS, from), kTries);
  EXPECT_EQ(cu_.FrameCount() - from, static_cast<std::size_t>(kTries)) << "only the opening frame went out";
  EXPECT_EQ(host_.messages, std::vector<std::string>{"No contact with the central unit!\r\n"
                                                     "To try again, choose File > Settings and press OK."});
  EXPECT_EQ(host_.controls, "disabled");
  EXPECT_FALSE(session_->Engine().Active());
  // Three time-outs, and not a fourth.
  EXPECT_GE(took, std::chrono::milliseconds(kTries * kReplyTimeoutMs));
  EXPECT_LT(took, std::chrono::milliseconds((kTries + 1) * kReplyTimeoutMs) + 2s);
}

// The query again in an operator's command (the Settings dialog's OK) on a
// unit that does not answer: the window's events go on through its waits
// (a timer of the window's ticks). The start's own query, made while the
// window is being built, processes none.
TEST_F(SessionLostReplyTest, TheQueryInACommandKeepsTheWindowAnsweringWhileItWaits) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  cu_.FaultNextReply(CU_CMD_SET_OPTIONS, 0, Fault::Dropped);
  ASSERT_EQ(Start(), CU_QUERY_OK);
  EXPECT_EQ(ticks, 0) << "the start processed the window's events";

  for (int i = 0; i < kTries; ++i) cu_.FaultNextReply(CU_CMD_SET_OPTIONS, 0, Fault::Dropped);
  EXPECT_EQ(session_->QueryCentralUnit(), CU_QUERY_NO_CONTACT);
  // Three time-outs of 250 ms: a tick every 20 ms while they run.
  EXPECT_GE(ticks, 10) << "the window froze while the query waited";
  EXPECT_EQ(host_.messages.size(), 1u);
}

// Firmware too old is an answer: the versions are asked once, and the box
// is the firmware's.
TEST_F(SessionLostReplyTest, FirmwareTooOldIsNotAskedAgain) {
  test::InMemoryCentralUnit old({1001}, 199);
  test::EngineRig rig;
  old.Attach(rig.Port());
  ConferenceCoreSetup core;
  core.linkPort = &rig.Port();
  core.host = &rig.Host();
  core.dataRoot = rig.DataRoot();
  core.runEngineThread = false;
  core.startTimer = false;
  CentralUnitSession::Timing timing;
  timing.closingPause = 0ms;
  timing.replyTimeoutMs = kReplyTimeoutMs;
  CentralUnitParameters parameters;
  {
    CentralUnitSession session(core, settings_, parameters, host_, timing);
    EXPECT_EQ(session.Start(), CU_QUERY_FIRMWARE_TOO_OLD);
    session.EndStartup();
  }
  const std::vector<test::LineFrame> frames = old.Frames();
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const test::LineFrame& f) { return f.toCentralUnit && f.Code() == CU_CMD_READ_VERSIONS; }),
            1);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].rfind("The central unit must be upgraded", 0), 0u) << host_.messages[0];
}

}  // namespace
}  // namespace vandrel
