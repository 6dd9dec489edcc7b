// The end of a vote through the program over cu-sim, with the three
// automatic result files on: Done, then the wait for the audience display's
// view change, then the files. Exit, Cancel or the conference's Stop given
// meanwhile is not taken, and a vote whose time runs out while Exit's
// question is open is kept before Exit resets it. Either way every file says
// what it says when nothing is pressed, and each is written once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "tests/console/ProgramRunRig.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programvoteend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Delegate 1 votes yes, 2 no, 3 abstains, 4 is absent (three votes cast).
constexpr int kSeats = 4;
const std::vector<std::string> kVotes{"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 4"};
// Each seat's word in the full results, as a vote nobody interrupts writes it.
const char* const kSeatWords[kSeats] = {"Yes", "No", "Abstain", "Absent"};
const std::vector<std::string> kFileNames{"Vandrel Control - LN_1.rtf", "Vandrel Control - LS_1.rtf",
                                          "Vandrel Control - Short_1.rtf"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The automatic result files at a vote's end, the wait for the view change
// and the delegates' vote time.
bool Configure(test::ProgramRun& run, int viewDelaySeconds, int voteSeconds) {
  SettingsStore store(run.SettingsFile());
  if (!store.OpenKey(kSettingsKey, false)) return run.Fail("no settings key");
  for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
    store.WriteInteger(name, 1);
  store.WriteInteger("VoteResultDisplayDelayTime", viewDelaySeconds);
  store.WriteInteger("DelegateVoteTime", voteSeconds);
  return true;
}

// The delegates vote; once the three votes are read, Done (unless not done).
bool CastVotes(test::ProgramRun& run, bool done) {
  if (!run.Sim().Script(kVotes, 30s)) return run.Fail("the votes were not scripted");
  if (!run.WaitFor([&] { return run.Value("get NumberOfVotesMadeShow") == "3"; }, 60s))
    return run.Fail("the votes were not all read");
  return !done || run.Step("click VoteControlVotingDoneScToolButton");
}

// What the three files of serial 1 say when nothing interrupts the vote's
// end: each seat's answer in both full results, the yes and no voters by
// name in the short one; and no other file.
void ExpectTheVotesAsCast(const test::ProgramRun& run) {
  ASSERT_EQ(test::ResultFileNames(run), kFileNames);
  for (const char* file : {"Vandrel Control - LN_1.rtf", "Vandrel Control - LS_1.rtf"}) {
    SCOPED_TRACE(file);
    const std::string text = test::ReadFileText(run.Results() / file);
    for (int seat = 1; seat <= kSeats; ++seat) {
      const std::string row = test::SeatRowOf(text, seat);
      EXPECT_TRUE(Contains(row, kSeatWords[seat - 1])) << "seat " << seat << ": " << row;
      EXPECT_FALSE(Contains(row, "Has not voted")) << "seat " << seat << ": " << row;
    }
  }
  const std::string shortText = test::ReadFileText(run.Results() / "Vandrel Control - Short_1.rtf");
  const std::size_t yes = shortText.find("Voted Yes:"), no = shortText.find("Voted No:");
  ASSERT_NE(yes, std::string::npos);
  ASSERT_NE(no, std::string::npos);
  const std::size_t first = shortText.find("Delegate 1"), second = shortText.find("Delegate 2");
  EXPECT_TRUE(yes < first && first < no) << "Delegate 1 is not named under Voted Yes:\n" << shortText;
  EXPECT_TRUE(no < second && second != std::string::npos) << "Delegate 2 is not named under Voted No:\n" << shortText;
  EXPECT_FALSE(Contains(shortText, "Delegate 3")) << "the abstaining delegate is named";
}

// Answers the stop's time question and attendance dialog as they show, until
// the vote's end is over: the result is on show and no window of it is up.
bool AnswerUntilTheVoteIsDone(test::ProgramRun& run, std::chrono::milliseconds bound) {
  const std::string done = timetexts::VoteInfoText(strVoteInfoVotingDone).value_or(QString()).toStdString();
  return run.WaitFor(
      [&] {
        const std::string windows = run.Value("windows");
        if (Contains(windows, "DialogPromptTimeForm")) {
          run.Command("click OKButton");
          return false;
        }
        if (Contains(windows, "SaveAttendanceForm")) {
          run.Command("click CloseButton");
          return false;
        }
        return Contains(windows, "MainForm") && !Contains(windows, "ProgressBarForm") &&
               !Contains(windows, "RgPrintProgressForm") && run.Value("get VoteInfoEdit") == done;
      },
      bound);
}

// A command given inside the vote's end: the answer to its question, given
// beforehand, and the command, posted (so that it reaches the program inside
// the end's wait) once the window of the moment is up. A moment shorter than
// the test's pace is held instead: the program stops itself at the named
// point (the automation's hold), and the command is sent while it stands.
struct EndCase {
  const char* name;
  int viewDelaySeconds;
  const char* answer;
  const char* window;  // up while the command is given
  const char* command;
  const char* hold = "";  // the point the program holds at, Done given after the hold is set
};

// Asks for the windows one query after the other until the window shows;
// false after a minute.
bool Shows(test::ProgramRun& run, const std::string& window) {
  const auto end = test::ProgramRun::Steady::now() + 60s;
  while (!Contains(run.Value("windows"), window))
    if (test::ProgramRun::Steady::now() >= end || !run.ProgramAlive()) return false;
  return true;
}

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class ProgramVoteEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramVoteEnd, ACommandInsideTheVotesEndIsNotTakenAndTheFilesKeepTheVotes) {
  const EndCase& c = GetParam();
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(Configure(run, c.viewDelaySeconds, 120)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  if (*c.answer) {
    ASSERT_TRUE(run.Step(std::string("answer ") + c.answer)) << run.Error();
  }
  ASSERT_TRUE(CastVotes(run, !*c.hold)) << run.Error();

  if (*c.hold) {
    // Done posted: the vote's end runs outside any command, so nothing of the
    // automation waits while the program stands at its point.
    const std::vector<std::string> set =
        run.Commands({std::string("hold ") + c.hold, "post click VoteControlVotingDoneScToolButton"});
    ASSERT_EQ(set, (std::vector<std::string>{"ok", "ok"}));
    ASSERT_TRUE(run.Held(120s)) << run.Error();
  }
  if (*c.command) {
    if (!*c.hold) {
      ASSERT_TRUE(Shows(run, c.window)) << c.window << " did not show: " << run.Value("windows");
      // Held still while the click is posted: the program reads it at its
      // next poll, inside the moment.
      run.Program().Signal(SIGSTOP);
    }
    const bool sent = run.Send(std::string("post click ") + c.command);
    run.Program().Signal(SIGCONT);
    ASSERT_TRUE(sent) << run.Error();
  }
  ASSERT_TRUE(AnswerUntilTheVoteIsDone(run, 120s)) << "the vote's end did not end: " << run.Value("windows");
  ExpectTheVotesAsCast(run);
  // Not taken: the conference runs on in vote mode, the result on show.
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Conference started");
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "1") << "vote mode was left";
  EXPECT_EQ(run.Value("enabled VoteControlResetVoteResultScToolButton"), "1") << "the result was reset";
}

