// Figures of the PDF writer: a 200-page report (texts in three fonts, a rule
// under each row, a picture every tenth page) run into the writer; the speed
// of a 10-page run beside it (the cost every document pays); the bytes per
// page beside the same pages printed to PDF through Qt; and, for comparison,
// LibreOffice converting the same pages, recorded as .emf files, in one call.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/QtCanvas.h"
#include "reports/RgReportPrinter.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::Since;

const int kPages = vandrel::test::BenchCount(200, 5);
constexpr int kRows = 45;

// Gives the PDF writer a printer to point at with no device behind it: there is no canvas and the
// page hooks do nothing. Writers take its address, so main declares the one instance ahead of them
// and it outlives them all.
class ScreenPrinter : public TRgReportPrinter {
 public:
  Canvas* GetCanvas() override { return nullptr; }

 protected:
  void DoNewPage(int) override {}
  void DoEndDoc() override {}
  void DoAbortDoc() override {}
};

TRgExportFont FontOf(const char* face, double points, unsigned style) {
  TRgExportFont font;
  font.Name = QString::fromLatin1(face);
  font.Points = points;
  font.Style = style;
  return font;
}

// The same picture goes into the writer's run, the Qt print and the recorded metafile, so the
// figures compare like with like. Only x + y can pass 255 (159 + 119 = 278), hence the modulo on
// the blue channel alone.
QImage Picture() {
  QImage image(160, 120, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(x, y * 2, (x + y) % 256));
  return image;
}

// The run of one report into a writer (0.1 mm positions, as a report gives them).
void RunReport(TRgPDFDocumentFilter& writer, int pages = kPages) {
  const TRgExportFont title = FontOf("Arial", 16, fsBold), row = FontOf("Times New Roman", 10, 0),
                      note = FontOf("Courier New", 9, fsItalic);
  // Built once per run but inside the timed span, so it weighs more on each page of a 10-page run
  // than of a 200-page one.
  const Bitmap picture(Picture());
  writer.Start(2100, 2970, nullptr);
  for (int page = 1; page <= pages; ++page) {
    writer.NewPage();
    writer.TextOut(200, 100, title, 0xFFFFFF, TRgAlignment::taLeftJustify,
                   QStringLiteral("Participants by seat, page %1").arg(page));
    for (int r = 0; r < kRows; ++r) {
      // Rows are 5.5 mm apart; the last, r = 44, sits at 2670, still inside the page height of
      // 2970.
      const double y = 250 + r * 55;
      writer.TextOut(200, y, row, 0xFFFFFF, TRgAlignment::taRightJustify, QString::number(page * kRows + r));
      writer.TextOut(400, y, row, 0xFFFFFF, TRgAlignment::taLeftJustify,
                     QStringLiteral("Participant %1, Organisation %2").arg(page * kRows + r).arg(r % 9));
      writer.TextOut(1500, y, note, 0xFFFFFF, TRgAlignment::taLeftJustify, QStringLiteral("seat %1").arg(r + 1));
      // Texts are placed in 0.1 mm but graphics in pixels at 96 per inch, so the rule's position
      // is converted: row 0 gives (250 + 50) * 96 / 254 = 113. The fixed 76 and 718 are the same
      // conversion of 200 and 1900.
      const int py = static_cast<int>((y + 50) * 96 / 254.0);
      writer.AcceptGraphic(76, py,
                           TRgGraphic::Shape(TRgGraphicKind(pdfgraphic::rgkHRule), Rect{76, py, 718, py + 2},
                                             Pen{0, 1, PenStyle::Solid}, Brush{0, BrushStyle::Clear}));
    }
    // A 200-page run carries 20 pictures, a 10-page run one and a run of 5 pages none. The bounds
    // measure 160 by 120, the picture's own size, so stretching does not rescale it.
    if (page % 10 == 0) {
      TRgGraphic graphic;
      graphic.kind = TRgGraphicKind::rgkPicture;
      graphic.bounds = Rect{500, 20, 660, 140};
      graphic.bitmap = picture;
      graphic.stretch = true;
      writer.AcceptGraphic(500, 20, graphic);
    }
  }
  writer.Finish();
}

