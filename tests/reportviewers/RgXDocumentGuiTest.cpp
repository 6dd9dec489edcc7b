// The page-document component: a report run into memory and drawn where the
// report's own page has its texts, loading and its failures, the layers, the
// areas and their hit tests, search, thumbnails, events, and documents that
// are cut or hand-edited.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "platform/canvas/EmfPlayer.h"
#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/RgXDocument.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reportviewers/PageDocFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using namespace vandrel::reportviewers::pagedoc;
using vandrel::reports::test::ControlReport;

namespace {

// Half grey is the limit, so the pale rim that smoothing leaves around letters doesn't count as
// text.
bool Dark(QRgb p) { return qGray(p) < 128; }

// The box of the dark pixels inside the area; an empty rect when none.
QRect DarkBox(const QImage& image, const QRect& area) {
  // Starts as a null rectangle, and uniting that with a pixel gives just the pixel, so no special
  // case is needed for the first hit. The area must lie inside the image, as pixel() has no valid
  // result outside it.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Dark(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// The alpha byte is masked out on both sides, so images with and without an alpha channel compare
// alike. The area must lie inside the image here too.
int CountColour(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// The same report is run twice: once to the fixture's printer, whose metafile is played into
// "own", and once into memory, which the document draws. Both images are 794 by 1123 pixels, so
// positions can be compared directly.
TEST(TRgXDocument, AReportRunIntoMemoryDrawsWhereItsOwnPageHasItsTexts) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 800);
  auto* left = r.Place<TRgLabel>(title, 150, 100, 600, 60);
  left->Name = QStringLiteral("LeftLabel");
  left->SetCaption(QStringLiteral("Agenda & items"));
  auto* right = r.Place<TRgLabel>(title, 1200, 500, 600, 60);
  right->Name = QStringLiteral("RightLabel");
  right->SetCaption(QStringLiteral("Total votes"));
  auto* aligned = r.Place<TRgLabel>(title, 1200, 300, 600, 60);
  aligned->SetCaption(QStringLiteral("to the right"));
  // The label is 600 wide from 1200, which with the 10 mm margin is 130 to 190 mm or about 491 to
  // 718 pixels. The third area below covers that span, so a text aligned to the wrong side would
  // show up as a shifted box.
  aligned->SetAlignment(TRgAlignment::taRightJustify);
  auto* centred = r.Place<TRgLabel>(title, 150, 300, 600, 60);
  centred->SetCaption(QStringLiteral("in the middle"));
  centred->SetAlignment(TRgAlignment::taCenter);
  r.RunReport();
  ASSERT_EQ(r.printer.pages.size(), 1u);
  QImage own(794, 1123, QImage::Format_RGB32);
  own.fill(Qt::white);
  {
    QPainter painter(&own);
    PlayEmf(r.printer.pages[0], painter, QRectF(0, 0, 794, 1123));
  }

  TRgXDocument doc;
  // RunReport returns the document as bytes and LoadFromBytes reads them back, so writer and
  // reader are tested together.
  doc.LoadFromBytes(doc.RunReport(r.report));
  ASSERT_TRUE(doc.DocumentLoaded());
  EXPECT_EQ(doc.Pagecount(), 1);
  EXPECT_DOUBLE_EQ(doc.Pagewidth(), 210);
  doc.RenderPage(1);
  const QImage& drawn = doc.LastPageImage();
  ASSERT_EQ(drawn.size(), QSize(794, 1123));
  // The labels at 25 mm and 20 mm, and at 130 mm and 60 mm (margins included).
  for (const QRect area :
       {QRect(60, 50, 300, 60), QRect(460, 200, 300, 60), QRect(460, 125, 320, 50), QRect(60, 125, 300, 50)}) {
    // The boxes around the dark pixels are compared, not the pixels themselves: a metafile and a
    // direct drawing smooth the letters differently. Two pixels of tolerance cover that, and three
    // on the right, where differences in letter widths add up.
    const QRect expected = DarkBox(own, area);
    const QRect got = DarkBox(drawn, area);
    // An area without text would make the comparisons below meaningless, so it stops the test.
    ASSERT_FALSE(expected.isEmpty()) << DarkBox(own, own.rect()).top();
    EXPECT_NEAR(got.left(), expected.left(), 2);
    EXPECT_NEAR(got.top(), expected.top(), 2);
    EXPECT_NEAR(got.right(), expected.right(), 3);
    EXPECT_NEAR(got.bottom(), expected.bottom(), 2);
  }
  // The text controls' areas, with their names and decoded texts.
  QString name, text;
  int record = -1;
  // The first area belongs to the label placed first. The point 2 pixels inside its corner avoids
  // the border, which counts as outside.
  const TPageItem& area = doc.ControlAreas().front();
  EXPECT_TRUE(doc.GetControlFromPosition(area.Left + 2, area.Top + 2, name, record, text));
  EXPECT_EQ(name, QStringLiteral("LeftLabel"));
  EXPECT_EQ(text, QStringLiteral("Agenda & items"));
}

// Shapes, pictures and bands of a real run: drawn where the report's own
// page has them, with the band's area under the report's band.
TEST(TRgXDocument, ShapesPicturesAndBandsOfAReportRun) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 600);
  title->Name = QStringLiteral("TitleBand");
  auto* box = r.Place<TRgShape>(title, 100, 100, 500, 200);
  box->Name = QStringLiteral("Box");
  // These colours carry red in the low byte, so 0x0000FF is red, and 0xFF0000 for the bitmap below
  // is blue. The search further down uses qRgb, where the order is the other way round.
  box->Brush = Brush{0x0000FF, BrushStyle::Solid};
  auto* picture = r.Place<TRgImage>(title, 1000, 100, 400, 300);
  picture->Name = QStringLiteral("Photo");
  // The 20 by 15 bitmap is stretched to 400 by 300 tenths of a millimetre, about 151 by 113
  // pixels, which makes an unscaled picture easy to tell apart.
  picture->Stretch = true;
  picture->SetPicture(Picture(Bitmap(20, 15, 0xFF0000)));
  r.RunReport();
  QImage own(794, 1123, QImage::Format_RGB32);
  own.fill(Qt::white);
  {
    QPainter painter(&own);
    PlayEmf(r.printer.pages.at(0), painter, QRectF(0, 0, 794, 1123));
  }
  TRgXDocument doc;
  const QByteArray bytes = doc.RunReport(r.report);
  // The bytes themselves are checked before loading: the control names must be in them, and the
  // picture must be stored LZW-packed.
  EXPECT_TRUE(bytes.contains("CID=\"Box\""));
  EXPECT_TRUE(bytes.contains("Cmp=\"lzw\" CID=\"Photo\""));
  doc.LoadFromBytes(bytes);
  // Setting the current page also draws it, so LastPageImage can be read without a call to
  // RenderPage.
  doc.SetCurrentPage(1);
  const QImage& drawn = doc.LastPageImage();
  // Finds the box around the pixels of exactly one colour over the whole page. Red stands for the
  // shape and blue for the picture.
  const auto colourBox = [](const QImage& image, QRgb colour) {
    QRect found;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) found = found.united(QRect(x, y, 1, 1));
    return found;
  };
  for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
    const QRect expected = colourBox(own, colour);
    const QRect got = colourBox(drawn, colour);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_NEAR(got.left(), expected.left(), 2) << colour;
    EXPECT_NEAR(got.top(), expected.top(), 2) << colour;
    EXPECT_NEAR(got.right(), expected.right(), 2) << colour;
    EXPECT_NEAR(got.bottom(), expected.bottom(), 2) << colour;
  }
  // The title band: 10 mm from the top, 60 mm high.
  QString name, text;
  int record = -1;
  // 10 mm is about 38 pixels and 70 mm about 265, so y = 100 lies in the band, 30 above it and 270
  // below it.
  EXPECT_TRUE(doc.GetBandFromPosition(300, 100, name, record, text));
  EXPECT_EQ(name, QStringLiteral("TitleBand"));
  EXPECT_FALSE(doc.GetBandFromPosition(300, 30, name, record, text));
  EXPECT_FALSE(doc.GetBandFromPosition(300, 270, name, record, text));
  // The picture starts at 110 mm by 20 mm, about 416 by 76 pixels, so this point is just below its
  // upper edge. The band covers it as well, but controls and bands are looked up separately.
  EXPECT_TRUE(doc.GetControlFromPosition(500, 80, name, record, text));
  EXPECT_EQ(name, QStringLiteral("Photo"));
}

