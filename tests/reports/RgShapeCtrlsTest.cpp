// Shapes, pictures and field pictures on the page and in an export; the
// background picture of the report.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <limits>

#include "platform/canvas/JpegImage.h"
#include "reports/RgShapeCtrls.h"
#include "tests/reports/ControlFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// Encodes the image in memory in the format Qt knows by that name, so the tests need no picture
// files. The buffer must be open for writing before the image is saved to it.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QImage Solid(int w, int h, QRgb colour) {
  // QImage leaves new pixels uninitialised, so the fill is needed for a defined colour.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// One page open on the recording printer, the report drawing on it.
class Shapes : public ::testing::Test, public ControlReport {
 protected:
  // These tests call Print on a control directly instead of running the report, so the document
  // and its first page must be opened here.
  void SetUp() override {
    title = Band(rbTitle, 100);
    printer.BeginDoc();
    printer.NewPage();
  }
  // Ends the document and returns what the first page recorded, in drawing order. Call it after
  // the last Print of a test.
  std::vector<std::string> Drawn() {
    printer.EndDoc();
    return Geometry(printer.pages.at(0));
  }
  TRgShape* AddShape(TRgShapeType type, double left, double top, double width, double height) {
    auto* shape = Place<TRgShape>(title, left, top, width, height);
    shape->Shape = type;
    return shape;
  }
  std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  TRgBand* title = nullptr;
};

TEST_F(Shapes, AHorizontalLineRunsThroughTheMiddle) {
  // The control is 10 high from 0, so its middle is at 5; it runs from 100 to 100 + 1000 = 1100.
  AddShape(rgsHorLine, 100, 0, 1000, 10)->Print(0, 0);
  EXPECT_EQ(Drawn(), std::vector<std::string>{"line " + P(printer.XPos(100), printer.YPos(5)) + "-" +
                                              P(printer.XPos(1100), printer.YPos(5))});
}

TEST_F(Shapes, EachKindDrawsItsDevicePoints) {
  // The shape below lies at 100, 200 and measures 500 by 300, which gives the right edge 600, the
  // bottom edge 500 and the middle 350 (100 + 250) by 350 (200 + 150).
  const int x1 = printer.XPos(100), y1 = printer.YPos(200), x2 = printer.XPos(600), y2 = printer.YPos(500);
  const int xm = printer.XPos(350), ym = printer.YPos(350);
  const std::string rect =
      std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," + std::to_string(y2);
  struct Case {
    TRgShapeType type;
    std::vector<std::string> drawn;
  };
  // The left diagonal runs from the top right corner to the bottom left, the right diagonal from
  // the top left to the bottom right. The round rectangle ends in "0,0" because its corner factor
  // is left at its default.
  const std::vector<Case> cases{
      {rgsRectangle, {"rect " + rect}},
      {rgsCircle, {"ellipse " + rect}},
      {rgsVertLine, {"line " + P(xm, y1) + "-" + P(xm, y2)}},
      {rgsHorLine, {"line " + P(x1, ym) + "-" + P(x2, ym)}},
      {rgsTopAndBottom, {"line " + P(x1, y1) + "-" + P(x2, y1), "line " + P(x1, y2) + "-" + P(x2, y2)}},
      {rgsRightAndLeft, {"line " + P(x1, y1) + "-" + P(x1, y2), "line " + P(x2, y1) + "-" + P(x2, y2)}},
      {rgsRoundRect, {"roundrect " + rect + " 0,0"}},
      {rgsLeftDiagonal, {"line " + P(x2, y1) + "-" + P(x1, y2)}},
      {rgsRightDiagonal, {"line " + P(x1, y1) + "-" + P(x2, y2)}},
  };
  for (const auto& c : cases) {
    EventLog log2;
    // Each case gets its own printer, so its page holds that one shape and nothing from the cases
    // before.
    RecordingPrinter page(log2);
    report.SetReportPrinter(&page);
    page.BeginDoc();
    page.NewPage();
    AddShape(c.type, 100, 200, 500, 300)->Print(0, 0);
    page.EndDoc();
    EXPECT_EQ(Geometry(page.pages.at(0)), c.drawn) << c.type;
  }
  // The printers of the loop are gone by now, so the report must be pointed back at the fixture's
  // one, which outlives the test body.
  report.SetReportPrinter(&printer);
}

