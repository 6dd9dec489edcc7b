#include <gtest/gtest.h>

#include <Qt>
#include <climits>
#include <string>
#include <vector>

#include "controls/ScTrackBar.h"
#include "platform/os/Clock.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

struct Recorder {
  std::vector<std::string> log;
  bool allow = true;
  void Attach(TScTrackBar& bar) {
    bar.OnChanging = [this](QObject*, int v, bool& ok) {
      log.push_back("changing " + std::to_string(v));
      ok = allow;
    };
    bar.OnChange = [this, &bar](QObject*) { log.push_back("change " + std::to_string(bar.Position())); };
  }
};

TEST(TScTrackBarTest, RangeAndPositionWithTheirEvents) {
  TScTrackBar bar;
  Recorder r;
  r.Attach(bar);
  bar.SetMax(0);
  EXPECT_EQ(bar.Max(), 1);
  bar.SetMax(-7);
  EXPECT_EQ(bar.Max(), 1);
  bar.SetMax(10);
  bar.SetMin(20);
  EXPECT_EQ(bar.Min(), 9);
  EXPECT_EQ(bar.Position(), 9);  // pulled into the range, with both events
  EXPECT_EQ(r.log, (std::vector<std::string>{"changing 9", "change 9"}));
  bar.SetMin(0);
  r.log.clear();
  bar.SetPosition(15);
  EXPECT_EQ(bar.Position(), 10);
  // A value that clamps to the current one sends nothing (no level sent twice).
  bar.SetPosition(99);
  bar.SetPosition(10);
  EXPECT_EQ(r.log, (std::vector<std::string>{"changing 10", "change 10"}));
  // A refusal keeps the position and the thumb.
  const Rect thumb = bar.ThumbRect();
  r.allow = false;
  bar.SetPosition(3);
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_EQ(bar.ThumbRect(), thumb);
  // Track width: at least 4; the mixer thumb takes 6, others 8.
  bar.SetTrackWidth(2);
  EXPECT_EQ(bar.TrackWidth(), 4);
  bar.SetThumbStyle(tsMixer);
  EXPECT_EQ(bar.TrackWidth(), 6);
  bar.SetThumbStyle(tsBox);
  EXPECT_EQ(bar.TrackWidth(), 8);
}

TEST(TScTrackBarTest, TallerThanWideTurnsVerticalWithHomeAtMax) {
  TScTrackBar bar;
  bar.SetSize(40, 150);
  EXPECT_EQ(bar.Orientation(), orVertical);
  EXPECT_EQ(bar.ThumbLength(), 11);  // the pointer turned: 21 x 11
  bar.SetPosition(5);
  EXPECT_TRUE(bar.KeyDown(Qt::Key_Home));
  EXPECT_EQ(bar.Position(), 10);
  bar.KeyDown(Qt::Key_End);
  EXPECT_EQ(bar.Position(), 0);
  bar.KeyDown(Qt::Key_Down);
  EXPECT_EQ(bar.Position(), 0);
  bar.KeyDown(Qt::Key_Up);
  bar.KeyDown(Qt::Key_Plus);
  EXPECT_EQ(bar.Position(), 2);
  bar.SetPageSize(5);
  bar.KeyDown(Qt::Key_PageUp);
  bar.KeyDown(Qt::Key_PageUp);
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_FALSE(bar.KeyDown(Qt::Key_A));
  // Min at the bottom: the thumb of Max is at the top.
  EXPECT_EQ(bar.ThumbRect().top, 4);
  bar.SetSize(200, 35);
  EXPECT_EQ(bar.Orientation(), orHorizontal);
  bar.KeyDown(Qt::Key_Home);
  EXPECT_EQ(bar.Position(), 0);
}

TEST(TScTrackBarTest, TickSidesByThumbStyle) {
  struct Case {
    TThumbStyle style;
    TPointerType pointer;
    bool top, bottom;
  } cases[] = {
      {tsPointer, ptStandard, true, false},   {tsPointer, ptWin95, false, true}, {tsMixer, ptStandard, true, true},
      {tsXPPointer, ptStandard, true, false}, {tsBox, ptWin95, true, true},
  };
  for (const Case& c : cases) {
    TScTrackBar bar;
    bar.SetThumbStyle(c.style);
    bar.SetPointerType(c.pointer);
    const std::vector<TrackTick> ticks = bar.Ticks();
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks[0].before, c.top) << c.style << c.pointer;
    EXPECT_EQ(ticks[0].after, c.bottom) << c.style << c.pointer;
  }
  TScTrackBar vertical;
  vertical.SetSize(40, 150);
  EXPECT_TRUE(vertical.Ticks()[0].before);
  EXPECT_FALSE(vertical.Ticks()[0].after);  // a pointer: left side only
  vertical.SetTickStep(5);
  EXPECT_EQ(vertical.Ticks().size(), 3u);
}