TEST(TRgXDocument, FailedLoadsLeaveItUnloaded) {
  const QString fine =
      QStringLiteral("<Header Pagewidth=\"210.00\" Pageheight=\"297.00\" PaperName=\"A4\" Units=\"mm\">");
  // A page needs a header with a usable width and height; the cases take these away one at a time,
  // then give a height beyond reason and bytes that are no document. The last one states its
  // length because it begins with a zero byte, which would otherwise end the string.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"no header", QByteArray("<QXDocument>\r\n<Page Number=\"1\">\r\n</Page>\r\n</QXDocument>\r\n")},
      {"no width", Document({{}}, QStringLiteral("<Header Pageheight=\"297.00\">"))},
      {"width not a number", Document({{}}, QStringLiteral("<Header Pagewidth=\"wide\" Pageheight=\"297.00\">"))},
      {"no height", Document({{}}, QStringLiteral("<Header Pagewidth=\"210.00\">"))},
      {"a page kilometres long", Document({{}}, QStringLiteral("<Header Pagewidth=\"210\" Pageheight=\"1e9\">"))},
      {"empty", QByteArray()},
      {"not a document", QByteArray("\x00\x01\x02 binary", 10)},
  };
  for (const auto& c : cases) {
    TRgXDocument doc;
    // A good document is loaded first, so the checks prove that a failed load throws the old one
    // away and doesn't just fail to add a new one.
    doc.LoadFromBytes(Document({{TextItem(10, 10, QStringLiteral("before"))}}, fine));
    ASSERT_TRUE(doc.DocumentLoaded());
    doc.LoadFromBytes(c.bytes);
    EXPECT_FALSE(doc.DocumentLoaded()) << c.what;
    EXPECT_EQ(doc.Pagecount(), 0) << c.what;
    doc.RenderPage(1);  // nothing to draw, and no crash
  }
  TRgXDocument doc;
  doc.LoadFromFile(QStringLiteral("/nonexistent/file.rgx"));
  EXPECT_FALSE(doc.DocumentLoaded());
  // The name of a file that could not be read is not kept.
  EXPECT_TRUE(doc.LoadedFileName().isEmpty());
}

