// The program in a meeting when its line misbehaves, over cu-sim: the central
// unit goes away and comes back on the same port, and the disk refuses the
// flush of the seat table at a vote's end, and then a key press's row. Each
// time the operator is told at once, and the program goes on serving the line.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "engine/commthrd.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long BoxesWith(const test::ProgramRun& run, const std::string& part) {
  long count = 0;
  for (const std::string& box : run.Boxes()) count += Contains(box, part) ? 1 : 0;
  return count;
}

// The event log of every kind goes to the program's output, as the demo has it.
void LogToOutput(const test::ProgramRun& run) {
  SettingsStore store(run.SettingsFile());
  ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
  for (const char* value :
       {"LoggingEnabled", "LogToConsole", "SystemLoggingEnabled", "ConferenceLoggingEnabled", "VotingLoggingEnabled"})
    store.WriteInteger(value, 1);
}

long LinesWith(const std::string& text, const std::string& part) {
  long count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += Contains(line, part) ? 1 : 0;
  return count;
}

std::string EventLogText(const test::ProgramRun& run) { return test::ReadFileText(run.Root() / "program.log"); }

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// Whether the central unit got vote mode off for every unit since the count
// of frames given.
bool VoteModeOffSince(const test::ProgramRun& run, std::size_t since) {
  const std::vector<test::LoggedFrame> frames = test::FramesReceived(run.Root() / "sim.log");
  for (std::size_t i = since; i < frames.size(); ++i)
    if (frames[i].bytes.size() >= 7 && frames[i].Code() == CU_CMD_SET_VOTE_MODE && frames[i].Address() == 0 &&
        frames[i].Payload().at(1) == 0)
      return true;
  return false;
}

// Whether Exit has left vote mode and then cleared every unit's request
// since the count of frames given: a key press before that clear goes with it.
bool ExitDoneSince(const test::ProgramRun& run, std::size_t since) {
  const std::vector<test::LoggedFrame> frames = test::FramesReceived(run.Root() / "sim.log");
  bool off = false;
  for (std::size_t i = since; i < frames.size(); ++i) {
    const test::LoggedFrame& f = frames[i];
    if (f.bytes.size() >= 7 && f.Code() == CU_CMD_SET_VOTE_MODE && f.Address() == 0 && f.Payload().at(1) == 0)
      off = true;
    if (off && f.Code() == CU_CMD_CLEAR_REQUEST && f.Address() == 0) return true;
  }
  return false;
}

