// Where windows go on the desktop: within a present screen whatever place or
// size was stored, and the audience display clear of the operator's controls.

#include "platform/forms/ScreenPlace.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

const QMargins kFrame(4, 30, 4, 4);

TEST(FitInAreas, KeepsTheWindowAndItsFrameOnAPresentScreen) {
  const QList<QRect> one{QRect(0, 0, 1920, 1080)};
  // Two side by side: a second monitor to the right.
  const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QList<QRect> scaled{QRect(0, 0, 960, 540)};  // 1920x1080 at a scale of 2
  struct Case {
    const char* what;
    QRect wanted;
    QSize minimum;
    QList<QRect> areas;
    QRect fitted;
  } cases[] = {
      {"inside stays", QRect(100, 100, 618, 410), {550, 350}, one, QRect(100, 100, 618, 410)},
      {"off the right edge moves in", QRect(1700, 900, 618, 410), {550, 350}, one, QRect(1298, 666, 618, 410)},
      {"off the top left moves in", QRect(-300, -50, 618, 410), {550, 350}, one, QRect(4, 30, 618, 410)},
      {"the designed main window at scale 2 shrinks",
       QRect(0, 0, 1024, 740),
       {320, 240},
       scaled,
       QRect(4, 30, 952, 506)},
      {"a stored place at scale 2 moves onto the screen",
       QRect(1500, 900, 618, 410),
       {550, 350},
       scaled,
       QRect(338, 126, 618, 410)},
      {"on the second monitor it stays there", QRect(2000, 100, 618, 410), {550, 350}, two, QRect(2000, 100, 618, 410)},
      {"half on the second monitor goes to it",
       QRect(2900, 100, 618, 410),
       {550, 350},
       two,
       QRect(2578, 100, 618, 410)},
      {"no minimum larger than the screen loses the title bar",
       QRect(0, 0, 1024, 740),
       {1000, 600},
       scaled,
       QRect(4, 30, 1000, 600)},
  };
  for (const Case& c : cases) EXPECT_EQ(FitInAreas(c.wanted, kFrame, c.minimum, c.areas), c.fitted) << c.what;
  EXPECT_EQ(FitInAreas(QRect(5000, 5000, 10, 10), kFrame, {}, {}), QRect(5000, 5000, 10, 10)) << "no screens";
}

TEST(SeenInAreas, NeedsACornerOfTheWindowOnAScreen) {
  const QList<QRect> one{QRect(0, 0, 1920, 1080)};
  EXPECT_TRUE(SeenInAreas(QRect(1800, 1000, 618, 410), one));
  EXPECT_FALSE(SeenInAreas(QRect(1880, 1000, 618, 410), one));
  EXPECT_FALSE(SeenInAreas(QRect(2000, 100, 618, 410), one));  // a monitor gone
}

TEST(PlaceClearOf, UsesASecondScreenElseLeavesTheOperatorClear) {
  const QSize display(618, 410), minimum(550, 350);
  const QRect mainFrame(0, 0, 1032, 774);
  // Over a 1024x768 screen the main window leaves no room beside it.
  const QList<QRect> toolbarAndVoting{QRect(4, 70, 1024, 30), QRect(4, 130, 800, 220)};
  {
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    const QRect place = PlaceClearOf(display, minimum, kFrame, mainFrame, toolbarAndVoting, two).client;
    EXPECT_TRUE(two[1].contains(place.marginsAdded(kFrame))) << "the second screen";
    const QRect left = PlaceClearOf(display, minimum, kFrame, QRect(1920, 0, 1032, 774), {}, two).client;
    EXPECT_TRUE(two[0].contains(left.marginsAdded(kFrame))) << "the screen the operator is not on";
  }
  {
    const QList<QRect> wide{QRect(0, 0, 1920, 1080)};
    const QRect place = PlaceClearOf(display, minimum, kFrame, QRect(0, 0, 1032, 774), toolbarAndVoting, wide).client;
    EXPECT_EQ(place, QRect(1036, 30, 618, 410)) << "beside the main window";
  }
  {
    const QList<QRect> small{QRect(0, 0, 1024, 768)};
    const HallPlace hall = PlaceClearOf(display, minimum, kFrame, mainFrame, toolbarAndVoting, small);
    const QRect place = hall.client;
    EXPECT_TRUE(hall.clear);
    EXPECT_TRUE(small[0].contains(place.marginsAdded(kFrame)));
    for (const QRect& control : toolbarAndVoting)
      EXPECT_FALSE(place.marginsAdded(kFrame).intersects(control)) << "covers a control";
    EXPECT_GE(place.height(), minimum.height());
  }
}

TEST(PlaceClearOf, OnTheOperatorsFilledScreenTakesTheLargestClearPlaceElseLiesBehindTheOperator) {
  const QSize display(618, 410), minimum(550, 350);
  const QRect screen(0, 0, 1024, 768);
  // 1024x768 at a scale of 2: smaller than the display's least size.
  const QRect scaled(0, 0, 512, 384);
  // The main window as it opens on 1024x768: its toolbar and the voting
  // tab's toolbar, mode, status and handling groups. No room between them
  // holds 550x350 with its frame.
  const QList<QRect> voting{QRect(4, 48, 1016, 29), QRect(5, 261, 1012, 29), QRect(9, 299, 440, 150),
                            QRect(455, 299, 342, 150), QRect(9, 453, 220, 52)};
  // A toolbar and a panel down the left leave a room narrower than the display.
  const QList<QRect> leftPanel{QRect(0, 40, 1024, 30), QRect(0, 70, 440, 698)};
  struct Case {
    const char* what;
    QRect area;
    QList<QRect> controls;
    QRect place;
    bool clear;
  } cases[] = {
      {"nothing to leave clear: the bottom right corner", screen, {}, QRect(402, 354, 618, 410), true},
      {"a narrow room: as wide as it is", screen, leftPanel, QRect(444, 354, 576, 410), true},
      // Behind a main window that fills the screen every place is hidden
      // alike: the least size, as low and as far right as it goes.
      {"no room: behind, at the least size", screen, voting, QRect(470, 414, 550, 350), false},
      {"a screen smaller than the least size: the screen's size, behind",
       scaled,
       {QRect(2, 20, 508, 15)},
       QRect(4, 30, 504, 350),
       false},
  };
  for (const Case& c : cases) {
    const HallPlace place = PlaceClearOf(display, minimum, kFrame, c.area, c.controls, {c.area});
    EXPECT_EQ(place.client, c.place) << c.what;
    EXPECT_EQ(place.clear, c.clear) << c.what;
    EXPECT_TRUE(c.area.contains(place.client.marginsAdded(kFrame))) << c.what;
  }
}

}  // namespace
}  // namespace vandrel
