// The waits for the central unit that windows beside the main one make,
// through the program over cu-sim: the seating editor's Activate microphone
// and the System status window's read of the on/off levels. Each is a step:
// while it waits for a central unit held silent, a command given in the main
// window is not taken, and a session's end closes the program only after it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/commthrd.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programwaits {
namespace {

using namespace std::chrono_literals;
using test::LoggedFrame;

constexpr int kSeats = 4;
// Seat 3's unit: the seating editor switches its microphone on.
constexpr std::uint32_t kUnit = test::ProgramRun::kFirstUnit + 2;
// The central unit is silent until the test's commands have been answered
// inside the wait, and never longer than this: shorter than the requests'
// bound (15 s), so the command ends on the central unit's answer.
constexpr std::chrono::milliseconds kHold = 4s;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<LoggedFrame> ReceivedSince(const test::ProgramRun& run, std::size_t from) {
  std::vector<LoggedFrame> frames = test::FramesReceived(run.Root() / "sim.log");
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(std::min(from, frames.size())));
  return frames;
}
std::size_t ReceivedCount(const test::ProgramRun& run) { return test::FramesReceived(run.Root() / "sim.log").size(); }

bool MicrophoneOn(const std::vector<LoggedFrame>& frames, std::uint32_t unit) {
  for (const LoggedFrame& f : frames)
    if (f.Code() == CU_CMD_MIC_ON && f.Address() == unit) return true;
  return false;
}
bool UnitKeyed(const std::vector<LoggedFrame>& frames, std::uint32_t unit) {
  for (const LoggedFrame& f : frames)
    if (f.Code() == CU_CMD_UNIT_KEY && f.Address() == unit) return true;
  return false;
}
// The floor's clear, with which the stop begins: every microphone off or
// every request cleared.
bool FloorCleared(const std::vector<LoggedFrame>& frames) {
  for (const LoggedFrame& f : frames)
    if (f.Address() == 0 && (f.Code() == CU_CMD_MIC_OFF || f.Code() == CU_CMD_CLEAR_REQUEST)) return true;
  return false;
}

bool Stopped(test::ProgramRun& run) { return run.Value("enabled StartConferenceButton") == "1"; }

// The conference runs and the seating editor shows on seat 3 (its conference
// page: the floor commands are offered).
bool EditorOnSeatThree(test::ProgramRun& run) {
  if (!run.Prepare(kSeats) || !run.Launch() || !run.StartConference()) return false;
  if (!run.Step("click EditSeatingListMenu")) return false;
  if (!run.WaitFor([&] { return Contains(run.Value("windows"), "EditSeatingForm"); }, 30s))
    return run.Fail("the seating editor did not show");
  if (!run.Step("row SeatingDBGrid 2")) return false;
  if (run.Value("cell SeatingDBGrid 2 SeatNumber") != "3") return run.Fail("the seat grid's third row is no seat 3");
  // The floor commands are offered in the delegate's column.
  for (int column = 0; column < 4 && run.Value("get SeatingDBGrid text") != "Delegate 3"; ++column)
    if (!run.Step("key SeatingDBGrid Right")) return false;
  return run.Value("enabled ActivateMicrophoneMenu") == "1" || run.Fail("Activate microphone is not offered");
}