// The same pages printed through Qt to a PDF file, at 96 dots per inch as
// the report's device pixels; the file's size.
qint64 PrintThroughQt(const std::filesystem::path& file) {
  {
    // The inner block ends painter and writer before the size is read; the PDF is complete only
    // then. The painter is declared second and so is destroyed first, while its device still
    // exists.
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    // Converts 0.1 mm to pixels and cuts off the fraction: px(200) is 75, from 75.59.
    const auto px = [](double tenthMm) { return static_cast<int>(tenthMm * 96 / 254.0); };
    const auto font = [](const char* face, double points, bool bold, bool italic) {
      QFont f = QtFontFor(Font{face});
      f.setPointSizeF(points);
      f.setBold(bold);
      f.setItalic(italic);
      return f;
    };
    const QImage picture = Picture();
    for (int page = 1; page <= kPages; ++page) {
      // The painter starts on an open first page; calling newPage for page 1 too would leave a
      // blank sheet in front and distort the bytes per page.
      if (page > 1) pdf.newPage();
      painter.setFont(font("Arial", 16, true, false));
      painter.drawText(px(200), px(100) + 20, QStringLiteral("Participants by seat, page %1").arg(page));
      for (int r = 0; r < kRows; ++r) {
        // drawText places text by its baseline, so 13 pixels, about the height of 10 points, are
        // added. Row 0 gives 94 + 13 = 107, and its line at y + 6 = 113 falls where RunReport puts
        // the rule.
        const int y = px(250 + r * 55) + 13;
        painter.setFont(font("Times New Roman", 10, false, false));
        // The number is drawn from 150 rightwards, in place of the right-justified text at 200 in
        // RunReport.
        painter.drawText(px(150), y, QString::number(page * kRows + r));
        painter.drawText(px(400), y,
                         QStringLiteral("Participant %1, Organisation %2").arg(page * kRows + r).arg(r % 9));
        painter.setFont(font("Courier New", 9, false, true));
        painter.drawText(px(1500), y, QStringLiteral("seat %1").arg(r + 1));
        painter.drawLine(px(200), y + 6, px(1900), y + 6);
      }
      if (page % 10 == 0) painter.drawImage(QRect(500, 20, 160, 120), picture);
    }
  }
  return QFile(QString::fromStdString(file.string())).size();
}