TEST(TScTrackBarTest, OwnerDrawnTicksOfALevelSlider) {
  // The audio tab's level slider: vertical mixer, offset 9, width 6, Max 9.
  TScTrackBar bar;
  bar.SetSize(40, 150);
  bar.SetThumbStyle(tsMixer);
  bar.SetTrackOffset(9);
  bar.SetTrackWidth(6);
  bar.SetTrackFrame(fsFlat);
  bar.SetMax(9);
  bar.SetTickStyle(tkOwnerDraw);
  std::vector<std::pair<Point, int>> drawn;
  bar.OnDrawTick = [&](TScTrackBar&, Canvas&, Point at, int value) { drawn.push_back({at, value}); };
  test::PaintImage(40, 150, [&](Canvas& c) { bar.Paint(c); });
  ASSERT_EQ(drawn.size(), 10u);
  const int L = 21, H = 10, S = 150 - L - 8;
  EXPECT_EQ(bar.ThumbLength(), L);
  for (int v = 0; v <= 9; ++v) {
    const int t = static_cast<int>(v * (static_cast<double>(S) / 9));
    EXPECT_EQ(drawn[v].first, (Point{0, 150 - L - t - 4 + H})) << v;
    EXPECT_EQ(drawn[v].second, v);
  }
}

TEST(TScTrackBarTest, PagingTowardsAHeldClickStopsOnceTheThumbPassesIt) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  TScTrackBar bar;  // 200 x 35, pointer thumb 11 wide: travel 200 - 11 - 8 = 181
  std::vector<int> positions;
  bar.OnChange = [&](QObject*) { positions.push_back(bar.Position()); };
  const Rect track = bar.TrackRect();
  const int clickX = 4 + 181 * 4 / 10 + 5;  // over the thumb's place at 4
  bar.MouseDown(true, clickX, track.top + 1);
  EXPECT_EQ(positions, (std::vector<int>{1}));
  seam.Advance(199);
  EXPECT_EQ(positions.size(), 1u);
  seam.Advance(1);
  EXPECT_EQ(positions.size(), 2u);
  seam.Advance(100);
  EXPECT_EQ(positions.size(), 3u);
  seam.Advance(1000);
  // It stepped while the click lay ahead of the thumb's edge, then stopped.
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(bar.Paging());
  bar.MouseUp(true);
  EXPECT_FALSE(bar.RepeatTimerActive());
  // A page size of 0 never moves, and the release stops the timer.
  bar.SetPageSize(0);
  bar.MouseDown(true, track.right - 2, track.top + 1);
  seam.Advance(1000);
  EXPECT_EQ(bar.Position(), 5);
  bar.MouseUp(true);
  EXPECT_EQ(seam.ActiveCount(), 0);
}

TEST(TScTrackBarTest, DragPositionsRoundHalfToEven) {
  TScTrackBar bar;
  bar.SetSize(218, 35);  // track 9 .. 209: 200 pixels for 10 steps
  ASSERT_EQ(bar.TrackRect().Width(), 200);
  const int y = bar.ThumbRect().top + 5;
  bar.MouseDown(true, 9, y);  // the thumb's centre
  ASSERT_TRUE(bar.Dragging());
  struct Case {
    int dx, position;
  } cases[] = {{10, 0}, {30, 2}, {50, 2}, {70, 4}, {-50, 0}, {400, 10}, {190, 10}};
  for (const Case& c : cases) {
    bar.MouseMove(9 + c.dx, y);
    EXPECT_EQ(bar.Position(), c.position) << c.dx;
  }
  bar.MouseUp(true);
  EXPECT_FALSE(bar.Dragging());
}

TEST(TScTrackBarTest, DegenerateBarsAndRangesDrawAndNeverDivideByZero) {
  TScTrackBar tiny;
  tiny.SetSize(1, 1);
  EXPECT_EQ(tiny.Span(), 1);
  EXPECT_FALSE(tiny.HasTravel());
  const Rect thumb = tiny.ThumbRect();
  tiny.MouseDown(true, thumb.left + 1, thumb.top + 1);
  tiny.MouseMove(500, 500);
  EXPECT_EQ(tiny.Position(), 0);
  tiny.MouseUp(true);
  test::PaintImage(1, 1, [&](Canvas& c) { tiny.Paint(c); });
  // A huge range draws no endless row of ticks.
  TScTrackBar wide;
  wide.SetMin(INT_MIN + 1);
  wide.SetMax(INT_MAX);
  wide.SetPosition(INT_MAX);
  EXPECT_TRUE(wide.Ticks().empty());
  test::PaintImage(200, 35, [&](Canvas& c) { wide.Paint(c); });
  wide.KeyDown(Qt::Key_PageUp);
  EXPECT_EQ(wide.Position(), INT_MAX);
  // A custom thumb 33 wide: an 11-pixel thumb whose middle third is the mask.
  Bitmap custom(33, 20, 0x0000FF);
  for (int x = 11; x < 22; ++x)
    for (int yy = 0; yy < 20; ++yy) custom.SetPixel(x, yy, x < 14 ? 0xFFFFFF : 0x000000);
  TScTrackBar own;
  own.SetCustomThumb(custom);
  EXPECT_EQ(own.ThumbStyle(), tsCustom);
  EXPECT_EQ(own.ThumbLength(), 11);
  EXPECT_EQ(own.ThumbImage(0).Pixel(5, 5), 0x0000FFu);
  EXPECT_NE(own.ThumbImage(0).Pixel(1, 5), 0x0000FFu);  // masked out
}

}  // namespace
}  // namespace vandrel
