// The text controls: line breaking, automatic size, stretching across pages,
// justified lines, field texts and what an export filter receives.
#include <gtest/gtest.h>

#include <QPrinter>

#include "platform/canvas/QtCanvas.h"
#include "reports/RgPrinter.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgTextCtrls.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// Decodes the literals as UTF-8, so expected lines can be written as plain C strings.
QStringList Lines(std::initializer_list<const char*> lines) {
  QStringList out;
  for (const char* l : lines) out << QString::fromUtf8(l);
  return out;
}

class TextControls : public ::testing::Test, public ControlReport {
 protected:
  TRgBand* title = Band(rbTitle, 100);
  // Places a label 500 wide in report units, then overrides the width in pixels. The caption comes
  // last, so it is laid out with the final AutoSize and width.
  TRgLabel* Label(const QString& caption, bool autoSize, int pixelWidth) {
    auto* label = Place<TRgLabel>(title, 100, 0, 500, 50);
    label->AutoSize = autoSize;
    label->SetPixelWidth(pixelWidth);
    label->SetCaption(caption);
    return label;
  }
  // Measures with a probe label parented to the same band, so the case widths follow the font in
  // use and no pixel numbers are fixed in the tests.
  int Width(const QString& text) {
    TRgLabel probe;
    probe.SetParent(&report, title);
    return probe.LineWidth(text);
  }
};

TEST_F(TextControls, FormatLinesBreaksAsTheTextAndWidthSay) {
  struct Case {
    const char* name;
    QString caption;
    int width;  // pixels
    bool wordWrap;
    QStringList expected;
  };
  // Widths are the measured text plus one pixel, so the named part just fits and the next
  // character does not. A CR ends a line and an LF is dropped, which is why CR LF gives one break
  // and a lone LF joins "ab" and "cd". The blank or hyphen at a break stays on the earlier line:
  // "aaa bbb " keeps its trailing blank.
  const std::vector<Case> cases{
      {"empty caption", "", 200, true, Lines({""})},
      {"CR LF starts a line", "ab\r\ncd", 200, true, Lines({"ab", "cd"})},
      {"a lone LF vanishes", "ab\ncd", 200, true, Lines({"abcd"})},
      {"two words fit, the third wraps", "aaa bbb ccc", Width("aaa bbb ") + 1, true, Lines({"aaa bbb ", "ccc"})},
      {"break after a hyphen", "ab-cd", Width("ab-") + 1, true, Lines({"ab-", "cd"})},
      {"a word wider than the control is cut", "abcdefghij", Width("abcd") + 1, true, Lines({"abcd"})},
      {"without wrapping the rest of the paragraph is dropped", "aaa bbb ccc\rddd", Width("aaa bbb ") + 1, false,
       Lines({"aaa bbb ", "ddd"})},
      {"width 0 prints nothing of a word", "abc", 0, true, Lines({""})},
      {"a cut word after a line", "ab abcdefghij", Width("abcd") + 1, true, Lines({"ab ", "abcd"})},
  };
  for (const auto& c : cases) {
    TRgLabel* label = Label(QString(), false, c.width);
    // WordWrap is set before the caption, so the lines compared below are formatted with the
    // wrapping of this case.
    label->WordWrap = c.wordWrap;
    label->SetCaption(c.caption);
    EXPECT_EQ(label->FormattedLines, c.expected) << c.name;
  }
}

TEST_F(TextControls, AutoSizeWidensAndKeepsTheAlignedEdge) {
  const QString text = QStringLiteral("A caption much wider than fifty pixels");
  for (TRgAlignment alignment : {TRgAlignment::taLeftJustify, TRgAlignment::taRightJustify, TRgAlignment::taCenter}) {
    TRgLabel* label = Label(QString(), true, 50);
    label->SetAlignment(alignment);
    label->SetPixelLeft(400);
    const int right = label->PixelLeft() + label->PixelWidth();
    // Twice the centre avoids halving an odd width. For example, left 400 and width 50 give 850,
    // and after growing to width 250 a left of 300 gives 850 again. The tolerance of 2 below is
    // therefore one pixel of real shift.
    const int centre2 = 2 * label->PixelLeft() + label->PixelWidth();
    // The edges were recorded while the caption was empty; setting the text makes the control
    // grow, and the edge named by the alignment has to stay put.
    label->SetCaption(text);
    EXPECT_EQ(label->FormattedLines, QStringList{text});
    EXPECT_EQ(label->PixelWidth(), Width(text));
    if (alignment == TRgAlignment::taLeftJustify) {
      EXPECT_EQ(label->PixelLeft(), 400);
    }
    if (alignment == TRgAlignment::taRightJustify) {
      EXPECT_NEAR(label->PixelLeft() + label->PixelWidth(), right, 1);
    }
    if (alignment == TRgAlignment::taCenter) {
      EXPECT_NEAR(2 * label->PixelLeft() + label->PixelWidth(), centre2, 2);
    }
  }
}

