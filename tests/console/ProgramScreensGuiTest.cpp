// The program's windows on real screens, placed by a window manager: each
// opens within a present screen whatever place and size were stored or the
// scale makes of them, and the audience display neither hides the operator's
// controls nor lies under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

const std::string kDisplayTitle = "Vandrel Conference System — Vandrel Control";

using test::DesktopRect;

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
  // toolbar and the voting tab's buttons and groups.
  void ExpectControlsClear(const std::string& when);

  test::PrivateDesktop desktop_;
  test::ProgramRun run_;
  std::string skipped_;
};

// The voting tab's buttons and groups, which the operator uses during a vote.
const std::vector<std::string> kVotingControls{"VotingControlToolbar", "VotingControlModeScGroupBox",
                                               "VotingControlStatusScGroupBox", "VotingControlHandleScGroupBox",
                                               "VotingControlFilterGridScRadioGroup"};

void ProgramOnScreens::ExpectControlsClear(const std::string& when) {
  const DesktopRect display = SettledRect("DisplayForm");
  EXPECT_FALSE(display.Intersects(RectOf("MainScToolbar"))) << when << ": the display " << display;
  ASSERT_TRUE(run_.ShowPageOf("VotingControlModeScGroupBox")) << run_.Error();
  for (const std::string& control : kVotingControls)
    EXPECT_FALSE(display.Intersects(RectOf(control))) << when << ": the display " << display << " over " << control;
}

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
  // The status bar, at the main window's foot, is within reach: on the
  // screen, or on the page the main window scrolls where the screen is
  // smaller than its least size.
  const DesktopRect status = RectOf("ConferenceStatusBar");
  const bool scrolls = run_.Value("visible MainFormContents") == "1";
  EXPECT_TRUE(scrolls ? status.Within(RectOf("MainFormContents")) : status.Within(screen))
      << "the status bar " << status;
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

// The operator's controls the display must leave clear, where they lie on
// the desktop: the main window's toolbar and status bar, the speaker list's
// side buttons and the voting tab's buttons and groups.
std::vector<std::string> OperatorControls() {
  std::vector<std::string> controls{"MainScToolbar", "ConferenceStatusBar", "SpeakerListActionPanel"};
  controls.insert(controls.end(), kVotingControls.begin(), kVotingControls.end());
  return controls;
}

// The controls the display's frame lies over, each on its own tab; empty for
// none. A control wider than its window shows only its part within it.
std::string CoveredControls(test::ProgramRun& run, const std::vector<std::string>& controls, const DesktopRect& display,
                            const DesktopRect& mainFrame,
                            const std::function<DesktopRect(const std::string&)>& rectOf) {
  std::string covered;
  for (const std::string& control : controls) {
    if (!run.ShowPageOf(control)) return "(no page shows " + control + ")";
    if (display.Intersects(rectOf(control).Intersected(mainFrame))) covered += " " + control;
  }
  return covered;
}

