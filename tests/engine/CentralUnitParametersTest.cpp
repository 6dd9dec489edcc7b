// The settings pushes against the central-unit simulator: order and bytes,
// disabled levels, the firmware's line-to-line command, flags raised twice,
// the store flag, and a block that has not been read back yet.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/CentralUnitConversation.h"
#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class PushTest : public ::testing::Test {
 protected:
  void Start(const std::string& firmware) {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator({"--firmware", firmware}, error)) << error;
    rig_.Setup().parameters = &p_;
    const ConferenceCoreStatus started = rig_.StartCore(test::EngineRig::Stepped);
    ASSERT_TRUE(started.Ok()) << started.detail;
    engine_ = &rig_.Engine();
    engine_->Activate();
    p_.CentralUnitVersion = firmware == "2.05" ? 205 : 206;
    for (CentralUnitLevel* l : {&p_.lineIn, &p_.lineToLine, &p_.teleIn, &p_.lineToTele}) l->upper = 31;
  }
  // One push: the counters run down and one pass follows.
  void Push() {
    for (int i = 0; i < ConferenceController::kPushTicks; ++i) engine_->TimerTick();
    engine_->Pass();
  }
  // The settings frames received since the last call, as "CODE data..." in hex.
  std::vector<std::string> SettingFrames() {
    std::vector<std::string> out;
    const std::vector<test::LoggedFrame> frames = rig_.FramesReceived();
    for (std::size_t n = seen_; n < frames.size(); ++n) {
      const std::vector<int>& bytes = frames[n].bytes;
      if (bytes.size() < 7 || bytes[5] == 0x27 || bytes[5] == 0x29) continue;  // the polls
      std::string frame = Hex(bytes[5]);
      for (std::size_t i = 6; i + 1 < bytes.size(); ++i) frame += " " + Hex(bytes[i]);
      out.push_back(frame);
    }
    seen_ = frames.size();
    return out;
  }
  static std::string Hex(int byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
  }

  CentralUnitParameters p_;
  std::size_t seen_ = 0;
  test::EngineRig rig_;  // after the parameters: the engine stops before they go
  ConferenceController* engine_ = nullptr;
};

TEST_F(PushTest, EveryFlaggedSettingGoesOutInOrderOnce) {
  Start("2.06");
  p_.eqLow.value = 3;
  p_.eqHigh.value = 9;
  p_.volume.value = 20;
  p_.lineIn.value = 11;
  p_.lineToLine.value = 12;
  p_.teleIn.value = 13;
  p_.teleIn.enabled = false;  // goes out with its upper limit
  p_.lineToTele.value = 14;
  p_.roomType = 2;
  p_.compression2 = 4;
  p_.compression3 = 6;
  for (std::atomic<bool>* f : {&p_.compressionPush, &p_.roomTypePush, &p_.lineToTele.push, &p_.teleIn.push,
                               &p_.lineToLine.push, &p_.lineIn.push, &p_.volume.push, &p_.eqPush})
    *f = true;
  Push();
  EXPECT_EQ(SettingFrames(),
            (std::vector<std::string>{"17 03 09", "19 14", "1D 0B", "4E 0C", "21 1F", "23 0E", "33 02", "4B 04 06"}));
  // Flags are cleared: the next push sends nothing; raising EQ twice sends it once.
  p_.eqPush = true;
  p_.eqPush = true;
  Push();
  Push();
  EXPECT_EQ(SettingFrames(), (std::vector<std::string>{"17 03 09"}));
}

TEST_F(PushTest, DisabledLevelsGoOutWithTheirUpperLimit) {
  Start("2.05");
  struct Case {
    CentralUnitLevel* level;
    const char* frame;
  };
  for (const Case& c : {Case{&p_.lineIn, "1D 1F"}, Case{&p_.lineToLine, "1F 1F"}, Case{&p_.teleIn, "21 1F"},
                        Case{&p_.lineToTele, "23 1F"}}) {
    SCOPED_TRACE(c.frame);
    c.level->value = 7;
    c.level->enabled = false;
    c.level->push = true;
    Push();
    EXPECT_EQ(SettingFrames(), (std::vector<std::string>{c.frame}));
  }
}

TEST_F(PushTest, OlderFirmwareTakesTheOlderLineToLineCommand) {
  Start("2.05");
  p_.lineToLine.value = 5;
  p_.lineToLine.push = true;
  Push();
  EXPECT_EQ(SettingFrames(), (std::vector<std::string>{"1F 05"}));
}

TEST_F(PushTest, TheStoreFlagGoesOutOnce) {
  Start("2.06");
  p_.speaker.base = 160;
  p_.speaker.top = 177;
  p_.speaker.store = true;
  p_.speaker.push = true;
  p_.looseTalk.value = 5;
  p_.looseTalk.store = true;
  p_.looseTalk.push = true;
  Push();
  EXPECT_EQ(SettingFrames(), (std::vector<std::string>{"0B A0 B1 01", "0E 05 01"}));
  EXPECT_FALSE(p_.speaker.store.load());
  p_.speaker.top = 170;
  p_.speaker.push = true;
  Push();
  EXPECT_EQ(SettingFrames(), (std::vector<std::string>{"0B A0 AA 00"}));
}

TEST_F(PushTest, NothingGoesOutBeforeTheCentralUnitWasRead) {
  Start("2.06");
  p_.CentralUnitVersion = 0;
  p_.volume.push = true;
  p_.speaker.push = true;
  Push();
  EXPECT_TRUE(SettingFrames().empty());
  EXPECT_TRUE(p_.volume.push.load());
  // First start without stored values: the read-back values become the ones
  // to use and nothing is flagged.
  p_.CentralUnitVersion = 206;
  p_.volume.read = 24;
  p_.lineIn.read = 10;
  p_.speaker.baseRead = 5;
  p_.TakeReadBackValues();
  EXPECT_EQ(p_.volume.value.load(), 24);
  EXPECT_EQ(p_.lineIn.value.load(), 10);
  EXPECT_EQ(p_.speaker.base.load(), 5);
  Push();
  EXPECT_TRUE(SettingFrames().empty());
}

}  // namespace
}  // namespace vandrel
