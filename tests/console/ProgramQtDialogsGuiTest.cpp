// Qt's own dialogs on a small screen with a window manager: 1024x768 at a
// scale of 2 holds 512x384 of Qt's units, less than Qt lays its file and
// print dialogs out for. The program's file and print dialogs open within
// the screen's available area, frame included, stay there when they grow,
// and their buttons and file type list lie where the mouse reaches them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/ProgramRunRig.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::DesktopRect;

// No panel takes room on this desktop: the available area is the screen.
constexpr DesktopRect kScreen{0, 0, 1024, 768};

class QtDialogsOnASmallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!desktop_.Start({test::DesktopScreen{kScreen.width, kScreen.height}}, reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(run_.Prepare(4)) << run_.Error();
  }

  // The program at a scale of 2 without a print server, a vote finished (its
  // result can be printed and exported), the standard dialogs really shown.
  bool LaunchWithAResult() {
    std::vector<std::string> environment = desktop_.Environment();
    environment.push_back("QT_SCALE_FACTOR=2");
    environment.push_back("CUPS_SERVER=" + (run_.Root() / "no-cups.sock").string());
    if (!run_.Launch(environment) || !run_.SplashGone()) return false;
    if (!run_.StartConference() || !run_.StartVote()) return false;
    if (!run_.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) return false;
    // The vote's end has run once its result can be reset (the menu's
    // items are enabled all along; the result is the vote's once it ended).
    if (!run_.WaitFor([&] { return run_.Value("enabled VoteControlResetVoteResultScToolButton") == "1"; }, 60s))
      return run_.Fail("the vote's result is not shown");
    return run_.Step("boxes shown");
  }

  // The window's frame once it stopped moving within the screen (the window
  // manager frames and places a window after it is mapped, the program fits
  // it after that; on a loaded machine the fit can come after a pause of the
  // window manager's placement). After 10 s, the frame as it lies then.
  DesktopRect SettledFrame(const std::string& window) {
    DesktopRect last = desktop_.FrameOf(window);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(100ms);
      const DesktopRect now = desktop_.FrameOf(window);
      if (i > 2 && now == last && now.Within(kScreen)) break;
      last = now;
    }
    return last;
  }

  // Where a component of the dialog lies on the desktop.
  DesktopRect PlaceOf(const std::string& component) {
    DesktopRect r;
    const std::string rect = run_.Value("rect " + component);
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &r.x, &r.y, &r.width, &r.height) != 4) ADD_FAILURE() << rect;
    return r;
  }

  // A grab of the window, kept with the test's files.
  void Keep(const std::string& window, const std::string& name) {
    test::RunCommand("DISPLAY='" + desktop_.Display() + "' import -window " + window + " '" +
                     (run_.Root() / name).string() + "' 2>/dev/null");
  }

  test::PrivateDesktop desktop_;
  test::ProgramRun run_;
};

TEST_F(QtDialogsOnASmallScreen, TheExportsFileDialogOpensWithinTheScreenWithItsButtonsAndFileTypesInReach) {
  ASSERT_TRUE(LaunchWithAResult()) << run_.Error();
  ASSERT_TRUE(run_.Step("click ExportShortVoteResultPopupMenu")) << run_.Error();
  const std::string dialog = desktop_.WaitForWindow("Export vote results — Vandrel Control", 30s);
  ASSERT_FALSE(dialog.empty()) << "no file dialog: " << run_.Value("windows");
  const DesktopRect frame = SettledFrame(dialog);
  Keep(dialog, "file-dialog.png");
  EXPECT_TRUE(frame.Within(kScreen)) << "the file dialog's frame " << frame;
  // Save and Cancel, the name and the file type list, each whole in the
  // dialog as it lies on the screen.
  for (const char* part : {"buttonBox", "fileNameEdit", "fileTypeCombo"}) {
    const DesktopRect place = PlaceOf(part);
    EXPECT_TRUE(place.width > 0 && place.Within(frame.Intersected(kScreen))) << part << " at " << place;
  }
  // The file type list opened with a click, CSV is the next entry down.
  ASSERT_EQ(run_.Value("get fileTypeCombo"), "0");
  const DesktopRect types = PlaceOf("fileTypeCombo");
  ASSERT_TRUE(desktop_.Click(types.x + types.width / 2, types.y + types.height / 2));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(desktop_.Keys("Down"));
  ASSERT_TRUE(desktop_.Keys("Return"));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("get fileTypeCombo") == "1"; }, 10s))
      << "the file type list did not take the mouse: " << run_.Value("get fileTypeCombo");
  ASSERT_TRUE(desktop_.Keys("Escape"));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 20s))
      << "the file dialog stayed: " << run_.Value("windows");
}

TEST_F(QtDialogsOnASmallScreen, ThePrintDialogStaysWithinTheScreenWhenItsOptionsOpen) {
  ASSERT_TRUE(LaunchWithAResult()) << run_.Error();
  ASSERT_TRUE(run_.Step("click ShortVoteResultPopupMenu")) << run_.Error();
  const std::string dialog = desktop_.WaitForWindow("Print — Vandrel Control", 30s);
  ASSERT_FALSE(dialog.empty()) << "no print dialog: " << run_.Value("windows");
  const DesktopRect closed = SettledFrame(dialog);
  EXPECT_TRUE(closed.Within(kScreen)) << "the print dialog's frame " << closed;
  // "Options >>" from the keyboard: the dialog grows by its options.
  ASSERT_TRUE(desktop_.Activate(dialog));
  ASSERT_TRUE(desktop_.Keys("alt+o"));
  DesktopRect open = closed;
  run_.WaitFor([&] { return (open = SettledFrame(dialog)).height > closed.height; }, 10s);
  Keep(dialog, "print-dialog-options.png");
  EXPECT_GT(open.height, closed.height) << "the options did not open";
  EXPECT_TRUE(open.Within(kScreen)) << "the print dialog's frame with its options " << open;
  ASSERT_TRUE(desktop_.Keys("Escape"));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 20s))
      << "the print dialog stayed: " << run_.Value("windows");
}

}  // namespace
}  // namespace vandrel
