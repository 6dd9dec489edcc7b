/*
 * Checks toolbar layout as plain arithmetic on rectangles, with no widgets. LayOutToolbar takes
 * parameters and items with their present bounds and returns new bounds, a row count and a size; a
 * test that needs a second pass copies the bounds back itself. The spacer's groove is painted into
 * a map of characters and compared row by row.
 */
#include <gtest/gtest.h>

#include "controls/ScToolbarLayout.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// Every item starts at the origin with only its size set; wrapped layouts replace the place, but
// the overflow check reads it.
std::vector<ToolbarLayoutItem> Items(std::vector<Size> sizes) {
  std::vector<ToolbarLayoutItem> items;
  for (Size s : sizes) items.push_back({Rect{0, 0, s.cx, s.cy}});
  return items;
}

TEST(LayOutToolbar, RowsWrappingAndSizes) {
  const Size button{25, 25}, spacer{8, 25};
  // Controls start 4 pixels in and rows 2 down, and a control wraps when it would pass the width
  // less 4. In a 40-pixel row the 25-pixel spacer is centred: half the spare 15, rounded up to 8,
  // plus 2 gives 10. For a vertical toolbar, rows counts columns. The first control of a row is
  // placed even where it cannot fit, so width 0 yields three rows.
  struct Case {
    const char* what;
    ToolbarLayoutParams params;
    std::vector<Size> sizes;
    std::vector<Point> places;
    int rows, width, height;
  } cases[] = {
      {"five buttons and two spacers in 200 pixels",
       {.width = 200},
       {button, button, spacer, button, button, spacer, button},
       {{4, 2}, {29, 2}, {54, 2}, {62, 2}, {87, 2}, {112, 2}, {120, 2}},
       1,
       200,
       29},
      {"100 pixels wrap the fourth and fifth",
       {.width = 100},
       {button, button, button, button, button},
       {{4, 2}, {29, 2}, {54, 2}, {4, 27}, {29, 27}},
       2,
       100,
       54},
      {"labels under 60 x 40 buttons",
       {.width = 400, .rowHeight = 40},
       {{60, 40}, {60, 40}, {8, 25}},
       {{4, 2}, {64, 2}, {124, 10}},
       1,
       400,
       44},
      {"vertical, two columns, at the left",
       {.orientation = orVertical, .height = 60, .align = tbAlLeft},
       {button, button, button},
       {{4, 4}, {4, 29}, {29, 4}},
       2,
       54,
       60},
      {"alClient keeps its size",
       {.width = 100, .height = 80, .align = tbAlClient},
       {button, button, button, button},
       {{4, 2}, {29, 2}, {54, 2}, {4, 27}},
       2,
       100,
       80},
      {"a toolbar without room puts each control on a row of its own",
       {.width = 0},
       {button, button, button},
       {{4, 2}, {4, 27}, {4, 52}},
       3,
       0,
       79},
  };
  for (const Case& c : cases) {
    const ToolbarLayout layout = LayOutToolbar(c.params, Items(c.sizes));
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_EQ(layout.bounds[i].left, c.places[i].x) << c.what << " #" << i;
      EXPECT_EQ(layout.bounds[i].top, c.places[i].y) << c.what << " #" << i;
      EXPECT_EQ(layout.bounds[i].Width(), c.sizes[i].cx) << c.what;
    }
    EXPECT_EQ(layout.rows, c.rows) << c.what;
    EXPECT_EQ(layout.width, c.width) << c.what;
    EXPECT_EQ(layout.height, c.height) << c.what;
  }
}

TEST(LayOutToolbar, HiddenControlsRightToLeftAndManyChildren) {
  auto items = Items({{25, 25}, {25, 25}, {25, 25}});
  items[1].visible = false;
  items[1].bounds = {70, 70, 95, 95};
  items[2].rightToLeft = true;
  ToolbarLayout layout = LayOutToolbar({.width = 200}, items);
  EXPECT_EQ(layout.bounds[1], (Rect{70, 70, 95, 95}));  // left where it was
  // The hidden item takes no room, so the third falls at 29 and is then mirrored: 200 - 25 - 29 =
  // 146.
  EXPECT_EQ(layout.bounds[2].left, 200 - 25 - 29);

  std::vector<ToolbarLayoutItem> many = Items(std::vector<Size>(500, Size{25, 25}));
  layout = LayOutToolbar({.width = 300}, many);
  // 500 / 11 is 45 full rows; the remaining 5 buttons need one more, making 46 rows and a height
  // of 1154.
  EXPECT_EQ(layout.rows, 500 / 11 + 1);  // 11 buttons fit in 300 - 4
  EXPECT_EQ(layout.height, 25 * layout.rows + 4);
}

TEST(LayOutToolbar, OverflowButtonWithoutWrapping) {
  auto items = Items({{25, 25}, {25, 25}, {25, 25}, {25, 25}, {25, 25}});
  const ToolbarLayoutParams params{.wrapControls = false, .width = 100};
  // First pass: the controls are not placed yet, so nothing sticks out.
  ToolbarLayout layout = LayOutToolbar(params, items);
  EXPECT_FALSE(layout.overflowShown);
  EXPECT_EQ(layout.rows, 1);
  EXPECT_EQ(layout.bounds[4].left, 104);
  // Second pass sees the last control ending at 129, past 96.
  for (std::size_t i = 0; i < items.size(); ++i) items[i].bounds = layout.bounds[i];
  layout = LayOutToolbar(params, items);
  EXPECT_TRUE(layout.overflowShown);
  EXPECT_EQ(OverflowButtonBounds(100, 29), (Rect{86, 0, 100, 29}));
  // Wider: it fits again.
  layout = LayOutToolbar({.wrapControls = false, .width = 200, .overflowShown = true}, items);
  EXPECT_FALSE(layout.overflowShown);
}

TEST(TScSpacer, GrooveAndOrientation) {
  TScSpacer spacer;
  spacer.SetGrooved(true);
  const std::map<Color, char> legend = {{ColorToRGB(clBtnShadow), 'S'}, {ColorToRGB(clBtnHighlight), 'H'}};
  auto map = test::PixelMap(
      8, 25, [&](Canvas& c) { PaintSpacer(c, spacer); }, legend);
  // The groove leaves the first pixel of its length blank; shadow and highlight lie side by side
  // in columns 3 and 4.
  EXPECT_EQ(map[0], "........");
  for (int y = 1; y < 25; ++y) EXPECT_EQ(map[y], "...SH...") << y;

  // Turning swaps width and height, so 8 x 25 becomes 25 x 8 and the groove lies in rows 3 and 4.
  spacer.SetOrientation(orVertical);
  EXPECT_EQ(spacer.Width(), 25);
  EXPECT_EQ(spacer.Height(), 8);
  map = test::PixelMap(
      25, 8, [&](Canvas& c) { PaintSpacer(c, spacer); }, legend);
  EXPECT_EQ(map[3], "." + std::string(24, 'S'));
  EXPECT_EQ(map[4], "." + std::string(24, 'H'));
  EXPECT_EQ(map[2], std::string(25, '.'));

  spacer.SetGrooved(false);
  map = test::PixelMap(
      25, 8, [&](Canvas& c) { PaintSpacer(c, spacer); }, legend);
  EXPECT_EQ(map[3], std::string(25, '.'));

  TScSpacer loading;
  loading.BeginLoading();
  loading.SetOrientation(orVertical);  // a stored size is already turned
  EXPECT_EQ(loading.Width(), 8);
}

}  // namespace
}  // namespace vandrel
