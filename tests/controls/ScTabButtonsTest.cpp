/*
 * Exercises the buttons beside a tab strip, the tab menu and tab dragging by calling the controls'
 * mouse methods directly. A fixed text measure keeps the layout the same on any machine, a fake
 * host supplies the cursor position and counts menus, and a clock moved by hand steps the scroll
 * timers. Tabs are added first, then TabsChanged and UpdateLayoutIfDirty bring the layout up to
 * date before positions are read. Results are seen through counters and the control's own queries.
 */
#include "controls/ScTabButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScTimer.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

// Widths depend only on length and weight: "Tab 0" is 5 * 6 = 30 wide, or 35 in bold.
Size StripMeasure(const Font& font, const std::string& text) {
  return Size{static_cast<int>(text.size()) * (font.weight >= 700 ? 7 : 6), 13};
}

// The cursor is set by hand, apart from the points passed to MouseMove, so a test can move one
// without the other.
class StripHost : public TScTabControlHost {
 public:
  void Invalidate() override {}
  Point CursorPos() const override { return cursor; }
  void PopupTabMenu() override { ++menus; }
  Point cursor{-1, -1};
  int menus = 0;
};

// A single-line strip of ten tabs on a narrow control: it scrolls.
struct Strip {
  // The measure goes in before the layout runs, and the scroll counter is attached last, so the
  // setup is not counted.
  explicit Strip(int count = 10, int width = 200) {
    control.SetTextMeasure(StripMeasure);
    control.SetTabHost(&host);
    control.SetSize(width, 80);
    for (int i = 0; i < count; ++i) control.Tabs().Add().Caption = "Tab " + std::to_string(i);
    control.TabsChanged();
    control.UpdateLayoutIfDirty();
    control.OnScrolledTabs = [this] { ++scrolls; };
  }
  // The host is let go before either member is destroyed.
  ~Strip() { control.SetTabHost(nullptr); }
  // A point well inside the tab, one pixel below its middle; it holds for the current scroll
  // position only.
  Point Centre(int tab) const {
    const Rect r = control.GetTabRect(tab);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1};
  }
  StripHost host;
  TScCustomTabControl control;
  int scrolls = 0;
};

TEST(TScTabScrollerTest, HoldingAnArrowScrollsAfter400MsThenEvery100Ms) {
  ManualClock clock;
  // Declared before the strip, so the control and its timers are gone before the seam is.
  ScSteppedTimers seam(clock);
  Strip s;
  TScTabScroller* scroller = s.control.Scroller();
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(scroller->Shown());
  // Three pixels from the right edge lies on the right arrow; x = 2, used below, lies on the other
  // half.
  const Point right{scroller->Width() - 3, scroller->Height() / 2};
  scroller->MouseDown(right, true);
  seam.Advance(399);
  EXPECT_EQ(s.scrolls, 0);
  seam.Advance(1);
  EXPECT_EQ(s.scrolls, 1);
  seam.Advance(100);
  EXPECT_EQ(s.scrolls, 2);
  // Two beats fall in this wait, at 600 and 700 ms after the press.
  seam.Advance(200);
  EXPECT_EQ(s.scrolls, 4);
  // Off the arrow the repeat pauses; back on it goes on.
  scroller->MouseMove(Point{2, scroller->Height() / 2});
  // The mouse is on the other arrow now, but the hold belongs to the arrow that was pressed, so
  // nothing scrolls back.
  seam.Advance(300);
  EXPECT_EQ(s.scrolls, 4);
  scroller->MouseMove(right);
  seam.Advance(100);
  EXPECT_EQ(s.scrolls, 5);
  // Released over the arrow: once more, then the timer stops.
  scroller->MouseUp(right);
  EXPECT_EQ(s.scrolls, 6);
  seam.Advance(1000);
  EXPECT_EQ(s.scrolls, 6);
  // Released off the arrow: nothing more.
  scroller->MouseDown(right, true);
  scroller->MouseMove(Point{-20, 0});
  scroller->MouseUp(Point{-20, 0});
  // No time passes during this press, so neither a repeat nor the release adds a step.
  EXPECT_EQ(s.scrolls, 6);
}

TEST(TScTabScrollerTest, TheArrowsGreyAtTheEndsOfTheStrip) {
  Strip s;
  TScTabScroller* scroller = s.control.Scroller();
  ASSERT_NE(scroller, nullptr);
  EXPECT_FALSE(scroller->DownLeftEnabled());
  EXPECT_TRUE(scroller->UpRightEnabled());
  int guard = 0;
  // ScrollTabs returns false once it can go no further; the guard ends the loop after 50 rounds if
  // that never happens.
  while (s.control.ScrollTabs(true) && ++guard < 50) {
  }
  EXPECT_TRUE(s.control.IsTabShown(9));
  EXPECT_TRUE(scroller->DownLeftEnabled());
  EXPECT_FALSE(scroller->UpRightEnabled());
  EXPECT_FALSE(s.control.ScrollTabs(true));
  // Choosing a tab out of view scrolls it in.
  s.control.SetTabIndex(0);
  EXPECT_EQ(s.control.FirstShownTab(), 0);
  s.control.SetTabIndex(9);
  EXPECT_TRUE(s.control.IsTabShown(9));
}

