// The fee and visit arithmetic of the attendance and fee reports.
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "platform/os/FormatText.h"
#include "programreports/DelegateLogReport.h"

using namespace vandrel::reports;

namespace {

// Handed to FeeText as the name of the hour method; a fee type whose method text equals it is
// charged per hour, any other text per period.
const QString kHour = QStringLiteral("Hour");

// Makes a cache of one fee type with ID 7, so a lookup of 7 finds it and a lookup of 0 or 8 finds
// nothing.
std::vector<FeeCacheEntry> Cache(const QString& method, std::vector<FeeStep> steps) {
  return {{7, method, std::move(steps)}};
}

// Steps 0, 60 and 120 minutes with 10, 20 and 30, stored in the order given.
TEST(FeeText, TakesTheStepOfMostMinutesNotAboveTheStayWhateverTheStoredOrder) {
  const std::vector<FeeStep> ascending = {{10, 0}, {20, 60}, {30, 120}};
  const std::vector<FeeStep> shuffled = {{30, 120}, {10, 0}, {20, 60}};
  // Period takes the step's amount as it stands, and a stay equal to a step's minutes already
  // reaches that step (60 gives 20). Hour multiplies the amount by the stay in hours and drops the
  // fraction: 90 minutes reach the step of 20, and 20 * 1.5 = 30; 45 minutes stay on the step of
  // 10, and 10 * 0.75 = 7.5 prints as 7.
  const struct {
    const char* method;
    std::int32_t minutes;
    const char* fee;
  } cases[] = {
      {"Period", 90, "20"}, {"Period", 45, "10"}, {"Period", 150, "30"}, {"Period", 60, "20"},
      {"Period", 0, "10"},  {"Hour", 90, "30"},   {"Hour", 45, "7"},     {"Hour", 0, "0"},
  };
  for (const auto& steps : {ascending, shuffled})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.minutes));
      EXPECT_EQ(FeeText(Cache(c.method, steps), 7, c.minutes, 600, kHour), c.fee);
    }
  // No step at or below the stay: nothing due.
  EXPECT_EQ(FeeText(Cache("Period", {{20, 60}}), 7, 30, 600, kHour), "0");
  // The method text is compared exactly.
  EXPECT_EQ(FeeText(Cache("hour", ascending), 7, 90, 600, kHour), "20");
}

TEST(FeeText, FullDayStepAppliesToAStayOfTheWholeConference) {
  // The step at 1439 minutes stands for the full day. A stay as long as the conference gets it
  // although 300 is far below 1439; one minute less falls back to the step at 60.
  const auto cache = Cache("Period", {{10, 0}, {99, 1439}, {20, 60}});
  EXPECT_EQ(FeeText(cache, 7, 300, 300, kHour), "99");
  EXPECT_EQ(FeeText(cache, 7, 299, 300, kHour), "20");
  EXPECT_EQ(FeeText(cache, 7, 1439, 2000, kHour), "99");  // the bracket reaches it
  // Hour method: the full-day amount per hour of the stay.
  EXPECT_EQ(FeeText(Cache("Hour", {{10, 0}, {6, 1439}}), 7, 120, 120, kHour), "12");
}

TEST(FeeText, UnknownFeeTypeAndOddAmounts) {
  const auto cache = Cache("Period", {{10, 0}});
  EXPECT_EQ(FeeText(cache, 0, 90, 600, kHour), "----");  // FeeID 0
  EXPECT_EQ(FeeText(cache, 8, 90, 600, kHour), "----");  // no such type
  EXPECT_EQ(FeeText({}, 7, 90, 600, kHour), "----");     // empty cache
  // The amount is cut, not rounded, so 12.9 prints as 12.
  EXPECT_EQ(FeeText(Cache("Period", {{12.9f, 0}}), 7, 5, 600, kHour), "12");
  EXPECT_EQ(FeeText(Cache("Period", {{-12.9f, 0}}), 7, 5, 600, kHour), "-12");  // toward zero
  // NaN and infinity have no whole-number value, so the text must be a plain 0.
  EXPECT_EQ(FeeText(Cache("Hour", {{std::numeric_limits<float>::quiet_NaN(), 0}}), 7, 60, 600, kHour), "0");
  EXPECT_EQ(FeeText(Cache("Period", {{std::numeric_limits<float>::infinity(), 0}}), 7, 60, 600, kHour), "0");
}

TEST(VisitMinutes, RoundsToMinutesAndCrossesMidnight) {
  // Each time is rounded to the minute before the subtraction: 10:00:29 becomes 10:00 and 10:01:31
  // becomes 10:02, which gives 2 although only 62 seconds lie between them. An end earlier than
  // the start counts as the next day, and a time that cannot be read gives 0.
  const struct {
    const char* from;
    const char* to;
    std::int32_t minutes;
  } cases[] = {
      {"23:50:00", "00:20:00", 30}, {"10:00:00", "11:35:00", 95}, {"10:00:10", "10:00:20", 0},
      {"10:00:29", "10:01:31", 2},  {"09:00", "10:00", 60},       {"no time", "10:00:00", 0},
      {"10:00:00", "", 0},          {"10:00:00", "10:00:00", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VisitMinutes(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), c.minutes) << c.from << " " << c.to;
}

TEST(ConferenceTimeText, DateTimeOrBothByWhatTheValueHolds) {
  const QDate day(2026, 5, 4);
  const QString date = vandrel::LocaleShortDateText(day);  // the one short date of every date printed
  // A time of midnight counts as no time, so the date stands alone.
  EXPECT_EQ(ConferenceTimeText(QDateTime(day, QTime(0, 0))), date);
  const QString withTime = ConferenceTimeText(QDateTime(day, QTime(9, 30, 15)));
  EXPECT_TRUE(withTime.startsWith(date + u' ')) << withTime.toStdString();
  // The date, 4 May 2026, has no 30 in it, so finding one shows that the minutes were printed.
  EXPECT_TRUE(withTime.contains(QStringLiteral("30"))) << withTime.toStdString();
  // 30 December 1899 is day zero of the date-time values, so a value on that day is a time without
  // a date.
  const QString timeOnly = ConferenceTimeText(QDateTime(QDate(1899, 12, 30), QTime(9, 30, 15)));
  EXPECT_FALSE(timeOnly.contains(date));
  EXPECT_TRUE(timeOnly.contains(QStringLiteral("30"))) << timeOnly.toStdString();
}

}  // namespace
