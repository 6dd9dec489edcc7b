// The page-document writer: the document's layout line by line, its items,
// and what the outside readers (xmllint against the document's own type
// definition, Python's xml.etree) make of it; the run-length form.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <filesystem>

#include "platform/canvas/SystemColors.h"
#include "reports/RgController.h"
#include "reportviewers/Lzw.h"
#include "reportviewers/RgXDocument.h"
#include "reportviewers/RgXMLSFilt.h"
#include "tests/reportviewers/PdfPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

// Drives the page-document writer with texts, shapes and pictures and compares the resulting XML
// line by line, then checks the helpers for run-length packing, hex output and item text.
// WriterRun configures and starts a writer in memory; a test opens pages, adds items and calls
// Finish, which closes the document and hands back its bytes. Lines splits those bytes and Body
// drops what precedes the first page. Positions of texts are given in tenths of a millimetre,
// those of graphics in pixels at 96 to the inch. Control name and record number of an item come
// from two globals or from the graphic itself.
QStringList Lines(const QByteArray& bytes) {
  QString text = QString::fromLatin1(bytes);
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  text.chop(2);
  return text.split(QStringLiteral("\r\n"));
}

// The lines after the header.
QStringList Body(const QByteArray& bytes) {
  const QStringList lines = Lines(bytes);
  const qsizetype header = lines.indexOf(QStringLiteral("</Header>"));
  // This does not stop the test: without a header the index is -1 and the whole document is
  // returned, so the comparisons that follow fail with the full text at hand.
  EXPECT_GE(header, 0);
  return lines.mid(header + 1);
}

// Colours hold red in the low byte, so 0x0000FF is red and appears in the document as #FF0000.
TRgExportFont TestFont(unsigned style = 0, Color color = 0) {
  TRgExportFont font;
  font.Name = QStringLiteral("Arial");
  font.Points = 10;
  font.Style = style;
  font.Color = color;
  return font;
}

// A writer into memory with the run started on A4.
struct WriterRun {
  explicit WriterRun(bool pack = true) {
    // Packing and date are set before Start, so they are in place when the run begins. No file
    // name is given, so the output is collected in memory.
    writer.PackImages = pack;
    writer.DateText = QStringLiteral("12/12/2026");
    writer.Start(2100, 2970, nullptr);
  }
  // MemoryOutput can be read again afterwards, as the first test does with the same run.
  QByteArray Finish() {
    writer.Finish();
    return writer.MemoryOutput();
  }
  TRgXDocumentFilter writer;
};

// The pen is red and one pixel wide, which the document gives as LW 0.26, since 25.4 / 96 is
// 0.2646 mm. The brush is blue even when it is clear, and that colour is still written as BC.
TRgGraphic Shape(TRgGraphicKind kind, int w, int h, bool filled, const QString& name = QStringLiteral("Shape1")) {
  TRgGraphic g = TRgGraphic::Shape(kind, Rect{0, 0, w, h}, Pen{0x0000FF, 1, PenStyle::Solid},
                                   Brush{0xFF0000, filled ? BrushStyle::Solid : BrushStyle::Clear});
  g.name = name;
  return g;
}

TRgGraphic Picture(int w, int h, const QString& name = QStringLiteral("Image1")) {
  QImage image(w, h, QImage::Format_RGB32);
  // A single colour lets a test probe any pixel of the decoded picture.
  image.fill(QColor(10, 200, 30));
  TRgGraphic g;
  g.kind = TRgGraphicKind::rgkPicture;
  g.bounds = Rect{0, 0, w, h};
  g.bitmap = Bitmap(image);
  g.name = name;
  return g;
}

