#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

#include "console/OurMessageBox.h"

namespace vandrel::test {

// The result a box gives when nothing the test did closed it.
constexpr int kStillOpen = 99;

// Shows the box for real (modally, offscreen) and runs `drive` once it is up;
// a watchdog ends the box with kStillOpen after two seconds, so no test hangs.
inline int DriveBox(TMessageBoxForm& box, const QString& text, int icon, int set, int defaultButton,
                    const std::function<void(TMessageBoxForm&)>& drive) {
  dialogseam::ScopedAnswerer show([](const dialogseam::BoxQuestion&) { return dialogseam::kShowBox; });
  QTimer start, watchdog;
  start.setSingleShot(true);
  watchdog.setSingleShot(true);
  // Drives the box once it is the active window (or after half a second without).
  int waited = 0;
  QObject::connect(&start, &QTimer::timeout, [&] {
    if (!box.isActiveWindow() && waited++ < 50) {
      start.start(10);
      return;
    }
    drive(box);
  });
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (box.InModal()) box.SetModalResult(kStillOpen);
  });
  start.start(0);
  watchdog.start(2000);
  return box.ShowMessageBox(text, icon, set, defaultButton, MessageBoxCaption);
}

inline void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

// The widget a key press goes to: the focus widget, else the active window.
inline QWidget* KeyTarget(TMessageBoxForm& box) {
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return &box;
}

}  // namespace vandrel::test
