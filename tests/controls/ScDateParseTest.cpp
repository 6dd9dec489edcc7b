#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <utility>

#include "controls/ScDateParse.h"

namespace vandrel {
namespace {

TScLocaleSettings Pinned(const QString& dateFormat,
                         const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedKingdom)) {
  TScLocaleSettings settings = TScLocaleSettings::FromLocale(locale);
  settings.shortDateFormat = dateFormat;
  settings.dateSeparator = u'/';
  settings.longTimeFormat = QStringLiteral("h:nn:ss");
  settings.timeAMString = QStringLiteral("AM");
  settings.timePMString = QStringLiteral("PM");
  settings.today = [] { return QDate(2026, 7, 15); };
  return settings;
}

TEST(ScDateParseTest, FormatOrder) {
  EXPECT_EQ(ExtractFormatOrder("dd.MM.yyyy", "DMY"), "DMY");
  EXPECT_EQ(ExtractFormatOrder("M/d/yyyy", "DMY"), "MDY");
  EXPECT_EQ(ExtractFormatOrder("hh:nn:ss", "HMNSZ"), "HNS");
  EXPECT_EQ(ExtractFormatOrder("h:mm:ss", "HMNSZ"), "HMS");
  EXPECT_EQ(ExtractFormatOrder("h:nn AMPM", "HMNSZ"), "HNM");
}

// Time fields show the time of day only: the locale's time-zone letter must
// not reach them ("19:14:45 UTC" in a time prompt).
TEST(ScDateParseTest, LongTimeFormatFromTheLocaleHasNoTimeZone) {
  for (const QLocale& locale :
       {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    const QString format = TScLocaleSettings::FromLocale(locale).longTimeFormat;
    EXPECT_FALSE(format.contains(u't')) << format.toStdString();
    EXPECT_EQ(format, format.trimmed());
    EXPECT_EQ(ExtractFormatOrder(format, "HMNSZ").left(3), "HNS") << format.toStdString();
  }
}

TEST(ScDateParseTest, DatesUnderPinnedFormats) {
  const TScLocaleSettings dmy = Pinned("d/M/yyyy");
  const TScLocaleSettings mdy = Pinned("M/d/yyyy");
  const TScLocaleSettings ymd = Pinned("yyyy/MM/dd");
  const TScLocaleSettings french = Pinned("dd/MM/yyyy", QLocale(QLocale::French, QLocale::France));
  struct Case {
    const TScLocaleSettings* settings;
    const char* text;
    QDate expected;  // null: refused
  };
  const Case cases[] = {
      {&dmy, "25.12.2024", QDate(2024, 12, 25)},
      {&dmy, "0512", QDate(2026, 12, 5)},  // 2 + 2 into this year
      {&dmy, "05122024", QDate(2024, 12, 5)},
      {&dmy, "512", QDate(2026, 12, 5)},  // 1 + 2
      {&dmy, "3 march 2024", QDate(2024, 3, 3)},
      {&dmy, "march 3 2024", QDate(2024, 3, 3)},
      {&dmy, "3 Mar 2024", QDate(2024, 3, 3)},
      {&dmy, "13/25/2024", QDate()},
      {&dmy, "31/2/2024", QDate()},
      {&dmy, "29/2/2024", QDate(2024, 2, 29)},
      {&dmy, "29/2/2023", QDate()},
      {&dmy, "5/3/24", QDate(2024, 3, 5)},
      {&dmy, "5/3/80", QDate(1980, 3, 5)},
      {&dmy, "5/3/75", QDate(2075, 3, 5)},
      {&dmy, "5/3", QDate(2026, 3, 5)},
      {&dmy, "7", QDate(2026, 7, 7)},
      {&mdy, "25/12/2024", QDate(2024, 12, 25)},
      {&mdy, "12/25/2024", QDate(2024, 12, 25)},
      {&mdy, "3/5/2024", QDate(2024, 3, 5)},
      {&french, "3 mars 2024", QDate(2024, 3, 3)},
      {&french, "3 march 2024", QDate(2024, 3, 3)},  // English always understood
      {&french, "1 février 2024", QDate(2024, 2, 1)},
      // Runs split into more parts than fields are left: the last part of
      // 1203 finds no field (20 went to the year, 24 to the day).
      {&ymd, "2024 1203", QDate(2020, 12, 24)},
      {&dmy, "123456789012345678901234567890", QDate()},
      // A year past 9999 is no date, however many bits it needs: it never
      // wraps into one (65537 was read as 1, then 2001).
      {&dmy, "1/1/9999", QDate(9999, 1, 1)},
      {&dmy, "1/1/10000", QDate()},
      {&dmy, "1/1/65535", QDate()},
      {&dmy, "1/1/65536", QDate()},
      {&dmy, "1/1/65537", QDate()},
      {&dmy, "1/1/67560", QDate()},  // 65536 + 2024
      {&dmy, "65537/1/1", QDate()},
      {&dmy, "1/1/99999", QDate()},
      {&dmy, "1/1/2147483647", QDate()},
      {&dmy, "1/1/2147483648", QDate()},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    QDate date(1999, 1, 1);
    const bool ok = ParseDateText(QString::fromUtf8(c.text), date, *c.settings);
    EXPECT_EQ(ok, c.expected.isValid()) << c.text;
    EXPECT_EQ(date, c.expected) << c.text;
  }
  QDate date(1999, 1, 1);
  EXPECT_TRUE(ParseDateText("   ", date, dmy));
  EXPECT_TRUE(date.isNull());
}

// Every day 1..31 of every month, typed d/M/yyyy: the accepted ones are
// exactly the real dates (counts from Python's datetime), each read back as
// typed.
TEST(ScDateParseTest, AcceptsExactlyTheRealDates) {
  const TScLocaleSettings dmy = Pinned("d/M/yyyy");
  const std::pair<int, int> years[] = {{1900, 365}, {2000, 366}, {2023, 365}, {2024, 366}, {2100, 365}};
  for (const auto& [year, realDates] : years) {
    int accepted = 0;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        QDate date;
        if (ParseDateText(QStringLiteral("%1/%2/%3").arg(day).arg(month).arg(year), date, dmy)) {
          ++accepted;
          EXPECT_EQ(date, QDate(year, month, day));
        } else {
          EXPECT_TRUE(date.isNull());
        }
      }
    }
    EXPECT_EQ(accepted, realDates) << year;
  }
}

