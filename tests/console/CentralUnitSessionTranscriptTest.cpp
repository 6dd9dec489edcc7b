// The program's start-up and shut-down frames on the line, byte for byte
// against golden files in tests/console/golden/: the session's start (the
// options frame, the firmware versions, the audio values, requests cleared
// and vote mode ended, the engine activated) with the engine's first second
// after it, and the close (the units switched off, microphones off, requests
// cleared, vote mode ended, the audio values written back, the session
// closed). The engine is stepped by hand over the simulated central unit
// answering on the port in memory, so the frames depend on nothing but the
// order of the steps (see the README on rewriting the files).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/CentralUnitSession.h"
#include "engine/CentralUnitParameters.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// The window's side: messages kept, the units turned off when asked.
class AnsweringSessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  bool AskTurnOffDelegateUnits() override {
    ++asked;
    return true;
  }
  std::vector<std::string> messages;
  int asked = 0;
};

class SessionTranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cu_.Attach(rig_.Port());
    ConferenceCoreSetup core;
    core.linkPort = &rig_.Port();
    core.host = &rig_.Host();
    core.dataRoot = rig_.DataRoot();
    core.runEngineThread = false;  // stepped here until the close
    core.startTimer = false;
    CentralUnitSession::Timing timing;
    timing.closingPause = 0ms;
    session_ = std::make_unique<CentralUnitSession>(core, settings_, parameters_, host_, timing);
  }
  void TearDown() override { session_.reset(); }

  // The engine's first second after the start: ten ticks, a pass after each.
  void FirstSecond() {
    ConferenceController& engine = session_->Engine();
    for (int tick = 0; tick < 10; ++tick) {
      engine.TimerTick();
      engine.Pass();
    }
  }

  test::InMemoryCentralUnit cu_{{1001, 1002, 1003}};
  test::EngineRig rig_;
  MainFormSettings settings_;
  CentralUnitParameters parameters_;
  AnsweringSessionHost host_;
  std::unique_ptr<CentralUnitSession> session_;  // ends before the rig
};

TEST_F(SessionTranscriptTest, StartUpAndShutDown) {
  ASSERT_EQ(session_->Start(), CU_QUERY_OK);
  session_->EndStartup();
  EXPECT_TRUE(session_->Engine().Active());
  FirstSecond();
  const std::size_t started = cu_.FrameCount();
  EXPECT_TRUE(test::MatchesGoldenFile(
      "tests/console/golden/session-start-up.txt",
      test::TranscriptText(
          {"The session's start with the window's default settings on a central unit of firmware 2.06,",
           "then the engine's first second (ten ticks, a pass after each)."},
          cu_.Lines())));

  // The close as the window runs it: the question, the call queue's end, the shut-down.
  session_->AskShutDownMode();
  EXPECT_EQ(host_.asked, 1);
  session_->EndCalls();
  session_->ShutDown();
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(test::MatchesGoldenFile(
      "tests/console/golden/session-shut-down.txt",
      test::TranscriptText({"The session's close with the window's default settings: the operator asked to turn the",
                            "delegate units off, the audio values read at the start written back."},
                           cu_.Lines(started))));
}

// Replies gone wrong at the start: each frame whose reply went wrong is sent
// again right after its time-out, and the start goes on as without them.
TEST_F(SessionTranscriptTest, StartUpWithRepliesLostLateAndShort) {
  using Fault = test::InMemoryCentralUnit::ReplyFault;
  cu_.FaultNextReply(CU_CMD_READ_VERSIONS, 0, Fault::Dropped);
  cu_.FaultNextReply(CU_CMD_GET_EQ, 0, Fault::Short);
  cu_.FaultNextReply(CU_CMD_GET_ROOM_TYPE, 0, Fault::Spoiled);
  cu_.FaultNextReply(CU_CMD_SET_VOTE_MODE, 0, Fault::Late);
  ASSERT_EQ(session_->Start(), CU_QUERY_OK);
  session_->EndStartup();
  EXPECT_TRUE(session_->Engine().Active());
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(test::MatchesGoldenFile(
      "tests/console/golden/session-start-up-replies-gone-wrong.txt",
      test::TranscriptText(
          {"The session's start on a central unit of firmware 2.06 whose reply to the versions is lost,",
           "to the equaliser one byte short, to the room type spoiled, and whose acknowledge of vote",
           "mode's end comes late: each of these frames is sent a second time."},
          cu_.Lines())));
}

}  // namespace
}  // namespace vandrel
