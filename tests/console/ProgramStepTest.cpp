// One operator step at a time, through the program over cu-sim: while the
// stop or vote mode's Start or Exit waits for a central unit held silent for
// a few seconds, a second command the operator gives is not taken, and the
// program ends in the state the first step leads to.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programsteps {
namespace {

using namespace std::chrono_literals;

constexpr int kSeats = 8;
// Held until the test's commands have been answered inside the wait, and
// never longer than this: shorter than the stop's and vote mode's waits for
// the floor (5 s) and Exit's wait for the engine, so each step ends on the
// central unit's word.
constexpr std::chrono::milliseconds kHold = 4s;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stop's time question answered, then the attendance dialog closed; the
// times each showed are counted.
struct StopDialogs {
  int timeQuestions = 0;
  int attendance = 0;
};

// Answers the stop's dialogs as they show until done() holds (false when
// bound has passed first).
bool AnswerStopsUntil(test::ProgramRun& run, StopDialogs& seen, const std::function<bool()>& done,
                      std::chrono::milliseconds bound) {
  return run.WaitFor(
      [&] {
        const std::string windows = run.Value("windows");
        if (Contains(windows, "DialogPromptTimeForm")) {
          ++seen.timeQuestions;
          run.Command("click OKButton");
          return false;
        }
        if (Contains(windows, "SaveAttendanceForm")) {
          ++seen.attendance;
          run.Command("click CloseButton");
          return false;
        }
        return done();
      },
      bound);
}

bool Stopped(test::ProgramRun& run) { return run.Value("enabled StartConferenceButton") == "1"; }

// Answers the stop's dialogs until the conference is ready to start again.
bool AnswerTheStop(test::ProgramRun& run, StopDialogs& seen, std::chrono::milliseconds bound) {
  return AnswerStopsUntil(
      run, seen, [&] { return Stopped(run); }, bound);
}

// Vote mode's Start and its end: vote mode has begun once its progress
// window went and Vote can be pressed.
bool VoteModeOn(test::ProgramRun& run) {
  return run.Value("enabled VoteControlStopVoteModeScToolButton") == "1" &&
         run.Value("enabled VoteControlStartVoteScToolButton") == "1" && run.NoProgressWindow();
}

// Stop, its time confirmed, then at once the Voting tab and vote mode's
// Start while the stop waits for the silent central unit: the Start is not
// taken, the conference stops, and vote mode stays off.
TEST(ProgramSteps, VoteModeIsNotStartedInsideTheStop) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();

  // Posted, the stop runs outside the automation's command: the automation
  // answers inside its wait.
  ASSERT_TRUE(run.Step("post click StopConferenceButton")) << run.Error();  // the time question
  ASSERT_TRUE(run.WaitFor([&] { return Contains(run.Value("windows"), "DialogPromptTimeForm"); }, 20s));
  {
    // The Start written with the confirmation, so that the program serves it
    // inside the wait whatever the test's pace; the unit silent till then.
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    // Refused or disabled: either way the Start's reply may be an error.
    ASSERT_EQ(run.Commands({"click OKButton", "click VoteControlStartVoteModeScToolButton"}).front(), "ok");
  }
  StopDialogs seen;
  ASSERT_TRUE(AnswerTheStop(run, seen, 60s)) << "the conference did not stop: " << run.Value("windows");
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Ready to start");
  EXPECT_EQ(run.Value("enabled StopConferenceButton"), "0");
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "0") << "vote mode is on";
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteScToolButton"), "0") << "a vote can be started";
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteModeScToolButton"), "0")
      << "vote mode can start without a conference";
  EXPECT_TRUE(run.NoProgressWindow()) << run.Value("windows");
}

