/*
 * Checks TScCustomTreeView through its public calls: text lines go in with LoadFromStrings, and
 * the nodes, selection, menu calls and SaveToStrings output are compared with expected values. A
 * line's leading blanks give its level, and saving writes one tab per level, so tab-indented input
 * comes back unchanged. The menu test swaps the tree's callbacks for lambdas that record what they
 * are asked. Each test builds its own tree, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScTreeView.h"

namespace vandrel {
namespace {

TEST(TScCustomTreeViewTest, IndentedLinesBuildTheTreeAndSaveBackEqual) {
  TScCustomTreeView tree;
  const std::vector<std::string> lines = {"A", "\tB", "\t\tC", "D"};
  tree.LoadFromStrings(lines);
  ASSERT_EQ(tree.RootCount(), 2);
  TTreeNode* a = tree.Root(0);
  EXPECT_EQ(a->Text(), "A");
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->Item(0)->Text(), "B");
  ASSERT_EQ(a->Item(0)->Count(), 1);
  EXPECT_EQ(a->Item(0)->Item(0)->Text(), "C");
  EXPECT_EQ(a->Item(0)->Item(0)->Level(), 2);
  EXPECT_EQ(tree.Root(1)->Text(), "D");
  EXPECT_EQ(tree.SaveToStrings(), lines);

  // Spaces count as tabs; a lower level climbs back to the right parent; a
  // first line with leading blanks is still a root.
  tree.LoadFromStrings({"\t\tX", "\tY", "  Z", " W", "V"});
  // X becomes level 0 despite its two tabs, Y is its child, and Z's two spaces put it under Y. W,
  // with one space, climbs back to X. Spaces come back as tabs.
  EXPECT_EQ(tree.SaveToStrings(), (std::vector<std::string>{"X", "\tY", "\t\tZ", "\tW", "V"}));
}

TEST(TScCustomTreeViewTest, ALineTooDeepStopsWithTheLevelError) {
  TScCustomTreeView tree;
  try {
    // After A at level 0 the deepest level allowed is 1, so B's two tabs raise the error and C is
    // not reached.
    tree.LoadFromStrings({"A", "\t\tB", "C"});
    FAIL() << "no error";
  } catch (const ETreeViewError& e) {
    EXPECT_STREQ(e.what(), "Invalid level (2) for item \"B\"");
  }
  EXPECT_EQ(tree.SaveToStrings(), (std::vector<std::string>{"A"}));  // what came before stays
}

TEST(TScCustomTreeViewTest, HundredThousandMixedLinesLoadWithoutDeepRecursion) {
  // A chain 10,000 levels deep, then 90,000 lines climbing and falling in
  // steps, indented with tabs and spaces mixed.
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) lines.push_back(std::string(static_cast<size_t>(i), '\t') + "n");
  for (int i = 0; i < 90000; ++i) {
    // The level runs from 0 to 49 and falls back to 0, so it never rises by more than one, which
    // would raise the level error. The first of these lines drops from level 9999 straight to a
    // root.
    const int level = i % 50;
    std::string indent;
    for (int k = 0; k < level; ++k) indent += k % 2 ? ' ' : '\t';
    lines.push_back(indent + "r" + std::to_string(i));
  }
  TScCustomTreeView tree;
  tree.LoadFromStrings(lines);
  EXPECT_EQ(tree.NodeCount(), 100000);
  // The chain gives one root and every 50th later line another: 1 + 1800 = 1801.
  EXPECT_EQ(tree.RootCount(), 1 + 90000 / 50);
  const std::vector<std::string> saved = tree.SaveToStrings();
  ASSERT_EQ(saved.size(), lines.size());
  EXPECT_EQ(saved[9999], lines[9999]);
  // Index 10051 is r51, after the 10,000 chain lines; 51 % 50 = 1, so it has one tab.
  EXPECT_EQ(saved[10051], "\tr51");
  tree.Clear();
  EXPECT_EQ(tree.NodeCount(), 0);
}

TEST(TScCustomTreeViewTest, AutoSelectAndAutoExpandExcludeEachOther) {
  TScCustomTreeView tree;
  tree.SetAutoSelect(true);
  tree.SetAutoExpand(true);
  EXPECT_FALSE(tree.AutoSelect());
  tree.SetAutoSelect(true);
  EXPECT_FALSE(tree.AutoExpand());

  tree.LoadFromStrings({"A", "\tB", "C"});
  TTreeNode* c = tree.Root(1);
  tree.Root(0)->Expand();
  EXPECT_EQ(tree.Selected(), tree.Root(0));  // selected on expanding
  // C has no children, yet collapsing it still selects it, because AutoSelect was the last of the
  // two switched on.
  c->Collapse();
  EXPECT_EQ(tree.Selected(), c);
}

TEST(TScCustomTreeViewTest, RightClickOnEmptySpaceOpensTheSelectedNodesMenuOnce) {
  TScCustomTreeView tree;
  tree.LoadFromStrings({"A", "B"});
  QObject menu;
  tree.PopupMenu = &menu;
  std::vector<std::string> asked;
  int shown = 0;
  tree.OnNodeContextMenu = [&](QObject*, TTreeNode* node, Point&, QObject*&) { asked.push_back(node->Text()); };
  tree.ShowMenu = [&](QObject* m, Point) {
    EXPECT_EQ(m, &menu);
    ++shown;
  };
  tree.RightClick(nullptr, Point{5, 90});  // no selection: nothing
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(tree.RightButtonUp());

  tree.SetSelected(tree.Root(1));
  tree.RightClick(nullptr, Point{5, 90});
  EXPECT_TRUE(tree.RightButtonUp());  // the control's own menu stays shut
  // The request that follows the same click must not open the menu again: the node is asked about
  // once and the count stays at 1.
  tree.ContextMenuRequest(false, Point{5, 90});
  EXPECT_EQ(asked, (std::vector<std::string>{"B"}));
  EXPECT_EQ(shown, 1);

  // The event may take the menu away.
  tree.OnNodeContextMenu = [&](QObject*, TTreeNode*, Point&, QObject*& m) { m = nullptr; };
  // The handler gets the menu by reference, so setting it to null keeps ShowMenu from being
  // called.
  tree.RightClick(tree.Root(0), Point{5, 3});
  EXPECT_EQ(shown, 1);
}

TEST(TScCustomTreeViewTest, ItemHeightBelowOneBecomesZeroOnceShown) {
  struct Host : TScControlHost {
    void Invalidate() override {}
  } host;
  TScCustomTreeView tree;
  tree.SetItemHeight(-5);
  EXPECT_EQ(tree.ItemHeight(), -5);  // no window yet
  tree.SetHost(&host);
  tree.UpdateItemHeight();
  EXPECT_EQ(tree.ItemHeight(), 0);
  // An item height of 0 still leaves rows 16 pixels high.
  EXPECT_EQ(tree.RowHeight(), 16);
  tree.SetHost(nullptr);
}

}  // namespace
}  // namespace vandrel
