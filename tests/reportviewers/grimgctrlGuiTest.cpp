// The rule, the PDF shape and the picture controls on the page canvas (the
// recording printer) and in a PDF export.
#include "reportviewers/grimgctrl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/canvas/EmfRecorder.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reportviewers/PdfPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::ControlReport;
using vandrel::reports::test::Geometry;

namespace {

QByteArray Png(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  // The colours are given without an alpha byte, as in 0xFF0000; the RGB32 format ignores it, so
  // the picture is still opaque.
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The PDF of a report run, in memory.
QByteArray ExportPdf(ControlReport& r) {
  TRgPDFDocumentFilter writer;
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a function
  // that returns one. After a failure the caller still gets whatever was written.
  EXPECT_TRUE(r.report.ExportToFilter(writer));
  return writer.MemoryOutput();
}

// Relies on the writer putting the page's content into object 5, uncompressed. The search starts
// at that object, and 8 is the length of the word stream with its line end. Trimming removes the
// carriage returns left by the split, so that whole lines can be compared.
QList<QByteArray> ContentOf(const QByteArray& pdf) {
  const qsizetype start = pdf.indexOf("stream\r\n", pdf.indexOf("5 0 obj")) + 8;
  QList<QByteArray> lines = pdf.mid(start, pdf.indexOf("endstream", start) - start).split('\n');
  for (QByteArray& l : lines) l = l.trimmed();
  return lines;
}

// Keeps the drawing records that begin with the word line, since rfind from position 0 can match
// nowhere else.
std::vector<std::string> Lines(const std::vector<std::string>& drawn) {
  std::vector<std::string> lines;
  for (const std::string& d : drawn)
    if (d.rfind("line ", 0) == 0) lines.push_back(d);
  return lines;
}

TEST(TRgHRule, NewRuleAndItsDesignView) {
  TRgHRule rule;
  EXPECT_EQ(rule.Width(), 100);
  EXPECT_EQ(rule.Height(), 10);
  EmfRecorder canvas(100, 10);
  rule.Paint(canvas);
  // The line runs across the full width at half the height: 10 / 2 = 5.
  EXPECT_EQ(Geometry(canvas.Finish()), std::vector<std::string>{"line 0,5-100,5"});
}

TEST(TRgHRule, DrawnOnPaperButNotDuringAPdfExport) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 300);
  auto* rule = r.Place<TRgHRule>(title, 100, 50, 1000, 20);
  rule->Pen = Pen{MakeRGB(255, 0, 0), 2, PenStyle::Solid};
  r.RunReport();
  ASSERT_FALSE(r.printer.pages.empty());
  const int y = r.printer.YPos(100 + 50 + 10);  // the band starts at the top margin
  // In tenths of a millimetre the rule starts at the left margin of 100 plus its own 100 and is
  // 1000 long, so it runs from 200 to 1200. Its height is 160: the margin of 100, the top of 50
  // and half of 20. XPos and YPos turn these into device pixels.
  EXPECT_EQ(Lines(Geometry(r.printer.pages.at(0))),
            std::vector<std::string>{"line " + std::to_string(r.printer.XPos(200)) + "," + std::to_string(y) + "-" +
                                     std::to_string(r.printer.XPos(1200)) + "," + std::to_string(y)});

  const QByteArray pdf = ExportPdf(r);
  const QList<QByteArray> content = ContentOf(pdf);
  // RG sets the stroke colour in parts from 0 to 1, so the pen's red of 255 is written as 1.00.
  EXPECT_TRUE(content.contains("1.00 0.00 0.00 RG")) << pdf.toStdString();
  EXPECT_EQ(content.count("1.00 0.00 0.00 RG"), 1) << "a rule is stroked once";
  // The run's own page store got no line: drawing is off during an export.
  const auto file = pdfpeers::WriteTempFile("rule.pdf", pdf);
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  const QImage page = pdfpeers::Render(file, 254);  // one pixel per 0.1 mm
  // Column 700 is the middle of the rule and row 160 its height. The colour is tested with some
  // room, since rendering may blend the line's edges; row 200, well below it, must be plain paper.
  const QColor c = page.pixelColor(700, 160);
  EXPECT_TRUE(c.red() > 200 && c.green() < 80) << c.name().toStdString();
  EXPECT_EQ(page.pixelColor(700, 200), QColor(255, 255, 255));
}

