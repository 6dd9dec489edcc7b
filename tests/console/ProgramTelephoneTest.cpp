// The telephone through the program's windows, over cu-sim with the firmware
// that has the telephone: the setting "Central unit DTMF capable" reaches the
// engine at the start and from the settings dialog, the line's status is
// polled with it, and the window follows the line: the line taken off hook,
// the digits keyed and typed each dialled once, the line put back on hook.
// Without the setting, or on older firmware, the line's status is never asked.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/commthrd.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::LoggedFrame;

constexpr int kSeats = 4;

std::vector<LoggedFrame> Received(const test::ProgramRun& run) { return test::FramesReceived(run.Root() / "sim.log"); }

std::size_t Count(const std::vector<LoggedFrame>& frames, int code) {
  std::size_t n = 0;
  for (const LoggedFrame& f : frames) n += f.Code() == code ? 1 : 0;
  return n;
}

// The digits the central unit was given to dial, in order.
std::string Dialled(const std::vector<LoggedFrame>& frames) {
  std::string digits;
  for (const LoggedFrame& f : frames) {
    if (f.Code() != CU_CMD_DIAL) continue;
    for (int i = 0; i < f.Data(0); ++i) digits += "0123456789ABCD*#"[f.Data(static_cast<std::size_t>(2 + i)) & 0x0F];
  }
  return digits;
}

// The index of the first hook frame at or after from with that value; frames.size() when none.
std::size_t HookFrame(const std::vector<LoggedFrame>& frames, int offHook, std::size_t from = 0) {
  for (std::size_t i = from; i < frames.size(); ++i)
    if (frames[i].Code() == CU_CMD_TELEPHONE_HOOK && frames[i].Data(0) == offHook) return i;
  return frames.size();
}

void WriteSetting(const test::ProgramRun& run, const char* name, int value) {
  SettingsStore store(run.SettingsFile());
  ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
  store.WriteInteger(name, value);
}

// The program started over cu-sim of that firmware, the setting stored as given.
void Start(test::ProgramRun& run, const std::string& firmware, bool dtmfCapable) {
  ASSERT_TRUE(run.Prepare(kSeats, {"--firmware", firmware})) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteSetting(run, "CentralUnitDTMFCapable", dtmfCapable ? 1 : 0));
  ASSERT_TRUE(run.Launch()) << run.Error();
  // The start-up query has found the central unit: its commands are on.
  if (!run.WaitFor([&] { return run.Value("enabled StartConferenceButton") == "1"; }, 120s)) {
    run.Fail("the central unit was not found");
    FAIL() << run.Error();
  }
}