TEST_F(TextControls, BadInputFormatsWithoutHanging) {
  TRgLabel* label = Label(QString(), false, 300);
  QString huge;
  // Builds 100,000 characters with a break chance after each word, so a formatter that rescans the
  // whole text for each line would show up as a very slow test.
  for (int i = 0; i < 20000; ++i) huge += QStringLiteral("word ");
  label->SetCaption(huge);
  EXPECT_GT(label->FormattedLines.size(), 100);
  label->SetCaption(QString(100000, u'x'));  // one word far wider than the page
  // A word without a break point is cut at the width and its rest dropped, so the result is one
  // line and not hundreds.
  EXPECT_EQ(label->FormattedLines.size(), 1);
  EXPECT_LE(Width(label->FormattedLines[0]), 300);
}

TEST_F(TextControls, ALabelPrintsAtItsPlaceAndHandsItsLineToTheFilter) {
  TRgLabel* label = Label(QString(), true, 100);
  label->SetCaption(QStringLiteral("Hello"));
  RunReport();
  ASSERT_EQ(printer.pages.size(), 1u);
  const auto texts = PageTexts(printer.pages[0]);
  ASSERT_EQ(texts.size(), 1u);
  // The expected X adds the label's left of 100 to a page offset of 100. The label's top is 0, so
  // Y is the page offset alone.
  EXPECT_EQ(texts[0], (PageText{printer.XPos(100 + 100), printer.YPos(100), "Hello"}));

  label->Color = 0x00FFFF;  // a coloured background goes to the filter as a filled rectangle
  // The same report goes to a filter that takes plain texts and to one that takes records. The
  // line must arrive through exactly one of the two routes, while the background rectangle arrives
  // through both.
  for (bool records : {false, true}) {
    LoggingFilter filter(records);
    report.ExportToFilter(filter);
    bool background = false;
    for (const auto& g : filter.graphics)
      background = background || (g.graphic.kind == TRgGraphicKind::rgkRectangle && g.graphic.brush.color == 0x00FFFF &&
                                  g.x == printer.XPos(200));
    EXPECT_TRUE(background);
    if (records) {
      ASSERT_EQ(filter.recs.size(), 1u);
      EXPECT_TRUE(filter.texts.empty());
      EXPECT_EQ(filter.recs[0].Text, "Hello");
      EXPECT_DOUBLE_EQ(filter.recs[0].X, 200);
      EXPECT_DOUBLE_EQ(filter.recs[0].Y, 100);
    } else {
      ASSERT_EQ(filter.texts.size(), 1u);
      EXPECT_TRUE(filter.recs.empty());
      EXPECT_EQ(filter.texts[0].text, "Hello");
      EXPECT_DOUBLE_EQ(filter.texts[0].x, 200);
    }
  }
}

TEST_F(TextControls, AutoStretchGrowsTheBandAndContinuesOnTheNextPage) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  // The memo is 40 high, room for a single line, so the first run shows the cut and the second
  // shows the growth.
  auto* memo = Place<TRgMemo>(title, 0, 0, 1000, 40);
  memo->SetLines(lines);
  RunReport();
  ASSERT_EQ(printer.pages.size(), 1u);
  EXPECT_EQ(TextsOnly(PageTexts(printer.pages[0])), std::vector<std::string>{"line 0"})
      << "without AutoStretch only the lines that fit";

  // The recording printer keeps the pages of earlier runs, so they are cleared before the second
  // run is counted.
  printer.pages.clear();
  memo->AutoStretch = true;
  RunReport();
  ASSERT_GE(printer.pages.size(), 2u);
  std::vector<std::string> all;
  for (const auto& page : printer.pages) {
    const auto texts = PageTexts(page);
    ASSERT_FALSE(texts.empty());
    // Each page starts at the top of the body and goes down line by line.
    EXPECT_EQ(texts.front().y, printer.YPos(100));
    for (size_t i = 1; i < texts.size(); ++i) EXPECT_GT(texts[i].y, texts[i - 1].y);
    // Lines are gathered over the page breaks; comparing the whole sequence afterwards catches a
    // line lost or printed twice where one page ends and the next begins.
    for (const auto& t : texts) all.push_back(t.text);
  }
  ASSERT_EQ(all.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(all[static_cast<size_t>(i)], "line " + std::to_string(i));
}

