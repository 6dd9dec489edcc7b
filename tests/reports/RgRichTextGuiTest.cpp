// Rich text: the RTF reader, the layout into the control's rectangle, growing
// and continuing, the export picture and the data-bound control.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>

#include "reports/RgPrinter.h"
#include "reports/RgRichText.h"
#include "reports/RgRtfReader.h"
#include "tests/reports/ControlFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

QString Numbered(int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines.join(u'\n');
}

TEST(RgReadRtf, ReadsTheCommonSubset) {
  struct Case {
    const char* name;
    QByteArray rtf;
    QString text;
  };
  // The doubled backslashes are C++ escapes; the reader sees one. In the unicode case 8364 is
  // 0x20AC, the euro sign, and the "?" after it is the fallback character, which must not reach
  // the text. A \line is a break inside a paragraph, but toPlainText gives it as a newline just
  // like \par. The last two cases pin down unbalanced braces: text after a surplus brace is kept,
  // and groups left open at the end still give their text.
  const std::vector<Case> cases{
      {"plain", "{\\rtf1 Hello}", QStringLiteral("Hello")},
      {"paragraphs and lines", "{\\rtf1 a\\par b\\line c}", QStringLiteral("a\nb\nc")},
      {"tab", "{\\rtf1 a\\tab b}", QStringLiteral("a\tb")},
      {"unicode with its replacement skipped", "{\\rtf1 \\u8364?x}", QStringLiteral("\u20ACx")},
      {"code page byte", "{\\rtf1 caf\\'e9}", QStringLiteral("caf\u00E9")},
      {"escaped", "{\\rtf1 \\{a\\}\\\\}", QStringLiteral("{a}\\")},
      {"tables and unknown groups skipped",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}{\\stylesheet s}a}",
       QStringLiteral("a")},
      {"a surplus closing brace", "{\\rtf1 a}}b", QStringLiteral("ab")},
      {"unclosed groups", "{\\rtf1 a{\\b b{\\i c", QStringLiteral("abc")},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    EXPECT_TRUE(RgReadRtf(c.rtf, document)) << c.name;
    EXPECT_EQ(document.toPlainText(), c.text) << c.name;
  }
  QTextDocument document;
  // Input that does not start as RTF is refused through the return value, so a caller can tell it
  // from an empty document.
  EXPECT_FALSE(RgReadRtf("plain text", document));
}

TEST(RgReadRtf, KeepsStylesFontsAndColours) {
  QTextDocument document;
  // The text read is "bigitus": "big" at 0 to 2, "it" at 3 and 4, "u" at 5 and "s" at 6. \fs
  // counts half points, so 40 is 20 points. The colour table opens with an empty entry 0, so \cf1
  // is the red one.
  RgReadRtf(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\f1\\fs40\\b\\cf1 big\\b0\\i it\\ul u\\ulnone\\strike s}",
      document);
  QTextCursor cursor(&document);
  // charFormat() gives the format of the character before the cursor, so the cursor goes one past
  // the character asked for.
  auto formatAt = [&](int position) {
    cursor.setPosition(position + 1);
    return cursor.charFormat();
  };
  EXPECT_EQ(formatAt(0).fontWeight(), QFont::Bold);
  EXPECT_EQ(formatAt(0).fontPointSize(), 20);
  EXPECT_EQ(formatAt(0).fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
  EXPECT_EQ(formatAt(0).foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(formatAt(3).fontItalic());
  EXPECT_NE(formatAt(3).fontWeight(), QFont::Bold);
  EXPECT_TRUE(formatAt(5).fontUnderline());
  EXPECT_TRUE(formatAt(6).fontStrikeOut());
  EXPECT_FALSE(formatAt(6).fontUnderline());
}

// A long paragraph reads in time in proportion to its length, plain or in
// 2,000 runs of text, with every character in its run's look. (One insert per
// character took 49 s for 100,000 characters; one insert per run, each laying
// out the block so far, took seconds for these runs.)
TEST(RgReadRtf, ALongParagraphReadsInOnePassWithItsRuns) {
  constexpr int kLength = 200000;
  QByteArray plain("{\\rtf1 ");
  QByteArray runs("{\\rtf1 ");
  QString text;
  for (int i = 0; i < kLength; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    plain += c;
    // Bold changes every 100 characters: 0 to 99 are normal, 100 to 199 bold, and so on for 2,000
    // runs. The space after the control word ends it and is not text, so both inputs must read as
    // the same string.
    if (i % 100 == 0) runs += (i / 100) % 2 ? "\\b " : "\\b0 ";
    runs += c;
    text += QLatin1Char(c);
  }
  plain += '}';
  runs += '}';
  for (const QByteArray& rtf : {plain, runs}) {
    QTextDocument document;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RgReadRtf(rtf, document));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(document.blockCount(), 1);
    EXPECT_EQ(document.toPlainText(), text);
  }
  QTextDocument document;
  RgReadRtf(runs, document);
  QTextCursor cursor(&document);
  // The positions lie on both sides of the run borders, where a format applied one character early
  // or late would show. 150150 / 100 is 1501, which is odd, so that character is bold.
  for (const int position : {0, 99, 100, 199, 200, 150150}) {
    cursor.setPosition(position + 1);
    EXPECT_EQ(cursor.charFormat().fontWeight() == QFont::Bold, (position / 100) % 2 == 1) << position;
  }
}

