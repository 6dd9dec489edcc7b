#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "controls/ScPanelWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

TEST(TScPanelTest, DisablingAndEnablingKeepsAChildThatWasAlreadyDisabled) {
  TScPanel panel(nullptr, "Panel1");
  QWidget first(&panel), second(&panel), third(&panel);
  second.setEnabled(false);
  panel.setEnabled(false);
  EXPECT_FALSE(first.isEnabled());
  EXPECT_FALSE(panel.State().Enabled());
  panel.setEnabled(true);
  EXPECT_TRUE(first.isEnabled());
  EXPECT_FALSE(second.isEnabled());
  EXPECT_TRUE(third.isEnabled());

  // A child that goes is dropped from the memory; one added since is enabled.
  panel.setEnabled(false);
  EXPECT_EQ(panel.EnabledMemory().Count(), 3);
  second.setParent(nullptr);
  EXPECT_EQ(panel.EnabledMemory().Count(), 2);
  { QWidget gone(&panel); }
  QWidget added(&panel);
  added.setEnabled(false);
  panel.setEnabled(true);
  EXPECT_TRUE(first.isEnabled());
  EXPECT_TRUE(added.isEnabled());
  EXPECT_FALSE(second.isEnabled());  // not the panel's any more: left alone
}

TEST(TScPanelTest, ChildrenLieInsideTheBordersAndTheFarEdgeStays) {
  QWidget form;
  TScPanel panel(&form, "Panel1");
  panel.setGeometry(0, 100, 200, 40);
  panel.State().SetBorderOuter(fsRaised);
  panel.State().SetBorderInner(fsLowered);
  panel.State().SetBorderWidth(3);
  const QMargins m = panel.contentsMargins();
  EXPECT_EQ(m, QMargins(7, 7, 7, 7));
  panel.State().SetBorderSides(sdBottom);
  panel.State().SetBorderOuter(fsFlat);
  panel.State().SetBorderInner(fsNone);
  panel.State().SetBorderWidth(0);
  EXPECT_EQ(panel.contentsMargins(), QMargins(0, 0, 0, 1));

  panel.State().Align = alBottom;
  panel.SetBounds(0, 100, 200, 60);
  EXPECT_EQ(panel.geometry(), QRect(0, 80, 200, 60));
  panel.SetBounds(0, 80, -5, -5);  // bad sizes: empty, no crash
  EXPECT_EQ(panel.width(), 0);
}

TEST(TScPanelTest, CaptionPlacedByAlignmentThroughTheRecordingCanvas) {
  TScCustomPanel panel;
  panel.SetSize(120, 50);
  panel.SetBorderOuter(fsNone);
  panel.SetCaption("Seats");
  panel.SetAlignment(taLeftJustify);
  panel.SetAlignmentVertical(avTop);
  panel.SetTextMargin(5);
  std::vector<test::DrawnText> texts = test::RecordedTexts(120, 50, [&](Canvas& c) { panel.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Seats");
  EXPECT_EQ(texts[0].x, 5);
  panel.SetAlignment(taRightJustify);
  panel.SetAlignmentVertical(avBottom);
  texts = test::RecordedTexts(120, 50, [&](Canvas& c) { panel.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  const Size extent = MeasureText(panel.GetFont(), "Seats");
  EXPECT_EQ(texts[0].x, 115 - extent.cx);
  EXPECT_EQ(texts[0].y, 50 - 1 - extent.cy);  // the last line ends one pixel above the bottom

  // A 10,000-character caption wraps and paints without trouble.
  panel.SetCaption(std::string(10000, 'w'));
  texts = test::RecordedTexts(120, 50, [&](Canvas& c) { panel.Paint(c); });
  EXPECT_FALSE(texts.empty());
}

TEST(TScPanelTest, AutomationClicksAndReadsTheCaption) {
  TScPanel panel(nullptr, "StripPanel");
  int clicks = 0;
  panel.OnClick = [&](QObject*) { ++clicks; };
  panel.State().SetCaption("Ready");
  EXPECT_EQ(RunAutomationCommand(panel, "get", {}).text, "Ready");
  EXPECT_TRUE(RunAutomationCommand(panel, "click", {}).ok);
  panel.setEnabled(false);
  EXPECT_FALSE(RunAutomationCommand(panel, "click", {}).ok);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vandrel
