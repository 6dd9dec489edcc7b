// The central unit stops answering mid-meeting and later answers again: the
// engine tells the main window once each way, shows no speaker while nobody
// knows which microphones are on, gives no turn from the list meanwhile (the
// speaker would leave the list for a microphone that cannot be switched on),
// and after the line is back shows a speaker only once the central unit
// reports the microphone on. The engine is stepped by hand over the simulated
// central unit answering on the port in memory; the silent line is the port
// answering nothing. Settings changed meanwhile wait for the line instead of
// each costing the pass a reply's time and then being dropped.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "engine/CentralUnitParameters.h"
#include "engine/EngineNames.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel {
namespace {

std::vector<std::uint32_t> SpeakerListUnits(const std::filesystem::path& dataRoot) {
  TableSession session;
  Table table(session);
  table.SetDatabaseName(dataRoot);
  table.SetTableName(kSpeakerListFile);
  table.Open();
  std::vector<std::uint32_t> units;
  for (table.First(); !table.Eof(); table.Next())
    units.push_back(static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong()));
  return units;
}

// The engine stepped by hand over the simulated central unit; while silent_
// holds, what the console writes is no longer answered.
class CentralUnitLineTest : public ::testing::Test {
 protected:
  void Start(CentralUnitParameters* parameters = nullptr) {
    if (parameters) rig_.Setup().parameters = parameters;
    cu_.Attach(rig_.Port());
    auto answer = rig_.Port().onWrite;
    rig_.Port().onWrite = [this, answer](const std::uint8_t* data, std::size_t size) {
      if (!silent_.load()) answer(data, size);
    };
    ASSERT_TRUE(rig_.StartCore(test::EngineRig::Stepped).Ok());
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
  }
  // One pass after that many ticks; returns how long it took.
  std::chrono::steady_clock::duration Step(int ticks) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) rig_.Engine().TimerTick();
    rig_.Engine().Pass();
    rig_.Calls().RunQueuedUICalls();
    return std::chrono::steady_clock::now() - begin;
  }

  test::InMemoryCentralUnit cu_{{1001, 1002, 1003}};
  test::EngineRig rig_;  // stops its link before the central unit goes
  std::atomic<bool> silent_{false};
};

TEST_F(CentralUnitLineTest, ASilentCentralUnitIsToldOnceEachWayAndNoSpeakerIsShownWithoutItsWord) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ConferenceController& engine = rig_.Engine();
  test::RecordingHost& host = rig_.Host();
  test::EngineRig& rig = rig_;
  std::atomic<bool>& silent = silent_;
  engine.SetSpeakerListControl(0, false, false);  // the list gives its turns by itself
  engine.Activate();
  // One pass after the status poll's ticks.
  auto step = [&] { return Step(3); };
  auto shown = [&](int channel) {
    std::int32_t holder = -1;
    for (const auto& [c, unit] : host.Arguments(EngineNotice::ChannelChanged))
      if (c == channel) holder = unit;
    return holder;
  };
  step();  // the start-over
  ASSERT_TRUE(engine.AddToSpeakerList(1001));
  for (int i = 0; i < 4 && shown(1) != 1001; ++i) step();
  ASSERT_EQ(shown(1), 1001) << "the first speaker never got the floor";

  silent = true;
  ASSERT_TRUE(engine.AddToSpeakerList(1002));  // waits while the line is silent
  const std::size_t before = host.Notices().size();
  std::chrono::steady_clock::duration waited{};
  for (int i = 0; i < 8 && host.Count(EngineNotice::CentralUnitLine) == 0; ++i) waited += step();
  ASSERT_EQ(host.Count("NotifyCentralUnitLine 1 0"), 1);
  // Two of the central unit's polls of a second each, and what else the pass
  // asked meanwhile: well within the five seconds an operator may wait.
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(rig.Logged("No contact with the central unit!"));
  step();
  step();
  EXPECT_EQ(shown(1), 0) << "a speaker stays shown on a line that does not answer";
  for (std::size_t i = before; i < host.Notices().size(); ++i) {
    const auto& notice = host.Notices()[i];
    EXPECT_FALSE(notice.kind == EngineNotice::ChannelChanged && notice.arg2 != 0) << notice.Text();
  }
  EXPECT_EQ(host.Count(EngineNotice::CentralUnitLine), 1) << "the silence is told once";
  EXPECT_EQ(SpeakerListUnits(rig.DataRoot()), std::vector<std::uint32_t>{1002})
      << "the waiting speaker left the list for a microphone nobody could switch on";

  silent = false;
  for (int i = 0; i < 6 && (shown(1) != 1001 || shown(2) != 1002); ++i) step();
  EXPECT_EQ(host.Count("NotifyCentralUnitLine 0 0"), 1);
  EXPECT_TRUE(rig.Logged("the central unit answers again"));
  // The first speaker's microphone stayed on at the unit; the waiting one is
  // shown once the unit reports it on.
  EXPECT_EQ(shown(1), 1001);
  EXPECT_EQ(shown(2), 1002);
  EXPECT_TRUE(SpeakerListUnits(rig.DataRoot()).empty());
  EXPECT_EQ(rig.Core().Link().TakeError(), CU_LINK_ERROR_NONE) << "the silence's errors outlived it";
}

