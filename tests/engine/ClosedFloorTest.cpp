// The engine while the floor is closed (the conference's stop, vote mode's
// start): no turn is given from a list, to a privileged unit or by an
// operator's pick, and none of them switches a microphone on until the floor
// opens; while the conference stops no unit is privileged. After a clear of
// the floor only a status poll the central unit answered says the channels
// are free, and a microphone still on while the floor is closed is switched
// off again. Each case runs a fresh engine over the simulated central unit on
// the port in memory, its clock the ticks the test gives.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

// A namespace of its own: the unity batch joins this file with the list
// tests, whose units bear the same names.
namespace vandrel::closedfloor {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDelegate = 1001;
constexpr std::uint32_t kPreConference = 1007;
constexpr std::uint32_t kChairman = 1009;

// The frames of one command the console sent, from index from on.
std::vector<test::LineFrame> Sent(const test::InMemoryCentralUnit& cu, std::uint8_t code, std::size_t from = 0) {
  std::vector<test::LineFrame> sent;
  const std::vector<test::LineFrame> frames = cu.Frames();
  for (std::size_t i = from; i < frames.size(); ++i)
    if (frames[i].toCentralUnit && frames[i].Code() == code) sent.push_back(frames[i]);
  return sent;
}

// Whether the console has sent a frame after the answer to its first status
// poll from index from on.
bool FrameAfterStatusAnswer(const test::InMemoryCentralUnit& cu, std::size_t from) {
  const std::vector<test::LineFrame> frames = cu.Frames();
  std::size_t i = from;
  while (i < frames.size() && !(frames[i].toCentralUnit && frames[i].Code() == CU_CMD_STATUS)) ++i;
  while (i < frames.size() && frames[i].toCentralUnit) ++i;   // to the answer
  while (i < frames.size() && !frames[i].toCentralUnit) ++i;  // past it
  return i < frames.size();
}

// A stepped engine, active, its settings' start-over done.
struct SteppedEngine {
  test::InMemoryCentralUnit cu{{kDelegate, 1002, kPreConference, kChairman}};
  test::EngineRig rig;  // stops its link before the central unit goes

