// The HTML writer and the HTML label: positioned texts and graphics, the
// single document and the page files with their link bars, pictures beside
// the page, concatenation; every page read by xmllint and Python's parser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/JpegImage.h"
#include "platform/canvas/QtCanvas.h"
#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/RgPDFFilt.h"
#include "reportviewers/RgWebFilt.h"
#include "reportviewers/grimgctrl.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reports/WorldNames.h"
#include "tests/reportviewers/MarkupPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::ControlReport;
namespace mp = vandrel::reportviewers::markuppeers;

namespace {

// A file that cannot be opened reads as empty text, so the searches for expected markup fail
// instead of this function. Latin-1 turns each byte into one character, so no byte of the page is
// lost or merged.
QString ReadText(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(f.readAll());
}

// 0.1 mm that land on the CSS pixel.
double Tenths(int px) { return px * 127.0 / 48.0; }

// Two independent readers judge the page: xmllint's own report is added to the failure message,
// and the balance check returns its problems as text, empty when there are none. Both checks are
// non-fatal, so the caller goes on to look at the page's content.
void ExpectWellFormed(const QString& file) {
  const std::filesystem::path path = file.toStdString();
  std::string report;
  EXPECT_TRUE(mp::XmllintClean(path, true, &report)) << file.toStdString() << ": " << report;
  EXPECT_EQ(mp::HtmlBalanceProblems(path), "") << file.toStdString();
}

// Every href to a file and every img src names a file that exists.
void ExpectLinksLeadToFiles(const QString& file) {
  const QString html = ReadText(file);
  const QDir folder = QFileInfo(file).absoluteDir();
  // The captured value may not start with #, which leaves out jumps inside the page such as
  // href="#top"; an empty value does not match either.
  static const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#][^\"]*)\""));
  for (auto it = ref.globalMatch(html); it.hasNext();) {
    const QString target = it.next().captured(1);
    // Targets are resolved against the page's own folder, as a browser does: pics/Logo.jpg in
    // my.dir/rep1.html means my.dir/pics/Logo.jpg. Links to later pages lead somewhere only after
    // the whole export has finished.
    EXPECT_TRUE(QFileInfo::exists(folder.absoluteFilePath(target)))
        << file.toStdString() << " -> " << target.toStdString();
  }
}

// A picture of one flat colour whose bounds are its own pixel size. The name matters: the writer
// derives the picture's file name from it. Two calls with the same name and colour give the same
// picture, a different colour gives another one.
TRgGraphic PictureGraphic(const QString& name, QRgb colour, int w = 40, int h = 30) {
  TRgGraphic g;
  g.kind = TRgGraphicKind::rgkPicture;
  g.name = name;
  g.bounds = Rect{0, 0, w, h};
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  g.bitmap = Bitmap(image);
  g.stretch = true;
  return g;
}

// One document holds two pages, and since HTML has no page breaks here, the second page is placed
// by adding the paper's height to its offsets. The texts cover the three things that change on the
// way out: position and alignment, the font as a style attribute, and characters that need
// escaping.
TEST(TRgGHTMLDocumentFilter, SingleDocumentPlacesTextsAndStacksPages) {
  const auto folder = vandrel::test::MakeTempFolder("html1");
  const QString file = QString::fromStdString((folder / "single.htm").string());
  TRgGHTMLDocumentFilter writer(file);
  writer.Start(2100, 2970, nullptr);
  // A page end before the first NewPage must not count as a page: the text "second" is later
  // expected one page height down, not two.
  writer.EndPage();
  writer.NewPage();
  TRgExportFont font;
  // Tenths(10) is 10 x 127 / 48 = 26.46, or 2.646 mm, which is 10 pixels at 96 per inch. Whole
  // pixels keep rounding out of the expected offsets.
  writer.TextOut(Tenths(10), Tenths(20), font, 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("a<b & c"));
  writer.TextOut(Tenths(100), Tenths(40), font, 0xFFFFFF, TRgAlignment::taRightJustify, QStringLiteral("Right"));
  TRgExportFont odd;
  // The quotes in the font's name would end the style attribute early, so they have to come out as
  // &quot; there.
  odd.Name = QStringLiteral("Odd \"Font\"");
  odd.Style = fsBold | fsItalic;
  odd.Color = MakeRGB(255, 0, 0);
  // Control characters are dropped, a quote may stay as it is in running text, and characters
  // beyond ASCII become decimal references. The last one is a surrogate pair in a QString and must
  // become one reference, 0x1F600 = 128512, not two.
  writer.TextOut(Tenths(10), Tenths(60), odd, 0xFFFFFF, TRgAlignment::taLeftJustify,
                 QString::fromUtf8("ctrl\x01\x1f quote\" \u20ac \u2603 \U0001F600"));
  writer.EndPage();
  writer.NewPage();
  writer.TextOut(Tenths(10), Tenths(50), font, 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("second"));
  writer.EndPage();
  writer.Finish();
  ExpectWellFormed(file);
  const QString html = ReadText(file);
  EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\r\n<head>\r\n <title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("\r\na&lt;b&nbsp;&amp;&nbsp;c\r\n</DIV>\r\n")));
  // A right-aligned text is given by its right edge, while the page needs the left one: 100 less
  // the text's width. The width depends on the fonts installed, so it is measured here with the
  // label's font at 96 dpi instead of being written down.
  const int width = MeasureText(LabelCanvasFont(font, 96), "Right").cx;
  EXPECT_TRUE(html.contains(QStringLiteral("top:40px;left:%1px;").arg(100 - width))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral(
      "font-family:Odd &quot;Font&quot;;font-size:10pt;font-style:italic;font-weight:bold;color:#ff0000;\">")));
  EXPECT_TRUE(html.contains(QStringLiteral("ctrl&nbsp;quote\"&nbsp;&#8364;&nbsp;&#9731;&nbsp;&#128512;")));
  // Page 2: 50 + 480/127 x 297 = 1172.52.
  EXPECT_TRUE(html.contains(QStringLiteral("top:1173px;left:10px;"))) << html.toStdString();
  EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\r\n</html>\r\n")));
  EXPECT_EQ(html.count(QStringLiteral("</html>")), 1);
}

