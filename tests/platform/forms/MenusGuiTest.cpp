// Menu items as the windows make them.

#include "platform/forms/Menus.h"

#include <gtest/gtest.h>

#include <QMenu>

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

}  // namespace
}  // namespace vandrel