TEST(TRgXDocumentFilter, PrologHeaderAndTwoPages) {
  WriterRun run;
  // These globals supply the CID and DBR attributes of text items.
  ExportingControlName = QStringLiteral("Label1");
  ExportingRecordnumber = 4;
  run.writer.NewPage();
  run.writer.TextOut(100, 200, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("first"));
  run.writer.EndPage();
  run.writer.NewPage();
  // No EndPage follows: Finish has to close the page that is still open.
  run.writer.TextOut(100, 200, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("second"));
  const QStringList lines = Lines(run.Finish());
  // The fixed indexes below reach 54, so a shorter document must stop the test here.
  ASSERT_GE(lines.size(), 56);
  EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
  EXPECT_EQ(lines[1], QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"QXDStylesheet.xsl\"?>"));
  EXPECT_EQ(lines[2], QStringLiteral("<!DOCTYPE QXDocument ["));
  // The inline type definition fills the lines from 2 to 45, so a new declaration in it shifts the
  // indexes that follow.
  EXPECT_EQ(lines[45], QStringLiteral("]>"));
  EXPECT_EQ(lines[46], QStringLiteral("<QXDocument>"));
  // The header holds millimetres: the run passes tenths.
  EXPECT_EQ(lines[47],
            QStringLiteral("<Header Pagewidth=\"210.00\" Pageheight=\"297.00\" PaperName=\"A4\" Units=\"mm\">"));
  EXPECT_EQ(lines[48], QStringLiteral("   <Title></Title>"));
  EXPECT_EQ(lines[50], QStringLiteral("   <Creator>RgXDocumentFilter</Creator>"));
  EXPECT_EQ(lines[54], QStringLiteral("   <Orientation>Portrait</Orientation>"));
  const QStringList body = Body(run.writer.MemoryOutput());
  // Text at 100, 200 comes out at 10.00 and 20.00 mm, on layer 0. FR is padded with blanks to
  // three characters.
  const QString item = QStringLiteral(
      "<Item Type=\"Text\" LY=\"0\" Font=\"Arial\" X=\"10.00\" Y=\"20.00\" Height=\"10\" Color=\"#000000\" FR=\"  0\" "
      "FW=\"normal\" Dec=\"none\" CID=\"Label1\" DBR=\"4\">%1</Item>");
  EXPECT_EQ(body, (QStringList{QStringLiteral("<Page Number=\"1\">"), item.arg(QStringLiteral("first")),
                               QStringLiteral("</Page>"), QStringLiteral("<Page Number=\"2\">"),
                               item.arg(QStringLiteral("second")), QStringLiteral("</Page>"),
                               QStringLiteral("</QXDocument>")}));
  // Later tests expect DBR 0 for their graphics, so the record number must not leak out of this
  // one.
  ExportingControlName.clear();
  ExportingRecordnumber = 0;
}

// Finish supplies an empty first page when none was opened.
TEST(TRgXDocumentFilter, ARunWithoutPagesIsStillWellFormed) {
  WriterRun run;
  EXPECT_EQ(Body(run.Finish()), (QStringList{QStringLiteral("<Page Number=\"1\">"), QStringLiteral("</Page>"),
                                             QStringLiteral("</QXDocument>")}));
}

