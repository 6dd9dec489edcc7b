#include "controls/ScShellTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "controls/ScShellCtrls.h"
#include "platform/os/ChangeHandlerThread.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString TreePath(const fs::path& p) { return QString::fromStdString(p.string()); }

// A tree made by coreutils, the way another program would make it.
fs::path MakeFolders(const std::string& hint) {
  const fs::path root = test::MakeTempFolder(hint);
  const std::string r = root.string();
  const test::CommandResult made =
      test::RunCommand("mkdir -p '" + r + "/Beta/deep/deeper/deepest' '" + r + "/alpha/sub' '" + r + "/.secret/in' '" +
                       r + "/Gamma' && touch '" + r + "/file.txt' '" + r + "/alpha/a.txt'");
  EXPECT_EQ(made.exitCode, 0) << made.output;
  return root;
}

std::vector<std::string> Texts(const TTreeNode* node) {
  std::vector<std::string> out;
  for (int i = 0; i < node->Count(); ++i) out.push_back(node->Item(i)->Text());
  return out;
}

TTreeNode* Child(TTreeNode* node, const std::string& text) {
  for (int i = 0; i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// A tree whose base folder is the given folder, filled.
void Fill(TScCustomShellTree& tree, const fs::path& base, std::uint32_t options) {
  tree.SetOptions(options);
  TScShellLocator locator;
  locator.SetPathName(TreePath(base));
  ASSERT_FALSE(locator.GetIdList().empty());
  tree.SetBaseFolder(locator);  // stoAutoFill fills at once
  if (!(options & stoAutoFill)) tree.FillTree();
  ASSERT_EQ(tree.RootCount(), 1);
}

constexpr std::uint32_t kNoWatch = kScShellTreeDefaultOptions & ~stoDynamicRefresh;

// During a drag the tree scrolls a row at a time near its top and bottom
// edges, and sideways near its left and right ones (at most every 100 ms);
// resting over an unread folder for the hover time opens it, moving away
// restarts the wait.
TEST(TScCustomShellTreeTest, DraggingScrollsAndOpensAFolderHeldOver) {
  const fs::path root = test::MakeTempFolder("treedrag");
  for (int i = 0; i < 30; ++i) fs::create_directories(root / QString::asprintf("f%02d", i).toStdString() / "inner");
  TScCustomShellTree tree;
  tree.SetHeight(4 + 10 * tree.RowHeight());
  Fill(tree, root, kNoWatch);
  TTreeNode* top = tree.Root(0);
  ASSERT_EQ(top->Count(), 30);
  tree.DragEnteredAt(Point{40, 50}, 0);
  tree.DragAutoScrollExpand(Point{40, tree.Height() - 5}, 50);  // too soon
  EXPECT_EQ(tree.TopRow(), 0);
  tree.DragAutoScrollExpand(Point{40, tree.Height() - 5}, 150);
  EXPECT_EQ(tree.TopRow(), 1);
  tree.DragAutoScrollExpand(Point{40, tree.Height() - 5}, 300);
  EXPECT_EQ(tree.TopRow(), 2);
  tree.DragAutoScrollExpand(Point{40, 5}, 450);
  EXPECT_EQ(tree.TopRow(), 1);
  // Near its left and right edges it scrolls sideways, an indent a step.
  tree.SetWidth(200);
  tree.SetLeftPixel(3 * tree.Indent());
  tree.DragAutoScrollExpand(Point{5, 50}, 600);
  EXPECT_EQ(tree.LeftPixel(), 2 * tree.Indent());
  tree.DragAutoScrollExpand(Point{195, 50}, 750);
  EXPECT_EQ(tree.LeftPixel(), 3 * tree.Indent());
  tree.DragAutoScrollExpand(Point{100, 50}, 900);
  EXPECT_EQ(tree.LeftPixel(), 3 * tree.Indent());
  EXPECT_EQ(tree.TopRow(), 1);

  // Hold the point over a folder whose sub-folders were not read.
  const int y = tree.RowHeight() * 3 + tree.RowHeight() / 2;
  TTreeNode* held = tree.NodeAt(60, y);
  ASSERT_TRUE(held && held->Parent() == top);
  ASSERT_EQ(held->Count(), 0);
  tree.DragAutoScrollExpand(Point{60, y}, 1000);  // a new point: the wait starts
  tree.DragAutoScrollExpand(Point{60, y}, 1300);
  EXPECT_FALSE(held->Expanded());
  tree.DragAutoScrollExpand(Point{70, y}, 1350);  // moved away: starts again
  tree.DragAutoScrollExpand(Point{70, y}, 1700);
  EXPECT_FALSE(held->Expanded());
  tree.DragAutoScrollExpand(Point{70, y}, 1800);
  EXPECT_TRUE(held->Expanded());
  EXPECT_EQ(Texts(held), std::vector<std::string>{"inner"});

  // A node with shell data is reported before it goes.
  std::vector<std::string> gone;
  tree.OnDeleteItem = [&](QObject*, TTreeNode* node, TScShellTreeData* data) {
    EXPECT_TRUE(data);
    gone.push_back(node->Text());
  };
  fs::remove_all(root / "f00");
  tree.RefreshTree();
  EXPECT_EQ(gone, std::vector<std::string>{"f00"});
}

TEST(TScCustomShellTreeTest, FillsLazilyInFolderOrder) {
  const fs::path root = MakeFolders("lazy");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch & ~stoShowHidden);
  TTreeNode* top = tree.Root(0);
  EXPECT_EQ(top->Text(), root.filename().string());
  EXPECT_TRUE(top->Expanded());
  // Folders only, in the folder's order (case ignored); no hidden folder, no file.
  EXPECT_EQ(Texts(top), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  TTreeNode* beta = top->Item(1);
  // Not read until opened, but it shows an expand box.
  EXPECT_EQ(beta->Count(), 0);
  EXPECT_TRUE(beta->HasChildren());
  beta->Expand();
  EXPECT_EQ(Texts(beta), std::vector<std::string>{"deep"});
  // An empty folder loses its box once opened.
  TTreeNode* gamma = top->Item(2);
  gamma->Expand();
  EXPECT_FALSE(gamma->HasChildren());
  EXPECT_FALSE(gamma->Expanded());
  // The first root is selected, and its path has no final "/".
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root));
}