// Each page becomes a file of its own, with a link bar to its neighbours and its pictures in a
// subfolder. Three pages are the fewest that show a first, a middle and a last bar. Everything is
// checked after Finish, when all the files that the links name exist.
TEST(TRgGHTMLDocumentFilter, PageFilesLinkToEachOtherAndPicturesLieBeside) {
  const auto root = vandrel::test::MakeTempFolder("html2");
  // The dot in the folder's name must not be taken for the start of the extension: only the file's
  // own .htm gives way to the page number and .html.
  const QString dir = QString::fromStdString((root / "my.dir").string());
  QDir().mkpath(dir);
  TRgGHTMLDocumentFilter writer(dir + QStringLiteral("/rep.htm"));
  HTMLSettings().MultiPage = true;
  HTMLSettings().PageLinks = true;
  HTMLSettings().FirstLastLinks = true;
  // The last page's number is given before the run. Page 1 has to link to rep3.html as its last
  // page, and page 3 has to leave out the link to a next one.
  HTMLSettings().FinalPage = 3;
  HTMLSettings().PictureDir = QStringLiteral("pics");
  writer.Start(2100, 2970, nullptr);
  writer.EndPage();
  TRgExportFont font;
  for (int page = 1; page <= 3; ++page) {
    writer.NewPage();
    writer.TextOut(Tenths(10), Tenths(50), font, 0, TRgAlignment::taLeftJustify, QStringLiteral("Page %1").arg(page));
    // The stored picture, the same every page: one file.
    writer.AcceptGraphic(10, 100, PictureGraphic(QStringLiteral("Logo"), qRgb(200, 10, 10)));
    // A field's picture, another each page: a file each.
    writer.AcceptGraphic(10, 200, PictureGraphic(QStringLiteral("Photo"), qRgb(10, 10, page * 60)));
    // A picture control without a picture: nothing.
    TRgGraphic empty;
    // The graphic has a name and bounds but no bitmap. It must leave neither a file in the picture
    // folder nor its name in the page, both of which are checked below.
    empty.kind = TRgGraphicKind::rgkPicture;
    empty.name = QStringLiteral("Empty");
    empty.bounds = Rect{0, 0, 10, 10};
    writer.AcceptGraphic(10, 300, empty);
    writer.EndPage();
  }
  writer.Finish();
  // HTMLSettings() is reached without going through the writer, so this switch is put back by hand
  // once the export is done.
  HTMLSettings().FirstLastLinks = false;
  const QStringList written = QDir(dir).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(written, (QStringList{"rep1.html", "rep2.html", "rep3.html"}));
  // The first picture of a name gets the plain name, and each later one that differs gets the next
  // number. The photo's blue is 60, 120 and 180 on the three pages, hence Photo, Photo1 and
  // Photo2, while the unchanged logo is stored once.
  EXPECT_EQ(QDir(dir + QStringLiteral("/pics")).entryList(QDir::Files, QDir::Name),
            (QStringList{"Logo.jpg", "Photo.jpg", "Photo1.jpg", "Photo2.jpg"}));
  for (const QString& picture : QDir(dir + QStringLiteral("/pics")).entryList(QDir::Files)) {
    QFile f(dir + QStringLiteral("/pics/") + picture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QImage decoded = JpegImage::Decode(f.readAll());
    // Decoding proves that the file is a real JPEG. JPEG is lossy, so the size is compared and not
    // the colour.
    EXPECT_EQ(decoded.size(), QSize(40, 30)) << picture.toStdString();
  }
  for (int page = 1; page <= 3; ++page) {
    const QString file = dir + QStringLiteral("/rep%1.html").arg(page);
    SCOPED_TRACE(file.toStdString());
    ExpectWellFormed(file);
    ExpectLinksLeadToFiles(file);
    const QString html = ReadText(file);
    // Comparing with the condition checks both ways: page 1 must lack the link back and pages 2
    // and 3 must have it. The next line does the same for the link forward, which page 3 must
    // lack.
    EXPECT_EQ(html.contains(QStringLiteral("Previous page")), page > 1);
    EXPECT_EQ(html.contains(QStringLiteral("Next page")), page < 3);
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"pics/Logo.jpg\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("Empty")));
    EXPECT_EQ(html.count(QStringLiteral("</html>")), 1);
  }
  const QString first = ReadText(dir + QStringLiteral("/rep1.html"));
  EXPECT_TRUE(
      first.contains(QStringLiteral("<a href=\"rep2.html\">Next page</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                                    "<a href=\"rep3.html\">Last page</a>")));
  const QString second = ReadText(dir + QStringLiteral("/rep2.html"));
  EXPECT_TRUE(second.contains(QStringLiteral("<a href=\"rep1.html\">Previous page</a>")));
  EXPECT_TRUE(second.contains(QStringLiteral("<a href=\"rep3.html\">Next page</a>")));
  EXPECT_TRUE(
      ReadText(dir + QStringLiteral("/rep3.html")).contains(QStringLiteral("<a href=\"rep1.html\">First page")));
}

// With Concat on, Finish ends a report but leaves the document open, so several reports can follow
// each other in one body. EndConcat then writes the closing tags, which is why they are looked for
// both before and after it.
TEST(TRgGHTMLDocumentFilter, ConcatenatedReportsShareOneBody) {
  // Without a file name the output is kept in memory and read through MemoryOutput.
  TRgGHTMLDocumentFilter writer;
  HTMLSettings().Concat = true;
  TRgExportFont font;
  for (int run = 1; run <= 2; ++run) {
    // The second run must not start the document again, or there would be a second head and body.
    if (!writer.Active()) writer.Start(2100, 2970, nullptr);
    writer.NewPage();
    // 100 tenths of a millimetre are 37.80 pixels, rounded to 38 before the page height is added.
    // The order shows in the second report: 38 + 1122.52 = 1160.52 gives 1161, whereas 37.80 +
    // 1122.52 would give 1160.
    writer.TextOut(100, 100, font, 0, TRgAlignment::taLeftJustify, QStringLiteral("Run%1").arg(run));
    writer.EndPage();
    writer.Finish();
  }
  // After two finished reports the number already stands at the one a next report would have.
  EXPECT_EQ(writer.ReportNumber(), 3);
  EXPECT_FALSE(writer.MemoryOutput().contains("</body>"));
  writer.EndConcat();
  const QByteArray html = writer.MemoryOutput();
  EXPECT_EQ(html.count("<body"), 1);
  EXPECT_EQ(html.count("</body>"), 1);
  EXPECT_TRUE(html.endsWith("Run2\r\n</DIV>\r\n</body>\r\n</html>\r\n"));
  // The second report's first page is the document's second: 38 + 1122.52.
  EXPECT_TRUE(html.contains("top:1161px;")) << html.toStdString();
}

// Shapes have to be built from what plain HTML offers: horizontal rules for level lines and
// coloured boxes for areas and upright lines. A circle has no such counterpart and is left out.
TEST(TRgGHTMLDocumentFilter, GraphicsBecomeRulesAndBoxes) {
  TRgGHTMLDocumentFilter writer;
  writer.Start(2100, 2970, nullptr);
  writer.NewPage();
  const Pen pen{MakeRGB(0, 0, 255), 2, PenStyle::Solid};
  // The rule takes its length from the rectangle, 110 - 10 = 100, and its thickness and colour
  // from the pen.
  writer.AcceptGraphic(10, 20, TRgGraphic::Shape(TRgGraphicKind::rgkHorLine, Rect{10, 20, 110, 30}, pen, Brush{}));
  writer.AcceptGraphic(10, 20,
                       TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, Rect{10, 20, 110, 70}, pen,
                                         Brush{MakeRGB(0, 255, 0), BrushStyle::Solid}));
  writer.AcceptGraphic(
      10, 20, TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, Rect{10, 20, 110, 70}, pen, Brush{0, BrushStyle::Clear}));
  writer.AcceptGraphic(10, 20, TRgGraphic::Shape(TRgGraphicKind::rgkCircle, Rect{10, 20, 110, 70}, pen, Brush{}));
  writer.Finish();
  const QString html = QString::fromLatin1(writer.MemoryOutput());
  // Without a printer the offsets are CSS pixels already.
  EXPECT_TRUE(
      html.contains(QStringLiteral("<DIV style=\"position:absolute;left:10px;top:12px;height:2px;\"><hr "
                                   "width=\"100\" size=\"2\" color=\"#0000ff\"></div>")))
      << html.toStdString();
  // The rectangle is left, top, right, bottom, so the filled box is 110 - 10 = 100 wide and 70 -
  // 20 = 50 high.
  EXPECT_TRUE(html.contains(QStringLiteral("left:10px;top:20px;height:50px;width:100px; background-color: #00ff00")));
  EXPECT_EQ(html.count(QStringLiteral("background-color: #0000ff")), 2) << "the outline's sides";
  // One rule is the line itself, the other two are the top and bottom of a single outline whose
  // sides were counted above. A further outline, for the filled rectangle or the circle, would
  // raise both counts.
  EXPECT_EQ(html.count(QStringLiteral("<hr")), 3);
  EXPECT_FALSE(html.contains(QStringLiteral("ellipse")));
}

