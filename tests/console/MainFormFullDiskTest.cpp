// The program on a full disk, as an operator's bad day has it: its data
// folder on a small tmpfs in a mount namespace of its own, filled up during a
// meeting or before the start. A write that fails is refused with the table's
// message and the program and its conference go on; at the start the failing
// file is named and the central unit, never asked, is not blamed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

const std::string kNoContact = "No contact with the central unit!";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The boxes shown since the first count.
std::vector<std::string> Since(const std::vector<std::string>& boxes, std::size_t first) {
  return std::vector<std::string>(boxes.begin() + static_cast<std::ptrdiff_t>(std::min(first, boxes.size())),
                                  boxes.end());
}

TEST(MainFormFullDisk, AWriteRefusedInAMeetingIsShownOnceAndTheConferenceGoesOn) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  ASSERT_TRUE(run.StartOnSmallDisk(32, false) && run.Answers()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.FillSmallDisk()) << run.Error();

  // Key presses the engine cannot list (told once for both), then vote mode.
  ASSERT_TRUE(run.Sim().Script({"request 1001", "request 1002"}));
  run.WaitFor([] { return false; }, 1s);
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  run.WaitFor([&] { return run.NoProgressWindow(); }, 60s);
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteScToolButton"), "0") << "vote mode was not refused";

  ASSERT_TRUE(run.ProgramAlive()) << "the program ended on a full disk\n"
                                  << test::ReadFileText(run.Root() / "program.log");
  EXPECT_EQ(run.Value("enabled StopConferenceButton"), "1") << "the conference ended";
  const std::vector<std::string> shown = Since(run.Boxes(), before);
  ASSERT_EQ(shown.size(), 2u) << "one box for the list, one for vote mode";
  EXPECT_TRUE(Has(shown[0], "Speaker list: unit 1001 not listed")) << shown[0];
  for (const std::string& box : shown) EXPECT_TRUE(Has(box, "database or disk is full")) << box;

  // Room again: the refused action can be taken now, in the same conference.
  run.FreeSmallDisk();
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  EXPECT_TRUE(run.WaitFor(
      [&] { return run.NoProgressWindow() && run.Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 60s))
      << "vote mode did not start once the disk had room again";
  EXPECT_TRUE(run.ProgramAlive());
  EXPECT_EQ(Since(run.Boxes(), before).size(), shown.size()) << "a box after the disk had room again";
}

TEST(MainFormFullDisk, AFullDiskAtTheStartNamesTheFileAndDoesNotBlameTheCentralUnit) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.StartOnSmallDisk(32, true)) << run.Error();
  // Up with its window, or ended with its message: either way its boxes tell.
  run.WaitFor([&] { return !run.ProgramAlive() || run.Command("windows", 2s).rfind("ok", 0) == 0; }, 120s);
  const std::vector<std::string> boxes = Since(run.Boxes(), before);
  ASSERT_FALSE(boxes.empty()) << "a start on a full disk said nothing";
  bool named = false;
  for (const std::string& box : boxes) {
    EXPECT_FALSE(Has(box, kNoContact)) << box;
    named = named ||
            (Has(box, run.DataRoot().string()) && (Has(box, "No space left on device") || Has(box, "disk is full")));
  }
  EXPECT_TRUE(named) << "no box named the file and its reason:\n" << test::ReadFileText(run.Root() / "dialogs.log");
}

}  // namespace
}  // namespace vandrel