TEST(TScCustomShellTreeTest, HiddenFoldersOnlyWithShowHiddenAndGhosted) {
  const fs::path root = MakeFolders("hidden");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch | stoShowHidden);
  const std::vector<std::string> texts = Texts(tree.Root(0));
  ASSERT_EQ(texts.front(), ".secret");
  EXPECT_TRUE(tree.Root(0)->Item(0)->Cut);
  EXPECT_FALSE(tree.Root(0)->Item(1)->Cut);
  // Non-folders only when asked for.
  TScCustomShellTree withFiles;
  Fill(withFiles, root, (kNoWatch & ~stoShowHidden) | stoIncludeNonFolders);
  EXPECT_EQ(Texts(withFiles.Root(0)), (std::vector<std::string>{"alpha", "Beta", "Gamma", "file.txt"}));
}

TEST(TScCustomShellTreeTest, SelectIdListOpensTheWayDown) {
  const fs::path root = MakeFolders("select");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch);
  std::vector<TTreeNode*> passed;
  tree.OnShellChange = [&](TTreeNode* node) { passed.push_back(node); };
  const fs::path deepest = root / "Beta" / "deep" / "deeper" / "deepest";
  tree.SelectIdList(*PathToIdList(TreePath(deepest)));
  ASSERT_TRUE(tree.Selected());
  EXPECT_EQ(tree.Selected()->Text(), "deepest");
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(deepest));
  EXPECT_EQ(tree.SelectedFolder().GetPathName(), TreePath(deepest));
  ASSERT_EQ(passed.size(), 1u);  // passed on at once
  // The locator drives the tree too.
  TScShellLocator alpha;
  alpha.SetPathName(TreePath(root / "alpha" / "sub"));
  tree.SetSelectedFolder(alpha);
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "alpha" / "sub"));
  tree.GoUp(1);
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "alpha"));
}

