#include "platform/forms/Menus.h"

namespace vandrel {

MenuItem::MenuItem(QObject* parent, const QString& name, const QString& caption) : QAction(parent) {
  setObjectName(name);
  SetCaption(caption);
  // The check mark is the handlers' to set: the toggle Qt makes on a
  // checkable item is taken back before OnClick runs, so a handler that
  // toggles the mark toggles it once.
  QObject::connect(this, &QAction::triggered, this, [this](bool checked) {
    if (isCheckable()) setChecked(!checked);
    Fire(OnClick, this);
  });
}

void MenuItem::SetCaption(const QString& caption) {
  // "-" makes the item a separator line; the style would draw a separator's
  // text as a heading, so the line carries none.
  const bool separator = caption == QLatin1String("-");
  setSeparator(separator);
  setText(separator ? QString() : caption);
}

void MenuItem::SetChecked(bool on) {
  setCheckable(true);
  setChecked(on);
}

MenuItem* MenuItem::Add(const QString& name, const QString& caption) {
  if (!subMenu_) {
    subMenu_ = new QMenu(qobject_cast<QWidget*>(parent()));
    subMenu_->setObjectName(objectName() + QStringLiteral("Menu"));
    setMenu(subMenu_);
  }
  auto* item = new MenuItem(subMenu_, name, caption);
  subMenu_->addAction(item);
  return item;
}

MainMenu::MainMenu(QWidget* parent, const QString& name) : QMenuBar(parent) {
  setObjectName(name);
  setNativeMenuBar(false);
}

MenuItem* MainMenu::Add(const QString& name, const QString& caption) {
  auto* item = new MenuItem(this, name, caption);
  addAction(item);
  return item;
}

PopupMenu::PopupMenu(QWidget* parent, const QString& name) : QMenu(parent) {
  setObjectName(name);
  QObject::connect(this, &QMenu::aboutToShow, this, [this] { Fire(OnPopup, this); });
}

MenuItem* PopupMenu::Add(const QString& name, const QString& caption) {
  auto* item = new MenuItem(this, name, caption);
  addAction(item);
  return item;
}

void PopupMenu::Popup(const QPoint& screenPosition) { popup(screenPosition); }

}  // namespace vandrel
