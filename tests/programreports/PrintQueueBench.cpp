// Figures of printing for real: the 200-page delegate list through a CUPS
// queue of a private print service to its file, beside the same report
// written by the PDF writer.
#include <QApplication>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/PrintQueue.h"
#include "programreports/DelegateReport.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgQtSystemPrinter.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/support/PrivateCups.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int kPages = 200;

class CountingPrinter : public RecordingPrinter {
 public:
  CountingPrinter(EventLog& log, int& pages) : RecordingPrinter(log), pages_(pages) {}
  ~CountingPrinter() override { pages_ = static_cast<int>(pages.size()); }

 private:
  int& pages_;
};

int CountPages(TDelegateReport& report) {
  EventLog log;
  int pages = 0;
  report.PrinterFactory = [&] { return std::make_unique<CountingPrinter>(log, pages); };
  report.Print();
  report.PrinterFactory = nullptr;
  return pages;
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  test::PrivateCups cups;
  QString reason;
  if (!cups.Start(reason)) {
    std::fprintf(stderr, "print_200_pages_s skipped: %s\n", qPrintable(reason));
    return 0;
  }
  if (!cups.AddQueue(QStringLiteral("bench"), true, reason)) {
    std::fprintf(stderr, "no queue: %s\n", qPrintable(reason));
    return 1;
  }
  printqueue::ForgetServer();

  ReportData data;
  // As many delegates as fill the pages: a sample gives the rows a page holds.
  int delegates = 0;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i, ++delegates)
      data.AddDelegate(QStringLiteral("First %1").arg(delegates),
                       QStringLiteral("Delegate %1").arg(delegates, 6, 10, QChar('0')));
  };
  add(500);
  int pages = 0;
  {
    TDelegateReport sample;
    pages = CountPages(sample);
  }
  if (pages <= 0) return 1;
  add(static_cast<int>(static_cast<double>(delegates) / pages * kPages) - delegates + 1);
  TDelegateReport report;
  pages = CountPages(report);

  const auto folder = vandrel::test::MakeTempFolder("bench");
  const QString pdf = QString::fromStdString((folder / "delegates.pdf").string());
  auto start = Clock::now();
  {
    vandrel::reportviewers::TRgPDFDocumentFilter writer(pdf);
    if (!report.ExportToFilter(writer)) return 1;
  }
  const double pdfSeconds = Since(start);

  ProgramPrinter printer;
  printer.Install();
  printer.PrepareForPrint(QString());
  start = Clock::now();
  report.Print();
  if (!printer.System().JobError().isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(printer.System().JobError()));
    return 1;
  }
  if (!cups.WaitForJobs(std::chrono::minutes(5))) return 1;
  const double printSeconds = Since(start);
  if (QFileInfo(cups.OutputFile(QStringLiteral("bench"))).size() <= 0) return 1;

  std::printf("print_200_pages_s %.2f s\n", printSeconds);
  std::printf("print_200_pages_pdf_writer_s %.2f s\n", pdfSeconds);
  std::printf("print_200_pages_pages %d pages\n", pages);
  return 0;
}