TEST(ProgramLine, ACentralUnitGoneIsToldAtOnceAndTheMeetingGoesOnWhenItIsBack) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  const std::string conference = run.Value("get ConferenceStatusPanel3");
  ASSERT_TRUE(run.Sim().Script({"request 1001", "request 1002"})) << "the key presses were not scripted";
  auto speaking = [&](const char* channel, const std::string& who) {
    return Contains(run.Value(std::string("get ") + channel), who);
  };
  ASSERT_TRUE(run.WaitFor([&] { return speaking("AudioChannelOneUserShow", "Delegate 1"); }, 20s))
      << "the first speaker never got the floor: " << run.Value("get AudioChannelOneUserShow");

  const std::string line = run.Sim().SlavePath();
  const Steady::time_point gone = Steady::now();
  run.Sim().Kill();
  const bool told = run.WaitFor([&] { return BoxesWith(run, test::kNoContact) > 0; }, 15s);
  const Steady::duration toldAfter = Steady::now() - gone;
  ASSERT_TRUE(told) << "nothing said the central unit was gone";
  EXPECT_LT(toldAfter, 5s) << Seconds(toldAfter) << " s";
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), test::kNoContact);
  EXPECT_TRUE(run.WaitFor([&] { return Contains(EventLogText(run), test::kNoContact); }, 5s)) << "no event-log line:\n"
                                                                                              << EventLogText(run);
  // The floor clears with the word, whatever settings the conference's start
  // still has to send.
  const bool cleared = run.WaitFor([&] { return !speaking("AudioChannelOneUserShow", "Delegate 1"); }, 15s);
  const Steady::duration clearedAfter = Steady::now() - gone;
  EXPECT_TRUE(cleared) << "a speaker stays on the floor of a central unit that does not answer: "
                       << run.Value("get AudioChannelOneUserShow");
  EXPECT_LT(clearedAfter, 5s) << "the floor cleared " << Seconds(clearedAfter) << " s after the line went";

  // A new central unit on the same port: the program takes it up by itself.
  std::string error;
  const Steady::time_point back = Steady::now();
  ASSERT_TRUE(run.Sim().Start({"--units", "1001-1004", "--link", line}, error)) << error;
  const bool answered = run.WaitFor([&] { return run.Value("get ConferenceStatusPanel3") == conference; }, 40s);
  const Steady::duration answeredAfter = Steady::now() - back;
  ASSERT_TRUE(answered) << "the status still says " << run.Value("get ConferenceStatusPanel3");
  EXPECT_LT(answeredAfter, 5s) << Seconds(answeredAfter) << " s";
  RecordProperty("told_after_ms", static_cast<int>(Seconds(toldAfter) * 1000));
  RecordProperty("back_after_ms", static_cast<int>(Seconds(answeredAfter) * 1000));
  EXPECT_EQ(BoxesWith(run, test::kNoContact), 1) << "the silence is told once";
  // Each of the line's event-log entries is written once.
  const std::string kAnswersAgain = "the central unit answers again";
  EXPECT_TRUE(run.WaitFor([&] { return LinesWith(EventLogText(run), kAnswersAgain) > 0; }, 5s));
  EXPECT_EQ(LinesWith(EventLogText(run), test::kNoContact), 1) << EventLogText(run);
  EXPECT_EQ(LinesWith(EventLogText(run), kAnswersAgain), 1) << EventLogText(run);
  // The new unit has no microphone on: a speaker is shown only once it
  // switched one on.
  ASSERT_TRUE(run.Sim().Script({"request 1003"}));
  EXPECT_TRUE(run.WaitFor(
      [&] {
        for (const char* channel : {"AudioChannelOneUserShow", "AudioChannelTwoUserShow", "AudioChannelThreeUserShow"})
          if (speaking(channel, "Delegate 3")) return true;
        return false;
      },
      20s))
      << "a key press after the line came back got no microphone";
  EXPECT_TRUE(run.ProgramAlive());
}

// What a step waiting for the central unit does once the unit is back.
struct SilenceInsideAStep {
  const char* name;
  // The step begins (the central unit already held) and waits for it.
  std::function<bool(test::ProgramRun&)> begin;
  // The step has gone on to what follows the wait.
  std::function<bool(test::ProgramRun&)> wentOn;
  // What ends the step afterwards, and what then holds.
  std::function<bool(test::ProgramRun&)> end;
};

bool Shows(test::ProgramRun& run, const std::string& window) {
  return test::ProgramRun::Listed(run.Command("windows"), window);
}

// The stop's time confirmed: the stop clears the floor and waits for the
// central unit's word that every channel is free.
bool ConfirmTheStop(test::ProgramRun& run) {
  return run.Step("post click StopConferenceButton") &&
         run.WaitFor([&] { return Shows(run, "DialogPromptTimeForm"); }, 20s) && run.Step("click OKButton");
}

bool CloseTheAttendanceDialog(test::ProgramRun& run) {
  return run.Step("click CloseButton") &&
         run.WaitFor([&] { return run.Value("enabled StartConferenceButton") == "1"; }, 60s);
}

