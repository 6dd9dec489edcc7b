#pragma once

// Small pieces the control tests share: date settings of their own, so that
// the machine's locale and clock change nothing, and a count of the beeps.

#include <QDate>
#include <QLocale>

#include "controls/ScDateParse.h"
#include "controls/ScStateColors.h"

namespace vandrel::test {

// English names, d/M/yyyy dates, h:nn:ss times, the week starting on
// firstDayOfWeek (0: Monday), today the 10th of April 2024.
inline TScLocaleSettings PinnedLocaleSettings(int firstDayOfWeek = 0) {
  TScLocaleSettings settings = TScLocaleSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
  settings.shortDateFormat = QStringLiteral("d/M/yyyy");
  settings.longTimeFormat = QStringLiteral("h:nn:ss");
  settings.firstDayOfWeek = firstDayOfWeek;
  settings.today = [] { return QDate(2024, 4, 10); };
  return settings;
}

// Counts the controls' beeps while it lives.
struct BeepCounter {
  int count = 0;
  BeepCounter() {
    SetScBeepForTesting([this] { ++count; });
  }
  ~BeepCounter() { SetScBeepForTesting({}); }
  BeepCounter(const BeepCounter&) = delete;
  BeepCounter& operator=(const BeepCounter&) = delete;
};

}  // namespace vandrel::test
