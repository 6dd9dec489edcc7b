#pragma once

// The battery tab's rules below its window: a unit's status byte as a
// percentage, icon and colour, the cell texts of the level, the report's
// age and the speaking time, the report's log line, and the report times as
// the SeatInformation table stores them (days since 30 December 1899, the
// fraction the time of day).

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "platform/canvas/SystemColors.h"

namespace vandrel {

// The icons of the level column (indexes of the tab's image list).
constexpr int kBatteryIconGood = 0, kBatteryIconMedium = 2, kBatteryIconLow = 4;

struct BatteryLevelReading {
  int Percent = 0;  // 0 to 100, in steps of 5
  int Icon = kBatteryIconLow;
  bool Warning = true;
  bool operator==(const BatteryLevelReading&) const = default;
};

// A status byte as a reading: above 214 full, below 184 empty, in between 5 %
// per step of the unit's discharge table.
BatteryLevelReading BatteryLevelToPercent(std::uint8_t level);

// The text colour of a reading: red with a warning, else olive below 50 %
// and green from 50 % (0x00BBGGRR).
Color BatteryLevelColor(const BatteryLevelReading& reading);

// What the grid shows before any report since the last reset.
QString NoBatteryReportText();
// The level cell: "- - - -" for level 0, else the percentage and "%".
QString BatteryLevelCellText(std::int32_t level);
// The time cell: "- - - -" for no report (0), else the whole hours and
// minutes from the report to now, "%02d:%02d" (hours may exceed 24). A
// report stamped after now (the clock was set back) counts as just made.
QString BatteryReportAgeText(double reportDays, const QDateTime& now);
// The speaking-time cell: seconds as "%02d:%02d:%02d".
QString SpeakingTimeCellText(std::int32_t seconds);

// A local date and time as stored in BatteryLevelUpdateTime, and back.
double DateTimeToDays(const QDateTime& time);
QDateTime DaysToDateTime(double days);

// Below this status byte a report warns (and the battery tab blinks).
constexpr int kBatteryWarningLevel = 187;
// The event log's line of a battery report.
QString BatteryReportLogText(const QString& firstName, const QString& lastName, std::int32_t seatNumber,
                             std::int32_t unit, std::int32_t level);

}  // namespace vandrel