TEST(TRgPDFShape, DiagonalsOnlyInThePdf) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 600);
  auto* diagonal = r.Place<TRgPDFShape>(title, 100, 0, 500, 500);
  diagonal->ShapeType = rgsLeftDiagonal;
  diagonal->Brush.style = BrushStyle::Clear;
  auto* box = r.Place<TRgPDFShape>(title, 800, 0, 500, 500);
  box->ShapeType = rgsRectangle;
  r.RunReport();
  const std::vector<std::string> drawn = Geometry(r.printer.pages.at(0));
  EXPECT_TRUE(Lines(drawn).empty()) << "the diagonal prints nothing on paper";
  // The left margin of 100 plus 800 gives 900 and the width leads to 1400; the band starts at 100,
  // so the box ends at 600.
  const std::string boxRect = "rect " + std::to_string(r.printer.XPos(900)) + "," +
                              std::to_string(r.printer.YPos(100)) + "," + std::to_string(r.printer.XPos(1400)) + "," +
                              std::to_string(r.printer.YPos(600));
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), boxRect), drawn.end());

  const QByteArray pdf = ExportPdf(r);
  const auto file = pdfpeers::WriteTempFile("diagonal.pdf", pdf);
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  const QImage page = pdfpeers::Render(file, 254);
  // From the bottom-left to the top-right of the box (10 mm margins).
  const auto dark = [&](int x, int y) {
    for (int d = -3; d <= 3; ++d)
      if (page.pixelColor(x + d, y).red() < 128) return true;
    return false;
  };
  // The line goes from (200, 600) up to (700, 100). At 50 from the left it is 450 below the top,
  // and at 450 from the left 50 below it. The third point, 50 by 50, lies on the opposite diagonal
  // and has to stay light, which proves the direction.
  EXPECT_TRUE(dark(200 + 50, 100 + 450));
  EXPECT_TRUE(dark(200 + 450, 100 + 50));
  EXPECT_FALSE(dark(200 + 50, 100 + 50));
  // The box: filled white, then outlined.
  EXPECT_TRUE(dark(900, 350));
}