// Shown by the program at the start, on each screen size at scales 1 and 2,
// the display lies where it leaves the operator's controls clear, in front;
// where no such place exists (a screen the main window fills, a scale that
// halves the screen) it lies behind the main window, which keeps the focus.
// Neither window is larger than the screen. The operator's own Show then
// brings the display to the front.
TEST_F(ProgramOnScreens, TheDisplayLeavesTheControlsClearOrOpensBehindTheMainWindowAtEachSizeAndScale) {
  struct Case {
    test::DesktopScreen screen;
    int scale;
    bool roomBeside;  // the screen holds both windows side by side
  } cases[] = {
      {{1280, 900}, 1, false},  {{1280, 900}, 2, false}, {{1920, 1080}, 1, true},
      {{1920, 1080}, 2, false}, {{1024, 768}, 1, false}, {{1024, 768}, 2, false},
  };
  bool prepared = false;
  for (const Case& c : cases) {
    const std::string when =
        std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at scale " + std::to_string(c.scale);
    SCOPED_TRACE(when);
    test::PrivateDesktop desktop;
    std::string reason;
    if (!desktop.Start({c.screen}, reason)) {
      GTEST_SKIP() << reason;
    }
    if (!prepared) {
      prepared = run_.Prepare(4);
      ASSERT_TRUE(prepared) << run_.Error();
    }
    Store({{"MainFormLeft", 0}, {"MainFormTop", 0}, {"DisplayFormShown", 1}},
          {"DisplayFormLeft", "DisplayFormTop", "DisplayFormWidth", "DisplayFormHeight"});
    std::vector<std::string> environment = desktop.Environment();
    environment.push_back("QT_SCALE_FACTOR=" + std::to_string(c.scale));
    ASSERT_TRUE(run_.Launch(environment) && run_.SplashGone()) << run_.Error();
    const std::string main = desktop.WaitForWindow("Vandrel Control", 20s);
    const std::string shown = desktop.WaitForWindow(kDisplayTitle, 20s);
    ASSERT_FALSE(main.empty() || shown.empty()) << "main window " << main << ", display " << shown;
    SettledRect("DisplayForm");
    const DesktopRect screen{0, 0, c.screen.width, c.screen.height};
    const DesktopRect mainFrame = desktop.FrameOf(main), displayFrame = desktop.FrameOf(shown);
    EXPECT_TRUE(mainFrame.Within(screen)) << "the main window " << mainFrame;
    EXPECT_TRUE(displayFrame.Within(screen)) << "the display " << displayFrame;
    const std::string covered = CoveredControls(run_, OperatorControls(), displayFrame, mainFrame,
                                                [this](const std::string& name) { return RectOf(name); });
    const std::vector<std::string> stacked = desktop.StackedBottomToTop();
    const auto mainAt = std::find(stacked.begin(), stacked.end(), main);
    const auto displayAt = std::find(stacked.begin(), stacked.end(), shown);
    ASSERT_TRUE(mainAt != stacked.end() && displayAt != stacked.end());
    if (c.roomBeside) {
      EXPECT_FALSE(displayFrame.Intersects(mainFrame)) << "the display " << displayFrame;
    }
    if (covered.empty()) {
      EXPECT_GT(displayAt, mainAt) << "a display clear of the controls is behind the main window";
    } else {
      EXPECT_LT(displayAt, mainAt) << "the display " << displayFrame << " in front over" << covered;
      EXPECT_EQ(desktop.ActiveWindow(), main) << "the main window lost the focus";
    }
    std::printf("%s: main window %d,%d %dx%d, display %d,%d %dx%d, %s the main window, over:%s\n", when.c_str(),
                mainFrame.x, mainFrame.y, mainFrame.width, mainFrame.height, displayFrame.x, displayFrame.y,
                displayFrame.width, displayFrame.height, displayAt > mainAt ? "in front of" : "behind",
                covered.empty() ? " nothing" : covered.c_str());
    // The operator hides it and shows it again: in front, with the focus.
    ASSERT_TRUE(run_.Step("click UserInformationMenu") && run_.Step("click UserInformationMenu")) << run_.Error();
    ASSERT_FALSE(desktop.WaitForWindow(kDisplayTitle, 20s).empty()) << "the display is not shown again";
    SettledRect("DisplayForm");
    const std::string again = desktop.WaitForWindow(kDisplayTitle, 1s);
    const std::vector<std::string> restacked = desktop.StackedBottomToTop();
    EXPECT_TRUE(!restacked.empty() && restacked.back() == again) << "the operator's Show left the display behind";
    EXPECT_EQ(desktop.ActiveWindow(), again) << "the operator's Show left the focus elsewhere";
    ASSERT_TRUE(run_.Close()) << run_.Error();
  }
}

