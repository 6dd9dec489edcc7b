/*
 * Checks the conversions between times and their texts, together with battery levels and the vote
 * text looked up by id. Tables pair inputs with exact results, and -1 marks a text that is no
 * duration. The time-of-day texts vary with locale or clock, so those checks look only for parts
 * or a pattern.
 */
#include "engine/TimeTexts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace vandrel::timetexts {
namespace {

TEST(TimeTexts, ParseDurationAcceptsOnlyGroupsOfOneOrTwoDigits) {
  // One group is seconds, two are minutes and seconds, three add hours: "1:30" is 90. Hours may
  // reach 99, but minutes and seconds stop at 59 even when they lead.
  struct Case {
    const char* text;
    int seconds;
  } cases[] = {
      {"0", 0},     {"5", 5},        {"05", 5},       {"59", 59},      {"90", -1},        {"1:30", 90},
      {"1:5", 65},  {"59:59", 3599}, {"1:60", -1},    {"60:00", -1},   {"1:00:00", 3600}, {"99:59:59", 359999},
      {"0:0:1", 1}, {"1:60:00", -1}, {"1:00:60", -1}, {"1:2:3:4", -1}, {"", -1},          {":30", -1},
      {"1:", -1},   {"1::2", -1},    {"123", -1},     {"1:234", -1},   {"a", -1},         {" 1", -1},
      {"1 ", -1},   {"-1", -1},      {"1.5", -1},     {"１", -1},      {"12:34:56:", -1}, {"::", -1},
  };
  // One case is a full-width digit, so the text must be decoded as UTF-8 to reach the parser as
  // that character.
  for (const Case& c : cases) EXPECT_EQ(ParseDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(TimeTexts, DurationsRoundTripThroughTextAndBack) {
  // 359999 is the last value that can round-trip: 360000 prints as "100:00:00", whose three-digit
  // group is refused.
  for (int seconds : {0, 1, 59, 60, 3599, 3600, 3661, 359999}) {
    EXPECT_EQ(ParseDuration(FormatDuration(seconds)), seconds) << seconds;
  }
}

TEST(TimeTexts, FormattedTimes) {
  EXPECT_EQ(FormatDuration(3661), "01:01:01");
  EXPECT_EQ(FormatDuration(0), "00:00:00");
  EXPECT_EQ(FormatDuration(360000), "100:00:00");
  EXPECT_EQ(FormatDuration(59), "00:00:59");
  EXPECT_EQ(FormatVoteTimeText(65), "1 Min 5 Sec");
  EXPECT_EQ(FormatVoteTimeText(0), "0 Min 0 Sec");
  EXPECT_EQ(FormatVoteTimeText(600), "10 Min 0 Sec");
  EXPECT_EQ(FormatMinutesSeconds(125), "02:05");
  EXPECT_EQ(FormatMinutesSeconds(0), "00:00");
  EXPECT_EQ(FormatMinutesSeconds(6000), "100:00");
  // The largest 32-bit unsigned value: 71582788 * 60 + 15, with minutes never carried into hours.
  EXPECT_EQ(FormatMinutesSeconds(4294967295u), "71582788:15");
}

TEST(TimeTexts, RoundTimeToMinutesCountsHalfSecondsAndHalfMinutesUp) {
  // Rounding goes in two steps: 10:15:29.500 becomes 30 seconds, then minute 616. The day's last
  // moment gives 1440, not a wrap to 0.
  struct Case {
    QTime time;
    int minutes;
  } cases[] = {
      {QTime(10, 15, 29, 600), 616},  {QTime(10, 15, 29, 400), 615}, {QTime(10, 15, 29, 500), 616},
      {QTime(10, 15, 30, 0), 616},    {QTime(10, 15, 0, 0), 615},    {QTime(0, 0, 0, 0), 0},
      {QTime(23, 59, 59, 999), 1440}, {QTime(0, 0, 29, 499), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundTimeToMinutes(c.time), c.minutes) << c.time.toString("HH:mm:ss.zzz").toStdString();
}

TEST(TimeTexts, BatteryVoltage) {
  struct Case {
    int level;
    const char* text;
  } cases[] = {
      {-1, "x.xx Volt"}, {-1000, "x.xx Volt"}, {0, "0.0 Volt"}, {187, "5.4 Volt"}, {255, "7.3 Volt"}, {1, "0.0 Volt"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatBatteryVoltage(c.level), QString::fromUtf8(c.text)) << c.level;
}

TEST(TimeTexts, TimeTextIsTheLocalesTimeOfDayWithoutZone) {
  const QString text = TimeText(QTime(9, 5, 7));
  EXPECT_TRUE(text.contains("09") || text.contains("9")) << text.toStdString();
  EXPECT_TRUE(text.contains("05")) << text.toStdString();
  EXPECT_TRUE(text.contains("07")) << text.toStdString();
  EXPECT_FALSE(text.contains("UTC")) << text.toStdString();
  // The pattern has no end anchor, so a locale's AM or PM suffix passes.
  EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d\\d:\\d\\d").match(GetTimeText()).hasMatch())
      << GetTimeText().toStdString();
}

TEST(TimeTexts, VoteInfoTextTakesKnownIdsOnly) {
  EXPECT_FALSE(VoteInfoText(0).has_value());
  EXPECT_FALSE(VoteInfoText(987654).has_value());
  // ASSERT ends the test here, before an empty optional could be dereferenced.
  ASSERT_TRUE(VoteInfoText(170).has_value());
  EXPECT_EQ(*VoteInfoText(170), "%d Min %d Sec");
}

}  // namespace
}  // namespace vandrel::timetexts
