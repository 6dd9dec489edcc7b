#pragma once

// The program's stored colours as Qt's, and back.

#include <QColor>

#include "platform/canvas/SystemColors.h"

namespace vandrel {

// A stored colour as Qt's; a system colour is resolved to its fixed value.
inline QColor ToQColor(Color color) {
  const Color c = ColorToRGB(color);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Qt's colour as the program stores it (0x00BBGGRR); the alpha is dropped.
inline Color FromQColor(const QColor& color) { return MakeRGB(color.red(), color.green(), color.blue()); }

}  // namespace vandrel
