#pragma once

#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>

// The main window's text and time helpers: the one duration parser and the
// time, voltage and vote-status texts that the windows and reports share.
// The main window's methods of the same names call these.
namespace vandrel::timetexts {

// "s", "m:s" or "h:m:s", one or two digits per group, minutes and seconds at
// most 59, to seconds; -1 for anything else.
std::int32_t ParseDuration(const QString& text);

// "hh:mm:ss", each at least two digits (hours may take more).
QString FormatDuration(std::int32_t seconds);

// String 170 ("%d Min %d Sec") with seconds / 60 and seconds mod 60.
QString FormatVoteTimeText(std::int32_t seconds);

// "mm:ss", each at least two digits (minutes may take more).
QString FormatMinutesSeconds(std::uint32_t seconds);

// Minutes since midnight of a time of day, rounded: 500 ms or more count as a
// further second, 30 s or more as a further minute.
std::int32_t RoundTimeToMinutes(const QTime& time);

// A time of day in the user's long time format, without a time zone.
QString TimeText(const QTime& time);
// The present local time of day as TimeText writes it.
QString GetTimeText();

// "x.xx Volt" for a negative level; otherwise the level scaled to volts with
// one decimal.
QString FormatBatteryVoltage(std::int32_t level);

// The vote-status line for a string id: its text (at most 255 characters),
// or nullopt (the line is emptied) for id 0 or an id the table lacks.
std::optional<QString> VoteInfoText(int stringId);

}  // namespace vandrel::timetexts
