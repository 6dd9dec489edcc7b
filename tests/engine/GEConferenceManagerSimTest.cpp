// The chairman's priority through the whole engine over the simulated
// central unit: his key pressed again while he speaks, in each chairman mode,
// with every channel busy and with one free. The engine's timer is stepped by
// the test; the passes talk to cu-sim on its pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/GEConferenceManager.h"
#include "engine/commthrd.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

constexpr std::uint32_t kPressingChairman = 1001;
constexpr std::uint32_t kWaitingDelegate = 1005;  // waits in the speaker list while every channel is busy

using OnChannels = std::array<std::uint32_t, 3>;  // the unit on each channel, 0 when it is off

std::string HoldersText(const OnChannels& h) {
  return std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]);
}

std::vector<std::uint32_t> SpeakerListRows(const std::filesystem::path& dataRoot) {
  TableSession session;
  Table table(session);
  table.SetDatabaseName(dataRoot);
  table.SetTableName("SpeakerList.db");
  table.Open();
  std::vector<std::uint32_t> units;
  for (table.First(); !table.Eof(); table.Next())
    units.push_back(static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong()));
  return units;
}

// One meeting of a case: the engine and its central unit.
class ChairmanMeeting {
 public:
  // The engine over cu-sim's units 1001-1010, three channels, the automatic
  // list, the chairman 1001 in the mode given, the conference running.
  void Start(int chairmanMode) {
    std::string error;
    ASSERT_TRUE(rig_.StartSimulator({"--units", "1001-1010"}, error)) << error;
    ASSERT_TRUE(rig_.StartCore(test::EngineRig::Stepped).Ok());
    ConferenceController& engine = rig_.Engine();
    engine.SetChairmanUnit(kPressingChairman, false);
    engine.SetChairmanMode(chairmanMode, false);
    engine.SetNumberOfConcSpeakers(2, false);
    engine.SetSpeakerListControl(0, false, false);
    rig_.Host().status.SetConferenceState(ConferenceStatus::kRunning);
    engine.Activate();
    // The settings' start-over goes out on the first pass.
    Run(5);
  }
  // n ticks of the engine's 100 ms timer, a pass after each.
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      rig_.Engine().TimerTick();
      rig_.Engine().Pass();
    }
  }
  // Ticks until done holds, at most bound ticks (60 s of the engine's time).
  bool RunUntil(const std::function<bool()>& done, int bound = 600) {
    for (int i = 0; i < bound; ++i) {
      if (done()) return true;
      Run(1);
    }
    return done();
  }
  OnChannels Speaking() {
    OnChannels h{};
    for (int c = 1; c <= 3; ++c) {
      const SpeakingChannel channel = rig_.Engine().ChannelManager().Channel(c);
      h[static_cast<std::size_t>(c - 1)] = channel.On && channel.State == 3 ? channel.Holder : 0;
    }
    return h;
  }
  bool Speaks(std::uint32_t unit) {
    const OnChannels h = Speaking();
    return std::find(h.begin(), h.end(), unit) != h.end();
  }
  bool Listed(std::uint32_t unit) {
    const std::vector<std::uint32_t> units = SpeakerListRows(rig_.DataRoot());
    return std::find(units.begin(), units.end(), unit) != units.end();
  }
  bool Press(std::uint32_t unit) { return rig_.Simulator().Script({"request " + std::to_string(unit)}); }
  // The microphones switched on the line since frame index from: "on 1002",
  // "off 1003".
  std::vector<std::string> Switched(std::size_t from) {
    std::vector<std::string> switched;
    const std::vector<test::LoggedFrame> frames = rig_.FramesReceived();
    for (std::size_t i = from; i < frames.size(); ++i) {
      const int code = frames[i].Code();
      if ((code == CU_CMD_MIC_ON || code == CU_CMD_MIC_OFF) && frames[i].Address() != 0)
        switched.push_back((code == CU_CMD_MIC_ON ? "on " : "off ") + std::to_string(frames[i].Address()));
    }
    return switched;
  }
  // True once the central unit has handed the engine a request of the unit
  // since frame index from.
  bool RequestTaken(std::uint32_t unit, std::size_t from) {
    const std::vector<test::LoggedFrame> frames = rig_.Frames();
    for (std::size_t i = from; i < frames.size(); ++i)
      if (!frames[i].In() && frames[i].Code() == CU_CMD_NEXT_REQUEST && frames[i].Address() == unit) return true;
    return false;
  }

  test::EngineRig& Rig() { return rig_; }

 private:
  test::EngineRig rig_;
};

