/*
 * Checks the shell list and its base list view as state objects, without drawing them: items are
 * read back as captions, columns as plain fields. Most shell list tests build a temporary folder,
 * switch off the option that watches it, point the list at it and then compare the order of the
 * captions. From there the list changes only through explicit calls such as RefreshList, FillList
 * or ColClick, so each expectation follows from the call before it. The last test leaves watching
 * on and steps a manual clock to check the delay between a change on disk and the refresh.
 */
#include "controls/ScShellList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/ScListView.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString ListPath(const fs::path& p) { return QString::fromStdString(p.string()); }

QStringList Captions(const TScCustomListView& list) {
  QStringList out;
  for (int i = 0; i < list.ItemCount(); ++i) out << list.Item(i)->Caption;
  return out;
}

// The names mix upper and lower case and the files hold 3000, 1 and 0 bytes, so order by name
// (a.log, b.txt, C.txt) differs from order by size (C.txt, a.log, b.txt). Tests index into this
// set, so adding an entry shifts their positions and counts.
fs::path MakeListFolder(const std::string& hint) {
  const fs::path root = test::MakeTempFolder(hint);
  fs::create_directories(root / "zeta");
  fs::create_directories(root / "Alpha");
  test::WriteFileText(root / "b.txt", std::string(3000, 'x'));
  test::WriteFileText(root / "a.log", "1");
  test::WriteFileText(root / "C.txt", "");
  return root;
}

// SetFolderLocator fills the list before it returns. Options and NameFilter therefore have to be
// set before this call to count for the first fill.
void Show(TScCustomShellList& list, const fs::path& folder) {
  TScShellLocator locator;
  locator.SetPathName(ListPath(folder));
  list.SetFolderLocator(locator);
}

TEST(TScCustomShellListTest, FolderOrderAndHeaderClicks) {
  const fs::path root = MakeListFolder("list");
  TScCustomShellList list;
  list.Options &= ~sloDynamicRefresh;
  Show(list, root);
  // Folders first, then files, each ignoring case.
  EXPECT_EQ(Captions(list), (QStringList{"Alpha", "zeta", "a.log", "b.txt", "C.txt"}));
  ASSERT_EQ(list.Columns().size(), 4u);
  EXPECT_EQ(list.Columns()[0].Caption, "Name");
  EXPECT_EQ(list.Columns()[1].Caption, "Size");
  EXPECT_EQ(list.Columns()[2].Caption, "Type");
  EXPECT_EQ(list.Columns()[3].Caption, "Modified");
  // SubItems starts at the second column, so value 0 is Size. 3000 bytes is about 2.93 units of
  // 1024 and shows as 3KB.
  EXPECT_EQ(list.Item(3)->SubItems.value(0), "3KB");
  // Size: ascending, descending (the whole order turns), ascending.
  list.ColClick(1);
  // The shell sort column counts from one and carries the direction as its sign: header 1 gives 2,
  // then -2 when descending. Counting from one lets the first column have a sign too.
  EXPECT_EQ(list.ShellSortColumn(), 2);
  EXPECT_EQ(list.SortOrder(), TScSortOrder::soAscending);
  EXPECT_EQ(Captions(list).mid(2), (QStringList{"C.txt", "a.log", "b.txt"}));
  list.ColClick(1);
  EXPECT_EQ(list.ShellSortColumn(), -2);
  EXPECT_EQ(list.SortOrder(), TScSortOrder::soDescending);
  // Descending puts the folders after the files, so the 3000-byte file comes first.
  EXPECT_EQ(Captions(list).first(), "b.txt");
  list.ColClick(1);
  EXPECT_EQ(list.ShellSortColumn(), 2);
  // Another column starts ascending.
  list.ColClick(0);
  EXPECT_EQ(list.ShellSortColumn(), 1);
  EXPECT_EQ(Captions(list), (QStringList{"Alpha", "zeta", "a.log", "b.txt", "C.txt"}));
}

TEST(TScCustomShellListTest, NameFilterKeepsFolders) {
  const fs::path root = MakeListFolder("filter");
  TScCustomShellList list;
  list.Options &= ~sloDynamicRefresh;
  list.NameFilter = "*.txt";
  Show(list, root);
  EXPECT_EQ(Captions(list), (QStringList{"Alpha", "zeta", "b.txt", "C.txt"}));
  // Semicolons separate the masks, and the blank after one is ignored. The new filter is applied
  // by the FillList that follows.
  list.NameFilter = "*.log; *.txt";
  list.FillList();
  EXPECT_EQ(list.ItemCount(), 5);
  list.NameFilter = "*.*";
  list.FillList();
  EXPECT_EQ(list.ItemCount(), 5);
}