TEST_F(Shapes, RoundCornersFollowTheFactorAndSurviveNonsense) {
  auto* shape = AddShape(rgsRoundRect, 0, 0, 254, 254);  // 96 screen pixels wide
  shape->RoundFactor = 0.25;
  // The corner is a share of the width: 0.25 * 96 pixels is 24.
  EXPECT_EQ(shape->CornerSize(), 24);
  // Converting 1e30 or a NaN to int is undefined in C++, and a NaN fails every ordered comparison,
  // so a plain range check can let it through. The corner size must come out as zero or more, and
  // Print must return.
  for (double nonsense : {1e30, std::numeric_limits<double>::quiet_NaN(), -3.0, 0.0}) {
    shape->RoundFactor = nonsense;
    EXPECT_GE(shape->CornerSize(), 0);
    shape->Print(0, 0);
  }
  shape->RoundFactor = 0;
  EXPECT_EQ(shape->CornerSize(), 0);
}

TEST_F(Shapes, ADisabledShapePrintsAndExportsNothing) {
  auto* shape = AddShape(rgsRectangle, 0, 0, 100, 100);
  shape->Enabled = false;
  // Print is called directly, so it is the shape itself that heeds Enabled, not the band or the
  // report around it.
  shape->Print(0, 0);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(Shapes, AnImageAtNaturalSizeIsCentredAndClipped) {
  auto* image = Place<TRgImage>(title, 0, 0, 500, 500);
  Picture picture;
  ASSERT_TRUE(picture.LoadFromBytes(Encoded(Solid(96, 96, qRgb(255, 0, 0)), "BMP")));
  image->SetPicture(picture);
  image->Print(0, 0);
  // Centring only moves the picture; its size and the clip stay the same.
  image->Center = true;
  image->Print(0, 0);
  // This control is smaller than the picture. The picture still keeps its natural size, and the
  // clip alone cuts it to the control's rectangle.
  auto* small = Place<TRgImage>(title, 0, 0, 100, 100);
  small->SetPicture(picture);
  small->Print(0, 0);
  const int side = printer.XSize(254);
  // The control is about 189 pixels wide and the picture 96, so half of the remaining space is 46
  // after integer division.
  const int offset = (printer.XSize(500) - side) / 2;
  const std::string clip = "clip " + std::to_string(printer.XPos(0)) + "," + std::to_string(printer.YPos(0)) + "," +
                           std::to_string(printer.XPos(500)) + "," + std::to_string(printer.YPos(500));
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         clip, "image 0,0 " + std::to_string(side) + "x" + std::to_string(side), clip,
                         "image " + P(offset, offset) + " " + std::to_string(side) + "x" + std::to_string(side),
                         "clip 0,0," + std::to_string(printer.XPos(100)) + "," + std::to_string(printer.YPos(100)),
                         "image 0,0 " + std::to_string(side) + "x" + std::to_string(side)}));
  EXPECT_EQ(printer.XSize(254), 96) << "25.4 mm on a 96-per-inch page";
}

TEST(TRgImage, AutoSizeTakesThePicturesSize) {
  TRgImage image;
  // AutoSize is on before the picture arrives, so SetPicture has to resize the control. At 96
  // pixels per 254 units, 96 by 48 pixels become 254 by 127.
  image.SetAutoSize(true);
  Picture picture;
  ASSERT_TRUE(picture.LoadFromBytes(Encoded(Solid(96, 48, qRgb(0, 0, 255)), "PNG")));
  image.SetPicture(picture);
  EXPECT_NEAR(image.Size.Stored(TRgPrintableSize::kWidth), 254, 0.01);
  EXPECT_NEAR(image.Size.Stored(TRgPrintableSize::kHeight), 127, 0.01);
}

