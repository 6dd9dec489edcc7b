/*
 * Checks a meter's arithmetic, its geometry and its painted pixels, and the plain border control
 * beside it. Range and value give a percentage, which shows as a bar or as a number of lit
 * segments; the tests check these figures directly and then paint into a pixel map, where each
 * character is one pixel and a dot is one left untouched. Out-of-range values, reversed bounds,
 * oversized counts and impossible sizes must all end in a limited result or an empty drawing.
 * Setter order matters, because a new value is held to the range in force at that moment.
 */
#include <gtest/gtest.h>

#include "controls/ScMeter.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

using test::PixelMap;
using test::Rows;

// TColor keeps red in its lowest byte, so 0x00FFFF is red plus green.
constexpr TColor kGreen = 0x008000, kYellow = 0x00FFFF;

TEST(TScMeterTest, RangeSettersAndClampedPercent) {
  TScMeter meter;
  meter.SetMax(0);  // equal to Min: Min + 1
  EXPECT_EQ(meter.Max(), 1);
  meter.SetMax(100);
  meter.SetMin(100);  // equal to Max: Max - 1
  EXPECT_EQ(meter.Min(), 99);
  meter.SetMin(0);
  meter.SetValue(250);
  EXPECT_EQ(meter.Value(), 100);
  EXPECT_EQ(meter.GetPercent(), 100);
  EXPECT_EQ(meter.LitSegments(), 10);
  meter.SetValue(-5);
  EXPECT_EQ(meter.Value(), 0);

  // Min above Max is accepted; percent and lit segments stay in range.
  meter.SetValue(0);
  meter.SetMin(50);
  meter.SetMax(10);
  EXPECT_EQ(meter.GetPercent(), 100);  // (0 - 50) x 100 div (10 - 50) would be 125
  EXPECT_EQ(meter.LitSegments(), 10);
  meter.SetValue(60);  // kept between the two bounds
  EXPECT_EQ(meter.Value(), 50);
  EXPECT_EQ(meter.GetPercent(), 0);
  // With reversed bounds both differences are negative and the signs cancel: (30 - 50) x 100 div
  // (10 - 50) = 50.
  meter.SetValue(30);
  EXPECT_EQ(meter.GetPercent(), 50);
  // The span of 4000000000 is already beyond a 32-bit int, before the multiplication by 100.
  meter.SetMin(-2000000000);
  meter.SetMax(2000000000);
  meter.SetValue(2000000000);
  EXPECT_EQ(meter.GetPercent(), 100);  // no overflow in the products
}

TEST(TScMeterTest, FullMeterFillsTheBarInEveryDirection) {
  TScMeter meter;
  // The rectangle is 53 wide and 158 high. Half of it comes out as 27 columns or 79 rows, and an
  // upward bar at 0 still has one row, 156 to 157.
  const Rect r{-1, -1, 52, 157};
  struct Case {
    TDirection direction;
    int value;
    Rect bar;
  } cases[] = {
      {dirUp, 100, {-1, -1, 52, 157}},    {dirDown, 100, {-1, -1, 52, 157}}, {dirLeft, 100, {-1, -1, 52, 157}},
      {dirRight, 100, {-1, -1, 52, 157}}, {dirUp, 0, {-1, 156, 52, 157}},    {dirRight, 50, {-1, -1, 26, 157}},
      {dirLeft, 50, {25, -1, 52, 157}},   {dirDown, 50, {-1, -1, 52, 78}},
  };
  for (const Case& c : cases) {
    meter.SetDirection(c.direction);
    meter.SetValue(c.value);
    EXPECT_EQ(meter.BarRect(r), c.bar) << c.direction << " " << c.value;
  }
  // A value beyond the range after Min and Max moved stays inside the rectangle.
  meter.SetValue(100);
  meter.SetMax(20);
  for (TDirection d : {dirUp, dirDown, dirLeft, dirRight}) {
    meter.SetDirection(d);
    EXPECT_EQ(meter.BarRect(r), r) << d;
  }
}

