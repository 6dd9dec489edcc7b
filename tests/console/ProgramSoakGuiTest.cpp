// A minute of a 500-seat meeting under load through the program itself,
// driven from outside: no request goes missing from the speaker list and no
// vote is counted otherwise than cast. Timing is left to the benchmark of the
// same meeting (bench-programsoak).
//
// Over 30 seconds on purpose, two minutes and more: three 20-second rounds of
// requests, each closed by a vote that runs its full time. The meeting runs
// against the simulated central unit over a pseudo-terminal, whose traffic
// follows the real clock, and the faults it looks for (a request lost between
// the line and the list, a vote counted twice) show only under a sustained
// stream. As a widget test (label gui) it runs once, in the normal pass only.

#include <gtest/gtest.h>

#include "tests/console/ProgramSoakRig.h"

namespace vandrel {
namespace {

TEST(ProgramSoakTest, AMinuteOfRequestsAndThreeVotesThroughTheProgramLoseAndMiscountNothing) {
  test::ProgramSoakFigures figures;
  std::string error;
  test::ProgramSoak soak;
  ASSERT_TRUE(soak.Run({std::chrono::seconds(60)}, false, figures, error)) << error;
  EXPECT_EQ(figures.requestsLost, 0);
  EXPECT_EQ(figures.requestsPhantom, 0);
  EXPECT_EQ(figures.votesMiscounted, 0);
  EXPECT_EQ(figures.votesRun, 3);
  EXPECT_GT(figures.keyPresses, 100);
  EXPECT_GT(figures.withdrawals, 10);
  EXPECT_GT(figures.floorsGiven, 5);
  std::printf("key presses %ld, withdrawals %ld, floors given %ld, heartbeats %ld\n", figures.keyPresses,
              figures.withdrawals, figures.floorsGiven, figures.heartbeats);
}

}  // namespace
}  // namespace vandrel
