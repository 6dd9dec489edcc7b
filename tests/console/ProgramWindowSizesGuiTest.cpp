// Every window of the program on a small screen with a window manager: a
// screen of 1024x768 at a scale of 2 holds 512x384 of Qt's units, less than
// several windows are designed for. Each window opens within the screen's
// available area, its frame included, whatever its designed or least size.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/ProgramRunRig.h"
#include "tests/console/ProgramWindowVisits.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::DesktopRect;

class ProgramWindowSizes : public ::testing::Test {
 protected:
  // The frames of the windows the window manager shows, once none moved for
  // a moment (it frames and places a window after it is mapped), by id.
  std::map<std::string, DesktopRect> SettledFrames() {
    std::map<std::string, DesktopRect> last;
    for (int i = 0; i < 30; ++i) {
      std::map<std::string, DesktopRect> now;
      for (const std::string& id : desktop_.StackedBottomToTop()) now[id] = desktop_.FrameOf(id);
      if (i > 0 && now == last) break;
      last = now;
      std::this_thread::sleep_for(100ms);
    }
    return last;
  }

  // Each visible window whose frame runs past the screen, once.
  void Look(const std::string& when, const DesktopRect& screen) {
    for (const auto& [id, frame] : SettledFrames()) {
      if (frame.width == 0 || frame.Within(screen)) continue;
      std::ostringstream fault;
      fault << "\"" << desktop_.TitleOf(id) << "\" " << frame;
      if (seen_.insert(fault.str()).second) faults_.push_back(when + ": " + fault.str());
    }
  }

  test::PrivateDesktop desktop_;
  test::ProgramRun run_;
  std::vector<std::string> faults_;
  std::set<std::string> seen_;
};

TEST_F(ProgramWindowSizes, EveryWindowOpensWithinAScreenSmallerThanItsDesign) {
  std::string reason;
  if (!desktop_.Start({test::DesktopScreen{1024, 768}}, reason)) GTEST_SKIP() << reason;
  ASSERT_TRUE(run_.Prepare(4)) << run_.Error();
  std::vector<std::string> environment = desktop_.Environment();
  environment.push_back("QT_SCALE_FACTOR=2");
  ASSERT_TRUE(run_.Launch(environment) && run_.SplashGone()) << run_.Error();
  ASSERT_FALSE(desktop_.WaitForWindow("Vandrel Control", 20s).empty()) << "the main window is not shown";
  // No panel takes room on this desktop: the available area is the screen.
  const DesktopRect screen{0, 0, 1024, 768};
  Look("at the start", screen);
  for (const test::WindowVisit& visit : test::ProgramWindowVisits()) {
    SCOPED_TRACE(visit.window);
    if (const std::string item = test::FirstClicked(visit); !item.empty() && run_.Value("enabled " + item) != "1")
      continue;
    for (const std::string& step : visit.open) ASSERT_TRUE(run_.Step(step)) << run_.Error();
    const bool shown = run_.WaitFor([&] { return run_.Value("windows").find(visit.window) != std::string::npos; }, 10s);
    EXPECT_TRUE(shown) << visit.window << " is not shown: " << run_.Value("windows");
    if (shown) Look(visit.window, screen);
    for (const std::string& step : visit.close) run_.Command(step);
  }
  ASSERT_TRUE(run_.Close()) << run_.Error();
  std::string all;
  for (const std::string& fault : faults_) all += fault + "\n";
  EXPECT_TRUE(faults_.empty()) << "windows larger than the screen " << screen << ": " << faults_.size() << "\n" << all;
}

// The main window on that screen: its least size is more than the screen
// holds, so its controls scroll below its menu bar. Each control an operator
// needs lies whole on the scrolled page, on each tab; none is cut off at the
// window's edge.
TEST_F(ProgramWindowSizes, TheMainWindowsControlsScrollWhereTheScreenCannotHoldIt) {
  std::string reason;
  if (!desktop_.Start({test::DesktopScreen{1024, 768}}, reason)) GTEST_SKIP() << reason;
  ASSERT_TRUE(run_.Prepare(4)) << run_.Error();
  std::vector<std::string> environment = desktop_.Environment();
  environment.push_back("QT_SCALE_FACTOR=2");
  ASSERT_TRUE(run_.Launch(environment) && run_.SplashGone()) << run_.Error();
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty()) << "the main window is not shown";
  SettledFrames();
  const DesktopRect screen{0, 0, 1024, 768};
  const DesktopRect frame = desktop_.FrameOf(main);
  EXPECT_TRUE(frame.Within(screen)) << "the main window " << frame;
  auto rectOf = [&](const std::string& name) {
    DesktopRect r;
    const std::string text = run_.Value("rect " + name);
    if (std::sscanf(text.c_str(), "%d %d %d %d", &r.x, &r.y, &r.width, &r.height) != 4) return DesktopRect{};
    return r;
  };
  DesktopRect page = rectOf("MainFormContents");
  EXPECT_GT(page.width, 0) << "the main window's controls do not scroll";
  const DesktopRect menu = rectOf("MainMenu1");
  EXPECT_TRUE(menu.Within(frame)) << "the menu bar " << menu << " scrolls with the controls";
  if (page.width > 0)
    EXPECT_LE(menu.y + menu.height, page.y) << "the page " << page << " lies over the menu bar " << menu;
  else
    page = frame;  // what the window shows
  const char* const controls[] = {
      "TelephoneScToolbarButton", "ConferenceTimeScEdit", "FreePlatformButton",  "SpeakerListDeleteRangeButton",
      "NumberOfVotesMadeShow",    "AbsentVotesShow",      "VoteTimeLeftShow",    "VotingScDBGrid",
      "DelegateListControlPanel", "DelegateDBGrid",       "ConferenceStatusBar",
  };
  for (const char* control : controls) {
    ASSERT_TRUE(run_.ShowPageOf(control)) << run_.Error();
    const DesktopRect place = rectOf(control);
    EXPECT_TRUE(place.width > 0 && place.height > 0 && place.Within(page))
        << control << " " << place << " is not whole on the scrolled page, or in the window, " << page;
  }
  ASSERT_TRUE(run_.Close()) << run_.Error();
}

}  // namespace
}  // namespace vandrel