TEST(TRgXDocumentFilter, ItemLinesByCase) {
  struct Case {
    const char* what;
    std::function<void(TRgXDocumentFilter&)> write;
    QString expected;  // a part of the item's line
  };
  // The graphics cases show the conversion from pixels: 96 become 25.40 mm and 48 become 12.70.
  // One pixel would be 0.26 mm wide, so the size is raised to the minimum of 0.50. Outlines go on
  // layer 1 and filled rectangles and ellipses on layer 2, while SP tells the kind of shape. A
  // filled rounded rectangle keeps layer 1.
  const Case cases[] = {
      {"escaping",
       [](TRgXDocumentFilter& w) {
         w.TextOut(0, 0, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("a<b & \"c\" 'd'"));
       },
       QStringLiteral(">a&lt;b &amp; &quot;c&quot; &apos;d&apos;</Item>")},
      {"bold italic, red",
       [](TRgXDocumentFilter& w) {
         w.TextOut(0, 0, TestFont(fsBold | fsItalic, 0x0000FF), 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
       },
       QStringLiteral("Color=\"#FF0000\" FR=\"  0\" FW=\"Bold\" Dec=\"Italic\"")},
      {"blue",
       [](TRgXDocumentFilter& w) {
         w.TextOut(0, 0, TestFont(0, 0xFF0000), 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
       },
       QStringLiteral("Color=\"#0000FF\"")},
      {"system colour as the colour it stands for",
       [](TRgXDocumentFilter& w) {
         w.TextOut(0, 0, TestFont(0, syscolor::Value(syscolor::kBtnShadow)), 0, TRgAlignment::taLeftJustify,
                   QStringLiteral("x"));
       },
       QStringLiteral("Color=\"#808080\"")},
      {"rotation",
       [](TRgXDocumentFilter& w) {
         TRgExportFont f = TestFont();
         // The value is passed through unchanged; with three digits it needs no padding.
         f.Orientation = 900;
         w.TextOut(0, 0, f, 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
       },
       QStringLiteral("FR=\"900\"")},
      {"minimum size 0.50",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkRectangle, 1, 1, false)); },
       QStringLiteral("<Item Type=\"Graphic\" LY=\"1\" X=\"0.00\" Y=\"0.00\" LW=\"0.26\" SP=\"0\" Width=\"0.50\" "
                      "Height=\"0.50\" Color=\"#FF0000\" BC=\"#0000FF\" FT=\"Out\" CID=\"Shape1\" DBR=\"0\"></Item>")},
      {"filled rectangle on layer 2",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(96, 0, Shape(TRgGraphicKind::rgkRectangle, 96, 48, true)); },
       QStringLiteral("LY=\"2\" X=\"25.40\" Y=\"0.00\" LW=\"0.26\" SP=\"0\" Width=\"25.40\" Height=\"12.70\"")},
      {"filled ellipse",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkCircle, 10, 10, true)); },
       QStringLiteral("LY=\"2\" X=\"0.00\" Y=\"0.00\" LW=\"0.26\" SP=\"1\"")},
      {"filled rounded rectangle stays an outline",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkRoundRect, 10, 10, true)); },
       QStringLiteral("LY=\"1\" X=\"0.00\" Y=\"0.00\" LW=\"0.26\" SP=\"6\"")},
      {"vertical line",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkVertLine, 1, 10, false)); },
       QStringLiteral("SP=\"3\"")},
      {"horizontal line",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkHorLine, 10, 1, false)); },
       QStringLiteral("SP=\"2\"")},
      {"diagonals",
       [](TRgXDocumentFilter& w) { w.AcceptGraphic(0, 0, Shape(TRgGraphicKind::rgkLeftDiagonal, 10, 10, false)); },
       QStringLiteral("SP=\"7\"")},
  };
  for (const Case& c : cases) {
    // A fresh writer for each case keeps the item at index 1 of the body.
    WriterRun run;
    run.writer.NewPage();
    c.write(run.writer);
    const QStringList body = Body(run.Finish());
    // Page start, one item, page end and document end make four lines; the check also guards the
    // access to body[1].
    ASSERT_EQ(body.size(), 4) << c.what;
    EXPECT_TRUE(body[1].contains(c.expected)) << c.what << "\n" << body[1].toStdString();
    EXPECT_TRUE(body[1].endsWith(QStringLiteral("</Item>"))) << c.what;
  }
}

TEST(TRgXDocumentFilter, ConcatenatedRunsMakeOneDocument) {
  TRgXDocumentFilter writer;
  // Set before the first Start, so that the first Finish already leaves the document open.
  writer.ConcatMode = true;
  for (int run = 1; run <= 2; ++run) {
    writer.Start(2100, 2970, nullptr);
    writer.NewPage();
    writer.TextOut(100, 100, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("Run %1").arg(run));
    writer.Finish();
  }
  // Only this call completes the document. The seven lines of the body are two pages of three
  // lines each and a single closing tag, with page numbers running on across the runs.
  writer.EndConcat();
  const QByteArray out = writer.MemoryOutput();
  EXPECT_EQ(out.count("<?xml version"), 1);
  EXPECT_EQ(out.count("<Header "), 1);
  const QStringList body = Body(out);
  ASSERT_EQ(body.size(), 7);
  EXPECT_EQ(body[3], QStringLiteral("<Page Number=\"2\">"));
  EXPECT_TRUE(body[4].contains(QStringLiteral(">Run 2</Item>")));
  EXPECT_EQ(body[6], QStringLiteral("</QXDocument>"));
}

