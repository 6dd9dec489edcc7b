#pragma once

// Menus: MainMenu, PopupMenu and their MenuItem.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "platform/forms/Events.h"

namespace vandrel {

// One command of a menu. A caption "-" makes a separator. Items with
// sub-items open a sub-menu; the others raise OnClick.
class MenuItem : public QAction {
 public:
  MenuItem(QObject* parent, const QString& name, const QString& caption = QString());

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  bool Checked() const { return isChecked(); }
  // Setting the check mark makes the item checkable.
  void SetChecked(bool on);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool on) { setEnabled(on); }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool on) { setVisible(on); }
  void SetShortCut(const QKeySequence& keys) { setShortcut(keys); }

  // Adds a sub-item (this item then opens a sub-menu).
  MenuItem* Add(const QString& name, const QString& caption);
  QMenu* SubMenu() const { return subMenu_; }

  NotifyEvent OnClick;

 private:
  QMenu* subMenu_ = nullptr;
};

// The menu bar of a window: top-level items, each with its sub-items.
class MainMenu : public QMenuBar {
 public:
  MainMenu(QWidget* parent, const QString& name);
  // Adds a top-level item; its sub-items open below it.
  MenuItem* Add(const QString& name, const QString& caption);
};

// A context menu. OnPopup is raised before it opens.
class PopupMenu : public QMenu {
 public:
  PopupMenu(QWidget* parent, const QString& name);
  MenuItem* Add(const QString& name, const QString& caption);
  // Opens the menu at a screen position; returns at once.
  void Popup(const QPoint& screenPosition);

  NotifyEvent OnPopup;
};

}  // namespace vandrel
