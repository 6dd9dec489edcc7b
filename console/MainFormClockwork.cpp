/*
 * Turns counters and times of day into the values and texts the main window shows. Nothing is
 * stored here: ticks and stopping are references to counters the caller owns and must keep alive.
 * Set loads or ends a blink, and Step then counts it down through CountDown.
 */
#include "console/MainFormClockwork.h"

#include "engine/TimeTexts.h"

namespace vandrel::clockwork {

bool CountDown(int& ticks) {
  if (ticks <= 0) return false;
  return --ticks == 0;
}

QString ConferenceClockText(std::int64_t elapsedMs) {
  if (elapsedMs < 0) elapsedMs = 0;
  const std::int64_t minutes = elapsedMs / 60000;
  return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
}

QDateTime StopStamp(const QDateTime& start, const QTime& stop) {
  if (!start.isValid() || !stop.isValid()) return QDateTime();
  QDateTime stamp(start.date(), stop);
  // A start at 23:30 with a stop at 00:15 lands on the next day; equal times stay on the same
  // date.
  if (stamp < start) stamp = stamp.addDays(1);
  return stamp;
}

std::int32_t ConferenceLengthMinutes(const QTime& start, const QTime& stop) {
  const std::int32_t from = timetexts::RoundTimeToMinutes(start);
  std::int32_t to = timetexts::RoundTimeToMinutes(stop);
  // 23:50 to 00:10 is 1430 to 10, raised to 1450, so 20 minutes.
  if (to < from) to += 24 * 60;
  return to - from;
}

namespace {
QString TimeLeft(std::int32_t seconds) {
  return seconds < 0 ? QStringLiteral("--:--:--") : timetexts::FormatDuration(seconds);
}
}  // namespace

QString SpeakingTimeText(int footerMode, std::int32_t speakingSecondsLeft, std::int32_t groupSecondsLeft) {
  switch (footerMode) {
    case 1: return TimeLeft(speakingSecondsLeft);
    case 2: return TimeLeft(groupSecondsLeft);
    case 3: return TimeLeft(speakingSecondsLeft) + QStringLiteral(" (") + TimeLeft(groupSecondsLeft) + QLatin1Char(')');
    default: return {};
  }
}

void BatteryTabBlink::Set(bool on) {
  if (on) {
    stopping = false;
    // Only an idle counter is loaded, so a repeated call does not delay the next change.
    if (ticks == -1) ticks = ticksPerSecond;
  } else if (ticks >= 0 && !stopping) {
    stopping = true;
  }
}

int BatteryTabBlink::Step(int image) {
  if (!CountDown(ticks)) return -1;
  // A stopping blink takes the normal image whichever one shows now.
  const int next = image == kWarningImage || stopping ? kNormalImage : kWarningImage;
  if (stopping) {
    ticks = -1;
    stopping = false;
  } else {
    ticks = ticksPerSecond;
  }
  return next;
}

}  // namespace vandrel::clockwork
