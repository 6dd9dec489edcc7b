// The PDF component's registration and settings, concatenated runs, and a
// report run exported through the writer.
#include <gtest/gtest.h>

#include <QFile>

#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reportviewers/PdfPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

// Exercises the PDF writer in three ways: created through the registry with the component's
// settings, driven directly by Start, drawing calls and Finish, and fed by a whole report through
// ExportToFilter. A writer given a file name leaves its result on disk, where ReadAll or the
// outside tools pick it up; one built without a name hands it over through MemoryOutput. The
// registry and the filter library are shared state, so a test that registers something also takes
// it out again.
QByteArray ReadAll(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(TRgPDFFilter, RegistersTheWriterAndHandsItsSettingsOn) {
  // Constructing the component is what puts the PDF entry into the library, and destroying it
  // further down takes the entry out, so its lifetime spans the whole test.
  auto component = std::make_unique<TRgPDFFilter>();
  const TRgExportFilterLibraryEntry* entry = RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("pdf"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FilterName, QStringLiteral("PDF document"));
  EXPECT_TRUE(RgExportFilterLibrary().GetSaveDialogFilter().contains(QStringLiteral("|PDF document (*.PDF)|*.PDF")));
  EXPECT_TRUE(RgViewerRegistry().DocumentWriterExtensions().contains(QStringLiteral("PDF")));

  const auto folder = vandrel::test::MakeTempFolder("component");
  // Creates a new writer at each call, through the registry and not the component, so the file
  // shows the settings the component holds at that moment. They have to be set before the call.
  const auto write = [&](const char* name) {
    const auto file = folder / name;
    std::unique_ptr<TRgExportFilter> writer =
        RgViewerRegistry().CreateDocumentWriter(QStringLiteral("pdf"), QString::fromStdString(file.string()));
    writer->Start(2100, 2970, nullptr);
    TRgExportFont font;
    writer->TextOut(100, 100, font, 0, TRgAlignment::taLeftJustify, QStringLiteral("Settings"));
    // The picture is drawn for the sake of its stream: the filter line written with it differs
    // between the two settings.
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.bounds = Rect{10, 10, 20, 20};
    picture.bitmap = Bitmap(2, 2, 0xFF);
    picture.stretch = true;
    writer->AcceptGraphic(10, 10, picture);
    writer->Finish();
    return ReadAll(file);
  };
  component->SetCompressionOn(false);
  component->SetFontHandling(TFontHandling::fhSubstitute);
  const QByteArray plain = write("plain.pdf");
  EXPECT_TRUE(plain.contains("/Filter [/ASCII85Decode]\r\n"));
  EXPECT_TRUE(plain.contains("/Subtype /Type1"));
  component->SetCompressionOn(true);
  component->SetFontHandling(TFontHandling::fhAutoEmbed);
  const QByteArray embedded = write("embedded.pdf");
  EXPECT_FALSE(plain.contains("/FlateDecode"));
  EXPECT_TRUE(embedded.contains("/FontFile2 "));
  // Page streams and font files are compressed; the picture inside is LZW.
  EXPECT_TRUE(embedded.contains("/Filter /FlateDecode"));
  // The picture's filter line sits inside a compressed page stream, so a search of the raw bytes
  // would miss it; qpdf unpacks the page stream first.
  const std::string inflated =
      pdfpeers::RunTool("qpdf --stream-data=uncompress '" + (folder / "embedded.pdf").string() + "' -");
  EXPECT_NE(inflated.find("/Filter [/ASCII85Decode /LZWDecode]\r\n"), std::string::npos);

  component.reset();
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("PDF")), nullptr);
  // The library entry went with the component; the viewer registry is emptied separately so that
  // its writer is not left for later tests.
  RgViewerRegistry().Clear();
}

TEST(TRgPDFFilter, StartUpRegistrationHappensOnce) {
  TRgPDFFilter& first = RegisterReportViewers();
  // The second call must return the same object and add nothing; registering again would push the
  // list past four entries.
  EXPECT_EQ(&RegisterReportViewers(), &first);
  ASSERT_EQ(RgExportFilterLibrary().FilterList().size(), 4u);
  EXPECT_EQ(RgExportFilterLibrary().FilterList()[1].Extension, QStringLiteral("xml"));
  EXPECT_EQ(RgExportFilterLibrary().FilterList()[2].Extension, QStringLiteral("HTM"));
  EXPECT_EQ(RgExportFilterLibrary().FilterList()[3].Extension, QStringLiteral("RGX"));
  EXPECT_NE(RgViewerRegistry().CreateXMLViewer(), nullptr);
  // One call undoes the registration although it was asked for twice: the calls are not counted.
  UnregisterReportViewers();
  EXPECT_EQ(RgViewerRegistry().CreateXMLViewer(), nullptr);
  EXPECT_TRUE(RgViewerRegistry().DocumentWriterExtensions().isEmpty());
  EXPECT_TRUE(RgExportFilterLibrary().FilterList().empty());
}