// The audience display's vote bar: 54 x 159, upwards, 0..101.
void VoteBar(TScMeter& meter, int value) {
  meter.SetSize(54, 159);
  meter.SetDirection(dirUp);
  meter.SetMeterType(mtNormal);
  meter.SetShowPercent(false);
  meter.SetBarColor(clRed);
  meter.SetBackColor(clWhite);
  // The range must grow before the value is set: under the default upper bound of 100, a value of
  // 101 would be cut to 100.
  meter.SetMax(101);
  meter.SetValue(value);
}

TEST(TScMeterTest, UpwardVoteBarFillsItsRows) {
  const auto legend = test::LegendWith({{clRed, 'R'}, {clWhite, 'W'}});
  {
    TScMeter meter;
    VoteBar(meter, 100);
    const Rows map = PixelMap(
        54, 159, [&](Canvas& c) { meter.Paint(c); }, legend);
    // The client area (157 rows from y = 1) is red from its row 1 to 156.
    const std::string column = test::Column(map, 27);
    // 100 of 101 leaves a single row of background at the top; the other 156 rows are red.
    EXPECT_EQ(column.substr(1, 1), "W");
    EXPECT_EQ(column.substr(2, 156), std::string(156, 'R'));
    EXPECT_EQ(map[2].substr(1, 52), std::string(52, 'R'));
  }
  {
    TScMeter meter;
    VoteBar(meter, 101);  // at Max: full, not wrapped to nothing
    const std::string column = test::Column(PixelMap(
                                                54, 159, [&](Canvas& c) { meter.Paint(c); }, legend),
                                            27)
                                   .substr(1, 157);
    EXPECT_EQ(column, std::string(157, 'R'));
  }
  {
    TScMeter meter;
    VoteBar(meter, 0);
    const std::string column = test::Column(PixelMap(
                                                54, 159, [&](Canvas& c) { meter.Paint(c); }, legend),
                                            27)
                                   .substr(1, 157);
    EXPECT_EQ(column, std::string(157, 'W'));
  }
}

TEST(TScMeterTest, LedSegmentsLightByGroup) {
  TScMeter meter;
  meter.SetValue(50);
  EXPECT_EQ(meter.SegmentTotal(), 10);
  EXPECT_EQ(meter.LitSegments(), 5);
  // An unlit segment is black whatever its group; a lit one takes its group's colour, so raising
  // the value does not recolour the segments below.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(meter.SegmentColor(k), k < 5 ? kGreen : clBlack) << k;
  meter.SetValue(90);
  EXPECT_EQ(meter.SegmentColor(4), kGreen);
  EXPECT_EQ(meter.SegmentColor(5), kYellow);
  EXPECT_EQ(meter.SegmentColor(8), clRed);
  EXPECT_EQ(meter.SegmentColor(9), clBlack);

  // Geometry of a 10-segment meter 70 wide: (length - (N - 2) x S) div N.
  const std::vector<Rect> rects = meter.SegmentRects(Rect{0, 0, 70, 10});
  ASSERT_EQ(rects.size(), 10u);
  EXPECT_EQ(rects[0], (Rect{0, 0, 5, 10}));
  EXPECT_EQ(rects[1], (Rect{7, 0, 12, 10}));
  // Upwards the first segment lies at the bottom, rows 65 to 70.
  meter.SetDirection(dirUp);
  EXPECT_EQ(meter.SegmentRects(Rect{0, 0, 10, 70})[0], (Rect{0, 65, 10, 70}));

  // Pixel map: a 5-segment meter 40 % lit, one pixel shorter at each segment's top.
  TScMeter small;
  small.SetSize(30, 8);
  small.SetBorderOuter(fsNone);
  small.SetSegSpacing(1);
  // The groups hold 2 + 2 + 1 = 5 segments, so a value of 40 lights two, both in the first group.
  small.SetSegCount(1, 2);
  small.SetSegCount(2, 2);
  small.SetSegCount(3, 1);
  small.SetSegOffColor(clWhite);
  small.SetValue(40);
  const auto legend = test::LegendWith({{kGreen, 'G'}, {clWhite, 'W'}});
  const Rows map = PixelMap(
      30, 8, [&](Canvas& c) { small.Paint(c); }, legend);
  EXPECT_EQ(map[0], std::string(30, 'K'));
  // Drawing area (1, 0, 28, 7): segments (27 - 3) div 5 = 4 wide, 1 apart, rows 1 to 6.
  EXPECT_EQ(map[1], "KGGGGKGGGGKWWWWKWWWWKWWWWKKKKK");
  EXPECT_EQ(map[6], map[1]);
  EXPECT_EQ(map[7], std::string(30, 'K'));
}