TEST(TRgXDocument, OrientationPaperAndASecondLoad) {
  TRgXDocument doc;
  // The header has no paper name, which is reported as "Unknown" and doesn't stop the load.
  doc.LoadFromBytes(
      Document({{}, {}}, QStringLiteral("<Header Pagewidth=\"297\" Pageheight=\"210\">"), QStringLiteral("Landscape")));
  EXPECT_TRUE(doc.Landscape());
  EXPECT_EQ(doc.PaperName(), QStringLiteral("Unknown"));
  EXPECT_EQ(doc.Pagecount(), 2);
  // The second load must replace what the first one left behind: orientation, paper, page count
  // and the last page to print. The orientation is written in capitals here.
  doc.LoadFromBytes(Document({{TextItem(1, 1, QStringLiteral("only"))}},
                             QStringLiteral("<Header Pagewidth=\"210\" "
                                            "Pageheight=\"297\" PaperName=\"A4\">"),
                             QStringLiteral("PORTRAIT")));
  EXPECT_FALSE(doc.Landscape());
  EXPECT_EQ(doc.PaperName(), QStringLiteral("A4"));
  EXPECT_EQ(doc.Pagecount(), 1);
  EXPECT_EQ(doc.PrintToPage, 1);
  doc.ZoomToWidth(600);
  // 600 pixels over a page 793.7 pixels wide gives 75.6 per cent. The width is used in full; the
  // 25 pixels kept free in the viewer are not taken off here.
  EXPECT_NEAR(doc.ZoomFactor(), 75.6, 0.05);
}