TEST(Picture, KnowsItsKindBySignatureAndSurvivesBadData) {
  const QImage source = Solid(20, 10, qRgb(10, 200, 30));
  struct Case {
    const char* name;
    QByteArray bytes;
    Picture::Kind kind;
  };
  const QByteArray jpeg = JpegImage::Encode(source, 90);
  ASSERT_FALSE(jpeg.isEmpty());
  // The kind comes from the bytes alone, as no format name is passed on. The 20 bytes of the last
  // case still carry the bitmap signature but end before the pixels, so a matching signature alone
  // must not make a picture.
  const std::vector<Case> cases{
      {"bitmap", Encoded(source, "BMP"), Picture::Kind::Bitmap},
      {"png", Encoded(source, "PNG"), Picture::Kind::Bitmap},
      {"icon", Encoded(Solid(16, 16, qRgb(1, 2, 3)), "ICO"), Picture::Kind::Icon},
      {"jpeg", jpeg, Picture::Kind::Bitmap},
      {"garbage", QByteArray("not a picture at all"), Picture::Kind::None},
      {"empty", QByteArray(), Picture::Kind::None},
      {"a bitmap header only", Encoded(source, "BMP").left(20), Picture::Kind::None},
  };
  for (const auto& c : cases) {
    Picture picture;
    // The result is not checked here because some cases are meant to fail; the kind tells the
    // outcome for all of them.
    picture.LoadFromBytes(c.bytes);
    EXPECT_EQ(picture.GetKind(), c.kind) << c.name;
    if (c.kind == Picture::Kind::Bitmap) {
      EXPECT_EQ(picture.Width(), 20) << c.name;
      EXPECT_EQ(picture.Height(), 10) << c.name;
    }
  }
  // A JPEG decodes to its colours (within the codec's loss); one cut short
  // is no picture.
  const QImage decoded = JpegImage::Decode(jpeg);
  ASSERT_FALSE(decoded.isNull());
  EXPECT_NEAR(qGreen(decoded.pixel(5, 5)), 200, 6);
  // The cuts range from 3 bytes, hardly more than the start marker, to a file that lacks only its
  // 2-byte end marker. Even that last one counts as cut short and gives a null image.
  for (qsizetype cut : {qsizetype(3), qsizetype(40), jpeg.size() / 2, jpeg.size() - 2})
    EXPECT_TRUE(JpegImage::Decode(jpeg.left(cut)).isNull()) << cut;
}

TEST_F(Shapes, FieldPictures) {
  MemoryDataset data{{{"Pic", FieldType::Blob}, {"Name", FieldType::String, 10}}};
  data.AppendRow({QByteArray(), QStringLiteral("x")});
  // The controls read the dataset's current record, so it must stand on the row before they print.
  data.First();
  auto* onText = Place<TRgDBImage>(title, 0, 0, 100, 100);
  onText->DataSet = &data;
  onText->DataField = QStringLiteral("Name");
  // The field holds text, so there is no picture to draw, yet the frame must still be drawn.
  onText->Frame.DrawTop = true;
  onText->Print(0, 0);
  auto* empty = Place<TRgDBImage>(title, 200, 0, 100, 100);
  empty->DataSet = &data;
  empty->DataField = QStringLiteral("Pic");
  empty->Stretch = true;
  empty->Color = 0x00FF00;
  empty->Print(0, 0);
  const auto& fills = printer.Page()->fills;
  // Exactly two fills: the text field adds none beyond its frame line.
  ASSERT_EQ(fills.size(), 2u);
  // The frame's top line, then the empty picture's colour over its rectangle.
  EXPECT_EQ(fills[0].top, printer.YPos(0));
  EXPECT_EQ(fills[1], (Rect{printer.XPos(200), printer.YPos(0), printer.XPos(300), printer.YPos(100)}));
  // The recorded rectangles have their right and bottom one greater than the fills, hence the + 1
  // on each.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "rect " + std::to_string(fills[0].left) + "," + std::to_string(fills[0].top) + "," +
                             std::to_string(fills[0].right + 1) + "," + std::to_string(fills[0].bottom + 1),
                         "rect " + std::to_string(printer.XPos(200)) + ",0," + std::to_string(printer.XPos(300) + 1) +
                             "," + std::to_string(printer.YPos(100) + 1)}));
}

