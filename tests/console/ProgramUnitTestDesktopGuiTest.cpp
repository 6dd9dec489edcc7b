// The delegate unit test by real clicks on a desktop over cu-sim, its boxes
// really shown, while the central unit goes silent (held still) and comes
// back: the run waits for it instead of charging the units, and the
// summary, which the last unit's answer brings, does not hold back the
// line's word: the silent line's box comes above it and goes by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commthrd.h"
#include "tests/console/DesktopWalkRig.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

const std::string kLineSilentSummary = "The central unit did not answer for a while";

class ProgramUnitTestOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!walk_.started) GTEST_SKIP() << walk_.reason;
    ASSERT_TRUE(walk_.prepared) << run_.Error();
  }

  bool Launch() {
    if (!run_.Launch(desktop_.Environment()) || !run_.SplashGone()) return false;
    main_ = desktop_.WaitForWindow("Vandrel Control", 20s);
    return !main_.empty() || run_.Fail("no main window");
  }
  // A real click a little inside a component (of the window in front).
  bool ClickOn(const std::string& component) {
    int x = 0, y = 0, width = 0, height = 0;
    const std::string rect = run_.Value("rect " + component);
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
      return run_.Fail("no place for " + component + ": " + rect);
    return desktop_.Click(x + width / 2, y + height / 2);
  }
  bool Showing(const std::string& text) { return run_.Command("captions").find(text) != std::string::npos; }
  int BoxesUp() {
    std::istringstream names(run_.Command("windows"));
    int count = 0;
    for (std::string name; names >> name;) count += name == "MessageBoxForm" ? 1 : 0;
    return count;
  }
  // The unit keys the central unit has received for unit.
  long KeysTo(std::uint32_t unit) const {
    const std::vector<test::LoggedFrame> frames = test::ReadSimLog(run_.Root() / "sim.log");
    return std::count_if(frames.begin(), frames.end(), [&](const test::LoggedFrame& f) {
      return f.direction == "in" && f.bytes.size() >= 7 && f.Code() == CU_CMD_UNIT_KEY && f.Address() == unit;
    });
  }
  // Waits until the central unit's silence is told and gone again (the box
  // by itself, the status bar back as it was).
  bool LineBack(const std::string& status) {
    return run_.WaitFor(
               [&] { return !Showing(test::kNoContact) && run_.Value("get ConferenceStatusPanel3") == status; }, 30s) ||
           run_.Fail("the silent line's box or status stays: " + run_.Value("get ConferenceStatusPanel3") + "\n" +
                     run_.Command("windows"));
  }

  test::DesktopWalk& walk_ = test::SharedDesktopWalk();
  test::PrivateDesktop& desktop_ = walk_.desktop;
  test::ProgramRun& run_ = walk_.run;
  std::string main_;
};

TEST_F(ProgramUnitTestOnADesktop, ASilentCentralUnitPausesTheRunAndItsSummaryHoldsBackNoNotice) {
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(desktop_.Activate(main_));
  const std::string status = run_.Value("get ConferenceStatusPanel3");
  ASSERT_TRUE(run_.Step("boxes shown"));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled TestDelegateUnitsMenu") == "1"; }, 30s));
  ASSERT_TRUE(run_.Step("click TestDelegateUnitsMenu"));
  ASSERT_TRUE(
      run_.WaitFor([&] { return test::ProgramRun::Listed(run_.Command("windows"), "DelegateUnitTestForm"); }, 20s));

  // Start; once the second unit is asked, the central unit is held still
  // for ten seconds: its box and status come, the run waits for it and
  // charges nobody, and goes on once it answers.
  const long keysBefore = KeysTo(1002);
  ASSERT_TRUE(ClickOn("StartButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return KeysTo(1002) > keysBefore; }, 20s)) << "the second unit was not asked";
  // Counted once the central unit is still: on a busy machine the run may
  // have asked the third unit before the hold began, rightly. The keys sent
  // while it is still reach its log once it goes on.
  long keysTo1003 = 0;
  {
    const std::unique_ptr<test::SimHold> hold = run_.HoldSim(10s);
    keysTo1003 = KeysTo(1003);
    EXPECT_TRUE(run_.WaitFor([&] { return Showing(test::kNoContact); }, 20s)) << run_.Command("windows");
    EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("get ShowStateScEdit") == "Central unit silent"; }, 20s))
        << "the run did not wait for the central unit: " << run_.Value("get ShowStateScEdit");
    EXPECT_EQ(run_.Value("get ShowFailCountScEdit"), "0");
  }
  ASSERT_TRUE(LineBack(status)) << run_.Error();
  // At most the key in flight when the central unit fell silent and the one
  // asking again once it answers: a run that charged the silence to the
  // units asked again and again meanwhile.
  EXPECT_LE(KeysTo(1003) - keysTo1003, 2) << "a unit was asked while the central unit was silent";
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("get ShowStateScEdit") == "Running"; }, 20s))
      << run_.Value("get ShowStateScEdit");

  // Done and its question's Yes: the pass is completed and the last unit's
  // answer ends the run. Its summary says the central unit was silent.
  ASSERT_TRUE(ClickOn("DoneButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return Showing("Test is not finished, stop anyway?"); }, 20s));
  ASSERT_TRUE(ClickOn("Button1")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return Showing(kLineSilentSummary); }, 40s))
      << run_.Value("get ShowStateScEdit") << "\n"
      << run_.Command("windows");
  EXPECT_EQ(BoxesUp(), 1);

  // The central unit goes silent while the summary is up: its box comes
  // above the summary, and goes by itself once it answers; the summary stays.
  {
    const std::unique_ptr<test::SimHold> hold = run_.HoldSim(60s);
    EXPECT_TRUE(run_.WaitFor([&] { return Showing(test::kNoContact) && BoxesUp() == 2; }, 20s))
        << "the summary held back the silent line's notice: " << run_.Command("windows");
    EXPECT_EQ(run_.Value("get ConferenceStatusPanel3"), test::kNoContact);
  }
  ASSERT_TRUE(LineBack(status)) << run_.Error();
  EXPECT_EQ(BoxesUp(), 1);
  EXPECT_TRUE(Showing(kLineSilentSummary));
  ASSERT_TRUE(ClickOn("Button1")) << run_.Error();
  EXPECT_TRUE(run_.WaitFor([&] { return BoxesUp() == 0; }, 20s)) << run_.Command("windows");

  // No unit was blamed for the silence.
  EXPECT_EQ(test::Sqlite(run_.DataRoot() / "DelegateUnitTest.DB",
                         "SELECT group_concat(DelegateUnitID || ':' || Status) FROM DelegateUnitTest"),
            "1001:Passed,1002:Passed,1003:Passed,1004:Passed\n");

  // Closed with its results discarded, then the program.
  ASSERT_TRUE(run_.Step("boxes answered"));
  ASSERT_TRUE(run_.Step("answer Yes"));
  ASSERT_TRUE(desktop_.Keys("alt+F4"));
  ASSERT_TRUE(
      run_.WaitFor([&] { return !test::ProgramRun::Listed(run_.Command("windows"), "DelegateUnitTestForm"); }, 20s))
      << run_.Command("windows");
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

}  // namespace
}  // namespace vandrel
