#include <gtest/gtest.h>

#include "controls/ScProgressBar.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

using test::PixelMap;
using test::Rows;

TEST(TScCustomProgressBarTest, ThirteenPartsGiveTheSplashSteps) {
  TScCustomProgressBar bar;
  std::vector<int> changes;
  bar.OnChange = [&](int percent) { changes.push_back(percent); };
  bar.SetTotalParts(13);
  std::vector<int> percents;
  for (int i = 0; i < 13; ++i) {
    bar.AdvancePart();
    percents.push_back(bar.Percent());
  }
  EXPECT_EQ(percents, (std::vector<int>{8, 15, 23, 31, 38, 46, 54, 62, 69, 77, 85, 92, 100}));
  EXPECT_EQ(changes, percents);
  // Beyond the total: stays, and no change is reported.
  bar.AdvanceParts(5);
  EXPECT_EQ(bar.PartsComplete(), 13);
  EXPECT_EQ(bar.Percent(), 100);
  EXPECT_EQ(changes.size(), 13u);
}

TEST(TScCustomProgressBarTest, PartsStayWithinTheTotal) {
  TScCustomProgressBar bar;
  bar.SetTotalParts(10);
  bar.AdvanceParts(4);
  EXPECT_EQ(bar.Percent(), 40);
  bar.AdvanceParts(-1);  // a negative step goes back, never to 100 %
  EXPECT_EQ(bar.PartsComplete(), 3);
  EXPECT_EQ(bar.Percent(), 30);
  bar.AdvanceParts(-50);
  EXPECT_EQ(bar.PartsComplete(), 0);
  EXPECT_EQ(bar.Percent(), 0);
  bar.SetPartsComplete(-7);
  EXPECT_EQ(bar.PartsComplete(), 0);
  bar.SetPartsComplete(2147483647);
  bar.AdvanceParts(2147483647);  // no overflow
  EXPECT_EQ(bar.PartsComplete(), 10);

  // A new total starts anew; while loading, the stored values stay.
  bar.SetTotalParts(20);
  EXPECT_EQ(bar.PartsComplete(), 0);
  EXPECT_EQ(bar.Percent(), 0);
  bar.BeginLoading();
  bar.SetPercent(55);
  bar.SetTotalParts(40);
  bar.SetPartsComplete(22);
  bar.Loaded();
  EXPECT_EQ(bar.PartsComplete(), 22);
  EXPECT_EQ(bar.Percent(), 55);

  // No parts to count: the percent is left alone.
  TScCustomProgressBar empty;
  empty.SetPercent(30);
  empty.AdvanceParts(3);
  EXPECT_EQ(empty.PartsComplete(), 0);
  EXPECT_EQ(empty.Percent(), 30);
  empty.SetTotalParts(-4);
  EXPECT_EQ(empty.TotalParts(), 0);
}

TEST(TScCustomProgressBarTest, StyleOrientationAndSegmentLimits) {
  TScCustomProgressBar bar;
  bar.SetBarStyle(bsLED);
  EXPECT_FALSE(bar.ShowPercent());
  EXPECT_EQ(bar.InteriorOffset(), 1);
  bar.SetBarStyle(bsTraditional);
  EXPECT_TRUE(bar.ShowPercent());
  EXPECT_EQ(bar.InteriorOffset(), 0);
  bar.SetSize(20, 100);
  EXPECT_EQ(bar.Orientation(), orVertical);
  bar.SetSize(100, 100);
  EXPECT_EQ(bar.Orientation(), orHorizontal);
  bar.SetNumSegments(0);
  EXPECT_EQ(bar.NumSegments(), 1);
  bar.SetNumSegments(500);
  EXPECT_EQ(bar.NumSegments(), 100);
  bar.SetBarColor(clRed);
  EXPECT_EQ(bar.GetFont().color, clRed);
  EXPECT_TRUE(bar.InSizeGripZone(95));
  EXPECT_FALSE(bar.InSizeGripZone(87));
}

