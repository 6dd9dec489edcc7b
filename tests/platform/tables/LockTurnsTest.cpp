// The turns at a file's write lock: who waits for which file, and how long a
// transaction about to begin gives way.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/tables/LockTurns.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

TEST(LockTurnsTest, AWaiterIsSeenByTheOthersOnItsFileOnlyUntilItStops) {
  const std::filesystem::path seats = "/tmp/lock-turns/Seats.db", lists = "/tmp/lock-turns/Lists.db";
  // Only the addresses count: each constant stands for one connection, and two objects have
  // different addresses though both hold 0.
  const int operatorConnection = 0, engineConnection = 0;
  EXPECT_FALSE(LockTurns::Wanted(seats, &engineConnection));
  LockTurns::Waiting(seats, &operatorConnection);
  LockTurns::Waiting(seats, &operatorConnection);  // every look, one waiter
  EXPECT_TRUE(LockTurns::Wanted(seats, &engineConnection));
  EXPECT_FALSE(LockTurns::Wanted(seats, &operatorConnection)) << "nobody gives way to itself";
  EXPECT_FALSE(LockTurns::Wanted(lists, &engineConnection)) << "another file's waiter does not count";
  // No file is passed; the connection's address is enough to find the waiter.
  LockTurns::Stopped(&operatorConnection);
  EXPECT_FALSE(LockTurns::Wanted(seats, &engineConnection));
}

TEST(LockTurnsTest, GivingWayEndsAtOnceWithoutAWaiterAndAtTheBoundWithOneThatNeverStops) {
  const std::filesystem::path seats = "/tmp/lock-turns/Seats.db";
  const int stuck = 0, engineConnection = 0;
  const auto begin = std::chrono::steady_clock::now();
  // With nobody waiting the call returns false long before its 1 s bound.
  EXPECT_FALSE(LockTurns::GiveWay(seats, &engineConnection, 1s));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
  LockTurns::Waiting(seats, &stuck);
  const auto givingWay = std::chrono::steady_clock::now();
  // This waiter never stops, so only the 5 ms bound ends the call; true tells that there was
  // somebody to give way to.
  EXPECT_TRUE(LockTurns::GiveWay(seats, &engineConnection, 5ms));
  EXPECT_GE(std::chrono::steady_clock::now() - givingWay, 5ms);
  // The list of waiters outlives the test, so a waiter left in it would still hold the address of
  // a dead local.
  LockTurns::Stopped(&stuck);
}

}  // namespace
}  // namespace vandrel
