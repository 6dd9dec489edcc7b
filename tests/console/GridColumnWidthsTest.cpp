// Fitted column widths: each column its text's width, the room left over
// shared among the growing columns.

#include <gtest/gtest.h>

#include "console/GridColumnWidths.h"

namespace vandrel {
namespace {

TEST(FitColumnWidths, EachColumnItsTextAndTheRoomLeftToTheGrowingOnes) {
  const struct {
    const char* what;
    std::vector<int> needed;
    int room;
    std::vector<int> growing;
    std::vector<int> widths;
  } cases[] = {
      // 3 columns of 40, 50, 60 take 153 pixels with their lines: 47 left.
      {"the rest in equal parts, the odd pixel to the first", {40, 50, 60}, 200, {0, 1}, {64, 73, 60}},
      {"one growing column takes it all", {40, 50, 60}, 200, {2}, {40, 50, 107}},
      {"exactly full: nothing to share", {40, 50, 60}, 153, {0, 1}, {40, 50, 60}},
      {"too narrow: every column keeps its text whole", {40, 50, 60}, 100, {0, 1}, {40, 50, 60}},
      {"no growing column: the rest stays empty", {40, 50, 60}, 200, {}, {40, 50, 60}},
      {"a growing index outside the columns is left out", {40, 50}, 100, {5, -1, 1}, {40, 58}},
      {"never under the grid's smallest width",
       {0, 2},
       0,
       {},
       {TScDBGrid::kMinColumnWidth, TScDBGrid::kMinColumnWidth}},
      {"no columns", {}, 300, {0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitColumnWidths(c.needed, c.room, c.growing), c.widths);
  }
}

}  // namespace
}  // namespace vandrel
