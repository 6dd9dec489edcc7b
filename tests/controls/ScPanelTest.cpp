/*
 * Checks the panel's state object without a real widget: its nested rectangles, the repaint and
 * realign requests it sends to a host, and the pixels it paints into a small canvas. The geometry
 * tests feed in sizes and compare rectangles, while the painting tests render a few pixels and
 * compare them with letter maps, F standing for the button face and a dot for a pixel left
 * unpainted. The last test covers a separate helper that remembers which children were enabled.
 */
#include <gtest/gtest.h>

#include "controls/ScPanel.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

using test::PixelMap;
using test::Rows;

// Counts what a state object asks of its widget.
struct CountingHost : TScControlHost {
  // Two counters, because a border change needs a new layout as well as a repaint, while a colour
  // or caption change needs just the repaint.
  int invalidations = 0, realigns = 0;
  void Invalidate() override { ++invalidations; }
  void Realign() override { ++realigns; }
};

TEST(TScCustomPanelTest, ClientRectanglePerBorderStyle) {
  // The client rectangle is the panel less outer frame, border band and inner frame. Frames count
  // on the listed sides, the band on all four: in the sdRight case the left edge is 1, from the
  // band alone, and the right edge is 100 - 2 - 1 - 1 = 96. fsStatus and fsPopup take the bevel
  // width, so 3 + 3 gives 6, while fsFlat keeps 1 whatever the bevel width.
  struct Case {
    TFrameStyleEx outer, inner;
    int borderWidth, bevelWidth;
    TSides sides;
    Rect client;  // of a 100 x 50 panel
  } cases[] = {
      {fsRaised, fsLowered, 3, 1, kAllSides, {7, 7, 93, 43}},  // 2 + 3 + 2
      {fsFlat, fsNone, 0, 1, sdBottom, {0, 0, 100, 49}},       // the strips' bottom line
      {fsStatus, fsNone, 0, 4, kAllSides, {4, 4, 96, 46}},     // bevel width per side
      {fsPopup, fsStatus, 0, 3, sdLeft | sdTop, {6, 6, 100, 50}},
      {fsNone, fsNone, 0, 1, kAllSides, {0, 0, 100, 50}},
      {fsFlatBold, fsFlat, 1, 1, sdRight, {1, 1, 96, 49}},
      {fsFlatRounded, fsNone, 0, 1, kAllSides, {2, 2, 98, 48}},
      {fsGroove, fsBump, 0, 1, kAllSides, {4, 4, 96, 46}},
  };
  for (const Case& c : cases) {
    TScCustomPanel panel;
    panel.SetSize(100, 50);
    panel.SetBorderOuter(c.outer);
    panel.SetBorderInner(c.inner);
    panel.SetBorderWidth(c.borderWidth);
    panel.SetBevelWidth(c.bevelWidth);
    panel.SetBorderSides(c.sides);
    EXPECT_EQ(panel.AdjustClientRect(), c.client) << FrameStyleName(c.outer) << " " << FrameStyleName(c.inner);
    // The client rectangle keeps the border band; a dock site keeps its frames too.
    const int w = c.borderWidth;
    const Rect inner = panel.GetClientRect();
    EXPECT_EQ((Rect{inner.left + w, inner.top + w, inner.right - w, inner.bottom - w}), c.client);
    // As a dock site the panel offers its whole area, yet AdjustClientRect still gives the same
    // inner rectangle.
    panel.DockSite = true;
    EXPECT_EQ(panel.GetClientRect(), panel.GetFullRect());
    EXPECT_EQ(panel.AdjustClientRect(), c.client);
  }
}

