// The styled tree view's widget: a scroll bar each way where its shown rows,
// or their widths, pass its view, kept in step with the rows it shows.

#include "controls/ScTreeViewWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <string>

namespace vandrel {
namespace {

int TextWidth(const TScTreeView& tree, const std::string& text) {
  return tree.fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

// The rows a tree of 150x100 shows whole: about five of 16 pixels.
class TreeViewScrollBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.resize(150, 100);
    tree.show();
    root = state().AddChild(nullptr, "Root");
    for (int i = 0; i < 3; ++i) state().AddChild(root, "Folder " + std::to_string(i));
    state().Expand(root);
  }
  TScCustomTreeView& state() { return tree.State(); }
  bool Shown(const QScrollBar* bar) { return bar->isVisibleTo(&tree); }

  TScTreeView tree{nullptr, QStringLiteral("Tree")};
  TTreeNode* root = nullptr;
};

TEST_F(TreeViewScrollBarsTest, ATreeThatFitsShowsNoBar) {
  EXPECT_FALSE(Shown(tree.VerticalScrollBar()));
  EXPECT_FALSE(Shown(tree.HorizontalScrollBar()));
}

TEST_F(TreeViewScrollBarsTest, MoreRowsThanTheViewShowsTheVerticalBarWhichScrollsTheRows) {
  for (int i = 3; i < 30; ++i) state().AddChild(root, "Folder " + std::to_string(i));
  QScrollBar* bar = tree.VerticalScrollBar();
  ASSERT_TRUE(Shown(bar));
  EXPECT_FALSE(Shown(tree.HorizontalScrollBar()));
  // The bar lies inside the frame, at the right, and the rows beside it.
  EXPECT_EQ(bar->geometry().right(), tree.width() - 3);
  const int rows = state().PageRows();
  EXPECT_EQ(bar->maximum(), 31 - rows);
  EXPECT_EQ(bar->pageStep(), rows);
  // The bar's end shows the last row; the rows' top follows the bar.
  bar->setValue(bar->maximum());
  EXPECT_EQ(state().TopRow(), 31 - rows);
  EXPECT_EQ(state().NodeAt(10, 2 + (rows - 1) * state().RowHeight()), root->Item(29));
  // A node brought into view moves the bar with the rows.
  state().MakeVisible(root);
  EXPECT_EQ(state().TopRow(), 0);
  EXPECT_EQ(bar->value(), 0);
  // The wheel too.
  state().MouseWheel(true);
  EXPECT_EQ(bar->value(), state().TopRow());
  EXPECT_GT(bar->value(), 0);
  // Collapsed, the rows fit again: the bar goes and the top row is the first.
  state().Collapse(root);
  EXPECT_FALSE(Shown(bar));
  EXPECT_EQ(state().TopRow(), 0);
}

TEST_F(TreeViewScrollBarsTest, ARowWiderThanTheViewShowsTheHorizontalBarWhichScrollsTheRows) {
  const std::string wide = "A folder whose name is much wider than the view";
  TTreeNode* node = state().AddChild(root, wide);
  QScrollBar* bar = tree.HorizontalScrollBar();
  ASSERT_TRUE(Shown(bar));
  EXPECT_FALSE(Shown(tree.VerticalScrollBar()));
  EXPECT_EQ(bar->geometry().bottom(), tree.height() - 3);
  // Scrolled to its end, the wide row's text ends within the view.
  bar->setValue(bar->maximum());
  EXPECT_EQ(state().LeftPixel(), bar->maximum());
  const Rect text = state().DisplayRect(node, [&](const std::string& t) { return TextWidth(tree, t); });
  EXPECT_LE(text.right, tree.width() - 2);
  EXPECT_GT(text.right, tree.width() - 2 - 8);
  // The rows keep the room the bar takes: the last of them above it.
  EXPECT_LE(2 + state().PageRows() * state().RowHeight(), bar->y());
  // The wide row gone, the bar goes and the rows come back to the left edge.
  state().DeleteNode(node);
  EXPECT_FALSE(Shown(bar));
  EXPECT_EQ(state().LeftPixel(), 0);
}

TEST_F(TreeViewScrollBarsTest, BothWaysTheBarsShareTheCorner) {
  for (int i = 3; i < 30; ++i) state().AddChild(root, "Folder " + std::to_string(i));
  state().AddChild(root, "A folder whose name is much wider than the view");
  QScrollBar* down = tree.VerticalScrollBar();
  QScrollBar* across = tree.HorizontalScrollBar();
  ASSERT_TRUE(Shown(down));
  ASSERT_TRUE(Shown(across));
  EXPECT_FALSE(down->geometry().intersects(across->geometry()));
  EXPECT_EQ(down->geometry().bottom() + 1, across->y());
  EXPECT_EQ(across->geometry().right() + 1, down->x());
  // Resized to hold everything, neither is needed.
  tree.resize(600, 700);
  EXPECT_FALSE(Shown(down));
  EXPECT_FALSE(Shown(across));
}

}  // namespace
}  // namespace vandrel