TEST(ScDateParseTest, TimesUnderPinnedFormats) {
  const TScLocaleSettings settings = Pinned("d/M/yyyy");
  struct Case {
    const char* text;
    bool ok;
    QTime expected;
  };
  const Case cases[] = {
      {"930pm", true, QTime(21, 30)},
      {"1230", true, QTime(12, 30)},
      {"12 am", true, QTime(0, 0)},
      {"12 pm", true, QTime(12, 0)},
      {"9:05:07", true, QTime(9, 5, 7)},
      {"25:70", false, QTime(1, 0)},
      {"24:00", false, QTime(0, 0)},
      {"10:15:75", false, QTime(10, 15)},
      {"7 p", true, QTime(19, 0)},
      {"", true, QTime(0, 0)},
      {"123456789012345678901234567890", false, QTime(0, 0)},
      {"1 2 3 4 5 6", true, QTime(1, 2, 3)},  // more numbers than fields
  };
  for (const Case& c : cases) {
    QTime time(5, 5);
    EXPECT_EQ(ParseTimeText(QString::fromUtf8(c.text), time, settings), c.ok) << c.text;
    EXPECT_EQ(time, c.expected) << c.text;
  }
  TScLocaleSettings withMilliseconds = settings;
  withMilliseconds.longTimeFormat = QStringLiteral("hh:nn:ss.zzz");
  QTime time;
  EXPECT_FALSE(ParseTimeText("1:2:3.12345", time, withMilliseconds));
  EXPECT_EQ(time, QTime(1, 2, 3, 123));
  EXPECT_TRUE(ParseTimeText("1:2:3.45", time, withMilliseconds));
  EXPECT_EQ(time, QTime(1, 2, 3, 45));
}

// Each part at the limits: none wraps into a valid time. A part out of range
// makes the result false; the time delivered is the corrected one (hour
// modulo 24, minutes and seconds to 0, milliseconds cut by tens).
TEST(ScDateParseTest, TimePartsAtTheirLimitsNeverWrap) {
  TScLocaleSettings settings = Pinned("d/M/yyyy");
  settings.longTimeFormat = QStringLiteral("hh:nn:ss.zzz");
  struct Case {
    const char* text;
    bool ok;
    QTime expected;
  };
  const Case cases[] = {
      // hour
      {"0:00", true, QTime(0, 0)},
      {"23:00", true, QTime(23, 0)},
      {"24:00", false, QTime(0, 0)},
      {"65535:00", false, QTime(15, 0)},
      {"65536:00", false, QTime(16, 0)},  // was 0:00, accepted
      {"65549:00", false, QTime(5, 0)},   // was 13:00, accepted
      {"65548 pm", false, QTime(4, 0)},   // was 12 PM, accepted
      {"2147483647:00", false, QTime(7, 0)},
      {"2147483648:00", false, QTime(0, 0)},  // beyond 32 bits: midnight
      // minute
      {"1:0", true, QTime(1, 0)},
      {"1:59", true, QTime(1, 59)},
      {"1:60", false, QTime(1, 0)},
      {"1:65535", false, QTime(1, 0)},
      {"1:65536", false, QTime(1, 0)},
      {"1:65595", false, QTime(1, 0)},  // was 1:59, accepted
      {"1:2147483648", false, QTime(0, 0)},
      // second
      {"1:2:0", true, QTime(1, 2, 0)},
      {"1:2:59", true, QTime(1, 2, 59)},
      {"1:2:60", false, QTime(1, 2)},
      {"1:2:65535", false, QTime(1, 2)},
      {"1:2:65536", false, QTime(1, 2)},
      {"1:2:65566", false, QTime(1, 2)},  // was 1:02:30, accepted
      {"1:2:2147483648", false, QTime(0, 0)},
      // millisecond (five digits: runs of three and four are cut in two)
      {"1:2:3.0", true, QTime(1, 2, 3, 0)},
      {"1:2:3.00999", true, QTime(1, 2, 3, 999)},
      {"1:2:3.01000", false, QTime(1, 2, 3, 100)},
      {"1:2:3.65535", false, QTime(1, 2, 3, 655)},
      {"1:2:3.65536", false, QTime(1, 2, 3, 655)},  // was .000, accepted
      {"1:2:3.2147483647", false, QTime(1, 2, 3, 214)},
      {"1:2:3.2147483648", false, QTime(0, 0)},
  };
  for (const Case& c : cases) {
    QTime time(5, 5);
    EXPECT_EQ(ParseTimeText(QString::fromUtf8(c.text), time, settings), c.ok) << c.text;
    EXPECT_EQ(time, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace vandrel
