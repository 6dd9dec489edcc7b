/*
 * Checks the radio group on two levels: the layout arithmetic as a plain function returning
 * rectangles, and the widget driven through setters, clicks and key events. The chosen item shows
 * up both as the item index and as the checked glyph button, so tests of refused or ignored
 * changes compare the two. OnChanging runs before a change and can veto it through its bool
 * reference; OnClick counts the changes that went through. Events go straight to the buttons, so
 * no window is shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "controls/ScRadioGroup.h"

namespace vandrel {
namespace {

TEST(ArrangeRadioItems, ColumnsRowsAndHiddenItems) {
  RadioItemsLayout l;
  l.client = {2, 15, 198, 103};
  l.width = 200;
  l.columns = 2;
  const std::vector<int> widths(5, 30);
  std::vector<Rect> r = ArrangeRadioItems(l, std::vector<bool>(5, true), widths);
  // Five items in two columns: 3 + 2, column by column.
  const int colWidth = 30 + 13 + 12;
  for (int i = 0; i < 5; ++i) {
    // Five items over two columns round up to 3 rows, hence the 3 in the comparison and the
    // remainder. Item 4 is in the second column, second row: left 55 + 8 = 63, top 17 + 20 = 37.
    EXPECT_EQ(r[i].left, (i < 3 ? 0 : colWidth) + 8) << i;
    EXPECT_EQ(r[i].top, 15 + 2 + (i % 3) * (17 + 3)) << i;
    // Without even spacing an item is 4 narrower than its column, 51 of 55; with it, further down,
    // the item takes the full column.
    EXPECT_EQ(r[i].Width(), colWidth - 4);
    EXPECT_EQ(r[i].Height(), 17);
  }
  // A hidden item closes the gap: the rest are numbered again (2 + 2).
  r = ArrangeRadioItems(l, {true, false, true, true, true}, widths);
  // Results stay indexed by item, not by visible position, so a hidden item keeps its slot as an
  // empty rectangle.
  EXPECT_TRUE(r[1].IsEmpty());
  EXPECT_EQ(r[2].top, r[0].top + 20);
  EXPECT_EQ(r[3].left, colWidth + 8);
  EXPECT_EQ(r[3].top, r[0].top);
  // Even spacing: (width - startX - 10) / columns.
  l.spaceEvenly = true;
  r = ArrangeRadioItems(l, std::vector<bool>(5, true), widths);
  // 182 / 2 gives 91 per column, so item 3 starts at 99.
  EXPECT_EQ(r[3].left, (200 - 8 - 10) / 2 + 8);
  EXPECT_EQ(r[3].Width(), (200 - 8 - 10) / 2);
  // A thousand items in sixteen columns, none hidden: no fault, every one placed.
  l.columns = 16;
  r = ArrangeRadioItems(l, std::vector<bool>(1000, true), std::vector<int>(1000, 10));
  // 1000 / 16 rounds up to 63 rows. Item 999 is in the last column (999 / 63 = 15) at row 54, so
  // its top is 17 + 1080 = 1097.
  EXPECT_EQ(r[999].top, 15 + 2 + (999 % 63) * 20);
  EXPECT_TRUE(ArrangeRadioItems(l, {}, {}).empty());
}

TEST(TScRadioGroup, ItemIndexColumnsAndRefusals) {
  // Declared before the group so that it is destroyed after it: a Qt parent deletes the children
  // it still has, and the group lives on the stack.
  QWidget parent;
  TScRadioGroup group(&parent, "ListViewGroup");
  group.resize(200, 105);
  group.SetItems({"&All", "Faulty", "Present"});
  EXPECT_EQ(group.ButtonCount(), 3);
  // Column counts outside 1 to 16 take the nearest limit.
  group.SetColumns(0);
  EXPECT_EQ(group.Columns(), 1);
  group.SetColumns(40);
  EXPECT_EQ(group.Columns(), 16);
  group.SetColumns(2);

  std::vector<int> asked;
  int clicks = 0;
  bool allow = true;
  group.OnChanging = [&](QObject*, int index, bool& ok) {
    asked.push_back(index);
    ok = allow;
  };
  group.OnClick = [&](QObject*) { ++clicks; };
  // The index is clamped before OnChanging is asked: 7 becomes 2, the last item, and -5 becomes
  // -1, no item. The handler therefore records 2 and -1.
  group.SetItemIndex(7);
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_TRUE(group.Button(2)->GlyphButton().GetChecked());
  group.SetItemIndex(-5);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(group.Button(2)->GlyphButton().GetChecked());
  EXPECT_EQ(asked, (std::vector<int>{2, -1}));
  EXPECT_EQ(clicks, 2);

  // Refused in code: the index and the checks stay.
  group.SetItemIndex(1);
  // The veto starts only after item 1 is chosen, so the refusals have a choice to keep.
  allow = false;
  group.SetItemIndex(0);
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_FALSE(group.Button(0)->GlyphButton().GetChecked());
  EXPECT_TRUE(group.Button(1)->GlyphButton().GetChecked());
  // Refused click: the old item is checked again.
  RunAutomationCommand(*group.Button(2), "click", {});
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_TRUE(group.Button(1)->GlyphButton().GetChecked());
  EXPECT_FALSE(group.Button(2)->GlyphButton().GetChecked());
  allow = true;
  clicks = 0;
  RunAutomationCommand(*group.Button(2), "click", {});
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);

  // Fewer items: the index moves to the last one.
  group.SetItems({"All", "Faulty"});
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(group.ButtonCount(), 2);
}

TEST(TScRadioGroup, ReadOnlyIgnoresClicksKeysAndAccelerators) {
  QWidget parent;
  TScRadioGroup group(&parent, "VoteGroup");
  group.resize(200, 105);
  group.SetItems({"&Yes", "&No", "&Abstain"});
  group.SetItemIndex(0);
  group.SetReadOnly(true);
  // A click, the Down key and Alt+N (from "&No") would each select item 1, so one look at the
  // index covers all three.
  RunAutomationCommand(*group.Button(1), "click", {});
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(group.Button(0), &down);
  QKeyEvent accel(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier, "n");
  group.Button(1)->DialogKey(accel);
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_TRUE(group.Button(0)->GlyphButton().GetChecked());
  EXPECT_FALSE(group.Button(1)->GlyphButton().GetChecked());
  // Writable again: the arrow moves on (wrapping at the end).
  group.SetReadOnly(false);
  // The same key event as before, so only the read-only flag differs.
  QApplication::sendEvent(group.Button(0), &down);
  EXPECT_EQ(group.ItemIndex(), 1);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // Up goes from item 1 to 0, then wraps from 0 to 2; each event is sent to the button that is
  // current at that moment.
  QApplication::sendEvent(group.Button(1), &up);
  QApplication::sendEvent(group.Button(0), &up);
  EXPECT_EQ(group.ItemIndex(), 2);
}

TEST(TScRadioGroup, ItemFontFollowsFontUntilSetAndLoadingIsSilent) {
  QWidget parent;
  TScRadioGroup group(&parent, "SettingsGroup");
  group.SetItems({"One", "Two"});
  Font big;
  big.height = -16;
  group.SetFont(big);
  // The items follow the group's font only until SetItemFont() is called; the later SetFont() must
  // leave their own font alone.
  EXPECT_EQ(group.ItemFont(), big);
  Font own;
  own.name = "Arial";
  group.SetItemFont(own);
  group.SetFont(Font{});
  EXPECT_EQ(group.ItemFont(), own);
  EXPECT_EQ(group.ItemHeight(), GetFontLineHeight(own));

  // Set up like a form: the stored index checks its item without events.
  TScRadioGroup loaded(&parent, "LoadedGroup");
  int events = 0;
  loaded.OnChanging = [&](QObject*, int, bool&) { ++events; };
  loaded.OnClick = [&](QObject*) { ++events; };
  // Loading has to begin before the items and index are set, or the index change would raise the
  // events counted here.
  ScFormLoading loading(parent);
  loaded.SetItems({"A", "B", "C"});
  loaded.SetItemIndex(1);
  loading.Finish();
  EXPECT_EQ(loaded.ItemIndex(), 1);
  EXPECT_TRUE(loaded.Button(1)->GlyphButton().GetChecked());
  // Read after Finish(), so events raised at the end of loading would count too.
  EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace vandrel