TEST(TRgXDocumentFilter, DecimalNumbersKeepTheFullStopUnderACommaLocale) {
  // Holds the default locale from before the switch, to be put back once the document is written.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  WriterRun run;
  run.writer.NewPage();
  // German formatting would give 12,30 and 45,60; the document needs 12.30 and 45.60 whatever the
  // locale.
  run.writer.TextOut(123, 456, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("x"));
  const QByteArray out = run.Finish();
  QLocale::setDefault(saved);
  EXPECT_TRUE(out.contains("Pagewidth=\"210.00\""));
  EXPECT_TRUE(out.contains("X=\"12.30\" Y=\"45.60\""));
}

TEST(TRgXDocumentFilter, PictureDataInLinesOf4096HexCharacters) {
  WriterRun run(false);
  run.writer.NewPage();
  // 24-bit rows of 60 pixels are 180 bytes: 30 rows and the 54-byte header
  // make 5454 bytes, two full lines and a short one.
  run.writer.AcceptGraphic(0, 0, Picture(60, 30));
  const QStringList body = Body(run.Finish());
  // The first line of data shares its line with the opening tag. With two more data lines, the
  // closing tag, the page end and the document end, that makes seven.
  ASSERT_EQ(body.size(), 7);
  const QString start = QStringLiteral(
      "<Item Type=\"Image\" X=\"0.00\" Y=\"0.00\" Width=\"60\" Height=\"30\" LY=\"1\" XS=\" 0.265\" YS=\" 0.265\" "
      "Cmp=\"None\" CID=\"Image1\" DBR=\"0\">");
  ASSERT_TRUE(body[1].startsWith(start)) << body[1].toStdString();
  const QString first = body[1].mid(start.size());
  EXPECT_EQ(first.size(), 4096);
  EXPECT_EQ(body[2].size(), 4096);
  // Each full line holds 2048 bytes, so 5454 - 4096 = 1358 bytes remain, or 2716 characters.
  EXPECT_EQ(body[3].size(), 2 * (5454 - 4096));
  EXPECT_EQ(body[4], QStringLiteral("</Item>"));
  // Once the opening tag is cut off, the joined lines must form a complete bitmap file.
  const QByteArray bytes = QByteArray::fromHex((first + body[2] + body[3]).toLatin1());
  QImage image;
  ASSERT_TRUE(image.loadFromData(bytes, "BMP"));
  EXPECT_EQ(image.size(), QSize(60, 30));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(10, 200, 30));
  // 96 dots per inch are about 3780 per metre, which agrees with the scale of 0.265 mm per pixel
  // in XS and YS.
  EXPECT_EQ(image.dotsPerMeterX(), 3780);
}

TEST(TRgXDocumentFilter, PackedPicturesAreTheLzwFormOfTheBitmap) {
  WriterRun run(true);
  run.writer.NewPage();
  run.writer.AcceptGraphic(0, 0, Picture(40, 40));
  const QStringList body = Body(run.Finish());
  // The first > ends the opening tag, so the data starts right after it.
  const qsizetype gt = body[1].indexOf(u'>');
  EXPECT_TRUE(body[1].contains(QStringLiteral("Cmp=\"lzw\"")));
  QByteArray hex = body[1].mid(gt + 1).toLatin1();
  // Packed data has no length known beforehand, so lines are collected up to the closing tag.
  for (qsizetype i = 2; body[i] != QStringLiteral("</Item>"); ++i) hex += body[i].toLatin1();
  const QByteArray packed = QByteArray::fromHex(hex);
  QImage image;
  // Unpacking has to give back a whole bitmap file, header included, and not just its pixels.
  ASSERT_TRUE(image.loadFromData(LZWDecode(packed), "BMP"));
  EXPECT_EQ(image.size(), QSize(40, 40));
}

