/*
 * Drives the combo box widgets with Qt events and checks the model behind State together with the
 * windows that open and close. ComboKey and ComboClick hand an event straight to one widget, while
 * the test with the form sends the mouse through the form's window, so that an open list can take
 * it. ListWindow and PreviewWindow are null while nothing is open, and the tests use that as the
 * sign of a closed list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>

#include "controls/ScComboBoxWidget.h"
#include "controls/ScFontComboBox.h"
#include "controls/ScMRUComboBox.h"
#include "controls/ScRegIniFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// Sends the press alone, without a release. sendEvent returns after the event was handled, so the
// event may live on the stack and a caller can check the result at once.
void ComboKey(QWidget& target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(&target, &event);
}

void ComboClick(QWidget& target, QPoint at) {
  // In Qt the button that caused the event and the buttons still held are separate: both name the
  // left one on the press, but on the release nothing is held any more.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
  }
}

TEST(TScComboBoxWidgetTest, TypedKeysCompleteAndTheListChoosesOnce) {
  TScComboBoxWidget combo(nullptr, "PresetCombo");
  combo.resize(120, 21);
  combo.show();
  for (const char* item : {"Apple", "Apricot", "Banana"}) combo.State().Add(item);
  int changes = 0, pressed = 0, dropped = 0;
  combo.State().OnChange = [&](QObject*) { ++changes; };
  combo.State().OnKeyPress = [&](QObject*, char32_t&) { ++pressed; };
  combo.State().OnDropDown = [&](QObject*) { ++dropped; };
  ComboKey(combo, Qt::Key_A, "a");
  ComboKey(combo, Qt::Key_P, "p");
  EXPECT_EQ(combo.State().Text(), "Apple");
  EXPECT_EQ(pressed, 2);

  ComboKey(combo, Qt::Key_F4);
  // The list is used through this pointer below, so the test has to stop here if F4 opened none.
  ASSERT_NE(combo.ListWindow(), nullptr);
  EXPECT_EQ(dropped, 1);
  EXPECT_GE(combo.ListWindow()->width(), 120);
  // Typing has already fired OnChange, so only the difference from here on belongs to the click.
  const int before = changes;
  const int rowHeight = combo.State().ItemHeight();
  // Skips one pixel at the top and two full rows, then goes half a row down into the third. With
  // rows of 16 that is 1 + 32 + 8 = 41.
  ComboClick(*combo.ListWindow(), QPoint(10, 1 + 2 * rowHeight + rowHeight / 2));  // Banana
  EXPECT_EQ(combo.ListWindow(), nullptr);
  EXPECT_EQ(combo.State().Text(), "Banana");
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(combo.Get("index").text, QStringLiteral("2"));
}

// Clicks as a person makes them, through the windows: the list, once open,
// takes the mouse.
TEST(TScComboBoxWidgetTest, AClickOpensTheListAndTheNextClickChoosesOrClosesIt) {
  QWidget form;
  form.resize(300, 200);
  TScComboBoxWidget combo(&form, "SortCombo");
  combo.setGeometry(10, 10, 120, 21);
  combo.State().SetStyle(csDropDownList);
  for (const char* item : {"Apple", "Apricot", "Banana"}) combo.State().Add(item);
  combo.State().SetItemIndex(0);
  form.show();
  // Mouse input through a window needs that window on the screen, and the window handle taken
  // below exists only once the form has been shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int changes = 0;
  combo.State().OnChange = [&](QObject*) { ++changes; };
  QWindow* window = form.windowHandle();
  const QPoint onCombo(100, 20);
  // An entry of the open list, where it lies in the form.
  const auto entry = [&](int index) {
    const int h = combo.State().ItemHeight();
    // The rows start one pixel below the control. With rows of 16, entry 2 lies at 21 + 1 + 32 + 8
    // = 62 in the control, which is 72 in the form since the control sits at y 10.
    return form.mapFromGlobal(combo.mapToGlobal(QPoint(30, combo.height() + 1 + index * h + h / 2)));
  };
  const auto click = [&](QPoint at) {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // The last argument holds the button for 150 milliseconds before it is let go, as in a real
    // click.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at, 150);
  };
  struct Case {
    const char* what;
    std::function<void()> gesture;
    bool open;
    std::string text;
  };
  // The rows form one sequence and depend on their order: each starts with the list and the text
  // that the row before it left. A click on the control therefore opens the list in one row and
  // closes it in another.
  const Case cases[] = {
      {"a click on the control", [&] { click(onCombo); }, true, "Apple"},
      {"a click on an entry", [&] { click(entry(2)); }, false, "Banana"},
      {"a click on the control again", [&] { click(onCombo); }, true, "Banana"},
      {"a click on the control while open", [&] { click(onCombo); }, false, "Banana"},
      {"a click, then a click outside",
       [&] {
         click(onCombo);
         click(QPoint(280, 180));
       },
       false, "Banana"},
      {"press, drag to an entry, release",
       [&] {
         // The press opens the list and the button stays down, so the release over entry 1 is what
         // chooses Apricot.
         QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onCombo);
         QTest::mouseMove(window, entry(1), 100);
         QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, entry(1), 150);
       },
       false, "Apricot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.gesture();
    QApplication::processEvents();
    EXPECT_EQ(combo.ListWindow() != nullptr, c.open);
    EXPECT_EQ(combo.State().Text(), c.text);
  }
  EXPECT_EQ(changes, 2) << "Banana and Apricot, each once";
}

TEST(TScComboBoxWidgetTest, ReadOnlyOpensNoListAndPaints) {
  TScComboBoxWidget combo(nullptr, "C");
  combo.resize(120, 21);
  combo.State().SetStyle(csDropDownList);
  combo.State().Add("One");
  combo.State().SetItemIndex(0);
  combo.State().SetReadOnly(true);
  // The point lies near the right end of the control.
  ComboClick(combo, QPoint(110, 10));
  EXPECT_EQ(combo.ListWindow(), nullptr);
  // grab paints a widget even if it was never shown, so this runs the drawing code without a
  // window on the screen.
  const QImage image = combo.grab().toImage();
  EXPECT_EQ(image.size(), QSize(120, 21));
}

TEST(TScComboBoxWidgetTest, FontPreviewShowsWhileTheListIsOpen) {
  TScComboWidgetOf<TScFontComboBox> fonts(nullptr, "TitleFontCombo");
  fonts.resize(150, 21);
  fonts.show();
  fonts.State().SetShowStyle(ssFontPreview);
  fonts.State().SetFontName("Liberation Sans");
  fonts.OpenList();
  ASSERT_NE(fonts.PreviewWindow(), nullptr);
  // The preview has a size of its own, which does not follow the control's width of 150.
  EXPECT_EQ(fonts.PreviewWindow()->width(), 260);
  EXPECT_EQ(fonts.PreviewWindow()->height(), 65);
  fonts.CloseList(false);
  QApplication::processEvents();
  EXPECT_EQ(fonts.PreviewWindow(), nullptr);
}

TEST(TScComboBoxWidgetTest, HistoryIsReadWhenFirstShown) {
  const auto folder = test::MakeTempFolder("mruwidget");
  TScRegIniFile ini(folder / "settings.reg");
  ini.SetPath((folder / "history.ini").string());
  // The keys are the MruID with _Count and _Item0 added, so this is a history of one entry.
  ini.WriteInteger("Search", "Find_Count", 1);
  ini.WriteString("Search", "Find_Item0", "Alpha");
  TScComboWidgetOf<TScMRUComboBox> history(nullptr, "FindCombo");
  history.State().SetMruRegIniFile(&ini);
  history.State().MruSection = "Search";
  history.State().MruID = "Find";
  // Setting the file, the section and the ID reads nothing yet; the entry arrives with show.
  EXPECT_EQ(history.State().Count(), 0);
  history.show();
  EXPECT_EQ(history.State().Count(), 1);
  history.hide();
  history.show();  // read once only
  EXPECT_EQ(history.State().Count(), 1);
  // The widget was lent a pointer to ini, and it is taken back here before either object goes
  // away.
  history.State().SetMruRegIniFile(nullptr);
}

}  // namespace
}  // namespace vandrel
