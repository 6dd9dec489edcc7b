// The battery tab's rules: status bytes to readings, the cell texts, the
// report's age and its log line, the stored report times.

#include "console/BatteryStatus.h"

#include <gtest/gtest.h>

#include <limits>

namespace vandrel {
namespace {

constexpr Color kRed = 0x0000FF, kOlive = 0x008080, kGreen = 0x008000;

TEST(BatteryLevelToPercent, TheUnitsDischargeTableInStepsOfFivePercent) {
  struct Case {
    int level, percent, icon;
    bool warning;
    Color color;
  } cases[] = {
      {0, 0, kBatteryIconLow, true, kRed},          {183, 0, kBatteryIconLow, true, kRed},
      {184, 0, kBatteryIconLow, true, kRed},        {185, 5, kBatteryIconLow, true, kRed},
      {188, 5, kBatteryIconLow, true, kRed},        {189, 10, kBatteryIconLow, true, kRed},
      {198, 25, kBatteryIconLow, true, kRed},       {199, 30, kBatteryIconMedium, false, kOlive},
      {203, 45, kBatteryIconMedium, false, kOlive}, {204, 50, kBatteryIconGood, false, kGreen},
      {205, 50, kBatteryIconGood, false, kGreen},   {212, 75, kBatteryIconGood, false, kGreen},
      {213, 85, kBatteryIconGood, false, kGreen},   {214, 95, kBatteryIconGood, false, kGreen},
      {215, 100, kBatteryIconGood, false, kGreen},  {255, 100, kBatteryIconGood, false, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const BatteryLevelReading reading = BatteryLevelToPercent(static_cast<std::uint8_t>(c.level));
    EXPECT_EQ(reading, (BatteryLevelReading{c.percent, c.icon, c.warning}));
    EXPECT_EQ(BatteryLevelColor(reading), c.color);
  }
}

TEST(BatteryCellTexts, NoReportShowsDashesAReportItsPercentage) {
  EXPECT_EQ(BatteryLevelCellText(0, false), "- - - -");
  // An empty battery's report is a reading like any other.
  EXPECT_EQ(BatteryLevelCellText(0, true), "0%");
  EXPECT_EQ(BatteryLevelCellText(183, true), "0%");
  EXPECT_EQ(BatteryLevelCellText(205, true), "50%");
  EXPECT_EQ(BatteryLevelCellText(215, true), "100%");
  // A value beyond a byte (a damaged row) reads as the nearest byte.
  EXPECT_EQ(BatteryLevelCellText(70000, true), "100%");
  EXPECT_EQ(BatteryLevelCellText(-3, true), "0%");
  EXPECT_FALSE(BatteryReported(0.0));
  EXPECT_FALSE(BatteryReported(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(BatteryReported(46000.5));
  EXPECT_EQ(SpeakingTimeCellText(0), "00:00:00");
  EXPECT_EQ(SpeakingTimeCellText(3723), "01:02:03");
  EXPECT_EQ(SpeakingTimeCellText(360000), "100:00:00");
  EXPECT_EQ(SpeakingTimeCellText(-5), "00:00:00");
}

TEST(BatteryReportAgeText, WholeHoursAndMinutesSinceTheReport) {
  const QDateTime now(QDate(2026, 12, 12), QTime(14, 0, 0));
  struct Case {
    const char* name;
    QDateTime report;
    const char* text;
  } cases[] = {
      {"just now", now, "00:00"},
      {"59 seconds", now.addSecs(-59), "00:00"},
      {"a minute", now.addSecs(-60), "00:01"},
      {"90 minutes 30 seconds", now.addSecs(-(90 * 60 + 30)), "01:30"},
      {"across midnight", QDateTime(QDate(2026, 12, 11), QTime(23, 50, 0)), "14:10"},
      {"more than a day", now.addDays(-2).addSecs(-5 * 60), "48:05"},
      {"the clock set back", now.addSecs(600), "00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatteryReportAgeText(DateTimeToDays(c.report), now), c.text) << c.name;
  EXPECT_EQ(BatteryReportAgeText(0.0, now), "- - - -");
  EXPECT_EQ(BatteryReportAgeText(std::numeric_limits<double>::quiet_NaN(), now), "- - - -");
  // A stamp from the distant past does not overflow the text.
  EXPECT_FALSE(BatteryReportAgeText(-1e300, now).isEmpty());
}

TEST(BatteryReportTimes, StoredAsDaysSinceTheEndOf1899AndBack) {
  EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
  EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
  const QDateTime moment(QDate(2026, 12, 12), QTime(23, 59, 59, 999));
  EXPECT_EQ(DaysToDateTime(DateTimeToDays(moment)), moment);
  // A value a hair below midnight rounds to the next day, not to 24:00.
  EXPECT_EQ(DaysToDateTime(46000.0 - 1e-12), QDateTime(QDate(1899, 12, 30).addDays(46000), QTime(0, 0)));
}

TEST(BatteryReportLogText, NamesTheDelegateSeatAndUnitAndWarnsForALowLevel) {
  EXPECT_EQ(BatteryReportLogText("Ann", "Lee", 12, 1005, 198),
            "Ann Lee seat number 12 ID number 1005 contact with battery level WARNING at 5.7 Volt");
  EXPECT_EQ(BatteryReportLogText("", "Lee", 12, 1005, 199),
            "Lee seat number 12 ID number 1005 contact with battery level OK at 5.7 Volt");
}

// One rule for a low battery: the grid's red, the log's WARNING and the
// tab's blink (which follows BatteryLevelLow) agree on every status byte.
TEST(BatteryLevelLow, TheGridTheLogAndTheBlinkAgreeOnEveryByte) {
  for (int level = 0; level <= 255; ++level) {
    SCOPED_TRACE(level);
    const BatteryLevelReading reading = BatteryLevelToPercent(static_cast<std::uint8_t>(level));
    const bool low = BatteryLevelLow(level);
    EXPECT_EQ(low, level <= 198);
    EXPECT_EQ(BatteryLevelColor(reading) == kRed, low);
    EXPECT_EQ(BatteryReportLogText("", "Lee", 1, 1001, level).contains("WARNING"), low);
  }
}

}  // namespace
}  // namespace vandrel
