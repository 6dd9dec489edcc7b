// The 500 ms tick's dispatch: which window is called on which tick.

#include "console/PeriodicTick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

struct Windows {
  bool rollCall = false, picture = false, voteMode = false, unitTest = false;
  std::string calls;  // one letter per call, ticks separated by '|'
  PeriodicTick tick{
      PeriodicTick::Targets{[this] { return rollCall; }, [this] { calls += 'r'; }, [this] { return picture; },
                            [this] { calls += 'p'; }, [this] { return voteMode; }, [this] { calls += 'b'; },
                            [this] { calls += 'v'; }, [this] { return unitTest; }, [this] { calls += 'u'; }}};
  std::string Run(int ticks) {
    calls.clear();
    for (int i = 0; i < ticks; ++i) {
      if (i) calls += '|';
      tick.Run();
    }
    return calls;
  }
};

TEST(PeriodicTick, EachWindowIsCalledOnlyWhileItIsThereAndInTheTicksOrder) {
  struct Case {
    bool rollCall, picture, voteMode;
    const char* oneTick;
  };
  const Case cases[] = {
      {false, false, false, ""},  {true, false, false, "r"},
      {false, true, false, "p"},  {false, false, true, "bv"},  // the vote picture blinks before progress is asked for
      {true, true, true, "rpbv"},
  };
  for (const Case& c : cases) {
    Windows w;
    w.rollCall = c.rollCall;
    w.picture = c.picture;
    w.voteMode = c.voteMode;
    EXPECT_EQ(w.Run(1), c.oneTick);
  }
}

TEST(PeriodicTick, InVoteModeProgressIsAskedForOnEveryTick) {
  Windows w;
  w.voteMode = true;
  EXPECT_EQ(w.Run(4), "bv|bv|bv|bv");
}

TEST(PeriodicTick, TheUnitTestsStepRunsOnEverySecondTickOnly) {
  Windows w;
  w.unitTest = true;
  EXPECT_EQ(w.Run(6), "|u||u||u");
  // A test that ends and starts again picks the half-tick up where it was.
  w.unitTest = false;
  EXPECT_EQ(w.Run(3), "||");
  EXPECT_FALSE(w.tick.UnitTestHalfTick);
  w.unitTest = true;
  w.Run(1);
  EXPECT_TRUE(w.tick.UnitTestHalfTick);
  EXPECT_EQ(w.Run(2), "u|");
}

TEST(PeriodicTick, MissingWindowsAreSkipped) {
  PeriodicTick empty{{}};
  for (int i = 0; i < 4; ++i) empty.Run();
  // Only the conditions given: a target without its action is no crash.
  PeriodicTick conditionsOnly{PeriodicTick::Targets{
      [] { return true; }, {}, [] { return true; }, {}, [] { return true; }, {}, {}, [] { return true; }, {}}};
  for (int i = 0; i < 4; ++i) conditionsOnly.Run();
  SUCCEED();
}

}  // namespace
}  // namespace vandrel