TEST(TRgPDFDocumentFilter, ConcatenatedRunsMakeOneDocument) {
  TRgPDFDocumentFilter writer;
  // This has to be on before the first Finish, or that run would be written as a document of its
  // own. EndConcat then writes the collected pages and switches the mode off.
  writer.SetConcatenating(true);
  EXPECT_TRUE(writer.getConcatenating());
  TRgExportFont font;
  for (int run = 1; run <= 2; ++run) {
    writer.Start(2100, 2970, nullptr);
    writer.NewPage();
    writer.TextOut(100, 100, font, 0, TRgAlignment::taLeftJustify, QStringLiteral("Run %1").arg(run));
    writer.Finish();
    EXPECT_TRUE(writer.MemoryOutput().isEmpty()) << "nothing written while concatenating";
  }
  writer.EndConcat();
  EXPECT_FALSE(writer.getConcatenating());
  const QByteArray pdf = writer.MemoryOutput();
  EXPECT_TRUE(pdf.contains("/Count 2\r\n/Kids [4 0 R 6 0 R]"));
  const auto file = pdfpeers::WriteTempFile("concat.pdf", pdf);
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  // "Run 2" splits into two words, so index 1 on page 2 is the run number and shows that the
  // second page came from the second run.
  EXPECT_EQ(pdfpeers::WordsOf(file, 2).at(1).text, QStringLiteral("2"));
}

TEST(TRgPDFDocumentFilter, ReportRunPutsItsFramesWhereThePageHasThem) {
  TReport report;
  // Native units are tenths of a millimetre: the margins of 200 are 20 mm and the height of 300 is
  // 30 mm, so the frame runs from 20 to 50 mm down the page.
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  for (int i : {TRgPage::kTopMargin, TRgPage::kBottomMargin, TRgPage::kLeftMargin, TRgPage::kRightMargin})
    report.Page.SetValue(i, 200);
  TRgBand* title = report.Add<TRgBand>(rbTitle);
  title->Size.SetHeight(300);
  title->Frame.DrawTop = title->Frame.DrawBottom = title->Frame.DrawLeft = title->Frame.DrawRight = true;
  title->Frame.Width = 3;
  const auto folder = vandrel::test::MakeTempFolder("run");
  const auto file = folder / "run.pdf";
  TRgPDFDocumentFilter writer(QString::fromStdString(file.string()));
  ASSERT_TRUE(report.ExportToFilter(writer));
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  // A4 is 210 by 297 mm, or 595.28 by 841.89 points; the expected size is that cut to whole
  // points.
  EXPECT_NE(pdfpeers::RunTool("pdfinfo '" + file.string() + "'").find("595 x 841 pts (A4)"), std::string::npos);
  // The frame's box: 20 mm from the left and the top, 30 mm high.
  const QImage page = pdfpeers::Render(file, 72);
  // At 72 dpi a pixel is a point, so 20 mm becomes 56.7 and is cut to pixel 56.
  const double mm = 72 / 25.4;
  // Searches 5 by 5 pixels around the point, so a thin line still counts when rounding moves it by
  // up to two pixels.
  const auto dark = [&](double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (page.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y) + dy).red() < 128) return true;
    return false;
  };
  EXPECT_TRUE(dark(20 * mm, 35 * mm)) << "left side";
  EXPECT_TRUE(dark(100 * mm, 20 * mm)) << "top side";
  EXPECT_TRUE(dark(100 * mm, 50 * mm)) << "bottom side";
  // 35 mm down is 15 mm, about 42 pixels, from the top and bottom lines, far beyond the two-pixel
  // reach of the search.
  EXPECT_FALSE(dark(100 * mm, 35 * mm)) << "inside";
  EXPECT_FALSE(dark(100 * mm, 60 * mm)) << "below";
}

}  // namespace

namespace {

TEST(TRgPDFDocumentFilter, ReportLabelsLandWhereThePageHasThem) {
  vandrel::reports::test::ControlReport r;
  TRgBand* title = r.Band(rbTitle, 400);
  // Each caption is a single word and the upper label comes first, so word i on the page can be
  // compared with label i.
  const struct {
    double left, top;
    TRgAlignment alignment;
    const char* caption;
  } labels[] = {{100, 50, TRgAlignment::taLeftJustify, "Attendance"}, {600, 200, TRgAlignment::taLeftJustify, "Seat"}};
  for (const auto& l : labels) {
    auto* label = r.Place<TRgLabel>(title, l.left, l.top, 400, 60);
    TRgExportFont font;
    font.Name = QStringLiteral("Arial");
    font.Points = 12;
    label->SetFont(font);
    label->SetCaption(QString::fromLatin1(l.caption));
  }
  TRgPDFDocumentFilter writer;
  ASSERT_TRUE(r.report.ExportToFilter(writer));
  const auto file = pdfpeers::WriteTempFile("labels.pdf", writer.MemoryOutput());
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  const std::vector<pdfpeers::Word> words = pdfpeers::WordsOf(file);
  // A mismatch must end the test here, because the loop indexes labels by word number.
  ASSERT_EQ(words.size(), std::size(labels));
  // An inch is 254 tenths of a millimetre or 72 points. "Seat" at left 600 is thus expected at 700
  // * 72 / 254 = 198.4 points.
  const double pointsPerTenth = 72 / 254.0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(labels[i].caption);
    EXPECT_EQ(words[i].text, QString::fromLatin1(labels[i].caption));
    // The band starts at the 10 mm margins.
    EXPECT_NEAR(words[i].xMin, (100 + labels[i].left) * pointsPerTenth, 2.0);
    // yMin grows down the page. For "Attendance" 150 tenths are 42.5 points, so 41.5 to 45.5
    // passes.
    EXPECT_GE(words[i].yMin, (100 + labels[i].top) * pointsPerTenth - 1.0);
    EXPECT_LE(words[i].yMin, (100 + labels[i].top) * pointsPerTenth + 3.0);
  }
}

}  // namespace