TEST_F(CentralUnitLineTest, SettingsChangedWhileTheLineIsSilentWaitForItAndHoldNothingUp) {
  CentralUnitParameters parameters;
  parameters.CentralUnitVersion = 206;
  ASSERT_NO_FATAL_FAILURE(Start(&parameters));
  ConferenceController& engine = rig_.Engine();
  test::RecordingHost& host = rig_.Host();
  test::InMemoryCentralUnit& cu = cu_;
  std::atomic<bool>& silent = silent_;
  engine.Activate();
  // One pass after a push's ticks.
  auto step = [&] { return Step(ConferenceController::kPushTicks); };
  step();

  // The line goes; the operator moves every level of the audio tab.
  silent = true;
  parameters.volume.value = 20;
  std::vector<std::atomic<bool>*> flags{
      &parameters.eqPush,       &parameters.volume.push,     &parameters.lineIn.push,   &parameters.lineToLine.push,
      &parameters.teleIn.push,  &parameters.lineToTele.push, &parameters.roomTypePush,  &parameters.compressionPush,
      &parameters.speaker.push, &parameters.headphone.push,  &parameters.looseTalk.push};
  for (std::atomic<bool>* flag : flags) *flag = true;
  parameters.speaker.store = true;
  std::chrono::steady_clock::duration longest{}, waited{};
  for (int i = 0; i < 8 && host.Count(EngineNotice::CentralUnitLine) == 0; ++i) {
    const auto took = step();
    longest = std::max(longest, took);
    waited += took;
  }
  ASSERT_EQ(host.Count("NotifyCentralUnitLine 1 0"), 1);
  // Before, each flagged setting waited out its reply: eleven seconds more.
  EXPECT_LT(waited, std::chrono::seconds(5)) << "the silence was told late";
  for (int i = 0; i < 3; ++i) longest = std::max(longest, step());
  EXPECT_LT(longest, std::chrono::milliseconds(2500)) << "a pass waited for settings on a silent line";
  for (std::atomic<bool>* flag : flags) EXPECT_TRUE(flag->load()) << "a setting made while silent was dropped";

  silent = false;
  const std::size_t before = cu.FrameCount();
  for (int i = 0; i < 6 && host.Count("NotifyCentralUnitLine 0 0") == 0; ++i) step();
  step();
  step();
  ASSERT_EQ(host.Count("NotifyCentralUnitLine 0 0"), 1);
  for (std::atomic<bool>* flag : flags) EXPECT_FALSE(flag->load()) << "a setting never went out";
  bool volumeSent = false, speakerStored = false;
  const std::vector<test::LineFrame> frames = cu.Frames();
  for (std::size_t i = before; i < frames.size(); ++i) {
    const test::LineFrame& frame = frames[i];
    if (!frame.toCentralUnit || frame.bytes.size() < 8) continue;
    if (frame.Code() == CU_CMD_SET_VOLUME && frame.bytes[6] == 20) volumeSent = true;
    if (frame.Code() == CU_CMD_SET_DU_SPEAKER_LEVELS && frame.bytes.size() >= 10 && frame.bytes[8] == 1)
      speakerStored = true;
  }
  EXPECT_TRUE(volumeSent) << "the volume set while the line was silent never reached the central unit";
  EXPECT_TRUE(speakerStored) << "the speaker levels' store request was lost with the silence";
}

}  // namespace
}  // namespace vandrel
