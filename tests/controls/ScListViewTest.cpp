#include "controls/ScListView.h"

#include "controls/ScFrameController.h"

#include <gtest/gtest.h>

#include <set>

namespace vandrel {
namespace {

void AddItems(TScCustomListView& view, int count) {
  for (int i = 0; i < count; ++i) view.AddItem(QString::asprintf("item%02d", i));
}

// Every view style lays the items out without overlap, and the item found
// at the centre of each item's rectangle is that item; the arrows move as
// the layout places the items.
TEST(TScCustomListViewTest, EachViewStylePlacesAndFindsItsItems) {
  struct Case {
    TViewStyle style;
    int perLine;  // cells per row, or rows per column in the list
    int down;     // the item Down moves to from item 0
    int right;    // the item Right moves to from item 0
  };
  const Case cases[] = {
      {TViewStyle::vsIcon, 3, 3, 1},       // 300 / 76
      {TViewStyle::vsSmallIcon, 2, 2, 1},  // 300 / 150
      {TViewStyle::vsList, 11, 1, 11},     // 200 / 17 rows per column
      {TViewStyle::vsReport, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    TScCustomListView view;
    view.ClientWidth = 300;
    view.ClientHeight = 200;
    view.Columns() = {{"Name", 100}};
    AddItems(view, 30);
    view.SetViewStyle(c.style);
    if (c.style != TViewStyle::vsReport) {
      EXPECT_EQ(view.CellsPerLine(), c.perLine);
    }
    std::set<std::pair<int, int>> corners;
    for (int i = 0; i < view.ItemCount(); ++i) {
      const Rect r = view.ItemRect(i);
      EXPECT_TRUE(corners.insert({r.left, r.top}).second) << i;
      if (r.top < 0 || r.bottom > view.ClientHeight || r.left < 0 || r.right > view.ClientWidth) continue;
      EXPECT_EQ(view.ItemAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), i);
    }
    EXPECT_EQ(view.NextIndex(0, Qt::Key_Down), c.down);
    EXPECT_EQ(view.NextIndex(0, Qt::Key_Right), c.right);
    EXPECT_EQ(view.NextIndex(0, Qt::Key_Up), 0);  // at the edge: stays
    EXPECT_EQ(view.NextIndex(5, Qt::Key_End), 29);
    EXPECT_EQ(view.NextIndex(5, Qt::Key_Home), 0);
    EXPECT_EQ(view.ItemAt(-1, -1), -1);
  }
}

// The small icon view: the space beside the last row's cell is empty; a
// check box widens the cells.
TEST(TScCustomListViewTest, SmallIconsRunInRows) {
  TScCustomListView view;
  view.ClientWidth = 300;
  view.ClientHeight = 200;
  AddItems(view, 5);
  view.SetViewStyle(TViewStyle::vsSmallIcon);
  ASSERT_EQ(view.CellsPerLine(), 2);
  EXPECT_EQ(view.NextIndex(4, Qt::Key_Down), 4);
  const Rect last = view.ItemRect(4);
  EXPECT_EQ(view.ItemAt(last.right + 10, last.top + 2), -1);
  view.Checkboxes = true;  // the box widens the cell
  EXPECT_EQ(view.CellWidth(), 165);
  EXPECT_EQ(view.CellsPerLine(), 1);
}

// One wheel step is the wheel lines times the row height of the view: the
// large images' in icon view, the small ones' otherwise (32 and 16 without
// images); the report turns it into whole rows, the list into columns; the
// position never goes past the content's ends.
TEST(TScCustomListViewTest, TheWheelStepsByTheImageHeightOfTheView) {
  struct Case {
    TViewStyle style;
    int largeHeight;
    int smallHeight;
    int step;   // pixels a step
    int moved;  // what one step down moves: pixels, rows or columns
  };
  const Case cases[] = {
      {TViewStyle::vsIcon, 0, 0, 96, 96},       {TViewStyle::vsIcon, 48, 0, 144, 144},
      {TViewStyle::vsIcon, -5, 24, 96, 96},     {TViewStyle::vsSmallIcon, 48, 0, 48, 48},
      {TViewStyle::vsSmallIcon, 0, 24, 72, 72}, {TViewStyle::vsReport, 0, 0, 48, 3},
      {TViewStyle::vsReport, 0, 24, 72, 3},     {TViewStyle::vsList, 0, 0, 48, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 100 + c.largeHeight + c.smallHeight);
    TScCustomListView view;
    view.ClientWidth = 160;
    view.ClientHeight = 120;
    view.LargeImageHeight = c.largeHeight;
    view.SmallImageHeight = c.smallHeight;
    view.RowHeight = std::max(17, view.SmallImageSize() + 1);
    AddItems(view, 200);
    view.SetViewStyle(c.style);
    EXPECT_EQ(view.WheelStep(), c.step);
    view.Wheel(true);
    const int moved = c.style == TViewStyle::vsReport ? view.TopRow
                      : c.style == TViewStyle::vsList ? view.LeftColumn
                                                      : view.ScrollY;
    EXPECT_EQ(moved, c.moved);
    view.Wheel(false);
    view.Wheel(false);  // never above the start
    EXPECT_EQ(view.TopRow + view.LeftColumn + view.ScrollY, 0);
    for (int i = 0; i < 500; ++i) view.Wheel(true);
    // The last item shows whole at the end.
    const Rect last = view.ItemRect(199);
    EXPECT_LE(last.bottom, view.ClientHeight);
    EXPECT_LE(last.right, view.ClientWidth);
    EXPECT_GE(last.top, 0);
  }
}

// A focused item is scrolled into view in every style.
TEST(TScCustomListViewTest, FocusingAnItemBringsItIntoView) {
  for (TViewStyle style : {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport}) {
    SCOPED_TRACE(static_cast<int>(style));
    TScCustomListView view;
    view.ClientWidth = 320;
    view.ClientHeight = 150;
    AddItems(view, 120);
    view.SetViewStyle(style);
    for (int index : {119, 0, 60}) {
      view.FocusItem(index, false);
      const Rect r = view.ItemRect(index);
      EXPECT_GE(r.top, style == TViewStyle::vsReport ? TScCustomListView::kHeaderHeight : 0) << index;
      EXPECT_LE(r.bottom, view.ClientHeight) << index;
      EXPECT_GE(r.left, 0) << index;
      EXPECT_LE(r.right, view.ClientWidth) << index;
      EXPECT_EQ(view.ItemFocused(), view.Item(index));
      EXPECT_EQ(view.SelectedItems().size(), 1u);
    }
  }
}

// A check box changes only when OnItemCheckChanging allows it; the changed
// event follows a change and nothing fires for no change or without boxes.
TEST(TScCustomListViewTest, CheckBoxChangesMayBeRefused) {
  TScCustomListView view;
  view.Columns() = {{"Name", 100}};
  AddItems(view, 2);
  TListItem* item = view.Item(0);
  bool allow = true;
  std::vector<std::pair<TListItem*, bool>> changing;
  std::vector<TListItem*> changed;
  view.OnItemCheckChanging = [&](QObject*, TListItem* it, bool checked, bool& ok) {
    changing.emplace_back(it, checked);
    ok = allow;
  };
  view.OnItemCheckChanged = [&](QObject*, TListItem* it) { changed.push_back(it); };
  EXPECT_FALSE(view.SetItemChecked(item, true));  // no boxes: nothing
  EXPECT_TRUE(changing.empty());
  view.Checkboxes = true;
  EXPECT_TRUE(view.SetItemChecked(item, true));
  EXPECT_TRUE(item->Checked);
  EXPECT_EQ(changing, (std::vector<std::pair<TListItem*, bool>>{{item, true}}));
  EXPECT_EQ(changed, std::vector<TListItem*>{item});
  EXPECT_TRUE(view.SetItemChecked(item, true));  // unchanged: no events
  EXPECT_EQ(changing.size(), 1u);
  allow = false;
  EXPECT_TRUE(view.SetItemChecked(item, false));  // refused: stays checked
  EXPECT_TRUE(item->Checked);
  EXPECT_EQ(changing.size(), 2u);
  EXPECT_EQ(changed.size(), 1u);
  // The box lies inside its item in every style.
  for (TViewStyle style : {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport}) {
    view.SetViewStyle(style);
    const Rect box = view.CheckBoxRect(1);
    const Rect r = view.ItemRect(1);
    EXPECT_EQ(box.Width(), TScCustomListView::kCheckSize);
    EXPECT_TRUE(box.left >= r.left && box.right <= r.right && box.top >= r.top && box.bottom <= r.bottom)
        << static_cast<int>(style);
  }
}

// The menu protocol: a right click on an item selects it and opens its menu
// through OnItemPopup (which may replace or clear it); on empty space the
// plain menu opens once and the selection goes; the menu key opens the
// focused item's menu at the centre of its picture.
TEST(TScCustomListViewTest, ContextMenusFromMouseAndKeyboard) {
  TScCustomListView view;
  view.Columns() = {{"Name", 100}};
  AddItems(view, 3);
  QObject plain;
  QObject other;
  view.PopupMenu = &plain;
  std::vector<std::pair<QObject*, Point>> shown;
  view.ShowMenu = [&](QObject* menu, Point pos) { shown.emplace_back(menu, pos); };
  std::vector<TListItem*> popups;
  QObject* replacement = &plain;
  view.OnItemPopup = [&](QObject*, TListItem* item, Point, QObject*& menu) {
    popups.push_back(item);
    menu = replacement;
  };
  const Rect second = view.ItemRect(1);
  view.RightClick(30, second.top + 3);
  EXPECT_EQ(popups, std::vector<TListItem*>{view.Item(1)});
  EXPECT_TRUE(view.Item(1)->Selected && view.Item(1)->Focused);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, &plain);
  EXPECT_EQ(shown[0].second, (Point{30, second.top + 3}));
  EXPECT_TRUE(view.RightButtonUp());  // the button-up opens nothing more
  EXPECT_FALSE(view.RightButtonUp());

