// The program's windows on real screens, placed by a window manager: each
// opens within a present screen whatever place and size were stored or the
// scale makes of them, and the audience display neither hides the operator's
// controls nor lies under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

const std::string kDisplayTitle = "Vandrel Conference System — Vandrel Control";

struct DesktopRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Within(const DesktopRect& area) const {
    return x >= area.x && y >= area.y && x + width <= area.x + area.width && y + height <= area.y + area.height;
  }
  bool Intersects(const DesktopRect& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
  }
};

std::ostream& operator<<(std::ostream& out, const DesktopRect& r) {
  return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

class ProgramOnScreens : public ::testing::Test {
 protected:
  // The desktop of these screens, side by side, and a program prepared for it.
  bool Start(const std::vector<test::DesktopScreen>& screens) {
    std::string reason;
    if (!desktop_.Start(screens, reason)) {
      skipped_ = reason;
      return false;
    }
    return run_.Prepare(4) || run_.Fail(run_.Error());
  }

  // The settings a run leaves behind, written before this one.
  void Store(const std::vector<std::pair<std::string, int>>& values, const std::vector<std::string>& gone = {}) {
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    for (const auto& [name, value] : values) store.WriteInteger(name, value);
    for (const std::string& name : gone) store.DeleteValue(name);
  }

  bool Launch(const std::vector<std::string>& extra, bool displayAtStart) {
    std::vector<std::string> environment = desktop_.Environment();
    environment.insert(environment.end(), extra.begin(), extra.end());
    if (!run_.Launch(environment) || !run_.SplashGone()) return false;
    if (desktop_.WaitForWindow("Vandrel Control", 20s).empty()) return run_.Fail("the main window is not shown");
    if (displayAtStart && desktop_.WaitForWindow(kDisplayTitle, 20s).empty())
      return run_.Fail("the audience display is not shown");
    return true;
  }

  // Where a window or component lies on the desktop, in its pixels.
  DesktopRect RectOf(const std::string& name) {
    DesktopRect r;
    const std::string text = run_.Value("rect " + name);
    if (std::sscanf(text.c_str(), "%d %d %d %d", &r.x, &r.y, &r.width, &r.height) != 4)
      ADD_FAILURE() << "no place for " << name << ": '" << text << "'";
    return r;
  }

  // The display's rectangle once it stopped moving (the window manager
  // frames it after it is mapped).
  DesktopRect SettledRect(const std::string& name) {
    DesktopRect last = RectOf(name);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(100ms);
      const DesktopRect now = RectOf(name);
      if (now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height) return now;
      last = now;
    }
    return last;
  }

  // The display covers none of the operator's controls: the main window's
  // toolbar and the voting tab's buttons.
  void ExpectControlsClear(const std::string& when) {
    const DesktopRect display = SettledRect("DisplayForm");
    EXPECT_FALSE(display.Intersects(RectOf("MainScToolbar"))) << when << ": the display " << display;
    ASSERT_TRUE(run_.ShowPageOf("VotingControlModeScGroupBox")) << run_.Error();
    for (const char* control : {"VotingControlToolbar", "VotingControlModeScGroupBox", "VotingControlStatusScGroupBox",
                                "VotingControlHandleScGroupBox"})
      EXPECT_FALSE(display.Intersects(RectOf(control))) << when << ": the display " << display << " over " << control;
  }

  test::PrivateDesktop desktop_;
  test::ProgramRun run_;
  std::string skipped_;
};

// Places another session stored: the display's on a screen no longer there.
const std::vector<std::pair<std::string, int>> kEarlierSession{
    {"MainFormLeft", 0},       {"MainFormTop", 0},         {"MainFormWidth", 1024},
    {"MainFormHeight", 740},   {"DisplayFormLeft", 1500},  {"DisplayFormTop", 900},
    {"DisplayFormWidth", 618}, {"DisplayFormHeight", 410}, {"DisplayFormShown", 1},
};

TEST_F(ProgramOnScreens, AtAScaleOfTwoEveryWindowOpensWithinTheScreen) {
  if (!Start({test::DesktopScreen{1920, 1080}})) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    FAIL() << run_.Error();
  }
  Store(kEarlierSession);
  ASSERT_TRUE(Launch({"QT_SCALE_FACTOR=2"}, true)) << run_.Error();
  const DesktopRect screen{0, 0, 1920, 1080};
  const DesktopRect main = SettledRect("MainForm");
  EXPECT_TRUE(main.Within(screen)) << "the main window " << main;
  const DesktopRect display = SettledRect("DisplayForm");
  EXPECT_TRUE(display.Within(screen)) << "the display " << display;
  // The status bar, at the main window's foot, is within reach.
  const DesktopRect status = RectOf("ConferenceStatusBar");
  EXPECT_TRUE(status.Within(screen)) << "the status bar " << status;
}

