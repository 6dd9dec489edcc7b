// Typed date and time texts: any text under any format gives a refusal or a
// real date and a real time of day, and never reads past an end (the
// sanitizers check every read); a number too large for its field never wraps
// into an accepted date or time.
#include <QDate>
#include <QString>
#include <QTime>

#include <algorithm>
#include <optional>

#include "controls/ScDateParse.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The first run of digits in a text, as the parsers cut it.
struct DigitRun {
  long long value = 0;  // saturated far above any field
  qsizetype length = 0;
  bool ascii = true;           // only ASCII digits (others make no number)
  qsizetype longestLater = 0;  // the longest run after it
};

std::optional<DigitRun> FirstDigitRun(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && !text[start].isDigit()) ++start;
  if (start == text.size()) return std::nullopt;
  DigitRun run;
  qsizetype end = start;
  for (; end < text.size() && text[end].isDigit(); ++end) {
    const char16_t u = text[end].unicode();
    run.ascii = run.ascii && u >= u'0' && u <= u'9';
    run.value = std::min(run.value * 10 + (u - u'0'), 1LL << 40);
  }
  run.length = end - start;
  for (qsizetype i = end, later = 0; i < text.size(); ++i) {
    later = text[i].isDigit() ? later + 1 : 0;
    run.longestLater = std::max(run.longestLater, later);
  }
  return run;
}

}  // namespace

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
  const bool timeOk = vandrel::ParseTimeText(text, time, settings);
  FUZZ_CHECK(time.isValid());
  // A number no field can hold never wraps into one. A first run of 10000 or
  // more that is not cut into day, month and year is the year, and no date
  // unless a later run of four digits or more gives another; a first run of
  // 65536 or more (never cut for a time) is no proper time of day when the
  // time format has a field for it that no later run fills again ("M" and
  // "N" both name the minutes).
  if (const auto run = FirstDigitRun(text); run && run->ascii) {
    const bool cut =
        !text.contains(settings.dateSeparator) && (run->length == 5 || run->length == 6 || run->length == 8);
    if (run->value >= 10000 && !cut && run->longestLater < 4) FUZZ_CHECK(date.isNull());
    const QString parts = vandrel::ExtractFormatOrder(settings.longTimeFormat, "HMNSZ");
    const bool minutesTwice = parts.contains(u'M') && parts.contains(u'N');
    if (run->value >= 65536 && !parts.isEmpty() && !minutesTwice) FUZZ_CHECK(!timeOk);
  }
  return 0;
}
