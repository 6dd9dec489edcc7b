#include "database/GEVrsSeat.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

constexpr Color kBack = 0x00FF00;
constexpr Color kYesOn = 0x0000FF, kNoOn = 0xFF0000, kAbstainOn = 0x00FFFF, kOff = 0x808080;

// A loaded symbol whose three vote objects are 10 x 10 squares side by side
// (or all in the Yes place where asYes is given for No).
GEVrsSeat VoteSeat(bool severalResults, bool noAsYes = false) {
  GEVrsSeat seat(nullptr, severalResults);
  const Color on[] = {0xFFFFFF, kYesOn, kNoOn, kAbstainOn};
  for (int o = 0; o < GEVrsSeat::kObjectCount; ++o) {
    seat.SetShape(o, o == GEVrsSeat::kNo && noAsYes ? ~2 : 2);
    seat.SetXSize(o, 10);
    seat.SetYSize(o, 10);
    seat.SetXPos(o, static_cast<std::uint32_t>(o * 10));
    seat.SetYPos(o, 0);
    seat.SetONColor(o, on[o]);
    seat.SetOFFColor(o, kOff);
  }
  seat.MarkLoaded();
  return seat;
}

// What the action draws on a 40 x 10 image: the centre colour of each of the
// four 10-pixel cells, "." where nothing was drawn.
std::string Cells(GEVrsSeat& seat, const std::function<void()>& action) {
  QImage image = test::PaintImage(
      40, 10,
      [&](Canvas& canvas) {
        seat.SetCanvas(&canvas);
        action();
        seat.SetCanvas(nullptr);
      },
      kBack);
  std::string cells;
  for (int cell = 0; cell < 4; ++cell) {
    switch (test::PixelAt(image, cell * 10 + 5, 5)) {
      case kBack: cells += '.'; break;
      case kOff: cells += 'o'; break;
      case kYesOn: cells += 'Y'; break;
      case kNoOn: cells += 'N'; break;
      case kAbstainOn: cells += 'A'; break;
      case 0xFFFFFF: cells += 'P'; break;
      default: cells += '?';
    }
  }
  return cells;
}

TEST(GEVrsSeatTest, CornersOfARotatedRectangleFollowTheQuarterTurnsOfTheRoundedOffsets) {
  struct Case {
    std::uint32_t angle;
    std::array<Point, 4> corners;
  };
  const Case cases[] = {
      {0, {{{100, 100}, {120, 100}, {120, 110}, {100, 110}}}},
      {90, {{{100, 100}, {100, 120}, {90, 120}, {90, 100}}}},
      {180, {{{100, 100}, {80, 100}, {80, 90}, {100, 90}}}},
      {270, {{{100, 100}, {100, 80}, {110, 80}, {110, 100}}}},
      // -5.0 + 0.5 truncates toward zero: -4.
      {30, {{{100, 100}, {117, 110}, {112, 119}, {96, 109}}}},
  };
  for (const Case& c : cases) {
    GEVrsSeat seat;
    seat.SetShape(1, 2);
    seat.SetXSize(1, 20);
    seat.SetYSize(1, 10);
    seat.SetXPos(1, 100);
    seat.SetYPos(1, 100);
    ASSERT_TRUE(seat.SetAngle(1, c.angle));
    EXPECT_EQ(seat.Object(1).Corners, c.corners) << c.angle;
  }
  // The same remainder a quarter turn on gives the same offsets turned.
  GEVrsSeat a, b;
  for (GEVrsSeat* s : {&a, &b}) {
    s->SetShape(0, 2);
    s->SetXSize(0, 23);
    s->SetYSize(0, 7);
  }
  a.SetAngle(0, 10);
  b.SetAngle(0, 100);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(b.Object(0).Corners[k].x, -a.Object(0).Corners[k].y) << k;
    EXPECT_EQ(b.Object(0).Corners[k].y, a.Object(0).Corners[k].x) << k;
  }
}

TEST(GEVrsSeatTest, SettersRefuseValuesOutOfRangeAndBadIndexesAndChangeNothing) {
  GEVrsSeat seat;
  const vrsobject defaults = seat.Object(2);
  EXPECT_EQ(defaults.XSize, 10u);
  EXPECT_EQ(defaults.OFFColor, 0xC0C0C0u);
  EXPECT_FALSE(seat.SetXSize(2, 0));
  EXPECT_FALSE(seat.SetXSize(2, 257));
  EXPECT_FALSE(seat.SetYSize(2, 0));
  EXPECT_FALSE(seat.SetYSize(2, 257));
  EXPECT_FALSE(seat.SetAngle(2, 360));
  EXPECT_FALSE(seat.SetShape(2, 4));
  EXPECT_FALSE(seat.SetONOutlineThickness(2, 101));
  EXPECT_FALSE(seat.SetOFFOutlineThickness(2, -1));
  EXPECT_EQ(seat.Object(2), defaults);
  for (int bad : {-1, 4, 100}) {
    EXPECT_FALSE(seat.SetShape(bad, 1)) << bad;
    EXPECT_FALSE(seat.SetXPos(bad, 1)) << bad;
    EXPECT_FALSE(seat.SetObjectBlink(bad, true)) << bad;
    seat.SetONColor(bad, 0x123456);
    EXPECT_EQ(seat.GetShape(bad), 0) << bad;
    EXPECT_EQ(seat.GetXSize(bad), 0u) << bad;
    EXPECT_EQ(seat.GetONColor(bad), 0u) << bad;
    EXPECT_FALSE(seat.IsObjectBlinking(bad)) << bad;
  }
  EXPECT_FALSE(seat.SetObjectOn(4, true));
  EXPECT_FALSE(seat.SetObjectOn(-2, true));

  // A square takes either size as both; "As Yes" codes are accepted.
  ASSERT_TRUE(seat.SetShape(1, 1));
  ASSERT_TRUE(seat.SetXSize(1, 256));
  EXPECT_EQ(seat.GetYSize(1), 256u);
  ASSERT_TRUE(seat.SetYSize(1, 7));
  EXPECT_EQ(seat.GetXSize(1), 7u);
  ASSERT_TRUE(seat.SetShape(3, ~3));
  EXPECT_EQ(seat.GetShape(3), -4);
}

