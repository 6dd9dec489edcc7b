#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

#include "console/OurMessageBox.h"

namespace vandrel::test {

// The result a box gives when nothing the test did closed it.
constexpr int kStillOpen = 99;

// The box that is up now (the innermost of nested boxes); null when none is.
inline TMessageBoxForm* ShownBox() { return dynamic_cast<TMessageBoxForm*>(QApplication::activeModalWidget()); }

// Ends the innermost open box with kStillOpen, even one that no longer
// knows it is modal.
inline void EndShownBox(TMessageBoxForm& fallback) {
  TMessageBoxForm* shown = ShownBox();
  if (!shown) shown = &fallback;
  if (!shown->isVisible()) return;
  shown->SetModalResult(kStillOpen);
  if (shown->isVisible()) shown->done(kStillOpen);
}

// Shows the box for real (modally, offscreen) and runs `drive` once it is up;
// a watchdog ends the box with kStillOpen after two seconds (the boxes opened
// above it first), so no test hangs.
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
    EndShownBox(box);
    if (box.isVisible()) watchdog.start(100);
  });
  start.start(0);
  watchdog.start(2000);
  return box.ShowMessageBox(text, icon, set, defaultButton, MessageBoxCaption);
}

// Runs `drive` on the next box that comes up above `below` (a box asked
// while `below` is up), once it is the active window; does nothing if none
// comes up within a second.
inline void DriveNextBox(const TMessageBoxForm* below, std::function<void(TMessageBoxForm&)> drive,
                         int triesLeft = 100) {
  QTimer::singleShot(10, [below, drive = std::move(drive), triesLeft]() mutable {
    TMessageBoxForm* shown = ShownBox();
    const bool up = shown && shown != below && shown->isVisible();
    if (up && (shown->isActiveWindow() || triesLeft < 50)) {
      drive(*shown);
      return;
    }
    if (triesLeft > 0) DriveNextBox(below, std::move(drive), triesLeft - 1);
  });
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
