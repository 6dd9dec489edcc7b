/*
 * Tests the repeat button and the pair of spin buttons as plain objects, without a window. Time
 * comes from a manual clock that moves only when the test advances it, so click times can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScSpinButtons.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

TEST(TScRapidFireButtonTest, HeldButtonFiresAtTheDelaysAndOnRelease) {
  ManualClock clock;
  ScSteppedTimers timers(clock);
  TScRapidFireButton button;
  std::vector<int> clicks;
  button.OnClick = [&](QObject*) { clicks.push_back(static_cast<int>(timers.Elapsed())); };
  button.MouseDown();
  timers.Advance(1000);
  button.MouseUp(true);
  // The first repeat comes 400 ms after the press, the next ones 100 ms apart. The second 1000 is
  // the click of the release itself.
  EXPECT_EQ(clicks, (std::vector<int>{400, 500, 600, 700, 800, 900, 1000, 1000}));
  EXPECT_FALSE(button.RepeatTimerActive());

  // Dragged off, the repeats pause; back on, they go on.
  clicks.clear();
  button.MouseDown();  // at 1000
  timers.Advance(450);
  button.MouseLeave();
  timers.Advance(300);
  button.MouseEnter();
  timers.Advance(100);
  button.MouseUp(false);  // released elsewhere: no last click
  // The press at 1000 gives 1400. The pointer is away from 1450 to 1750, so 1500, 1600 and 1700
  // are lost, and 1800 is the next one.
  EXPECT_EQ(clicks, (std::vector<int>{1400, 1800}));
}

TEST(TScRapidFireButtonTest, ScrollStyleGivesAnArrowGlyph) {
  TScRapidFireButton button;
  button.SetScrollStyle(scsUp);
  EXPECT_EQ(button.Glyph().Width(), 9);
  EXPECT_EQ(button.Glyph().Height(), 6);
  button.SetScrollStyle(scsRight);
  EXPECT_EQ(button.Glyph().Width(), 9);
  EXPECT_EQ(button.Glyph().Height(), 9);
  button.SetScrollStyle(scsNone);
  EXPECT_TRUE(button.Glyph().IsEmpty());
}

TEST(TScSpinButtonsTest, LayoutSplitsTheHeightOrTheWidth) {
  TScSpinButtons spin;
  EXPECT_EQ(spin.Width(), 16);
  EXPECT_EQ(spin.Height(), 25);
  // An odd height gives the spare pixel to the lower button: 12 rows above, 13 below.
  EXPECT_EQ(spin.UpRightRect(), (Rect{0, 0, 16, 12}));
  EXPECT_EQ(spin.DownLeftRect(), (Rect{0, 12, 16, 25}));
  spin.SetOrientation(spinHorizontal);
  // Turning horizontal doubles the width from 16 to 32 and keeps the height; turning back halves
  // it.
  EXPECT_EQ(spin.Width(), 32);
  EXPECT_EQ(spin.UpRightRect(), (Rect{16, 0, 32, 25}));
  EXPECT_EQ(spin.DownLeftRect(), (Rect{0, 0, 16, 25}));
  spin.SetOrientation(spinVertical);
  EXPECT_EQ(spin.Width(), 16);
}

TEST(TScSpinButtonsTest, DirectionGlyphsAndKeys) {
  TScSpinButtons spin;
  EXPECT_EQ(spin.UpRightButton().Style(), cbsUp);
  spin.SetDirection(sdLeftRight);
  EXPECT_EQ(spin.UpRightButton().Style(), cbsRight);
  EXPECT_EQ(spin.DownLeftButton().Style(), cbsLeft);
  // A glyph of one's own replaces the arrow style and is marked for storing; an empty bitmap
  // brings back the arrow of the current direction.
  spin.SetGlyphUpRight(Bitmap(8, 8));
  EXPECT_EQ(spin.UpRightButton().Style(), cbsNone);
  EXPECT_TRUE(spin.StoreGlyphUpRight());
  spin.SetGlyphUpRight(Bitmap());
  EXPECT_EQ(spin.UpRightButton().Style(), cbsRight);
  EXPECT_FALSE(spin.StoreGlyphUpRight());

  int up = 0, down = 0;
  spin.OnUpRightClick = [&](QObject*) { ++up; };
  spin.OnDownLeftClick = [&](QObject*) { ++down; };
  spin.KeyDown(Qt::Key_Up);
  spin.KeyDown(Qt::Key_Down);
  // Left counts for neither button, even with the left-right direction set.
  spin.KeyDown(Qt::Key_Left);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(down, 1);
  spin.SetDelay(50);
  EXPECT_EQ(spin.DownLeftButton().Delay(), 50);
}

}  // namespace
}  // namespace vandrel
