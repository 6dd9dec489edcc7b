// The main window's clockwork without the window: countdowns, the
// conference clock, the conference's length, the footer's time texts and
// the battery tab's blink.

#include "console/MainFormClockwork.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrel::clockwork {
namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;

TEST(MainFormClockwork, ACountdownFiresOnceWhenItReachesZeroAndThenRests) {
  int ticks = 3;
  std::vector<bool> fired;
  for (int i = 0; i < 5; ++i) fired.push_back(CountDown(ticks));
  EXPECT_EQ(fired, (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(ticks, 0);
  int idle = -1;
  EXPECT_FALSE(CountDown(idle));
  EXPECT_EQ(idle, -1);
}

TEST(MainFormClockwork, TheConferenceClockCountsWholeHoursPastADay) {
  struct Case {
    std::int64_t elapsed;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00"},
      {kMinute - 1, "00:00"},
      {kMinute, "00:01"},
      {30 * kMinute + 59999, "00:30"},  // truncated, never rounded
      {23 * kHour + 59 * kMinute, "23:59"},
      {24 * kHour, "24:00"},
      {26 * kHour, "26:00"},  // not 02
      {100 * kHour + 5 * kMinute, "100:05"},
      {-5 * kMinute, "00:00"},  // a clock set back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(ConferenceClockText(c.elapsed), c.text);
  }
}

TEST(MainFormClockwork, TheLengthRoundsBothTimesToTheMinuteAndCrossesMidnight) {
  struct Case {
    QTime start, stop;
    std::int32_t minutes;
  };
  const Case cases[] = {
      {QTime(23, 50, 0), QTime(0, 20, 29), 30},
      {QTime(23, 50, 0), QTime(0, 20, 30), 31},       // 30 seconds count as a minute
      {QTime(23, 50, 0), QTime(0, 20, 29, 500), 31},  // and so do 29.5 seconds
      {QTime(10, 0, 0), QTime(10, 0, 0), 0},
      {QTime(10, 0, 29), QTime(11, 30, 0), 90},
      {QTime(10, 0, 30), QTime(11, 30, 0), 89},
      {QTime(0, 0, 0), QTime(23, 59, 59), 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.toString().toStdString() + " " + c.stop.toString("hh:mm:ss.zzz").toStdString());
    EXPECT_EQ(ConferenceLengthMinutes(c.start, c.stop), c.minutes);
  }
}

TEST(MainFormClockwork, TheFootersTimeTextFollowsItsMode) {
  struct Case {
    int mode;
    std::int32_t speaking, group;
    const char* text;
  };
  const Case cases[] = {
      {0, 65, 120, ""},
      {1, 65, 120, "00:01:05"},
      {2, 65, 120, "00:02:00"},
      {3, 65, -1, "00:01:05 (--:--:--)"},
      {3, -1, 3725, "--:--:-- (01:02:05)"},
      {1, -1, 0, "--:--:--"},
      {1, 0, -1, "00:00:00"},
      {7, 65, 65, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(SpeakingTimeText(c.mode, c.speaking, c.group), c.text);
  }
}

// The images the tab shows, tick by tick, from the normal one.
struct BlinkRun {
  int ticks = -1;
  bool stopping = false;
  int image = BatteryTabBlink::kNormalImage;
  BatteryTabBlink blink{ticks, stopping, 10};
  // Steps n ticks; the images the tab changed to.
  std::vector<int> Step(int n) {
    std::vector<int> changes;
    for (int i = 0; i < n; ++i)
      if (const int next = blink.Step(image); next >= 0) changes.push_back(image = next);
    return changes;
  }
};

TEST(MainFormClockwork, TheBatteryTabAlternatesEverySecondAndEndsOnTheNormalImage) {
  BlinkRun run;
  EXPECT_TRUE(run.Step(30).empty()) << "no blink before a warning";
  run.blink.Set(true);
  EXPECT_EQ(run.Step(9), std::vector<int>{});
  EXPECT_EQ(run.Step(1), std::vector<int>{26});
  EXPECT_EQ(run.Step(20), (std::vector<int>{24, 26}));
  // A second warning keeps the one blink going at its pace.
  run.blink.Set(true);
  EXPECT_EQ(run.Step(10), std::vector<int>{24});
  run.Step(10);
  ASSERT_EQ(run.image, 26);
  // Off ends it at its next change, on the normal image, for good.
  run.blink.Set(false);
  EXPECT_EQ(run.Step(10), std::vector<int>{24});
  EXPECT_EQ(run.ticks, -1);
  EXPECT_FALSE(run.stopping);
  EXPECT_TRUE(run.Step(50).empty());
}

TEST(MainFormClockwork, OffWhileShowingTheNormalImageStillEndsOnIt) {
  BlinkRun run;
  run.blink.Set(true);
  run.Step(20);
  ASSERT_EQ(run.image, 24);
  run.blink.Set(false);
  run.blink.Set(false);  // twice changes nothing
  EXPECT_EQ(run.Step(10), std::vector<int>{24});
  EXPECT_TRUE(run.Step(30).empty());
  // A warning after a stop that is still pending takes the stop back.
  run.blink.Set(true);
  run.blink.Set(false);
  run.blink.Set(true);
  EXPECT_EQ(run.Step(20), (std::vector<int>{26, 24}));
}

}  // namespace
}  // namespace vandrel::clockwork
