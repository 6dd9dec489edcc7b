// Figures of the full open vote result of 500 seats with the organisation
// summary: written as PDF, RTF and worksheet, and its pages made per second.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "programreports/FullVoteReport.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/programreports/ConferenceFixture.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::Since;

const int kRuns = vandrel::test::BenchCount(5, 1);

// Milliseconds per run of one export.
template <typename Run>
double TimeRuns(Run run) {
  run();  // warm: fonts and the file system
  const auto start = Clock::now();
  for (int i = 0; i < kRuns; ++i) run();
  // The elapsed seconds are shared among the timed runs and turned into milliseconds: 2 s over 5
  // runs gives 400. The warm run is not in the sum, as the clock starts after it.
  return Since(start) / kRuns * 1000;
}

}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  // Has to be set before the QApplication is made, which picks its platform plugin while it is
  // constructed; without it the run would need a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ConferenceData data;
  data.reportHost.summaryMode = 1;
  const auto folder = vandrel::test::MakeTempFolder("bench");
  const QString pdf = QString::fromStdString((folder / "vote.pdf").string());
  const QString rtf = QString::fromStdString((folder / "vote.rtf").string());
  const QString xls = QString::fromStdString((folder / "vote.xls").string());

  TFullVoteReport report(data.Vote());
  // The writer is made and destroyed inside every run, so opening and finishing the file are part
  // of the time. An export that fails ends the process before any figure is printed.
  const double pdfMs = TimeRuns([&] {
    vandrel::reportviewers::TRgPDFDocumentFilter writer(pdf);
    if (!report.ExportToFilter(writer)) std::exit(1);
  });
  const double rtfMs = TimeRuns([&] {
    if (!report.ExportAsRTF(rtf)) std::exit(1);
  });
  const double xlsMs = TimeRuns([&] {
    if (!report.ExportAsExcel(xls)) std::exit(1);
  });

  EventLog log;
  int pages = 0;
  // Each Print gets a new counting printer in place of a real one. The lambda refers to log and
  // pages, so both have to live through the runs.
  report.PrinterFactory = [&] { return std::make_unique<CountingPrinter>(log, pages); };
  const double printMs = TimeRuns([&] { report.Print(); });

  std::printf("report_full_vote_500_pdf %.1f ms\n", pdfMs);
  std::printf("report_full_vote_500_rtf %.1f ms\n", rtfMs);
  std::printf("report_full_vote_500_xls %.1f ms\n", xlsMs);
  // printMs is the time of a single run, divided by 1000 to give seconds.
  std::printf("report_full_vote_pages_per_second %.0f pages/s\n", pages / (printMs / 1000));
  return 0;
}
