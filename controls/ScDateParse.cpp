#include "controls/ScDateParse.h"

#include "platform/os/FormatText.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel {

namespace {

// A Qt time format in the classic letters: "nn" minutes, "ampm" for Qt's
// AM/PM letters, no time zone.
QString ClassicTimeFormat(const QString& qt) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    if (c == u'\'') quoted = !quoted;
    if (quoted || c == u'\'') {
      out += c;
      continue;
    }
    if (c == u'm') {
      out += u'n';
    } else if (c == u'a' || c == u'A') {
      if (i + 1 < qt.size() && (qt[i + 1] == u'p' || qt[i + 1] == u'P')) ++i;
      out += QStringLiteral("ampm");
    } else if (c != u't') {
      out += c;
    }
  }
  return out.trimmed();
}

}  // namespace

TScLocaleSettings TScLocaleSettings::FromLocale(const QLocale& locale) {
  TScLocaleSettings settings;
  QString date = ShortDateFormat(locale);
  settings.shortDateFormat = date;
  for (const QChar c : date) {
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) {
      settings.dateSeparator = c;
      break;
    }
  }
  // Qt writes minutes "mm"; the classic letters use "nn" so that "M" stays
  // the month in a combined order.
  // The long time format shows the time of day only: Qt's time-zone letter
  // ("t", as in "HH:mm:ss t") would put "UTC" into every time field.
  QString time;
  bool quoted = false;
  for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    time += (!quoted && c == u'm') ? QChar(u'n') : c;
  }
  settings.longTimeFormat = time.trimmed();
  settings.shortTimeFormat = ClassicTimeFormat(locale.timeFormat(QLocale::ShortFormat));
  for (const QChar c : settings.shortTimeFormat) {
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) {
      settings.timeSeparator = c;
      break;
    }
  }
  settings.timeAMString = locale.amText();
  settings.timePMString = locale.pmText();
  for (int month = 1; month <= 12; ++month) {
    settings.shortMonthNames << locale.monthName(month, QLocale::ShortFormat);
    settings.longMonthNames << locale.standaloneMonthName(month, QLocale::LongFormat);
    settings.localeMonthNames << locale.monthName(month, QLocale::LongFormat);
  }
  settings.firstDayOfWeek = static_cast<int>(locale.firstDayOfWeek()) - 1;
  for (int day = 1; day <= 7; ++day) settings.shortDayNames << locale.standaloneDayName(day, QLocale::ShortFormat);
  return settings;
}

TScLocaleSettings& ScLocaleSettings() {
  static TScLocaleSettings settings = TScLocaleSettings::FromLocale(QLocale::system());
  return settings;
}

QString ExtractFormatOrder(const QString& format, const QString& letters) {
  QString order;
  for (const QChar c : format) {
    const QChar upper = c.toUpper();
    if (letters.contains(upper) && !order.contains(upper)) order += upper;
  }
  return order;
}

namespace {

const QStringList& EnglishMonthNames() {
  static const QStringList names = [] {
    QStringList list;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int month = 1; month <= 12; ++month) list << english.monthName(month, QLocale::LongFormat);
    return list;
  }();
  return names;
}

// Letters and digits by the Unicode tables; everything else separates.
int CharClass(QChar c) {
  if (c.isDigit()) return 1;
  if (c.isLetter()) return -1;
  return 0;
}

// The next run of letters or digits from `pos`; 0 when none is left.
int NextToken(const QString& text, qsizetype& pos, QString& token) {
  while (pos < text.size() && CharClass(text[pos]) == 0) ++pos;
  if (pos >= text.size()) {
    token.clear();
    return 0;
  }
  const int kind = CharClass(text[pos]);
  const qsizetype start = pos;
  while (pos < text.size() && CharClass(text[pos]) == kind) ++pos;
  token = text.mid(start, pos - start);
  return kind;
}

// A digit run as a number; nothing when it does not fit 32 bits.
std::optional<std::int32_t> TokenValue(const QString& token) {
  bool ok = false;
  const int value = token.toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

void RemoveCharOnce(QString& order, QChar letter) {
  const qsizetype at = order.indexOf(letter);
  if (at >= 0) order.remove(at, 1);
}

int AmPmFromText(const QString& text, const TScLocaleSettings& settings) {
  if (text == settings.timeAMString || text == u"AM" || text == u"A") return -1;
  if (text == settings.timePMString || text == u"PM" || text == u"P") return 1;
  return 0;
}

}  // namespace

int MonthFromName(const QString& upperText, const TScLocaleSettings& settings) {
  const QStringList* lists[] = {&settings.shortMonthNames, &settings.longMonthNames, &settings.localeMonthNames,
                                &EnglishMonthNames()};
  for (int month = 1; month <= 12; ++month) {
    for (const QStringList* list : lists) {
      if (list->size() >= month && !list->at(month - 1).isEmpty() && list->at(month - 1).toUpper() == upperText) {
        return month;
      }
    }
  }
  return -1;
}