// Stop given while the editor's Activate microphone waits for the silent
// central unit: the Stop is not taken. Once the unit answers, the microphone
// goes on in the running conference, and the central unit was never told
// to clear the floor.
TEST(ProgramWaits, AStopInsideTheSeatingEditorsActivateMicrophoneIsNotTaken) {
  test::ProgramRun run;
  ASSERT_TRUE(EditorOnSeatThree(run)) << run.Error();
  const std::size_t before = ReceivedCount(run);
  int timeQuestions = 0;
  {
    std::unique_ptr<test::SimHold> hold = run.HoldSim(kHold);
    // Posted, the command runs outside the automation's command: the
    // automation answers inside its wait.
    ASSERT_TRUE(run.Step("post click ActivateMicrophoneMenu")) << run.Error();
    // Refused or disabled: either way the reply may be an error.
    run.Command("click StopConferenceButton", 60s);
    // Answered inside the wait: the central unit may speak again.
    hold.reset();
    // Whatever the Stop opened is answered, so that a stop taken runs on.
    ASSERT_TRUE(run.WaitFor(
        [&] {
          const std::string windows = run.Command("windows");
          if (Contains(windows, "DialogPromptTimeForm")) {
            ++timeQuestions;
            run.Command("click OKButton");
          } else if (Contains(windows, "SaveAttendanceForm")) {
            run.Command("click CloseButton");
          }
          return (MicrophoneOn(ReceivedSince(run, before), kUnit) && run.Value("enabled AboutMenu") == "1") ||
                 Stopped(run);
        },
        120s))
        << "the command did not end: " << run.Value("windows");
  }
  EXPECT_EQ(timeQuestions, 0) << "the Stop was taken inside the editor's wait";
  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Conference started");
  const std::vector<LoggedFrame> received = ReceivedSince(run, before);
  EXPECT_TRUE(MicrophoneOn(received, kUnit)) << "the editor's command did not switch the microphone on";
  EXPECT_FALSE(FloorCleared(received)) << "the central unit was told to clear the floor";
}

// The desktop session ends (SIGTERM) while the editor's Activate microphone
// waits for the silent central unit: the main window stays until the central
// unit has answered, then the program closes.
TEST(ProgramWaits, ASessionEndInsideTheSeatingEditorsActivateMicrophoneClosesAfterIt) {
  test::ProgramRun run;
  ASSERT_TRUE(EditorOnSeatThree(run)) << run.Error();
  const std::size_t before = ReceivedCount(run);
  {
    std::unique_ptr<test::SimHold> hold = run.HoldSim(kHold);
    // The posted click runs before the signal is served (the program serves
    // its posted work first), and the signal inside the command's wait for
    // the central unit, which lasts a second at least (its reply's bound).
    ASSERT_TRUE(run.Step("post click ActivateMicrophoneMenu")) << run.Error();
    run.Program().Signal(SIGTERM);
    // The seam's next answer comes after the signal, which arrived before
    // it, has been served.
    const std::string windows = run.Command("windows");
    hold.reset();
    EXPECT_TRUE(test::ProgramRun::Listed(windows, "MainForm")) << "closed inside the command's wait: " << windows;
  }
  EXPECT_EQ(run.Program().Reap(60s), 0);
  EXPECT_TRUE(UnitKeyed(ReceivedSince(run, before), kUnit)) << "the command did not reach the central unit";
}

// Exit given while the System status window reads the on/off levels of the
// silent central unit: not taken (in a running conference it would say
// that the conference must be stopped first). Once the read has ended,
// Exit is taken.
TEST(ProgramWaits, ExitInsideTheSystemStatusReadIsNotTaken) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  const auto exitSaid = [&] {
    int said = 0;
    for (const std::string& box : run.Boxes()) said += Contains(box, "must be stopped before exiting") ? 1 : 0;
    return said;
  };
  {
    std::unique_ptr<test::SimHold> hold = run.HoldSim(kHold);
    ASSERT_TRUE(run.Step("post click SoftwareStatusMenu")) << run.Error();
    // Refused or disabled: either way the reply may be an error.
    run.Command("click ExitMenu", 60s);
    hold.reset();
    // The read has ended once the window's commands show again (the levels
    // are empty: the silent unit measured nothing).
    ASSERT_TRUE(
        run.WaitFor([&] { return !run.ProgramAlive() || run.Value("enabled SoftwareStatusMenu") == "1"; }, 60s));
  }
  EXPECT_EQ(exitSaid(), 0) << "Exit was taken inside the status window's read";
  EXPECT_TRUE(Contains(run.Value("windows"), "StatusBox")) << run.Value("windows");
  ASSERT_TRUE(run.Step("click ExitMenu")) << run.Error();
  EXPECT_EQ(exitSaid(), 1);
  EXPECT_TRUE(run.ProgramAlive());
}

}  // namespace
}  // namespace vandrel::programwaits