TEST(TScCustomShellTreeTest, NewFolderRenameAndDelete) {
  const fs::path root = MakeFolders("edit");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch);
  tree.SelectIdList(*PathToIdList(TreePath(root / "Gamma")));
  fs::create_directory(root / "Gamma" / "New Folder");
  fs::create_directory(root / "Gamma" / "New Folder (2)");
  TTreeNode* edited = nullptr;
  tree.OnStartEdit = [&](TTreeNode* node) { edited = node; };
  ASSERT_TRUE(tree.CreateFolder());
  EXPECT_TRUE(fs::is_directory(root / "Gamma" / "New Folder (3)"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->Text(), "New Folder (3)");
  EXPECT_TRUE(tree.CanEdit(edited));
  EXPECT_EQ(tree.EditingName(edited), "New Folder (3)");

  // Blanks are trimmed and the siblings sorted again.
  ASSERT_TRUE(tree.Edit(edited, "  Aardvark  "));
  EXPECT_TRUE(fs::is_directory(root / "Gamma" / "Aardvark"));
  EXPECT_EQ(Texts(edited->Parent()).front(), "Aardvark");

  // Names that would leave the folder, or replace another item, are refused.
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  for (const char* bad : {"../escaped", "a/b", ".", "..", "   ", "New Folder"}) {
    EXPECT_FALSE(tree.Edit(edited, bad)) << bad;
    EXPECT_EQ(edited->Text(), "Aardvark");
  }
  EXPECT_FALSE(fs::exists(root / "escaped"));
  EXPECT_EQ(shown.size(), 5u);  // the blank name is a cancelled edit, no message
  EXPECT_TRUE(fs::is_directory(root / "Gamma" / "New Folder"));

  // Delete: the question names the item; No (the default) keeps it.
  shown.clear();
  EXPECT_FALSE(tree.DeleteItem(edited));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Move \"Aardvark\" to the trash?");
  EXPECT_TRUE(fs::exists(root / "Gamma" / "Aardvark"));
  // Yes moves it to the trash with its .trashinfo; nothing is unlinked.
  dialogseam::ScopedAnswerer yes([](const dialogseam::BoxQuestion&) { return kModalYes; });
  test::WriteFileText(root / "Gamma" / "Aardvark" / "kept.txt", "still here");
  ASSERT_TRUE(tree.DeleteItem(edited));
  EXPECT_FALSE(fs::exists(root / "Gamma" / "Aardvark"));
  const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
  EXPECT_EQ(test::ReadFileText(trash / "files" / "Aardvark" / "kept.txt"), "still here");
  const std::string info = test::ReadFileText(trash / "info" / "Aardvark.trashinfo");
  EXPECT_NE(info.find("[Trash Info]\nPath=" + (root / "Gamma" / "Aardvark").string() + "\nDeletionDate="),
            std::string::npos)
      << info;
  // The node went with the refresh; the selection is the parent.
  EXPECT_EQ(Texts(Child(tree.Root(0), "Gamma")), (std::vector<std::string>{"New Folder", "New Folder (2)"}));
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "Gamma"));
}

TEST(TScCustomShellTreeTest, RootNodesCannotBeRenamedOrDeleted) {
  TScCustomShellTree tree;
  tree.SetOptions(kNoWatch);
  tree.FillTree();  // no base folder: Computer
  ASSERT_EQ(tree.RootCount(), 1);
  TTreeNode* computer = tree.Root(0);
  EXPECT_EQ(computer->Text(), "Computer");
  EXPECT_FALSE(tree.CanEdit(computer));
  EXPECT_FALSE(tree.DeleteItem(computer));
  // Computer holds Home and File System first; it has no path.
  ASSERT_GE(computer->Count(), 2);
  EXPECT_EQ(computer->Item(0)->Text(), "Home");
  EXPECT_EQ(computer->Item(1)->Text(), "File System");
  EXPECT_FALSE(tree.CanEdit(computer->Item(0)));
  EXPECT_TRUE(tree.GetSelectedPathName().isEmpty());
  tree.SelectIdList(*PathToIdList("/"));
  EXPECT_EQ(tree.GetSelectedPathName(), "/");
  tree.SelectIdList(*PathToIdList(QDir::homePath()));
  EXPECT_EQ(tree.Selected(), computer->Item(0));
}