bool ParseDateText(const QString& text, QDate& date, const TScLocaleSettings& settings) {
  date = QDate();
  if (text.trimmed().isEmpty()) return true;
  QString order = ExtractFormatOrder(settings.shortDateFormat, QStringLiteral("DMY"));
  if (order.isEmpty()) order = QStringLiteral("DMY");
  const QDate today = settings.today ? settings.today() : QDate::currentDate();
  // Each field keeps the whole number typed (at most 32 bits, see
  // TokenValue), so a number out of its field's range makes no date instead
  // of wrapping into one.
  int day = today.day();
  int month = today.month();
  int year = today.year();
  const QString work = text.toUpper();
  const bool hasSeparator = text.contains(settings.dateSeparator);
  bool dayTaken = false;
  qsizetype pos = 0;

  auto store = [&](std::int32_t value, bool mayRedirect) {
    if (order.isEmpty()) return;  // more numbers than fields: left over
    if (value >= 1000) {
      year = value;
      RemoveCharOnce(order, u'Y');
    } else if (value > 12 && order.front() != u'Y' && mayRedirect) {
      day = value;
      RemoveCharOnce(order, u'D');
    } else {
      const QChar letter = order.front();
      if (letter == u'D') day = value;
      if (letter == u'M') month = value;
      if (letter == u'Y') year = value;
      order.remove(0, 1);
    }
  };

  for (int pass = 0; pass < 3; ++pass) {
    QString token;
    int kind = NextToken(work, pos, token);
    while (kind == -1) {
      const int named = MonthFromName(token, settings);
      if (named > 0) {
        month = named;
        RemoveCharOnce(order, u'M');
      }
      kind = NextToken(work, pos, token);
    }
    if (kind != 1 || order.isEmpty()) continue;
    const qsizetype n = token.size();
    if ((n == 3 || n == 4 || n == 5 || n == 6 || n == 8) && !hasSeparator && order != u"Y") {
      std::vector<int> widths;
      switch (n) {
        case 3: widths = {1, 2}; break;
        case 4: widths = {2, 2}; break;
        case 5: widths = {1, 2, 2}; break;
        case 6: widths = {2, 2, 2}; break;
        default: widths = {2, 2, 4}; break;
      }
      qsizetype at = 0;
      for (int width : widths) {
        store(token.mid(at, width).toInt(), true);
        at += width;
      }
      continue;
    }
    const std::optional<std::int32_t> value = TokenValue(token);
    if (!value) return false;  // beyond 32 bits: no date
    const bool redirect = *value > 12 && !dayTaken;
    if (redirect && order.front() != u'Y' && *value < 1000) dayTaken = true;
    store(*value, redirect);
  }

  if (month > 12 && day <= 12) std::swap(day, month);
  int fullYear = year;
  if (year < 100) {
    // A short year lands in the window that ends a century after its start.
    const int threshold = today.year() - settings.twoDigitYearCenturyWindow;
    fullYear = year + threshold / 100 * 100;
    if (settings.twoDigitYearCenturyWindow > 0 && fullYear < threshold) fullYear += 100;
  }
  // Dates are years 1 to 9999, as the stored dates are.
  const QDate result(fullYear, month, day);
  if (fullYear < 1 || fullYear > 9999 || !result.isValid()) return false;
  date = result;
  return true;
}

bool ParseTimeText(const QString& text, QTime& time, const TScLocaleSettings& settings) {
  time = QTime(0, 0);
  if (text.trimmed().isEmpty()) return true;
  QString order = ExtractFormatOrder(settings.longTimeFormat, QStringLiteral("HMNSZ"));
  // Each part keeps the whole number typed (at most 32 bits, see TokenValue):
  // a part out of range is corrected below and makes the result false,
  // instead of wrapping into a valid time.
  std::int32_t hour = 0, minute = 0, second = 0, msec = 0;
  const QString work = text.toUpper();
  int marker = 0;
  qsizetype pos = 0;

  auto store = [&](std::int32_t value) {
    if (order.isEmpty()) return;  // more parts than fields: left over
    const QChar letter = order.front();
    if (letter == u'H') {
      hour = value;
    } else if (letter == u'M' || letter == u'N') {
      minute = value;
    } else if (letter == u'S') {
      second = value;
    } else {
      msec = value;
    }
    order.remove(0, 1);
  };

  for (int pass = 0; pass < 4; ++pass) {
    QString token;
    int kind = NextToken(work, pos, token);
    while (kind == -1) {
      if (marker == 0) marker = AmPmFromText(token, settings);
      kind = NextToken(work, pos, token);
    }
    if (kind != 1 || order.isEmpty()) continue;
    if (token.size() == 3) {
      const int first = order.front() == u'H' ? 1 : 2;
      store(token.left(first).toInt());
      store(token.mid(first).toInt());
    } else if (token.size() == 4) {
      store(token.left(2).toInt());
      store(token.mid(2).toInt());
    } else {
      const std::optional<std::int32_t> value = TokenValue(token);
      if (!value) return false;  // beyond 32 bits: midnight, refused
      store(*value);
    }
  }

  if (marker == 1 && hour < 12) hour += 12;
  if (marker == -1 && hour == 12) hour = 0;
  bool ok = true;
  if (hour >= 24) {
    hour %= 24;
    ok = false;
  }
  if (minute >= 60) {
    minute = 0;
    ok = false;
  }
  if (second >= 60) {
    second = 0;
    ok = false;
  }
  while (msec >= 1000) {
    msec /= 10;
    ok = false;
  }
  time = QTime(hour, minute, second, msec);
  return ok;
}