const char* const kExit = "VoteControlStopVoteModeScToolButton";

INSTANTIATE_TEST_SUITE_P(
    Commands, ProgramVoteEnd,
    ::testing::Values(EndCase{"NothingPressed", 3, "", "", ""},
                      // Yes to "Voting in progress, exit anyway?".
                      EndCase{"ExitInTheViewDelay", 3, "Yes", "ProgressBarForm", kExit},
                      EndCase{"CancelInTheViewDelay", 3, "", "ProgressBarForm", "VoteControlCancelVoteScToolButton"},
                      // Yes to the question whether to stop in vote mode.
                      EndCase{"StopInTheViewDelay", 3, "Yes", "ProgressBarForm", "StopConferenceButton"},
                      // A file's window is up for a few hundredths of a
                      // second: the program holds itself as it opens.
                      EndCase{"ExitWhileTheFirstFileIsWritten", 0, "Yes", "RgPrintProgressForm", kExit,
                              "report.progress-window"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The vote's time runs out while Exit's question "Voting in progress, exit
// anyway?" is open (shown for real, the notice of the vote's end arriving
// meanwhile). Yes: the finished vote is kept first, its view change and its
// files written whole, once; then Exit leaves vote mode without asking
// again (the result is stored) and no unit is sent back to vote mode.
// The time counts on the program's own clock, which stands while the program
// is held: Vote and Exit are given at once, the program holds itself as
// Exit's question opens (a poll or two into the vote), and the delegates
// vote meanwhile; the question is then open for the whole vote time.
constexpr int kVoteSeconds = 10;

TEST(ProgramVoteEndInExit, AVoteWhoseTimeRunsOutWhileExitAsksIsKeptBeforeExitResetsIt) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(Configure(run, 3, kVoteSeconds)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVoteMode()) << run.Error();
  const std::vector<std::string> given =
      run.Commands({"boxes shown", "hold form.modal-opens", "click VoteControlStartVoteScToolButton",
                    std::string("post click ") + kExit});
  ASSERT_EQ(given, (std::vector<std::string>{"ok", "ok", "ok", "ok"}));
  ASSERT_TRUE(run.Held(60s)) << run.Error();
  const bool voted = run.Sim().Script(kVotes, 30s);
  run.Program().Signal(SIGCONT);
  ASSERT_TRUE(voted) << "the votes were not scripted";
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("windows").rfind("MessageBoxForm", 0) == 0; }, 60s))
      << "Exit's question did not show: " << run.Value("windows");
  // The time runs out and every present voter is read once more.
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get NumberOfFinalVoteReadingsLeftShow") == "0"; }, 60s))
      << "the vote did not end: " << run.Value("get VoteInfoEdit");
  EXPECT_EQ(run.Value("windows").rfind("MessageBoxForm", 0), 0u) << "the question went by itself";
  const std::size_t boxesBefore = run.Boxes().size();
  ASSERT_TRUE(run.Step("click Button1") && run.Step("boxes answered")) << run.Error();  // Yes

  ASSERT_TRUE(run.WaitFor(
      [&] { return run.Value("enabled VoteControlStartVoteModeScToolButton") == "1" && run.NoProgressWindow(); }, 60s))
      << "Exit did not leave vote mode: " << run.Value("windows");
  ExpectTheVotesAsCast(run);
  const std::vector<std::string> boxes = run.Boxes();
  EXPECT_EQ(boxes.size(), boxesBefore) << boxes.back();
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "0");
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Conference started");
}