TEST(TRgXDocument, LayersDrawTwoThenOneThenZero) {
  // Written in the opposite order: the text first, the filled box last.
  TRgXDocument doc;
  // Drawn in document order, the filled box would come last and hide both the line and the text.
  // The colour counts below can hold only if the layers decide the order.
  doc.LoadFromBytes(
      Document({{TextItem(20, 20, QStringLiteral("XXXXXXXX"), QString(), 0, 20),
                 GraphicItem(10, 10, 60, 40, 2, false, QStringLiteral("#0000FF"), QStringLiteral("#000000"), 1),
                 GraphicItem(10, 10, 80, 40, 0, true, QStringLiteral("#000000"), QStringLiteral("#FF0000"))}}));
  doc.RenderPage(1);
  const QImage& page = doc.LastPageImage();
  // Pixels per millimetre at 100 per cent, about 3.78.
  const double m = 96 / 25.4;
  // The 80 by 40 mm box begins at 37.8 pixels. The area is drawn in by about 2 pixels on each
  // side, from 39 to 336 across, so rounding at the edges can't spoil the counts.
  const QRect box(static_cast<int>(10 * m) + 2, static_cast<int>(10 * m) + 2, static_cast<int>(80 * m) - 4,
                  static_cast<int>(40 * m) - 4);
  EXPECT_GT(CountColour(page, box, qRgb(255, 0, 0)), 5000);                           // the box
  // The line runs along the box's upper edge at 37.8 pixels, so a strip of four rows from 37 is
  // enough to catch it.
  EXPECT_GT(CountColour(page, QRect(box.left(), 37, 200, 4), qRgb(0, 0, 255)), 100);  // the line over it
  EXPECT_GT(CountColour(page, QRect(76, 76, 150, 30), qRgb(0, 0, 0)), 50);            // the text on top
  // A filled box has no outline: its edge pixels are red, not black.
  EXPECT_EQ(page.pixel(static_cast<int>(std::lround(10 * m)) + 1, 100) & 0xFFFFFF, 0xFF0000u);
}