  bool Start() {
    cu.Attach(rig.Port());
    if (!rig.StartCore(test::EngineRig::Stepped).Ok()) return false;
    Engine().SetChairmanUnit(kChairman, false);
    Engine().SetPreConferenceUnit(kPreConference, false);
    Engine().Activate();
    Engine().Pass();
    return true;
  }
  ConferenceController& Engine() { return rig.Engine(); }
  ConferenceStatus& Status() { return rig.Host().status; }
  // A second of the meeting: ten ticks, a pass after each.
  void Second() {
    for (int i = 0; i < 10; ++i) {
      Engine().TimerTick();
      Engine().Pass();
    }
    rig.Calls().RunQueuedUICalls();
  }
};

// Each way to the floor, met by a closed floor: nothing goes on, the list
// keeps its row (the clear that comes with the closing empties it) and a
// pick is dropped as one that found no channel. Once the floor opens, a
// listed row gets its turn as ever.
TEST(ClosedFloorTest, NoTurnIsGivenWhileTheFloorIsClosed) {
  enum Way { AutomaticList, PrivilegedChairman, OperatorsPick, PlatformPick };
  const struct {
    const char* name;
    Way way;
    std::uint32_t unit;
  } cases[] = {
      {"the speaker list served automatically", AutomaticList, kDelegate},
      {"the chairman, a privileged speaker served at once", PrivilegedChairman, kChairman},
      {"the operator's pick for a channel", OperatorsPick, kDelegate},
      {"the operator's pick for the platform", PlatformPick, kDelegate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedEngine e;
    ASSERT_TRUE(e.Start());
    ConferenceController& engine = e.Engine();
    const bool picked = c.way == OperatorsPick || c.way == PlatformPick;
    engine.SetSpeakerListControl(c.way == AutomaticList ? 0 : 1, c.way == PrivilegedChairman, false);
    e.Status().SetConferenceState(ConferenceStatus::kRunning);
    e.Engine().Pass();
    e.Status().CloseFloor(FloorCloser::ConferenceStop);
    ASSERT_TRUE(engine.AddToSpeakerList(c.unit));
    if (picked) {
      ASSERT_TRUE(engine.RequestSpeakerListTurn(1, c.way == PlatformPick));
    }
    const long idleBefore = e.rig.Host().Count(EngineNotice::SpeakerListIdle);

    e.Second();
    EXPECT_TRUE(Sent(e.cu, CU_CMD_MIC_ON).empty()) << "a microphone went on while the floor was closed";
    std::uint32_t platform = 0;
    std::int32_t tenths = 0;
    engine.ChannelState(4, platform, tenths);
    EXPECT_EQ(platform, 0u) << "the platform was given while the floor was closed";
    EXPECT_EQ(e.rig.Host().Count(EngineNotice::SpeakerListIdle) - idleBefore, picked ? 1 : 0)
        << "a pick dropped as finding no channel";

    // The open floor: the list's row gets its turn; a dropped pick stays
    // dropped, and the operator may pick again.
    e.Status().OpenFloor(FloorCloser::ConferenceStop);
    e.Second();
    const std::vector<test::LineFrame> on = Sent(e.cu, CU_CMD_MIC_ON);
    ASSERT_EQ(on.size(), picked ? 0u : 1u);
    if (!picked) {
      EXPECT_EQ(on[0].Address(), c.unit);
    } else {
      EXPECT_TRUE(engine.RequestSpeakerListTurn(1, false));
    }
  }
}

// While the conference stops no unit is privileged: neither the chairman
// nor the pre-conference unit is served from the list, even with the floor
// open; the pre-conference unit is privileged only before the conference.
TEST(ClosedFloorTest, NoUnitIsPrivilegedWhileTheConferenceStops) {
  const struct {
    const char* name;
    std::uint32_t unit;
    int state;
    bool served;
  } cases[] = {
      {"chairman while the conference runs", kChairman, ConferenceStatus::kRunning, true},
      {"chairman while the conference stops", kChairman, ConferenceStatus::kStopping, false},
      {"pre-conference unit before the conference", kPreConference, ConferenceStatus::kNotStarted, true},
      {"pre-conference unit while the conference runs", kPreConference, ConferenceStatus::kRunning, false},
      {"pre-conference unit while the conference stops", kPreConference, ConferenceStatus::kStopping, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedEngine e;
    ASSERT_TRUE(e.Start());
    // Manual list control: only the privileged units are served by themselves.
    e.Engine().SetSpeakerListControl(1, true, false);
    e.Status().SetConferenceState(c.state);
    e.Engine().Pass();
    ASSERT_TRUE(e.Engine().AddToSpeakerList(c.unit));
    e.Second();
    EXPECT_EQ(Sent(e.cu, CU_CMD_MIC_ON).size(), c.served ? 1u : 0u);
  }
}

// The central unit's word on the floor, with the engine on its own thread
// and the clock stepped by the test: after the clear the floor is not free
// until a status poll answered after it finds every channel free. A channel
// still on while the floor is closed is switched off again at once, and the
// poll after that has the word.
TEST(ClosedFloorTest, OnlyAStatusPollAfterTheClearSaysTheFloorIsFree) {
  SteppedEngine e;
  ASSERT_TRUE(e.Start());
  ConferenceController& engine = e.Engine();
  engine.SetSpeakerListControl(0, false, false);
  e.Status().SetConferenceState(ConferenceStatus::kRunning);
  engine.Pass();  // the setting's start-over, which clears every request at the central unit
  engine.ResumeEngine();
  // Ticks until the engine's own passes have done what the test waits for.
  const auto tickUntil = [&](const std::function<bool()>& done) {
    return WaitProcessingEvents(
               [&] {
                 if (done()) return true;
                 engine.TimerTick();
                 return false;
               },
               nullptr, 10s) == WaitResult::Done;
  };
  // The next status poll, its answer handled: the engine handles an answer
  // before it sends its next frame, so the first frame after the answer
  // marks it. (A poll that finds a microphone on while the floor is closed
  // switches it off before it gives its word: that mark comes first, and the
  // floor is not free either way.)
  const auto statusPoll = [&] {
    const std::size_t from = e.cu.FrameCount();
    return tickUntil([&] { return FrameAfterStatusAnswer(e.cu, from); });
  };

  // A delegate speaks; the poll sees the channel on.
  e.cu.PressKey(kDelegate, 0x00);
  ASSERT_TRUE(tickUntil([&] { return !Sent(e.cu, CU_CMD_MIC_ON).empty(); }));
  ASSERT_TRUE(statusPoll());
  EXPECT_FALSE(engine.FloorFreeConfirmed());

  // The floor closes without a clear: the next poll finds the microphone on
  // and switches it off again; the one after finds the floor free.
  e.Status().CloseFloor(FloorCloser::VoteMode);
  std::size_t from = e.cu.FrameCount();
  ASSERT_TRUE(statusPoll());
  ASSERT_TRUE(WaitProcessingEvents([&] { return !Sent(e.cu, CU_CMD_MIC_OFF, from).empty(); }, nullptr, 10s) ==
              WaitResult::Done)
      << "the microphone still on was not switched off";
  EXPECT_EQ(Sent(e.cu, CU_CMD_MIC_OFF, from)[0].Address(), 0u);
  EXPECT_FALSE(engine.FloorFreeConfirmed());
  ASSERT_TRUE(statusPoll());
  EXPECT_TRUE(engine.FloorFreeConfirmed());

  // A clear: the word is awaited again, and the next poll gives it.
  ASSERT_TRUE(engine.ClearSpeakersAndRequests());
  EXPECT_FALSE(engine.FloorFreeConfirmed()) << "the floor counted free before a poll after the clear";
  from = e.cu.FrameCount();
  ASSERT_TRUE(statusPoll());
  EXPECT_TRUE(engine.FloorFreeConfirmed());
  EXPECT_TRUE(Sent(e.cu, CU_CMD_MIC_ON, from).empty());
}

}  // namespace
}  // namespace vandrel::closedfloor
