// Menu items as the windows make them.

#include "platform/forms/Menus.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>
#include <memory>
#include <optional>

namespace vandrel {
namespace {

// A "-" item is a separator line: the style draws a separator's text as a
// heading, so a line that kept the "-" showed it as an item of its own.
TEST(MenuItem, ADashMakesASeparatorLineWithoutText) {
  MainMenu bar(nullptr, QStringLiteral("MainMenu1"));
  MenuItem* file = bar.Add(QStringLiteral("FileMenu"), QStringLiteral("&File"));
  MenuItem* line = file->Add(QStringLiteral("FileSeparatorMenu"), QStringLiteral("-"));
  MenuItem* exit = file->Add(QStringLiteral("ExitMenu"), QStringLiteral("E&xit"));
  EXPECT_TRUE(line->isSeparator());
  EXPECT_TRUE(line->text().isEmpty());
  EXPECT_FALSE(exit->isSeparator());
  EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
  // A caption set later turns a separator into an item and back.
  line->SetCaption(QStringLiteral("&Print"));
  EXPECT_FALSE(line->isSeparator());
  EXPECT_EQ(line->text(), QStringLiteral("&Print"));
  line->SetCaption(QStringLiteral("-"));
  EXPECT_TRUE(line->isSeparator());
  EXPECT_TRUE(line->text().isEmpty());
}

// The line under an item's letter: the longest run of pixels in a row that
// the menu inks only when it draws the letters' lines (a glyph moved by the
// split text leaves runs of a pixel or two).
struct LetterLine {
  int left = 0, width = 0;
};

class HiddenLetterLines : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    return hint == SH_UnderlineShortcut ? 0 : QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

LetterLine LineUnder(const QImage& drawn, const QImage& withoutLines, const QRect& item) {
  LetterLine longest;
  for (int y = item.top(); y <= item.bottom(); ++y)
    for (int x = item.left(), run = 0; x <= item.right(); ++x) {
      run = qGray(drawn.pixel(x, y)) + 24 < qGray(withoutLines.pixel(x, y)) ? run + 1 : 0;
      if (run > longest.width) longest = {x - run + 1, run};
    }
  return longest;
}

// Each item shows the letter its caption marks with "&" underlined, in the
// program's style, whether it is checkable, disabled, or has a shortcut.
TEST(MenuItem, EveryItemUnderlinesTheLetterItsCaptionMarks) {
  MainMenu bar(nullptr, QStringLiteral("MainMenu1"));
  MenuItem* file = bar.Add(QStringLiteral("FileMenu"), QStringLiteral("&File"));
  struct Case {
    const char* caption;
    QString before, letter;
  } cases[] = {
      {"&Settings...", "", "S"},
      {"C&amera configuration...", "C", "a"},
      {"&Test delegate units...", "", "T"},
      {"-", "", ""},
      {"E&xit", "E", "x"},
  };
  QList<MenuItem*> items;
  for (const Case& c : cases) items << file->Add(QStringLiteral("Item"), QString::fromLatin1(c.caption));
  items[1]->SetChecked(false);
  items[2]->SetEnabled(false);
  items[4]->SetShortCut(QKeySequence(Qt::ALT | Qt::Key_F4));

  QMenu* menu = file->SubMenu();
  std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_TRUE(style);
  menu->setStyle(style.get());
  menu->adjustSize();
  const QImage drawn = menu->grab().toImage();
  HiddenLetterLines hidden(QStyleFactory::create(QStringLiteral("Fusion")));
  menu->setStyle(&hidden);
  menu->adjustSize();
  const QImage withoutLines = menu->grab().toImage();
  menu->setStyle(style.get());
  ASSERT_EQ(drawn.size(), withoutLines.size());

  const QFontMetrics metrics(menu->font());
  std::optional<int> textLeft;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LetterLine line = LineUnder(drawn, withoutLines, menu->actionGeometry(items[i]));
    if (c.letter.isEmpty()) {
      EXPECT_LE(line.width, 2) << "a separator has no letter";
      continue;
    }
    EXPECT_NEAR(line.width, metrics.horizontalAdvance(c.letter), 2) << c.caption;
    // The line starts where the marked letter does: all items' texts start alike.
    const int left = line.left - metrics.horizontalAdvance(c.before);
    if (!textLeft) textLeft = left;
    EXPECT_NEAR(left, *textLeft, 1) << c.caption << ": another letter underlined";
  }
}

}  // namespace
}  // namespace vandrel
