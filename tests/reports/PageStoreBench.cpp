// Figures of the page store: 30 report pages into the store and back, in
// order and in reverse, plain and compressed; and the same 30 pages printed
// to a PDF printer.
#include <QGuiApplication>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/canvas/EmfRecorder.h"
#include "reports/RgPageList.h"
#include "reports/RgPrinter.h"
#include "reports/RgQtSystemPrinter.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {
using Clock = std::chrono::steady_clock;

using vandrel::test::Since;

constexpr int kPages = 30;

// A list page: a header, 45 rows of text with a rule under each, a footer.
void DrawListPage(Canvas& canvas, int number, double factor) {
  // Turns tenths of a millimetre into device pixels and cuts off the fraction: at 96 per inch, 50
  // becomes 18.9 and then 18.
  auto px = [factor](double tenthMm) { return static_cast<int>(tenthMm * factor); };
  canvas.SetFont(Font{"Arial", -px(50)});
  canvas.TextOut(px(200), px(100), "Participants by seat, page " + std::to_string(number));
  canvas.SetFont(Font{"Arial", -px(35)});
  for (int row = 0; row < 45; ++row) {
    // The last row starts at 250 + 44 * 55 = 2670, which keeps it above the footer at 2800.
    const int y = px(250 + row * 55);
    // Page 1 shows 45 to 89 and page 2 shows 90 to 134, so row numbers don't repeat between pages.
    canvas.TextOut(px(200), y, std::to_string(number * 45 + row));
    canvas.TextOut(px(400), y,
                   "Participant " + std::to_string(number * 45 + row) + ", Organisation " + std::to_string(row % 9));
    // The rule lies 50 below the row's top, and the next row starts at 55.
    canvas.MoveTo(px(200), y + px(50));
    canvas.LineTo(px(1900), y + px(50));
  }
  canvas.TextOut(px(200), px(2800), "Page " + std::to_string(number));
}

std::vector<TRgPageImage> RecordPages() {
  std::vector<TRgPageImage> pages;
  for (int i = 1; i <= kPages; ++i) {
    EmfRecorder page(794, 1123);
    // An inch is 254 tenths of a millimetre, so this factor makes the 2100 of an A4 width about
    // 794 pixels, the width of the recorder.
    DrawListPage(page, i, 96 / 254.0);
    pages.push_back(page.Finish());
  }
  return pages;
}

struct StoreFigures {
  double write = 0, forward = 0, reverse = 0;  // pages per second
  std::int64_t bytes = 0;
};

// Times writing, reading forward and reading in reverse as separate sums over the rounds. A new
// store in each round keeps earlier pages out of the figures, and building it happens before the
// clock starts.
StoreFigures Measure(const std::vector<TRgPageImage>& pages, bool compressed, int rounds) {
  StoreFigures f;
  double writeSeconds = 0, forwardSeconds = 0, reverseSeconds = 0;
  for (int r = 0; r < rounds; ++r) {
    TRgPageList list;
    list.Compression = compressed;
    list.SetStream(std::make_unique<TRgStream>(250000));  // the default limit: the run spills
    auto start = Clock::now();
    for (const auto& page : pages) list.AddPage(page);
    // Finish belongs to the write time, so work the store leaves until the end is counted as well.
    list.Finish();
    writeSeconds += Since(start);
    f.bytes = list.Stream()->Size();
    start = Clock::now();
    // The store counts pages from 1 and the vector from 0, hence n - 1. A page that comes back
    // with another length ends the program, so no figures are printed for a failed read.
    for (int n = 1; n <= kPages; ++n)
      if (list.GetPage(n)->size() != pages[static_cast<std::size_t>(n - 1)].size()) std::abort();
    forwardSeconds += Since(start);
    start = Clock::now();
    for (int n = kPages; n >= 1; --n)
      if (list.GetPage(n)->size() != pages[static_cast<std::size_t>(n - 1)].size()) std::abort();
    reverseSeconds += Since(start);
  }
  // With 30 pages and 20 rounds, 600 pages in 0.5 seconds give 1200 pages per second.
  f.write = kPages * rounds / writeSeconds;
  f.forward = kPages * rounds / forwardSeconds;
  f.reverse = kPages * rounds / reverseSeconds;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);

  const std::vector<TRgPageImage> pages = RecordPages();
  std::int64_t plainBytes = 0;
  for (const auto& page : pages) plainBytes += static_cast<std::int64_t>(page.size());

  // The two calls may use different round counts and still compare, since the rates divide by the
  // rounds actually run and the byte size is that of a single round.
  const StoreFigures plain = Measure(pages, false, vandrel::test::BenchCount(20, 1));
  const StoreFigures coded = Measure(pages, true, vandrel::test::BenchCount(5, 1));
  std::printf("pagestore_write_pages_per_second %.0f pages/s\n", plain.write);
  std::printf("pagestore_read_pages_per_second %.0f pages/s\n", plain.forward);
  std::printf("pagestore_read_reverse_pages_per_second %.0f pages/s\n", plain.reverse);
  std::printf("pagestore_compressed_write_pages_per_second %.0f pages/s\n", coded.write);
  std::printf("pagestore_compressed_read_pages_per_second %.0f pages/s\n", coded.forward);
  // A ratio below 1 means the compressed store is smaller; both sizes are taken from the stream
  // after Finish.
  std::printf("pagestore_compressed_ratio %.3f of plain\n",
              static_cast<double>(coded.bytes) / static_cast<double>(plain.bytes));
  // The mean length of a recorded page before it enters the store, rounded down by the integer
  // division.
  std::printf("pagestore_page_bytes %lld bytes\n", static_cast<long long>(plainBytes / kPages));

  // 30 pages straight to a PDF printer, as a report prints them.
  const auto pdf = vandrel::test::MakeTempFolder("bench") / "pages.pdf";
  QPrinter qprinter(QPrinter::HighResolution);
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setOutputFileName(QString::fromStdString(pdf.string()));
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  TRgQtSystemPrinter system(qprinter);
  // The clock starts before the report printer is set up and is read after EndDoc, so opening and
  // closing the document are part of the figure.
  const auto start = Clock::now();
  TRgPrinter printer(nullptr, &system);
  printer.SetDestination(TRgPrinterDestination::rgdPrinter);
  printer.SetPaperSize(TRgPaperSize::A4);
  printer.BeginDoc();
  for (int i = 1; i <= kPages; ++i) {
    printer.NewPage();
    // The canvas is fetched anew after each NewPage, and the factor comes from the printer, so the
    // same layout fits its resolution.
    DrawListPage(*printer.GetCanvas(), i, printer.XFactor());
  }
  printer.EndDoc();
  std::printf("print_pdf_30_pages %.1f ms\n", Since(start) * 1e3);
  return 0;
}