// Two failures at different moments: the document's own folder is missing, so Start throws, or the
// picture folder cannot be made, so the document is already begun when AcceptGraphic throws. Each
// error must name the file concerned.
TEST(TRgGHTMLDocumentFilter, AFolderThatCannotBeWrittenLeavesNoDocument) {
  const auto folder = vandrel::test::MakeTempFolder("html3");
  const QString file = QString::fromStdString((folder / "none" / "out.htm").string());
  TRgGHTMLDocumentFilter writer(file);
  try {
    writer.Start(2100, 2970, nullptr);
    FAIL() << "no error";
  } catch (const ERgReportError& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(file), -1) << e.what();
  }
  // A picture folder that cannot be made: the error names the picture and
  // the document is not left looking complete.
  const QString good = QString::fromStdString((folder / "out.htm").string());
  // An ordinary file takes the name that the picture folder needs, so creating the folder fails
  // whatever rights the test runs with.
  vandrel::test::WriteFileText(folder / "blocked", "a file where the folder would go");
  TRgGHTMLDocumentFilter second(good);
  HTMLSettings().PictureDir = QStringLiteral("blocked");
  second.Start(2100, 2970, nullptr);
  second.NewPage();
  try {
    second.AcceptGraphic(0, 0, PictureGraphic(QStringLiteral("Logo"), qRgb(1, 2, 3)));
    FAIL() << "no error";
  } catch (const ERgReportError& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("Logo.jpg")), -1) << e.what();
  }
  // The document was opened by Start and is unfinished at this point; Discard has to remove it
  // from the disk.
  second.Discard();
  EXPECT_FALSE(QFileInfo::exists(good));
}