TEST(TRgXDocumentFilter, PicturesByReferenceCarryNoData) {
  WriterRun run;
  // The handler decides per picture: with byReference set, the reference goes into ImageFile and
  // no hex data follows, so the item stays on one line. Cmp still says lzw, as packing is on for
  // the run, and CID and DBR are absent.
  run.writer.OnImageReference = [](TRgXDocumentFilter&, const TRgGraphic& g, QString& reference, bool& byReference) {
    reference = g.name + QStringLiteral(".png");
    byReference = true;
  };
  run.writer.NewPage();
  run.writer.AcceptGraphic(0, 0, Picture(20, 20, QStringLiteral("Logo")));
  const QStringList body = Body(run.Finish());
  ASSERT_EQ(body.size(), 4);
  EXPECT_EQ(body[1], QStringLiteral("<Item Type=\"Image\" X=\"0.00\" Y=\"0.00\" Width=\"20\" Height=\"20\" LY=\"1\" "
                                    "XS=\" 0.265\" YS=\" 0.265\" Cmp=\"lzw\" ImageFile=\"Logo.png\"></Item>"));
}

TEST(TRgXDocumentFilter, EncodingsAndTheEmptyDocument) {
  {
    WriterRun run;
    run.writer.NewPage();
    run.writer.TextOut(0, 0, TestFont(), 0, TRgAlignment::taLeftJustify,
                       QStringLiteral("Gr\u00fc\u00dfe \u20ac \u0416"));
    // The u and sharp s are bytes FC and DF, the euro sign is 80, and U+0416 becomes reference
    // 1046. The expected literal is split after \xdf because the letter e would otherwise be read
    // as another hex digit.
    const QByteArray out = run.Finish();
    // Windows-1252 bytes; what the code page lacks as a character reference.
    EXPECT_TRUE(
        out.contains("Gr\xfc\xdf"
                     "e \x80 &#1046;</Item>"));
  }
  TRgXDocumentFilter writer;
  // A name of blanks only counts as none, so the declaration carries no encoding attribute.
  writer.EncodingName = QStringLiteral("  ");
  writer.TitleText = QStringLiteral("A & B");
  QStringList lines;
  // NewDocument takes millimetres, unlike Start, and fills the list with a complete document
  // without a run.
  writer.NewDocument(lines, 210, 297);
  EXPECT_EQ(lines.first(), QStringLiteral("<?xml version=\"1.0\"?>"));
  EXPECT_TRUE(lines.contains(QStringLiteral("   <Title>A &amp; B</Title>")));
  EXPECT_EQ(lines.last(), QStringLiteral("</QXDocument>"));
  EXPECT_TRUE(lines.contains(
      QStringLiteral("<Header Pagewidth=\"210.00\" Pageheight=\"297.00\" PaperName=\"A4\" Units=\"mm\">")));
}