// The central unit falls silent inside the wait for the view change: the
// operator is told at once (the status bar and the silent line's box), as
// anywhere else, not once the vote's end is over; and once it answers again
// the files are written whole. The delay outlasts the time the line takes
// to be found silent, with room to spare on a loaded machine.
TEST(ProgramVoteEndLine, ASilentLineInsideTheViewDelayIsToldAtOnceAndTheFilesFollowWhenItAnswers) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(Configure(run, 10, 120)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  const std::string status = run.Value("get ConferenceStatusPanel3");
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(CastVotes(run, true)) << run.Error();
  ASSERT_TRUE(Shows(run, "ProgressBarForm")) << "no wait for the view change: " << run.Value("windows");
  {
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    // The status first, then the windows: the silence told while the wait
    // was still on show.
    bool toldInside = false;
    ASSERT_TRUE(run.WaitFor(
        [&] {
          if (run.Value("get ConferenceStatusPanel3") != test::kNoContact)
            return !Contains(run.Value("windows"), "ProgressBarForm");
          toldInside = Contains(run.Value("windows"), "ProgressBarForm");
          return true;
        },
        60s))
        << "the silence was never told";
    EXPECT_TRUE(toldInside) << "the silence was told only after the vote's end";
    EXPECT_TRUE(run.WaitFor(
        [&] {
          for (const std::string& box : run.Boxes())
            if (Contains(box, test::kNoContact)) return true;
          return false;
        },
        20s))
        << "no box for the silent line";
  }
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get ConferenceStatusPanel3") == status; }, 60s))
      << "the answer was not told: " << run.Value("get ConferenceStatusPanel3");
  ASSERT_TRUE(AnswerUntilTheVoteIsDone(run, 120s)) << "the vote's end did not end: " << run.Value("windows");
  ExpectTheVotesAsCast(run);
}

}  // namespace
}  // namespace vandrel::programvoteend
