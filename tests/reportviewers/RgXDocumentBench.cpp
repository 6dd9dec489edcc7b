// Figures of the page-document component over a 300-page document with 45
// text lines and a picture on every page (as a report run writes it, the
// pictures LZW-packed): loading it, drawing one page at 100 per cent, and a
// search over all pages (the text index built, then matched).
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/os/HeapPolicy.h"
#include "reportviewers/RgXDocument.h"
#include "reportviewers/RgXMLSFilt.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::MsSince;

// The sizes are tenths of a millimetre, so 2100 by 2970 is an A4 page. The last of the 45 rows
// starts at 300 + 44 * 55 = 2720 and still fits. The "&" in each row makes the writer escape it
// and the loader decode it.
QByteArray Document(int pages) {
  constexpr int kRows = 45;
  QImage image(160, 120, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(x, y * 2, (x + y) % 256));
  TRgXDocumentFilter writer;
  writer.Start(2100, 2970, nullptr);
  TRgExportFont font;
  for (int page = 1; page <= pages; ++page) {
    writer.NewPage();
    for (int row = 0; row < kRows; ++row)
      writer.TextOut(
          200, 300 + row * 55, font, 0xFFFFFF, TRgAlignment::taLeftJustify,
          QStringLiteral("%1  Delegate %2, Organisation %3 & partners").arg(page * kRows + row).arg(row).arg(page));
    TRgGraphic line = TRgGraphic::Shape(TRgGraphicKind::rgkHorLine, Rect{0, 0, 700, 1}, Pen{}, Brush{});
    writer.AcceptGraphic(40, 100, line);
    TRgGraphic picture;
    picture.kind = TRgGraphicKind::rgkPicture;
    picture.name = QStringLiteral("Photo");
    picture.bounds = Rect{0, 0, 160, 120};
    QImage shown = image;
    // One pixel differs from page to page, so neighbouring pages don't carry identical pictures.
    shown.setPixelColor(0, 0, QColor(page % 256, 0, 0));
    picture.bitmap = Bitmap(shown);
    writer.AcceptGraphic(600, 40, picture);
    writer.EndPage();
  }
  writer.Finish();
  return writer.MemoryOutput();
}
}  // namespace

int main(int argc, char** argv) {
  // The heap as the program sets it.
  KeepLargeBlocksInHeap();
  vandrel::test::PrepareTestEnvironment();
  // Must be set before the application object is built, because Qt picks its platform plugin
  // there.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int kPages = vandrel::test::BenchCount(300, 10);
  const QByteArray bytes = Document(kPages);
  TRgXDocument document;
  document.LoadFromBytes(bytes);  // warm-up
  auto start = Clock::now();
  document.LoadFromBytes(bytes);
  const double load = MsSince(start);
  if (document.Pagecount() != kPages) std::fprintf(stderr, "loaded %d pages\n", document.Pagecount());
  document.RenderPage(1);  // warm-up: fonts
  const int kDraws = vandrel::test::BenchCount(20, 2);
  start = Clock::now();
  // Steps of 37 spread the draws over the document: with 300 pages they take pages 1, 38, 75 and
  // so on, and 20 draws hit 20 different ones.
  for (int i = 0; i < kDraws; ++i) document.RenderPage(1 + (i * 37) % kPages);
  const double draw = MsSince(start) / kDraws;
  if (document.LastPageImage().width() != 794) std::fprintf(stderr, "page not drawn\n");
  start = Clock::now();
  document.MakeTextIndex();
  std::vector<std::pair<QString, int>> found;
  // The upper-case query forces a match without regard to case. The " &" ends the number, so with
  // 300 pages "299 &" fits the rows of one page.
  document.FindText(QStringLiteral("ORGANISATION %1 &").arg(kPages - 1), false, found);
  const double search = MsSince(start);
  // One hit for each of the 45 rows. A wrong count is reported on stderr, but the figures are
  // still printed and the exit code stays 0.
  if (found.size() != 45) std::fprintf(stderr, "search found %zu\n", found.size());
  std::printf("rgx_load_ms %.1f ms (%d pages, %.1f MB)\n", load, kPages, bytes.size() / 1048576.0);
  std::printf("rgx_page_draw_ms %.1f ms\n", draw);
  std::printf("rgx_search_ms %.1f ms\n", search);
  return 0;
}
