/*
 * Exercises the calculator in two ways. Through its widget, Qt mouse events aimed at the places
 * KeyRect gives and key events with their text check the size, the input and the number shown.
 * Painted alone at a fixed size into a record list or an image, it is checked for captions,
 * borders and clipping. Both set the separators first, since the expected texts depend on them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ScCalculatorWidget.h"
#include "controls/ScColors.h"
#include "tests/support/canvas/CanvasImages.h"
#include "tests/support/canvas/RecordedTexts.h"

namespace vandrel {
namespace {

void CalcMouse(QWidget& target, QEvent::Type type, QPoint at) {
  // Qt reports the buttons still down after the event, so a release carries none, while a press or
  // a double click carries the left one.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

QPoint CentreOfKey(const TScCalculator& calc, int index) {
  const Rect r = calc.KeyRect(index);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct ShownCalculator {
  TScCalculatorWidget widget{nullptr, "Calculator"};
  ShownCalculator() {
    widget.State().SetSeparators(NumberFormat{u'.', u','});
    widget.show();
  }
  TScCalculator& State() { return widget.State(); }
};

TEST(TScCalculatorWidgetTest, TakesItsNaturalSizeFromTheFont) {
  ShownCalculator c;
  const Size zero = c.State().CharSize();
  EXPECT_GT(zero.cy, 5);
  // Both sides follow the character height alone: a height of 13 gives 5 * 13 + 84 = 149, the size
  // the painting tests set by hand.
  EXPECT_EQ(c.widget.size(), QSize(5 * zero.cy + 84, 5 * zero.cy + 84));
  Font big = c.State().GetFont();
  big.height = -20;
  c.State().SetFont(big);
  EXPECT_GT(c.State().CharSize().cy, zero.cy);
  EXPECT_EQ(c.widget.width(), 5 * c.State().CharSize().cy + 84);
  // The minimum has to grow with the font too, or a layout could squeeze the keys below their
  // natural size.
  EXPECT_EQ(c.widget.minimumSize(), c.widget.size());
}

TEST(TScCalculatorWidgetTest, DoubleClickedKeysCountTwice) {
  ShownCalculator c;
  const QPoint one = CentreOfKey(c.State(), 1);
  int clicks = 0;
  c.widget.OnClick = [&](QObject*) { ++clicks; };
  CalcMouse(c.widget, QEvent::MouseButtonPress, one);
  CalcMouse(c.widget, QEvent::MouseButtonRelease, one);
  // Qt delivers the second press of a quick pair as a double click, not as a press. If the widget
  // ignored it, the display would stay at "1." with one click counted.
  CalcMouse(c.widget, QEvent::MouseButtonDblClick, one);
  CalcMouse(c.widget, QEvent::MouseButtonRelease, one);
  EXPECT_EQ(c.State().DisplayText(), "11.");
  EXPECT_EQ(clicks, 2);
  // The press shows the key down while the mouse stays over it.
  CalcMouse(c.widget, QEvent::MouseButtonPress, CentreOfKey(c.State(), kCalcKeyAdd));
  EXPECT_EQ(c.State().PressedArea(), kCalcKeyAdd);
  CalcMouse(c.widget, QEvent::MouseButtonRelease, CentreOfKey(c.State(), kCalcKeyAdd));
  // The add key is already entered, so these two finish 11 + 2.
  for (int key : {2, kCalcKeyEquals}) {
    CalcMouse(c.widget, QEvent::MouseButtonPress, CentreOfKey(c.State(), key));
    CalcMouse(c.widget, QEvent::MouseButtonRelease, CentreOfKey(c.State(), key));
  }
  EXPECT_EQ(c.State().DisplayText(), "13.");
  EXPECT_EQ(c.widget.Get(QString()).text, QStringLiteral("13."));
}

TEST(TScCalculatorWidgetTest, KeysArriveByTheirTypedCharacter) {
  ShownCalculator c;
  auto key = [&](int code, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QApplication::sendEvent(&c.widget, &press);
  };
  // The keys spell 6 * 7 + 8, which is 50. Shift+8 and Shift+= carry the codes of 8 and =, so
  // going by the code instead of the text would enter a digit and an equals.
  key(Qt::Key_6, Qt::NoModifier, "6");
  key(Qt::Key_8, Qt::ShiftModifier, "*");  // Shift+8
  key(Qt::Key_7, Qt::KeypadModifier, "7");
  key(Qt::Key_Equal, Qt::ShiftModifier, "+");  // Shift+=
  key(Qt::Key_8, Qt::NoModifier, "8");
  key(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(c.State().DisplayText(), "50.");
}

// Every key's caption, the display's text right-aligned, no caption on the
// set key (it carries a glyph).
TEST(TScCalculatorWidgetTest, PaintsTheKeysAndTheDisplay) {
  TScCalculator calc;
  calc.SetSeparators(NumberFormat{u'.', u','});
  calc.SetSize(149, 149);
  calc.SetIsPopup(true);
  calc.SetResult(12.5L);
  const auto texts = test::TextRecords(test::Record(149, 149, [&](Canvas& canvas) { calc.Paint(canvas); }));
  std::vector<std::string> shown;
  for (const auto& t : texts) shown.push_back(t.text);

  for (const char* caption : {"0", "1", "5", "9", ".", "+", "-", "*", "\xC3\xB7", "C", "=", "12.5"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), caption), shown.end()) << caption;
  EXPECT_EQ(shown.size(), 18u);  // 17 captions and the display

  const Rect display = calc.KeyRect(kCalcDisplay);
  calc.CalculatorColors().SetDisplay(0x00FFFF);
  const QImage image = test::DrawDirect(149, 149, [&](Canvas& canvas) { calc.Paint(canvas); });
  // The display's leftmost column is its border and the next one its background; 5 pixels down
  // keeps the sample clear of the top border.
  EXPECT_EQ(test::PixelAt(image, display.left, display.top + 5), ColorToRGB(calc.FlatColor()));
  EXPECT_EQ(test::PixelAt(image, display.left + 1, display.top + 5), Color{0x00FFFF});
  // The focus adds a lighter second border inside the first.
  calc.Enter();
  const QImage focused = test::DrawDirect(149, 149, [&](Canvas& canvas) { calc.Paint(canvas); });
  // The same pixel showed the display's own colour before the focus came.
  EXPECT_EQ(test::PixelAt(focused, display.left + 1, display.top + 5), ColorToRGB(LightenColor(calc.FlatColor(), 40)));
}

// A number wider than the display is cut at the left: the display's frame
// and everything left of it stay as they are.
TEST(TScCalculatorWidgetTest, ALongNumberIsClippedAtTheLeft) {
  TScCalculator calc;
  calc.SetSeparators(NumberFormat{u'.', u','});
  calc.SetSize(149, 149);
  calc.SetIsPopup(true);
  calc.CalculatorColors().SetDisplayFont(0x0000FF);
  const Rect display = calc.KeyRect(kCalcDisplay);
  // Counts the pixels near the font's red in the columns from "from" up to, but not including,
  // "to". The limits let in smoothed edges of the digits, while white fails on its green.
  auto redInColumns = [&](int from, int to) {
    const QImage image = test::DrawDirect(149, 149, [&](Canvas& canvas) { calc.Paint(canvas); });
    int red = 0;
    for (int x = from; x < to; ++x)
      for (int y = display.top; y < display.bottom; ++y)
        if (const Color c = test::PixelAt(image, x, y); (c & 0xFF) > 0xA0 && (c >> 8 & 0xFF) < 0x60) ++red;
    return red;
  };
  calc.SetResult(-1.23456789012345E-300L);

  // The range ends with the border column, so text drawn over the border or anything left of it
  // would be counted.
  EXPECT_EQ(redInColumns(0, display.left + 1), 0);
  EXPECT_GT(redInColumns(display.left + 1, display.left + 12), 0) << "the text runs into the left edge";
  // A short number stays at the right and leaves these columns empty, which shows that the red
  // found before was the long number's text.
  calc.SetResult(5);
  EXPECT_EQ(redInColumns(0, display.left + 40), 0);
}

}  // namespace
}  // namespace vandrel