TEST(TRgXDocument, HitTestsAreStrictAtTheBorders) {
  TRgXDocument doc;
  doc.LoadFromBytes(
      Document({{TextItem(10, 10, QStringLiteral("Click me"), QStringLiteral("Label1"), 7),
                 QStringLiteral(
                     "<Item Type=\"Band\" X=\"100.00\" Y=\"500.00\" Width=\"300\" Height=\"40\" LY=\"1\" XS=\" 1.000\" "
                     "YS=\" 1.000\" Cmp=\"none\" CID=\"Detail\" DBR=\"5\"></Item>")}}));
  doc.RenderPage(1);
  // The text makes a control area and the band a band area: the two lists are kept apart.
  ASSERT_EQ(doc.ControlAreas().size(), 1u);
  ASSERT_EQ(doc.BandAreas().size(), 1u);
  const TPageItem a = doc.ControlAreas()[0];
  // 10 mm is 37.8 pixels, rounded to 38.
  EXPECT_EQ(a.Left, 38);
  QString name, text;
  int record = 0;
  // A point on the left, upper or right border is outside, and one pixel further in is inside. So
  // controls that touch don't both claim the pixel they share.
  EXPECT_FALSE(doc.GetControlFromPosition(a.Left, a.Top + 1, name, record, text));
  EXPECT_FALSE(doc.GetControlFromPosition(a.Left + 1, a.Top, name, record, text));
  EXPECT_FALSE(doc.GetControlFromPosition(a.Left + a.AreaWidth, a.Top + 1, name, record, text));
  EXPECT_TRUE(doc.GetControlFromPosition(a.Left + 1, a.Top + 1, name, record, text));
  EXPECT_EQ(name, QStringLiteral("Label1"));
  EXPECT_EQ(record, 7);
  EXPECT_EQ(text, QStringLiteral("Click me"));
  // A band's Top is its lower edge: 50 mm down, 40 pixels high.
  const TPageItem b = doc.BandAreas()[0];
  // The band's Y of 500 is in tenths of a millimetre, so 50 mm or 188.98 pixels, rounded to 189.
  // With a height of 40 its inside runs from 150 to 188: 188 is a hit, while 189 and 149 are not.
  EXPECT_EQ(b.Top, 189);
  EXPECT_TRUE(doc.GetBandFromPosition(b.Left + 1, b.Top - 1, name, record, text));
  EXPECT_EQ(name, QStringLiteral("Detail"));
  // A band has no text of its own, so the lookup returns this fixed word.
  EXPECT_EQ(text, QStringLiteral("band"));
  EXPECT_EQ(record, 5);
  EXPECT_FALSE(doc.GetBandFromPosition(b.Left + 1, b.Top, name, record, text));
  EXPECT_FALSE(doc.GetBandFromPosition(b.Left + 1, b.Top - b.AreaHeight, name, record, text));
  // Names of hints are compared without regard to case, and the first hint added for a name wins.
  // An unknown name gives an empty hint.
  doc.AddHint(QStringLiteral("label1"), QStringLiteral("first"));
  doc.AddHint(QStringLiteral("LABEL1"), QStringLiteral("second"));
  EXPECT_EQ(doc.GetHint(QStringLiteral("Label1")), QStringLiteral("first"));
  EXPECT_EQ(doc.GetHint(QStringLiteral("other")), QString());
}

TEST(TRgXDocument, SearchFindsAndFramesTexts) {
  TRgXDocument doc;
  doc.LoadFromBytes(
      Document({{TextItem(10, 10, QStringLiteral("Grand Total")), TextItem(10, 30, QStringLiteral("none"))},
                {TextItem(10, 10, QStringLiteral("TOTAL &amp; more"))}}));
  // The zoom is changed before the index is built, to show that it has no effect on the stored
  // places.
  doc.SetZoomFactor(50);
  doc.MakeTextIndex();
  ASSERT_EQ(doc.TextIndex().size(), 3u);
  // Places on the page at 100 per cent, whatever the zoom.
  EXPECT_EQ(doc.TextIndex()[1].Top, 113);
  // Building the index must leave the caller's zoom as it was.
  EXPECT_DOUBLE_EQ(doc.ZoomFactor(), 50);
  doc.SetZoomFactor(100);
  EXPECT_EQ(doc.TextIndex()[2].RecordNo, 1);
  // The stored text has its entity decoded, which is what lets the search for "& m" below succeed.
  EXPECT_EQ(doc.TextIndex()[2].ItemText, QStringLiteral("TOTAL & more"));
  std::vector<std::pair<QString, int>> found;
  // The list is emptied before each further search in this test, so that its size counts the hits
  // of one search alone.
  doc.FindText(QStringLiteral("total"), false, found);
  ASSERT_EQ(found.size(), 2u);
  // The number beside a match is its page, counted from 1.
  EXPECT_EQ(found[1].second, 2);
  found.clear();
  // With match case "TOTAL & more" drops out and "Grand Total" remains.
  doc.FindText(QStringLiteral("Total"), true, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first, QStringLiteral("Grand Total"));
  found.clear();
  // An empty query finds nothing, not every text.
  doc.FindText(QString(), false, found);
  EXPECT_TRUE(found.empty());
  // "& m" matches the decoded text, not the stored entity.
  found.clear();
  doc.FindText(QStringLiteral("& m"), false, found);
  EXPECT_EQ(found.size(), 1u);

  doc.RenderPage(1);
  // Covers the first text, which begins at 10 mm or 37.8 pixels both ways, with room for a frame
  // around it.
  const QRect around(30, 30, 200, 30);
  EXPECT_EQ(CountColour(doc.LastPageImage(), around, qRgb(255, 0, 0)), 0);
  // Setting the text is followed by a fresh drawing, because the red frames are part of the page
  // image.
  doc.SetSearchText(QStringLiteral("total"));
  doc.RenderPage(1);
  EXPECT_GT(CountColour(doc.LastPageImage(), around, qRgb(255, 0, 0)), 40);
  // The second text does not match and gets no frame.
  EXPECT_EQ(CountColour(doc.LastPageImage(), QRect(30, 105, 200, 30), qRgb(255, 0, 0)), 0);
}