// What xmllint and Python make of a document with every kind of item.
TEST(TRgXDocumentFilter, OutsideReadersAcceptTheDocument) {
  WriterRun run;
  run.writer.NewPage();
  run.writer.TextOut(100, 100, TestFont(fsBold), 0, TRgAlignment::taLeftJustify, QStringLiteral("Tom & Jerry <3"));
  run.writer.AcceptGraphic(10, 10, Shape(TRgGraphicKind::rgkRectangle, 50, 20, true));
  run.writer.AcceptGraphic(10, 40, Picture(30, 30));
  run.writer.NewPage();
  run.writer.TextOut(100, 100, TestFont(), 0, TRgAlignment::taLeftJustify, QStringLiteral("page two"));
  const QByteArray out = run.Finish();
  const std::filesystem::path file = pdfpeers::WriteTempFile("peers.rgx", out);
  // With --noout the document itself is not printed, and 2>&1 adds the error stream, so the output
  // is empty only if xmllint had nothing to report, warnings included.
  const vandrel::test::CommandResult lint =
      vandrel::test::RunCommand("xmllint --valid --noout '" + file.string() + "' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_EQ(lint.output, "") << "the definition declares each attribute once";
  // The parser must find two pages, the first item's text with its entities resolved, and the page
  // width from the header.
  const vandrel::test::CommandResult py = vandrel::test::RunCommand(
      "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
      "print(r.tag, len(r.findall('Page')), r.find('Page/Item').text, r.find('Header').get('Pagewidth'))\" '" +
      file.string() + "' 2>&1");
  EXPECT_EQ(py.exitCode, 0) << py.output;
  EXPECT_EQ(py.output, "QXDocument 2 Tom & Jerry <3 210.00\n");
}

// A length byte of 0 to 127 announces one more literal byte than its value: 02 is followed by the
// three bytes ABC. Above 128 the next byte is repeated 257 minus the value times: FE is 254, so X
// comes three times. The value 128 ends the data and is followed by >. Sizes are passed explicitly
// because a zero byte would otherwise end the literal.
TEST(RunLength, TheFormAndItsExpansion) {
  EXPECT_EQ(UnRLE(QByteArray("\x02"
                             "ABC\xfeX",
                             6)),
            QByteArray("ABCXXX"));
  // The end mark adds nothing.
  EXPECT_EQ(UnRLE(QByteArray("\x00"
                             "A\x80>",
                             4)),
            QByteArray("A"));
  EXPECT_EQ(RunLength(QByteArray("ABCXXX")), QByteArray("\x02"
                                                        "ABC\xfeX\x80>",
                                                        8));
  // Empty input still gets its end mark.
  EXPECT_EQ(RunLength(QByteArray()), QByteArray("\x80>", 2));
  // The fixed seed repeats the same data on each execution, so a failing round can be reproduced.
  QRandomGenerator random(44);
  for (int round = 0; round < 200; ++round) {
    QByteArray data;
    const int n = static_cast<int>(random.bounded(700));
    while (data.size() < n) {
      // Odd rounds draw from three values and even rounds from all 256, so both repeated and mixed
      // bytes occur.
      const char c = static_cast<char>(random.bounded(round % 2 ? 3 : 256));
      // One time in four a run of 1 to 299 equal bytes is added, which can exceed what one length
      // byte covers; otherwise the factor is 0 and nothing is added. The single byte after it
      // makes sure the loop moves on.
      data.append(QByteArray(static_cast<int>(random.bounded(1, 300)) * (random.bounded(4) == 0), c));
      data.append(c);
    }
    const QByteArray packed = RunLength(data);
    ASSERT_EQ(UnRLE(packed), data) << round;
    ASSERT_TRUE(packed.endsWith("\x80>"));
  }
}

TEST(BinToAsciiHex, BlocksOf2048BytesEndWithLineFeedAndReturn) {
  // One byte more than a block, so the second block holds just AB. Each block, the short one too,
  // ends with its own two characters: 4096 + 2 and 2 + 2.
  QByteArray data(2049, '\xab');
  const QByteArray hex = BinToAsciiHex(data);
  EXPECT_EQ(hex.size(), 4096 + 2 + 2 + 2);
  // Line feed comes before carriage return here, the reverse of the line ends in the document.
  EXPECT_EQ(hex.mid(4096, 2), QByteArray("\n\r"));
  EXPECT_EQ(hex.mid(4098), QByteArray("AB\n\r"));
}

// Decimal 65 is A and hex 42 is B, and a reference above U+FFFF gives one character, stored as a
// surrogate pair. D800 is a lone surrogate and 99999999 lies beyond 10FFFF, the last code point,
// so both stay as text, like a bare ampersand or an unknown name.
TEST(DecodeItemText, EntitiesAndReferences) {
  EXPECT_EQ(DecodeItemText(QStringLiteral("A &amp; B")), QStringLiteral("A & B"));
  EXPECT_EQ(DecodeItemText(QStringLiteral("&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;")),
            QStringLiteral("<>\"'AB\U0001F600"));
  // Not an entity: taken as it stands.
  EXPECT_EQ(DecodeItemText(QStringLiteral("a & b &nope; &#xD800; &#99999999;")),
            QStringLiteral("a & b &nope; &#xD800; &#99999999;"));
}

}  // namespace
