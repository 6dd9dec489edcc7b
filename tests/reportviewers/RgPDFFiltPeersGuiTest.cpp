// The writer's files as outside readers see them: texts at their places,
// the fonts of each font mode, and the pixels of shapes, rotated text and
// pictures.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <sstream>

#include "platform/canvas/QtCanvas.h"
#include "reports/RgReportPrinter.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/reports/WorldNames.h"
#include "tests/reportviewers/PdfPeers.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::BadNames;
using vandrel::reports::test::WorldNames;

namespace {

// 96 device pixels per inch: one device pixel is one pixel of a 96-dpi rendering.
class ScreenPrinter : public TRgReportPrinter {
 public:
  // Lengths reach the writer in tenths of a millimetre: 254 of them, one inch, give 96 pixels.
  ScreenPrinter() { SetFactors(96 / 254.0, 96 / 254.0); }
  Canvas* GetCanvas() override { return nullptr; }

 protected:
  void DoNewPage(int) override {}
  void DoEndDoc() override {}
  void DoAbortDoc() override {}
};

// A started document on A4 in a chosen font mode. The modes and the printer are set before Start,
// and the printer is declared first so that it outlives the writer that points to it.
struct Writer {
  ScreenPrinter printer;
  TRgPDFDocumentFilter writer;
  explicit Writer(TFontHandling mode = TFontHandling::fhNoEmbedding, bool compress = true) {
    writer.FontMode = mode;
    writer.CompressImages = compress;
    writer.ReportRgPrinter = &printer;
    writer.Start(2100, 2970, nullptr);
  }
  // Closes the document, writes it to a temporary file for the outside tools and checks its
  // structure. Each test that uses it thus also checks that qpdf accepts the file. Call it once,
  // after the last item; MemoryOutput stays readable afterwards.
  std::filesystem::path Finish(const std::string& name) {
    writer.Finish();
    const auto file = pdfpeers::WriteTempFile(name, writer.MemoryOutput());
    std::string report;
    EXPECT_TRUE(pdfpeers::QpdfChecks(file, &report)) << report;
    EXPECT_EQ(pdfpeers::XrefProblems(writer.MemoryOutput()), "");
    return file;
  }
};

TRgExportFont FontOf(const char* face, double points, unsigned style = 0, int charSet = 1) {
  TRgExportFont font;
  font.Name = QString::fromLatin1(face);
  font.Points = points;
  font.Style = style;
  font.CharSet = charSet;
  return font;
}

// The lines pdftotext reads from the file, empty ones left out.
QStringList TextLines(const std::filesystem::path& file) {
  const QString text = QString::fromStdString(pdfpeers::RunTool("pdftotext -enc UTF-8 '" + file.string() + "' -"));
  QStringList lines = text.split(QLatin1Char('\n'));
  lines.removeAll(QString());
  // pdftotext ends a page with a form feed, which is left as a piece of its own after the last
  // line. This suits the one-page files used here.
  lines.removeAll(QStringLiteral("\f"));
  return lines;
}

// Each text has no space in it and so reads back as one word, which lets the words be matched to
// the table by index. The cases cover three faces, three styles, a Cyrillic text and the three
// alignments.
TEST(TRgPDFDocumentFilterPeers, TextsLandWhereThePageHasThem) {
  Writer w;
  const struct {
    double x, y;  // 0.1 mm
    TRgExportFont font;
    QString text;
    TRgAlignment alignment;
  } texts[] = {
      {200, 300, FontOf("Arial", 12), QStringLiteral("é€ÿ\\()"), TRgAlignment::taLeftJustify},
      {200, 500, FontOf("Times New Roman", 14, fsBold), QStringLiteral("Delegates"), TRgAlignment::taLeftJustify},
      {200, 700, FontOf("Courier New", 10, fsItalic), QStringLiteral("Seat"), TRgAlignment::taLeftJustify},
      {200, 900, FontOf("Arial", 12, 0, 204), QStringLiteral("Голосование"), TRgAlignment::taLeftJustify},
      {1800, 1100, FontOf("Arial", 12), QStringLiteral("Right"), TRgAlignment::taRightJustify},
      {1000, 1300, FontOf("Arial", 20), QStringLiteral("Middle"), TRgAlignment::taCenter},
  };
  for (const auto& t : texts) w.writer.TextOut(t.x, t.y, t.font, 0xFFFFFF, t.alignment, t.text);
  const auto file = w.Finish("texts.pdf");
  const std::vector<pdfpeers::Word> words = pdfpeers::WordsOf(file);
  ASSERT_EQ(words.size(), std::size(texts));
  // 72 points over 96 pixels. A text at 200 tenths of a millimetre lies at about 75.6 pixels,
  // which is about 56.7 points.
  const double pointsPerPixel = 0.75;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& t = texts[i];
    SCOPED_TRACE(t.text.toStdString());
    EXPECT_EQ(words[i].text, t.text);
    const double x = w.printer.XPos(t.x) * pointsPerPixel, y = w.printer.YPos(t.y) * pointsPerPixel;
    // The given point is the left end, the right end or the middle of the text, depending on its
    // alignment, so that part of the word's box is compared with it.
    const double edge = t.alignment == TRgAlignment::taLeftJustify    ? words[i].xMin
                        : t.alignment == TRgAlignment::taRightJustify ? words[i].xMax
                                                                      : (words[i].xMin + words[i].xMax) / 2;
    EXPECT_NEAR(edge, x, 1.5);
    // The word's box starts at the text's top, where the reader's ascent
    // (smaller than the layout's line ascent) leaves it a little lower.
    EXPECT_GE(words[i].yMin, y - 1.0);
    // For 12 points the box must begin between 1 point above the place and 2.4 below it, and reach
    // more than 8.4 below.
    EXPECT_LE(words[i].yMin, y + 0.2 * t.font.Points);
    EXPECT_GT(words[i].yMax, y + 0.7 * t.font.Points) << "the baseline lies an ascent below the top";
  }
}