TEST_F(ProgramOnScreens, AStoredPlaceOnAPresentScreenIsKept) {
  if (!Start({test::DesktopScreen{1920, 1080}})) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    FAIL() << run_.Error();
  }
  Store({{"DisplayFormLeft", 1200},
         {"DisplayFormTop", 600},
         {"DisplayFormWidth", 618},
         {"DisplayFormHeight", 410},
         {"DisplayFormShown", 1}});
  ASSERT_TRUE(Launch({}, true)) << run_.Error();
  const DesktopRect display = SettledRect("DisplayForm");
  // The stored place is the frame's; the client lies inside it.
  EXPECT_GE(display.x, 1200);
  EXPECT_LE(display.x, 1200 + 16);
  EXPECT_GE(display.y, 600);
  EXPECT_LE(display.y, 600 + 48);
  EXPECT_EQ(display.width, 618);
  EXPECT_EQ(display.height, 410);
}

TEST_F(ProgramOnScreens, WithoutAStoredPlaceTheDisplayOpensOnTheSecondScreen) {
  if (!Start({test::DesktopScreen{1920, 1080}, test::DesktopScreen{1280, 1024}})) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    FAIL() << run_.Error();
  }
  Store({{"MainFormLeft", 0}, {"MainFormTop", 0}, {"DisplayFormShown", 1}},
        {"DisplayFormLeft", "DisplayFormTop", "DisplayFormWidth", "DisplayFormHeight"});
  ASSERT_TRUE(Launch({}, true)) << run_.Error();
  const DesktopRect display = SettledRect("DisplayForm");
  EXPECT_TRUE(display.Within({1920, 0, 1280, 1024})) << "the display " << display;
  EXPECT_TRUE(RectOf("MainForm").Within({0, 0, 1920, 1080}));
}

TEST_F(ProgramOnScreens, ShownAtStartTheDisplayLeavesTheOperatorsControlsClear) {
  if (!Start({test::DesktopScreen{1920, 1080}})) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    FAIL() << run_.Error();
  }
  Store({{"MainFormLeft", 0}, {"MainFormTop", 0}, {"DisplayFormShown", 1}},
        {"DisplayFormLeft", "DisplayFormTop", "DisplayFormWidth", "DisplayFormHeight"});
  ASSERT_TRUE(Launch({}, true)) << run_.Error();
  ExpectControlsClear("1920x1080, shown at start");
  EXPECT_TRUE(SettledRect("DisplayForm").Within({0, 0, 1920, 1080}));
}

// On 1024x768 the main window fills the screen, and no room between the
// operator's controls holds the display at its minimum size with its frame
// (the largest, below the vote's groups, is 319 pixels high): the display
// covers the least of them, the foot of the vote's read-outs (which it shows
// itself), and none of the buttons, whether it is shown at the start or
// from the toolbar.
TEST_F(ProgramOnScreens, OnAScreenTheMainWindowFillsTheDisplayCoversTheLeastOfTheOperatorsControls) {
  const test::DesktopScreen screen{1024, 768};
  if (!Start({screen})) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    FAIL() << run_.Error();
  }
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "shown at the start" : "shown from the toolbar");
    Store({{"MainFormLeft", 0}, {"MainFormTop", 0}, {"DisplayFormShown", atStart ? 1 : 0}},
          {"DisplayFormLeft", "DisplayFormTop", "DisplayFormWidth", "DisplayFormHeight"});
    ASSERT_TRUE(Launch({}, atStart)) << run_.Error();
    if (!atStart) {
      const DesktopRect button = RectOf("ShowUserInformationToolbarButton");
      ASSERT_TRUE(desktop_.Click(button.x + button.width / 2, button.y + button.height / 2));
      ASSERT_FALSE(desktop_.WaitForWindow(kDisplayTitle, 20s).empty()) << "the display is not shown";
    }
    const DesktopRect display = SettledRect("DisplayForm");
    EXPECT_TRUE(display.Within({0, 0, screen.width, screen.height})) << "the display " << display;
    EXPECT_FALSE(display.Intersects(RectOf("MainScToolbar"))) << "the display " << display;
    ASSERT_TRUE(run_.ShowPageOf("VotingControlModeScGroupBox")) << run_.Error();
    for (const char* buttons : {"VotingControlToolbar", "VotingControlModeScGroupBox", "VotingControlHandleScGroupBox"})
      EXPECT_FALSE(display.Intersects(RectOf(buttons))) << "the display " << display << " over " << buttons;
    // Covering the least, it takes its minimum size, as low as the screen lets it.
    EXPECT_EQ(display.width, 550);
    EXPECT_EQ(display.height, 350);
    EXPECT_GE(display.y + display.height, screen.height - 8) << "the display " << display;
    // In front of the main window, not hidden under it.
    const std::vector<std::string> stacked = desktop_.StackedBottomToTop();
    const auto main = std::find(stacked.begin(), stacked.end(), desktop_.WaitForWindow("Vandrel Control", 1s));
    const auto shown = std::find(stacked.begin(), stacked.end(), desktop_.WaitForWindow(kDisplayTitle, 1s));
    EXPECT_TRUE(main != stacked.end() && shown != stacked.end() && shown > main) << "the display under the main window";
    ASSERT_TRUE(run_.Close()) << run_.Error();
  }
}

}  // namespace
}  // namespace vandrel
