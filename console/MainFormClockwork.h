#pragma once

// The main window's clockwork without the window: the countdowns of its
// 100 ms timer, the conference clock's text, the conference's length in
// minutes, the battery tab's blink and the remaining-time text of the
// audience display's footer. The window keeps the counters; these rules
// step them.

#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

namespace vandrel::clockwork {

// One tick of a countdown: one less while above 0; true when it has just
// reached 0 (a countdown at 0 or below stays and gives false).
bool CountDown(int& ticks);

// The conference clock: "hh:mm" of the time elapsed, hours counted on past
// 24 (26 hours read "26:"), both truncated; a clock set back reads "00:00".
QString ConferenceClockText(std::int64_t elapsedMs);

// The conference's length in whole minutes from its start and stop times of
// day, each rounded to the minute (30 s or more count as a whole minute); a
// stop before the start is on the next day.
std::int32_t ConferenceLengthMinutes(const QTime& start, const QTime& stop);

// The stop's full date and time: its time of day on the start's date, or the
// next day's when the conference ran past midnight; invalid without a start
// or a stop.
QDateTime StopStamp(const QDateTime& start, const QTime& stop);

// The remaining-time text of one speaker on the audience display by footer
// mode: 0 empty; 1 the speaking time left; 2 the group's time left; 3 the
// speaking time left with the group's in brackets. A time is hh:mm:ss, or
// "--:--:--" for a negative one (no limit).
QString SpeakingTimeText(int footerMode, std::int32_t speakingSecondsLeft, std::int32_t groupSecondsLeft);

// The battery tab's image while it blinks: the warning image and the normal
// one alternate once a second and the blink ends on the normal one.
struct BatteryTabBlink {
  static constexpr int kNormalImage = 24;
  static constexpr int kWarningImage = 26;

  // The window's counters: ticks to the next change (-1 when not blinking)
  // and whether the blink ends at its next change.
  int& ticks;
  bool& stopping;
  int ticksPerSecond;

  // On: a blink starts (one under way goes on and no longer ends). Off: a
  // blink under way ends at its next change.
  void Set(bool on);
  // One timer tick with the tab's image now: the image it shows from now on,
  // or -1 when it stays.
  int Step(int image);
};

}  // namespace vandrel::clockwork
