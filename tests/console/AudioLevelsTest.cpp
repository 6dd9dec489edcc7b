// The audio tab's rules below the window: the slider pairs, the conversions,
// the tick marks, the firmware's controls and the clamp into the central
// unit's limits.

#include "console/AudioLevels.h"

#include <gtest/gtest.h>

#include "engine/CentralUnitParameters.h"

namespace vandrel {
namespace {

TEST(AudioLevels, ASliderPastItsPartnerPullsThePartnerAlong) {
  struct Case {
    AudioLevels::Pair in;
    bool lowMoved;
    AudioLevels::Pair out;
  } const cases[] = {
      {{20, 10}, true, {20, 20}},   // low moved above high: high goes up
      {{20, 10}, false, {10, 10}},  // high moved below low: low goes down
      {{5, 10}, true, {5, 10}},     // in order: nothing moves
      {{7, 7}, false, {7, 7}},
  };
  for (const Case& c : cases) {
    const AudioLevels::Pair p = AudioLevels::PullPair(c.in, c.lowMoved);
    EXPECT_EQ(p.low, c.out.low) << c.in.low << "/" << c.in.high;
    EXPECT_EQ(p.high, c.out.high) << c.in.low << "/" << c.in.high;
  }
}

TEST(AudioLevels, LevelsOfAPairAfterAMove) {
  const float step = AudioLevels::DelegateStep(0, 15);  // the simulator's limits: half a level per step
  EXPECT_FLOAT_EQ(step, 0.5f);
  // Both at 0: top 1 (never 0), base 0.
  AudioLevels::PairLevels both = AudioLevels::LevelsAfterMove({0, 0}, true, step, 0, 15);
  EXPECT_EQ(both.top, 1);
  EXPECT_EQ(both.base, 0);
  // Both at 21: top 10, base 9, whichever moved.
  both = AudioLevels::LevelsAfterMove({21, 21}, false, step, 0, 15);
  EXPECT_EQ(both.top, 10);
  EXPECT_EQ(both.base, 9);
  // Apart: only the moved slider's level, truncated.
  AudioLevels::PairLevels one = AudioLevels::LevelsAfterMove({7, 20}, true, step, 0, 15);
  EXPECT_EQ(one.base, 3);
  EXPECT_FALSE(one.top);
  one = AudioLevels::LevelsAfterMove({7, 31}, false, step, 0, 15);
  EXPECT_EQ(one.top, 15);
  EXPECT_FALSE(one.base);
  // A level below the pair's lower limit is raised to it.
  one = AudioLevels::LevelsAfterMove({2, 31}, true, AudioLevels::DelegateStep(4, 35), 4, 35);
  EXPECT_EQ(one.base, 4);
}

TEST(AudioLevels, CompressionAndLooseTalkConversions) {
  struct Spin {
    int spin, value;
  } const spins[] = {{-16, 8}, {0, 0}, {-2, 1}, {-10, 5}, {4, 0}, {-20, 8}};
  for (const Spin& s : spins) EXPECT_EQ(AudioLevels::CompressionFromSpin(s.spin), s.value) << s.spin;
  for (int value = 0; value <= 8; ++value)
    EXPECT_EQ(AudioLevels::CompressionFromSpin(AudioLevels::SpinFromCompression(value)), value);

  struct Time {
    int seconds, minutes;
  } const times[] = {{2 * 60 + 29, 2}, {2 * 60 + 30, 3}, {0, 0}, {29, 0}, {30, 1}, {9 * 60, 9}};
  for (const Time& t : times) EXPECT_EQ(AudioLevels::RoundToMinutes(t.seconds), t.minutes) << t.seconds;
}

TEST(AudioLevels, TickMarksFollowTheIntervalAndANarrowRangeMarksEveryIndex) {
  const int interval = AudioLevels::TickInterval(0, 31);
  EXPECT_EQ(interval, -3);
  EXPECT_TRUE(AudioLevels::MarksTick(0, interval));
  EXPECT_TRUE(AudioLevels::MarksTick(9, interval));
  EXPECT_FALSE(AudioLevels::MarksTick(10, interval));
  EXPECT_EQ(AudioLevels::TickInterval(0, 6), 0);
  for (int i = 0; i <= 6; ++i) EXPECT_TRUE(AudioLevels::MarksTick(i, 0));
}

TEST(AudioLevels, TheFirmwareDecidesTheCompensationControlAndTheLineOutTexts) {
  using C = AudioLevels::Compensation;
  EXPECT_EQ(AudioLevels::CompensationFor(0), C::None);
  EXPECT_EQ(AudioLevels::CompensationFor(1), C::RoomType);
  EXPECT_EQ(AudioLevels::CompensationFor(205), C::RoomType);
  EXPECT_EQ(AudioLevels::CompensationFor(206), C::Compression);
  EXPECT_FALSE(AudioLevels::LineOutLayout(205));
  EXPECT_TRUE(AudioLevels::LineOutLayout(206));
}

TEST(AudioLevels, ValuesOutsideTheCentralUnitsLimitsAreHeldAtThem) {
  CentralUnitParameters p;
  auto limits = [](CentralUnitLevel& l, int lower, int upper, int value) {
    l.lower = static_cast<std::uint8_t>(lower);
    l.upper = static_cast<std::uint8_t>(upper);
    l.value = static_cast<std::uint8_t>(value);
  };
  limits(p.eqLow, 0, 14, 200);
  limits(p.eqHigh, 2, 14, 0);
  limits(p.volume, 0, 31, 31);
  limits(p.lineIn, 0, 31, 40);
  p.speaker.lower = 0, p.speaker.upper = 15, p.speaker.base = 3, p.speaker.top = 99;
  p.looseTalk.lower = 1, p.looseTalk.upper = 9, p.looseTalk.value = 0;
  p.roomType = 7;
  p.compression2 = 12;
  p.lineIn.push = false;

  // Not read yet: the limits mean nothing and nothing moves.
  CentralUnitParameters unread;
  unread.volume.value = 200;
  AudioLevels::ClampToLimits(unread);
  EXPECT_EQ(unread.volume.value, 200);

  p.CentralUnitVersion = 206;
  AudioLevels::ClampToLimits(p);
  EXPECT_EQ(p.eqLow.value, 14);
  EXPECT_EQ(p.eqHigh.value, 2);
  EXPECT_EQ(p.volume.value, 31);
  EXPECT_EQ(p.lineIn.value, 31);
  EXPECT_EQ(p.speaker.base, 3);
  EXPECT_EQ(p.speaker.top, 15);
  EXPECT_EQ(p.looseTalk.value, 1);
  EXPECT_EQ(p.roomType, 3);
  EXPECT_EQ(p.compression2, 8);
  EXPECT_FALSE(p.lineIn.push);  // the flags are the caller's
}

}  // namespace
}  // namespace vandrel