// The same page as a recorded metafile, for LibreOffice.
std::vector<std::uint8_t> RecordPage(int page) {
  // A4 at 96 dots per inch: 210 mm is 793.7 pixels and 297 mm is 1122.5, both rounded up.
  EmfRecorder recorder(794, 1123);
  const auto px = [](double tenthMm) { return static_cast<int>(tenthMm * 96 / 254.0); };
  // Font heights are given in 0.1 mm and turned into pixels: px(56) is 21, against 21.3 for 16
  // points. The rows' px(35) is 13 for 10 points and px(32) is 12 for 9 points. The minus sign
  // follows the Windows convention for a character height.
  recorder.SetFont(Font{"Arial", -px(56), 700});
  recorder.TextOut(px(200), px(100), "Participants by seat, page " + std::to_string(page));
  for (int r = 0; r < kRows; ++r) {
    const int y = px(250 + r * 55);
    recorder.SetFont(Font{"Times New Roman", -px(35)});
    recorder.TextOut(px(150), y, std::to_string(page * kRows + r));
    recorder.TextOut(px(400), y,
                     "Participant " + std::to_string(page * kRows + r) + ", Organisation " + std::to_string(r % 9));
    recorder.SetFont(Font{"Courier New", -px(32), 400, 0, 0, 1, true});
    recorder.TextOut(px(1500), y, "seat " + std::to_string(r + 1));
    recorder.MoveTo(px(200), y + px(50));
    recorder.LineTo(px(1900), y + px(50));
  }
  if (page % 10 == 0) recorder.StretchDraw(Rect{500, 20, 660, 140}, Bitmap(Picture()));
  return recorder.Finish();
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const auto folder = vandrel::test::MakeTempFolder("pdfbench");

  ScreenPrinter printer;
  // Pages per second of runs of the length, over rounds runs.
  const auto pagesPerSecond = [&](int pages, int rounds) {
    // The clock covers building the writer, the run and its destruction. Each round writes the
    // same file name again, and a writer is gone before the next one opens it. Thirty rounds of 10
    // pages count as 300 pages.
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      TRgPDFDocumentFilter writer(QString::fromStdString((folder / "report.pdf").string()));
      writer.ReportRgPrinter = &printer;
      RunReport(writer, pages);
    }
    return pages * rounds / Since(start);
  };
  pagesPerSecond(10, 1);  // fontconfig's and the fonts' first load
  const double ours = pagesPerSecond(kPages, vandrel::test::BenchCount(3, 1));
  std::printf("pdf_export_pages_per_s %.1f pages/s\n", ours);
  const double short10 = pagesPerSecond(10, vandrel::test::BenchCount(30, 1));
  std::printf("pdf_export_10_pages_per_s %.1f pages/s\n", short10);
  // Above 1 means a page costs more in a short document: 1000 pages/s in the long run against 500
  // in the short one would print 2.00.
  std::printf("pdf_export_10_vs_200_page_cost %.2f times\n", ours / short10);

  // Bytes per page as the component writes by default (standard fonts,
  // compression on), uncompressed, and printed through Qt.
  for (const bool compress : {true, false}) {
    const auto file = folder / (compress ? "size.pdf" : "size-uncompressed.pdf");
    TRgPDFDocumentFilter writer(QString::fromStdString(file.string()));
    writer.ReportRgPrinter = &printer;
    writer.FontMode = TFontHandling::fhSubstitute;
    writer.CompressStreams = compress;
    writer.CompressImages = compress;
    // The size is read while the writer is still alive, so it relies on the Finish call that ends
    // RunReport to have put the whole file on disk.
    RunReport(writer);
    std::printf("pdf_bytes_per_page%s %.0f bytes\n", compress ? "" : "_uncompressed",
                static_cast<double>(std::filesystem::file_size(file)) / kPages);
  }
  std::printf("pdf_qt_bytes_per_page %.0f bytes\n", static_cast<double>(PrintThroughQt(folder / "qt.pdf")) / kPages);

  // The shell's lookup fails when soffice is not installed. That is reported as skipped and the
  // program still returns 0, because the writer's own figures are already printed.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    std::printf("pdf_libreoffice_pages_per_s skipped (no soffice)\n");
    return 0;
  }
  // The peer's own start takes half a minute: a small pass leaves it out.
  if (vandrel::test::BenchSmallPass()) {
    std::printf("pdf_libreoffice_pages_per_s skipped (small pass)\n");
    return 0;
  }
  const auto emfFolder = folder / "emf";
  std::filesystem::create_directories(emfFolder);
  for (int page = 1; page <= kPages; ++page) {
    const std::vector<std::uint8_t> bytes = RecordPage(page);
    // Adding 1000 keeps the names equally long, page1001 to page1200, so they sort in page order.
    // The temporary stream closes at the end of the statement, which puts the file on disk before
    // soffice starts.
    std::ofstream(emfFolder / ("page" + std::to_string(1000 + page) + ".emf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The cd lets the shell expand *.emf inside the folder. A profile of its own keeps the call
  // apart from an office already running under the user's profile.
  const std::string command = "cd '" + emfFolder.string() +
                              "' && soffice --headless --norestore -env:UserInstallation=file://" +
                              (folder / "lo-profile").string() + " --convert-to pdf --outdir out *.emf >/dev/null 2>&1";
  // The measured time includes the office's start and the setting up of its new profile, not just
  // the conversion.
  const auto loStart = Clock::now();
  const int status = std::system(command.c_str());
  const double loSeconds = Since(loStart);
  int converted = 0;
  // directory_iterator throws on a folder that does not exist, as when nothing was converted. The
  // files are counted besides checking the exit status, so a partly finished conversion gives no
  // speed figure.
  if (std::filesystem::exists(emfFolder / "out"))
    for (const auto& entry : std::filesystem::directory_iterator(emfFolder / "out"))
      if (entry.path().extension() == ".pdf") ++converted;
  if (status != 0 || converted != kPages) {
    std::printf("pdf_libreoffice_pages_per_s failed (%d of %d pages)\n", converted, kPages);
    return 0;
  }
  const double theirs = kPages / loSeconds;
  std::printf("pdf_libreoffice_pages_per_s %.1f pages/s\n", theirs);
  std::printf("pdf_export_vs_libreoffice %.1f times\n", ours / theirs);
  return 0;
}