TEST(TScMeterTest, SegmentTotalNeverWrapsToZero) {
  TScMeter meter;
  meter.SetSegCount(1, 0);
  EXPECT_EQ(meter.GetSegCount(1), 1);
  // 3 x 255 = 765, so the total needs more than a byte even though each group's count fits in one.
  for (int group = 1; group <= 3; ++group) meter.SetSegCount(group, 255);
  meter.SetSegCount(4, 9);  // no such group
  EXPECT_EQ(meter.SegmentTotal(), 765);
  meter.SetValue(100);
  EXPECT_EQ(meter.LitSegments(), 765);
  meter.SetSegCount(1, 254);
  meter.SetSegCount(2, 1);
  meter.SetSegCount(3, 1);  // 256: a byte would make it 0
  EXPECT_EQ(meter.SegmentTotal(), 256);
  EXPECT_TRUE(meter.SegmentRects(Rect{0, 0, 100, 10}).empty());  // too many to fit: none drawn
  // Painting has to cope with this count as well.
  const Rows map = PixelMap(
      150, 30, [&](Canvas& c) { meter.Paint(c); }, test::ClassicLegend());
  EXPECT_EQ(map[15][75], 'K');
}

TEST(TScMeterTest, TooSmallOrBadSizesDrawNothing) {
  TScMeter meter;
  // The canvas is wider than the meter, so the dots cover the meter's own area and the columns
  // beside it.
  meter.SetSize(3, 30);
  EXPECT_EQ(PixelMap(5, 30, [&](Canvas& c) { meter.Paint(c); }, {}), Rows(30, "....."));
  meter.SetSize(-10, -10);
  EXPECT_EQ(meter.GetClientRect(), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(PixelMap(5, 5, [&](Canvas& c) { meter.Paint(c); }, {}), Rows(5, "....."));
  // Borders wider than the control: the client area is empty, not inside out.
  meter.SetSize(6, 6);
  // Two borders of 5 need 10 pixels where there are only 6.
  meter.SetBorderWidth(5);
  EXPECT_EQ(meter.GetClientRect(), (Rect{0, 0, 0, 0}));
  // The pixels are not compared; painting only has to get through with an empty client area.
  PixelMap(6, 6, [&](Canvas& c) { meter.Paint(c); }, {});
}

TEST(TScBorderTest, FrameOnlyAndFrameController) {
  TScBorder border;
  border.SetSize(6, 5);
  const auto legend = test::ClassicLegend();
  // fsGroove: shadow then highlight; the interior shows what was there.
  EXPECT_EQ(PixelMap(
                6, 5, [&](Canvas& c) { border.Paint(c); }, legend),
            (Rows{"SSSSSH", "SHHHSH", "SH..SH", "SSSSSH", "HHHHHH"}));
  // The groove takes two pixels on every side, leaving 2 x 1: the two dots in the map above.
  EXPECT_EQ(border.GetClientRect(), (Rect{2, 2, 4, 3}));

  TScFrameController controller;
  controller.SetFrameStyle(fsFlat);
  // Attaching the controller is not enough to change the frame here: its style reaches the border
  // only once FrameVisible is set.
  border.SetFrameController(&controller);
  controller.UpdateAllControls();
  EXPECT_EQ(border.BorderOuter(), fsGroove);  // FrameVisible False: unchanged
  controller.SetFrameVisible(true);
  controller.UpdateAllControls();
  EXPECT_EQ(border.BorderOuter(), fsFlat);
}

TEST(TScMeterTest, TrapezoidGeometry) {
  const Rect r{0, 0, 20, 40};
  // Corners run top left, top right, bottom right, bottom left. The short side of 6 is centred in
  // 20, so it spans 7 to 13, and for an upward bar that goes from large to small it is the top.
  EXPECT_EQ(GetTrapezoidQuad(r, 6, tsCenter, dirUp, tdLargeToSmall),
            (Quad{Point{7, 0}, Point{13, 0}, Point{20, 40}, Point{0, 40}}));
  EXPECT_EQ(GetTrapezoidQuad(r, 6, tsLeft, dirUp, tdSmallToLarge),
            (Quad{Point{0, 0}, Point{20, 0}, Point{6, 40}, Point{0, 40}}));
  // A short side of 99 is limited to the full width of 20, which makes the shape a plain
  // rectangle.
  EXPECT_EQ(GetTrapezoidQuad(r, 99, tsRight, dirDown, tdSmallToLarge),
            (Quad{Point{0, 0}, Point{20, 0}, Point{20, 40}, Point{0, 40}}));
  const Rect wide{0, 0, 40, 20};
  EXPECT_EQ(GetTrapezoidQuad(wide, 6, tsCenter, dirRight, tdLargeToSmall),
            (Quad{Point{0, 0}, Point{40, 7}, Point{40, 13}, Point{0, 20}}));
  // A negative short side counts as 0, so the left end shrinks to a point at half the height, y =
  // 10.
  EXPECT_EQ(GetTrapezoidQuad(wide, -3, tsCenter, dirLeft, tdLargeToSmall),
            (Quad{Point{0, 10}, Point{40, 0}, Point{40, 20}, Point{0, 10}}));
  const Quad q = GetTrapezoidQuad(r, 6, tsCenter, dirUp, tdLargeToSmall);
  // Halfway down, the slanted sides are at x = 3.5 and 16.5; both lose the fraction, giving 3 and
  // 16.
  EXPECT_EQ(ClipQuadToRect(q, Rect{0, 20, 20, 40}, dirUp),
            (Quad{Point{3, 20}, Point{16, 20}, Point{20, 40}, Point{0, 40}}));
  // Each corner moves outwards by 2 in both x and y, so (7, 0) becomes (5, -2).
  EXPECT_EQ(InflateQuad(q, 2), (Quad{Point{5, -2}, Point{15, -2}, Point{22, 42}, Point{-2, 42}}));

  // A trapezoidal meter paints inside its bounds in every direction and type.
  TScMeter meter;
  meter.SetMeterShape(msTrapezoidal);
  meter.SetShowPercent(false);
  meter.SetBorderOuter(fsLowered);
  meter.SetSize(40, 40);
  meter.SetValue(60);
  for (TDirection d : {dirUp, dirDown, dirLeft, dirRight})
    for (TScMeterType type : {mtNormal, mtBar3D, mtLED})
      for (TTrapDirect td : {tdLargeToSmall, tdSmallToLarge}) {
        meter.SetDirection(d);
        meter.SetMeterType(type);
        meter.SetTrapezoidDir(td);
        // The canvas is 4 pixels larger than the meter each way. Row and column 41 lie outside its
        // 0 to 39, so any paint there means that a slanted side or the 3D look has spilled over.
        const Rows map = PixelMap(44, 44, [&](Canvas& c) { meter.Paint(c); }, {});
        EXPECT_EQ(map[41], std::string(44, '.'));
        EXPECT_EQ(test::Column(map, 41), std::string(44, '.'));
      }
}

}  // namespace
}  // namespace vandrel