// The operator's telephone call: the window opened, the line off hook, two
// digits from the key pad and two typed, each dialled once, then on hook.
TEST(ProgramTelephone, OffHookTheDigitsKeyedAndTypedAreDialledOnceAndOnHookHangsUp) {
  for (const bool inDialog : {false, true}) {
    SCOPED_TRACE(inDialog ? "the setting turned on in the settings dialog" : "the setting stored at the start");
    test::ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(Start(run, "2.14", !inDialog));
    if (inDialog) {
      ASSERT_TRUE(run.Step("click ConfigureMenu") && run.Step("select ConfigurationScPageControl 2") &&
                  run.Step("click CentralUnitIsDTMFCapableCheckBox"))
          << run.Error();
      ASSERT_EQ(run.Value("get CentralUnitIsDTMFCapableCheckBox"), "1");
      ASSERT_TRUE(run.Step("click OK")) << run.Error();
      ASSERT_TRUE(run.WaitFor([&] { return run.Value("windows").rfind("MainForm", 0) == 0; }, 60s))
          << run.Value("windows");
    }
    ASSERT_TRUE(run.Step("click TeleconferenceMenu")) << run.Error();
    ASSERT_EQ(run.Value("visible HookOffButton"), "1") << run.Value("windows");

    ASSERT_TRUE(run.Step("click HookOffButton")) << run.Error();
    EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOnButton") == "1"; }, 20s))
        << "On hook stays disabled off hook; line-status requests: " << Count(Received(run), CU_CMD_TELEPHONE_STATUS);
    EXPECT_EQ(run.Value("enabled HookOffButton"), "0");
    for (const char* line :
         {"click FiveKeySpeedButton", "click SixKeySpeedButton", "key DialSequenceEdit 7", "key DialSequenceEdit 8"})
      ASSERT_TRUE(run.Step(line)) << run.Error();
    EXPECT_TRUE(
        run.WaitFor([&] { return Dialled(Received(run)) == "5678" && run.Value("get DialSequenceEdit").empty(); }, 30s))
        << "dialled '" << Dialled(Received(run)) << "', the field shows '" << run.Value("get DialSequenceEdit") << "'";
    EXPECT_EQ(run.Value("enabled HookOnButton"), "1");

    ASSERT_TRUE(run.Step("click HookOnButton")) << run.Error();
    EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOffButton") == "1"; }, 20s))
        << "Off hook stays disabled on hook";
    EXPECT_EQ(run.Value("enabled HookOnButton"), "0");

    const std::vector<LoggedFrame> frames = Received(run);
    const std::size_t off = HookFrame(frames, 1), on = HookFrame(frames, 0, off);
    ASSERT_LT(off, frames.size()) << "the line was never taken off hook";
    ASSERT_LT(on, frames.size()) << "the line was never put back on hook";
    const std::vector<LoggedFrame> call(frames.begin() + static_cast<std::ptrdiff_t>(off),
                                        frames.begin() + static_cast<std::ptrdiff_t>(on));
    EXPECT_EQ(Dialled(call), "5678") << "each digit dialled once while off hook";
    EXPECT_EQ(Dialled(frames), "5678");
    EXPECT_GE(Count(call, CU_CMD_TELEPHONE_STATUS), 2u) << "the line's status polled during the call";
    EXPECT_TRUE(run.Close()) << run.Error();
  }
}

// Without the setting, or with firmware older than 2.14 (whatever the
// setting says), the central unit is never asked for the line's status.
TEST(ProgramTelephone, NoLineStatusIsAskedWithoutTheSettingOrOnOlderFirmware) {
  struct Case {
    const char* firmware;
    bool dtmfCapable;
  };
  for (const Case& c : {Case{"2.14", false}, Case{"2.13", true}}) {
    SCOPED_TRACE(std::string(c.firmware) + (c.dtmfCapable ? " with the setting" : " without the setting"));
    test::ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(Start(run, c.firmware, c.dtmfCapable));
    // Ten status polls: each would have taken the line's status along.
    const std::size_t polls = Count(Received(run), CU_CMD_STATUS);
    ASSERT_TRUE(run.WaitFor([&] { return Count(Received(run), CU_CMD_STATUS) >= polls + 10; }, 60s));
    EXPECT_EQ(Count(Received(run), CU_CMD_TELEPHONE_STATUS), 0u);
    EXPECT_TRUE(run.Close()) << run.Error();
  }
}

