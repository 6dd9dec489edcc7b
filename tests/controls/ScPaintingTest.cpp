#include <gtest/gtest.h>

#include "controls/ScFrameController.h"
#include "controls/ScPainting.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PaintImage;
using test::PixelAt;
using test::PixelMap;
using Rows = std::vector<std::string>;

// S shadow, H highlight, D dark shadow, L 3D light, F face, T text.
const std::map<Color, char> kLegend = {{ColorToRGB(clBtnShadow), 'S'},
                                       {ColorToRGB(clBtnHighlight), 'H'},
                                       {ColorToRGB(cl3DDkShadow), 'D'},
                                       {ColorToRGB(cl3DLight), 'L'},
                                       {ColorToRGB(clBtnText), 'T'}};

class ScPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOsVersion();
    SetScTrueColorForTesting(true);
  }
  void TearDown() override { ResetOsVersion(); }
};

TEST_F(ScPaintingTest, InnerRectanglesPerBorderStyle) {
  const Rect r{0, 0, 20, 20};
  struct Case {
    TFrameStyleEx style;
    int depth;  // deflation on the drawn sides
  } cases[] = {{fsNone, 0},   {fsFlat, 1},     {fsGroove, 2}, {fsBump, 2},  {fsLowered, 2},  {fsButtonDown, 2},
               {fsRaised, 2}, {fsButtonUp, 2}, {fsStatus, 1}, {fsPopup, 1}, {fsFlatBold, 2}, {fsFlatRounded, 0}};
  for (const Case& c : cases) {
    for (TSides sides : {kAllSides, sdLeft | sdBottom, 0u}) {
      Rect want{r.left + (sides & sdLeft ? c.depth : 0), r.top + (sides & sdTop ? c.depth : 0),
                r.right - (sides & sdRight ? c.depth : 0), r.bottom - (sides & sdBottom ? c.depth : 0)};
      PaintImage(20, 20, [&](Canvas& canvas) {
        EXPECT_EQ(PaintBorderSides(canvas, r, c.style, sides), want) << FrameStyleName(c.style) << " " << sides;
        // The face-coloured frames draw fsFlatRounded as a bump.
        Rect bump{r.left + (sides & sdLeft ? 2 : 0), r.top + (sides & sdTop ? 2 : 0),
                  r.right - (sides & sdRight ? 2 : 0), r.bottom - (sides & sdBottom ? 2 : 0)};
        EXPECT_EQ(PaintColorBorderSides(canvas, r, clBtnFace, c.style, sides), c.style == fsFlatRounded ? bump : want)
            << FrameStyleName(c.style) << " colour " << sides;
      });
    }
  }
  PaintImage(8, 8, [&](Canvas& canvas) {
    EXPECT_EQ(PaintRoundedSides(canvas, r, clBlack, sdTop | sdRight), (Rect{0, 2, 18, 20}));
    EXPECT_EQ(PaintSolidBorder(canvas, r, clBlack), (Rect{1, 1, 19, 19}));
    EXPECT_EQ(PaintCornerBrackets(canvas, r, clBlack, 3), (Rect{1, 1, 19, 19}));
    EXPECT_EQ(PaintDottedFrame(canvas, r), (Rect{1, 1, 19, 19}));
    EXPECT_EQ(PaintBevel(canvas, r, clBlack, clBlack, 0, kAllSides), r);
    EXPECT_EQ(PaintBevel(canvas, r, clBlack, clBlack, 3, sdLeft), (Rect{3, 0, 20, 20}));
  });
}

