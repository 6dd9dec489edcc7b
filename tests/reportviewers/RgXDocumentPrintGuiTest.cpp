// The page document printed, saved as a report page file, rendered into a
// bitmap, written as HTML, and its text rewritten; each output checked by
// its outside reader (pdfinfo, pdftotext, the page-file reader, Python's
// html.parser, the JPEG decoder).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "reports/RgPageList.h"
#include "reports/RgPrinter.h"
#include "reportviewers/RgXDocument.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reportviewers/MarkupPeers.h"
#include "tests/reportviewers/PageDocFixtures.h"
#include "tests/reportviewers/PdfPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using namespace vandrel::reportviewers::pagedoc;

namespace {

QByteArray ThreePages() {
  return Document({{TextItem(20, 20, QStringLiteral("Alpha page")), GraphicItem(20, 40, 100, 0.5, 2, false)},
                   {TextItem(20, 20, QStringLiteral("Bravo page"))},
                   {TextItem(20, 20, QStringLiteral("Charlie &amp; co"))}});
}

QString ReadText(const std::filesystem::path& file) {
  return QString::fromStdString(vandrel::test::ReadFileText(file));
}

TEST(TRgXDocumentPrint, ThreePagesOnThreeSheets) {
  TRgXDocument doc;
  doc.LoadFromBytes(ThreePages());
  const std::filesystem::path file = vandrel::test::MakeTempFolder("print") / "three.pdf";
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    doc.Print(printer);
  }
  const std::string info = pdfpeers::RunTool("pdfinfo '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  const std::string text = pdfpeers::RunTool("pdftotext -layout '" + file.string() + "' -");
  const std::size_t a = text.find("Alpha page"), b = text.find("Bravo page"), c = text.find("Charlie & co");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // 20 mm from the left edge is 56.7 points.
  const auto words = pdfpeers::WordsOf(file, 2);
  ASSERT_FALSE(words.empty());
  EXPECT_NEAR(words.front().xMin, 56.7, 1.5);
  EXPECT_DOUBLE_EQ(doc.ZoomFactor(), 100);

  // A range prints only its pages; no document prints nothing.
  doc.PrintFromPage = 2;
  doc.PrintToPage = 2;
  const std::filesystem::path one = file.parent_path() / "one.pdf";
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(one.string()));
    doc.Print(printer);
  }
  EXPECT_NE(pdfpeers::RunTool("pdfinfo '" + one.string() + "'").find("Pages:           1\n"), std::string::npos);
  EXPECT_NE(pdfpeers::RunTool("pdftotext '" + one.string() + "' -").find("Bravo"), std::string::npos);
}

TEST(TRgXDocumentPrint, ThePageFileReadsBackWithItsPages) {
  TRgXDocument doc;
  doc.LoadFromBytes(ThreePages());
  const std::filesystem::path file = vandrel::test::MakeTempFolder("rgp") / "three.rgp";
  doc.SaveAsRgPFile(QString::fromStdString(file.string()));
  TRgPageList list;
  list.LoadFromFile(QString::fromStdString(file.string()));
  list.ReadFileHeader();
  ASSERT_EQ(list.PageCount(), 3);
  const char* expected[] = {"Alpha page", "Bravo page", "Charlie & co"};
  for (int n = 1; n <= 3; ++n) {
    const auto page = list.GetPage(n);
    ASSERT_TRUE(page.has_value());
    const auto texts = reports::test::PageTexts(*page);
    ASSERT_EQ(texts.size(), 1u) << n;
    EXPECT_EQ(texts[0].text, expected[n - 1]);
    // 20 mm at the metafile's resolution.
    EXPECT_NEAR(texts[0].x, 20 * MetafileDPI / 25.4, 1.5);
  }
}

