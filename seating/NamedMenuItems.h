#pragma once

// Menu items and sub-menus carrying the names the automation seam finds them
// by, with their texts from the string table.

#include <QAction>
#include <QMenu>
#include <QString>

#include "engine/StringTable.h"

namespace vandrel {

inline QAction* NamedMenuItem(QMenu* menu, const char* name, int stringId) {
  QAction* action = menu->addAction(LoadStr(stringId));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

inline QMenu* NamedSubMenu(QWidget* parent, const char* name, int stringId) {
  auto* menu = new QMenu(LoadStr(stringId), parent);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

}  // namespace vandrel
