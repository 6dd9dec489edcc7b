#pragma once

// HourGlass: the wait cursor for a scope, restored on every way out of it
// (an early return or an exception included).

#include <QApplication>
#include <QCursor>

namespace vandrel {

class HourGlass {
 public:
  HourGlass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~HourGlass() { QApplication::restoreOverrideCursor(); }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

}  // namespace vandrel