// Three fonts per mode, compared with the rows pdffonts prints. A type can be one word or two, as
// in "Type 1", so the awk program takes one field more when the second field is "Type".
TEST(TRgPDFDocumentFilterPeers, FontsOfEachMode) {
  const struct {
    const char* name;
    TFontHandling mode;
    bool addArial;
    std::vector<std::string> expected;  // name, type, encoding, embedded, per font
  } cases[] = {
      {"no embedding, Arial named",
       TFontHandling::fhNoEmbedding,
       true,
       {"Arial TrueType Custom yes", "TimesNewRoman,Bold TrueType Custom no", "Arial,Italic TrueType Custom yes"}},
      {"every font embedded",
       TFontHandling::fhAutoEmbed,
       false,
       {"Arial TrueType Custom yes", "TimesNewRoman,Bold TrueType Custom yes", "Arial,Italic TrueType Custom yes"}},
      {"standard fonts",
       TFontHandling::fhSubstitute,
       false,
       {"Helvetica Type 1 WinAnsi no", "Times-Bold Type 1 WinAnsi no", "Helvetica-Oblique Type 1 WinAnsi no"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w(c.mode);
    // Naming the family covers its styles too: Arial Italic is then embedded as well, while Times
    // New Roman stays out.
    if (c.addArial) w.writer.AddTTFont(QStringLiteral("Arial"));
    w.writer.TextOut(100, 100, FontOf("Arial", 12), 0, TRgAlignment::taLeftJustify, QStringLiteral("One"));
    w.writer.TextOut(100, 200, FontOf("Times New Roman", 12, fsBold), 0, TRgAlignment::taLeftJustify,
                     QStringLiteral("Two"));
    w.writer.TextOut(100, 300, FontOf("Arial", 12, fsItalic), 0, TRgAlignment::taLeftJustify, QStringLiteral("Three"));
    const auto file = w.Finish("fonts.pdf");
    // Embedded fonts are subsets: their names' tags are left out here.
    const std::string listing = pdfpeers::RunTool("pdffonts '" + file.string() +
                                                  "' | tail -n +3 | sed -E 's/^[A-Z]{6}\\+//' | awk '{print $1, "
                                                  "($2 == \"Type\" ? $2 \" \" $3 \" \" $4 \" \" $5 : $2 \" \" $3 \" \" "
                                                  "$4)}'");
    std::string expected;
    for (const std::string& line : c.expected) expected += line + "\n";
    EXPECT_EQ(listing, expected);
    // The texts read back in every mode.
    const std::vector<pdfpeers::Word> words = pdfpeers::WordsOf(file);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2].text, QStringLiteral("Three"));
  }
}