TEST(TScCustomPanelTest, SettersRepaintOnlyOnChangeAndBordersRealign) {
  TScCustomPanel panel;
  CountingHost host;
  panel.SetHost(&host);
  // Setting a value that is already there must not reach the host, hence the count of 0 below.
  panel.SetBorderOuter(fsRaised);  // the default
  panel.SetGridXSize(8);
  EXPECT_EQ(host.invalidations, 0);
  panel.SetBorderOuter(fsFlat);
  panel.SetBorderSides(sdBottom);
  panel.SetBorderInner(fsLowered);
  // Each of the three border setters asks for one realign and one repaint. The grid colour and the
  // caption then add two repaints and no realign, which makes 5 and 3.
  EXPECT_EQ(host.realigns, 3);
  EXPECT_EQ(host.invalidations, 3);
  panel.SetGridColor(clRed);
  panel.SetCaption("Strip");
  EXPECT_EQ(host.realigns, 3);
  EXPECT_EQ(host.invalidations, 5);

  // Bad sizes are clamped rather than turned into inside-out rectangles.
  panel.SetBevelWidth(0);
  EXPECT_EQ(panel.BevelWidth(), 1);
  panel.SetBorderWidth(-5);
  EXPECT_EQ(panel.BorderWidth(), 0);
  panel.SetSize(-10, -1);
  EXPECT_EQ(panel.GetFullRect(), (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(panel.GridColumns(panel.GetFullRect()).empty());
  // The host was declared after the panel and is destroyed first, so the panel is detached before
  // its pointer goes stale.
  panel.SetHost(nullptr);
}

TEST(TScCustomPanelTest, ResizeRepaintsOnlyTheOldBorderStrips) {
  TScCustomPanel panel;
  panel.FullRepaint = false;
  // fsRaised takes 2 pixels; the margin is 1: the strip starts 3 from the old right.
  EXPECT_EQ(panel.ResizeInvalidation(100, 40, 110, 40), (std::vector<Rect>{{97, 0, 100, 40}}));
  // The strip is measured from the old size even when the panel shrinks: 40 - 2 - 1 = 37. A change
  // in both directions gives one strip for each.
  EXPECT_EQ(panel.ResizeInvalidation(100, 40, 100, 30), (std::vector<Rect>{{0, 37, 100, 40}}));
  EXPECT_EQ(panel.ResizeInvalidation(100, 40, 90, 50).size(), 2u);
  panel.SetCaption("x");
  // A caption may move with the size, so the strips no longer suffice and the whole area is
  // repainted. The last case shows that the area spans the larger of the old and new sizes.
  EXPECT_EQ(panel.ResizeInvalidation(100, 40, 110, 40), (std::vector<Rect>{{0, 0, 110, 40}}));
  panel.SetCaption("");
  panel.FullRepaint = true;
  EXPECT_EQ(panel.ResizeInvalidation(100, 40, 90, 30), (std::vector<Rect>{{0, 0, 100, 40}}));
}

TEST(TScCustomPanelTest, FarEdgeStaysForBottomAndRightAlignment) {
  TScCustomPanel panel;
  const Rect current{10, 200, 110, 240};
  EXPECT_EQ(panel.BoundsFor(current, 10, 200, 100, 60), (Rect{10, 200, 110, 260}));
  panel.Align = alBottom;
  // The bottom edge stays at 240, so a height of 60 puts the top at 180. The width still grows to
  // the right, as the next line shows.
  EXPECT_EQ(panel.BoundsFor(current, 10, 200, 100, 60), (Rect{10, 180, 110, 240}));
  EXPECT_EQ(panel.BoundsFor(current, 10, 200, 120, 40), (Rect{10, 200, 130, 240}));
  panel.Align = alRight;
  // The right edge stays at 110, and a width of 120 puts the left edge at -10, which is not
  // clamped.
  EXPECT_EQ(panel.BoundsFor(current, 10, 200, 120, 40), (Rect{-10, 200, 110, 240}));
}

TEST(TScCustomPanelTest, GridPositionsAndCaptionPlacement) {
  TScCustomPanel panel;
  const Rect interior{2, 2, 42, 22};  // 40 x 20
  // With the default step of 8 the first line falls on the last pixel of the first cell, 2 + 8 - 1
  // = 9. Lines stop before the exclusive edge: 41 is inside 42, while a third row at 25 would lie
  // beyond 22.
  EXPECT_EQ(panel.GridColumns(interior), (std::vector<int>{9, 17, 25, 33, 41}));
  EXPECT_EQ(panel.GridRows(interior), (std::vector<int>{9, 17}));
  panel.SetGridXSize(0);
  EXPECT_TRUE(panel.GridColumns(interior).empty());  // no division by zero
  panel.SetGridYSize(100);
  EXPECT_TRUE(panel.GridRows(interior).empty());

  // A 13-pixel line in a 50-pixel interior, by vertical placement and margins.
  const Rect r{0, 0, 80, 50};
  // Centred, the line starts at (50 - 13) / 2 = 18. At the bottom it starts at 50 - 13 - 1 = 36
  // while the rectangle still runs to 50. With a vertical margin of 20 just 10 pixels remain for
  // 13, so the text starts at the margin and is cut below.
  struct Case {
    TAlignmentVertical placement;
    int margin, marginVertical;
    Rect text;
  } cases[] = {
      {avTop, 0, 0, {0, 0, 80, 13}},     {avCenter, 0, 0, {0, 18, 80, 31}},
      {avBottom, 0, 0, {0, 36, 80, 50}},  // the line ends one pixel above the bottom
      {avTop, 4, 3, {4, 3, 76, 16}},     {avBottom, 0, 20, {0, 20, 80, 30}},  // no room: the top stays
  };
  for (const Case& c : cases) {
    panel.SetAlignmentVertical(c.placement);
    panel.SetTextMargin(c.margin);
    panel.SetTextMarginVertical(c.marginVertical);
    EXPECT_EQ(panel.CaptionTextRect(r, 13), c.text) << c.placement;
  }
  // Centring rounds toward zero also above the rectangle.
  panel.SetTextMarginVertical(0);
  panel.SetAlignmentVertical(avCenter);
  // The line is taller than the rectangle: (10 - 13) / 2 is -1 in integer division, not -2, so the
  // top is -10 - 1 = -11.
  EXPECT_EQ(panel.CaptionTextRect(Rect{0, -10, 10, 0}, 13).top, -11);
  panel.SetAlignment(taRightJustify);
  panel.SetWordWrap(false);
  EXPECT_EQ(panel.CaptionTextFlags(), drawtext::kRight | drawtext::kExpandTabs | drawtext::kVCenter);
}

TEST(TScCustomPanelTest, FrameControllerAndRetiredProperties) {
  // Declared before the panel that refers to it, so it is destroyed after the panel.
  TScFrameController controller;
  TScCustomPanel panel;
  controller.SetFrameStyle(fsFlatBold);
  controller.SetColor(clWhite);
  panel.SetFrameController(&controller);
  controller.UpdateAllControls();
  EXPECT_EQ(panel.BorderOuter(), fsRaised);  // FrameVisible False: unchanged
  controller.SetFrameVisible(true);
  controller.UpdateAllControls();
  EXPECT_EQ(panel.BorderOuter(), fsFlatBold);
  EXPECT_EQ(panel.Color(), clWhite);
  EXPECT_EQ(panel.FlatColorAdjustment(), 0);

  TScCustomPanel old;
  // True means that the name was recognised as a retired property, even where the value changes
  // nothing, as with UseGradients set to False. Caption is a current property and is turned down.
  EXPECT_TRUE(old.ReadRetiredProperty("ThemeAware", "True"));
  EXPECT_TRUE(old.ReadRetiredProperty("FrameSides", "[sdLeft]"));
  EXPECT_EQ(old.VisualStyle(), vsWinXP);
  EXPECT_TRUE(old.ReadRetiredProperty("UseGradients", "False"));
  EXPECT_EQ(old.VisualStyle(), vsWinXP);
  EXPECT_TRUE(old.ReadRetiredProperty("UseGradients", "True"));
  EXPECT_EQ(old.VisualStyle(), vsGradient);
  EXPECT_FALSE(old.ReadRetiredProperty("Caption", "x"));
}

TEST(TScCustomPanelTest, RoundedCornersTakeTheAdjustedFlatColour) {
  TScCustomPanel panel;
  panel.SetSize(6, 5);
  panel.SetBorderOuter(fsFlatRounded);
  panel.SetColor(clWhite);
  panel.SetFlatColor(clBlack);
  panel.SetFlatColorAdjustment(0);
  const auto legend = test::LegendWith({{clWhite, 'W'}, {clBlack, 'K'}});
  // The fill reaches one pixel into each bordered side; its corners take the
  // flat colour; outside the rounded corners the parent (button face) shows.
  EXPECT_EQ(PixelMap(
                6, 5, [&](Canvas& c) { panel.Paint(c); }, legend),
            (Rows{"FFKKFF", "FKWWKF", "KWWWWK", "FKWWKF", "FFKKFF"}));
  // With a border band the corners are not rounded: the interior is all white.
  panel.SetSize(8, 8);
  panel.SetBorderWidth(1);
  const Rows square = PixelMap(
      8, 8, [&](Canvas& c) { panel.Paint(c); }, legend);
  // The rounded frame takes 2 pixels and the band 1, so the interior is the 2 x 2 square at
  // columns and rows 3 and 4. Pixel (2, 2) belongs to the band and keeps the face colour.
  EXPECT_EQ(square[3].substr(3, 2), "WW");
  EXPECT_EQ(square[4].substr(3, 2), "WW");
  EXPECT_EQ(square[2][2], 'F');
}

TEST(TScCustomPanelTest, GridDotsAlsoOnATransparentPanel) {
  TScCustomPanel panel;
  panel.SetSize(12, 8);
  panel.SetBorderOuter(fsNone);
  panel.SetGridXSize(4);
  panel.SetGridYSize(3);
  panel.SetGridColor(clBlack);
  panel.SetShowGrid(true);
  const auto legend = test::ClassicLegend();
  // Steps of 4 and 3 put columns at 3, 7 and 11 and rows at 2 and 5; a further row at 8 would be
  // outside. Dots appear just where they cross.
  EXPECT_EQ(PixelMap(
                12, 8, [&](Canvas& c) { panel.Paint(c); }, legend),
            (Rows{"FFFFFFFFFFFF", "FFFFFFFFFFFF", "FFFKFFFKFFFK", "FFFFFFFFFFFF", "FFFFFFFFFFFF", "FFFKFFFKFFFK",
                  "FFFFFFFFFFFF", "FFFFFFFFFFFF"}));
  panel.SetTransparent(true);
  // Dotted lines mark the odd pixels along each line: columns on rows 1, 3, 5 and 7, rows at x =
  // 1, 3, 5 and so on.
  panel.SetGridStyle(gsDottedLines);
  EXPECT_EQ(PixelMap(
                12, 8, [&](Canvas& c) { panel.Paint(c); }, legend),
            (Rows{"............", "...K...K...K", ".K.K.K.K.K.K", "...K...K...K", "............", ".K.K.K.K.K.K",
                  "............", "...K...K...K"}));
}

TEST(TScEnabledMemoryTest, FollowsEachChildAndDropsAChildThatGoes) {
  int a = 0, b = 0, c = 0;
  TScEnabledMemory memory;
  EXPECT_TRUE(memory.ShouldEnable(&a));  // nothing recorded: enable
  memory.Record({{&a, true}, {&b, false}});
  EXPECT_TRUE(memory.ShouldEnable(&a));
  EXPECT_FALSE(memory.ShouldEnable(&b));
  EXPECT_TRUE(memory.ShouldEnable(&c));  // added since
  memory.Forget(&b);
  EXPECT_TRUE(memory.ShouldEnable(&b));  // another child at the same place is new
  // Asking about a child does not record it: of the two entries just the one for a is left,
  // although b and c were both asked about.
  EXPECT_EQ(memory.Count(), 1);
}

}  // namespace
}  // namespace vandrel
