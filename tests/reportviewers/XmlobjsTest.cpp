// The page-document reader: element lines, text lines and image data, the
// look-ups, the helpers' positions, and the text kept for Save.
#include <gtest/gtest.h>

#include <QFile>

#include "reports/RgReportPrinter.h"
#include "reportviewers/MarkupText.h"
#include "reportviewers/Xmlobjs.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reportviewers;

namespace {

// Put before every body in the table, so its declaration lines must not become nodes. One of them
// names Item, yet the case with a late Item expects to find none.
const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<!DOCTYPE QXDocument [\r\n<!ELEMENT Item "
    "(#PCDATA)>\r\n]>\r\n");

TEST(TRgDomDocument, ReadsTheWritersLineLayout) {
  struct Case {
    const char* name;
    QString body;  // after the head
    // Loaded tells whether the root's line was met, not whether its end was: the deep tree further
    // down has no end tags and still loads.
    bool loaded;
    std::function<void(TRgDomDocument&)> check;
  };
  const std::vector<Case> cases = {
      {"root found", "<QXDocument Title=\"T\">\r\n</QXDocument>\r\n", true,
       [](TRgDomDocument& d) {
         EXPECT_EQ(d.RootNode->NodeName, QStringLiteral("QXDocument"));
         // The attribute was written as Title; keys are found whatever their case, unlike the
         // root's name in the next case.
         EXPECT_EQ(d.RootNode->Attrs.Value(QStringLiteral("title")), QStringLiteral("T"));
       }},
      {"root name is case-sensitive", "<qxdocument>\r\n<Item>x</Item>\r\n</qxdocument>\r\n", false,
       [](TRgDomDocument& d) { EXPECT_EQ(d.RootNode->ChildCount(), 0); }},
      {"element closed on its line", "<QXDocument>\r\n<Title>Report</Title>\r\n<Next>n</Next>\r\n</QXDocument>", true,
       [](TRgDomDocument& d) {
         // An element whose end tag is on its own line is closed at once. If Title stayed open,
         // Next would become its child and the root would have one child.
         ASSERT_EQ(d.RootNode->ChildCount(), 2);
         EXPECT_EQ(d.RootNode->Child(0)->NodeText, QStringLiteral("Report"));
         EXPECT_EQ(d.RootNode->Child(0)->ChildCount(), 0);
       }},
      {"attributes and entities kept",
       "<QXDocument>\r\n  <Item Type=\"Text\" X=\"1.5\">A &amp; B</Item>\r\n</QXDocument>", true,
       [](TRgDomDocument& d) {
         TRgDocnode* item = d.GetNodeByName(QStringLiteral("Item"));
         ASSERT_NE(item, nullptr);
         EXPECT_EQ(item->Attrs.GetCount(), 2);
         EXPECT_EQ(item->Attrs.Value(QStringLiteral("Type")), QStringLiteral("Text"));
         EXPECT_EQ(item->Attrs.Value(QStringLiteral("X")), QStringLiteral("1.5"));
         // The reader leaves entities as written; whoever uses NodeText has to decode them.
         EXPECT_EQ(item->NodeText, QStringLiteral("A &amp; B"));
       }},
      // Image data over lines, its last line of one byte kept.
      {"hex lines", "<QXDocument>\r\n<Item Type=\"Image\">0A0B\r\n0C0D\r\n  E\r\n</Item>\r\n<After/>\r\n</QXDocument>",
       true,
       [](TRgDomDocument& d) {
         ASSERT_EQ(d.RootNode->ChildCount(), 2);
         // The text after the tag and the lines that follow are joined without line breaks or
         // indentation: 0A0B, 0C0D and E give 0A0B0C0DE. A count of two children shows that the
         // end tag on its own line closed the item.
         EXPECT_EQ(d.RootNode->Child(0)->NodeText, QStringLiteral("0A0B0C0DE"));
         // For an element that closes itself and has no attributes, the slash stays in the name.
         EXPECT_EQ(d.RootNode->Child(1)->NodeName, QStringLiteral("After/"));
       }},
      {"names exact, keys ignore case, first duplicate wins",
       "<QXDocument>\r\n<Item CID=\"7\" cid=\"8\"></Item>\r\n</QXDocument>", true,
       [](TRgDomDocument& d) {
         EXPECT_EQ(d.GetNodeByName(QStringLiteral("item")), nullptr);
         TRgDocnode* item = d.GetNodeByName(QStringLiteral("Item"));
         ASSERT_NE(item, nullptr);
         EXPECT_EQ(item->Attrs.Value(QStringLiteral("cid")), QStringLiteral("7"));
         // Both entries are stored, but a look-up stops at the first. That is why the search for
         // CID 7 below finds the item and the one for 8 does not.
         EXPECT_EQ(item->Attrs.GetCount(), 2);
         EXPECT_EQ(d.RootNode->GetNodeByNameandAttr(QStringLiteral("Item"), QStringLiteral("CID"), QStringLiteral("7")),
                   item);
         EXPECT_EQ(d.RootNode->GetNodeByNameandAttr(QStringLiteral("Item"), QStringLiteral("CID"), QStringLiteral("8")),
                   nullptr);
         // A missing attribute reads as an empty string, so asking for an empty value also matches
         // an element that lacks the attribute.
         EXPECT_EQ(d.RootNode->GetNodeByNameandAttr(QStringLiteral("Item"), QStringLiteral("none"), QString()), item);
       }},
      {"nothing after the root's end", "<QXDocument>\r\n</QXDocument>\r\n<Item>late</Item>\r\n", true,
       [](TRgDomDocument& d) { EXPECT_EQ(d.GetNodeByName(QStringLiteral("Item")), nullptr); }},
      {"stray equals adds odd entries after the real one",
       "<QXDocument>\r\n<Link Href=\"a?b=c\">x=y</Link>\r\n</QXDocument>", true,
       [](TRgDomDocument& d) {
         TRgDocnode* link = d.GetNodeByName(QStringLiteral("Link"));
         ASSERT_NE(link, nullptr);
         EXPECT_EQ(link->Attrs.Value(QStringLiteral("Href")), QStringLiteral("a?b=c"));
         // The line has three equals signs and three entries result. The real Href comes first and
         // keeps its whole value, so looking it up is not disturbed by the other two.
         EXPECT_EQ(link->Attrs.GetCount(), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a new document, because loading again adds to the existing tree.
    TRgDomDocument document;
    document.loadXML(kHead + c.body);
    EXPECT_EQ(document.Loaded, c.loaded);
    c.check(document);
  }
}

TEST(TRgDomDocument, ElementsOfANameInDocumentOrder) {
  TRgDomDocument document;
  document.loadXML(
      QStringLiteral("<QXDocument>\n<Page N=\"1\">\n<Item>a</Item>\n</Page>\n<Page N=\"2\">\n"
                     "<Item>b</Item>\n<Item>c</Item>\n</Page>\n</QXDocument>\n"));
  // The null entry put in beforehand must survive, so the matches start at index 1: one entry plus
  // three items makes four. The items come from both pages, a first and c last.
  std::vector<TRgDocnode*> items{nullptr};
  document.RootNode->getElementsByTagName(QStringLiteral("Item"), &items);
  ASSERT_EQ(items.size(), 4u) << "the list is not emptied first";
  EXPECT_EQ(items[1]->NodeText, QStringLiteral("a"));
  EXPECT_EQ(items[3]->NodeText, QStringLiteral("c"));
  // A null list must be tolerated.
  document.RootNode->getElementsByTagName(QStringLiteral("Item"), nullptr);
  EXPECT_EQ(document.RootNode->GetNodeByNameandAttr(QStringLiteral("Page"), QStringLiteral("n"), QStringLiteral("2")),
            document.RootNode->Child(1));
  // Without Clear a second parse adds to the tree; Clear keeps the root's name.
  document.loadXML(QStringLiteral("<QXDocument>\n<Page/>\n</QXDocument>\n"));
  // Two pages from the first text and one from the second.
  EXPECT_EQ(document.RootNode->ChildCount(), 3);
  document.Clear();
  EXPECT_FALSE(document.Loaded);
  EXPECT_EQ(document.RootNode->ChildCount(), 0);
  EXPECT_EQ(document.RootNode->NodeName, QStringLiteral("QXDocument"));
}

// No Level is ever closed, so each one nests in the one before it. At 200000 levels, a walk or
// destructor calling itself once per level would be likely to exhaust the stack.
TEST(TRgDomDocument, ADeepTreeIsWalkedAndFreedWithoutRecursion) {
  QString text = QStringLiteral("<QXDocument>\n");
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) text += QStringLiteral("<Level>\n");
  text += QStringLiteral("<Leaf>x</Leaf>\n");
  auto document = std::make_unique<TRgDomDocument>();
  document->loadXML(text);
  EXPECT_TRUE(document->Loaded);
  int count = 0;
  document->RootNode->Walk([&](TRgDocnode&) { ++count; });
  // The walk visits the root itself too: 200000 levels, the root and the leaf make 200002.
  EXPECT_EQ(count, kDepth + 2);
  ASSERT_NE(document->GetNodeByName(QStringLiteral("Leaf")), nullptr);
  // Freed here on purpose, so that taking down the long chain of nodes is part of the test.
  document.reset();
}

TEST(TRgDomDocument, SaveWritesTheDocumentAsLoaded) {
  const auto folder = test::MakeTempFolder("xmlobjs");
  // Bytes E9 and 80 are é and the euro sign in windows-1252, and one line ends in a bare line feed
  // among CRLF ends. Both must come back unchanged, so Save may neither change the encoding nor
  // even out the line ends.
  const QByteArray source =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<QXDocument>\r\n<Item>caf\xe9 "
      "\x80</Item>\n</QXDocument>\r\n";
  const QString in = QString::fromStdString((folder / "in.rgx").string());
  const QString out = QString::fromStdString((folder / "out.rgx").string());
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source);
  }
  TRgDomDocument document;
  document.loadXMLFile(in);
  EXPECT_EQ(document.GetNodeByName(QStringLiteral("Item"))->NodeText, QString::fromUtf8("caf\u00e9 \u20ac"));
  // The text comes back with its mixed line ends and its declaration, decoded to Unicode but not
  // rearranged.
  EXPECT_EQ(document.Get_Xml(), QString::fromUtf8("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<QXDocument>"
                                                  "\r\n<Item>caf\u00e9 \u20ac</Item>\n</QXDocument>\r\n"));
  document.Save(out);
  QFile saved(out);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), source);
  // From text, saved in the encoding it declares.
  TRgDomDocument fromText;
  // This document never saw the file's bytes, so it has only the declaration in the text to tell
  // it how to write é and the euro sign.
  fromText.loadXML(document.Get_Xml());
  fromText.Save(out);
  // A QFile that is already open can't be opened again, so it is closed before the second result
  // is read.
  saved.close();
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), source);

  TRgDomDocument missing;
  // Both failures, a file that does not exist and a folder that does not exist, are thrown and not
  // merely shown by Loaded.
  EXPECT_THROW(missing.loadXMLFile(QString::fromStdString((folder / "none.rgx").string())), reports::ERgReportError);
  EXPECT_THROW(document.Save(QString::fromStdString((folder / "no" / "dir.rgx").string())), reports::ERgReportError);
}