TEST(TScCustomProgressBarTest, LedLayout) {
  struct Case {
    int length, count, percent;
    SegmentLayout layout;
  } cases[] = {
      {60, 20, 50, {6, 10, 0, 5}},      // short bar: ten segments of 6
      {200, 20, 50, {10, 20, 0, 10}},   //
      {205, 20, 100, {10, 20, 2, 20}},  // 5 left over: a 2-pixel margin
      {100, 7, 100, {14, 7, 1, 7}},     //
      {95, 20, 30, {4, 23, 1, 6}},      // left-over room becomes more segments
      {60, 20, 250, {6, 10, 0, 10}},    // above 100 %: never more than the count
      {5, 20, 50, {0, 10, 2, 5}},       // no room: no segments, only margins
      {0, 1, 50, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    const SegmentLayout l = LayoutProgressSegments(c.length, c.count, c.percent);
    EXPECT_EQ(l.size, c.layout.size) << c.length << "/" << c.count;
    EXPECT_EQ(l.count, c.layout.count) << c.length << "/" << c.count;
    EXPECT_EQ(l.margin, c.layout.margin) << c.length << "/" << c.count;
    EXPECT_EQ(l.lit, c.layout.lit) << c.length << "/" << c.count;
  }
}

TEST(TScCustomProgressBarTest, LedPainterStaysInsideTheBarAbove100Percent) {
  const auto legend = test::LegendWith({{clRed, 'R'}, {clWhite, 'W'}});
  const Rect r{2, 1, 14, 4};  // 12 long: ten segments of 1, a 1-pixel margin
  auto paint = [&](int percent) {
    return PixelMap(
        16, 5, [&](Canvas& c) { PaintProgressSegments(c, r, orHorizontal, clRed, clWhite, 20, percent); }, legend);
  };
  const Rows full = paint(300);
  EXPECT_EQ(full[0], std::string(16, '.'));
  EXPECT_EQ(full[4], std::string(16, '.'));
  EXPECT_EQ(full[1].substr(0, 2), "..");
  EXPECT_EQ(full[1].substr(14), "..");
  EXPECT_EQ(full, paint(100));
}

TEST(TScCustomProgressBarTest, SplashBarPixels) {
  // The splash window's bar: 13 parts, 6 pixels high, no border, no text.
  TScCustomProgressBar bar;
  bar.SetSize(40, 6);
  bar.SetBorderOuter(fsNone);
  bar.SetShowPercent(false);
  bar.SetBarColor(clRed);
  bar.SetTotalParts(13);
  for (int i = 0; i < 5; ++i) bar.AdvancePart();  // 38 %
  const auto legend = test::LegendWith({{clRed, 'R'}, {clWhite, 'W'}});
  const Rows map = PixelMap(
      40, 6, [&](Canvas& c) { bar.Paint(c); }, legend);
  // round(38 x 40 / 100) = 15 columns of bar, the rest back colour, all rows.
  EXPECT_EQ(map, Rows(6, std::string(15, 'R') + std::string(25, 'W')));
  bar.SetPercent(130);  // above 100: full
  EXPECT_EQ(PixelMap(
                40, 6, [&](Canvas& c) { bar.Paint(c); }, legend),
            Rows(6, std::string(40, 'R')));
  bar.SetOrientation(orVertical);
  bar.SetPercent(50);
  const Rows vertical = PixelMap(
      40, 6, [&](Canvas& c) { bar.Paint(c); }, legend);
  EXPECT_EQ(vertical[2], std::string(40, 'W'));
  EXPECT_EQ(vertical[3], std::string(40, 'R'));
  // Zero and negative sizes paint nothing.
  bar.SetSize(0, -3);
  EXPECT_EQ(PixelMap(
                4, 2, [&](Canvas& c) { bar.Paint(c); }, legend),
            Rows(2, "...."));
}

}  // namespace
}  // namespace vandrel