class ShellTreeWatchTest : public ::testing::Test {
 protected:
  ManualClock clock;
  ScSteppedTimers seam{clock};
  // Waits (processing events) until the change thread's notice started the refresh timer.
  bool NoticeArrives(TScCustomShellTree& tree) {
    return WaitProcessingEvents([&] { return tree.ChangeTimer().Active(); }, nullptr, std::chrono::seconds(3)) ==
           WaitResult::Done;
  }
};

TEST_F(ShellTreeWatchTest, AFolderMadeElsewhereAppearsAfterTheDelay) {
  const fs::path root = MakeFolders("watch");
  for (bool focused : {true, false}) {
    TScCustomShellTree tree;
    Fill(tree, root, kScShellTreeDefaultOptions);
    if (focused) tree.Enter();
    const std::string name = focused ? "Made focused" : "Made unfocused";
    ASSERT_EQ(test::RunCommand("mkdir '" + (root / name).string() + "'").exitCode, 0);
    ASSERT_TRUE(NoticeArrives(tree));
    const int delay = focused ? 400 : 2000;
    seam.Advance(delay - 1);
    auto has = [&] {
      const auto t = Texts(tree.Root(0));
      return std::find(t.begin(), t.end(), name) != t.end();
    };
    EXPECT_FALSE(has());
    seam.Advance(1);
    EXPECT_TRUE(has()) << delay;
  }
}

TEST_F(ShellTreeWatchTest, RemovingTheSelectedFolderSelectsItsParent) {
  const fs::path root = MakeFolders("remove");
  TScCustomShellTree tree;
  Fill(tree, root, kScShellTreeDefaultOptions);
  const fs::path deep = root / "Beta" / "deep" / "deeper";
  tree.SelectIdList(*PathToIdList(TreePath(deep)));
  ASSERT_EQ(tree.GetSelectedPathName(), TreePath(deep));
  ASSERT_EQ(test::RunCommand("rm -r '" + (root / "Beta" / "deep").string() + "'").exitCode, 0);
  ASSERT_TRUE(NoticeArrives(tree));
  seam.Advance(2000);
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "Beta"));
  EXPECT_EQ(tree.SelectedFolder().GetPathName(), TreePath(root / "Beta"));
  EXPECT_EQ(Child(tree.Root(0), "Beta")->Count(), 0);
}

TEST_F(ShellTreeWatchTest, OwnRenamesDoNotRefreshAndBusyDropsNotices) {
  const fs::path root = MakeFolders("own");
  TScCustomShellTree tree;
  Fill(tree, root, kScShellTreeDefaultOptions);
  ASSERT_TRUE(tree.ChangeThread());
  EXPECT_GE(tree.ChangeThread()->WatchCount(), 1);
  tree.ChangeNotified(0);  // as if the rename's own notice came
  EXPECT_TRUE(tree.ChangeTimer().Active());
  tree.ChangeTimer().Stop();
  tree.IgnoreNextChange();
  tree.ChangeNotified(0);
  EXPECT_FALSE(tree.ChangeTimer().Active());
  tree.Busy = true;
  tree.ChangeNotified(0);
  EXPECT_FALSE(tree.ChangeTimer().Active());
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Odd entries: shown or skipped, never a crash or a hang.
TEST(TScCustomShellTreeTest, OddEntriesAreShownOrSkipped) {
  const fs::path root = test::MakeTempFolder("odd");
  fs::create_directories(root / "real");
  fs::create_directory_symlink(root / "gone", root / "broken");  // a broken link
  fs::create_directory_symlink(root / "loop", root / "loop");    // a link to itself
  fs::create_directory_symlink(root, root / "real" / "up");      // a link back up
  fs::create_directories(root / "line\nbreak");
  const std::string bad = (root / "bad\xff\xfe").string();
  ASSERT_EQ(::mkdir(bad.c_str(), 0700), 0);
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch | stoIncludeNonFolders);
  const std::vector<std::string> texts = Texts(tree.Root(0));
  // Links that lead nowhere are plain items; the others are folders.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "broken"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "loop"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "line\nbreak"), texts.end());
  EXPECT_EQ(texts.size(), 5u);
  // The link back up opens (one level at a time), the folder with bytes
  // that are no text still gives back its real path.
  TTreeNode* real = Child(tree.Root(0), "real");
  ASSERT_TRUE(real);
  real->Expand();
  ASSERT_EQ(real->Count(), 1);
  real->Item(0)->Expand();
  EXPECT_EQ(real->Item(0)->Count(), static_cast<int>(texts.size()));
  for (int i = 0; i < tree.Root(0)->Count(); ++i) {
    TScShellTreeData* d = tree.GetShellData(tree.Root(0)->Item(i));
    if (tree.Root(0)->Item(i)->Text().rfind("bad", 0) == 0) {
      EXPECT_EQ(IdListToNativePath(d->GetAbsIdList()), QByteArray(bad.c_str()));
    }
  }
  // A base folder deleted while shown: a refresh empties the tree, no crash.
  fs::remove_all(root);
  tree.RefreshTree();
  EXPECT_EQ(tree.Root(0)->Count(), 0);
}

}  // namespace
}  // namespace vandrel