// Takes the font back out of the file and reads it with another library. In this small document
// the font is object 6, its descriptor 7, the font file 8 and that file's length 9; the object
// numbers below depend on this order.
TEST(TRgPDFDocumentFilterPeers, EmbeddedFontIsTheSubsetOfTheDrawnGlyphs) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    Writer w;
    w.writer.CompressStreams = compress;
    w.writer.AddTTFont(QStringLiteral("Arial"));
    w.writer.TextOut(100, 100, FontOf("Arial", 12), 0, TRgAlignment::taLeftJustify, QStringLiteral("Zoë"));
    const auto file = w.Finish("embedded.pdf");
    const QByteArray pdf = w.writer.MemoryOutput();
    EXPECT_TRUE(pdf.contains("/FontFile2 8 0 R"));
    EXPECT_EQ(pdf.contains("/Filter /FlateDecode"), compress);
    // The length is an object of its own. The 9 skips the line "9 0 obj" with its line end, and
    // the number runs up to the next carriage return.
    const QByteArray length = pdf.mid(pdf.indexOf("9 0 obj\r\n") + 9).split('\r').value(0);
    int status = -1;
    const std::string data =
        pdfpeers::RunTool("qpdf --show-object=8 --raw-stream-data '" + file.string() + "' | wc -c", &status);
    // The raw stream is counted without unpacking it, because the length in the file is that of
    // the stored bytes, compressed or not.
    EXPECT_EQ(std::stoll(data), length.trimmed().toLongLong());
    // fontTools reads the font file: the missing glyph and "Z", "o", "ë"
    // (with the parts of a compound "ë"), mapped from their characters.
    const std::filesystem::path font = pdfpeers::WriteTempFile("subset.ttf", QByteArray());
    // Here qpdf unpacks the stream, so the font reader gets a plain font file in both runs. The
    // shell overwrites the empty file, which was made just to have a path.
    pdfpeers::RunTool("qpdf --show-object=8 --filtered-stream-data '" + file.string() + "' > '" + font.string() + "'");
    EXPECT_LT(std::filesystem::file_size(font), 8000u);
    // At most six glyphs: the missing one, "Z", "o" and "ë", and possibly the letter and the
    // accent that "ë" is built from. The character map must hold exactly the three characters of
    // the text.
    const std::string read = pdfpeers::RunTool(
        "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
        "m = f.getBestCmap(); print(f['maxp'].numGlyphs <= 6, sorted(m) == [0x5A, 0x6F, 0xEB])\" '" +
        font.string() + "' 2>&1");
    EXPECT_EQ(read, "True True\n");
    EXPECT_EQ(TextLines(file), QStringList{QStringLiteral("Zoë")});
  }
}

// Looks for ink in a square around the point, 5 x 5 pixels by default, because a line may be
// rendered a pixel or so aside. The square must lie inside the image, as pixelColor is undefined
// outside it.
bool DarkNear(const QImage& image, int x, int y, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      // The three channels must all be low, so blue or red ink does not count as dark.
      const QColor c = image.pixelColor(x + dx, y + dy);
      if (c.red() < 100 && c.green() < 100 && c.blue() < 100) return true;
    }
  return false;
}

