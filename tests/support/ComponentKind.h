#pragma once

// The kind check of a window's component tables: a case names a component
// by its object name and the class its object must be.

#include <QObject>

namespace vandrel::test {

template <class W>
bool IsKind(QObject* object) {
  return dynamic_cast<W*>(object) != nullptr;
}

}  // namespace vandrel::test
