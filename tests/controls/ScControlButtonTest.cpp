#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "controls/ScControlButton.h"
#include "controls/ScGlyphStrip.h"
#include "platform/os/Clock.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

struct RepeatFixture : ::testing::Test {
  ManualClock clock;
  ScSteppedTimers seam{clock};
  TScControlButton button;
  int clicks = 0;
  void SetUp() override {
    button.SetStyle(cbsUp);
    button.SetRepeatClicks(true);
    button.OnClick = [this](QObject*) { ++clicks; };
  }
};

TEST_F(RepeatFixture, FirstRepeatAfterTheInitialDelayThenEveryDelayAndOneOnReleaseInside) {
  button.MouseDown(true);
  EXPECT_TRUE(button.IsDown());
  seam.Advance(399);
  EXPECT_EQ(clicks, 0);
  seam.Advance(1);
  EXPECT_EQ(clicks, 1);
  seam.Advance(300);
  EXPECT_EQ(clicks, 4);
  button.MouseUp(true, true);
  EXPECT_EQ(clicks, 5);
  EXPECT_FALSE(button.RepeatTimerActive());
  seam.Advance(1000);
  EXPECT_EQ(clicks, 5);

  // A new press starts over with the initial delay.
  clicks = 0;
  button.MouseDown(true);
  seam.Advance(150);
  EXPECT_EQ(clicks, 0);
  seam.Advance(350);
  EXPECT_EQ(clicks, 2);  // at 400 and 500
  button.MouseUp(true, false);
  EXPECT_EQ(clicks, 2);  // released outside: no final click
  EXPECT_FALSE(button.IsDown());
  EXPECT_FALSE(button.RepeatTimerActive());
}

TEST_F(RepeatFixture, ClicksPauseWhileThePointerIsOffTheHeldButton) {
  button.MouseDown(true);
  seam.Advance(400);
  EXPECT_EQ(clicks, 1);
  button.MouseMove(false);
  EXPECT_FALSE(button.IsDown());
  seam.Advance(300);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button.RepeatTimerActive());
  button.MouseMove(true);
  EXPECT_TRUE(button.IsDown());
  seam.Advance(100);
  EXPECT_EQ(clicks, 2);
  button.MouseMove(false);
  button.MouseUp(true, false);
  EXPECT_EQ(clicks, 2);
}

TEST_F(RepeatFixture, WithoutRepeatClicksOnlyTheReleaseClicks) {
  button.SetRepeatClicks(false);
  button.MouseDown(true);
  seam.Advance(2000);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(seam.ActiveCount(), 0);
  button.MouseUp(true, true);
  EXPECT_EQ(clicks, 1);
}

TEST_F(RepeatFixture, OtherMouseButtonsAndDisablingNeverLeaveATimerClicking) {
  // A right press arms the timer, but nothing is held down: no clicks, and its release stops it.
  button.MouseDown(false);
  seam.Advance(1000);
  EXPECT_EQ(clicks, 0);
  button.MouseUp(false, true);
  EXPECT_FALSE(button.RepeatTimerActive());
  EXPECT_EQ(clicks, 0);

  // Disabled while held: the press is let go.
  button.MouseDown(true);
  seam.Advance(400);
  EXPECT_EQ(clicks, 1);
  button.SetEnabled(false);
  EXPECT_FALSE(button.RepeatTimerActive());
  seam.Advance(1000);
  button.MouseUp(true, true);
  EXPECT_EQ(clicks, 1);

  // A disabled button does not go down.
  button.MouseDown(true);
  EXPECT_FALSE(button.IsDown());
  seam.Advance(1000);
  button.MouseUp(true, true);
  EXPECT_EQ(clicks, 1);
}

TEST_F(RepeatFixture, ZeroDelaysRepeatEveryMillisecondAndStopOnRelease) {
  button.SetInitialDelay(0);
  button.SetDelay(0);
  button.MouseDown(true);
  seam.Advance(10);
  EXPECT_EQ(clicks, 10);
  button.MouseUp(true, false);
  seam.Advance(100);
  EXPECT_EQ(clicks, 10);
  EXPECT_EQ(seam.ActiveCount(), 0);
}

TEST(TScControlButtonTest, ClickHandlerMayDestroyTheButtonOrThrow) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  auto owned = std::make_unique<TScControlButton>();
  owned->SetRepeatClicks(true);
  owned->OnClick = [&](QObject*) { owned.reset(); };
  owned->MouseDown(true);
  seam.Advance(400);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(seam.ActiveCount(), 0);

  owned = std::make_unique<TScControlButton>();
  owned->OnClick = [&](QObject*) { owned.reset(); };
  owned->MouseDown(true);
  owned->MouseUp(true, true);
  EXPECT_EQ(owned, nullptr);

  // A throwing handler stops the repeating.
  TScControlButton button;
  button.SetRepeatClicks(true);
  button.OnClick = [](QObject*) { throw std::runtime_error("no"); };
  button.MouseDown(true);
  EXPECT_THROW(seam.Advance(400), std::runtime_error);
  EXPECT_FALSE(button.RepeatTimerActive());
}