// --- the HTML label in report runs ----------------------------------------------

class HtmlLabelRun : public ::testing::Test {
 protected:
  // The report must be declared before the band: members are initialised in the order of their
  // declaration, and the band's initialiser already uses the report.
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 300);
  // Every label starts at the same place in the title band, so a test that prints several moves
  // the later ones down itself. The caption is set after the name because a new name can change
  // the caption.
  TRgHTMLLabel* Label(const QString& name, const QString& caption, TLinkDef type, const QString& link) {
    auto* label = r.Place<TRgHTMLLabel>(title, 100, 50, 600, 60);
    label->SetName(name);
    label->SetCaption(caption);
    label->LinkType = type;
    label->LinkText = link;
    return label;
  }
};

// The three link types side by side: a jump to an address becomes a link with an escaped target, a
// name becomes an empty anchor without its caption, and a jump to a name becomes a link to #top.
// The same report then goes to a PDF, where neither caption nor marker may show up as text.
TEST_F(HtmlLabelRun, MarkerBecomesCaptionAndLink) {
  Label(QStringLiteral("Jump"), QStringLiteral("Home & away"), ldHTTPJump, QStringLiteral("http://x/?a=1&b=\"2\""));
  auto* named = Label(QStringLiteral("Place"), QStringLiteral("Hidden"), ldNameLabel, QStringLiteral("top"));
  named->Size.SetTop(150);
  auto* inner = Label(QStringLiteral("Inner"), QStringLiteral("Go up"), ldNameJump, QStringLiteral("top"));
  inner->Size.SetTop(220);
  const auto folder = vandrel::test::MakeTempFolder("htmllabel");
  const QString file = QString::fromStdString((folder / "labels.htm").string());
  TRgGHTMLDocumentFilter writer(file);
  ASSERT_TRUE(r.report.ExportToFilter(writer));
  ExpectWellFormed(file);
  const QString html = ReadText(file);
  EXPECT_TRUE(
      html.contains(QStringLiteral("<a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">Home&nbsp;&amp;&nbsp;away</a>")))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"top\"></a>")));
  EXPECT_FALSE(html.contains(QStringLiteral("Hidden")));
  EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#top\">Go&nbsp;up</a>")));
  EXPECT_FALSE(html.contains(QStringLiteral("%!")));

  // A PDF export receives nothing of it.
  TRgPDFDocumentFilter pdf;
  ASSERT_TRUE(r.report.ExportToFilter(pdf));
  for (const QByteArray& line : pdf.TextLines(1))
    EXPECT_FALSE(line.contains("Home") || line.contains("%!")) << line.toStdString();
}