// A call goes on through vote mode. Off hook after Start, the line's status
// is asked while the call lasts and the window follows it: On hook comes on,
// the digits keyed and typed are dialled once each, as they come, and On
// hook hangs up, after which Off hook comes on again and the requests stop.
// Then a vote with the telephone on hook asks nothing of the line.
TEST(ProgramTelephone, InVoteModeACallIsMadeAndHungUpAndAVoteOnHookAsksNothingOfTheLine) {
  test::ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(Start(run, "2.14", true));
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVoteMode()) << run.Error();
  const std::size_t entered = Received(run).size();
  ASSERT_TRUE(run.Step("click TeleconferenceMenu")) << run.Error();

  ASSERT_TRUE(run.Step("click HookOffButton")) << run.Error();
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOnButton") == "1"; }, 20s))
      << "On hook stays disabled off hook in vote mode; line-status requests: "
      << Count(Received(run), CU_CMD_TELEPHONE_STATUS);
  for (const char* line :
       {"click FiveKeySpeedButton", "click SixKeySpeedButton", "key DialSequenceEdit 7", "key DialSequenceEdit 8"})
    ASSERT_TRUE(run.Step(line)) << run.Error();
  EXPECT_TRUE(
      run.WaitFor([&] { return Dialled(Received(run)) == "5678" && run.Value("get DialSequenceEdit").empty(); }, 30s))
      << "dialled '" << Dialled(Received(run)) << "', the field shows '" << run.Value("get DialSequenceEdit") << "'";
  ASSERT_TRUE(run.Step("click HookOnButton")) << run.Error();
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOffButton") == "1"; }, 20s))
      << "Off hook stays disabled on hook in vote mode";
  EXPECT_EQ(run.Value("enabled HookOnButton"), "0");
  // Four status polls' time (the request poll asks twice as often): the
  // report of the line on hook was the last request.
  const std::size_t asked = Count(Received(run), CU_CMD_TELEPHONE_STATUS);
  const std::size_t polls = Count(Received(run), CU_CMD_NEXT_REQUEST);
  ASSERT_TRUE(run.WaitFor([&] { return Count(Received(run), CU_CMD_NEXT_REQUEST) >= polls + 8; }, 30s));
  EXPECT_EQ(Count(Received(run), CU_CMD_TELEPHONE_STATUS), asked) << "asked on after the line reported on hook";

  const std::vector<LoggedFrame> all = Received(run);
  const std::vector<LoggedFrame> frames(all.begin() + static_cast<std::ptrdiff_t>(entered), all.end());
  const std::size_t off = HookFrame(frames, 1), on = HookFrame(frames, 0, off);
  ASSERT_LT(on, frames.size()) << "the line was not taken off hook and put back";
  EXPECT_EQ(Dialled(frames), "5678");
  EXPECT_EQ(Count(std::vector<LoggedFrame>(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(off)),
                  CU_CMD_TELEPHONE_STATUS),
            0u)
      << "asked before the call";
  EXPECT_GE(Count(std::vector<LoggedFrame>(frames.begin() + static_cast<std::ptrdiff_t>(off),
                                           frames.begin() + static_cast<std::ptrdiff_t>(on)),
                  CU_CMD_TELEPHONE_STATUS),
            2u)
      << "the line's status polled during the call";
  EXPECT_GE(Count(std::vector<LoggedFrame>(frames.begin() + static_cast<std::ptrdiff_t>(on), frames.end()),
                  CU_CMD_TELEPHONE_STATUS),
            1u)
      << "the hang-up's report";

  const std::size_t voteBegins = Received(run).size();
  ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  // The vote's end is over: its result on show.
  const std::string done = timetexts::VoteInfoText(strVoteInfoVotingDone).value_or(QString()).toStdString();
  ASSERT_TRUE(run.WaitFor([&] { return run.NoProgressWindow() && run.Value("get VoteInfoEdit") == done; }, 120s))
      << run.Value("windows");
  const std::vector<LoggedFrame> vote = Received(run);
  EXPECT_EQ(Count(std::vector<LoggedFrame>(vote.begin() + static_cast<std::ptrdiff_t>(voteBegins), vote.end()),
                  CU_CMD_TELEPHONE_STATUS),
            0u)
      << "the line was asked during a vote with the telephone on hook";
}

// In vote mode replies lost just after Off hook (the line's reports with
// them) leave On hook grey a moment only: the line is asked again and the
// window follows it, and On hook hangs up.
TEST(ProgramTelephone, InVoteModeRepliesLostAfterOffHookLeaveOnHookGreyOnlyAMoment) {
  test::ProgramRun run;
  ASSERT_NO_FATAL_FAILURE(Start(run, "2.14", true));
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVoteMode()) << run.Error();
  ASSERT_TRUE(run.Step("click TeleconferenceMenu")) << run.Error();
  ASSERT_TRUE(run.Step("click HookOffButton")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"fault drop x8"}));
  const auto armed = std::chrono::steady_clock::now();
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOnButton") == "1"; }, 12s))
      << "On hook stays disabled after lost replies; line-status requests: "
      << Count(Received(run), CU_CMD_TELEPHONE_STATUS);
  std::printf("waited %.1f s for On hook after the fault was armed\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - armed).count());
  ASSERT_TRUE(run.Step("click HookOnButton")) << run.Error();
  const std::vector<LoggedFrame> frames = Received(run);
  EXPECT_LT(HookFrame(frames, 0, HookFrame(frames, 1)), frames.size()) << "On hook sent no 0x50 0";
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("enabled HookOffButton") == "1"; }, 20s))
      << "Off hook stays disabled on hook";
}

}  // namespace
}  // namespace vandrel