namespace {

QString QuotedLiteral(const QString& text) {
  const QChar quote = text.contains(u'\'') ? u'"' : u'\'';
  return quote + text + quote;
}

// Copies a quoted literal starting at i (the quote) to out; i moves past it.
void CopyQuoted(const QString& format, qsizetype& i, QString& out) {
  const QChar quote = format[i];
  qsizetype end = format.indexOf(quote, i + 1);
  if (end < 0) end = format.size() - 1;
  out += format.mid(i, end - i + 1);
  i = end + 1;
}

bool StartsWithAt(const QString& format, qsizetype i, const QString& word) {
  return format.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString FormatDateTimeText(const QString& format, const QDateTime& value, const TScLocaleSettings& settings) {
  const QString source = format.isEmpty() ? QStringLiteral("c") : format;
  const bool midnight = !value.time().isValid() || value.time() == QTime(0, 0);
  // First the named formats, so that their own separators are translated too.
  QString expanded;
  for (qsizetype i = 0; i < source.size();) {
    const QChar c = source[i];
    const QChar l = c.toLower();
    if (c == u'\'' || c == u'"') {
      CopyQuoted(source, i, expanded);
    } else if (l == u't') {
      const bool twice = i + 1 < source.size() && source[i + 1].toLower() == u't';
      expanded += twice ? settings.longTimeFormat : settings.shortTimeFormat;
      i += twice ? 2 : 1;
    } else if (l == u'c') {
      expanded += settings.shortDateFormat;
      if (!midnight) expanded += u' ' + settings.longTimeFormat;
      ++i;
    } else if (l == u'd') {
      qsizetype run = 0;
      while (i + run < source.size() && source[i + run].toLower() == u'd') ++run;
      expanded += run == 5 ? settings.shortDateFormat : source.mid(i, run);
      i += run;
    } else {
      expanded += c;
      ++i;
    }
  }
  // The settings' AM and PM words go in as literals, so the hours of a
  // twelve-hour format are written here too (minutes after them as "n").
  const QString lower = expanded.toLower();
  const bool twelve = lower.contains(QStringLiteral("ampm"));
  const int hour = value.time().isValid() ? value.time().hour() : 0;
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  bool afterHour = false;
  QString mask;
  for (qsizetype i = 0; i < expanded.size();) {
    const QChar c = expanded[i];
    const QChar l = c.toLower();
    if (c == u'\'' || c == u'"') {
      CopyQuoted(expanded, i, mask);
    } else if (twelve && l == u'h') {
      const bool twice = i + 1 < expanded.size() && expanded[i + 1].toLower() == u'h';
      mask +=
          QuotedLiteral(twice ? QStringLiteral("%1").arg(hour12, 2, 10, QLatin1Char('0')) : QString::number(hour12));
      i += twice ? 2 : 1;
      afterHour = true;
    } else if (twelve && l == u'm' && afterHour) {
      qsizetype run = 0;
      while (i + run < expanded.size() && expanded[i + run].toLower() == u'm') ++run;
      mask += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
      i += run;
      afterHour = false;
    } else if (twelve && (l == u'd' || l == u'm' || l == u'y' || l == u'n' || l == u's')) {
      mask += c;
      ++i;
      afterHour = false;
    } else if (StartsWithAt(expanded, i, QStringLiteral("am/pm")) || StartsWithAt(expanded, i, QStringLiteral("a/p"))) {
      const qsizetype n = StartsWithAt(expanded, i, QStringLiteral("am/pm")) ? 5 : 3;
      mask += expanded.mid(i, n);
      i += n;
    } else if (StartsWithAt(expanded, i, QStringLiteral("ampm"))) {
      const bool pm = value.time().isValid() && value.time().hour() >= 12;
      mask += QuotedLiteral(pm ? settings.timePMString : settings.timeAMString);
      i += 4;
    } else if (c == u'/') {
      mask += QuotedLiteral(QString(settings.dateSeparator));
      ++i;
    } else if (c == u':') {
      mask += QuotedLiteral(QString(settings.timeSeparator));
      ++i;
    } else {
      mask += c;
      ++i;
    }
  }
  return FormatDateTimeMask(mask, value);
}

}  // namespace vandrel