// The same label behaves differently in the two views: its formatted lines wrap to its width in
// the design view, but printing puts the whole caption on one line.
TEST_F(HtmlLabelRun, OnPaperOneUnwrappedLine) {
  auto* label = Label(QStringLiteral("Wide"), QStringLiteral("one two three four five"), ldHTTPJump, QString());
  label->AutoSize = false;
  label->Size.SetWidth(150);
  // Setting the caption again, though unchanged, formats the lines for the new width; the check
  // below depends on it.
  label->SetCaption(label->Caption());
  EXPECT_GT(label->FormattedLines.size(), 1) << "the design view wraps";
  r.RunReport();
  const auto texts = reports::test::PageTexts(r.printer.pages.at(0));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "one two three four five");
  EXPECT_EQ(texts[0].x, r.printer.XPos(200));
}

TEST_F(HtmlLabelRun, NameCaptionWrapAndAutoSize) {
  TRgHTMLLabel label;
  // The caption follows the name as long as the two are equal. Once another caption is set,
  // renaming leaves it alone.
  label.SetName(QStringLiteral("HTMLLabel1"));
  EXPECT_EQ(label.Caption(), QStringLiteral("HTMLLabel1"));
  label.SetName(QStringLiteral("Renamed"));
  EXPECT_EQ(label.Caption(), QStringLiteral("Renamed"));
  label.SetCaption(QStringLiteral("Typed"));
  label.SetName(QStringLiteral("Again"));
  EXPECT_EQ(label.Caption(), QStringLiteral("Typed"));

  // The design view: "one two three" in a width for two words.
  auto* wrap = r.Place<TRgHTMLLabel>(title, 100, 0, 100, 60);
  wrap->AutoSize = false;
  // The width is measured with the trailing blank, because a wrapped line keeps it. Two spare
  // pixels let "one two " fit, while "three" still has to go to the next line.
  const int twoWords = wrap->LineWidth(QStringLiteral("one two "));
  wrap->SetPixelWidth(twoWords + 2);
  wrap->SetCaption(QStringLiteral("one two three"));
  EXPECT_EQ(wrap->FormattedLines, (QStringList{"one two ", "three"}));
  EmfRecorder canvas(wrap->PixelWidth(), wrap->PixelHeight());
  wrap->Paint(canvas);
  const auto drawn = reports::test::PageTexts(canvas.Finish());
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, "one two ");
  EXPECT_EQ(drawn[1].text, "three");
  EXPECT_GT(drawn[1].y, drawn[0].y);
  // AutoSize: one line, as wide as the text.
  auto* sized = r.Place<TRgHTMLLabel>(title, 100, 100, 10, 60);
  // The label was placed 10 wide with AutoSize left as it comes; setting the caption must widen it
  // to the text.
  sized->SetCaption(QStringLiteral("one two three"));
  EXPECT_EQ(sized->FormattedLines, QStringList{"one two three"});
  EXPECT_EQ(sized->PixelWidth(), sized->LineWidth(QStringLiteral("one two three")));

  // Printing formats the caption again, which keeps the label at least a
  // line high: its one line always has room, AutoStretch or not.
  auto* tight = r.Place<TRgHTMLLabel>(title, 100, 250, 600, 5);
  tight->SetCaption(QStringLiteral("Stretch"));
  // The height has to be reduced after the caption is set, since formatting the caption would
  // raise it to a line's height again.
  tight->Size.SetHeight(5);
  // The two labels from above share the band and would print as well, so they are switched off to
  // leave one text on the page.
  wrap->Enabled = sized->Enabled = false;
  r.RunReport();
  EXPECT_EQ(reports::test::TextsOnly(reports::test::PageTexts(r.printer.pages.at(0))),
            std::vector<std::string>{"Stretch"});
}

