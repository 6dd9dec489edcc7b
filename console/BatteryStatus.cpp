#include "console/BatteryStatus.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/TimeTexts.h"

namespace vandrel {

namespace {

// The status byte at each 5 % of a unit's discharge, ascending.
constexpr std::array<std::uint8_t, 20> kLevelTable = {184, 188, 191, 194, 196, 198, 199, 201, 202, 203,
                                                      205, 207, 208, 210, 211, 212, 212, 213, 213, 214};

constexpr Color kRed = 0x0000FF, kOlive = 0x008080, kGreen = 0x008000;

const QDate kDayZero(1899, 12, 30);

}  // namespace

BatteryLevelReading BatteryLevelToPercent(std::uint8_t level) {
  if (level > kLevelTable.back()) return {100, kBatteryIconGood, false};
  if (level < kLevelTable.front()) return {0, kBatteryIconLow, true};
  const int i = static_cast<int>(std::lower_bound(kLevelTable.begin(), kLevelTable.end(), level) - kLevelTable.begin());
  if (i <= 5) return {5 * i, kBatteryIconLow, true};
  if (i <= 9) return {5 * i, kBatteryIconMedium, false};
  return {5 * i, kBatteryIconGood, false};
}

Color BatteryLevelColor(const BatteryLevelReading& reading) {
  if (reading.Warning) return kRed;
  return reading.Percent < 50 ? kOlive : kGreen;
}

bool BatteryLevelLow(std::int32_t level) {
  return BatteryLevelToPercent(static_cast<std::uint8_t>(std::clamp(level, 0, 255))).Warning;
}

QString NoBatteryReportText() { return QStringLiteral("- - - -"); }

bool BatteryReported(double reportDays) { return reportDays != 0.0 && std::isfinite(reportDays); }

QString BatteryLevelCellText(std::int32_t level, bool reported) {
  if (!reported) return NoBatteryReportText();
  return QString::number(BatteryLevelToPercent(static_cast<std::uint8_t>(std::clamp(level, 0, 255))).Percent) +
         QLatin1Char('%');
}

QString BatteryReportAgeText(double reportDays, const QDateTime& now) {
  if (!BatteryReported(reportDays)) return NoBatteryReportText();
  // Whole seconds first: a stamp read back from its day fraction may lie a
  // hair below the second it was taken at.
  const double seconds = std::round((DateTimeToDays(now) - reportDays) * 86400.0);
  const double minutes = std::max(0.0, std::floor(seconds / 60.0));
  // Far beyond any meeting: shown as the largest the two fields hold.
  const long long total = static_cast<long long>(std::min(minutes, 99999999.0));
  return QString::asprintf("%02lld:%02lld", total / 60, total % 60);
}

QString SpeakingTimeCellText(std::int32_t seconds) {
  const std::int32_t s = std::max(seconds, 0);
  return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

double DateTimeToDays(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  const qint64 days = kDayZero.daysTo(local.date());
  const qint64 ms = local.time().msecsSinceStartOfDay();
  return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

QDateTime DaysToDateTime(double days) {
  double whole = std::floor(days);
  qint64 ms = std::llround((days - whole) * 86400000.0);
  if (ms >= 86400000) {
    whole += 1;
    ms = 0;
  }
  // The stored value is a wall-clock time: the day and the time of day are
  // taken apart, so a daylight-saving change between does not shift it.
  return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString BatteryReportLogText(const QString& firstName, const QString& lastName, std::int32_t seatNumber,
                             std::int32_t unit, std::int32_t level) {
  QString text = firstName;
  if (!firstName.isEmpty()) text += QLatin1Char(' ');
  text += lastName + QStringLiteral(" seat number ") + QString::number(seatNumber) + QStringLiteral(" ID number ") +
          QString::number(unit) + QStringLiteral(" contact with ");
  text += BatteryLevelLow(level) ? QStringLiteral("battery level WARNING at ") : QStringLiteral("battery level OK at ");
  return text + timetexts::FormatBatteryVoltage(level);
}

}  // namespace vandrel