TEST(TRgXDocumentPrint, RenderPageToBMDrawsThatPageAtFullSize) {
  TRgXDocument doc;
  doc.LoadFromBytes(Document({{GraphicItem(0, 0, 10, 10, 0, true)}, {GraphicItem(100, 100, 10, 10, 0, true)}}));
  doc.SetZoomFactor(50);
  Bitmap bitmap;
  doc.RenderPageToBM(bitmap, 0);
  ASSERT_EQ(bitmap.Width(), 794);
  EXPECT_EQ(bitmap.Pixel(20, 20), 0x0000FFu);
  EXPECT_EQ(bitmap.Pixel(395, 395), 0xFFFFFFu);
  doc.RenderPageToBM(bitmap, 1);
  EXPECT_EQ(bitmap.Pixel(20, 20), 0xFFFFFFu);
  EXPECT_EQ(bitmap.Pixel(395, 395), 0x0000FFu);
  EXPECT_DOUBLE_EQ(doc.ZoomFactor(), 50);
}

TEST(TRgXDocumentPrint, HtmlExportPlacesPagesAndPicturesBesideTheFile) {
  TRgXDocument doc;
  doc.ReportTitle = QStringLiteral("Votes <final>");
  doc.LoadFromBytes(Document(
      {{QStringLiteral("<Item Type=\"Text\" LY=\"0\" Font=\"Arial\" X=\"10\" Y=\"0\" Height=\"12\" Color=\"#FF0000\" "
                       "FW=\"Bold\" Dec=\"Italic\">A &amp; B</Item>"),
        GraphicItem(10, 20, 50, 10, 0, true, QStringLiteral("#000000"), QStringLiteral("#00FF00")),
        GraphicItem(10, 40, 50, 10, 0, false, QStringLiteral("#0000FF"), QStringLiteral("#00FF00"), 0.1),
        ImageItem(10, 60, Solid(40, 30, Qt::blue), QStringLiteral("lzw"))},
       {TextItem(10, 0, QStringLiteral("second")), ImageItem(10, 60, Solid(20, 10, Qt::red), QStringLiteral("rle"))}}));
  const std::filesystem::path folder = vandrel::test::MakeTempFolder("html");
  const std::filesystem::path file = folder / "doc.html";
  doc.SaveAsHTMLFile(QString::fromStdString(file.string()));
  const QString html = ReadText(file);
  EXPECT_EQ(markuppeers::HtmlBalanceProblems(file), "") << html.toStdString();
  EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\r\n<head>\r\n <title>Votes &lt;final&gt;</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<div style=\"position:absolute;top:0px;left:38px;font-family:Arial;font-size:12.0pt;color:#FF0000;"
      "text-decoration:none;text-align:left;background-color:transparent;font-style:italic;font-weight :bold;\">"
      "\r\nA &amp; B\r\n</DIV>")))
      << html.toStdString();
  // Page 2 starts one A4 page height down.
  EXPECT_TRUE(
      html.contains(QStringLiteral("top:1123px;left:38px;font-family:Arial;font-size:12.0pt;color:#000000;"
                                   "text-decoration:none;text-align:left;background-color:transparent;"
                                   "font-style:normal;")));
  // A filled rectangle is one block in the brush colour.
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<DIV style=\"position:absolute;left:38px;top:66px;width:189px;height:38px;background-color:#00FF00;\">")));
  // An outline: two side blocks and two rules, one pixel thick at least.
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<DIV style=\"position:absolute;left:38px;top:151px;width:1px;height:38px;background-color:#0000FF;\">")));
  EXPECT_EQ(html.count(QStringLiteral("<hr width=\"189\" size=\"1\" color=\"#0000FF\">")), 2);
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"Image0.jpg\">")));
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"Image1.jpg\">")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</body >\r\n</html>\r\n")));
  QImage first(QString::fromStdString((folder / "Image0.jpg").string()));
  QImage second(QString::fromStdString((folder / "Image1.jpg").string()));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(first.size(), QSize(40, 30));
  EXPECT_EQ(second.size(), QSize(20, 10));
  EXPECT_GT(qBlue(first.pixel(20, 15)), 200);
  EXPECT_GT(qRed(second.pixel(10, 5)), 200);
}