  replacement = &other;  // the handler gives the item another menu
  view.RightClick(30, second.top + 3);
  EXPECT_EQ(shown.back().first, &other);
  replacement = nullptr;  // or none
  const size_t before = shown.size();
  view.RightClick(30, second.top + 3);
  EXPECT_EQ(shown.size(), before);
  view.RightButtonUp();

  shown.clear();
  popups.clear();
  view.RightClick(30, 150);  // below the items
  EXPECT_TRUE(popups.empty());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, &plain);
  EXPECT_TRUE(view.SelectedItems().empty());
  view.RightButtonUp();

  // The keyboard: the focused, selected item's menu at its picture's centre.
  replacement = &plain;
  view.FocusItem(2, false);
  shown.clear();
  EXPECT_TRUE(view.KeyDown(Qt::Key_Menu, Qt::NoModifier));
  EXPECT_TRUE(view.KeyDown(Qt::Key_F10, Qt::ShiftModifier));
  EXPECT_FALSE(view.KeyDown(Qt::Key_F10, Qt::NoModifier));
  EXPECT_FALSE(view.KeyDown(Qt::Key_Menu, Qt::ControlModifier));
  ASSERT_EQ(shown.size(), 2u);
  const Rect third = view.ItemRect(2);
  EXPECT_EQ(shown[0].second, (Point{2, (third.top + third.bottom) / 2}));  // no pictures: a point at the left
  EXPECT_EQ(popups, (std::vector<TListItem*>{view.Item(2), view.Item(2)}));
  // Nothing selected: the plain menu.
  view.ClearSelection();
  popups.clear();
  EXPECT_TRUE(view.KeyDown(Qt::Key_Menu, Qt::NoModifier));
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(shown.back().first, &plain);
}

