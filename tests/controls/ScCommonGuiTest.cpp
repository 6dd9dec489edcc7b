#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "controls/ScCommon.h"
#include "controls/ScPainting.h"
#include "platform/QtCanvas.h"

namespace vandrel {
namespace {

TEST(ScCommonGuiTest, Monitors) {
  EXPECT_EQ(FindMonitorAt(QPoint(-100000, -100000)), nullptr);
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(FindMonitorAt(primary->geometry().center()), primary);
  EXPECT_EQ(GetMonitorBounds(*primary), primary->geometry());
  QWidget window;
  EXPECT_EQ(GetWindowWorkArea(window), primary->availableGeometry());
  EXPECT_EQ(GetWorkAreaWidth(window), primary->availableGeometry().width());
}

TEST(ScCommonGuiTest, Fonts) {
  Font f;
  f.name = "Arial";
  f.height = -12;
  f.weight = 650;
  f.pitch = 2;
  Font rotated = CreateRotatedFont(f, 90);
  EXPECT_EQ(rotated.escapement, 900);
  EXPECT_EQ(rotated.weight, 400);
  EXPECT_EQ(rotated.pitch, 2);
  EXPECT_EQ(rotated.name, "Arial");
  EXPECT_TRUE(FontIsTrueType(f));
  EXPECT_EQ(GetFontLineHeight(f), MeasureFont(f).height + 2);
}

}  // namespace
}  // namespace vandrel
