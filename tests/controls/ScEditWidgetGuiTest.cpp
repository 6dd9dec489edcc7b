/*
 * Checks that the TScEdit widget and the state object behind State() stay in step: text, margins,
 * read-only flag, length limit and colours are set on one side and read on the other. Keys arrive
 * as Qt events and so pass through the widget's own event handling.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "controls/ScEditWidget.h"
#include "controls/ScStateColors.h"

namespace vandrel {
namespace {

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// its effect can be checked right after the call.
void EditKey(QWidget& target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(&target, &event);
}

TEST(TScEditTest, TextGoesBothWaysAndTypingFiresOnChange) {
  TScEdit edit(nullptr, "FolderEdit");
  int changes = 0;
  edit.State().OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &edit);
    ++changes;
  };
  edit.SetText("/home/vandrel");
  EXPECT_EQ(edit.text(), QStringLiteral("/home/vandrel"));
  EXPECT_EQ(changes, 1);
  edit.setText(QStringLiteral("/tmp"));  // as the line edit's own typing would
  EXPECT_EQ(edit.GetText(), "/tmp");
  EXPECT_EQ(changes, 2);
  EditKey(edit, Qt::Key_X, "x");
  EXPECT_EQ(edit.GetText(), "/tmpx");
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(edit.objectName(), QStringLiteral("FolderEdit"));
}

TEST(TScEditTest, MarginsKeepTheTextClearOfFrameAndButton) {
  TScEdit edit(nullptr, "E");
  edit.resize(120, 21);
  edit.State().SetDropButtonVisible(true);
  // The button's width comes on top of the 2 pixels kept without it; read-only hides the button
  // and leaves the 2.
  EXPECT_EQ(edit.textMargins().right(), 2 + kScScrollBarWidth);
  edit.State().SetReadOnly(true);
  EXPECT_EQ(edit.textMargins().right(), 2);
  EXPECT_TRUE(edit.isReadOnly());
  edit.State().SetMaxLength(5);
  EXPECT_EQ(edit.maxLength(), 5);
}

TEST(TScEditTest, EnterAsTabMovesTheFocus) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* first = new TScEdit(&form, "First");
  auto* second = new TScEdit(&form, "Second");
  layout->addWidget(first);
  layout->addWidget(second);
  form.show();
  // Keyboard focus needs a shown and active window, so this comes before setFocus, and the pending
  // events are processed before the key is sent.
  QApplication::setActiveWindow(&form);
  first->setFocus();
  QApplication::processEvents();
  first->State().SetTabOnEnter(true);
  int pressed = 0;
  first->State().OnKeyPress = [&](QObject*, char32_t&) { ++pressed; };
  EditKey(*first, Qt::Key_Return, "\r");
  QApplication::processEvents();
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(pressed, 0);
}

TEST(TScEditTest, ColourShowsInThePalette) {
  TScEdit edit(nullptr, "E");
  edit.State().SetColor(clBtnFace);
  EXPECT_EQ(edit.palette().color(QPalette::Base), ToQColor(clBtnFace));
  // Disabled through the widget, not through State(), yet the state has to notice. Since clBtnFace
  // was also the normal colour, a different disabled colour is set next to show that it reaches
  // the palette.
  edit.setEnabled(false);
  EXPECT_EQ(edit.State().Color(), clBtnFace);
  edit.State().SetDisabledColor(0x00FFFF);
  EXPECT_EQ(edit.palette().color(QPalette::Base), ToQColor(0x00FFFF));
}

}  // namespace
}  // namespace vandrel