TEST_F(TextControls, JustifiedLinesSpreadToTheWidthUnlessTheGapsGetTooWide) {
  auto* memo = Place<TRgMemo>(title, 100, 0, 1000, 100);
  memo->AutoSize = false;
  memo->FullJustify = true;
  // A generous limit on the gap between words lets both lines spread over the full width; the run
  // further down lowers it to 1 to force the fallback.
  memo->MaxBreakChars = 100;
  memo->SetLines(Lines({"aa bb cc dd", "x y"}));
  RunReport();
  auto texts = PageTexts(printer.pages.at(0));
  // A justified line is printed word by word, since each word needs its own position. The two
  // lines therefore give six texts.
  ASSERT_EQ(TextsOnly(texts), (std::vector<std::string>{"aa", "bb", "cc", "dd", "x", "y"}));
  EXPECT_EQ(texts[0].x, printer.XPos(200));
  // The last word ends at the right edge (within a pixel of rounding).
  Font font;
  font.name = "Arial";
  font.height = -13;
  const int lastWidth = MeasureText(font, "dd").cx;
  // The memo starts at 100 plus the page offset of 100 and is 1000 wide, so its right edge is at
  // 1200. Adding the width of "dd" to the start of that word gives the edge it reaches.
  EXPECT_NEAR(texts[3].x + lastWidth, printer.XPos(1200), 3);

  printer.pages.clear();
  // Spreading four short words over 1000 units needs gaps far wider than one character, so this
  // limit turns the spreading off.
  memo->MaxBreakChars = 1;
  RunReport();
  texts = PageTexts(printer.pages.at(0));
  const int space = MeasureText(font, " ").cx;
  EXPECT_NEAR(texts[1].x - texts[0].x, MeasureText(font, "aa").cx + space, 1) << "gaps fall back to one space";

  // Exported words: their device positions back in 0.1 mm across the page.
  memo->MaxBreakChars = 100;
  LoggingFilter filter;
  report.ExportToFilter(filter);
  ASSERT_EQ(filter.texts.size(), 6u);
  EXPECT_EQ(filter.texts[0].text, "aa");
  EXPECT_NEAR(filter.texts[0].x, 200, 1);
  EXPECT_EQ(filter.texts[3].text, "dd");
  // The word's X is in 0.1 mm but its measured width is in device pixels, so the width is divided
  // by XFactor before the two are added.
  EXPECT_NEAR(filter.texts[3].x + lastWidth / printer.XFactor(), 1200, 8);

  // A filter that takes records gets each justified line whole, its words
  // joined by blanks: a worksheet cell misses none of them.
  LoggingFilter records(true);
  report.ExportToFilter(records);
  EXPECT_TRUE(records.texts.empty());
  ASSERT_EQ(records.recs.size(), 2u);
  EXPECT_EQ(records.recs[0].Text, "aa bb cc dd");
  EXPECT_EQ(records.recs[1].Text, "x y");
}

// Runs one row through a field control for each field type and mask. The numeric field takes the
// mask, the boolean and string fields ignore it, and a memo field is split at its line break.
TEST_F(TextControls, FieldTextsByKind) {
  MemoryDataset data{
      {{"N", FieldType::Integer}, {"M", FieldType::Memo}, {"B", FieldType::Boolean}, {"S", FieldType::String, 20}}};
  data.AppendRow({5, QStringLiteral("first\nsecond"), true, QStringLiteral("text")});
  data.First();
  struct Case {
    const char* field;
    const char* mask;
    QStringList lines;
  };
  // An unknown field gives one empty line and not an error. A mask with an unclosed quote falls
  // back to the dataset's own display text, just as an empty mask gives "5". DisplayText takes the
  // column index, so 2 is the boolean field and 0 the integer.
  const std::vector<Case> cases{
      {"N", "0.00", Lines({"5.00"})},
      {"N", "", Lines({"5"})},
      {"M", "", Lines({"first", "second"})},
      {"B", "0.00", QStringList{data.DisplayText(2)}},
      {"S", "0.00", Lines({"text"})},
      {"Missing", "", Lines({""})},
      {"N", "0.00\"", QStringList{data.DisplayText(0)}},  // a mask with an unclosed quote
  };
  for (const auto& c : cases) {
    auto* text = Place<TRgDBText>(title, 0, 0, 1000, 50);
    text->SetDataSet(&data);
    text->SetDataField(QString::fromUtf8(c.field));
    text->Mask = QString::fromUtf8(c.mask);
    // Prepare comes before the height is asked for and is paired with UnPrepare at the end of the
    // pass, so no control stays prepared when the next case starts.
    text->Prepare();
    int height = 0;
    text->GetExpandedHeight(height);
    EXPECT_EQ(text->FormattedLines, c.lines) << c.field << " " << c.mask;
    // The height follows the number of lines: the two-line memo text gives twice the line height,
    // and the missing field still takes one line.
    EXPECT_EQ(height, c.lines.size() * text->LineLayoutHeight());
    text->UnPrepare();
  }
}