#include "controls/ScShellList.h"

namespace vandrel {
namespace {

TEST_F(ShellTreeWatchTest, KeyboardBrowsingPassesTheFolderOnAfterAPause) {
  const fs::path root = MakeFolders("keys");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch);
  std::vector<TTreeNode*> passed;
  tree.OnShellChange = [&](TTreeNode* node) { passed.push_back(node); };
  tree.KeyDown(Qt::Key_Down, Qt::NoModifier);
  tree.KeyDown(Qt::Key_Down, Qt::NoModifier);
  seam.Advance(499);
  EXPECT_TRUE(passed.empty());
  seam.Advance(1);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0], tree.Selected());
  // A click passes it on at once.
  tree.ClickPassesOnAtOnce();
  tree.SetSelected(tree.Root(0));
  EXPECT_EQ(passed.size(), 2u);
}

TEST(TScCustomShellTreeTest, ALinkedListFollowsAndLeadsTheTree) {
  const fs::path root = MakeFolders("linked");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch & ~stoShowHidden);
  TScCustomShellList list;
  list.Options = (kScShellListDefaultOptions & ~sloDynamicRefresh & ~sloShowHidden) | sloHideTreeFolders;
  tree.SetShellList(&list);
  // The tree's folder shows in the list; the tree shows the folders, the list the rest.
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.Item(0)->Caption, "file.txt");
  tree.ClickPassesOnAtOnce();
  tree.SetSelected(Child(tree.Root(0), "alpha"));
  EXPECT_EQ(list.FolderLocator().GetPathName(), TreePath(root / "alpha"));
  EXPECT_EQ(list.Item(0)->Caption, "a.txt");
  // The list browsing moves the tree.
  list.Options &= ~sloHideTreeFolders;
  list.FillList();
  TListItem* sub = nullptr;
  for (int i = 0; i < list.ItemCount(); ++i)
    if (list.Item(i)->Caption == "sub") sub = list.Item(i);
  ASSERT_TRUE(sub);
  list.OpenItem(sub);
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "alpha" / "sub"));
  list.GoUp(1);
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "alpha"));
  EXPECT_EQ(list.FolderLocator().GetPathName(), TreePath(root / "alpha"));
  tree.SetShellList(nullptr);
  EXPECT_EQ(list.LinkedTree(), nullptr);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(TScCustomShellTreeTest, AFolderRenamedElsewhereIsFollowedOnRefresh) {
  const fs::path root = MakeFolders("renamed");
  TScCustomShellTree tree;
  Fill(tree, root, kNoWatch & ~stoShowHidden);
  tree.SelectIdList(*PathToIdList(TreePath(root / "Beta" / "deep")));
  ASSERT_EQ(test::RunCommand("mv '" + (root / "Beta").string() + "' '" + (root / "Delta").string() + "'").exitCode, 0);
  tree.RefreshTree();
  EXPECT_EQ(Texts(tree.Root(0)), (std::vector<std::string>{"alpha", "Delta", "Gamma"}));
  // The selection was inside the renamed folder: it moves to what is still there.
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root));
  tree.SelectIdList(*PathToIdList(TreePath(root / "Delta" / "deep")));
  EXPECT_EQ(tree.GetSelectedPathName(), TreePath(root / "Delta" / "deep"));
}

}  // namespace
}  // namespace vandrel
