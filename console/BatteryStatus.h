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

// Whether a level is low: the grid shows it red, the tab blinks and the
// event log warns, all by this one rule.
bool BatteryLevelLow(std::int32_t level);

// What the grid shows before any report since the last reset.
QString NoBatteryReportText();
// Whether a row holds a report: its time is set (a reset clears it). The
// level alone cannot tell, since an empty battery reports 0.
bool BatteryReported(double reportDays);
// The level cell: "- - - -" for a row without a report, else the percentage
// and "%" (a reported 0 too).
QString BatteryLevelCellText(std::int32_t level, bool reported);
// The time cell: "- - - -" for no report (0), else the whole hours and
// minutes from the report to now, "%02d:%02d" (hours may exceed 24). A
// report stamped after now (the clock was set back) counts as just made.
QString BatteryReportAgeText(double reportDays, const QDateTime& now);
// The speaking-time cell: seconds as "%02d:%02d:%02d".
QString SpeakingTimeCellText(std::int32_t seconds);

// A local date and time as stored in BatteryLevelUpdateTime, and back.
double DateTimeToDays(const QDateTime& time);
QDateTime DaysToDateTime(double days);

// The event log's line of a battery report: WARNING for a low level.
QString BatteryReportLogText(const QString& firstName, const QString& lastName, std::int32_t seatNumber,
                             std::int32_t unit, std::int32_t level);

}  // namespace vandrel