TEST(TScTabScrollerTest, ButtonsStandFromTheStripsEndCloseMenuScroller) {
  Strip s;
  s.control.SetShowCloseButton(true);
  s.control.SetShowMenuButton(true);
  s.control.UpdateLayoutIfDirty();
  // The buttons are placed from the strip's layout, so that is brought up to date first and the
  // bounds are read last.
  s.control.PlaceButtons();
  ASSERT_NE(s.control.CloseButton(), nullptr);
  ASSERT_NE(s.control.MenuButton(), nullptr);
  ASSERT_NE(s.control.Scroller(), nullptr);
  const Rect close = s.control.CloseButton()->Bounds(), menu = s.control.MenuButton()->Bounds(),
             scroller = s.control.Scroller()->Bounds();
  // Right edges are exclusive: left > right - 1 lets two buttons touch but not overlap.
  EXPECT_GT(close.left, menu.right - 1);
  EXPECT_GT(menu.left, scroller.right - 1);
  EXPECT_EQ(close.Width(), s.control.ButtonSize());
  // The two arrows share one pixel column, hence twice the button size less one.
  EXPECT_EQ(scroller.Width(), 2 * s.control.ButtonSize() - 1);
  // A strip that fits hides the scroller out of sight and keeps its size.
  s.control.SetSize(2000, 80);
  s.control.UpdateLayoutIfDirty();
  EXPECT_FALSE(s.control.Scroller()->Shown());
  EXPECT_LT(s.control.Scroller()->Bounds().right, 0);
}

TEST(TScTabScrollerTest, TheCloseButtonsCloseThroughTheControl) {
  Strip s(3, 400);
  int asked = 0;
  // The handler leaves its flag alone and only counts. Both close buttons must arrive here.
  s.control.OnClose = [&](bool&) { ++asked; };
  s.control.SetShowCloseButton(true);
  s.control.SetShowCloseButtonOnActiveTab(true);
  s.control.SetTabIndex(1);
  s.control.UpdateLayoutIfDirty();
  TScTabControlCloseButton* close = s.control.CloseButton();
  close->MouseDown(Point{2, 2}, true);
  close->MouseUp(Point{2, 2});
  EXPECT_EQ(asked, 1);
  TScActiveTabCloseButton* active = s.control.ActiveTabCloseButton();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->Shown());
  const Rect onTab = active->Bounds();
  const Rect tab = s.control.GetTabRect(1);
  EXPECT_TRUE(onTab.left >= tab.left && onTab.right <= tab.right) << onTab.left << " " << tab.left;
  active->MouseDown(Point{2, 2}, false);  // a right click does nothing
  active->MouseUp(Point{2, 2});
  EXPECT_EQ(asked, 1);
  active->MouseDown(Point{2, 2}, true);
  active->MouseUp(Point{2, 2});
  EXPECT_EQ(asked, 2);
  // With no current tab there is nothing for this button to stand on.
  s.control.SetTabIndex(-1);
  EXPECT_FALSE(active->Shown());
}

