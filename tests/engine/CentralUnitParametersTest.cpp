// The settings pushes against the central-unit simulator: order and bytes,
// disabled levels, the firmware's line-to-line command, flags raised twice,
// the store flag, and a block that has not been read back yet.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/CentralUnitConversation.h"
#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/engine/CuSimProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class QuietHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice, std::int32_t, std::int32_t) override {}
};

class PushTest : public ::testing::Test {
 protected:
  void Start(const std::string& firmware) {
    log_ = test::MakeTempFolder("sim") / "sim.log";
    std::string error;
    ASSERT_TRUE(sim_.Start({"--log", log_.string(), "--firmware", firmware}, error)) << error;
    ASSERT_TRUE(CentralUnitPortHandle.OpenDevice(sim_.SlavePath()));
    link_ = std::make_unique<sercomm>(false);
    ASSERT_TRUE(link_->SetPortActive(true, false));
    calls_ = std::make_unique<VCLSynchThread>();
    fs::path root = test::MakeTempFolder("data");
    for (const char* file : {kSpeakerListFile, kReplyListFile, kSeatInformationFile})
      fs::copy_file(test::BinDir() / "DBWork" / file, root / file);
    ConferenceEngineSetup setup;
    setup.link = link_.get();
    setup.calls = calls_.get();
    setup.host = &host_;
    setup.dataRoot = root;
    setup.startTimer = false;
    setup.parameters = &p_;
    engine_ = std::make_unique<ConferenceController>(true, std::move(setup));
    engine_->Activate();
    p_.CentralUnitVersion = firmware == "2.05" ? 205 : 206;
    for (CentralUnitLevel* l : {&p_.lineIn, &p_.lineToLine, &p_.teleIn, &p_.lineToTele}) l->upper = 31;
  }
  void TearDown() override {
    engine_.reset();
    calls_.reset();
    link_.reset();
    CentralUnitPortHandle.Close();
    sim_.Stop();
  }
  // One push: the counters run down and one pass follows.
  void Push() {
    for (int i = 0; i < ConferenceController::kPushTicks; ++i) engine_->TimerTick();
    engine_->Pass();
  }
  // The settings frames received since the last call, as "CODE data..." in hex.
  std::vector<std::string> SettingFrames() {
    std::vector<std::string> out;
    std::istringstream in(test::ReadFileText(log_));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find(" in  ");
      if (at == std::string::npos || n++ < seen_) continue;
      std::istringstream hex(
          line.substr(at + 5, line.find(" ; ") == std::string::npos ? line.npos : line.find(" ; ") - at - 5));
      std::vector<std::string> bytes;
      for (std::string b; hex >> b;) bytes.push_back(b);
      if (bytes.size() < 7 || bytes[5] == "27" || bytes[5] == "29") continue;  // the polls
      std::string frame = bytes[5];
      for (std::size_t i = 6; i + 1 < bytes.size(); ++i) frame += " " + bytes[i];
      out.push_back(frame);
    }
    seen_ = n;
    return out;
  }

  CentralUnitParameters p_;
  std::size_t seen_ = 0;
  fs::path log_;
  test::CuSimProcess sim_;
  QuietHost host_;
  std::unique_ptr<sercomm> link_;
  std::unique_ptr<VCLSynchThread> calls_;
  std::unique_ptr<ConferenceController> engine_;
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