// A Stop given while vote mode's Start waits for the silent central unit
// (posted as a click is, so that it reaches the program inside the wait):
// the Stop is not taken, vote mode begins in the running conference, and a
// Stop given afterwards stops the conference and leaves vote mode.
TEST(ProgramSteps, AStopInsideVoteModesStartIsNotTaken) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();

  StopDialogs seen;
  {
    // Written at once: the program serves the Stop inside the start's wait,
    // whatever the test's pace; the unit is silent until it is served.
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    ASSERT_EQ(run.Commands({"post click VoteControlStartVoteModeScToolButton", "click StopConferenceButton"}).front(),
              "ok");
  }
  ASSERT_TRUE(AnswerStopsUntil(
      run, seen, [&] { return VoteModeOn(run) || Stopped(run); }, 120s))
      << "vote mode did not begin: " << run.Value("windows");
  EXPECT_EQ(seen.timeQuestions, 0) << "the Stop was taken inside vote mode's start";
  EXPECT_TRUE(VoteModeOn(run));
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Conference started");
  EXPECT_EQ(run.Value("enabled StopConferenceButton"), "1");

  // Yes to the question whether to stop in vote mode.
  ASSERT_TRUE(run.Step("answer Yes") && run.Step("click StopConferenceButton")) << run.Error();
  ASSERT_TRUE(AnswerTheStop(run, seen, 60s)) << "the conference did not stop: " << run.Value("windows");
  EXPECT_EQ(seen.timeQuestions, 1);
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Ready to start");
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "0") << "vote mode is on";
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteModeScToolButton"), "0");
  EXPECT_TRUE(run.NoProgressWindow()) << run.Value("windows");
}

// A second Stop while the first one's Exit waits for the silent central
// unit to leave vote mode: the conference stops once (one time question,
// one attendance dialog: the departures are logged once).
TEST(ProgramSteps, ASecondStopInsideExitsWaitIsNotTaken) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return VoteModeOn(run); }, 120s)) << "vote mode did not begin";

  StopDialogs seen;
  {
    // Yes to the vote-mode question of each Stop that gets to ask it; all
    // written at once, so that the second Stop is served inside Exit's wait
    // whatever the test's pace; the unit is silent until it is served.
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    const std::vector<std::string> replies =
        run.Commands({"answer Yes", "post click StopConferenceButton", "answer Yes", "click StopConferenceButton"});
    ASSERT_EQ(std::vector<std::string>(replies.begin(), replies.begin() + 3),
              (std::vector<std::string>{"ok", "ok", "ok"}));
  }
  ASSERT_TRUE(AnswerTheStop(run, seen, 120s)) << "the conference did not stop: " << run.Value("windows");
  // Whatever a second stop left to show comes within a few polls.
  ASSERT_FALSE(AnswerStopsUntil(
      run, seen, [] { return false; }, 2s));
  EXPECT_EQ(seen.timeQuestions, 1);
  EXPECT_EQ(seen.attendance, 1) << "the stop's bookkeeping ran more than once";
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Ready to start");
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "0") << "vote mode is on";
  EXPECT_TRUE(run.NoProgressWindow()) << run.Value("windows");
}

// The commands a step refuses, as the seam reads them: each menu, the
// toolbar, the conference row and the voting tab (the toolbar's Exit is
// left out: the seam reads the attendance dialog's button of that name).
const std::vector<std::string> kRefused = {"ConfigureMenu",
                                           "PrinterSettingsMenu",
                                           "CameraSettingsMenu",
                                           "EditSeatingListMenu",
                                           "ExitMenu",
                                           "UserInformationMenu",
                                           "SoftwareStatusMenu",
                                           "TeleconferenceMenu",
                                           "ControlRollCallMenu",
                                           "AboutMenu",
                                           "ConfigureButton",
                                           "EditSeatingListButton",
                                           "ShowUserInformationToolbarButton",
                                           "TelephoneScToolbarButton",
                                           "StartConferenceButton",
                                           "StopConferenceButton",
                                           "VoteControlStartVoteModeScToolButton",
                                           "VoteControlStopVoteModeScToolButton",
                                           "VoteControlPrintVoteResultScToolButton",
                                           "VoteControlResetVoteResultScToolButton",
                                           "VoteControlStartVoteScToolButton",
                                           "VoteExecuteButton",
                                           "NextAgendaMatterScToolButton",
                                           "FreePlatformButton"};

// Gives a step's command, posted, and reads every command of kRefused in
// the same write: the program serves the reads a poll or two into the step,
// whatever the test's pace. The central unit is silent until they are read,
// so the step cannot end on its word before. True when every one read
// disabled, else what read enabled.
bool RefusedInside(test::ProgramRun& run, const std::string& command, std::string& enabled) {
  std::vector<std::string> lines{"post " + command};
  for (const std::string& name : kRefused) lines.push_back("enabled " + name);
  std::vector<std::string> replies;
  {
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    replies = run.Commands(lines);
  }
  enabled = replies.front() == "ok" ? "" : "(" + command + ": '" + replies.front() + "') ";
  for (std::size_t i = 1; i < replies.size(); ++i)
    if (replies[i] != "ok 0") enabled += kRefused[i - 1] + (replies[i] == "ok 1" ? " " : "('" + replies[i] + "') ");
  return enabled.empty();
}

