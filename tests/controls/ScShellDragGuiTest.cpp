#include "controls/ScShellDrag.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <filesystem>

#include "controls/ScShellListWidget.h"
#include "controls/ScShellTreeWidget.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString DragPath(const fs::path& p) { return QString::fromStdString(p.string()); }

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Presses a button at from and moves past the drag distance.
void DragFrom(QWidget* w, QPoint from, Qt::MouseButton button) {
  Mouse(w, QEvent::MouseButtonPress, from, button, button);
  Mouse(w, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 5, 0), Qt::NoButton, button);
}

// Carries a drag to a point of a widget as the platform would: enter, move,
// drop (the button is up at the drop). The drop's action, or IgnoreAction.
Qt::DropAction CarryTo(QWidget* target, QPoint at, QDrag& drag, Qt::DropActions offered) {
  QDragEnterEvent enter(at, offered, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, offered, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!enter.isAccepted() || !move.isAccepted()) return Qt::IgnoreAction;
  QDropEvent drop(QPointF(at), offered, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The drop menu over a widget: its entries' texts (separators left out).
QMenu* DropMenu(QWidget* over) { return over->findChild<QMenu*>(QStringLiteral("DropMenu")); }
QStringList Entries(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  return texts;
}
void Choose(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) {
      a->trigger();
      menu->close();
      return;
    }
  ADD_FAILURE() << "no entry " << text.toStdString();
}

// A folder tree on root (its folders dest and files) and a folder list
// beside it, both reading their folders when told to. Drags run through
// a runner that carries them to the point set in dropTarget and dropAt.
struct DragScene {
  fs::path root = test::MakeTempFolder("shelldrag");
  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  TScShellList list{nullptr, QStringLiteral("ShellList")};
  TScShellLocator listFolder;
  QWidget* dropTarget = nullptr;
  QPoint dropAt;
  int drags = 0;
  std::vector<QByteArray> dragged;
  Qt::DropActions offered;
  ScopedShellDragRunner runner{[this](QDrag& drag, Qt::DropActions actions) {
    ++drags;
    dragged = ShellMimePaths(*drag.mimeData());
    offered = actions;
    return dropTarget ? CarryTo(dropTarget, dropAt, drag, actions) : Qt::IgnoreAction;
  }};

  DragScene() {
    fs::create_directories(root / "dest");
    fs::create_directories(root / "files" / "sub");
    test::WriteFileText(root / "files" / "a.txt", "a");
    tree.resize(300, 200);
    tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
    TScShellLocator base;
    base.SetPathName(DragPath(root));
    tree.Shell().SetBaseFolder(base);
    tree.show();
    list.resize(500, 200);
    list.State().Options &= ~sloDynamicRefresh;
    ShowInList(root / "files");
    list.show();
  }
  void ShowInList(const fs::path& folder) {
    listFolder.SetPathName(DragPath(folder));
    list.State().SetFolderLocator(listFolder);
  }
  TTreeNode* Node(const std::string& text) {
    TTreeNode* top = tree.Shell().Root(0);
    for (int i = 0; i < top->Count(); ++i)
      if (top->Item(i)->Text() == text) return top->Item(i);
    return nullptr;
  }
  QPoint NodePoint(const std::string& text) {
    const Rect r = tree.Shell().DisplayRect(Node(text), [](const std::string&) { return 30; });
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  QPoint ItemPoint(const QString& caption) {
    for (int i = 0; i < list.State().ItemCount(); ++i)
      if (list.State().Item(i)->Caption == caption) {
        const Rect r = list.State().ItemRect(i);
        return list.FromView(Point{r.left + 10, (r.top + r.bottom) / 2});
      }
    ADD_FAILURE() << "no item " << caption.toStdString();
    return {};
  }
  QPoint ListEmptySpace() { return QPoint(10, TScCustomListView::kHeaderHeight + 6 * list.State().RowHeight); }
};

// A right-button drag of a tree's folder dropped on the list asks with the
// menu at the drop, and nothing happens before an entry is chosen; each
// entry does its own kind, Cancel nothing.
TEST(ShellDragMenuTest, ATreeRightDragAsksAtTheDropAndEachEntryDoesItsKind) {
  struct Case {
    const char* entry;
    bool copied, moved, linked;
  };
  const Case cases[] = {
      {"Copy Here", true, false, false},
      {"Move Here", false, true, false},
      {"Create Links Here", false, false, true},
      {"Cancel", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    DragScene s;
    s.ShowInList(s.root / "dest");
    s.dropTarget = &s.list;
    s.dropAt = s.ListEmptySpace();
    DragFrom(&s.tree, s.NodePoint("files"), Qt::RightButton);
    ASSERT_EQ(s.drags, 1);
    EXPECT_EQ(s.dragged, std::vector<QByteArray>{QFile::encodeName(DragPath(s.root / "files"))});
    EXPECT_EQ(s.offered, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    // The press opened no menu of the node's.
    EXPECT_FALSE(s.tree.findChild<QMenu*>());
    QMenu* menu = DropMenu(&s.list);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Entries(menu), QStringList({"Copy Here", "Move Here", "Create Links Here", "Cancel"}));
    ASSERT_TRUE(menu->defaultAction());
    EXPECT_EQ(menu->defaultAction()->text(), "Copy Here");
    EXPECT_FALSE(fs::exists(s.root / "dest" / "files"));
    Choose(menu, c.entry);
    EXPECT_EQ(fs::exists(s.root / "dest" / "files" / "a.txt"), c.copied || c.moved || c.linked);
    EXPECT_EQ(fs::is_symlink(s.root / "dest" / "files"), c.linked);
    EXPECT_EQ(fs::exists(s.root / "files" / "a.txt"), !c.moved);
    // The list shows what came; the tree, what a move took away.
    EXPECT_EQ(s.list.State().ItemCount(), c.entry == std::string("Cancel") ? 0 : 1);
    EXPECT_EQ(s.Node("files") != nullptr, !c.moved);
    Mouse(&s.tree, QEvent::MouseButtonRelease, s.NodePoint("dest"), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(s.tree.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly));  // the drag's button-up
  }
}

// The list's own right-button drag over its own empty part offers no move
// (the items are in that folder already); over a folder item all three.
TEST(ShellDragMenuTest, TheListsRightDragLeavesMoveOutOverItsOwnEmptySpace) {
  DragScene s;
  s.dropTarget = &s.list;
  s.dropAt = s.ListEmptySpace();
  DragFrom(&s.list, s.ItemPoint("a.txt"), Qt::RightButton);
  ASSERT_EQ(s.drags, 1);
  EXPECT_EQ(s.dragged, std::vector<QByteArray>{QFile::encodeName(DragPath(s.root / "files" / "a.txt"))});
  QMenu* menu = DropMenu(&s.list);
  ASSERT_TRUE(menu);
  EXPECT_EQ(Entries(menu), QStringList({"Copy Here", "Create Links Here", "Cancel"}));
  Choose(menu, "Cancel");
  delete menu;
  // Over the folder item sub: all three, and a move goes into it.
  s.dropAt = s.ItemPoint("sub");
  DragFrom(&s.list, s.ItemPoint("a.txt"), Qt::RightButton);
  menu = DropMenu(&s.list);
  ASSERT_TRUE(menu);
  EXPECT_EQ(Entries(menu), QStringList({"Copy Here", "Move Here", "Create Links Here", "Cancel"}));
  Choose(menu, "Move Here");
  EXPECT_TRUE(fs::exists(s.root / "files" / "sub" / "a.txt"));
  EXPECT_FALSE(fs::exists(s.root / "files" / "a.txt"));
  EXPECT_EQ(s.list.State().ItemCount(), 1);
}

// The list's right-button drag dropped on a tree's folder asks there.
TEST(ShellDragMenuTest, TheListsRightDragAsksOnTheTree) {
  DragScene s;
  s.dropTarget = &s.tree;
  s.dropAt = s.NodePoint("dest");
  DragFrom(&s.list, s.ItemPoint("a.txt"), Qt::RightButton);
  QMenu* menu = DropMenu(&s.tree);
  ASSERT_TRUE(menu);
  EXPECT_EQ(Entries(menu), QStringList({"Copy Here", "Move Here", "Create Links Here", "Cancel"}));
  Choose(menu, "Create Links Here");
  ASSERT_TRUE(fs::is_symlink(s.root / "dest" / "a.txt"));
  EXPECT_EQ(fs::read_symlink(s.root / "dest" / "a.txt"), s.root / "files" / "a.txt");
}

// A left-button drag asks nothing: the drop copies at once.
TEST(ShellDragMenuTest, ALeftDragCopiesAtTheDrop) {
  DragScene s;
  s.ShowInList(s.root / "dest");
  s.dropTarget = &s.list;
  s.dropAt = s.ListEmptySpace();
  DragFrom(&s.tree, s.NodePoint("files"), Qt::LeftButton);
  ASSERT_EQ(s.drags, 1);
  EXPECT_FALSE(DropMenu(&s.list));
  EXPECT_TRUE(fs::exists(s.root / "dest" / "files" / "a.txt"));
  EXPECT_TRUE(fs::exists(s.root / "files" / "a.txt"));
}

// A right click that drags nothing opens the item's menu at the button-up,
// also where the platform asks for it at the press.
TEST(ShellDragMenuTest, ARightClickStillOpensTheMenuAtTheButtonUp) {
  DragScene s;
  const QPoint node = s.NodePoint("files");
  Mouse(&s.tree, QEvent::MouseButtonPress, node, Qt::RightButton, Qt::RightButton);
  QContextMenuEvent treeAsks(QContextMenuEvent::Mouse, node, s.tree.mapToGlobal(node));
  QApplication::sendEvent(&s.tree, &treeAsks);
  EXPECT_FALSE(s.tree.findChild<QMenu*>());
  Mouse(&s.tree, QEvent::MouseButtonRelease, node, Qt::RightButton, Qt::NoButton);
  EXPECT_TRUE(s.tree.findChild<QMenu*>());

  const QPoint item = s.ItemPoint("a.txt");
  Mouse(&s.list, QEvent::MouseButtonPress, item, Qt::RightButton, Qt::RightButton);
  QContextMenuEvent listAsks(QContextMenuEvent::Mouse, item, s.list.mapToGlobal(item));
  QApplication::sendEvent(&s.list, &listAsks);
  EXPECT_FALSE(s.list.findChild<QMenu*>());
  Mouse(&s.list, QEvent::MouseButtonRelease, item, Qt::RightButton, Qt::NoButton);
  EXPECT_TRUE(s.list.findChild<QMenu*>());
  EXPECT_EQ(s.drags, 0);
}

}  // namespace
}  // namespace vandrel