// The central unit held silent inside a step for longer than it takes the
// box to come (the box really shown: nobody answers it), then let go: the
// box goes by itself once the unit answers again, and the step goes on
// without a click. The event log keeps both moments.
TEST(ProgramLine, TheSilentLinesBoxGoesWhenTheCentralUnitAnswersAgainAndTheStepGoesOn) {
  const SilenceInsideAStep cases[] = {
      {"the stop", ConfirmTheStop, [](test::ProgramRun& run) { return Shows(run, "SaveAttendanceForm"); },
       CloseTheAttendanceDialog},
      {"vote mode's start",
       [](test::ProgramRun& run) {
         return run.ShowPageOf("VoteControlStartVoteModeScToolButton") &&
                run.Step("post click VoteControlStartVoteModeScToolButton");
       },
       [](test::ProgramRun& run) {
         return run.Value("enabled VoteControlStartVoteScToolButton") == "1" && run.NoProgressWindow();
       },
       [](test::ProgramRun& run) { return run.Value("enabled VoteControlStopVoteModeScToolButton") == "1"; }},
      {"a session's end inside the stop",
       [](test::ProgramRun& run) {
         if (!ConfirmTheStop(run)) return false;
         run.Program().Signal(SIGTERM);
         return true;
       },
       [](test::ProgramRun& run) { return Shows(run, "SaveAttendanceForm"); },
       [](test::ProgramRun& run) {
         // The close the session asked for comes once the stop has ended.
         return run.Step("click CloseButton") && run.Program().Reap(60s) == 0;
       }},
  };
  const auto check = [](const SilenceInsideAStep& c) {
    test::ProgramRun run;
    ASSERT_TRUE(run.Prepare(4)) << run.Error();
    LogToOutput(run);
    ASSERT_TRUE(run.Launch()) << run.Error();
    ASSERT_TRUE(run.StartConference()) << run.Error();
    ASSERT_TRUE(run.Step("boxes shown"));
    {
      // Let go once the box is seen.
      const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
      ASSERT_TRUE(c.begin(run)) << run.Error();
      ASSERT_TRUE(run.WaitFor([&] { return Shows(run, "MessageBoxForm"); }, 20s))
          << "no box for the silent central unit: " << run.Value("windows");
      ASSERT_EQ(BoxesWith(run, test::kNoContact), 1) << ::testing::PrintToString(run.Boxes());
    }
    const Steady::time_point back = Steady::now();
    EXPECT_TRUE(run.WaitFor([&] { return !Shows(run, "MessageBoxForm") && c.wentOn(run); }, 20s))
        << "the step did not go on: " << run.Value("windows");
    RecordProperty("went_on_ms", static_cast<int>(Seconds(Steady::now() - back) * 1000));
    EXPECT_EQ(BoxesWith(run, test::kNoContact), 1) << ::testing::PrintToString(run.Boxes());
    // Both moments, in their order (the event log reaches its file a little later).
    const auto bothMoments = [&] {
      const std::string log = EventLogText(run);
      const std::size_t silent = log.find(test::kNoContact);
      return silent != std::string::npos && log.find("the central unit answers again", silent) != std::string::npos;
    };
    EXPECT_TRUE(run.WaitFor(bothMoments, 10s)) << EventLogText(run);
    // The step's own questions from here on take their default answers.
    ASSERT_TRUE(run.Step("boxes answered"));
    EXPECT_TRUE(c.end(run)) << run.Error() << run.Value("windows");
  };
  for (const SilenceInsideAStep& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

TEST(ProgramLine, AFailedFlushAtAVotesEndIsToldAtOnceAndTheResultStands) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  ASSERT_TRUE(run.Launch({"VANDREL_FILE_FAULT=flush:SeatInformation.DB"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2"})) << run.Error();

  EXPECT_TRUE(run.WaitFor([&] { return BoxesWith(run, "SeatInformation") > 0; }, 10s))
      << "the failed flush was not told";
  std::vector<std::string> shown = run.Boxes();
  shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(std::min(before, shown.size())));
  EXPECT_EQ(BoxesWith(run, "SeatInformation"), 1) << ::testing::PrintToString(shown);
  EXPECT_EQ(run.Value("get NumberOfVotesMadeShow"), "4") << "the vote's result is no longer shown";
  std::map<std::uint32_t, int> stored;
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  EXPECT_EQ(stored, (std::map<std::uint32_t, int>{{1001, 3}, {1002, 3}, {1003, 1}, {1004, 2}}));
  EXPECT_TRUE(run.ProgramAlive());
  EXPECT_FALSE(Contains(EventLogText(run), "the engine stops"));
}

// The seat table's disk refuses every sync from the vote's end on (its
// writes pass, as under a real write-back error): Exit's reset cannot be
// written, yet vote mode is left at the central unit, the refusal is told
// once and named in the contact's panel, and a key press after Exit gets the
// floor instead of being cleared at the unit.
TEST(ProgramLine, ExitLeavesVoteModeWhenTheSeatTableCannotBeWritten) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  ASSERT_TRUE(run.Launch({"VANDREL_FILE_FAULT=sync:SeatInformation.DB@vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2"})) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VoteControlResetVoteResultScToolButton") == "1"; }, 60s));
  const std::size_t framesBefore = test::FramesReceived(run.Root() / "sim.log").size();
  ASSERT_TRUE(run.Step("answer Yes"));
  ASSERT_TRUE(run.Step("click VoteControlStopVoteModeScToolButton", 120s)) << run.Error();

  EXPECT_TRUE(run.WaitFor([&] { return VoteModeOffSince(run, framesBefore); }, 20s))
      << "the central unit never got vote mode off";
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteModeScToolButton"), "1") << "vote mode was kept";
  EXPECT_TRUE(run.WaitFor([&] { return BoxesWith(run, "SeatInformation.DB") > 0; }, 10s)) << "the refusal was not told";
  EXPECT_TRUE(Contains(run.Value("get ConferenceStatusPanel3"), "SeatInformation.DB"))
      << run.Value("get ConferenceStatusPanel3");

  ASSERT_TRUE(run.WaitFor([&] { return ExitDoneSince(run, framesBefore); }, 20s)) << "Exit did not end";
  ASSERT_TRUE(run.Sim().Script({"request 1003"}));
  EXPECT_TRUE(run.WaitFor(
      [&] {
        for (const char* channel : {"AudioChannelOneUserShow", "AudioChannelTwoUserShow", "AudioChannelThreeUserShow"})
          if (Contains(run.Value(std::string("get ") + channel), "Delegate 3")) return true;
        return false;
      },
      20s))
      << "a key press after Exit got no microphone";
  run.WaitFor([] { return false; }, 2s);
  EXPECT_EQ(BoxesWith(run, "SeatInformation.DB"), 1) << ::testing::PrintToString(run.Boxes());
  EXPECT_TRUE(Contains(run.Value("get ConferenceStatusPanel3"), "SeatInformation.DB")) << "the panel let go";
  EXPECT_TRUE(run.ProgramAlive());
}

// The disk refuses the seat table's flush at a vote's end (told first) and,
// from then on, the speaker list's writes: a key press after Exit, whose row
// cannot be listed, is told in a box of its own that names the speaker list's
// file and the unit not listed, and the contact's panel names that file; the
// seat table's refusal is not told again.
TEST(ProgramLine, AKeyPressThatCannotBeListedIsToldAfterAnotherTablesRefusal) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  ASSERT_TRUE(run.Launch({"VANDREL_FILE_FAULT=flush:SeatInformation.DB,write:SpeakerList.db@vote.result-unkept"}))
      << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2"})) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return BoxesWith(run, "SeatInformation.DB") > 0; }, 10s)) << "the flush was not told";
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VoteControlResetVoteResultScToolButton") == "1"; }, 60s));
  const std::size_t framesBefore = test::FramesReceived(run.Root() / "sim.log").size();
  ASSERT_TRUE(run.Step("answer Yes"));
  ASSERT_TRUE(run.Step("click VoteControlStopVoteModeScToolButton", 120s)) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return ExitDoneSince(run, framesBefore); }, 20s)) << "Exit did not end";

  ASSERT_TRUE(run.Sim().Script({"request 1003"}));
  EXPECT_TRUE(run.WaitFor([&] { return BoxesWith(run, "SpeakerList.db") > 0; }, 20s))
      << "the press that could not be listed was not told: " << ::testing::PrintToString(run.Boxes());
  EXPECT_TRUE(run.WaitFor([&] { return Contains(EventLogText(run), "unit 1003 not listed"); }, 5s))
      << EventLogText(run);
  EXPECT_EQ(BoxesWith(run, "unit 1003 not listed"), 1) << ::testing::PrintToString(run.Boxes());
  EXPECT_TRUE(Contains(run.Value("get ConferenceStatusPanel3"), "SpeakerList.db"))
      << run.Value("get ConferenceStatusPanel3");
  // Another press meets the same refused file: told no more.
  ASSERT_TRUE(run.Sim().Script({"request 1004"}));
  EXPECT_TRUE(run.WaitFor([&] { return Contains(EventLogText(run), "unit 1004 not listed"); }, 20s));
  run.WaitFor([] { return false; }, 1s);
  EXPECT_EQ(BoxesWith(run, "SpeakerList.db"), 1) << ::testing::PrintToString(run.Boxes());
  EXPECT_EQ(BoxesWith(run, "SeatInformation.DB"), 1) << ::testing::PrintToString(run.Boxes());
  EXPECT_TRUE(run.ProgramAlive());
}

}  // namespace
}  // namespace vandrel