// Inside the stop's wait, vote mode's start and Exit's wait (each held on a
// silent central unit), the commands each refuses show disabled; after each,
// the menus and the toolbar show enabled again and the step's own commands
// show the state it led to.
TEST(ProgramSteps, EveryRefusedCommandShowsDisabledInsideEachStep) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  const std::vector<std::string> always = {"enabled AboutMenu", "enabled CloseButton",
                                           "enabled ShowUserInformationToolbarButton"};
  const std::vector<std::string> offered = {"1", "1", "1"};
  std::string enabled;

  {
    SCOPED_TRACE("vote mode's start");
    EXPECT_TRUE(RefusedInside(run, "click VoteControlStartVoteModeScToolButton", enabled)) << enabled;
    ASSERT_TRUE(run.WaitFor([&] { return VoteModeOn(run); }, 120s)) << "vote mode did not begin";
  }
  EXPECT_EQ(run.Values(always), offered);

  {
    SCOPED_TRACE("Exit's wait");
    EXPECT_TRUE(RefusedInside(run, "click VoteControlStopVoteModeScToolButton", enabled)) << enabled;
    ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VoteControlStartVoteModeScToolButton") == "1"; }, 120s))
        << "vote mode did not end";
  }
  EXPECT_EQ(run.Values(always), offered);
  EXPECT_EQ(run.Value("enabled VoteControlStopVoteModeScToolButton"), "0");

  {
    SCOPED_TRACE("the stop's wait");
    // Posted, the stop runs outside the automation's command: the automation
    // answers inside its wait (given as a command, its reads would wait for
    // the attendance dialog).
    ASSERT_TRUE(run.Step("post click StopConferenceButton")) << run.Error();  // the time question
    ASSERT_TRUE(run.WaitFor([&] { return Contains(run.Value("windows"), "DialogPromptTimeForm"); }, 20s));
    EXPECT_TRUE(RefusedInside(run, "click OKButton", enabled)) << enabled;
    StopDialogs seen;
    ASSERT_TRUE(AnswerTheStop(run, seen, 120s)) << "the conference did not stop: " << run.Value("windows");
  }
  EXPECT_EQ(run.Values(always), offered);
  EXPECT_EQ(run.Value("enabled StopConferenceButton"), "0");
}

// The desktop session ends (SIGTERM) while the stop waits for the silent
// central unit: the stop goes on to its end (its attendance dialog shows),
// and the program closes after it.
TEST(ProgramSteps, ASessionEndInsideTheStopClosesOnceTheStopHasEnded) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.Step("click StopConferenceButton")) << run.Error();
  StopDialogs seen;
  {
    std::unique_ptr<test::SimHold> hold = run.HoldSim(kHold);
    ASSERT_TRUE(run.Step("click OKButton")) << run.Error();
    run.Program().Signal(SIGTERM);
    // The seam's next answer comes after the signal, which arrived before
    // it, has been served inside the stop's wait: the central unit may speak
    // again.
    const std::string windows = run.Command("windows");
    hold.reset();
    EXPECT_TRUE(test::ProgramRun::Listed(windows, "MainForm")) << "closed inside the stop's wait: " << windows;
    EXPECT_TRUE(AnswerStopsUntil(
        run, seen, [&] { return !run.ProgramAlive(); }, 60s))
        << "the program did not end: " << run.Value("windows");
  }
  EXPECT_EQ(seen.attendance, 1) << "the program closed inside the stop";
  EXPECT_EQ(run.Program().Reap(60s), 0);
}

