// Typed date and time texts: any text under any format gives a refusal or a
// real date and a real time of day, and never reads past an end (the
// sanitizers check every read).
#include <QDate>
#include <QString>
#include <QTime>

#include "controls/ScDateParse.h"
#include "tests/fuzz/FuzzSupport.h"

// The first line is the date format and the time format (split at "|"),
// the rest the typed text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype newline = input.indexOf(u'\n');
  const QString header = newline < 0 ? QString() : input.left(newline);
  const QString text = newline < 0 ? input : input.mid(newline + 1);
  vandrel::TScLocaleSettings settings;
  settings.shortDateFormat = header.section(u'|', 0, 0);
  settings.longTimeFormat = header.section(u'|', 1, 1);
  settings.today = [] { return QDate(2026, 7, 15); };
  for (int month = 1; month <= 12; ++month) settings.longMonthNames << QStringLiteral("M%1").arg(month);

  QDate date;
  if (vandrel::ParseDateText(text, date, settings)) {
    FUZZ_CHECK(date.isNull() || (date.isValid() && date.year() >= 1 && date.year() <= 9999));
  } else {
    FUZZ_CHECK(date.isNull());
  }
  QTime time;
  vandrel::ParseTimeText(text, time, settings);
  FUZZ_CHECK(time.isValid());
  return 0;
}