// The title is the report's title as plain text: its blanks are blanks, and
// only the characters markup needs are escaped.
TEST(TRgGHTMLDocumentFilter, TheTitleIsTheReportsTitleAsPlainText) {
  // The second title has the characters that differ between title and body: a quote stays a quote
  // and two blanks stay two blanks, where a positioned text would have &nbsp; for each.
  const struct {
    const char* title;
    const char* written;
  } cases[] = {
      {"Vandrel Control - Agenda", "<title>Vandrel Control - Agenda</title>"},
      {"Votes <final> & \"quoted\" 'once'  twice", "<title>Votes &lt;final&gt; &amp; \"quoted\" 'once'  twice</title>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ControlReport r;
    r.report.ReportTitle = QString::fromUtf8(c.title);
    r.Place<TRgLabel>(r.Band(rbTitle, 200), 100, 50, 1500, 60)->SetCaption(QStringLiteral("text"));
    const auto folder = vandrel::test::MakeTempFolder("htmltitle");
    const QString file = QString::fromStdString((folder / "title.htm").string());
    TRgGHTMLDocumentFilter writer(file);
    ASSERT_TRUE(r.report.ExportToFilter(writer));
    EXPECT_TRUE(ReadText(file).contains(QString::fromUtf8(c.written))) << ReadText(file).left(200).toStdString();
  }
}

// Instead of comparing markup, the page is read back the way a browser would: tags removed and
// references resolved. What remains has to contain the title and each name, including the awkward
// ones.
TEST(TRgGHTMLDocumentFilter, NamesTitleAndUnderlineAsABrowserReadsThem) {
  ControlReport r;
  r.report.ReportTitle = QStringLiteral("Delegates of Łódź & Zoë");
  TRgBand* band = r.Band(rbTitle, 1200);
  const QStringList names = reports::test::WorldNames() + reports::test::BadNames();
  // The labels are 60 high and start every 80 from 50 on, so they do not overlap. The band's 1200
  // has room for 14: the last would start at 50 + 80 x 13 = 1090 and end at 1150.
  for (int i = 0; i < names.size(); ++i) {
    auto* label = r.Place<TRgLabel>(band, 100, 50 + 80 * i, 1500, 60);
    label->SetCaption(names[i]);
    TRgExportFont font = label->GetFont();
    if (i == 0) font.Style = fsUnderline;
    // Both decorations have to end up in one text-decoration property, because a second
    // declaration would replace the first in CSS.
    if (i == 1) font.Style = fsUnderline | fsStrikeOut;
    label->SetFont(font);
  }
  const auto folder = vandrel::test::MakeTempFolder("htmlnames");
  const QString file = QString::fromStdString((folder / "names.htm").string());
  TRgGHTMLDocumentFilter writer(file);
  ASSERT_TRUE(r.report.ExportToFilter(writer));
  ExpectWellFormed(file);
  const QString html = ReadText(file);
  EXPECT_TRUE(html.contains(QStringLiteral("text-decoration:underline;")));
  EXPECT_TRUE(html.contains(QStringLiteral("text-decoration:underline line-through;")));
  // What a browser shows: the title and every name (control characters aside).
  const auto read = vandrel::test::RunCommand(
      "/usr/bin/python3 -c \"import html, re, sys; s = open(sys.argv[1], encoding='ascii').read(); "
      "print(html.unescape(re.search('<title>(.*?)</title>', s).group(1)).replace('\\xa0', ' ')); "
      "print(html.unescape(re.sub('<[^>]*>', '', s.split('<body', 1)[1].split('>', 1)[1])).replace('\\xa0', ' '))\" '" +
      file.toStdString() + "'");
  // Python opens the page as ASCII, so a single raw byte beyond it ends the script with an error.
  // The exit code therefore also proves that all other characters were written as references.
  ASSERT_EQ(read.exitCode, 0) << read.output;
  // Runs of blanks and line ends shrink to one blank, including the line end between the two
  // printed parts. That is why the title is expected with one blank after it, and why each name is
  // shrunk the same way before the search.
  const QString shown = QString::fromStdString(read.output).simplified();
  EXPECT_TRUE(shown.startsWith(r.report.ReportTitle + QLatin1Char(' '))) << read.output;
  for (const QString& name : names) {
    // A tab shows as a blank; other control characters are left out.
    QString visible;
    for (QChar c : name)
      if (c == QLatin1Char('\t') || c.unicode() >= 0x20) visible += c;
    EXPECT_TRUE(shown.contains(visible.simplified())) << name.toStdString();
  }
}

}  // namespace