TEST(TScCustomShellListTest, RefreshAppendsAndRemovesAndWidthsCarry) {
  const fs::path root = MakeListFolder("refresh");
  TScCustomShellList list;
  list.Options &= ~sloDynamicRefresh;
  Show(list, root);
  list.Item(3)->Selected = true;  // b.txt
  // This name would sort ahead of the other files, so finding it last proves that a refresh
  // appends without sorting.
  test::WriteFileText(root / "0-new.txt", "n");
  fs::remove(root / "a.log");
  list.RefreshList();
  // The new file at the end, unsorted; the gone one removed; the selection kept.
  EXPECT_EQ(Captions(list), (QStringList{"Alpha", "zeta", "b.txt", "C.txt", "0-new.txt"}));
  // b.txt moved from index 3 to 2 when a.log went; the selection belongs to the item, not to the
  // position.
  EXPECT_TRUE(list.Item(2)->Selected);

  // Widths chosen in one folder reappear in the next one, in any list.
  list.Columns()[0].Width = 321;
  list.Columns()[2].Width = 77;
  Show(list, root / "Alpha");
  EXPECT_EQ(list.Columns()[0].Width, 321);
  EXPECT_EQ(list.Columns()[2].Width, 77);
  TScCustomShellList other;
  other.Options &= ~sloDynamicRefresh;
  Show(other, root);
  EXPECT_EQ(other.Columns()[0].Width, 321);

  // A folder deleted while shown: its items go, nothing crashes.
  fs::remove_all(root / "Alpha");
  list.RefreshList();
  EXPECT_EQ(list.ItemCount(), 0);
}

// While a name is edited (or a drag runs) a refresh waits and runs at its
// end; fills and refreshes are announced; an item with shell data that goes
// is reported first.
TEST(TScCustomShellListTest, RefreshesWaitForAnEditAndAreAnnounced) {
  const fs::path root = MakeListFolder("refreshwait");
  TScCustomShellList list;
  list.Options &= ~sloDynamicRefresh;
  int starts = 0, completes = 0;
  QStringList deleted;
  list.OnFillStart = [&](QObject*) { ++starts; };
  list.OnFillComplete = [&](QObject*) { ++completes; };
  // The item must still be readable here, since its caption is taken during the callback.
  list.OnDeleteItem = [&](QObject*, TListItem* item, TScShellListData* data) {
    EXPECT_TRUE(data);
    deleted << item->Caption;
  };
  Show(list, root);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(completes, 1);
  // Setting the flag stands in for an open editor; EndLabelEdit then runs what was held back.
  list.LabelEditing = true;
  test::WriteFileText(root / "new.txt", "n");
  fs::remove(root / "a.log");
  list.RefreshList();
  EXPECT_FALSE(Captions(list).contains("new.txt"));  // waits for the edit
  EXPECT_EQ(starts, 1);
  list.EndLabelEdit();
  EXPECT_TRUE(Captions(list).contains("new.txt"));
  EXPECT_FALSE(Captions(list).contains("a.log"));
  EXPECT_EQ(deleted, QStringList{"a.log"});
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(completes, 2);
  list.DragInProgress = true;
  fs::remove(root / "new.txt");
  list.FillList();
  EXPECT_TRUE(Captions(list).contains("new.txt"));
  list.EndDrag();
  EXPECT_FALSE(Captions(list).contains("new.txt"));
  list.EndDrag();  // nothing waits: nothing runs
  // The three starts are the first Show, the refresh held by the edit and the fill held by the
  // drag.
  EXPECT_EQ(starts, 3);
}

