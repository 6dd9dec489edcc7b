/*
 * Feeds texts, shapes and pictures to the PDF writer and checks the bytes it produces, mostly in
 * memory, then has outside tools read the same bytes. MemoryWriter starts a document as it is
 * built, a test adds its items, and Finish closes the document and returns it. Content cuts one
 * page's drawing commands out of the result, and ExpectValid checks the cross-reference table and
 * runs qpdf. Many expected strings hold object numbers, so a change in the order in which the
 * writer emits objects shows up here. The last test goes through the report printer instead and
 * looks at rendered pixels.
 */
#include "reportviewers/RgPDFFilt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>
#include <cmath>

#include "reports/RgPrinter.h"
#include "reports/RgReportPrinter.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/ReportViewers.h"
#include "tests/reportviewers/PdfPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

// A printer that only lends its resolution (device pixels per 0.1 mm).
class FactorPrinter : public TRgReportPrinter {
 public:
  // The same factor serves both directions. With 96 / 254, a length of 254 tenths of a millimetre,
  // one inch, becomes 96 pixels.
  explicit FactorPrinter(double factor) { SetFactors(factor, factor); }
  Canvas* GetCanvas() override { return nullptr; }

 protected:
  void DoNewPage(int) override {}
  void DoEndDoc() override {}
  void DoAbortDoc() override {}
};

TRgExportFont Arial(double points = 12, unsigned style = 0) {
  TRgExportFont font;
  font.Name = QStringLiteral("Arial");
  font.Points = points;
  font.Style = style;
  return font;
}

// A writer into memory over a printer of 96 pixels per inch, on A4.
struct MemoryWriter {
  // Declared before the writer, which keeps a pointer to it, so the printer is destroyed last.
  FactorPrinter printer{96 / 254.0};
  TRgPDFDocumentFilter writer;
  MemoryWriter() {
    writer.ReportRgPrinter = &printer;
    // A fixed time in UTC makes the output repeatable; it appears in the file as
    // D:20261212143005Z.
    writer.CreationTime = QDateTime(QDate(2026, 12, 12), QTime(14, 30, 5), QTimeZone::utc());
    // The page size is in tenths of a millimetre. Start has run once the constructor ends, so
    // tests can add items at once.
    writer.Start(2100, 2970, nullptr);
  }
  QByteArray Finish() {
    writer.Finish();
    return writer.MemoryOutput();
  }
};

// The content stream of a page (1-based) as its lines.
QList<QByteArray> Content(const QByteArray& pdf, int page) {
  // Pages and their contents take turns from object 4 on: page 1 is object 4 with its content in
  // 5, page 2 is 6 with 7. The content of page n is therefore object 3 + 2n.
  const QByteArray head = QByteArray::number(3 + 2 * page) + " 0 obj\r\n";
  const qsizetype at = pdf.indexOf(head);
  // The 8 skips the word "stream" and its line end, so the text begins with the first command.
  const qsizetype start = pdf.indexOf("stream\r\n", at) + 8;
  const qsizetype end = pdf.indexOf("endstream\r\n", start);
  QList<QByteArray> lines = pdf.mid(start, end - start).split('\n');
  // The stream ends in a line break, which leaves an empty last piece after the split. The
  // carriage return still at the end of each line is then cut off.
  lines.removeLast();
  for (QByteArray& l : lines) l.chop(1);
  return lines;
}

// Two independent checks: the cross-reference test returns a description of what is wrong, empty
// if nothing is, and qpdf reads the file from disk. Its report is printed on failure.
void ExpectValid(const QByteArray& pdf, const std::string& name = "out.pdf") {
  EXPECT_EQ(pdfpeers::XrefProblems(pdf), "");
  std::string report;
  EXPECT_TRUE(pdfpeers::QpdfChecks(pdfpeers::WriteTempFile(name, pdf), &report)) << report;
}