// The match is exact: even a faint grey from smoothing at an edge is not white.
bool White(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 255, 255); }

// One page holds the shapes, each in a cell of its own, and a single rendering is sampled. Printer
// pixels equal rendered pixels, so the rectangles' coordinates are used directly to pick the
// samples.
TEST(TRgPDFDocumentFilterPeers, ShapesOnThePage) {
  Writer w;
  const auto shape = [&](TRgGraphicKind kind, Rect r, Pen pen, Brush brush) {
    w.writer.AcceptGraphic(r.left, r.top, TRgGraphic::Shape(kind, r, pen, brush));
  };
  const Brush clear{0xFFFFFF, BrushStyle::Clear};
  const Pen black{0, 2, PenStyle::Solid};
  // A filled box with its outline over the fill; an outlined box.
  shape(TRgGraphicKind::rgkRectangle, Rect{20, 20, 120, 80}, Pen{MakeRGB(0, 0, 255), 3, PenStyle::Solid},
        Brush{MakeRGB(255, 255, 0), BrushStyle::Solid});
  shape(TRgGraphicKind::rgkRectangle, Rect{140, 20, 240, 80}, Pen{MakeRGB(255, 0, 0), 2, PenStyle::Solid}, clear);
  // Neither pen nor brush: nothing.
  shape(TRgGraphicKind::rgkRectangle, Rect{260, 20, 360, 80}, Pen{0, 2, PenStyle::Clear}, clear);
  // Every kind in a cell of its own, 100 x 60 from x0, y 120.
  const struct {
    TRgGraphicKind kind;
    int x0;
    std::vector<QPoint> on, off;  // relative to the cell
  } kinds[] = {
      {TRgGraphicKind::rgkCircle, 20, {{50, 0}, {0, 30}, {100, 30}, {50, 60}}, {{50, 30}, {3, 3}}},
      {TRgGraphicKind::rgkHorLine, 140, {{50, 30}, {10, 30}}, {{50, 5}, {50, 55}}},
      {TRgGraphicKind::rgkVertLine, 260, {{50, 30}, {50, 5}}, {{5, 30}, {95, 30}}},
      {TRgGraphicKind::rgkTopAndBottom, 380, {{50, 0}, {50, 60}}, {{50, 30}, {0, 30}}},
      {TRgGraphicKind::rgkRightAndLeft, 500, {{0, 30}, {100, 30}}, {{50, 30}, {50, 0}}},
      {TRgGraphicKind::rgkRoundRect, 620, {{0, 30}, {50, 0}}, {{50, 30}}},
  };
  // The points in the table are relative to the cell: the circle's {50, 0} is looked up at pixel
  // (70, 120). Its off point {3, 3} lies in the corner that an ellipse leaves empty.
  for (const auto& k : kinds) shape(k.kind, Rect{k.x0, 120, k.x0 + 100, 180}, black, clear);
  // Diagonals in cells at y 220.
  shape(TRgGraphicKind::rgkRightDiagonal, Rect{20, 220, 80, 280}, black, clear);
  shape(TRgGraphicKind::rgkLeftDiagonal, Rect{140, 220, 200, 280}, black, clear);
  const auto file = w.Finish("shapes.pdf");
  const QImage page = pdfpeers::Render(file, 96);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.pixelColor(70, 50), QColor(255, 255, 0)) << "the fill";
  // The left edge is at x = 20 and the pen is 3 wide, so this pixel belongs to the outline. It
  // would be yellow if the fill were painted last.
  const QColor edge = page.pixelColor(20, 50);
  EXPECT_TRUE(edge.blue() > 200 && edge.red() < 60) << "the outline over the fill";
  EXPECT_TRUE(White(page, 190, 50));
  EXPECT_GT(page.pixelColor(140, 50).red(), 200);
  EXPECT_LT(page.pixelColor(140, 50).green(), 80);
  // Samples the top edge in 14 places, from 262 to 353, where an outline would have been.
  for (int x = 262; x < 360; x += 7) EXPECT_TRUE(White(page, x, 20)) << "no pen, no brush: nothing at " << x;
  for (const auto& k : kinds) {
    for (const QPoint& p : k.on)
      EXPECT_TRUE(DarkNear(page, k.x0 + p.x(), 120 + p.y())) << int(k.kind) << " at " << p.x() << "," << p.y();
    for (const QPoint& p : k.off)
      EXPECT_FALSE(DarkNear(page, k.x0 + p.x(), 120 + p.y())) << int(k.kind) << " off " << p.x() << "," << p.y();
  }
  // Right diagonal: top-left to bottom-right; left diagonal: bottom-left to top-right.
  EXPECT_TRUE(DarkNear(page, 35, 235));
  // In the cell from (20, 220) to (80, 280), the point 15 right and 15 down is on the falling
  // diagonal, and the one 15 right and 45 down is on the rising one. Checking both tells the two
  // kinds apart.
  EXPECT_FALSE(DarkNear(page, 35, 265));
  EXPECT_TRUE(DarkNear(page, 155, 265));
  EXPECT_FALSE(DarkNear(page, 155, 235));
}

