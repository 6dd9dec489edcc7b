/*
 * Small makers that spare forms the same few set-up lines for each control. A maker creates its
 * control under the given parent, names it, sets its caption where it takes one, places it in the
 * parent's coordinates and returns the raw pointer, keeping nothing itself.
 */
#include "platform/forms/FormKit.h"

namespace vandrel::formkit {

Label* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int wrap) {
  auto* label = new Label(parent, name);
  label->SetWrapWidth(wrap);
  label->SetCaption(caption);
  label->move(x, y);
  return label;
}

Button* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h) {
  auto* button = new Button(parent, name);
  button->SetCaption(caption);
  button->setGeometry(x, y, w, h);
  return button;
}

QGroupBox* MakeGroup(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h) {
  auto* box = new QGroupBox(caption, parent);
  // QGroupBox is Qt's own class with no name parameter, so the name is set separately here.
  box->setObjectName(name);
  box->setGeometry(x, y, w, h);
  return box;
}

Edit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w) {
  auto* edit = new Edit(parent, name);
  // Edits share a fixed height of 21; the caller chooses only place and width.
  edit->setGeometry(x, y, w, 21);
  return edit;
}

CheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w) {
  auto* box = new CheckBox(parent, name);
  box->SetCaption(caption);
  box->setGeometry(x, y, w, 17);
  return box;
}

ListBox* MakeList(QWidget* parent, const QString& name, int x, int y, int w, int h) {
  auto* list = new ListBox(parent, name);
  list->setGeometry(x, y, w, h);
  return list;
}

int MessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton) {
  DialogService& dialogs = Dialogs();
  return dialogs.ShowMessageBox(text, iconKind, buttonSet, defaultButton, dialogs.MessageBoxCaption());
}

}  // namespace vandrel::formkit