// A picture the page would name but that cannot be written fails the
// export, and no page is left behind naming it; a picture that does not read
// is left out and the export succeeds.
TEST(TRgXDocumentPrint, APictureThatCannotBeWrittenFailsTheHtmlExport) {
  const QImage blue = Solid(40, 30, Qt::blue);
  TRgXDocument doc;
  doc.LoadFromBytes(
      Document({{TextItem(10, 0, QStringLiteral("with picture")), ImageItem(10, 60, blue, QStringLiteral("lzw"))}}));
  const std::filesystem::path folder = vandrel::test::MakeTempFolder("html");
  // A folder where the picture's file would go: the page can be written, its picture not.
  std::filesystem::create_directory(folder / "Image0.jpg");
  const std::filesystem::path file = folder / "doc.html";
  QString error;
  try {
    doc.SaveAsHTMLFile(QString::fromStdString(file.string()));
  } catch (const ERgReportError& e) {
    error = QString::fromUtf8(e.what());
  }
  EXPECT_TRUE(error.contains(QStringLiteral("Image0.jpg"))) << error.toStdString();
  EXPECT_FALSE(std::filesystem::exists(file));

  QBuffer stream;
  stream.open(QIODevice::WriteOnly);
  doc.ImageFolder = QString::fromStdString((folder / "missing").string());
  EXPECT_THROW(doc.SaveAsHTMLStream(stream), ERgReportError);

  TRgXDocument unreadable;
  unreadable.LoadFromBytes(Document({{ImageItem(10, 60, blue, QStringLiteral("jpeg"))}}));
  const std::filesystem::path other = vandrel::test::MakeTempFolder("html");
  unreadable.SaveAsHTMLFile(QString::fromStdString((other / "doc.html").string()));
  EXPECT_FALSE(ReadText(other / "doc.html").contains(QStringLiteral("<img")));
  EXPECT_FALSE(std::filesystem::exists(other / "Image0.jpg"));
}

// What one call costs: the process's peak memory above what it held before
// (KiB), and the time.
struct Cost {
  long peakKiB = 0;
  double seconds = 0;
};