// The operator's ways into a window or a box, and his ways out, given while
// the stop waits for the silent central unit: none is taken. No box shows
// and no window opens, then or once the stop has ended; the stop runs to
// its end (its attendance dialog shows once), and the program closes
// afterwards as usual.
TEST(ProgramSteps, NoWindowBoxOrCloseIsTakenInsideTheStop) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  const std::size_t boxesBefore = run.Boxes().size();
  // Posted, the stop runs outside the automation's command: the automation
  // answers inside its wait.
  ASSERT_TRUE(run.Step("post click StopConferenceButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return Contains(run.Value("windows"), "DialogPromptTimeForm"); }, 20s));
  StopDialogs seen;
  std::string windows;  // every window listed from the stop's wait on
  const auto stoppedNoting = [&] {
    windows += run.Value("windows") + "\n";
    return Stopped(run);
  };
  {
    // The commands written with the confirmation, so that the program serves
    // them inside the wait whatever the test's pace; the unit is silent until
    // the wait is seen to have outlasted them and the signal.
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
    // Refused or disabled, a reply may be an error.
    ASSERT_EQ(run.Commands({"click OKButton", "click TeleconferenceMenu", "click TelephoneScToolbarButton",
                            "click ConfigureMenu", "click ConfigureButton", "click ExitMenu", "quit"})
                  .front(),
              "ok");
    run.Program().Signal(SIGINT);
    ASSERT_FALSE(Contains(run.Value("windows"), "SaveAttendanceForm"))
        << "the stop's wait ended before the commands were served";
  }
  ASSERT_TRUE(AnswerStopsUntil(run, seen, stoppedNoting, 60s))
      << "the conference did not stop: " << run.Value("windows");
  // Nothing the commands left waiting shows afterwards either.
  ASSERT_FALSE(AnswerStopsUntil(
      run, seen, [&] { return !stoppedNoting(); }, 2s));
  EXPECT_EQ(seen.attendance, 1);
  // The stop's own boxes aside (the silent line's, the unsaved attendance
  // list's question), none came.
  std::vector<std::string> boxes = run.Boxes();
  boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
  std::erase_if(boxes, [](const std::string& box) {
    return Contains(box, test::kNoContact) || Contains(box, "The attendance and fee report has not been saved");
  });
  EXPECT_EQ(boxes, std::vector<std::string>{});
  for (const char* window : {"Configure", "TeleconferenceForm", "MessageBoxForm"})
    EXPECT_FALSE(Contains(windows, window)) << window << " opened:\n" << windows;
  ASSERT_TRUE(run.ProgramAlive());
  EXPECT_TRUE(run.Close()) << run.Error();
}

// Ctrl-C while the settings' query of the central unit after the dialog
// waits in its box (the unit silent): the program is not closed inside the
// query; once the query has ended, Ctrl-C closes it.
TEST(ProgramSteps, CtrlCInsideTheSettingsQueryDoesNotCloseTheProgram) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.Step("click ConfigureMenu")) << run.Error();
  ASSERT_TRUE(Contains(run.Value("windows"), "Configure")) << run.Value("windows");
  const auto topBoxSays = [&](const std::string& text) {
    return run.Value("windows").rfind("MessageBoxForm", 0) == 0 && Contains(run.Value("get MessageLabel"), text);
  };
  {
    const std::unique_ptr<test::SimHold> hold = run.HoldSim(120s);
    ASSERT_TRUE(run.Step("boxes shown") && run.Step("click Cancel")) << run.Error();
    ASSERT_TRUE(run.WaitFor([&] { return topBoxSays(test::kNoContact); }, 60s))
        << "the query's box did not show: " << run.Value("windows");
    run.Program().Signal(SIGINT);
    // Two round trips of the seam: the signal, arrived before them, has
    // been served by the time the second is answered.
    run.Value("windows");
    EXPECT_TRUE(topBoxSays(test::kNoContact)) << "in front: " << run.Value("get MessageLabel");
    ASSERT_TRUE(run.ProgramAlive());
    ASSERT_TRUE(run.Step("click Button1")) << run.Error();
  }
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("windows").rfind("MainForm", 0) == 0; }, 20s)) << run.Value("windows");
  ASSERT_TRUE(run.Step("boxes answered") && run.Step("answer Yes")) << run.Error();
  run.Program().Signal(SIGINT);
  EXPECT_EQ(run.Program().Reap(60s), 0);
}

// The automation answers every command in turn: a reply that comes after
// its command gave up waiting for it (a wait longer than the command's
// bound) is not taken for the commands after it.
TEST(ProgramSteps, AReplyThatComesLateIsNotTakenForALaterCommand) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Command("wait 500", 1ms), "");
  EXPECT_EQ(run.Values({"enabled AboutMenu", "get ConferenceStatusPanel3"}),
            (std::vector<std::string>{"1", "Ready to start"}));
  EXPECT_EQ(run.Command("enabled StartConferenceButton"), "ok 1");
}

}  // namespace
}  // namespace vandrel::programsteps