TEST(TScTabMenuTest, TheMenuListsVisibleTabsSortedWithTheCurrentOneChecked) {
  // Starts empty, so the menu holds just the captions added next.
  Strip s(0);
  for (const char* caption : {"Votes", "Attendance", "Hidden", "Speakers"}) s.control.Tabs().Add().Caption = caption;
  s.control.Tabs()[2].Visible = false;
  s.control.Tabs()[3].Enabled = false;
  // A disabled tab shows this picture in the menu instead of its ImageIndex, so 5 is expected, not
  // 4.
  s.control.Tabs()[3].DisabledIndex = 5;
  s.control.Tabs()[3].ImageIndex = 4;
  s.control.TabsChanged();
  s.control.SetTabIndex(0);
  std::vector<std::string> captions;
  for (const TScTabMenuItem& item : s.control.TabMenuItems()) captions.push_back(item.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Attendance", "Speakers", "Votes"}));
  const std::vector<TScTabMenuItem> items = s.control.TabMenuItems();
  EXPECT_TRUE(items[2].Checked);
  EXPECT_FALSE(items[0].Checked);
  EXPECT_FALSE(items[1].Enabled);
  EXPECT_EQ(items[1].ImageIndex, 5);
  // Sorting moves the item to place 1, but its Tag still names tab 3, which is what leads back
  // from an item to its tab.
  EXPECT_EQ(items[1].Tag, 3);
  s.control.SortTabMenu = false;
  EXPECT_EQ(s.control.TabMenuItems().front().Caption, "Votes");
  // The menu button shows the menu on release.
  s.control.SetShowMenuButton(true);
  s.control.MenuButton()->MouseDown(Point{1, 1}, true);
  s.control.MenuButton()->MouseUp(Point{1, 1});
  EXPECT_EQ(s.host.menus, 1);
}

// ---- Dragging ----

TEST(TScTabDragTest, ADragReordersOnlyWhenAllowedAndShowsNoMarkerOverTheSelectedTab) {
  // The override records the drop and moves no tab, so the order stays the same and the second
  // round can expect the same target.
  struct Dropping : TScCustomTabControl {
    std::vector<int> drops;
    void DropTabAt(int tab) override { drops.push_back(tab); }
  };
  StripHost host;
  Dropping control;
  control.SetTextMeasure(StripMeasure);
  control.SetTabHost(&host);
  control.SetSize(400, 80);
  for (int i = 0; i < 4; ++i) control.Tabs().Add().Caption = "Page " + std::to_string(i);
  control.TabsChanged();
  control.UpdateLayoutIfDirty();
  auto centre = [&](int tab) {
    const Rect r = control.GetTabRect(tab);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1};
  };
  // Off: nothing of a drag.
  control.MouseDown(centre(0), true);
  control.MouseMove(centre(2), true);
  EXPECT_FALSE(control.Dragging());
  control.MouseUp(centre(2), true);

  control.AllowTabDragging = true;
  std::vector<int> asked;
  control.OnTabDragging = [&](int tab, bool& allow) {
    // The handler is asked about the tab under the press, not the one under the mouse: the list
    // holds 1, though the mouse went to 3. Refusing it means no drag and no drop.
    asked.push_back(tab);
    allow = tab != 1;
  };
  control.MouseDown(centre(1), true);
  control.MouseMove(centre(3), true);
  EXPECT_FALSE(control.Dragging());
  control.MouseUp(centre(3), true);
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_TRUE(control.drops.empty());

  for (int round = 0; round < 2; ++round) {  // the marker shows on both drags
    control.SetTabIndex(0);
    control.MouseDown(centre(0), true);
    // A move of 2 pixels is still a click; 8 pixels start the drag.
    control.MouseMove(Point{centre(0).x + 2, centre(0).y}, true);  // under the threshold
    EXPECT_FALSE(control.Dragging());
    control.MouseMove(Point{centre(0).x + 8, centre(0).y}, true);
    EXPECT_TRUE(control.Dragging());
    EXPECT_FALSE(control.MarkerDrawn());  // over the selected tab
    control.MouseMove(centre(2), true);
    EXPECT_TRUE(control.MarkerDrawn()) << round;
    EXPECT_EQ(control.MarkerTab(), 2);
    EXPECT_EQ(control.MarkerRect().right - control.MarkerRect().left, 15);
    control.MouseUp(centre(2), true);
    EXPECT_FALSE(control.Dragging());
    EXPECT_FALSE(control.MarkerDrawn());
  }
  // One drop on tab 2 for each round; the refused drag left nothing.
  EXPECT_EQ(control.drops, (std::vector<int>{2, 2}));
  // A drop on the selected tab moves nothing.
  control.MouseDown(centre(0), true);
  control.MouseMove(centre(2), true);
  control.MouseMove(centre(0), true);
  control.MouseUp(centre(0), true);
  EXPECT_EQ(control.drops.size(), 2u);
  control.SetTabHost(nullptr);
}

TEST(TScTabDragTest, LeavingTheStripScrollsAfter400MsThenEvery300Ms) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  Strip s(10, 200);
  s.control.AllowTabDragging = true;
  s.control.SetTabIndex(0);
  s.control.MouseDown(s.Centre(0), true);
  // The 10 pixel move gets past the threshold, so the drag is already on when the mouse leaves the
  // tabs.
  s.control.MouseMove(Point{s.Centre(0).x + 10, s.Centre(0).y}, true);
  ASSERT_TRUE(s.control.Dragging());
  s.control.MouseMove(Point{100, 60}, true);  // over no tab: the timer starts
  ASSERT_NE(s.control.DragScrollTimer(), nullptr);
  s.host.cursor = Point{250, 10};  // right of the control
  s.control.MouseMove(s.host.cursor, true);
  seam.Advance(399);
  EXPECT_EQ(s.scrolls, 0);
  seam.Advance(1);
  EXPECT_EQ(s.scrolls, 1);
  EXPECT_EQ(s.control.FirstShownTab(), 1);
  seam.Advance(299);
  EXPECT_EQ(s.scrolls, 1);
  seam.Advance(1);
  EXPECT_EQ(s.scrolls, 2);
  s.host.cursor = Point{-5, 10};  // left of it: back
  // No MouseMove was sent, so the timer reads the host's cursor at each beat. The first shown tab
  // goes from 2 back to 1.
  seam.Advance(300);
  EXPECT_EQ(s.control.FirstShownTab(), 1);
  s.control.MouseUp(s.host.cursor, true);
  // The release stops the timer but keeps the object, so it can still be asked.
  EXPECT_FALSE(s.control.DragScrollTimer()->Active());
}

}  // namespace
}  // namespace vandrel
