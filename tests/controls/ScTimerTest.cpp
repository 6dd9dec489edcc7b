/*
 * Checks timers against a clock moved by hand: a test puts a ManualClock behind ScSteppedTimers,
 * starts its timers and calls Advance, so that firing order and counts are exact and nothing waits
 * in real time. The last test drives the shared blink list by the same stepping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/ScCommon.h"
#include "controls/ScTimer.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

TEST(TScTimerTest, SteppedTimersFireInDueOrderWithTheClockAtEachTick) {
  ManualClock clock(1000);
  ScSteppedTimers seam(clock);
  std::string log;
  TScTimer repeat([&] { log += "r" + std::to_string(clock.TickCount() - 1000) + " "; });
  TScTimer hover([&] { log += "h" + std::to_string(clock.TickCount() - 1000) + " "; });
  TScTimer once([&] { log += "o" + std::to_string(clock.TickCount() - 1000) + " "; });
  repeat.Start(100);
  hover.Start(60);
  once.Start(150, true);
  EXPECT_EQ(seam.ActiveCount(), 3);
  // Hover is due at 60, 120, 180 and 240, repeat at 100 and 200, the one-shot at 150. Each handler
  // must read its own due time, not the 1250 the clock ends at.
  seam.Advance(250);
  EXPECT_EQ(log, "h60 r100 h120 o150 h180 r200 h240 ");
  EXPECT_FALSE(once.Active());
  EXPECT_EQ(clock.TickCount(), 1250u);
  EXPECT_EQ(seam.Elapsed(), 250);

  // Restarting begins the period anew; stopping silences.
  log.clear();
  repeat.SetInterval(40);  // at 250: due at 290
  hover.Stop();
  // This ends at 339, so the ticks at 290 and 330 fall inside and the one at 370 does not.
  seam.Advance(89);
  EXPECT_EQ(log, "r290 r330 ");
  EXPECT_EQ(seam.ActiveCount(), 1);
}

TEST(TScTimerTest, HandlerMayRestartStopOrDestroyItsTimer) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  // The repeat rhythm: a first delay, then a shorter period.
  int clicks = 0;
  TScTimer repeat;
  repeat.OnTimer = [&] {
    ++clicks;
    // After the tick at 400 the others come at 500, 600 and 700, where the fourth stops the timer.
    if (repeat.Interval() == 400) repeat.Start(100);
    if (clicks == 4) repeat.Stop();
  };
  repeat.Start(400);
  seam.Advance(399);
  EXPECT_EQ(clicks, 0);
  seam.Advance(1);
  EXPECT_EQ(clicks, 1);
  seam.Advance(1000);
  EXPECT_EQ(clicks, 4);

  auto owned = std::make_unique<TScTimer>();
  int fired = 0;
  owned->OnTimer = [&] {
    ++fired;
    owned.reset();
  };
  owned->Start(10);
  seam.Advance(100);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(seam.ActiveCount(), 0);

  // Intervals below 1 ms count as 1 ms: no endless loop.
  int zero = 0;
  TScTimer quick([&] { ++zero; });
  quick.Start(0);
  EXPECT_EQ(quick.Interval(), 1);
  seam.Advance(5);
  EXPECT_EQ(zero, 5);
  quick.Start(-20);
  EXPECT_EQ(quick.Interval(), 1);
}

struct Blinker : TScBlinkingControl {
  std::string states;
  bool QueryBlinking() override { return true; }
  void BlinkState(int state) override { states += std::to_string(state); }
};

TEST(TScTimerTest, SharedBlinkRhythmRunsOnTheSteppedTimer) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  Blinker pane;
  TScBlinkingControlsList& list = AcquireBlinkingControlsList();
  list.SetBlinkIntervalOff(300);
  list.SetBlinkIntervalOn(700);
  list.RegisterControl(&pane);
  seam.Advance(500);  // the first period is the default 500
  EXPECT_EQ(pane.states, "0");
  // State 0 lasts the off interval, so 1 comes at 800; state 1 lasts the on interval, so 0 returns
  // at 1500.
  seam.Advance(299);
  EXPECT_EQ(pane.states, "0");
  seam.Advance(1);
  EXPECT_EQ(pane.states, "01");
  seam.Advance(700);
  EXPECT_EQ(pane.states, "010");
  list.UnregisterControl(&pane);
  ReleaseBlinkingControlsList();
}

}  // namespace
}  // namespace vandrel
