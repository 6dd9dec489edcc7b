/*
 * Checks the drop-down's placement and frame arithmetic by calling plain functions, with no window
 * or event loop. Placement runs through a table in which each row gives a control, a size and a
 * work area with the expected corner. The frame is checked as a client rectangle and as a small
 * picture in letters.
 */
#include <gtest/gtest.h>

#include "controls/ScPopups.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

TEST(PlaceDropDown, PlacementTable) {
  const Rect screen{0, 0, 800, 600};
  struct Case {
    const char* what;
    Rect control;
    // Opens at the control's bottom edge, or above the control when it does not fit: 590 + 40 =
    // 630 passes 600, so the top becomes 570 - 40 = 530.
    Size size;
    // Right alignment gives 180 - 50 = 130. Centring halves left + right - width as a whole: (-21
    // + 0 - 0) / 2 gives -10, where rounding down would give -11.
    TAlignment alignment;
    // The pair -1, -1 means no offset, so alignment decides. Other values are added to the
    // control's top left corner: 100 + 5 and 100 + 7.
    Point offset;
    // The result is pushed back inside: 780 + 50 = 830 passes 800, so the left becomes 750.
    Rect workArea;
    Point expected;
  } cases[] = {
      {"below, right edges lined up", {100, 100, 180, 120}, {50, 40}, taRightJustify, {-1, -1}, screen, {130, 120}},
      {"below, left edges lined up", {100, 100, 180, 120}, {50, 40}, taLeftJustify, {-1, -1}, screen, {100, 120}},
      {"centred", {100, 100, 180, 120}, {50, 40}, taCenter, {-1, -1}, screen, {115, 120}},
      {"centred, odd difference rounds down", {100, 100, 181, 120}, {50, 40}, taCenter, {-1, -1}, screen, {115, 120}},
      {"centred, negative rounds toward zero",
       {-21, 0, 0, 10},
       {0, 5},
       taCenter,
       {-1, -1},
       {-100, -100, 800, 600},
       {-10, 10}},
      {"at the screen's bottom opens above",
       {100, 570, 180, 590},
       {50, 40},
       taLeftJustify,
       {-1, -1},
       screen,
       {100, 530}},
      {"at the right edge moves left", {780, 100, 800, 120}, {50, 40}, taLeftJustify, {-1, -1}, screen, {750, 120}},
      {"left overflow pushed back", {0, 100, 20, 120}, {50, 40}, taRightJustify, {-1, -1}, screen, {0, 120}},
      {"offset from the control's corner", {100, 100, 180, 120}, {50, 40}, taRightJustify, {5, 7}, screen, {105, 107}},
      {"top overflow pushed back", {100, 10, 180, 30}, {50, 40}, taLeftJustify, {0, -50}, screen, {100, 0}},
      {"work area off the origin",
       {300, 300, 320, 320},
       {50, 40},
       taLeftJustify,
       {-1, -1},
       {0, 0, 340, 350},
       {290, 260}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceDropDown(c.control, c.size, c.alignment, c.offset, c.workArea), c.expected) << c.what;
  }
}

TEST(PopupFrame, ClientRectAndFrameLook) {
  TScPopupFrame frame;
  // One-pixel popup bevel plus the two-pixel band.
  EXPECT_EQ(PopupClientRect(frame, 20, 10), (Rect{3, 3, 17, 7}));
  frame.borderWidth = 0;
  frame.borderOuter = fsNone;
  EXPECT_EQ(PopupClientRect(frame, 20, 10), (Rect{0, 0, 20, 10}));

  const std::vector<std::string> map =
      test::PixelMap(6, 6, [](Canvas& c) { PaintPopup(c, TScPopupFrame{}, 6, 6); },
                     {{ColorToRGB(clBtnHighlight), 'H'}, {ColorToRGB(clBtnShadow), 'S'}, {ColorToRGB(clBtnFace), 'F'}});
  // The shadow owns the top right and bottom left corners. At 6 by 6 the 3-pixel frame meets in
  // the middle, leaving no client area.
  const std::vector<std::string> expected = {"HHHHHS", "HFFFFS", "HFFFFS", "HFFFFS", "HFFFFS", "SSSSSS"};
  EXPECT_EQ(map, expected);
}

}  // namespace
}  // namespace vandrel