TEST(TRgXDocument, ThumbnailsScaleThePage) {
  TRgXDocument doc;
  doc.LoadFromBytes(Document({{GraphicItem(0, 0, 210, 297, 0, true)}, {}}));
  // The thumbnail takes 80 of the cell's 100 pixels in width, and the height follows from the
  // page's shape: 80 * 297 / 210 is 113.
  const QImage thumb = doc.RenderThumbnail(1, Rect{0, 0, 100, 140});
  ASSERT_FALSE(thumb.isNull());
  EXPECT_EQ(thumb.width(), 80);
  EXPECT_EQ(thumb.height(), 113);
  EXPECT_EQ(thumb.pixel(40, 60) & 0xFFFFFF, 0xFF0000u);
  // Drawing a thumbnail must not disturb the zoom of the main page.
  EXPECT_DOUBLE_EQ(doc.ZoomFactor(), 100);
  // The document has two pages; a number outside it gives a null image, so a caller has to check
  // for that.
  EXPECT_TRUE(doc.RenderThumbnail(3, Rect{0, 0, 100, 140}).isNull());
  EXPECT_TRUE(doc.RenderThumbnail(-1, Rect{0, 0, 100, 140}).isNull());
  // Without pictures in thumbnails a silver box stands in.
  doc.LoadFromBytes(Document({{ImageItem(0, 0, Solid(200, 200, Qt::blue), QStringLiteral("None"))}}));
  doc.ShowImagesInThumbs = false;
  // A cell this large keeps the 200 by 200 picture big enough for the point (20, 20) to lie well
  // inside it.
  const QImage placeholder = doc.RenderThumbnail(1, Rect{0, 0, 1000, 1400});
  EXPECT_EQ(placeholder.pixel(20, 20) & 0xFFFFFF, 0xC0C0C0u);
  // The flag is read at drawing time: the same loaded document shows the picture again without a
  // new load.
  doc.ShowImagesInThumbs = true;
  EXPECT_EQ(doc.RenderThumbnail(1, Rect{0, 0, 1000, 1400}).pixel(20, 20) & 0xFFFFFF, 0x0000FFu);
}

TEST(TRgXDocument, TheEightEventKindsReachTheReport) {
  // Declared before the document, which holds a pointer to it, and so destroyed after it.
  TReport report;
  std::vector<std::tuple<TPrevEventType, QString, QString, int>> seen;
  QObject* sender = nullptr;
  report.OnPrevXEvent = [&](QObject* s, TPrevEventType kind, const QString& name, const QString& text, int record) {
    sender = s;
    seen.emplace_back(kind, name, text, record);
  };
  TRgXDocument doc;
  // Fired before a report is set, the event is dropped without harm and must not turn up later in
  // the list.
  doc.FireEvent(TPrevEventType::etPrintButton, QString(), QString(), 0);
  EXPECT_TRUE(seen.empty());  // no report viewed: nothing
  doc.SetViewedReport(&report);
  // Runs through the values 0 to 7 and gives each its own name and record, so a kind that was
  // swapped or lost would show.
  for (int kind = 0; kind <= 7; ++kind)
    doc.FireEvent(static_cast<TPrevEventType>(kind), QStringLiteral("C%1").arg(kind), QStringLiteral("t"), kind * 10);
  ASSERT_EQ(seen.size(), 8u);
  // The sender passed to the report is the document itself, not a window or a control.
  EXPECT_EQ(sender, &doc);
  for (int kind = 0; kind <= 7; ++kind) {
    EXPECT_EQ(std::get<0>(seen[static_cast<std::size_t>(kind)]), static_cast<TPrevEventType>(kind));
    EXPECT_EQ(std::get<3>(seen[static_cast<std::size_t>(kind)]), kind * 10);
  }
}