// A quarter turn, given as 900 tenths of a degree. Eight wide capitals make the run much longer
// than it is high, so the proportions of the ink show the direction.
TEST(TRgPDFDocumentFilterPeers, RotatedTextRunsUpwards) {
  Writer w;
  TRgExportFont font = FontOf("Arial", 20);
  font.Orientation = 900;
  w.writer.TextOut(500, 1500, font, 0, TRgAlignment::taLeftJustify, QStringLiteral("WWWWWWWW"));
  const QImage page = pdfpeers::Render(w.Finish("rotated.pdf"), 96);
  // Starts empty and grows with each dark pixel to the smallest box around the ink.
  QRect ink;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixelColor(x, y).red() < 128) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 3 * ink.width());
  // The text starts at its point and runs up from it, its top to the left:
  // the capitals' ink begins a little right of the point (the line ascent is
  // taller than a capital).
  const int x = w.printer.XPos(500), y = w.printer.YPos(1500);
  EXPECT_NEAR(ink.bottom(), y, 4);
  EXPECT_GE(ink.left(), x);
  // A quarter of the 20-point size, turned into pixels: 5 / 0.75, about 6.7.
  EXPECT_LE(ink.left(), x + 0.25 * 20 / 0.75);
}

// One red pixel is stretched over 40 x 40, so the colour and the extent can be read off the page,
// with and without compression.
TEST(TRgPDFDocumentFilterPeers, RedPixelInBothImageForms) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    Writer w(TFontHandling::fhNoEmbedding, compress);
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.bounds = Rect{100, 100, 140, 140};
    picture.bitmap = Bitmap(1, 1, MakeRGB(255, 0, 0));
    picture.stretch = true;
    w.writer.AcceptGraphic(100, 100, picture);
    const auto file = w.Finish("red.pdf");
    const QByteArray pdf = w.writer.MemoryOutput();
    // Filters are listed in the order a reader undoes them: first the ASCII85 text, then the LZW
    // packing.
    EXPECT_EQ(pdf.contains("/Filter [/ASCII85Decode /LZWDecode]"), compress);
    EXPECT_EQ(pdf.contains("/Filter [/ASCII85Decode]"), !compress);
    if (!compress) {
      // The pixel's three bytes FF 00 00 become the four characters rr<$ in ASCII85, and ~> ends
      // the data.
      EXPECT_TRUE(pdf.contains("ID\r\nrr<$~>\r\nEI"));
    }
    const QImage page = pdfpeers::Render(file, 96);
    EXPECT_EQ(page.pixelColor(120, 120), QColor(255, 0, 0));
    EXPECT_TRUE(White(page, 95, 120));
    EXPECT_TRUE(White(page, 145, 120));
  }
}