// Finishing without any item still gives a page, because Start has opened one. Its content is BT
// and ET with their line ends, 4 + 4 = 8 bytes, which is the Length expected below.
TEST(TRgPDFDocumentFilter, EmptyDocumentHasOneEmptyPage) {
  MemoryWriter w;
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(pdf.startsWith("%PDF-1.3\r\n%\xC5\xAD\x6F\x81\r\n1 0 obj\r\n"));
  EXPECT_EQ(Content(pdf, 1), (QList<QByteArray>{"BT", "ET"}));
  EXPECT_TRUE(pdf.contains("<< /Length 8 >>"));
  EXPECT_TRUE(pdf.contains("/Kids [4 0 R]"));
  EXPECT_TRUE(pdf.contains("/CreationDate (D:20261212143005Z)"));
  EXPECT_TRUE(pdf.contains("/Producer (Vandrel Reports PDF Export)"));
  EXPECT_TRUE(pdf.contains("/Creator (Vandrel Reports)"));
  ExpectValid(pdf);
  // 2100 tenths of a millimetre are 595.3 points and 2970 are 841.9. The page size is cut to whole
  // points, not rounded, hence 841.
  EXPECT_EQ(pdfpeers::RunTool("pdfinfo '" + pdfpeers::WriteTempFile("e.pdf", pdf).string() +
                              "' | grep -E '^(Pages|Page size)'"),
            "Pages:           1\nPage size:       595 x 841 pts (A4)\n");
}

// One page with one font takes nine objects: the page is 4, its content 5, the font 6, its
// descriptor 7, the document information 8 and the ProcSet 9. The cross-reference table also
// counts object 0, so its size is 10.
TEST(TRgPDFDocumentFilter, OneTextNumbersItsObjects) {
  MemoryWriter w;
  w.writer.NewPage();
  w.writer.TextOut(200, 300, Arial(), 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("Vote"));
  const QByteArray pdf = w.Finish();
  for (const char* expected :
       {"  /F00 6 0 R \r\n", "/ProcSet 9 0 R\r\n", "/Size 10\r\n", "/Info 8 0 R\r\n", "xref\r\n0 10\r\n",
        "7 0 obj\r\n<<\r\n/Type /FontDescriptor", "/BaseFont /Arial\r\n", "/FirstChar 0\r\n/LastChar 255\r\n"})
    EXPECT_TRUE(pdf.contains(expected)) << expected;
  EXPECT_FALSE(pdf.contains("10 0 obj"));
  ExpectValid(pdf);
}

