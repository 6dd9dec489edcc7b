/*
 * Exercises the toolbar button model without creating a widget, by calling its setters and mouse
 * methods directly. Hiding the caption moves it into a saved copy, and a hot glyph replaces the
 * normal one between MouseEnter and MouseLeave. Clicks go through MouseDown and MouseUp or
 * straight to Click, and painting is read back as a map of characters, one per pixel.
 */
#include <gtest/gtest.h>

#include "controls/ScToolbarButton.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

TEST(TScToolbarButton, HiddenCaptionIsKeptAndShownAgain) {
  TScToolbarButton button;
  EXPECT_TRUE(button.Flat());
  button.SetCaption("Dial");
  button.SetShowCaption(false);
  EXPECT_EQ(button.ShownText(), "");
  EXPECT_EQ(button.GetCaption(), "");
  EXPECT_EQ(button.SavedCaption(), "Dial");
  button.SetShowCaption(true);
  EXPECT_EQ(button.ShownText(), "Dial");
}

// A caption set while hidden must not appear at once, yet must win over the older one when
// captions return.
TEST(TScToolbarButton, CaptionSetWhileHiddenBecomesTheSavedCaption) {
  TScToolbarButton button;
  button.SetCaption("Old");
  button.SetShowCaption(false);
  button.SetCaption("Phone book");
  EXPECT_EQ(button.ShownText(), "");
  EXPECT_EQ(button.SavedCaption(), "Phone book");
  button.SetShowCaption(true);
  EXPECT_EQ(button.ShownText(), "Phone book");
  // Hidden from the start as well.
  TScToolbarButton fresh;
  fresh.SetShowCaption(false);
  fresh.SetCaption("Settings");
  fresh.SetShowCaption(true);
  EXPECT_EQ(fresh.ShownText(), "Settings");
}

TEST(TScToolbarButton, HotGlyphCellCountFollowsTheStrip) {
  // The strip's width is divided by its height: 48 / 16 gives 3 cells. 80 x 16 would make five and
  // counts as a single cell, while 50 is no multiple of 16 and an empty bitmap has no cells, so
  // both keep the 2 set before.
  struct Case {
    int width, height, expected;
  } cases[] = {{80, 16, 1}, {48, 16, 3}, {64, 16, 4}, {16, 16, 1}, {50, 16, 2}, {0, 0, 2}};
  for (const Case& c : cases) {
    TScToolbarButton button;
    button.SetHotNumGlyphs(2);  // kept when the strip says nothing
    button.SetHotGlyph(c.width ? Bitmap(c.width, c.height) : Bitmap());
    EXPECT_EQ(button.HotNumGlyphs(), c.expected) << c.width << "x" << c.height;
    // Assigning even an empty bitmap leaves hot glyphs switched on.
    EXPECT_TRUE(button.UseHotGlyph());
  }
}

TEST(TScToolbarButton, HotGlyphSwapsWhileTheMouseIsOverAnEnabledButton) {
  TScToolbarButton button;
  button.SetGlyph(Bitmap(32, 16));
  button.SetNumGlyphs(2);
  button.SetHotGlyph(Bitmap(48, 16));
  button.MouseEnter();
  EXPECT_EQ(button.Glyph().Width(), 48);
  EXPECT_EQ(button.NumGlyphs(), 3);
  button.MouseLeave();
  EXPECT_EQ(button.Glyph().Width(), 32);
  EXPECT_EQ(button.NumGlyphs(), 2);
  // A click, then the mouse leaves: the normal glyph is back.
  button.MouseEnter();
  button.MouseDown();
  button.MouseUp(true);
  button.MouseLeave();
  EXPECT_EQ(button.Glyph().Width(), 32);

  // A disabled button ignores the hover, and the leave that follows must not swap in anything
  // either.
  button.SetEnabled(false);
  button.MouseEnter();
  EXPECT_EQ(button.Glyph().Width(), 32);
  button.MouseLeave();
  EXPECT_EQ(button.Glyph().Width(), 32);
}

TEST(TSpeedButton, ClickAndGroupDown) {
  TSpeedButton button;
  int clicks = 0;
  button.OnClick = [&](QObject*) { ++clicks; };
  button.MouseDown();
  EXPECT_EQ(button.DrawState(), TSpeedButton::State::Down);
  button.MouseUp(false);  // released elsewhere
  EXPECT_EQ(clicks, 0);
  button.MouseDown();
  button.MouseUp(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.Down());  // no group: never stays down

  button.SetGroupIndex(1);
  button.Click();
  EXPECT_TRUE(button.Down());
  button.Click();
  EXPECT_TRUE(button.Down());  // the group keeps one down
  button.SetAllowAllUp(true);
  button.Click();
  EXPECT_FALSE(button.Down());
  // One click by mouse and three by Click; the second of those left the button down but still
  // raised OnClick.
  EXPECT_EQ(clicks, 4);

  button.SetEnabled(false);
  button.MouseDown();
  button.MouseUp(true);
  EXPECT_EQ(clicks, 4);
}

TEST(PaintSpeedButton, GlyphCellAndFlatFrameByState) {
  // Two 8 x 8 cells on white (the transparent colour): red, then blue.
  Bitmap strip(16, 8, clWhite);
  // A one-pixel white rim stays around each colour, so the painting can show both transparency and
  // a shift of one pixel.
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 7; ++x) {
      strip.SetPixel(x, y, 0x0000FF);
      strip.SetPixel(x + 8, y, 0xFF0000);
    }
  const std::map<Color, char> legend = {
      {0x0000FF, 'R'}, {0xFF0000, 'B'}, {ColorToRGB(clBtnHighlight), 'H'}, {ColorToRGB(clBtnShadow), 'S'}};
  auto paint = [&](const std::function<void(TScToolbarButton&)>& set) {
    TScToolbarButton button;
    button.SetGlyph(strip);
    button.SetNumGlyphs(2);
    set(button);
    return test::PixelMap(
        16, 16, [&](Canvas& c) { PaintSpeedButton(c, button, 16, 16); }, legend);
  };
  // The 8-pixel cell is centred in 16, from 4 to 11, with its red from 5 to 10.
  const auto idle = paint([](TScToolbarButton&) {});
  EXPECT_EQ(idle[8][8], 'R');
  EXPECT_EQ(idle[0][0], '.');  // flat and transparent: no frame at rest
  EXPECT_EQ(idle[4][4], '.');  // the glyph's white is transparent
  const auto hot = paint([](TScToolbarButton& b) { b.MouseEnter(); });
  EXPECT_EQ(hot[0][0], 'H');
  EXPECT_EQ(hot[15][15], 'S');
  const auto pressed = paint([](TScToolbarButton& b) { b.MouseDown(); });
  EXPECT_EQ(pressed[0][0], 'S');
  EXPECT_EQ(pressed[9][9], 'R');  // the glyph moves one pixel down and right
  // Unmoved, red would begin at 5; moved, it begins at 6 and this pixel is the rim.
  EXPECT_EQ(pressed[5][5], '.');
  const auto disabled = paint([](TScToolbarButton& b) { b.SetEnabled(false); });
  EXPECT_EQ(disabled[8][8], 'B');
  const auto oneCell = paint([](TScToolbarButton& b) {
    b.SetNumGlyphs(1);
    b.SetGlyph(Bitmap(8, 8, 0x0000FF));
    b.SetEnabled(false);
  });
  // A single cell holds no separate disabled picture, so only the blue of the earlier strip is
  // ruled out, not a particular colour required.
  EXPECT_NE(oneCell[8][8], 'B');
}

}  // namespace
}  // namespace vandrel