// The chairman speaks, and presses his key again: nothing changes, in any
// mode. Nobody loses the floor, he stays on his channel, no row of his waits
// in the list. When the operator then ends his turn, the channel goes where
// it would have gone without the second press: back to the delegate who lent
// it (borrow mode), to the next in the list (steal mode), or it stays free
// for him (own-channel mode, where he does not come back by himself).
TEST(ChairmanPressTest, ASecondPressWhileHeSpeaksChangesNothingInAnyMode) {
  enum Mode { Steal = 0, Borrow = 1, Own = 2 };
  const struct Case {
    const char* name;
    int mode;
    std::vector<std::uint32_t> speakers;  // given the floor in this order before the chairman
    bool listWaits;                       // kWaitingDelegate asks for the floor before the chairman
    OnChannels chairmanOn;                // once the chairman speaks
    OnChannels afterHisTurn;              // once the operator ended it
    bool stillWaiting;                    // kWaitingDelegate still in the list at the end
  } cases[] = {
      {"steal, every channel busy", Steal, {1002, 1003, 1004}, true, {1001, 1003, 1004}, {1005, 1003, 1004}, false},
      {"borrow, every channel busy", Borrow, {1002, 1003, 1004}, true, {1001, 1003, 1004}, {1002, 1003, 1004}, true},
      {"own channel, every channel busy", Own, {1002, 1003}, true, {1002, 1003, 1001}, {1002, 1003, 0}, true},
      {"steal, one channel free", Steal, {1002, 1003}, false, {1002, 1003, 1001}, {1002, 1003, 0}, false},
      {"borrow, one channel free", Borrow, {1002, 1003}, false, {1002, 1003, 1001}, {1002, 1003, 0}, false},
      {"own channel, one channel free", Own, {1002}, false, {1002, 0, 1001}, {1002, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChairmanMeeting m;
    ASSERT_NO_FATAL_FAILURE(m.Start(c.mode));
    for (std::uint32_t unit : c.speakers) {
      ASSERT_TRUE(m.Press(unit));
      ASSERT_TRUE(m.RunUntil([&] { return m.Speaks(unit); })) << unit << " never spoke";
    }
    if (c.listWaits) {
      ASSERT_TRUE(m.Press(kWaitingDelegate));
      ASSERT_TRUE(m.RunUntil([&] { return m.Listed(kWaitingDelegate); }));
    }
    ASSERT_TRUE(m.Press(kPressingChairman));
    ASSERT_TRUE(m.RunUntil([&] { return m.Speaking() == c.chairmanOn; })) << HoldersText(m.Speaking());

    // The second press: taken from the central unit, then five seconds of
    // passes in which anything it set off would have happened.
    const std::size_t before = m.Rig().FramesReceived().size();
    const std::size_t allBefore = m.Rig().Frames().size();
    ASSERT_TRUE(m.Press(kPressingChairman));
    ASSERT_TRUE(m.RunUntil([&] { return m.RequestTaken(kPressingChairman, allBefore); }));
    m.Run(50);
    EXPECT_EQ(HoldersText(m.Speaking()), HoldersText(c.chairmanOn));
    EXPECT_EQ(m.Switched(before), std::vector<std::string>{}) << "a microphone was switched for the second press";
    EXPECT_FALSE(m.Listed(kPressingChairman)) << "a row of the chairman waits";
    EXPECT_EQ(m.Listed(kWaitingDelegate), c.listWaits);

    // The operator ends the chairman's turn.
    const auto at = std::find(c.chairmanOn.begin(), c.chairmanOn.end(), kPressingChairman) - c.chairmanOn.begin();
    const std::size_t released = m.Rig().FramesReceived().size();
    EXPECT_TRUE(m.Rig().Engine().ReleaseChannel(static_cast<std::int32_t>(at)));
    m.RunUntil([&] { return m.Speaking() == c.afterHisTurn; });
    m.Run(50);
    EXPECT_EQ(HoldersText(m.Speaking()), HoldersText(c.afterHisTurn));
    const std::vector<std::string> switched = m.Switched(released);
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "on " + std::to_string(kPressingChairman)), 0)
        << "the chairman came back by himself";
    EXPECT_EQ(m.Listed(kWaitingDelegate), c.stillWaiting);
    EXPECT_FALSE(m.Listed(kPressingChairman));
  }
}

}  // namespace
}  // namespace vandrel
