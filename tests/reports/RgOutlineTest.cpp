// The outline: placing entries in the tree, cutting titles, the saved form and
// what a damaged saved form gives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>
#include <deque>

#include "reports/RgOutline.h"
#include "reports/RgReportPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

// A tree that keeps each node's parent and title and notes update brackets.
class FakeTree : public TRgOutlineTree {
 public:
  struct Node {
    const Node* parent;
    QString title;
  };
  void BeginUpdate() override { log += "begin "; }
  void EndUpdate() override { log += "end "; }
  void Clear() override {
    nodes.clear();
    log += "clear ";
  }
  TRgTreeNode Add(TRgTreeNode parent, const QString& title) override {
    nodes.push_back({static_cast<const Node*>(parent), title});
    return &nodes.back();
  }
  // "title<parent" for each node in order ("-" for top-level nodes).
  QString Shape() const {
    QStringList out;
    for (const auto& node : nodes) out << node.title + "<" + (node.parent ? node.parent->title : "-");
    return out.join(' ');
  }
  std::deque<Node> nodes;
  QString log;
};

TEST(TRgOutline, PlacesEntriesByLevel) {
  FakeTree tree;
  TRgOutline outline;
  outline.SetTreeNodes(&tree);
  outline.AddNode("a", 0, {}, 1);
  outline.AddNode("b", 1, {}, 1);
  outline.AddNode("c", 2, {}, 2);
  outline.AddNode("d", 1, {}, 3);  // sibling of b
  outline.AddNode("e", 0, {}, 4);  // sibling of a
  outline.AddNode("f", 2, {}, 4);  // below e: no level-1 node after e, so e
  EXPECT_EQ(tree.Shape(), "a<- b<a c<b d<a e<- f<e");

  // Rebuilding gives the same tree inside one update bracket.
  tree.log.clear();
  outline.UpdateTreeNodes();
  EXPECT_EQ(tree.Shape(), "a<- b<a c<b d<a e<- f<e");
  EXPECT_EQ(tree.log, "begin clear end ");
}

TEST(TRgOutline, AnEntryWithNoPlaceGetsNoNode) {
  FakeTree tree;
  TRgOutline outline;
  outline.SetTreeNodes(&tree);
  outline.AddNode("first", 1, {}, 1);  // an empty tree takes any level at the top
  outline.AddNode("top", 0, {}, 2);    // nothing at level 0 or below it
  EXPECT_EQ(tree.Shape(), "first<-");
  EXPECT_EQ(outline.Nodes()[1].TreeNode, nullptr);
  Rect area{1, 2, 3, 4};
  int page = 9;
  EXPECT_FALSE(outline.FindPosition(nullptr, area, page));
  EXPECT_EQ(area, Rect{});
  EXPECT_EQ(page, 0);
}

TEST(TRgOutline, CutsTitlesAndFindsPositions) {
  FakeTree tree;
  TRgOutline outline;
  outline.AddNode(QString(60, 'x'), 0, {1, 2, 3, 4}, 7);  // no tree yet
  EXPECT_EQ(outline.Nodes()[0].Title, QString(50, 'x'));
  outline.SetTreeNodes(&tree);
  Rect area;
  int page = 0;
  ASSERT_TRUE(outline.FindPosition(&tree.nodes.front(), area, page));
  EXPECT_EQ(area, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(page, 7);
  int other = 0;
  EXPECT_FALSE(outline.FindPosition(&other, area, page));
  EXPECT_EQ(page, 0);
}

TEST(TRgOutline, SavesAndLoads) {
  TRgOutline outline;
  outline.AddNode(QString::fromUtf8("Über"), 0, {10, 20, 30, 40}, 1);
  outline.AddNode(QString(70, 'y'), 1, {-1, -2, -3, -4}, 2);
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  outline.SaveToStream(buffer);
  const QByteArray bytes = buffer.data();
  ASSERT_EQ(bytes.size(), 4 + 2 * 80);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 2);
  // Title: length byte and Windows-1252 characters; level at 52, page at 72.
  EXPECT_EQ(bytes.mid(4, 5), QByteArray("\x04\xDC"
                                        "ber"));
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4 + 80 + 52), 1);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4 + 80 + 72), 2);

  FakeTree tree;
  TRgOutline loaded;
  loaded.SetTreeNodes(&tree);
  loaded.AddNode("dropped by the load", 0, {}, 1);
  buffer.seek(0);
  loaded.LoadFromStream(buffer);
  ASSERT_EQ(loaded.Nodes().size(), 2u);
  EXPECT_EQ(loaded.Nodes()[0].Title, QString::fromUtf8("Über"));
  EXPECT_EQ(loaded.Nodes()[0].Area, (Rect{10, 20, 30, 40}));
  EXPECT_EQ(loaded.Nodes()[1].Title, QString(50, 'y'));
  EXPECT_EQ(loaded.Nodes()[1].Area, (Rect{-1, -2, -3, -4}));
  EXPECT_EQ(loaded.Nodes()[1].PageNumber, 2);
  // The attached tree is rebuilt from what was read.
  EXPECT_EQ(tree.Shape(), QString::fromUtf8("Über<- ") + QString(50, 'y') + QString::fromUtf8("<Über"));
}

TEST(TRgOutline, ADamagedSavedFormIsAnError) {
  auto counted = [](qint32 count, int records) {
    QByteArray bytes(4 + records * 80, '\0');
    qToLittleEndian(count, bytes.data());
    return bytes;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"empty", QByteArray()},
      {"short count", QByteArray(3, '\0')},
      {"count 2^31-1", counted(0x7fffffff, 1)},
      {"negative count", counted(-1, 0)},
      {"one record missing", counted(3, 2)},
      {"cut record", counted(1, 1).left(50)},
  };
  for (const auto& c : cases) {
    QBuffer buffer;
    buffer.setData(c.bytes);
    buffer.open(QIODevice::ReadOnly);
    TRgOutline outline;
    EXPECT_THROW(outline.LoadFromStream(buffer), ERgReportError) << c.what;
  }
  // A length byte past 50 reads 50 characters.
  QByteArray bytes = counted(1, 1);
  bytes[4] = char(200);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  TRgOutline outline;
  outline.LoadFromStream(buffer);
  EXPECT_EQ(outline.Nodes()[0].Title.size(), 50);
}

}  // namespace