// Kept for votes, the display the program opens at vote mode's start finds
// the voting tab as vote mode lays it out, the channel area collapsed. In
// front, it leaves clear every control the operator uses during the vote, the
// List view group that filters the grid among them; where no place does, it
// lies behind the main window, which keeps the focus. On a screen of 1280x900
// the room over the grid beside the List view group is narrower than the
// display's least size (the speaker list's side buttons keep the window's
// right edge).
TEST_F(ProgramOnScreens, TheDisplayOpenedAtVoteModesStartLeavesTheVotingControlsClearOrLiesBehind) {
  struct Case {
    test::DesktopScreen screen;
    int scale;
    bool clearPlace;  // a place of the display's least size leaves the controls clear
  } cases[] = {{{1920, 1080}, 1, true}, {{1280, 900}, 1, false}, {{1024, 768}, 2, false}};
  std::vector<std::string> controls{"MainScToolbar", "ConferenceStatusBar"};
  controls.insert(controls.end(), kVotingControls.begin(), kVotingControls.end());
  bool prepared = false;
  for (const Case& c : cases) {
    const std::string when =
        std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at scale " + std::to_string(c.scale);
    SCOPED_TRACE(when);
    test::PrivateDesktop desktop;
    std::string reason;
    if (!desktop.Start({c.screen}, reason)) {
      GTEST_SKIP() << reason;
    }
    if (!prepared) {
      prepared = run_.Prepare(4);
      ASSERT_TRUE(prepared) << run_.Error();
    }
    Store({{"MainFormLeft", 0}, {"MainFormTop", 0}, {"DisplayFormShown", 1}, {"OnlyShowMainDisplayDuringVote", 1}},
          {"DisplayFormLeft", "DisplayFormTop", "DisplayFormWidth", "DisplayFormHeight"});
    std::vector<std::string> environment = desktop.Environment();
    environment.push_back("QT_SCALE_FACTOR=" + std::to_string(c.scale));
    ASSERT_TRUE(run_.Launch(environment) && run_.SplashGone()) << run_.Error();
    const std::string main = desktop.WaitForWindow("Vandrel Control", 20s);
    ASSERT_FALSE(main.empty()) << "the main window is not shown";
    ASSERT_TRUE(run_.StartConference() && run_.ShowPageOf("VoteControlStartVoteModeScToolButton") &&
                run_.Step("click VoteControlStartVoteModeScToolButton", 120s))
        << run_.Error();
    ASSERT_TRUE(run_.WaitFor(
        [&] { return run_.NoProgressWindow() && run_.Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 120s))
        << "vote mode did not reach every unit";
    const std::string shown = desktop.WaitForWindow(kDisplayTitle, 20s);
    ASSERT_FALSE(shown.empty()) << "the display is not shown at vote mode's start";
    ASSERT_EQ(run_.Value("visible AudioChannelStatusAreaPanel"), "0") << "the channel area is not collapsed";
    SettledRect("DisplayForm");
    const DesktopRect mainFrame = desktop.FrameOf(main), displayFrame = desktop.FrameOf(shown);
    EXPECT_TRUE(displayFrame.Within({0, 0, c.screen.width, c.screen.height})) << "the display " << displayFrame;
    const std::string covered = CoveredControls(run_, controls, displayFrame, mainFrame,
                                                [this](const std::string& name) { return RectOf(name); });
    const std::vector<std::string> stacked = desktop.StackedBottomToTop();
    const auto mainAt = std::find(stacked.begin(), stacked.end(), main);
    const auto displayAt = std::find(stacked.begin(), stacked.end(), shown);
    ASSERT_TRUE(mainAt != stacked.end() && displayAt != stacked.end());
    std::printf("%s, vote mode: main window %d,%d %dx%d, display %d,%d %dx%d, %s the main window, over:%s\n",
                when.c_str(), mainFrame.x, mainFrame.y, mainFrame.width, mainFrame.height, displayFrame.x,
                displayFrame.y, displayFrame.width, displayFrame.height, displayAt > mainAt ? "in front of" : "behind",
                covered.empty() ? " nothing" : covered.c_str());
    if (displayAt > mainAt) {
      EXPECT_EQ(covered, "") << "the display " << displayFrame << " lies in front over these";
    } else {
      EXPECT_EQ(desktop.ActiveWindow(), main) << "the main window lost the focus";
    }
    EXPECT_EQ(displayAt > mainAt, c.clearPlace) << "the display " << displayFrame << " over:" << covered;
    ASSERT_TRUE(run_.Step("click VoteControlStopVoteModeScToolButton", 120s) &&
                run_.WaitFor([&] { return run_.Value("enabled VoteControlStartVoteModeScToolButton") == "1"; }, 60s))
        << "vote mode was not left";
    ASSERT_TRUE(run_.StopConference() && run_.Close()) << run_.Error();
  }
}

}  // namespace
}  // namespace vandrel
