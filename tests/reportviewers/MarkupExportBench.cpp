// Figures of the markup writers: the spreadsheet writer keeping and sorting
// 10,000 and 100,000 texts (arriving out of order, as columns of a report
// do) into a memory document, and the HTML writer writing a 200-page report
// with a picture on every page into page files.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "reportviewers/RgWebFilt.h"
#include "reportviewers/RgXLSXFilt.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::Since;

// Times one whole export, from building the writer to checking its output. Rows are scattered by a
// multiplier: with 10,000 texts the modulus is 1,251, so i = 0, 1, 2, 3, 4 land in rows 0, 413,
// 826, 1239 and 401. As 1,251 shares no factor with 8, no row and column pair comes up twice
// there.
double SpreadsheetSeconds(int texts) {
  constexpr int kColumns = 8;
  const auto start = Clock::now();
  TRgXMLSSDocumentFilter writer;
  writer.Start(2100, 2970, nullptr);
  TExportInfoRec record;
  for (int i = 0; i < texts; ++i) {
    // Column by column down the rows, the way a report's columns arrive.
    const int column = i % kColumns;
    // The product is int arithmetic: 100,000 texts peak at 791,892,081, and i above 271,181 would
    // overflow.
    const int row = (i * 7919) % (texts / kColumns + 1);
    record.Y = row * 45.0;
    record.XLColumn = column + 1;
    record.Name = QStringLiteral("Column%1").arg(column);
    record.Text = QStringLiteral("Delegate %1 & seat <%2>").arg(row).arg(column);
    record.ExportAs = column == 0 ? TExportType::exptNumeric : TExportType::exptText;
    // Column 0 is exported as a number, so its text must be bare digits; the other columns keep &
    // and < >, which XML cannot hold raw.
    if (column == 0) record.Text = QString::number(row);
    writer.TextOutRec(record);
  }
  writer.Finish();
  if (writer.MemoryOutput().size() < texts * 20) std::fprintf(stderr, "spreadsheet too short\n");
  return Since(start);
}

double HtmlPagesPerSecond(const QString& folder) {
  const int kPages = vandrel::test::BenchCount(200, 5);
  constexpr int kRows = 45;
  QImage image(160, 120, QImage::Format_RGB888);
  // Channels must stay within 0 to 255: x ends at 159 and y * 2 at 238, but x + y reaches 278 and
  // is wrapped to 22.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(x, y * 2, (x + y) % 256));
  TRgExportFont font;
  const auto start = Clock::now();
  TRgGHTMLDocumentFilter writer(folder + QStringLiteral("/report.htm"));
  HTMLSettings().MultiPage = true;
  HTMLSettings().PageLinks = true;
  writer.Start(2100, 2970, nullptr);
  writer.EndPage();
  for (int page = 1; page <= kPages; ++page) {
    writer.NewPage();
    for (int row = 0; row < kRows; ++row)
      writer.TextOut(200, 300 + row * 55, font, 0xFFFFFF, TRgAlignment::taLeftJustify,
                     QStringLiteral("%1  Delegate %2, Organisation %3").arg(page * kRows + row).arg(row).arg(page));
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.name = QStringLiteral("Photo");
    picture.bounds = Rect{0, 0, 160, 120};
    // A field's picture, another on every page: a file each.
    QImage shown = image;
    // Changing one pixel makes the 200 pictures differ from one another; QImage copies on write,
    // so the shared image stays as it was.
    shown.setPixelColor(0, 0, QColor(page % 256, 0, 0));
    picture.bitmap = Bitmap(shown);
    writer.AcceptGraphic(600, 40, picture);
    writer.EndPage();
  }
  writer.Finish();
  const double seconds = Since(start);
  const int files = static_cast<int>(QDir(folder).entryList(QDir::Files).size());
  // One page file and one picture file per page, 400 for 200 pages. The folder must start empty,
  // since whatever lies in it is counted.
  if (files != 2 * kPages) std::fprintf(stderr, "html: %d files written\n", files);
  return kPages / seconds;
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  // Qt chooses its platform plugin while QGuiApplication is constructed, so this has to come
  // first.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SpreadsheetSeconds(1000);  // warm-up
  const double small = SpreadsheetSeconds(10000);
  const double large = SpreadsheetSeconds(vandrel::test::BenchCount(100000, 10000));
  std::printf("xmlss_export_s_10000 %.3f s\n", small);
  std::printf("xmlss_export_s_100000 %.3f s\n", large);
  std::printf("xmlss_export_s_ratio %.1f times (10 for n log n growth near linear)\n", large / small);
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("htmlbench").string());
  std::printf("html_export_pages_per_s %.1f pages/s\n", HtmlPagesPerSecond(folder));
  return 0;
}
