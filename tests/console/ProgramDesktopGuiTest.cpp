// The program on a desktop as an operator has it: an X server with a window
// manager, real clicks and keys. What the offscreen platform cannot show (a
// window manager closing, stacking and focusing the windows) shows here.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class ProgramOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!desktop_.Start({test::DesktopScreen{}}, reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(run_.Prepare(4)) << run_.Error();
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    // The audience display comes up with the program, as it does for an
    // operator who left it shown.
    store.WriteInteger("DisplayFormShown", 1);
  }

  // The program on the desktop, its boxes really shown for real input to answer.
  bool Launch() {
    std::vector<std::string> environment = desktop_.Environment();
    environment.push_back("VANDREL_DIALOG_LOG=");
    if (!run_.Launch(environment) || !run_.Step("boxes shown")) return false;
    return !desktop_.WaitForWindow("Vandrel Conference System — Vandrel Control", 20s).empty() ||
           run_.Fail("the audience display is not shown");
  }

  // The topmost window's component, clicked where it lies on the screen.
  bool ClickOn(const std::string& component) {
    const std::string rect = run_.Value("rect " + component);
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
      return run_.Fail("no place for " + component + ": " + rect);
    return desktop_.Click(x + width / 2, y + height / 2) || run_.Fail("the click on " + component + " failed");
  }

  // Waits until the topmost window is a message box with that text in its pane.
  bool BoxShown(const std::string& text) {
    return run_.WaitFor(
               [&] {
                 return run_.Value("windows").rfind("MessageBoxForm", 0) == 0 &&
                        run_.Value("get MessageLabel").find(text) != std::string::npos;
               },
               20s) ||
           run_.Fail("no box says " + text);
  }

  test::PrivateDesktop desktop_;
  test::ProgramRun run_;
};

TEST_F(ProgramOnADesktop, ExitAnsweredYesEndsTheProgramWithTheAudienceDisplayStillOpen) {
  ASSERT_TRUE(Launch()) << run_.Error();
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(desktop_.Activate(main));
  // File > Exit from the keyboard, then the two questions answered by clicks.
  ASSERT_TRUE(desktop_.Keys("alt+f x"));
  ASSERT_TRUE(BoxShown("Exit Vandrel Control?")) << run_.Error();
  ASSERT_TRUE(ClickOn("Button1")) << run_.Error();  // Yes
  ASSERT_TRUE(BoxShown("Turn off delegate units?")) << run_.Error();
  ASSERT_TRUE(ClickOn("Button2")) << run_.Error();  // No
  EXPECT_EQ(run_.Program().Reap(5s), 0) << "the program did not end within 5 s of its close";
}

TEST_F(ProgramOnADesktop, TheSessionsEndClosesTheProgramWithTheAudienceDisplayOpen) {
  ASSERT_TRUE(Launch()) << run_.Error();
  run_.Program().Signal(SIGTERM);
  EXPECT_EQ(run_.Program().Reap(5s), 0) << "the program did not end within 5 s of SIGTERM";
}

}  // namespace
}  // namespace vandrel
