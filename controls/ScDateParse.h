#pragma once

// Free-form date and time texts: day, month and year in any grouping, month
// names in the user's language or English, times with AM/PM words. The field
// order comes from the locale's formats, held in one settings object that
// tests pin.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

namespace vandrel {

// The locale facts the edits, the picker and the calendar read.
struct TScLocaleSettings {
  QString shortDateFormat = QStringLiteral("d/M/yyyy");  // "MM" months, "nn" or "mm" minutes
  QChar dateSeparator = u'/';
  QString longTimeFormat = QStringLiteral("h:nn:ss");
  QString shortTimeFormat = QStringLiteral("hh:nn");
  QChar timeSeparator = u':';
  QString timeAMString = QStringLiteral("AM");
  QString timePMString = QStringLiteral("PM");
  QStringList shortMonthNames;  // 12 each
  QStringList longMonthNames;
  // The month as the user's language writes it after a day number (the
  // genitive where the language has one).
  QStringList localeMonthNames;
  // The first day of the week, 0 Monday .. 6 Sunday.
  int firstDayOfWeek = 0;
  // The short weekday names, Monday first (7).
  QStringList shortDayNames;
  // A two-digit year lands within this many years before today's year, or
  // in the century after that.
  int twoDigitYearCenturyWindow = 50;
  std::function<QDate()> today = [] { return QDate::currentDate(); };
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  // The settings of a locale; the format letters are translated to the
  // classic ones ("nn" minutes).
  static TScLocaleSettings FromLocale(const QLocale& locale);
};

// The process's settings (from the system locale until replaced).
TScLocaleSettings& ScLocaleSettings();

// The distinct letters of `letters` that occur in the format, upper case, in
// the order they first occur ("dd.MM.yyyy" with "DMY" gives "DMY").
QString ExtractFormatOrder(const QString& format, const QString& letters);
// 1..12 for a month name (upper case) in any of the known forms, else -1.
int MonthFromName(const QString& upperText, const TScLocaleSettings& settings = ScLocaleSettings());

// The date a typed text stands for: true with the date, or with a null date
// for an empty text; false with a null date when no date can be read. A
// digit run too long for 32 bits is refused.
bool ParseDateText(const QString& text, QDate& date, const TScLocaleSettings& settings = ScLocaleSettings());
// The time of day a typed text stands for; an empty text is midnight. Out of
// range parts are corrected (hour modulo 24, minutes and seconds of 60 or
// more to 0, milliseconds cut by tens) and the result is then false with the
// corrected time delivered.
bool ParseTimeText(const QString& text, QTime& time, const TScLocaleSettings& settings = ScLocaleSettings());

// A date and time through a format of the classic letters (those of
// FormatDateTimeMask), with "t", "tt", "ddddd" and "c" meaning the settings'
// short time, long time and short date formats, "/" their date separator,
// ":" their time separator and "ampm" their AM and PM words.
QString FormatDateTimeText(const QString& format, const QDateTime& value,
                           const TScLocaleSettings& settings = ScLocaleSettings());

}  // namespace vandrel
