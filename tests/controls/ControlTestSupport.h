#pragma once

// Small pieces the control tests share: date settings of their own, so that
// the machine's locale and clock change nothing, a count of the beeps, and a
// window shown active.

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QLocale>
#include <QWidget>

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

// Shows the window and makes it the active one. The application turns
// active once the window system's notice is handled; a test run in a process
// of its own waits for it (at most five seconds).
inline void ShowActive(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  QDeadlineTimer deadline(5000);
  while (QGuiApplication::applicationState() != Qt::ApplicationActive && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace vandrel::test