TEST_F(ScPaintingTest, StyleTablePixelMaps) {
  struct Case {
    const char* name;
    TFrameStyleEx style;
    Rows rows;
  } cases[] = {
      {"lowered", fsLowered, {"SSSSSH", "SDDDLH", "SD..LH", "SD..LH", "SLLLLH", "HHHHHH"}},
      {"raised", fsRaised, {"LLLLLD", "LHHHSD", "LH..SD", "LH..SD", "LSSSSD", "DDDDDD"}},
      {"groove", fsGroove, {"SSSSSH", "SHHHSH", "SH..SH", "SH..SH", "SSSSSH", "HHHHHH"}},
      {"bump", fsBump, {"HHHHHS", "HSSSHS", "HS..HS", "HS..HS", "HHHHHS", "SSSSSS"}},
      {"buttonDown", fsButtonDown, {"TTTTTT", "TSSSST", "TS..ST", "TS..ST", "TSSSST", "TTTTTT"}},
      {"buttonUp", fsButtonUp, {"HHHHHD", "HLLLSD", "HL..SD", "HL..SD", "HSSSSD", "DDDDDD"}},
      {"status", fsStatus, {"SSSSSH", "S....H", "S....H", "S....H", "S....H", "HHHHHH"}},
      {"flatBold", fsFlatBold, {"SSSSSS", "SSSSSS", "SS..SS", "SS..SS", "SSSSSS", "SSSSSS"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelMap(
                  6, 6,
                  [&](Canvas& canvas) {
                    PaintBorder(canvas, {0, 0, 6, 6}, c.style);
                  },
                  kLegend),
              c.rows)
        << c.name;
  }
  // Groove on two sides only: the corner pixels the offset frames leave open.
  EXPECT_EQ(PixelMap(
                6, 6,
                [](Canvas& c) {
                  PaintBorderSides(c, {0, 0, 6, 6}, fsGroove, sdLeft | sdTop);
                },
                kLegend),
            (Rows{"SSSSSS", "SHHHHH", "SH....", "SH....", "SH....", "SH...."}));
  // A line colour of "none" draws nothing but still deflates.
  Rows untouched(6, "......");
  EXPECT_EQ(PixelMap(
                6, 6,
                [](Canvas& c) {
                  EXPECT_EQ(PaintSides(c, {0, 0, 6, 6}, clNone, clNone, 15), (Rect{1, 1, 5, 5}));
                },
                kLegend),
            untouched);
  EXPECT_EQ(PixelMap(
                6, 6,
                [](Canvas& c) {
                  PaintRoundedSides(c, {0, 0, 6, 6}, clBtnShadow, 15);
                },
                kLegend),
            (Rows{"..SS..", ".S..S.", "S....S", "S....S", ".S..S.", "..SS.."}));
  EXPECT_EQ(PixelMap(
                7, 7,
                [](Canvas& c) {
                  PaintCornerBrackets(c, {0, 0, 7, 7}, clBtnShadow, 2);
                },
                kLegend),
            (Rows{"SS...SS", "S.....S", ".......", ".......", ".......", "S.....S", "SS...SS"}));
}

TEST_F(ScPaintingTest, BorderLayers) {
  // Nothing asked: nothing painted, the input back.
  EXPECT_EQ(PixelMap(
                6, 6,
                [](Canvas& c) {
                  EXPECT_EQ(PaintBorderLayers(c, {0, 0, 6, 6}, BorderLayers{}), (Rect{0, 0, 6, 6}));
                },
                kLegend),
            Rows(6, "......"));
  // Outer flat, a border of 1, inner flat with cut corners (whatever the sides).
  BorderLayers b;
  b.outerStyle = fsFlat;
  b.innerStyle = fsFlat;
  b.borderWidth = 1;
  b.sides = sdLeft;
  b.flatColor = clBtnShadow;
  b.borderColor = clBtnHighlight;
  b.cutInnerCorners = true;
  Rect inner;
  Rows rows = PixelMap(
      8, 6,
      [&](Canvas& c) {
        inner = PaintBorderLayers(c, {0, 0, 8, 6}, b);
      },
      kLegend);
  EXPECT_EQ(rows, (Rows{"SH.SSSS.", "SHS....S", "SHS....S", "SHS....S", "SHS....S", "SH.SSSS."}));
  EXPECT_EQ(inner, (Rect{3, 1, 7, 5}));
  // The flat colour is shifted by the adjustment.
  b = BorderLayers{};
  b.outerStyle = fsFlatBold;
  b.flatColor = 0x808080;
  b.flatColorAdjustment = -40;
  QImage image = PaintImage(6, 6, [&](Canvas& c) {
    EXPECT_EQ(PaintBorderLayers(c, {0, 0, 6, 6}, b), (Rect{2, 2, 4, 4}));
  });
  EXPECT_EQ(PixelAt(image, 1, 1), DarkenColor(0x808080, 40));
}

TEST_F(ScPaintingTest, ControlFrameChoosesSystemOrFaceColours) {
  auto frame = [](TColor control) {
    return PaintImage(8, 8, [&](Canvas& c) { DrawControlFrame(c, 8, 8, fsLowered, control, clBlack, 15, false); });
  };
  QImage window = frame(clWindow), yellow = frame(0x00FFFF);
  EXPECT_EQ(PixelAt(window, 0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(window, 1, 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(PixelAt(window, 2, 2), 0x00FF00u);  // the interior is left alone
  EXPECT_EQ(PixelAt(yellow, 0, 0), DarkenColor(0x00FFFF, 50));
  EXPECT_EQ(PixelAt(yellow, 1, 1), DarkenColor(0x00FFFF, 100));
  QImage flat = PaintImage(8, 8, [](Canvas& c) { DrawControlFrame(c, 8, 8, fsFlat, 0x00FFFF, clBlack, 15, false); });
  EXPECT_EQ(PixelAt(flat, 0, 3), 0u);
  EXPECT_EQ(PixelAt(flat, 1, 3), 0x00FFFFu);  // the second ring of the control colour
  EXPECT_EQ(PixelAt(flat, 2, 3), 0x00FF00u);
}

// The cells a glyph inks, as "x,y" pairs relative to the rectangle.
std::vector<std::pair<int, int>> Inked(const QImage& image, Color background = 0x00FF00) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelAt(image, x, y) != background) out.push_back({x, y});
  return out;
}

TEST_F(ScPaintingTest, ArrowGlyphs) {
  SetOsVersionForTesting({OsPlatform::NT, 5, 1});
  auto arrow = [](int h, int style, bool enabled = true, Color brush = 0x00FF00) {
    return PaintImage(16, 16, [&](Canvas& c) {
      c.SetBrush({brush, BrushStyle::Solid});
      PaintDropDownArrow(c, {0, 0, 12, h}, style, false, enabled);
    });
  };
  // Style 0: the triangle (cx, cy+2), (cx-3, cy-2), (cx+4, cy-2) around (6, 5).
  QImage even = arrow(12, 0);
  auto cells = Inked(even);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(PixelAt(even, 3, 3), 0u);
  EXPECT_EQ(PixelAt(even, 9, 3), 0u);
  EXPECT_EQ(PixelAt(even, 10, 3), 0x00FF00u);
  EXPECT_EQ(PixelAt(even, 6, 6), 0u);
  for (auto [x, y] : cells) {
    EXPECT_GE(y, 3);
    EXPECT_LT(y, 7);
  }
  // An even height centres one pixel higher than the next odd height.
  auto odd = Inked(arrow(13, 0));
  ASSERT_EQ(odd.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(odd[i], std::make_pair(cells[i].first, cells[i].second + 1));
  // Disabled: button shadow; on a dark brush: the 3D dark shadow.
  EXPECT_EQ(PixelAt(arrow(12, 0, false), 6, 4), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(arrow(12, 0, true, 0x101010), 6, 4), ColorToRGB(cl3DDkShadow));
  // From Vista on, a classic request draws the gradient-style triangle.
  QImage style2 = arrow(12, 2);
  SetOsVersionForTesting({OsPlatform::NT, 6, 0});
  EXPECT_EQ(Inked(arrow(12, 0)), Inked(style2));
  EXPECT_NE(Inked(style2), cells);

  // Direction arrows: up and down mirror each other's extent.
  SetOsVersionForTesting({OsPlatform::NT, 5, 1});
  auto direction = [](int dir) {
    return Inked(PaintImage(16, 16, [&](Canvas& c) { PaintDirectionArrow(c, {0, 0, 12, 12}, 0, dir, false, true); }));
  };
  auto up = direction(0), down = direction(1), left = direction(2), right = direction(3);
  // How many cells the leftmost column holds against the rightmost: a left
  // arrow has its tip on the left.
  auto tipOnLeft = [](const auto& cells) {
    int lo = 99, hi = -1;
    for (auto [x, y] : cells) lo = std::min(lo, x), hi = std::max(hi, x);
    int atLo = 0, atHi = 0;
    for (auto [x, y] : cells) atLo += x == lo, atHi += x == hi;
    return atLo < atHi;
  };
  ASSERT_FALSE(up.empty());
  // Up: (cx, cy-5), (cx+4, cy), (cx-4, cy) around (6, 6): the tip row is above the base.
  EXPECT_EQ(up.front().second, 2);
  EXPECT_EQ(up.back().second, 5);
  EXPECT_LT(up.front().second, down.front().second);
  EXPECT_TRUE(tipOnLeft(left));
  EXPECT_FALSE(tipOnLeft(right));
}

TEST_F(ScPaintingTest, CloseCrossGrowsAtHeightElevenAndWidthNine) {
  auto cross = [](int w, int h) {
    return Inked(PaintImage(20, 20, [&](Canvas& c) { PaintCloseCross(c, {0, 0, w, h}, clBlack, false, true); })).size();
  };
  EXPECT_EQ(cross(12, 8), cross(12, 10));  // the small cross up to a height of 10
  EXPECT_LT(cross(12, 10), cross(12, 11));
  EXPECT_LT(cross(8, 12), cross(9, 12));
  QImage disabled = PaintImage(20, 20, [](Canvas& c) { PaintCloseGlyph(c, {0, 0, 12, 12}, 0, false, false); });
  for (auto [x, y] : Inked(disabled)) EXPECT_EQ(PixelAt(disabled, x, y), ColorToRGB(clBtnShadow));
}

TEST_F(ScPaintingTest, CheckBoxGlyph) {
  GlyphColors colors;
  colors.frameColor = clBlack;
  colors.markColor = 0xFF0000;
  colors.fillColor = 0xFFFFFF;
  auto glyph = [&](int check, int draw) {
    return PaintImage(13, 13, [&](Canvas& c) { PaintCheckBoxGlyph(c, {0, 0, 13, 13}, check, draw, colors); });
  };
  const int mark[21][2] = {{2, 4}, {2, 5}, {2, 6}, {3, 5}, {3, 6}, {3, 7}, {4, 6}, {4, 7}, {4, 8}, {5, 5}, {5, 6},
                           {5, 7}, {6, 4}, {6, 5}, {6, 6}, {7, 3}, {7, 4}, {7, 5}, {8, 2}, {8, 3}, {8, 4}};
  QImage checked = glyph(1, 0);
  int markPixels = 0;
  for (int y = 1; y < 12; ++y)
    for (int x = 1; x < 12; ++x) markPixels += PixelAt(checked, x, y) == 0xFF0000u;
  EXPECT_EQ(markPixels, 21);
  for (const auto& m : mark) EXPECT_EQ(PixelAt(checked, 1 + m[0], 1 + m[1]), 0xFF0000u);
  EXPECT_EQ(PixelAt(checked, 0, 0), 0u);
  EXPECT_EQ(PixelAt(checked, 1, 1), 0xFFFFFFu);
  // Disabled: the mark in button shadow whatever was asked, on the disabled colour.
  QImage disabled = glyph(1, 3);
  for (const auto& m : mark) EXPECT_EQ(PixelAt(disabled, 1 + m[0], 1 + m[1]), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(disabled, 1, 1), ColorToRGB(clBtnFace));
  // Grayed: the inner rectangle less 2 in the mark colour.
  QImage grayed = glyph(2, 0);
  EXPECT_EQ(PixelAt(grayed, 3, 3), 0xFF0000u);
  EXPECT_EQ(PixelAt(grayed, 9, 9), 0xFF0000u);
  EXPECT_EQ(PixelAt(grayed, 2, 2), 0xFFFFFFu);
  // Pressed: the focus colour darkened.
  EXPECT_EQ(PixelAt(glyph(0, 1), 5, 5), DarkenColor(clWindow, 20));
  // Hot, style 1: a second frame in the hot stop colour.
  colors.hotTrackStyle = 1;
  colors.hotStopColor = 0x00A0FF;
  QImage hot = glyph(0, 2);
  EXPECT_EQ(PixelAt(hot, 0, 0), 0x00A0FFu);
  EXPECT_EQ(PixelAt(hot, 1, 1), 0x00A0FFu);
  EXPECT_EQ(PixelAt(hot, 2, 2), 0xFFFFFFu);
  // Hot, style 0: a two-pixel gradient ring, the middle untouched.
  colors.hotTrackStyle = 0;
  QImage ring = glyph(0, 2);
  EXPECT_NE(PixelAt(ring, 1, 1), 0xFFFFFFu);
  EXPECT_NE(PixelAt(ring, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(ring, 3, 3), 0xFFFFFFu);
}

TEST_F(ScPaintingTest, RadioButtonGlyph) {
  GlyphColors colors;
  colors.frameColor = 0x000080;
  colors.markColor = 0x000000;
  colors.fillColor = 0xFFFFFF;
  const TColor background = 0x00FF00;
  QImage image = PaintImage(
      15, 15,
      [&](Canvas& c) {
        PaintRadioButtonGlyph(c, {1, 1, 14, 14}, true, 0, colors, background, false, 0);
      },
      0xABCDEF);
  auto at = [&](int x, int y) { return PixelAt(image, x + 1, y + 1); };
  EXPECT_EQ(PixelAt(image, 0, 0), 0xABCDEFu);  // outside the glyph
  EXPECT_EQ(at(0, 0), background);
  EXPECT_EQ(at(12, 12), background);
  EXPECT_EQ(at(6, 0), 0x000080u);
  EXPECT_EQ(at(5, 0), LightenColor(0x000080, 10));
  EXPECT_EQ(at(4, 0), MixColors(0x000080, background, 128));
  EXPECT_EQ(at(3, 0), MixColors(0x000080, background, 40));
  EXPECT_EQ(at(6, 1), MixColors(0x000080, 0xFFFFFF, 40));
  EXPECT_EQ(at(6, 6), 0u);  // the dot
  EXPECT_EQ(at(6, 4), 0u);
  EXPECT_EQ(at(5, 4), MixColors(0x000000, 0xFFFFFF, 153));
  EXPECT_EQ(at(4, 4), 0xFFFFFFu);
  // Transparent: the key colour outside and on the smoothing pixels.
  QImage keyed = PaintImage(13, 13, [&](Canvas& c) {
    PaintRadioButtonGlyph(c, {0, 0, 13, 13}, false, 0, colors, background, true, 0xFF00FF);
  });
  EXPECT_EQ(PixelAt(keyed, 0, 0), 0xFF00FFu);
  EXPECT_EQ(PixelAt(keyed, 4, 0), 0xFF00FFu);
  EXPECT_EQ(PixelAt(keyed, 6, 6), 0xFFFFFFu);
  // Without full colour: plain frame and silver inner shading.
  SetScTrueColorForTesting(false);
  QImage low = PaintImage(13, 13, [&](Canvas& c) {
    PaintRadioButtonGlyph(c, {0, 0, 13, 13}, false, 0, colors, background, false, 0);
  });
  EXPECT_EQ(PixelAt(low, 5, 0), 0x000080u);
  EXPECT_EQ(PixelAt(low, 5, 1), clSilver);
  EXPECT_EQ(PixelAt(low, 4, 0), 0x000080u);
  EXPECT_EQ(PixelAt(low, 3, 0), background);
  // And no highlight box either.
  QImage noBox = PaintImage(10, 10, [](Canvas& c) {
    PaintHighlightBox(c, {0, 0, 10, 10}, gdDiagonalDown, 0xFF, 0xFF00);
  });
  EXPECT_EQ(Inked(noBox).size(), 0u);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// The highlight ring takes its own clip away again and gives the caller's
// back: drawing after it is still clipped as before.
TEST(ScPaintingClipTest, HighlightBoxKeepsTheCallersClip) {
  SetScTrueColorForTesting(true);
  QImage image = PaintImage(12, 12, [](Canvas& c) {
    c.IntersectClipRect({0, 0, 8, 8});
    PaintHighlightBox(c, {0, 0, 12, 12}, gdDiagonalDown, 0x0000FF, 0xFF0000);
    c.SetBrush({0x000000, BrushStyle::Solid});
    c.FillRect({4, 4, 12, 12});
  });
  EXPECT_NE(PixelAt(image, 0, 0), 0x00FF00u);  // the ring
  EXPECT_EQ(PixelAt(image, 3, 3), 0x00FF00u);  // inside the ring
  EXPECT_EQ(PixelAt(image, 5, 5), 0u);         // the fill, inside the caller's clip
  EXPECT_EQ(PixelAt(image, 9, 9), 0x00FF00u);  // outside it: neither ring nor fill
  EXPECT_EQ(PixelAt(image, 10, 1), 0x00FF00u);
}

}  // namespace
}  // namespace vandrel