// The tip: the item's caption unless OnInfoTip changes it, just below the
// item; none without the event, over empty space, with an empty text, or
// while the program is in the background.
TEST(TScCustomListViewTest, InfoTips) {
  TScCustomListView view;
  view.Columns() = {{"Name", 100}};
  AddItems(view, 2);
  const Rect r = view.ItemRect(1);
  const int y = r.top + 3;
  EXPECT_FALSE(view.UpdateInfoTip(10, y, true).visible);  // no event
  QString replaced;
  view.OnInfoTip = [&](QObject*, TListItem*, QString& text) {
    if (!replaced.isNull()) text = replaced;
  };
  auto tip = view.UpdateInfoTip(10, y, true);
  EXPECT_TRUE(tip.visible);
  EXPECT_EQ(tip.text, "item01");
  EXPECT_EQ(tip.pos, (Point{r.left + 5, r.bottom - 3}));
  replaced = "longer text";
  EXPECT_EQ(view.UpdateInfoTip(10, y, true).text, "longer text");
  EXPECT_FALSE(view.UpdateInfoTip(10, y, false).visible);
  EXPECT_FALSE(view.UpdateInfoTip(10, 190, true).visible);
  replaced = "";
  EXPECT_FALSE(view.UpdateInfoTip(10, y, true).visible);
}

// Editing a label: anywhere in the item, except in report view with row
// selection, where only the label starts it (unless EditOnAnyRowClick);
// never when read-only.
TEST(TScCustomListViewTest, WhereALabelEditMayStart) {
  TScCustomListView view;
  view.Columns() = {{"Name", 100}, {"Size", 80}};
  AddItems(view, 1);
  const int y = view.ItemRect(0).top + 3;
  EXPECT_TRUE(view.MayEditFrom(0, 150, y));
  view.RowSelect = true;
  EXPECT_TRUE(view.MayEditFrom(0, 20, y));
  EXPECT_FALSE(view.MayEditFrom(0, 150, y));  // the Size cell
  view.EditOnAnyRowClick = true;
  EXPECT_TRUE(view.MayEditFrom(0, 150, y));
  view.ReadOnly = true;
  EXPECT_FALSE(view.MayEditFrom(0, 20, y));
  EXPECT_FALSE(view.MayEditFrom(3, 20, y));
}