TEST(RgFitPicture, FitModesAsATableOfSizes) {
  // Rectangles are left, top, right and bottom. A fitted one may reach beyond the box, even to
  // negative coordinates.
  const Rect box{0, 0, 100, 50};
  const struct {
    int w, h;
    TFitMode mode;
    bool center;
    // Inside, the smaller scale wins: 400 x 100 becomes 100 x 25, and the 25 left over in height
    // is halved to 12, giving 12 to 37. Proportional takes the larger scale: 400 x 100 becomes 200
    // x 50, and centring moves it 50 to the left.
    Rect fitted;
  } cases[] = {
      {200, 200, fmInsideProp, false, {25, 0, 75, 50}},   // fits inside, centred whatever Center says
      {200, 100, fmInsideProp, false, {0, 0, 100, 50}},   // the same proportions
      {400, 100, fmInsideProp, false, {0, 12, 100, 37}},  // wider: keeps the width
      {200, 200, fmKeepWidth, false, {0, 0, 100, 100}},    {200, 200, fmKeepWidth, true, {0, -25, 100, 75}},
      {200, 200, fmKeepHeight, false, {0, 0, 50, 50}},     {200, 200, fmKeepHeight, true, {25, 0, 75, 50}},
      {200, 200, fmProportional, false, {0, 0, 100, 100}},  // covers the box
      {400, 100, fmProportional, false, {0, 0, 200, 50}},  {400, 100, fmProportional, true, {-50, 0, 150, 50}},
      {0, 100, fmProportional, true, {0, 0, 100, 50}},  // no picture size: the box
  };
  for (const auto& c : cases) {
    const Rect got = RgFitPicture(box, c.w, c.h, c.mode, c.center);
    EXPECT_EQ(got, c.fitted) << c.w << "x" << c.h << " mode " << c.mode << " center " << c.center << ": " << got.left
                             << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

TEST(TRgGrImage, AutoSizeTakesThePictureAndIsOpaque) {
  TRgGrImage image;
  EXPECT_EQ(image.Width(), 105);
  EXPECT_FALSE(image.Opaque());
  // Set while there is no picture yet; after SetPicture the control measures 40 x 30, one unit for
  // each pixel of the picture.
  image.SetAutoSize(true);
  Picture picture;
  ASSERT_TRUE(picture.LoadFromBytes(Png(40, 30, 0xFF0000)));
  image.SetPicture(picture);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 30);
  EXPECT_TRUE(image.Opaque());
}

TEST(TRgGrImage, StretchedPictureInThePdf) {
  ControlReport r(254);
  TRgBand* title = r.Band(rbTitle, 600);
  auto* image = r.Place<TRgGrImage>(title, 100, 100, 400, 200);
  Picture picture;
  // A single pixel, so red at the centre of the control can only come from stretching.
  ASSERT_TRUE(picture.LoadFromBytes(Png(1, 1, 0xFF0000)));
  image->SetPicture(picture);
  image->Stretch = true;
  const QByteArray pdf = ExportPdf(r);
  const auto file = pdfpeers::WriteTempFile("grimage.pdf", pdf);
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  const QImage page = pdfpeers::Render(file, 254);
  // The margin of 100 plus the control's own 100 puts its corner at (200, 200), and it is 400 x
  // 200 in size. The first point is its centre; the second lies 20 beyond its right edge and must
  // be white.
  EXPECT_EQ(page.pixelColor(200 + 200, 200 + 100), QColor(255, 0, 0));
  EXPECT_EQ(page.pixelColor(200 + 420, 200 + 100), QColor(255, 255, 255));
}

TEST(TRgGrDBImage, FitsInDevicePixelsAndForgetsARemovedDataset) {
  MemoryDataset data{{{"Pic", FieldType::Blob}, {"Name", FieldType::String, 10}}};
  data.AppendRow({Png(200, 200, 0x0000FF), QStringLiteral("x")});
  data.First();
  ControlReport r(254);  // one device pixel per 0.1 mm
  TRgBand* title = r.Band(rbTitle, 600);
  auto* image = r.Place<TRgGrDBImage>(title, 0, 0, 100, 50);
  image->SetDataSet(&data);
  image->DataField = QStringLiteral("Pic");
  image->FitMode = fmInsideProp;
  reports::test::LoggingFilter filter;
  r.report.ExportToFilter(filter);
  std::vector<Rect> pictures;
  for (const auto& g : filter.graphics)
    if (g.graphic.kind == TRgGraphicKind::rgkPicture) pictures.push_back(g.graphic.bounds);
  ASSERT_EQ(pictures.size(), 1u);
  // The export runs into the page store at 96 pixels per inch: the control's
  // box there is 38 x 19 pixels at (38, 38); the square picture fits 19 x 19,
  // centred.
  EXPECT_EQ(pictures[0], (Rect{47, 38, 66, 57}));

  // On paper, at one pixel per 0.1 mm: 100 x 50 control, a 200 x 200
  // picture: 50 x 50, moved 25 right.
  r.RunReport();
  const int x = r.printer.XPos(100), y = r.printer.YPos(100);
  // Without this flag the loop would also pass if no image had been drawn at all.
  bool seen = false;
  for (const std::string& g : Geometry(r.printer.pages.at(0)))
    if (g.rfind("image ", 0) == 0) {
      seen = true;
      EXPECT_EQ(g, "image " + std::to_string(x + 25) + "," + std::to_string(y) + " 50x50");
    }
  EXPECT_TRUE(seen);

  // A notice about anything but the linked dataset must leave the link alone. The notice about
  // that dataset has to clear it, or the control would keep a pointer to an object that is going
  // away.
  image->Notification(nullptr);
  EXPECT_EQ(image->DataSet(), &data);
  image->Notification(&data);
  EXPECT_EQ(image->DataSet(), nullptr);
  // Without a dataset the export gets nothing to draw.
  const QByteArray pdf = ExportPdf(r);
  // BI on a line of its own starts an inline image in a PDF, so its absence means that no picture
  // was written that way.
  EXPECT_FALSE(pdf.contains("\r\nBI\r\n"));
}

TEST(TRgGrDBImage, LoadsItsPictureOnce) {
  MemoryDataset data{{{"Pic", FieldType::Blob}}};
  // The two pictures differ in width, 3 and 7, so the width tells which row was loaded.
  data.AppendRow({Png(3, 2, 0xFF0000)});
  data.AppendRow({Png(7, 7, 0xFF0000)});
  data.First();
  TRgGrDBImage image;
  image.SetDataSet(&data);
  image.DataField = QStringLiteral("Pic");
  image.Prepare();
  image.LoadPicture();
  EXPECT_EQ(image.Picture.Width(), 3);
  data.Next();
  image.LoadPicture();
  EXPECT_EQ(image.Picture.Width(), 3) << "a loaded picture is not loaded again";
}

}  // namespace