class RichText : public ::testing::Test, public ControlReport {
 protected:
  // One test raises MetafileDPI to 300. Setting it to 96 before and after each test keeps that
  // value out of the others, whose expected sizes assume 96.
  void SetUp() override { MetafileDPI = 96; }
  void TearDown() override { MetafileDPI = 96; }
  TRgBand* title = Band(rbTitle, 200);
};

TEST_F(RichText, AFittingTextPrintsOnceAndStartsAgainNextTime) {
  auto* rich = Place<TRgRichText>(title, 0, 0, 1500, 200);
  rich->SetLines(QStringLiteral("short text"));
  RunReport();
  // The first run leaves the start position at the end of the text. The second must begin at 0
  // again, or it would print nothing. AllTexts holds only the latest run, so one "short text" is
  // the right answer.
  RunReport();
  EXPECT_EQ(AllTexts(printer), std::vector<std::string>{"short text"});
  EXPECT_TRUE(rich->Finished);
  EXPECT_EQ(rich->StartPosition(), rich->TextLength());
  // A detail band prints once per record, so the same control has to start its text again within a
  // single run too.
  TRgBand* detail = Band(rbDetail, 250);
  auto* twice = Place<TRgRichText>(detail, 0, 0, 1500, 200);
  twice->SetLines(QStringLiteral("again"));
  MemoryDataset data{{{"N", FieldType::Integer}}};
  data.AppendRow({1});
  data.AppendRow({2});
  report.SetDataSet(&data);
  RunReport();
  EXPECT_EQ(AllTexts(printer), (std::vector<std::string>{"short text", "again", "again"}));
}