// Five texts in three fonts. The size is no part of a font's key, so Arial at 20 points shares the
// first entry, and the second bold text reuses the bold one.
TEST(TRgPDFDocumentFilter, StyleAndCharacterSetMakeDistinctFonts) {
  MemoryWriter w;
  TRgExportFont cyrillic = Arial();
  cyrillic.CharSet = 204;
  for (const TRgExportFont& font : {Arial(), Arial(12, fsBold), cyrillic, Arial(20), Arial(12, fsBold)})
    w.writer.TextOut(100, 100, font, 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
  // Keys stand in the order of first use, which also gives the resource names F00, F01 and F02.
  // The parts between tabs are the face, the style letter, the character set and the name written
  // to the file.
  EXPECT_EQ(w.writer.FontKeys(),
            (QStringList{QStringLiteral("Arial\t\t1\tArial"), QStringLiteral("Arial\tB\t1\tArial,Bold"),
                         QStringLiteral("Arial\t\t204\tArial")}));
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(pdf.contains("/Name /F01\r\n/BaseFont /Arial,Bold\r\n"));
  EXPECT_TRUE(pdf.contains("/F02 12 Tf"));
  ExpectValid(pdf);
}

// The first NewPage falls on the page Start opened, so three calls give three pages and not four.
// They occupy objects 4 to 9 with their contents, and the font follows as 10.
TEST(TRgPDFDocumentFilter, ThreePagesFromThreeNewPageCalls) {
  MemoryWriter w;
  for (int page = 1; page <= 3; ++page) {
    w.writer.NewPage();
    w.writer.TextOut(200, 300, Arial(), 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("Page %1").arg(page));
  }
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(pdf.contains("/Count 3\r\n/Kids [4 0 R 6 0 R 8 0 R]\r\n"));
  EXPECT_TRUE(pdf.contains("  /F00 10 0 R "));
  for (int page = 1; page <= 3; ++page)
    EXPECT_TRUE(Content(pdf, page).join('|').contains("(Page " + QByteArray::number(page) + ") Tj")) << page;
  ExpectValid(pdf);
  const auto file = pdfpeers::WriteTempFile("three.pdf", pdf);
  EXPECT_NE(pdfpeers::RunTool("pdfinfo '" + file.string() + "'").find("Pages:           3"), std::string::npos);
  // Index 1 is the second word on the page, the number after "Page".
  EXPECT_EQ(pdfpeers::WordsOf(file, 3).at(1).text, QStringLiteral("3"));
}

// A rule, a picture and a text are added in the same order in both runs. Only the setting decides
// whether the text block is written after the graphics, and so painted over them, or before.
TEST(TRgPDFDocumentFilter, ContentOrderPutsTextOverGraphicsUnlessAsked) {
  for (bool textOnTop : {true, false}) {
    SCOPED_TRACE(textOnTop);
    MemoryWriter w;
    w.writer.SetTextOnTop(textOnTop);
    EXPECT_EQ(w.writer.getTextOnTop(), textOnTop);
    w.writer.AcceptGraphic(10, 20,
                           TRgGraphic::Shape(TRgGraphicKind(pdfgraphic::rgkHRule), Rect{10, 20, 110, 30}, Pen{},
                                             Brush{0xFFFFFF, BrushStyle::Clear}));
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.bounds = Rect{0, 40, 10, 50};
    picture.bitmap = Bitmap(1, 1, 0x0000FF);
    picture.stretch = true;
    w.writer.AcceptGraphic(0, 40, picture);
    w.writer.TextOut(100, 100, Arial(), 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("Top"));
    const QByteArray pdf = w.Finish();
    QList<QByteArray> kinds;
    // Reduces the content to its sequence of operators by looking at how each line ends.
    // Coordinates and lines of other kinds are dropped, so the comparison is about order alone.
    // Case matters: RG sets the stroke colour and rg the fill colour.
    for (const QByteArray& line : Content(pdf, 1)) {
      if (line.endsWith(" w") || line.endsWith(" RG") || line.endsWith(" l s") || line.endsWith(" rg") ||
          line.endsWith(" Tf") || line.endsWith(" Tj") || line == "BT" || line == "ET" || line.startsWith("q ") ||
          line == "Q")
        kinds.append(line.endsWith(" Tf")    ? "Tf"
                     : line.endsWith(" Tj")  ? "Tj"
                     : line.endsWith(" rg")  ? "rg"
                     : line.endsWith(" l s") ? "line"
                     : line.endsWith(" RG")  ? "RG"
                     : line.endsWith(" w")   ? "w"
                     : line.startsWith("q ") ? "q"
                                             : line);
    }
    // The rule gives width, colour and line; the picture is enclosed by q and Q.
    const QList<QByteArray> graphics{"w", "RG", "line", "q", "Q"};
    const QList<QByteArray> text{"BT", "rg", "Tf", "Tj", "ET"};
    EXPECT_EQ(kinds, textOnTop ? graphics + text : text + graphics);
    ExpectValid(pdf);
  }
}

// A PDF string is delimited by parentheses and uses the backslash as its escape, so these three
// get a backslash in front. The percent sign passes unchanged, although it starts a comment
// elsewhere in a PDF.
TEST(TRgPDFDocumentFilter, TextEscapesOnlyBackslashAndParentheses) {
  MemoryWriter w;
  w.writer.TextOut(100, 100, Arial(), 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("a\\b(c)d%e"));
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(Content(pdf, 1).join('|').contains("Tm (a\\\\b\\(c\\)d%e) Tj"));
  ExpectValid(pdf);
}

TEST(TRgPDFDocumentFilter, MatrixOfRotatedText) {
  MemoryWriter w;
  TRgExportFont font = Arial();
  // The orientation is in tenths of a degree, so 900 is a quarter turn. The matrix begins with
  // cos, sin, -sin, cos, which for 90 degrees is 0, 1, -1, 0.
  font.Orientation = 900;
  w.writer.TextOut(500, 1500, font, 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("Up"));
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(Content(pdf, 1).join('|').contains(" 0.0000 1.0000 -1.0000 0.0000  "))
      << Content(pdf, 1).join('|').toStdString();
}

// A, B and C are put at the same place, so a difference in where they land comes from the margins.
// B shares A's page and must not move; C is on the next page and must.
TEST(TRgPDFDocumentFilter, MarginsMoveTheFollowingPages) {
  MemoryWriter w;
  w.writer.TextOut(0, 1000, Arial(), 0, TRgAlignment::taLeftJustify, QStringLiteral("A"));
  w.writer.NewPage();  // swallowed: the first
  w.writer.SetMargins(10, 20);
  w.writer.TextOut(0, 1000, Arial(), 0, TRgAlignment::taLeftJustify, QStringLiteral("B"));
  w.writer.NewPage();
  w.writer.TextOut(0, 1000, Arial(), 0, TRgAlignment::taLeftJustify, QStringLiteral("C"));
  const QByteArray pdf = w.Finish();
  const auto file = pdfpeers::WriteTempFile("margins.pdf", pdf);
  // Returns the first word with this text on the page. If there is none, the test fails and goes
  // on with an empty word.
  const auto find = [&](int page, const char* text) {
    for (const pdfpeers::Word& word : pdfpeers::WordsOf(file, page))
      if (word.text == QLatin1String(text)) return word;
    ADD_FAILURE() << text;
    return pdfpeers::Word{};
  };
  // The open page keeps its adjustment.
  const pdfpeers::Word a = find(1, "A"), b = find(1, "B"), c = find(2, "C");
  EXPECT_NEAR(b.xMin, a.xMin, 0.01);
  EXPECT_NEAR(b.yMin, a.yMin, 0.01);
  // The second margin moves the text right by 20 points and the first moves it down by 10. The
  // tolerance of a point allows for rounding.
  EXPECT_NEAR(c.xMin, a.xMin + 20, 1.01);
  EXPECT_NEAR(c.yMin, a.yMin + 10, 1.01);
}

TEST(TRgPDFDocumentFilter, InvalidItemIsRefused) {
  MemoryWriter w;
  try {
    // A record left at its defaults has no valid item type. The line after it is reached only if
    // the writer lets it through.
    w.writer.AddPDFItem(TPDFItemRec{});
    ADD_FAILURE();
  } catch (const ERgReportError& e) {
    EXPECT_STREQ(e.what(), "Internal error: IT_INVALID");
  }
}

TEST(TRgPDFDocumentFilter, InformationStringsAreEscaped) {
  MemoryWriter w;
  // The arguments are creator, author, title and subject. They are given after Start and still
  // reach the file. The Cyrillic subject must read back whole through pdfinfo, and the parentheses
  // and the backslash must be escaped as in page text.
  w.writer.SetDocumentInfo(QStringLiteral("Console"), QStringLiteral("A\\B"), QStringLiteral("Votes (final)"),
                           QStringLiteral("Заседание"));
  const QByteArray pdf = w.Finish();
  EXPECT_TRUE(pdf.contains("/Title (Votes \\(final\\))"));
  EXPECT_TRUE(pdf.contains("/Author (A\\\\B)"));
  ExpectValid(pdf);
  const std::string info = pdfpeers::RunTool("pdfinfo '" + pdfpeers::WriteTempFile("i.pdf", pdf).string() + "'");
  EXPECT_NE(info.find("Title:           Votes (final)"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         Заседание"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Console"), std::string::npos) << info;
}

TEST(TRgPDFDocumentFilter, FileAppearsOnlyWhenComplete) {
  const auto folder = vandrel::test::MakeTempFolder("pdfout");
  const QString name = QString::fromStdString((folder / "report.pdf").string());
  {
    TRgPDFDocumentFilter writer(name);
    writer.Start(2100, 2970, nullptr);
    writer.TextOut(100, 100, Arial(), 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
    // Neither Start nor TextOut makes the file appear under its final name; that happens in
    // Finish.
    EXPECT_FALSE(QFile::exists(name));
    writer.Finish();
  }
  ASSERT_TRUE(QFile::exists(name));
  EXPECT_TRUE(pdfpeers::QpdfChecks(folder / "report.pdf"));
  // A short custom width list stops the file: the earlier one stays.
  const QByteArray before = [&] {
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  TRgPDFDocumentFilter writer(name);
  // 255 widths, one fewer than the 256 character codes from 0 to 255.
  writer.AddCustomWidths(QStringLiteral("Arial"), QStringLiteral("500 ").repeated(255));
  writer.Start(2100, 2970, nullptr);
  writer.TextOut(100, 100, Arial(), 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
  try {
    // The missing width is reported here and not when the text is added, at a point where a
    // finished report of the same name already exists.
    writer.Finish();
    ADD_FAILURE();
  } catch (const ERgReportError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("Not enough Custom widths (255 < 256) for font \"Arial\t\t1\tArial\"  "));
  }
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  EXPECT_EQ(f.readAll(), before);
  EXPECT_EQ(vandrel::test::FileTree(folder).size(), 1u) << "no temporary file left";
}

TEST(TRgPDFDocumentFilter, PicturesOfEveryBadSizeGiveNoItemOrABoundedOne) {
  // The last column says whether a picture is expected in the file. The first four cases leave
  // nothing to draw: no area, a width of -10, no pixels, or a place beyond the page. The other two
  // must still give one.
  const struct {
    const char* name;
    Rect bounds;
    Bitmap bitmap;
    bool stretch;
    bool item;
  } cases[] = {
      {"0 x 0 control", Rect{10, 10, 10, 10}, Bitmap(5, 5, 0xFF), true, false},
      {"negative size", Rect{10, 10, 0, 0}, Bitmap(5, 5, 0xFF), true, false},
      {"no pixels", Rect{0, 0, 40, 40}, Bitmap(), true, false},
      {"off the page", Rect{90000, 90000, 90040, 90040}, Bitmap(5, 5, 0xFF), true, false},
      {"huge control, small picture", Rect{0, 0, 20000, 20000}, Bitmap(2, 2, 0xFF), false, true},
      {"partly off the page", Rect{-20, -20, 20, 20}, Bitmap(5, 5, 0xFF), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWriter w;
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.bounds = c.bounds;
    picture.bitmap = c.bitmap;
    picture.stretch = c.stretch;
    w.writer.AcceptGraphic(c.bounds.left, c.bounds.top, picture);
    const QByteArray pdf = w.Finish();
    // BI opens an inline image, so its presence tells whether the picture was written.
    EXPECT_EQ(pdf.contains("\r\nBI\r\n"), c.item);
    // Bounds the file for the huge control: 20000 x 20000 pixels at three bytes each would be 1.2
    // billion bytes if its whole area were written.
    EXPECT_LT(pdf.size(), 80'000'000);
    ExpectValid(pdf);
  }
}

// Covers the way from recorded pages to a file: two pages are drawn on the printer's canvas, and
// the export then picks its writer from what RegisterReportViewers has registered. The
// registration is taken back at the end.
TEST(TRgPDFDocumentFilter, StoredPagesExportThroughThePrinter) {
  RegisterReportViewers();
  TRgPrinter printer;
  printer.BeginDoc();
  for (int i = 1; i <= 2; ++i) {
    printer.NewPage();
    Canvas& canvas = *printer.GetCanvas();
    canvas.SetBrush(Brush{i == 1 ? MakeRGB(255, 0, 0) : MakeRGB(0, 0, 255), BrushStyle::Solid});
    // Without a pen the square is fill alone, so pixels 100 to 300 have one colour. The checks
    // sample its middle and a point well outside it.
    canvas.SetPen(Pen{0, 1, PenStyle::Clear});
    canvas.Rectangle(Rect{100, 100, 300, 300});
  }
  printer.EndDoc();
  const auto folder = vandrel::test::MakeTempFolder("pages");
  const auto file = folder / "pages.pdf";
  ASSERT_TRUE(printer.ExportMetafile(QString::fromStdString(file.string()), 1, 2));
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  EXPECT_NE(pdfpeers::RunTool("pdfinfo '" + file.string() + "'").find("Pages:           2"), std::string::npos);
  const QImage first = pdfpeers::Render(file, 96, 1);
  EXPECT_EQ(first.pixelColor(200, 200), QColor(255, 0, 0));
  EXPECT_EQ(first.pixelColor(50, 50), QColor(255, 255, 255));
  UnregisterReportViewers();
}

}  // namespace
