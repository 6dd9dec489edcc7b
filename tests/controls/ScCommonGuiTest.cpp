/*
 * Checks the monitor, font and repaint helpers in a running Qt application. Screen results are
 * compared with what Qt reports for the primary screen, and repaints are seen through Counting
 * widgets, whose counts are read after Settle has let the queued paint events run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "controls/ScCommon.h"
#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {
namespace {

TEST(ScCommonGuiTest, Monitors) {
  // A point on no screen gives null, not the nearest screen.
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
  // The angle goes in as degrees and is stored in tenths, 90 as 900. The weight of 650 becomes
  // 400, while name and pitch are kept.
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

namespace vandrel {
namespace {

// Counts its paints.
class Counting : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

void Settle() {
  // Handling one event can queue another, so several rounds are run.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ScCommonGuiTest, RepaintRequests) {
  QWidget panel;
  panel.resize(100, 100);
  Counting clear(&panel), transparent(&panel), opaque(&panel);
  // Only a Transparent property that is true asks for a repaint; clear has no such property and
  // opaque has it as false, and neither may be painted again.
  transparent.setProperty("Transparent", true);
  opaque.setProperty("Transparent", false);
  // The three lie apart, so a repaint of one does not touch the others.
  clear.setGeometry(0, 0, 20, 20);
  transparent.setGeometry(30, 0, 20, 20);
  opaque.setGeometry(60, 0, 20, 20);
  panel.show();
  Settle();
  int before[3] = {clear.paints, transparent.paints, opaque.paints};
  InvalidateTransparentControls(panel);
  Settle();
  EXPECT_EQ(clear.paints, before[0]);
  EXPECT_GT(transparent.paints, before[1]);
  EXPECT_EQ(opaque.paints, before[2]);

  Counting window;
  window.resize(50, 50);
  RedrawWindowFrame(window, QRect(0, 0, 50, 50));  // hidden: nothing
  Settle();
  EXPECT_EQ(window.paints, 0);
  window.show();
  Settle();
  int shown = window.paints;
  RedrawWindowFrame(window, QRect(0, 0, 50, 50));
  Settle();
  EXPECT_GT(window.paints, shown);
}

}  // namespace
}  // namespace vandrel