// pdffonts' rows: name, type, encoding, embedded, subset, with ToUnicode.
struct FontRow {
  std::string name, type, encoding, embedded, subset, unicode;
};
// Splits each row at blanks and counts from the end, since the type has a varying number of words.
// The last six are the encoding, three yes or no columns and the two numbers of the object. The
// first two lines of the listing are headings and are skipped.
std::vector<FontRow> FontRows(const std::filesystem::path& file) {
  std::istringstream listing(pdfpeers::RunTool("pdffonts '" + file.string() + "' | tail -n +3"));
  std::vector<FontRow> rows;
  for (std::string line; std::getline(listing, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // A full row has at least 8 words: the name, one word of type and the six at the end.
    if (w.size() < 8) continue;
    // Types are one or two words ("TrueType", "Type 1", "CID TrueType").
    const std::size_t n = w.size();
    std::string type = w[1];
    // For "CID TrueType" the row has 9 words: i = 2 is added, as 2 + 6 < 9, and i = 3 is already
    // the encoding, so the loop stops.
    for (std::size_t i = 2; i + 6 < n; ++i) type += " " + w[i];
    rows.push_back({w[0], type, w[n - 6], w[n - 5], w[n - 4], w[n - 3]});
  }
  return rows;
}

// Writes the names one below the other, 8 mm apart, with every second one bold, and expects them
// back in the same order. The two names added make sure that one outside Windows-1252 and one
// inside are present.
TEST(TRgPDFDocumentFilterPeers, EveryNameReadsBackInEveryFontMode) {
  const QStringList names = WorldNames() << QStringLiteral("Antrag Łódź") << QStringLiteral("Seat 12");
  for (const TFontHandling mode :
       {TFontHandling::fhNoEmbedding, TFontHandling::fhAutoEmbed, TFontHandling::fhSubstitute})
    for (const bool compress : {false, true}) {
      // Packs both settings into one number: the mode in the tens and the compression in the
      // units.
      SCOPED_TRACE(static_cast<int>(mode) * 10 + compress);
      Writer w(mode);
      w.writer.CompressStreams = compress;
      for (int i = 0; i < names.size(); ++i)
        w.writer.TextOut(200, 200 + 80 * i, FontOf("Arial", 12, i % 2 ? unsigned{fsBold} : 0u), 0,
                         TRgAlignment::taLeftJustify, names[i]);
      const auto file = w.Finish("names.pdf");
      EXPECT_EQ(TextLines(file), names);
      // The texts Windows-1252 cannot hold are in subsets of composite fonts,
      // embedded in every mode: the style's face and a face for the Japanese.
      int composite = 0;
      for (const FontRow& row : FontRows(file)) {
        SCOPED_TRACE(row.name);
        // A simple font is accepted in whatever form the mode gives it; only the composite ones
        // are counted and examined.
        if (row.type != "CID TrueType") {
          EXPECT_NE(row.type, "Type 0");
          continue;
        }
        ++composite;
        EXPECT_EQ(row.encoding, "Identity-H");
        // The three columns are joined so that one comparison covers them and a failure shows
        // which of them is "no".
        EXPECT_EQ(row.embedded + row.subset + row.unicode, "yesyesyes");
        // A subset's name starts with a tag of six capitals and a plus sign, which is therefore at
        // index 6.
        EXPECT_EQ(row.name[6], '+');
      }
      EXPECT_EQ(composite, 3) << "Arial, Arial bold and the fallback face";
      // The texts Windows-1252 holds are written as before.
      if (!compress) {
        // Searched for only without compression, as the texts cannot be seen in a packed stream.
        // The byte FC is "ü" in Windows-1252.
        EXPECT_TRUE(w.writer.MemoryOutput().contains("(M\xFCller) Tj"));
        EXPECT_TRUE(w.writer.MemoryOutput().contains("(Seat 12) Tj"));
      }
    }
}

// The box of the dark pixels within the area.
QRect InkBox(const QImage& page, const QRect& area) {
  // The area is cut to the page first, so callers may pass one that reaches past its edge. Without
  // ink the result is an empty rectangle, which callers test before they use its sides. Greys
  // below 160 count, so smoothed edges are included.
  QRect ink;
  for (int y = std::max(0, area.top()); y <= std::min(page.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(page.width() - 1, area.right()); ++x)
      if (qGray(page.pixel(x, y)) < 160) ink |= QRect(x, y, 1, 1);
  return ink;
}

// Qt serves as the reference: both files hold the same names at the same places, both are rendered
// at 72 dots per inch, and the ink of each line must agree to within a pixel on all four sides.
TEST(TRgPDFDocumentFilterPeers, NamesInkWhereQtPrintsThem) {
  const QStringList names = WorldNames();
  Writer w;
  for (int i = 0; i < names.size(); ++i)
    w.writer.TextOut(200, 200 + 100 * i, FontOf("Arial", 14), 0, TRgAlignment::taLeftJustify, names[i]);
  const QImage ours = pdfpeers::Render(w.Finish("ours.pdf"), 72);

  // The same texts printed through Qt, at 72 dots per inch: a dot is a point.
  const auto qtFile = pdfpeers::WriteTempFile("qt.pdf", QByteArray());
  {
    // The inner block matters: leaving it destroys the painter and then the PDF writer, which
    // completes the file before it is rendered.
    QPdfWriter pdf(QString::fromStdString(qtFile.string()));
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Without margins Qt counts from the corner of the page, as the writer under test does.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    QFont font = QtFontFor(Font{"Arial"});
    font.setPointSizeF(14);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
      const QPointF top(w.printer.XPos(200) * 0.75, w.printer.YPos(200 + 100 * i) * 0.75);
      // drawText wants the baseline, whereas TextOut is given the top, so the ascent is added. It
      // is measured for the PDF device, at whose resolution the text is drawn.
      painter.drawText(top + QPointF(0, QFontMetricsF(font, &pdf).ascent()), names[i]);
    }
  }
  const QImage theirs = pdfpeers::Render(qtFile, 72);
  ASSERT_FALSE(ours.isNull());
  ASSERT_FALSE(theirs.isNull());
  for (int i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    // Each text's line: from a little above its top to the next one's.
    const int top = static_cast<int>(w.printer.YPos(200 + 100 * i) * 0.75);
    // The lines are 10 mm apart, about 28 points. A strip from 4 above the top and 26 high ends
    // before the next one begins.
    const QRect line(0, top - 4, ours.width(), 26);
    const QRect a = InkBox(ours, line), b = InkBox(theirs, line);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(a.left(), b.left(), 1);
    EXPECT_NEAR(a.right(), b.right(), 1);
    EXPECT_NEAR(a.top(), b.top(), 1);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
  }
}

// Each name is written twice from the same point, once running right from it and once ending at
// it, so both ways of placing text meet the difficult characters. Finish then checks that the file
// is still well formed.
TEST(TRgPDFDocumentFilterPeers, BadNamesAreWrittenAsTheFontsAllow) {
  const QStringList names = BadNames();
  for (const TFontHandling mode : {TFontHandling::fhNoEmbedding, TFontHandling::fhSubstitute}) {
    Writer w(mode);
    for (int i = 0; i < names.size(); ++i)
      for (TRgAlignment alignment : {TRgAlignment::taLeftJustify, TRgAlignment::taRightJustify})
        w.writer.TextOut(1000, 200 + 100 * i, FontOf("Arial", 8), 0, alignment, names[i]);
    const auto file = w.Finish("bad.pdf");
    const QString text = TextLines(file).join(QLatin1Char('\n'));
    // The long name runs off the page; the rest read back, the character no
    // face has among them.
    EXPECT_TRUE(text.contains(QStringLiteral("Ghost \U0010FFFD"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ŽŽŽŽŽŽŽŽŽŽ")));
  }
}

TEST(TRgPDFDocumentFilterPeers, UnderlineAndStrikeOutAreDrawn) {
  // Full rows of ink in each text's box, from its top, and the box's height.
  const struct {
    const char* name;
    unsigned style;
    QString text;
  } cases[] = {
      {"plain", 0, QStringLiteral("IIIIII")},
      {"underlined", fsUnderline, QStringLiteral("IIIIII")},
      {"struck out", fsStrikeOut, QStringLiteral("IIIIII")},
      {"underlined through a composite font", fsUnderline, QStringLiteral("IIIŁII")},
      {"rotated a quarter turn", fsUnderline, QStringLiteral("IIIIII")},
  };
  Writer w;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TRgExportFont font = FontOf("Arial", 20, cases[i].style);
    // The rotated text stands apart, right of the others.
    if (i == 4) font.Orientation = 900;
    // The first four are 15 mm apart on the left, at 200, 350, 500 and 650. The index 4 is the
    // rotated case's place in the table and must follow it if rows are added.
    const double x = i == 4 ? 1200 : 200, y = i == 4 ? 1400 : 200 + 150 * static_cast<double>(i);
    w.writer.TextOut(x, y, font, 0, TRgAlignment::taLeftJustify, cases[i].text);
  }
  const QImage page = pdfpeers::Render(w.Finish("lines.pdf"), 72);
  ASSERT_FALSE(page.isNull());
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    const int top = static_cast<int>(w.printer.YPos(200 + 150 * static_cast<double>(i)) * 0.75);
    // Half the page's width keeps the rotated text out: it stands at about 340 points, while the
    // half ends near 298. The height of 36 stays within the 42.5 points from one text to the next.
    const QRect box = InkBox(page, QRect(0, top - 2, page.width() / 2, 36));
    ASSERT_FALSE(box.isEmpty());
    std::vector<int> fullRows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      int dark = 0;
      for (int x = box.left(); x <= box.right(); ++x) dark += qGray(page.pixel(x, y)) < 160;
      // A row counts as full with nine tenths of its pixels dark, which forgives pale ends.
      // Multiplying before dividing matters in whole numbers: for a width of 50 the limit is 45,
      // while 9 / 10 alone would be 0.
      if (dark >= box.width() * 9 / 10) fullRows.push_back(y - box.top());
    }
    if (cases[i].style == 0) {
      EXPECT_TRUE(fullRows.empty());
    } else if (cases[i].style == fsUnderline) {
      ASSERT_FALSE(fullRows.empty());
      // The first full row must lie in the lowest quarter of the box; a stroke through the letters
      // would come sooner.
      EXPECT_GE(fullRows.front(), box.height() * 3 / 4) << "below the letters";
    } else {
      ASSERT_FALSE(fullRows.empty());
      EXPECT_GT(fullRows.front(), box.height() / 4);
      EXPECT_LT(fullRows.back(), box.height() * 3 / 4) << "through the letters";
    }
  }
  // The rotated text's underline runs upwards, left of the letters' feet:
  // a full column of ink right of them.
  const int x = static_cast<int>(w.printer.XPos(1200) * 0.75), y = static_cast<int>(w.printer.YPos(1400) * 0.75);
  // The text runs up from its point, so the area reaches 120 above the point and 4 below, and from
  // 2 left of it to the right.
  const QRect rotated = InkBox(page, QRect(x - 2, y - 120, 40, 124));
  ASSERT_FALSE(rotated.isEmpty());
  int fullColumns = 0;
  for (int cx = rotated.left(); cx <= rotated.right(); ++cx) {
    int dark = 0;
    for (int cy = rotated.top(); cy <= rotated.bottom(); ++cy) dark += qGray(page.pixel(cx, cy)) < 160;
    // The same nine-tenths rule, with columns for rows, because the line stands upright here.
    fullColumns += dark >= rotated.height() * 9 / 10;
  }
  EXPECT_GT(fullColumns, 0);
}

}  // namespace