TEST(TScCustomShellListTest, BrowsingRenamingAndTheRightButtonBypass) {
  const fs::path root = MakeListFolder("browse");
  TScCustomShellList list;
  list.Options &= ~sloDynamicRefresh;
  Show(list, root);
  list.OpenItem(list.Item(0));  // Alpha
  EXPECT_EQ(list.FolderLocator().GetPathName(), ListPath(root / "Alpha"));
  list.GoUp(1);
  EXPECT_EQ(list.FolderLocator().GetPathName(), ListPath(root));
  // Fetched only after GoUp, because browsing replaces the items.
  TListItem* file = list.Item(3);
  ASSERT_EQ(file->Caption, "b.txt");
  ASSERT_TRUE(list.CanEdit(file));
  // Blanks around the typed name are trimmed before the file is renamed.
  EXPECT_TRUE(list.Edit(file, "  renamed.txt "));
  EXPECT_EQ(file->Caption, "renamed.txt");
  EXPECT_TRUE(fs::exists(root / "renamed.txt"));
  // Answers any message box with its default, so a rejected name cannot leave the test waiting.
  dialogseam::ScopedAnswerer quiet([](const dialogseam::BoxQuestion& q) { return q.DefaultResult(); });
  EXPECT_FALSE(list.Edit(file, "../out.txt"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "out.txt"));

  // Only the button-up that ends a right-button drag bypasses the list.
  list.DragStarted(true);
  // Taking the bypass also clears it, so the second call returns false.
  EXPECT_TRUE(list.TakeRightButtonUpBypass());
  EXPECT_FALSE(list.TakeRightButtonUpBypass());
  list.DragStarted(false);
  EXPECT_FALSE(list.TakeRightButtonUpBypass());
}

TEST(TScCustomListViewTest, SortingEmptyTextsAndTheLastColumn) {
  TScCustomListView view;
  view.SortOnColumnClick = true;
  view.Columns() = {{"A", 100}, {"B", 100}};
  for (auto [caption, sub] : {std::pair{"b", ""}, {"A", "y"}, {"c", "x"}, {"", "z"}}) {
    TListItem* item = view.AddItem(caption);
    item->SubItems << sub;
  }
  view.ColClick(0);
  EXPECT_EQ(Captions(view), (QStringList{"A", "b", "c", ""}));  // empty last
  view.ColClick(0);
  EXPECT_EQ(Captions(view), (QStringList{"", "c", "b", "A"}));  // and first descending
  view.ColClick(0);
  EXPECT_EQ(Captions(view), (QStringList{"A", "b", "c", ""}));
  view.ColClick(1);
  // By the second column the order is x, y, z, then the empty text of b.
  EXPECT_EQ(Captions(view), (QStringList{"c", "A", "", "b"}));
  EXPECT_EQ(view.SortColumn(), 1);

  // The last column fills the client width, never below 5 pixels.
  view.ClientWidth = 300;
  view.StretchLastColumnNow();
  // 300 less the 100 of the first column leaves 200. With 102 only 2 would be left, so the minimum
  // of 5 applies.
  EXPECT_EQ(view.Columns()[1].Width, 200);
  view.ClientWidth = 102;
  view.Columns()[1].Width = 50;
  view.StretchLastColumnNow();
  EXPECT_EQ(view.Columns()[1].Width, 5);
  view.ClientWidth = 60;
  view.Columns()[1].Width = 50;
  view.StretchLastColumnNow();  // the others fill it already: unchanged
  EXPECT_EQ(view.Columns()[1].Width, 50);
}

class ShellListWatchTest : public ::testing::Test {
 protected:
  // The clock is declared before the timers because they hold a reference to it.
  ManualClock clock;
  ScSteppedTimers seam{clock};
};

TEST_F(ShellListWatchTest, AFileMadeElsewhereIsAppendedAfterTheDelay) {
  const fs::path root = MakeListFolder("listwatch");
  TScCustomShellList list;
  Show(list, root);
  ASSERT_TRUE(list.ChangeThread());
  ASSERT_EQ(test::RunCommand("touch '" + (root / "made.txt").string() + "'").exitCode, 0);
  // The change notice arrives in real time, so wait for it to start the timer before moving the
  // manual clock. The delay then ends at exactly 2000: nothing at 1999, the new item one step
  // later.
  ASSERT_EQ(WaitProcessingEvents([&] { return list.ChangeTimer().Active(); }, nullptr, std::chrono::seconds(3)),
            WaitResult::Done);
  seam.Advance(1999);
  EXPECT_EQ(list.ItemCount(), 5);
  seam.Advance(1);
  EXPECT_EQ(Captions(list).last(), "made.txt");
}

}  // namespace
}  // namespace vandrel
