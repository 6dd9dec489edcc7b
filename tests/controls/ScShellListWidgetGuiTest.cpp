#include "controls/ScShellListWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString ListWidgetPath(const fs::path& p) { return QString::fromStdString(p.string()); }

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A shell list of 500 x 200 shown on root; it reads the folder when told
// to, not by watching it.
struct ShownList {
  explicit ShownList(const fs::path& root) {
    list.resize(500, 200);
    list.State().Options &= ~sloDynamicRefresh;
    locator.SetPathName(ListWidgetPath(root));
    list.State().SetFolderLocator(locator);
    list.show();
  }
  TScShellList list{nullptr, QStringLiteral("ShellList")};
  TScShellLocator locator;
};

TEST(TScShellListWidgetTest, HeaderSortsDoubleClickOpensF2Renames) {
  const fs::path root = test::MakeTempFolder("listwidget");
  fs::create_directories(root / "folder");
  test::WriteFileText(root / "big.txt", std::string(5000, 'x'));
  test::WriteFileText(root / "small.txt", "x");
  ShownList shown(root);
  TScShellList& list = shown.list;
  TScCustomShellList& state = list.State();
  ASSERT_EQ(state.ItemCount(), 3);
  // The shell list keeps its built-in widths: it does not stretch its last column.
  int sum = 0;
  for (const TListColumn& c : state.Columns()) sum += c.Width;
  EXPECT_EQ(sum, 200 + 60 + 100 + 120);
  // A click on the Size header sorts by size.
  const int sizeX = state.Columns()[0].Width + 12;  // clear of the divider
  Mouse(&list, QEvent::MouseButtonPress, {sizeX, 5});
  EXPECT_EQ(state.ShellSortColumn(), 2);
  EXPECT_EQ(state.Item(1)->Caption, "small.txt");
  EXPECT_FALSE(list.grab().toImage().isNull());
  // F2 on a file renames it in place.
  Mouse(&list, QEvent::MouseButtonPress, {10, TScCustomListView::kHeaderHeight + state.RowHeight + 3});
  ASSERT_EQ(state.ItemFocused()->Caption, "small.txt");
  Key(&list, Qt::Key_F2);
  ASSERT_TRUE(list.Editor());
  list.Editor()->setText("tiny.txt");
  Key(list.Editor(), Qt::Key_Return);
  EXPECT_TRUE(fs::exists(root / "tiny.txt"));
  // Reachable by automation: items by caption, the report view's cells.
  EXPECT_TRUE(list.Select("big.txt").ok);
  EXPECT_EQ(list.Get("text").text, "big.txt");
  EXPECT_EQ(list.Rows(), 3);
  EXPECT_EQ(list.Cell(0, 0).text, "folder");
  EXPECT_FALSE(list.Select("nothing").ok);
  // A double click on the folder opens it; Backspace goes back up.
  Mouse(&list, QEvent::MouseButtonDblClick, {10, TScCustomListView::kHeaderHeight + 3});
  EXPECT_EQ(state.FolderLocator().GetPathName(), ListWidgetPath(root / "folder"));
  Key(&list, Qt::Key_Backspace);
  EXPECT_EQ(state.FolderLocator().GetPathName(), ListWidgetPath(root));
}

TEST(TScShellListWidgetTest, OurMenuMakesAFolderAndEditsItsName) {
  const fs::path root = test::MakeTempFolder("listmenu");
  test::WriteFileText(root / "a.txt", "x");
  ShownList shown(root);
  TScShellList& list = shown.list;
  // Below the items: the shown folder's own menu.
  const QPoint below(10, TScCustomListView::kHeaderHeight + 5 * list.State().RowHeight);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, below, list.mapToGlobal(below));
  QApplication::sendEvent(&list, &menuEvent);
  QMenu* menu = list.findChild<QMenu*>();
  ASSERT_TRUE(menu);
  QAction* newFolder = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == "New Folder") newFolder = a;
  ASSERT_TRUE(newFolder);
  newFolder->trigger();
  EXPECT_TRUE(fs::is_directory(root / "New Folder"));
  ASSERT_TRUE(list.Editor());
  EXPECT_EQ(list.Editor()->text(), "New Folder");
  list.Editor()->setText("Reports");
  Key(list.Editor(), Qt::Key_Return);
  EXPECT_TRUE(fs::is_directory(root / "Reports"));
}

// A drag from elsewhere marks the folder item under it as the drop target;
// a file item or leaving the list marks none.
TEST(TScShellListWidgetTest, ADragMarksTheFolderUnderIt) {
  const fs::path root = test::MakeTempFolder("listdrag");
  fs::create_directories(root / "folder");
  test::WriteFileText(root / "file.txt", "x");
  const fs::path outside = test::MakeTempFolder("listdragsource");
  test::WriteFileText(outside / "in.txt", "x");
  ShownList shown(root);
  TScShellList& list = shown.list;
  TScCustomShellList& state = list.State();
  ASSERT_EQ(state.Item(0)->Caption, "folder");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(ListWidgetPath(outside / "in.txt"))});
  auto centre = [&](int index) {
    const Rect r = state.ItemRect(index);
    return list.FromView(Point{20, (r.top + r.bottom) / 2});
  };
  QDragEnterEvent enter(centre(0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  QDragMoveEvent overFolder(centre(0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&list, &overFolder);
  EXPECT_TRUE(state.Item(0)->DropHighlighted);
  QDragMoveEvent overFile(centre(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&list, &overFile);
  EXPECT_FALSE(state.Item(0)->DropHighlighted);
  EXPECT_FALSE(state.Item(1)->DropHighlighted);
  QApplication::sendEvent(&list, &overFolder);
  QDragLeaveEvent leave;
  QApplication::sendEvent(&list, &leave);
  EXPECT_FALSE(state.Item(0)->DropHighlighted);
}

}  // namespace
}  // namespace vandrel