TEST(GEVrsSeatTest, SwitchingLightsOneVoteObjectWithoutSeveralResultsAndEachOnItsOwnWithThem) {
  // A symbol not loaded draws nothing.
  GEVrsSeat unloaded(nullptr, false);
  unloaded.SetShape(1, 2);
  EXPECT_EQ(Cells(unloaded, [&] { unloaded.SetObjectOn(1, true); }), "....");

  GEVrsSeat single = VoteSeat(false);
  EXPECT_EQ(Cells(single, [&] { single.SetObjectOn(1, true); }), ".Yoo");
  EXPECT_EQ(Cells(single, [&] { single.SetObjectOn(2, true); }), ".oNo");
  EXPECT_FALSE(single.IsObjectOn(1));
  EXPECT_EQ(Cells(single, [&] { single.SetObjectOn(0, true); }), "P...");
  EXPECT_TRUE(single.IsObjectOn(2));
  // A closed vote lights all three to show the seat has voted.
  EXPECT_EQ(Cells(single, [&] { single.SetObjectOn(-1, true); }), ".YNA");
  EXPECT_EQ(Cells(single, [&] { single.DrawAll(); }), "PYNA");

  GEVrsSeat several = VoteSeat(true);
  several.SetObjectOn(1, true);
  EXPECT_EQ(Cells(several, [&] { several.SetObjectOn(2, true); }), "..N.");
  EXPECT_TRUE(several.IsObjectOn(1));

  // Blinking puts the object out without drawing it; the other votes go off.
  EXPECT_EQ(Cells(single, [&] { single.SetObjectBlink(3, true); }), ".oo.");
  EXPECT_TRUE(single.IsObjectBlinking(3));
  EXPECT_FALSE(single.IsObjectOn(3));
  EXPECT_FALSE(single.IsObjectOn(1));
  single.SetObjectOn(3, false);
  EXPECT_FALSE(single.IsObjectBlinking(3));
  EXPECT_EQ(Cells(single, [&] { single.DrawObject(3, true); }), "...A");
}

TEST(GEVrsSeatTest, AnAsYesObjectLightsInTheYesPlaceAndNeverPaintsOutTheLitVote) {
  GEVrsSeat seat = VoteSeat(false, true);
  // No lights in the Yes place with its own colour.
  EXPECT_EQ(Cells(seat, [&] { seat.SetObjectOn(2, true); }), ".N.o");
  // Drawn off while Yes is on, it draws nothing.
  seat.SetObjectOn(1, true);
  EXPECT_EQ(Cells(seat, [&] { seat.DrawObject(2, false); }), "....");
  // With nothing on it shows the Yes object's off style.
  seat.SetObjectOn(1, false);
  EXPECT_EQ(Cells(seat, [&] { seat.DrawObject(2, false); }), ".o..");

  GEVrsSeat several = VoteSeat(true, true);
  EXPECT_EQ(Cells(several, [&] { several.DrawObject(2, true); }), "....");
}

TEST(GEVrsSeatTest, RangesMovesAndScalingKeepSizesAndOutlinesLoadable) {
  GEVrsSeat seat = VoteSeat(false);
  seat.SetShape(0, 0);
  std::uint32_t low = 0, high = 0;
  seat.GetXRange(low, high);
  EXPECT_EQ(low, 10u);
  EXPECT_EQ(high, 30u);
  seat.MoveX(-15);
  seat.GetXRange(low, high);
  // Compared as unsigned: the object moved off the left edge is the largest.
  EXPECT_EQ(low, 5u);
  EXPECT_EQ(high, static_cast<std::uint32_t>(-5));
  EXPECT_EQ(seat.GetXPos(0), 0u);  // not in use: not moved
  seat.MoveX(15);

  GEVrsSeat empty;
  empty.GetYRange(low, high);
  EXPECT_EQ(low, 0xFFFFFFFFu);
  EXPECT_EQ(high, 0u);

  // Stretch and shrink back: the same symbol.
  seat.SetONOutlineThickness(1, 3);
  const GEVrsSeat before = seat;
  seat.Scale(2.0f);
  EXPECT_EQ(seat.GetXSize(1), 20u);
  EXPECT_EQ(seat.GetXPos(3), 60u);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 6);
  seat.Scale(0.5f);
  for (int o = 0; o < 4; ++o) EXPECT_EQ(seat.Object(o), before.Object(o)) << o;

  // Far stretches stay within what the setters and the loader accept.
  seat.SetONOutlineThickness(1, 90);
  seat.Scale(40.0f);
  EXPECT_EQ(seat.GetXSize(1), 256u);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 100);
  seat.Scale(0.001f);
  EXPECT_EQ(seat.GetXSize(1), 1u);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 0);

  // An unloaded symbol is not scaled.
  GEVrsSeat unloaded;
  unloaded.SetShape(0, 2);
  unloaded.Scale(3.0f);
  EXPECT_EQ(unloaded.GetXSize(0), 10u);
}

}  // namespace
}  // namespace vandrel