TEST(TScControlButtonTest, GlyphCountFollowsTheStrip) {
  struct Case {
    int w, h, count;
  } cases[] = {{34, 17, 2}, {64, 16, 4}, {80, 16, 1}, {30, 16, 1}, {16, 16, 1}, {0, 16, 1}, {16, 0, 1}};
  for (const Case& c : cases) {
    TScControlButton button;
    button.SetNumGlyphs(3);
    button.SetGlyph(Bitmap(c.w, c.h));
    EXPECT_EQ(button.NumGlyphs(), c.count) << c.w << " x " << c.h;
  }
  TScControlButton button;
  button.SetNumGlyphs(9);
  EXPECT_EQ(button.NumGlyphs(), 4);
  button.SetNumGlyphs(0);
  EXPECT_EQ(button.NumGlyphs(), 1);
  button.SetGlyph(Bitmap(34, 17));
  EXPECT_EQ(button.GetGlyphSize(), (Size{17, 17}));
  // An empty strip paints nothing and does not fail.
  button.SetGlyph(Bitmap());
  EXPECT_EQ(button.GetGlyphSize(), (Size{}));
  test::PaintImage(17, 21, [&](Canvas& c) { PaintControlButton(c, button, 17, 21); });
}

// A strip of cells filled red, blue and yellow, its bottom-left pixel green
// (the transparent colour).
Bitmap ThreeCells() {
  Bitmap strip(27, 9);
  const TColor fills[] = {0x0000FF, 0xFF0000, 0x00FFFF};
  for (int x = 0; x < 27; ++x)
    for (int y = 0; y < 9; ++y) strip.SetPixel(x, y, fills[x / 9]);
  strip.SetPixel(0, 8, 0x00FF00);
  return strip;
}

TEST(TScControlButtonTest, GlyphCellByStateAndPlacement) {
  TScControlButton button;
  button.SetGlyph(ThreeCells());
  ASSERT_EQ(button.NumGlyphs(), 3);
  auto centre = [&] {
    const QImage image = test::PaintImage(17, 21, [&](Canvas& c) { PaintControlButton(c, button, 17, 21); });
    return test::PixelAt(image, 9, 11);
  };
  EXPECT_EQ(centre(), 0x0000FFu);
  button.MouseDown(true);
  EXPECT_EQ(centre(), 0x00FFFFu);  // pressed: the third cell
  button.MouseUp(true, false);
  button.SetEnabled(false);
  EXPECT_EQ(centre(), 0xFF0000u);  // disabled: the second cell

  // Raised face 2 pixels wide, face 13 x 17; the 9 x 9 cell is centred in it
  // less a pixel and moved one down and right: its top-left at (2+1+1+1, 2+1+3+1).
  button.SetEnabled(true);
  const QImage up = test::PaintImage(17, 21, [&](Canvas& c) { PaintControlButton(c, button, 17, 21); });
  EXPECT_EQ(test::PixelAt(up, 5, 7), 0x0000FFu);
  EXPECT_NE(test::PixelAt(up, 4, 7), 0x0000FFu);
  EXPECT_NE(test::PixelAt(up, 5, 6), 0x0000FFu);
  EXPECT_EQ(test::PixelAt(up, 13, 15), 0x0000FFu);
  EXPECT_NE(test::PixelAt(up, 14, 15), 0x0000FFu);
  EXPECT_NE(test::PixelAt(up, 13, 16), 0x0000FFu);
}

TEST(TScControlButtonTest, ArrowFaceColourAndFlatFace) {
  TScControlButton button;
  button.SetStyle(cbsDown);
  button.SetColor(clRed);
  auto at = [&](int x, int y) {
    const QImage image = test::PaintImage(17, 21, [&](Canvas& c) { PaintControlButton(c, button, 17, 21); });
    return test::PixelAt(image, x, y);
  };
  EXPECT_EQ(at(3, 3), ColorToRGB(clRed));
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnHighlight));  // the raised frame
  button.SetInsideSpinEdit(true);
  EXPECT_EQ(at(3, 3), ColorToRGB(clBtnFace));  // a spin edit keeps the button face
  button.MouseDown(true);
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnShadow));  // pressed: one solid shadow line
  EXPECT_EQ(at(1, 1), ColorToRGB(clBtnFace));
  button.MouseUp(true, false);

  // Flat: no frame until hovered; hovered raised, pressed sunk.
  button.SetFlat(true);
  EXPECT_EQ(at(0, 0), ColorToRGB(clRed));
  button.MouseEnter();
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnHighlight));
  button.MouseDown(true);
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnShadow));
  button.MouseUp(true, true);
  EXPECT_TRUE(button.MouseOver());  // released over it: still hovered
  button.MouseLeave();
  EXPECT_EQ(at(0, 0), ColorToRGB(clRed));

  // Every style paints within any size, even 1 x 1.
  for (int style = cbsNone; style <= cbsDropDown; ++style) {
    button.SetStyle(static_cast<TScControlButtonStyle>(style));
    test::PaintImage(1, 1, [&](Canvas& c) { PaintControlButton(c, button, 1, 1); });
  }
}

}  // namespace
}  // namespace vandrel
