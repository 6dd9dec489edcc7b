/*
 * Drives a live TScPanel and the state object behind it, then reads the results back from the
 * widgets. Settings go in through State(), while geometry, margins and child enabling are checked
 * on the Qt side, so the tests cover the link between the two. Painting is checked by recording
 * the text calls made on a canvas, not by comparing pixels. Docking depends on order: the panel's
 * size, border and alignment are set before the clients are docked, because the expected client
 * rectangles follow from them.
 */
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
  // Declared after the panel, so destroyed before it. In the other order the panel would delete
  // stack objects as its children.
  QWidget first(&panel), second(&panel), third(&panel);
  // Switched off on its own, before the panel, so the panel has an earlier state to remember.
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
  // The child that was already disabled counts too; the memory holds more than the children the
  // panel switched off itself.
  EXPECT_EQ(panel.EnabledMemory().Count(), 3);
  // Leaving the parent updates the memory at once, without waiting for the panel to be enabled.
  second.setParent(nullptr);
  EXPECT_EQ(panel.EnabledMemory().Count(), 2);
  { QWidget gone(&panel); }
  QWidget added(&panel);
  // The panel is already off, so this child's own disabling is not in the memory, and enabling the
  // panel turns it on regardless.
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
  // The border width gives 3 of the 7 pixels on each side; the raised and lowered bevels give the
  // other 4.
  EXPECT_EQ(m, QMargins(7, 7, 7, 7));
  panel.State().SetBorderSides(sdBottom);
  panel.State().SetBorderOuter(fsFlat);
  panel.State().SetBorderInner(fsNone);
  panel.State().SetBorderWidth(0);
  // Only the bottom side is left, and a flat outer border takes one pixel there.
  EXPECT_EQ(panel.contentsMargins(), QMargins(0, 0, 0, 1));

  panel.State().Align = alBottom;
  panel.SetBounds(0, 100, 200, 60);
  // The old bottom edge is 100 + 40 = 140. A bottom-aligned panel keeps it, so a height of 60
  // moves the top to 140 - 60 = 80, whatever top was passed.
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
  // With no border the text starts right at the text margin.
  EXPECT_EQ(texts[0].x, 5);
  panel.SetAlignment(taRightJustify);
  panel.SetAlignmentVertical(avBottom);
  texts = test::RecordedTexts(120, 50, [&](Canvas& c) { panel.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  const Size extent = MeasureText(panel.GetFont(), "Seats");
  // The right edge for text is 120 - 5 = 115, and the measured width is taken off that.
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
  // A disabled panel refuses the command and does not run OnClick, so the counter below stays at
  // 1.
  EXPECT_FALSE(RunAutomationCommand(panel, "click", {}).ok);
  EXPECT_EQ(clicks, 1);
}

TEST(TScPanelTest, DockedClientsGetGrabbersAndCloseGlyphs) {
  TScPanel panel(nullptr, "DockPanel");
  panel.resize(200, 60);
  panel.State().SetBorderOuter(fsNone);
  panel.State().Align = alTop;  // grabbers on the left, clients side by side
  QWidget first, second;
  first.setWindowTitle("Clock");
  panel.DockClient(&first);
  panel.DockClient(&second);
  // Two clients share 200 pixels, 100 each. The grabber takes the first 14 of each share, leaving
  // 86, so the second client starts at 100 + 14 = 114.
  EXPECT_EQ(first.geometry(), QRect(14, 0, 86, 60));
  EXPECT_EQ(second.geometry(), QRect(114, 0, 86, 60));
  const Rect close = panel.State().DockCloseRect(panel.State().DockZones(2)[0]);
  EXPECT_EQ(close, (Rect{1, 1, 12, 12}));

  // The grabber's caption is drawn rotated at the grabber's foot.
  const std::vector<test::DrawnText> texts = test::RecordedTexts(
      200, 60, [&](Canvas& c) { PaintDockFrame(c, panel.State(), panel.State().DockZones(2)[0], "Clock", false); });
  ASSERT_EQ(texts.size(), 1u);
  // The text starts 3 pixels above the bottom of the 60-pixel zone.
  EXPECT_EQ(texts[0], (test::DrawnText{12, 57, "Clock"}));

  // The close glyph hides the client; the other takes the room.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The point (5, 5) lies in the first zone's close rectangle, 1 to 12 both ways. The press alone
  // is enough; no release is sent.
  QApplication::sendEvent(&panel, &press);
  EXPECT_TRUE(first.isHidden());
  // One zone now spans the panel: 200 - 14 = 186.
  EXPECT_EQ(second.geometry(), QRect(14, 0, 186, 60));

  // Grabber on top for a panel that is not a strip.
  panel.State().Align = alNone;
  EXPECT_EQ(panel.State().AdjustDockRect(Rect{0, 0, 100, 50}), (Rect{0, 14, 100, 50}));
  // The glyph moves to the right end of the grabber, from 100 - 15 to 100 - 2.
  EXPECT_EQ(panel.State().DockCloseRect(Rect{0, 0, 100, 50}), (Rect{85, 1, 98, 12}));
  // The 14-pixel grabber does not fit in a height of 5, so the top stops at the bottom edge
  // instead of passing it.
  EXPECT_EQ(panel.State().AdjustDockRect(Rect{0, 0, 100, 5}), (Rect{0, 5, 100, 5}));  // no room: empty
  panel.grab();
}

}  // namespace
}  // namespace vandrel