// The last column fills the width only in report view.
TEST(TScCustomListViewTest, OnlyTheReportStretchesItsLastColumn) {
  TScCustomListView view;
  view.Columns() = {{"A", 100}, {"B", 50}};
  AddItems(view, 1);
  view.ClientWidth = 300;
  view.SetViewStyle(TViewStyle::vsIcon);
  view.StretchLastColumnNow();
  EXPECT_EQ(view.Columns()[1].Width, 50);
  view.SetViewStyle(TViewStyle::vsReport);
  EXPECT_EQ(view.Columns()[1].Width, 200);
  // Loaded from a form: the scroll bar's strip stays free, items or not.
  view.BeginLoading();
  view.Loaded();
  EXPECT_EQ(view.Columns()[1].Width, 200 - view.ScrollBarWidth);
}

// Case is ignored for ASCII letters only.
TEST(TScCustomListViewTest, SortingFoldsOnlyAsciiLetters) {
  TListItem a, b;
  a.Caption = "abc";
  b.Caption = "ABD";
  EXPECT_EQ(TScCustomListView::CompareItems(&a, &b, 0), -1);
  a.Caption = QString::fromUtf8("\xc3\xa9");  // é against É: not folded
  b.Caption = QString::fromUtf8("\xc3\x89");
  EXPECT_EQ(TScCustomListView::CompareItems(&a, &b, 0), 1);
  EXPECT_EQ(TScCustomListView::CompareItems(&a, nullptr, 0), 0);
  EXPECT_EQ(TScCustomListView::CompareItems(&a, &b, -1), 0);
}

// During a drag the list scrolls one line towards an edge the point is near,
// at most once per 100 ms, and never past its ends; one item at a time is
// the drop target.
TEST(TScCustomListViewTest, DraggingNearAnEdgeScrollsALineAtATime) {
  TScCustomListView view;
  view.ClientWidth = 300;
  view.ClientHeight = 200;
  view.Columns() = {{"Name", 100}};
  AddItems(view, 100);
  EXPECT_FALSE(view.DragAutoScroll(50, 5, 0));  // at the top already
  EXPECT_TRUE(view.DragAutoScroll(50, 195, 100));
  EXPECT_EQ(view.TopRow, 1);
  EXPECT_FALSE(view.DragAutoScroll(50, 195, 150));  // too soon
  EXPECT_TRUE(view.DragAutoScroll(50, 195, 200));
  EXPECT_EQ(view.TopRow, 2);
  EXPECT_FALSE(view.DragAutoScroll(50, 100, 300));  // away from the edges
  EXPECT_TRUE(view.DragAutoScroll(50, 10, 400));
  EXPECT_EQ(view.TopRow, 1);
  view.SetViewStyle(TViewStyle::vsIcon);
  EXPECT_TRUE(view.DragAutoScroll(150, 190, 500));
  EXPECT_EQ(view.ScrollY, 32);  // a line: the large images' height
  view.SetViewStyle(TViewStyle::vsList);
  EXPECT_FALSE(view.DragAutoScroll(150, 190, 600));  // the list scrolls sideways only
  EXPECT_TRUE(view.DragAutoScroll(290, 100, 700));
  EXPECT_EQ(view.LeftColumn, 1);

  view.SetDropHighlight(view.Item(3));
  view.SetDropHighlight(view.Item(4));
  int lit = 0;
  for (int i = 0; i < view.ItemCount(); ++i) lit += view.Item(i)->DropHighlighted;
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(view.Item(4)->DropHighlighted);
  view.SetDropHighlight(nullptr);
  EXPECT_FALSE(view.Item(4)->DropHighlighted);
}

// A frame controller pushes its model into a list view, except the members
// a list has not (read-only colours, flat buttons); the notification filter
// starts with all of them.
TEST(TScCustomListViewTest, AFrameControllerSetsTheListsFrame) {
  TScCustomListView view;
  EXPECT_EQ(view.FrameControllerNotifications(), kAllFrameNotifications);
  TScFrameController controller;
  controller.SetFrameHotTrack(true);
  controller.SetFrameColor(0x00112233);
  controller.SetFlatButtons(true);
  controller.SetReadOnlyColor(0x00445566);
  view.SetFrameController(&controller);
  EXPECT_TRUE(view.Frame().FrameHotTrack);
  EXPECT_TRUE(view.Frame().FrameVisible);
  EXPECT_EQ(view.Frame().FrameColor, TColor(0x00112233));
  EXPECT_FALSE(view.Frame().FlatButtons);
  EXPECT_NE(view.Frame().ReadOnlyColor, TColor(0x00445566));
  view.SetFrameController(nullptr);
}

}  // namespace
}  // namespace vandrel