TEST_F(TextControls, OnPrintChangesOnePrintOnly) {
  TRgBand* detail = Band(rbDetail, 60);
  MemoryDataset data{{{"N", FieldType::Integer}}};
  for (int i = 1; i <= 3; ++i) data.AppendRow({i});
  report.SetDataSet(&data);
  auto* label = Place<TRgLabel>(detail, 0, 0, 500, 50);
  label->SetCaption(QStringLiteral("plain"));
  int calls = 0;
  // The handler gets the text by reference and changes it for the second of three rows. The third
  // row prints "plain" again, which shows that the change went to a copy for that print and not to
  // the caption.
  label->OnPrint = [&](TRgCustomLabel&, QString& text) {
    if (++calls == 2) text = QStringLiteral("changed");
  };
  RunReport();
  EXPECT_EQ(TextsOnly(PageTexts(printer.pages.at(0))), (std::vector<std::string>{"plain", "changed", "plain"}));
}

}  // namespace

// The same controls printed to a PDF file, read back with pdftotext.
namespace {

// Prints through a real QPrinter into a PDF and reads the text back, so it covers the path from
// the controls to paper that the recording printer leaves out.
TEST(TextControlsOnPaper, PdfTextShowsTheLinesInOrder) {
  const auto folder = vandrel::test::MakeTempFolder("textpdf");
  const std::string pdf = (folder / "labels.pdf").string();
  QPrinter qprinter{QPrinter::HighResolution};
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setOutputFileName(QString::fromStdString(pdf));
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  TRgQtSystemPrinter system(qprinter);
  TReport report;
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  report.ShowProgress = false;
  auto* detail = report.Add<TRgBand>(rbDetail);
  detail->Size.SetHeight(150);
  auto* label = detail->AddPrintable<TRgLabel>();
  label->Size.SetLeft(100);
  label->Size.SetWidth(1000);
  label->SetCaption(QStringLiteral("Delegate"));
  auto* field = detail->AddPrintable<TRgDBText>();
  // The label ends at 1100, so a field starting at 1200 stays clear of it and the extracted text
  // keeps them apart.
  field->Size.SetLeft(1200);
  field->Size.SetWidth(800);
  field->Mask = QStringLiteral("0.00");
  MemoryDataset data{{{"Weight", FieldType::Float}}};
  data.AppendRow({1.5});
  data.AppendRow({2.25});
  field->SetDataSet(&data);
  field->SetDataField(QStringLiteral("Weight"));
  report.SetDataSet(&data);
  // The factory makes the printer that Print will use and sends its output to the QPrinter behind
  // system. It captures report and system by reference, so both have to live until Print returns.
  report.PrinterFactory = [&] {
    auto printer = std::make_unique<TRgPrinter>(&report, &system);
    printer->SetDestination(TRgPrinterDestination::rgdPrinter);
    return printer;
  };
  report.Print();
  // The -layout option keeps the arrangement on the page, so the label comes before the number of
  // its row. The final dash sends the text to standard output, where RunCommand collects it.
  const auto text = vandrel::test::RunCommand("pdftotext -layout '" + pdf + "' -").output;
  const auto first = text.find("Delegate");
  ASSERT_NE(first, std::string::npos) << text;
  // Each search starts at the previous hit, so the test passes when the order is label, 1.50,
  // label, 2.25 and not merely when the four texts occur somewhere.
  const auto one = text.find("1.50", first);
  ASSERT_NE(one, std::string::npos) << text;
  const auto second = text.find("Delegate", one);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find("2.25", second), std::string::npos) << text;
}

}  // namespace
