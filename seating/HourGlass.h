#pragma once

// HourGlass: the wait cursor for a scope, restored on every way out of it
// (an early return or an exception included). Nothing without a GUI
// application (the commands also run in tests and tools without one).

#include <QCursor>
#include <QGuiApplication>

namespace vandrel {

class HourGlass {
 public:
  HourGlass() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~HourGlass() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;

 private:
  bool shown_;
};

}  // namespace vandrel