TEST_F(RichText, ATallTextIsCutOrGrowsTheBandInSteps) {
  auto* rich = Place<TRgRichText>(title, 0, 0, 1500, 200);
  rich->SetLines(Numbered(10));
  RunReport();
  const auto cut = AllTexts(printer);
  ASSERT_GE(cut.size(), 2u);
  // How many lines fit depends on the font's metrics, so the count is only bounded: 200 units are
  // 20 mm, about 76 pixels, too little for ten lines.
  ASSERT_LT(cut.size(), 10u);
  for (size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(cut[i], "line " + std::to_string(i));
  EXPECT_TRUE(rich->Finished) << "the rest is dropped";

  rich->AutoStretch = true;
  RunReport();
  const auto grown = AllTexts(printer);
  ASSERT_EQ(grown.size(), 10u);
  EXPECT_EQ(grown.back(), "line 9");
  EXPECT_GT(title->Expanded, 0);
  // The band grows in whole steps of 50 units (5 mm), not by the exact height of the text.
  EXPECT_EQ(static_cast<int>(title->Expanded) % 50, 0) << title->Expanded;
}

TEST_F(RichText, TheRestContinuesOnTheNextPage) {
  auto* rich = Place<TRgRichText>(title, 0, 0, 1500, 200);
  rich->AutoStretch = true;
  rich->SetLines(Numbered(400));
  RunReport();
  ASSERT_GE(printer.pages.size(), 2u);
  const auto all = AllTexts(printer);
  ASSERT_EQ(all.size(), 400u);
  // Comparing each line with its index shows that the page break neither loses a line nor prints
  // one twice.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], "line " + std::to_string(i));
}

TEST_F(RichText, TheDefaultFontIsScaledToTheMetafileResolutionForThePrint) {
  auto* rich = Place<TRgRichText>(title, 0, 0, 1500, 200);
  rich->SetLines(QStringLiteral("text"));
  MetafileDPI = 300;
  RunReport();
  // 10 points * 300 / 96 is 31.25, laid out as 31. The editor's own font must stay at 10, or each
  // further print would scale it again.
  EXPECT_EQ(rich->LastLayoutPointSize(), 31);
  EXPECT_EQ(rich->InnerEditor().defaultFont().pointSizeF(), 10);
  EXPECT_EQ(AllTexts(printer), std::vector<std::string>{"text"});
}

TEST_F(RichText, AnExportGetsOnePicturePerPrint) {
  auto* rich = Place<TRgRichText>(title, 0, 0, 1500, 200);
  rich->Name = QStringLiteral("Rich");
  rich->SetLines(QStringLiteral("exported"));
  // The counter runs on from export to export, so its value is taken first and the names are
  // checked relative to it: before + 1, then before + 2.
  const int before = RgRichTextExportCounter();
  for (int run = 1; run <= 2; ++run) {
    LoggingFilter filter;
    report.ExportToFilter(filter);
    std::vector<QString> names;
    for (const auto& g : filter.graphics)
      if (g.graphic.kind == TRgGraphicKind::rgkPicture) {
        names.push_back(g.graphic.name);
        const std::vector<std::uint8_t> emf(g.graphic.emf.begin(), g.graphic.emf.end());
        EXPECT_EQ(TextsOnly(PageTexts(emf)), std::vector<std::string>{"exported"});
      }
    EXPECT_EQ(names, std::vector<QString>{QStringLiteral("Rich_%1").arg(before + run)});
  }
}

TEST_F(RichText, ATextThatCanNeverBeLaidOutStopsGrowingAtThePaper) {
  // With a width of 0 no line has room, so growing can never make the text fit and needs a limit
  // of its own.
  auto* rich = Place<TRgRichText>(title, 0, 0, 0, 50);
  rich->SetLines(Numbered(50));
  int height = 0;
  rich->GetExpandedHeight(height);
  EXPECT_GT(height, 0);
  // The limit is twice the height of a 2970-unit page in pixels: 2 * 2970 * 96 / 254 is 2245.
  EXPECT_LE(height, 2 * 2970 * 96 / 254);
  RunReport();  // prints what it can, and ends
}

TEST_F(RichText, ADataBoundControlPrintsEachRecordsText) {
  MemoryDataset data{{{"Text", FieldType::Memo}, {"Rtf", FieldType::Blob}}};
  data.AppendRow({QStringLiteral("first"), QByteArray("{\\rtf1 one}")});
  data.AppendRow({QStringLiteral("second"), QByteArray("{\\rtf1 two}")});
  report.SetDataSet(&data);
  TRgBand* detail = Band(rbDetail, 100);
  auto* memo = Place<TRgDBRichText>(detail, 0, 0, 700, 80);
  memo->DataSet = &data;
  memo->DataField = QStringLiteral("Text");
  auto* blob = Place<TRgDBRichText>(detail, 800, 0, 700, 80);
  blob->DataSet = &data;
  blob->DataField = QStringLiteral("Rtf");
  RunReport();
  // Texts come record by record, and within a record in the order the controls were placed. The
  // blob's markup must not show up in them.
  EXPECT_EQ(AllTexts(printer), (std::vector<std::string>{"first", "one", "second", "two"}));
}

TEST_F(RichText, AParentEditorsTextIsPrintedAndAlignedByTheControl) {
  QTextDocument parent;
  parent.setPlainText(QStringLiteral("from the form"));
  auto* rich = Place<TRgRichText>(title, 100, 0, 1500, 200);
  rich->SetParentRichEdit(&parent);
  EXPECT_EQ(rich->InnerEditor().toPlainText(), QStringLiteral("from the form"));
  rich->SetAlignment(TRgAlignment::taRightJustify);
  RunReport();
  const auto texts = PageTexts(printer.pages.at(0));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "from the form");
  // The control spans 100 to 1600, so 850 is its middle. Left-aligned text would start near 100;
  // this short text starts past the middle only when it is aligned right.
  EXPECT_GT(texts[0].x, printer.XPos(100 + 750)) << "right-aligned in its rectangle";
  // The control works on the parent's document itself, so setting its lines replaces the text in
  // the form as well.
  rich->SetLines(QStringLiteral("both"));
  EXPECT_EQ(parent.toPlainText(), QStringLiteral("both"));
}

}  // namespace