long StatusKiB(const std::string& key) {
  std::istringstream status(vandrel::test::ReadFileText("/proc/self/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

template <class Call>
Cost Measure(Call&& call) {
  // "5" starts the peak (VmHWM) over from what the process holds now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  call();
  return {StatusKiB("VmHWM:") - before,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The corner of the n-th picture on the HTML page (its DIV's left and top).
QPoint PictureCorner(const QString& html, int n) {
  static const QRegularExpression div(QStringLiteral("left:(-?\\d+)px;top:(-?\\d+)px;\"><img "));
  auto matches = div.globalMatch(html);
  for (int i = 0; matches.hasNext(); ++i) {
    const QRegularExpressionMatch m = matches.next();
    if (i == n) return {m.captured(1).toInt(), m.captured(2).toInt()};
  }
  ADD_FAILURE() << "no picture " << n;
  return {};
}

// Picture items that pass their page's right or bottom edge: the HTML page
// shows each at its size, cut at the page's edge, as the screen does. One is
// far larger than its page (16384 x 16384 pixels, from a stored picture of a
// few bytes): neither the export nor the screen's drawing pays for its full
// area (some 800 MB and 15 s a picture).
TEST(TRgXDocumentPrint, APictureItemPastItsPageIsCutAtThePageEdge) {
  // Red in its left half, blue in its right: a picture shrunk to the page
  // would show blue at the page's edge, one at its size only red.
  QImage halves = Solid(8, 8, Qt::blue);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) halves.setPixel(x, y, qRgb(255, 0, 0));
  QString huge = ImageItem(10, 60, halves, QStringLiteral("lzw"));
  ASSERT_TRUE(huge.contains(QStringLiteral("Width=\"8\" Height=\"8\"")));
  huge.replace(QStringLiteral("Width=\"8\" Height=\"8\""), QStringLiteral("Width=\"16384\" Height=\"16384\""));
  QImage wide = Solid(200, 100, Qt::blue);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) wide.setPixel(x, y, qRgb(255, 0, 0));
  TRgXDocument doc;
  doc.LoadFromBytes(Document({{huge}, {ImageItem(190, 20, wide, QStringLiteral("None"))}}));
  const std::filesystem::path folder = vandrel::test::MakeTempFolder("html");
  const Cost html = Measure([&] { doc.SaveAsHTMLFile(QString::fromStdString((folder / "doc.html").string())); });
  EXPECT_LT(html.peakKiB, 160 * 1024) << "the HTML export";
  EXPECT_LT(html.seconds, 5) << "the HTML export";
  const QString page = ReadText(folder / "doc.html");
  // The A4 page in the export's 96 dpi; the second page one page height down.
  const QSize a4(794, 1123);
  struct Case {
    const char* what;
    QString file;
    QPoint corner;
    QSize size;  // the picture's own
  } cases[] = {
      {"far larger than its page", QStringLiteral("Image0.jpg"), PictureCorner(page, 0), QSize(16384, 16384)},
      {"past the page's right edge", QStringLiteral("Image1.jpg"), PictureCorner(page, 1) - QPoint(0, a4.height()),
       QSize(200, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage picture(QString::fromStdString((folder / c.file.toStdString()).string()));
    ASSERT_FALSE(picture.isNull());
    const QSize shown(std::min(c.size.width(), a4.width() - c.corner.x()),
                      std::min(c.size.height(), a4.height() - c.corner.y()));
    EXPECT_EQ(picture.width(), shown.width()) << "corner " << c.corner.x() << "," << c.corner.y();
    EXPECT_EQ(picture.height(), shown.height()) << "corner " << c.corner.x() << "," << c.corner.y();
    // At its size: the red half reaches past the cut.
    EXPECT_GT(qRed(picture.pixel(picture.width() - 1, picture.height() / 2)), 200);
    EXPECT_LT(qBlue(picture.pixel(picture.width() - 1, picture.height() / 2)), 60);
  }

  // A browser shows the pictures up to the pages' edges and nothing past them.
  if (vandrel::test::RunCommand("command -v chromium").exitCode == 0) {
    const std::filesystem::path shot = folder / "shot.png";
    const auto run = vandrel::test::RunCommand(
        "cd '" + folder.string() +
        "' && timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=900,2300 "
        "--screenshot='" +
        shot.string() + "' 'file://" + (folder / "doc.html").string() + "' 2>&1");
    const QImage browser(QString::fromStdString(shot.string()));
    ASSERT_FALSE(browser.isNull()) << run.output;
    // The body's margin moves everything alike: the first picture's corner
    // is the first red pixel of its row.
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const QPoint corner = PictureCorner(page, 0);
    int x0 = 0, y0 = 0;
    while (x0 < corner.x() + 100 && !red(browser.pixel(x0, corner.y() + 50))) ++x0;
    while (y0 < corner.y() + 100 && !red(browser.pixel(x0 + 50, y0))) ++y0;
    const QPoint margin(x0 - corner.x(), y0 - corner.y());
    struct Point {
      const char* what;
      int x, y;
      bool red;
    } points[] = {
        {"the first page's right edge, inside", a4.width() - 2, 600, true},
        {"past the first page's right edge", a4.width() + 2, 600, false},
        {"the first page's bottom edge, inside", 400, a4.height() - 2, true},
        {"past the first page's bottom edge", 400, a4.height() + 2, false},
        {"the second picture, inside", a4.width() - 2, a4.height() + 120, true},
        {"past the second page's right edge", a4.width() + 2, a4.height() + 120, false},
    };
    for (const Point& p : points) {
      const QRgb seen = browser.pixel(p.x + margin.x(), p.y + margin.y());
      EXPECT_EQ(red(seen), p.red) << p.what << ": " << std::hex << seen;
    }
  }

  // At another zoom than 100 per cent the screen scales the picture to the
  // item's size while it paints, cut at the page's edge.
  doc.SetZoomFactor(50);
  const Cost screen = Measure([&] { doc.RenderPage(1); });
  EXPECT_LT(screen.peakKiB, 160 * 1024) << "the screen's drawing";
  EXPECT_LT(screen.seconds, 5) << "the screen's drawing";
  const QImage& shown = doc.LastPageImage();
  ASSERT_EQ(shown.width(), 397);
  EXPECT_EQ(shown.pixel(200, 300), qRgb(255, 0, 0)) << "the picture is drawn to the page's edge";
  EXPECT_EQ(shown.pixel(390, 550), qRgb(255, 0, 0));
  std::printf("picture item 16384 x 16384: HTML export %ld KiB, %.2f s; screen %ld KiB, %.2f s\n", html.peakKiB,
              html.seconds, screen.peakKiB, screen.seconds);
}

TEST(TRgXDocumentPrint, TextOperationsRewriteTheDocument) {
  TRgXDocument doc;
  doc.LoadFromBytes(
      Document({{TextItem(10, 10, QStringLiteral("Page #P of #N")), TextItem(10, 20, QStringLiteral("Caf\u00e9"))},
                {TextItem(10, 10, QStringLiteral("Page #P of #N"))},
                {TextItem(10, 10, QStringLiteral("Page #P of #N"))}}));
  // The bytes are those read.
  const std::filesystem::path folder = vandrel::test::MakeTempFolder("text");
  QBuffer before;
  before.open(QIODevice::WriteOnly);
  doc.SaveToStream(before);
  EXPECT_EQ(
      before.data(),
      Document({{TextItem(10, 10, QStringLiteral("Page #P of #N")), TextItem(10, 20, QStringLiteral("Caf\u00e9"))},
                {TextItem(10, 10, QStringLiteral("Page #P of #N"))},
                {TextItem(10, 10, QStringLiteral("Page #P of #N"))}}));
  doc.ReNumberpages(QStringLiteral("#P"), QStringLiteral("#N"));
  ASSERT_TRUE(doc.DocumentLoaded());
  doc.MakeTextIndex();
  ASSERT_EQ(doc.TextIndex().size(), 4u);
  EXPECT_EQ(doc.TextIndex()[0].ItemText, QStringLiteral("Page 1 of 3"));
  EXPECT_EQ(doc.TextIndex()[2].ItemText, QStringLiteral("Page 2 of 3"));
  EXPECT_EQ(doc.TextIndex()[3].ItemText, QStringLiteral("Page 3 of 3"));
  doc.ReplaceToken(QStringLiteral("of 3"), QStringLiteral("of three"));
  doc.MakeTextIndex();
  ASSERT_EQ(doc.TextIndex().size(), 4u);
  EXPECT_EQ(doc.TextIndex()[3].ItemText, QStringLiteral("Page 3 of three"));
  EXPECT_EQ(doc.TextIndex()[1].ItemText, QStringLiteral("Caf\u00e9"));
  // Saved and loaded again, nothing is lost.
  const QString file = QString::fromStdString((folder / "renumbered.rgx").string());
  doc.SaveToFile(file);
  TRgXDocument again;
  again.LoadFromFile(file);
  ASSERT_TRUE(again.DocumentLoaded());
  EXPECT_EQ(again.LoadedFileName(), file);
  again.MakeTextIndex();
  EXPECT_EQ(again.TextIndex()[1].ItemText, QStringLiteral("Caf\u00e9"));
  EXPECT_EQ(again.TextIndex()[3].ItemText, QStringLiteral("Page 3 of three"));
  const vandrel::test::CommandResult lint =
      vandrel::test::RunCommand("xmllint --noout '" + file.toStdString() + "' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

TEST(TRgXDocumentPrint, InitialiseDocMakesAnEmptyDocument) {
  TRgXDocument doc;
  doc.InitialiseDoc(QStringLiteral("Empty"), 148, 210, QString(), QString(), QStringLiteral("my.xsl"));
  EXPECT_TRUE(doc.DocumentLoaded());
  EXPECT_EQ(doc.Pagecount(), 0);
  EXPECT_DOUBLE_EQ(doc.Pagewidth(), 148);
  EXPECT_TRUE(doc.SourceBytes().contains("href=\"my.xsl\""));
  EXPECT_TRUE(doc.SourceBytes().contains("<Title>Empty</Title>"));
}

}  // namespace
