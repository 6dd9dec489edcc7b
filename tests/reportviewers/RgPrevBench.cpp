// Figures of the preview window over a 500-page report generated in the
// background (pages stored compressed): how soon the first page shows, how
// long the whole run takes with the window open, and a search over every
// stored page.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/FormSeams.h"
#include "platform/os/MainThread.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgSearchDlg.h"
#include "tests/reportviewers/PreviewFixtures.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::MsSince;
}  // namespace

// Times one preview run from a single start point, first to the first visible page and then to the
// finished report, and times a search over the stored pages separately. Generation runs in the
// background while this thread keeps processing events, so the window can update during the waits.
// Figures go to stdout and complaints about wrong results to stderr; a wrong result does not
// change the exit code.
int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  RegisterReportViewers();
  const int kPages = vandrel::test::BenchCount(500, 20);
  previewtest::LinesReport r(previewtest::LinesReport::kLinesPerPage * kPages);
  r.report.Options |= Compression;
  // Must be set before Preview, which starts the run.
  r.report.CreateInBGThread = true;
  const auto start = Clock::now();
  r.report.Preview();
  auto* window = dynamic_cast<TRgStandardPreview*>(r.report.PreviewPrinter()->PreviewForm());
  WaitProcessingEvents([&] { return window->RgPreview->Image()->ImageOK(); }, nullptr, std::chrono::seconds(60));
  const double first = MsSince(start);
  r.report.WaitForBackgroundRun(600000);
  // The end of the run is not enough: the window has to process its events before it enables
  // Print, and that ends the measurement.
  WaitProcessingEvents([&] { return window->Print->isEnabled(); }, nullptr, std::chrono::seconds(60));
  const double all = MsSince(start);
  if (r.report.PreviewPrinter()->PageCount() != kPages)
    std::fprintf(stderr, "generated %d pages\n", r.report.PreviewPrinter()->PageCount());
  // Has to be in place before FindButtonClick, whose dialog would otherwise wait for a user.
  dialogseam::ScopedFormAnswerer answerer([kPages](QWidget& form) -> std::optional<int> {
    if (auto* dialog = dynamic_cast<TSearchDlg*>(&form))
      dialog->Edit1->SetText(QStringLiteral("Line %1").arg(previewtest::LinesReport::kLinesPerPage * kPages - 1));
    return 1;
  });
  const auto searchStart = Clock::now();
  window->FindButtonClick();
  const double search = MsSince(searchStart);
  if (window->SearchResultBox->Items() != QStringList{QStringLiteral("Page %1").arg(kPages)})
    std::fprintf(stderr, "search found %s\n", qPrintable(window->SearchResultBox->Items().join(u',')));
  std::printf("preview_first_page_ms %.1f ms\n", first);
  std::printf("preview_all_pages_ms %.1f ms (%d pages)\n", all, kPages);
  std::printf("preview_search_ms %.1f ms\n", search);
  window->close();
  // Lets the window finish closing before the viewers are unregistered.
  QApplication::processEvents();
  UnregisterReportViewers();
  return 0;
}