TEST(ShapesInAnExport, AShapeGoesToTheFilterOnlyAnImageToBoth) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 300);
  auto* shape = r.Place<TRgShape>(title, 0, 0, 100, 100);
  shape->Name = QStringLiteral("Shape1");
  auto* image = r.Place<TRgImage>(title, 200, 0, 100, 100);
  image->Name = QStringLiteral("Image1");
  image->SetPicture(Picture(Bitmap(10, 10, 0x0000FF)));
  LoggingFilter filter;
  r.report.ExportToFilter(filter);
  std::vector<QString> names;
  for (const auto& g : filter.graphics)
    if (!g.graphic.name.isEmpty()) names.push_back(g.graphic.name);
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Shape1"), QStringLiteral("Image1")}));
}

TEST_F(Shapes, AFieldOfGarbageOrACutJpegPrintsAnEmptyPicture) {
  QImage source(40, 30, QImage::Format_RGB32);
  source.fill(qRgb(200, 10, 10));
  const QByteArray jpeg = JpegImage::Encode(source, 90);
  MemoryDataset data{{{"Pic", FieldType::Blob}}};
  // Three kinds of bad data: text, a JPEG cut to a third of its length, and a long run of 0xFF,
  // the byte that starts each JPEG marker, so a search for the next marker could run through all
  // of it.
  data.AppendRow({QByteArray("garbage that is no picture")});
  data.AppendRow({jpeg.left(jpeg.size() / 3)});
  data.AppendRow({QByteArray(100000, '\xFF')});
  auto* image = Place<TRgDBImage>(title, 0, 0, 500, 500);
  image->DataSet = &data;
  image->DataField = QStringLiteral("Pic");
  for (data.First(); !data.Eof(); data.Next()) image->Print(0, 0);
  const auto drawn = Drawn();
  // rfind with position 0 tests only for the prefix. A clip or an empty image may be recorded, but
  // nothing else.
  for (const auto& g : drawn) EXPECT_TRUE(g.rfind("clip", 0) == 0 || g.rfind("image", 0) == 0) << g;
}

TEST(BackgroundImage, OnEveryPageAndHandedToTheFilter) {
  ControlReport r;
  r.Band(rbTitle, 100);
  // Two records of 1500 and the title of 100 need 3100 units, more than the 2970 of an A4 page, so
  // the second record falls on a second page.
  TRgBand* detail = r.Band(rbDetail, 1500);
  (void)detail;
  MemoryDataset data{{{"N", FieldType::Integer}}};
  data.AppendRow({1});
  data.AppendRow({2});
  r.report.SetDataSet(&data);
  auto* back = r.report.AddPrintable<TRgImage>();
  back->Name = QStringLiteral("Back");
  back->Size.SetLeft(100);
  back->Size.SetTop(200);
  back->Size.SetWidth(500);
  back->Size.SetHeight(300);
  back->SetPicture(Picture(Bitmap(4, 4, 0x00FF00)));
  // The report finds its background picture by this string, so it must equal the control's Name.
  r.report.BackImageControl = QStringLiteral("Back");
  r.RunReport();
  ASSERT_EQ(r.printer.pages.size(), 2u);
  const int x = r.printer.XPos(100), y = r.printer.YPos(200);
  // The 4 by 4 bitmap is expected at the control's full 500 by 300, not at its natural size.
  const std::string expected = "image " + std::to_string(x) + "," + std::to_string(y) + " " +
                               std::to_string(RgRound(500 * r.printer.XFactor())) + "x" +
                               std::to_string(RgRound(300 * r.printer.YFactor()));
  for (const auto& page : r.printer.pages) {
    int images = 0;
    for (const auto& g : Geometry(page))
      if (g.rfind("image", 0) == 0) {
        EXPECT_EQ(g, expected);
        ++images;
      }
    EXPECT_EQ(images, 1) << "once per page, not again as a page background control";
  }
  LoggingFilter filter;
  r.report.ExportToFilter(filter);
  int handed = 0;
  for (const auto& g : filter.graphics)
    if (g.graphic.name == "Back") {
      // The filter receives the same device position as the printer.
      EXPECT_EQ(g.x, x);
      EXPECT_EQ(g.y, y);
      ++handed;
    }
  // Tying the count to the filter's own pages checks one background per page, whatever number of
  // pages the export makes.
  EXPECT_EQ(handed, filter.pages);
}

}  // namespace
