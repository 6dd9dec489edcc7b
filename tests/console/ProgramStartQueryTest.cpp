// The program's start over a line that loses, delays, spoils or splits one
// reply in twenty (cu-sim's fault rate, each seed its own faults): every
// start reaches its central unit, as an operator restarting a program that
// was killed would expect, and no box says there is no contact.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

long StartQueryBoxesWith(const test::ProgramRun& run, const std::string& part) {
  long count = 0;
  for (const std::string& box : run.Boxes()) count += box.find(part) != std::string::npos ? 1 : 0;
  return count;
}

TEST(ProgramStartQuery, EachStartOnALineLosingOneReplyInTwentyReachesItsCentralUnit) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    run.Sim().Stop();
    std::string error;
    const std::string log = (run.Root() / ("sim-seed" + std::to_string(seed) + ".log")).string();
    ASSERT_TRUE(run.Sim().Start(
        {"--units", "1001-1004", "--fault-rate", "0.05", "--seed", std::to_string(seed), "--log", log}, error))
        << error;
    const long boxesBefore = StartQueryBoxesWith(run, test::kNoContact);
    // The query runs inside the main window's making: once the window
    // answers, the start has found its central unit or given up.
    ASSERT_TRUE(run.Launch()) << run.Error();
    EXPECT_EQ(StartQueryBoxesWith(run, test::kNoContact), boxesBefore)
        << "the start found no contact (the simulator's log: " << log << ")";
    EXPECT_EQ(run.Value("enabled StartConferenceButton"), "1") << "the log: " << log;
    // Killed, as a program may be: the next start finds what it left.
    run.Program().Kill();
  }
}

}  // namespace
}  // namespace vandrel
