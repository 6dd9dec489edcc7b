#include "engine/TimeTexts.h"

#include <QLocale>

#include "engine/StringTable.h"

namespace vandrel::timetexts {

namespace {

constexpr qsizetype kVoteInfoMaxLength = 255;

// "%02d" of a value: at least two digits, a minus sign where the value has one.
QString TwoDigits(std::int64_t value) { return QString::asprintf("%02lld", static_cast<long long>(value)); }

// Fills each "%d" of a table text with the next value, in order; "%%" is a
// percent sign. Any other conversion is kept as written, so a translated text
// can never make the formatting read beyond its values.
QString FormatIntegers(const QString& format, std::initializer_list<std::int64_t> values) {
  QString out;
  auto next = values.begin();
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u'd' && next != values.end()) {
        out += QString::number(*next++);
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

std::int32_t ParseDuration(const QString& text) {
  if (text.isEmpty()) return -1;
  int groups[3] = {0, 0, 0};
  int complete = 0;  // groups ended by a colon
  int digits = 0;    // digits in the current group
  int current = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      if (++digits > 2) return -1;
      current = current * 10 + (c.unicode() - u'0');
    } else if (c == u':') {
      if (digits == 0 || complete == 2 || i == text.size() - 1) return -1;
      groups[complete++] = current;
      current = 0;
      digits = 0;
    } else {
      return -1;
    }
  }
  groups[complete] = current;
  const int count = complete + 1;
  static constexpr int kWeights[3] = {1, 60, 3600};
  std::int32_t total = 0;
  for (int k = 0; k < count; ++k) {
    const int value = groups[count - 1 - k];
    if (k < 2 && value > 59) return -1;
    total += value * kWeights[k];
  }
  return total;
}

QString FormatDuration(std::int32_t seconds) {
  const std::int32_t hours = seconds / 3600;
  const std::int32_t rest = seconds % 3600;
  return TwoDigits(hours) + u':' + TwoDigits(rest / 60) + u':' + TwoDigits(rest % 60);
}

QString FormatVoteTimeText(std::int32_t seconds) {
  return FormatIntegers(LoadStr(strVoteTimeText), {seconds / 60, seconds % 60});
}

QString FormatMinutesSeconds(std::uint32_t seconds) { return TwoDigits(seconds / 60) + u':' + TwoDigits(seconds % 60); }

std::int32_t RoundTimeToMinutes(const QTime& time) {
  if (!time.isValid()) return 0;
  int seconds = time.second();
  if (time.msec() >= 500) ++seconds;
  int minutes = time.hour() * 60 + time.minute();
  if (seconds >= 30) ++minutes;
  return minutes;
}

QString TimeText(const QTime& time) {
  // The locale's long time format may name the time zone ("t"); a time of
  // day on the console never shows it.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  format = format.trimmed();
  if (format.isEmpty()) format = QStringLiteral("HH:mm:ss");
  return QLocale::system().toString(time, format);
}

QString GetTimeText() { return TimeText(QTime::currentTime()); }

QString FormatBatteryVoltage(std::int32_t level) {
  if (level < 0) return QStringLiteral("x.xx Volt");
  const double volts = level * 5.0 / 256.0 * 1.4699997792501331;
  // Always a decimal point: the text is the same on every machine.
  return QString::asprintf("%03.1f", volts) + QStringLiteral(" Volt");
}

std::optional<QString> VoteInfoText(int stringId) {
  if (stringId == 0) return std::nullopt;
  QString text = LoadStr(stringId);
  if (text.isEmpty()) return std::nullopt;
  return text.left(kVoteInfoMaxLength);
}

}  // namespace vandrel::timetexts
