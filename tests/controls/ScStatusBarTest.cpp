/*
 * Checks the status bar's width arithmetic, grip hit test, automatic style, client rectangle and
 * painting without a window. Pane widths go in and come back as plain vectors, while painting goes
 * to an image whose pixels are read back. Several tests keep one bar through a series of calls, so
 * the order of those calls matters.
 */
#include <gtest/gtest.h>

#include "controls/ScStatusBar.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// Each pane's share is delta * width / lastWidth: 80 * 100 / 400 = 20 and 80 * 300 / 400 = 60. A
// lastWidth of 0 can't be divided by, so 30 over three panes is 10 each.
TEST(ScalePaneWidths, ProportionalWithHalvesToEven) {
  struct Case {
    std::vector<int> widths;
    int lastWidth, delta;
    std::vector<int> expected;
  } cases[] = {
      {{100, 300}, 400, 80, {120, 360}},   {{100, 300}, 400, -80, {80, 240}},
      {{50, 50}, 100, 1, {50, 50}},         // 0.5 rounds to 0
      {{50, 50}, 100, 3, {52, 52}},         // 1.5 rounds to 2
      {{30, 30, 30}, 0, 30, {40, 40, 40}},  // no width recorded: equal shares
  };
  for (const Case& c : cases) EXPECT_EQ(ScalePaneWidths(c.widths, c.lastWidth, c.delta), c.expected);
}

TEST(TScStatusBar, ResizeScalesFromTheLastWidthOfFiftyOrMore) {
  TScStatusBar bar;
  EXPECT_EQ(bar.Resize(400, {100, 300}), (std::vector<int>{100, 300}));  // first: recorded only
  bar.SetAutoScalePanes(true);
  EXPECT_EQ(bar.Resize(480, {100, 300}), (std::vector<int>{120, 360}));
  EXPECT_EQ(bar.Resize(40, {120, 360}), (std::vector<int>{120, 360}));  // too narrow: not recorded
  // The 40 was skipped, so the change counts from 480: 600 - 480 = 120. The first pane gains 120 *
  // 120 / 480 = 30, the second 120 * 360 / 480 = 90.
  EXPECT_EQ(bar.Resize(600, {120, 360}), (std::vector<int>{150, 450}));
  EXPECT_EQ(bar.WidthDelta(), 120);
  bar.SetAutoScalePanes(false);
  EXPECT_EQ(bar.Resize(300, {150, 450}), (std::vector<int>{150, 450}));
  EXPECT_EQ(bar.Resize(300, {}), std::vector<int>{});
}

TEST(TScStatusBar, GripHitAtFiveButNotFourteenPixels) {
  TScStatusBar bar;
  bar.SetSize(300, 19);
  // The grip is the last 13 pixels: x = 295 falls inside 287 to 300, x = 286 just outside.
  EXPECT_EQ(SizeGripRect(300, 19), (Rect{287, 0, 300, 19}));
  bar.SetSizeGripValid(true);
  EXPECT_TRUE(bar.HitsSizeGrip({300 - 5, 10}));
  EXPECT_FALSE(bar.HitsSizeGrip({300 - 14, 10}));
  EXPECT_FALSE(bar.HitsSizeGrip({300 - 5, -1}));  // read as 65535: outside
  bar.SetSizeGripValid(false);                    // fixed or maximised form
  EXPECT_FALSE(bar.HitsSizeGrip({300 - 5, 10}));
  bar.SetSizeGripValid(true);
  bar.SetShowSizeGrip(false);
  EXPECT_FALSE(bar.HitsSizeGrip({300 - 5, 10}));
}

TEST(TScStatusBar, AutoStyleIsClearedByTheBorderSettersOnly) {
  TScStatusBar bar;
  EXPECT_TRUE(bar.AutoStyle());
  EXPECT_EQ(bar.Height(), 19);
  EXPECT_EQ(bar.Align, alBottom);
  bar.BeginLoading();
  bar.SetBorderOuter(fsRaised);
  bar.Loaded();
  EXPECT_FALSE(bar.AutoStyle());
  EXPECT_EQ(bar.BorderOuter(), fsRaised);  // loading did not reset it
  bar.SetAutoStyle(true);
  // Applying the style changes the border as well, yet must not clear AutoStyle as the setter
  // does.
  bar.ApplyAutoStyle();
  EXPECT_EQ(bar.BorderOuter(), fsNone);
  EXPECT_TRUE(bar.AutoStyle());
}

TEST(TScStatusBar, ClientRectForPanesAndSimpleText) {
  TScStatusBar bar;
  bar.SetSize(200, 19);
  // With panes the rectangle reaches one pixel past the left, right and bottom edges; with simple
  // text it does so at the bottom only.
  EXPECT_EQ(bar.GetClientRect(), (Rect{-1, 1, 201, 20}));
  bar.SetSimpleStatus(true);
  EXPECT_EQ(bar.GetClientRect(), (Rect{0, 2, 200, 20}));
}

TEST(TScStatusBar, GradientRunsFromTheStopColourToTheStartColour) {
  TScStatusBar bar;
  bar.SetSize(100, 19);
  bar.SetShowSizeGrip(false);
  bar.SetVisualStyle(vsGradient);
  bar.SetGradientColorStyle(gcsCustom);
  bar.SetGradientColorStart(clWhite);
  bar.SetGradientColorStop(0x808080);
  // The colours come back swapped: the custom stop colour starts the run. The system style is
  // swapped in the same way, as checked at the end.
  EXPECT_EQ(bar.GetGradientColors().start, 0x808080);
  EXPECT_EQ(bar.GetGradientColors().stop, clWhite);
  const QImage image = test::PaintImage(100, 19, [&](Canvas& c) { bar.Paint(c); });
  // The panel's default direction runs from the top down.
  EXPECT_EQ(test::PixelAt(image, 50, 0), 0x808080);       // grey at the start edge
  // Both ends are grey tones, so the low byte alone tells how bright the pixel is. Row 18 is the
  // last of 19.
  EXPECT_GT(test::PixelAt(image, 50, 18) & 0xFF, 0xF0u);  // nearly white at the end
  bar.SetGradientColorStyle(gcsSystem);
  EXPECT_EQ(bar.GetGradientColors().start, GetBarGradientColors(gcsSystem).stop);
}

TEST(PaintSizeGrip, SixDotsWithALightAndADarkEdge) {
  const std::map<Color, char> legend = {{ColorToRGB(clBtnHighlight), 'H'}, {ColorToRGB(clBtnShadow), 'S'}};
  const auto map = test::PixelMap(
      14, 14,
      [](Canvas& c) {
        PaintSizeGrip(c, {0, 0, 14, 14}, vsClassic, gcsSystem);
      },
      legend);
  // The corner dot: dark at (8, 9)-(9, 10), light one pixel right and down.
  EXPECT_EQ(map[9].substr(8, 3), "SS.");
  EXPECT_EQ(map[10].substr(8, 3), "SSH");
  EXPECT_EQ(map[11].substr(8, 3), ".HH");
  int dark = 0, light = 0;
  for (const auto& row : map)
    for (char c : row) {
      dark += c == 'S';
      light += c == 'H';
    }
  // Each dot is a dark 2 x 2 square over a light one shifted by a pixel, giving 24 dark and 18
  // light pixels.
  EXPECT_EQ(dark, 6 * 4);
  EXPECT_EQ(light, 6 * 3);  // each light square loses its corner under the dark one
}

}  // namespace
}  // namespace vandrel