TEST(TRgXDocument, PicturesByTheirForms) {
  const QImage blue = Solid(40, 30, Qt::blue);
  struct Case {
    QString cmp;
    bool drawn;
  };
  // Uncompressed and LZW pictures are drawn. Other forms are left out, and the page around them
  // stays white.
  for (const Case& c : {Case{QStringLiteral("None"), true}, Case{QStringLiteral("lzw"), true},
                        Case{QStringLiteral("rle"), false}, Case{QStringLiteral("jpeg"), false}}) {
    TRgXDocument doc;
    doc.LoadFromBytes(Document({{ImageItem(10, 10, blue, c.cmp)}}));
    doc.RenderPage(1);
    const QImage& page = doc.LastPageImage();
    // 10 mm cut to 37 pixels. The picture is 40 pixels wide, so x + 5 lies inside it and x + 45
    // beyond its right edge.
    const int x = static_cast<int>(10 * 96 / 25.4);
    EXPECT_EQ((page.pixel(x + 5, x + 5) & 0xFFFFFF) == 0x0000FFu, c.drawn) << c.cmp.toStdString();
    EXPECT_EQ(page.pixel(x + 45, x + 5) & 0xFFFFFF, 0xFFFFFFu) << c.cmp.toStdString();
    if (c.drawn) {
      ASSERT_EQ(doc.ControlAreas().size(), 1u);
      EXPECT_EQ(doc.ControlAreas()[0].AreaWidth, 40);
      // The record number comes from the item that the fixture writes.
      EXPECT_EQ(doc.ControlAreas()[0].RecordNo, 3);
    }
  }
  // At 200 per cent the picture doubles.
  TRgXDocument doc;
  doc.LoadFromBytes(Document({{ImageItem(0, 0, blue, QStringLiteral("lzw"))}}));
  doc.SetZoomFactor(200);
  doc.RenderPage(1);
  // The 40 by 30 picture becomes 80 by 60, so (78, 58) is its last corner and (82, 62) is already
  // paper.
  EXPECT_EQ(doc.LastPageImage().pixel(78, 58) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(doc.LastPageImage().pixel(82, 62) & 0xFFFFFF, 0xFFFFFFu);
}

// Cut or hand-edited documents: the bad item is left out, the rest draws.
TEST(TRgXDocument, BadItemsAreSkippedAndTheRestOfThePageDraws) {
  // Cutting from the end also takes the closing tag away, so it is put back below. The item stays
  // well formed and just its picture data is short.
  QString badImage = ImageItem(100, 10, Solid(40, 30, Qt::green), QStringLiteral("lzw"));
  badImage.chop(200);  // LZW data cut short
  badImage += QStringLiteral("</Item>");
  // A real bitmap of 4 by 4 pixels is the base, so that nothing but the size is wrong. Width and
  // height are stored low byte first at offsets 18 and 22, and a reader that believed them would
  // ask for a vast amount of memory.
  QByteArray huge = BmpBytes(Solid(4, 4, Qt::red));
  // A bitmap header claiming 100000 x 100000 pixels.
  huge[18] = '\xa0', huge[19] = '\x86', huge[20] = '\x01', huge[21] = 0;
  huge[22] = '\xa0', huge[23] = '\x86', huge[24] = '\x01', huge[25] = 0;
  const QString hugeImage = QStringLiteral(
                                "<Item Type=\"Image\" X=\"50\" Y=\"50\" Width=\"100000\" Height=\"100000\" LY=\"1\" "
                                "Cmp=\"None\" CID=\"Huge\">%1</Item>")
                                .arg(QString::fromLatin1(huge.toHex()));
  QString stray = ImageItem(10, 150, Solid(20, 20, Qt::blue), QStringLiteral("None"), QStringLiteral("Stray"));
  // Put five characters into the data, so they split a pair of hexadecimal digits; the reader has
  // to take up the pair again after them.
  stray.insert(stray.indexOf(u'>') + 5, QStringLiteral(" zz-- \t"));
  TRgXDocument doc;
  // The bad items stand before the good text, so one that stopped the drawing would keep "Still
  // here" off the page.
  doc.LoadFromBytes(Document({{
      QStringLiteral("<Item Type=\"Text\" LY=\"zero\" X=\"10\" Y=\"10\">Bad layer</Item>"),
      QStringLiteral("<Item Type=\"Graphic\" LY=\"1\" SP=\"rect\" X=\"0\" Y=\"0\" Width=\"210\" Height=\"297\" "
                     "BC=\"#00FF00\" FT=\"Fill\"></Item>"),
      QStringLiteral("<Item Type=\"Graphic\" LY=\"2\" SP=\"0\" X=\"nan\" Y=\"1e400\" Width=\"-5\" Height=\"\" "
                     "FT=\"Fill\"></Item>"),
      QStringLiteral("<Item Type=\"Text\" LY=\"0\" X=\"1e300\" Y=\"-1e300\" Height=\"99999\">far away</Item>"),
      QStringLiteral("<Item Type=\"Unknown\" LY=\"0\"></Item>"),
      badImage,
      hugeImage,
      stray,
      TextItem(10, 100, QStringLiteral("Still here"), QStringLiteral("Good")),
  }}));
  ASSERT_TRUE(doc.DocumentLoaded());
  doc.RenderPage(1);
  const QImage& page = doc.LastPageImage();
  ASSERT_EQ(page.size(), QSize(794, 1123));
  // The good text begins 100 mm down, at about 378 pixels, inside this strip.
  EXPECT_GT(CountColour(page, QRect(30, 370, 150, 30), qRgb(0, 0, 0)), 30);
  // Two of the bad items are green, the page-wide rectangle whose SP is not a number and the cut
  // picture, so a single green pixel would betray either of them.
  EXPECT_EQ(CountColour(page, QRect(0, 0, 794, 1123), qRgb(0, 255, 0)), 0);
  // The stray characters are skipped: the picture still reads.
  EXPECT_EQ(page.pixel(static_cast<int>(10 * 96 / 25.4) + 5, static_cast<int>(150 * 96 / 25.4) + 5) & 0xFFFFFF,
            0x0000FFu);
  QString name, text;
  int record = 0;
  bool good = false;
  for (const TPageItem& a : doc.ControlAreas()) good |= a.ControlName == QStringLiteral("Good");
  EXPECT_TRUE(good);
  // The oversized picture must not leave an area behind either, or the mouse would find a control
  // that isn't drawn.
  for (const TPageItem& a : doc.ControlAreas()) EXPECT_NE(a.ControlName, QStringLiteral("Huge"));
  (void)name, (void)text, (void)record;
}

TEST(TRgXDocument, PageNumbersOutsideTheDocumentDrawNothing) {
  TRgXDocument doc;
  doc.LoadFromBytes(Document({{TextItem(10, 10, QStringLiteral("one"))}}));
  // Pages count from 1, so 0 is outside. Nothing has been drawn yet, and the image stays null.
  doc.RenderPage(0);
  EXPECT_TRUE(doc.LastPageImage().isNull());
  doc.RenderPage(2);
  EXPECT_TRUE(doc.LastPageImage().isNull());
  doc.SetCurrentPage(1);
  EXPECT_FALSE(doc.LastPageImage().isNull());
  // A new zoom redraws the current page by itself: without RenderPage the image goes from 794 by
  // 1123 to 397 by 562 pixels.
  doc.SetZoomFactor(50);
  EXPECT_EQ(doc.LastPageImage().size(), QSize(397, 562));
}

}  // namespace