TEST(TRgDomDocument, CopyHelpersStopAndReportPositions) {
  struct Case {
    bool back;
    QString text;
    int start;
    char16_t stop;
    // Spaces around the copied text are trimmed but those inside stay: two spaces, a b and two
    // more give a b, with the stop found at 8.
    QString out;
    // Where the stop character was found. Without one it is the end reached, 3 going forward
    // through abc and 1 going back; a start beyond the text gives -1.
    int position;
  };
  const std::vector<Case> cases = {
      {false, QStringLiteral("<Item X=\"1\">"), 2, u' ', QStringLiteral("Item"), 6},
      {false, QStringLiteral("<Item>"), 2, u' ', QStringLiteral("Item"), 6},  // ">" stops too
      {false, QStringLiteral("abc"), 1, u'x', QStringLiteral("abc"), 3},      // none: the last position
      {false, QStringLiteral("abc"), 4, u'x', QString(), -1},                 // past the end
      {false, QStringLiteral("  a b  <"), 1, u'<', QStringLiteral("a b"), 8},
      {true, QStringLiteral("<Item Type=\"T\""), 10, u' ', QStringLiteral("Type"), 6},
      {true, QStringLiteral("a>b=c"), 3, u' ', QStringLiteral("a>b"), 1},  // only the stop character ends it
      {true, QStringLiteral("abc"), 5, u' ', QString(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QString out;
    // No row expects 0, so a helper that left the position unset would be noticed.
    int position = 0;
    if (c.back)
      xmlobjs::copyBackToChar(c.text, c.start, c.stop, out, position);
    else
      xmlobjs::copyToChar(c.text, c.start, c.stop, out, position);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(position, c.position);
  }
}

TEST(TDictionary, KeepsOrderFindsFirstAndRemovesIt) {
  xmlobjs::TDictionary d;
  d.Add(QStringLiteral("A"), QStringLiteral("1"));
  d.Add(QStringLiteral("b"), QStringLiteral("2"));
  d.Add(QStringLiteral("a"), QStringLiteral("3"));
  // Add does not replace: A and a are both kept, and a look-up that ignores case returns the
  // earlier one, 1.
  EXPECT_EQ(d.Value(QStringLiteral("a")), QStringLiteral("1"));
  EXPECT_EQ(d.getNamedItem(QStringLiteral("B")), QStringLiteral("2"));
  EXPECT_EQ(d.Value(QStringLiteral("c")), QString());
  EXPECT_EQ(d.Key(2), QStringLiteral("a"));
  // Indexes count from 0, and one past the last entry gives an empty key, not an error.
  EXPECT_EQ(d.Key(3), QString());
  // Removes the first match alone, A with 1. The later a with 3 remains and is what a look-up of A
  // finds from then on.
  d.RemoveKey(QStringLiteral("a"));
  EXPECT_EQ(d.GetCount(), 2);
  EXPECT_EQ(d.Value(QStringLiteral("A")), QStringLiteral("3"));
  d.Clear();
  EXPECT_FALSE(d.KeyExists(QStringLiteral("b")));
}

}  // namespace

TEST(DecodeWindows1252, ReadsEveryByteAsTheCodePageHoldsIt) {
  // Long runs on either side put the odd byte beyond the first wide words.
  const QByteArray run(100, 'a');
  const QString runText(100, u'a');
  struct Case {
    const char* name;
    // The row with the NUL gives its length of 3 explicitly, because a byte array made from a
    // plain literal would end at the first zero byte.
    QByteArray bytes;
    QString text;
  };
  // The block from 80 to 9F is where windows-1252 departs from Latin-1: 27 of its 32 bytes stand
  // for other characters, such as 9F for U+0178, and the remaining five are open.
  const std::vector<Case> cases = {
      {"empty", QByteArray(), QString()},
      {"ASCII", "<Item>x</Item>\r\n", QStringLiteral("<Item>x</Item>\r\n")},
      {"Latin-1 upper half", "\xA0\xE9\xFF", QString::fromUtf8("\u00A0\u00E9\u00FF")},
      {"euro, quote, ellipsis", "\x80\x82\x85", QString::fromUtf8("\u20AC\u201A\u2026")},
      {"the five open bytes stay as they are", "\x81\x8D\x8F\x90\x9D",
       QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D)},
      {"the block's last byte after a long run", run + "\x9F" + run, runText + QString::fromUtf8("\u0178") + runText},
      {"NUL and controls", QByteArray("\x00\x01\x1F", 3), QString(QChar(0)) + QChar(1) + QChar(0x1F)},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeWindows1252(c.bytes), c.text) << c.name;

  // Every byte there is, back through the writer's encoding.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString decoded = DecodeWindows1252(all);
  // One character per byte, so position b means the same byte in both strings below.
  ASSERT_EQ(decoded.size(), 256);
  for (int b = 0; b < 256; ++b) {
    // The open bytes decode to control characters, and nothing is claimed here about encoding
    // those back.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    EXPECT_EQ(EncodeMarkup(decoded.mid(b, 1), TMarkupEncoding::Windows1252), all.mid(b, 1)) << b;
  }
}
