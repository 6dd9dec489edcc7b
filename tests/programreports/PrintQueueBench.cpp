// Figures of printing for real: the 200-page delegate list through a CUPS
// queue of a private print service to its file, beside the same report
// written by the PDF writer. Every step has a bound: a step that outlasts it
// ends the run with the step's name and the print service's state.
#include <sqlite3.h>

#include <QApplication>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/forms/PrintQueue.h"
#include "programreports/DelegateReport.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgQtSystemPrinter.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/PrivateCups.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {
using SteadyClock = std::chrono::steady_clock;
using vandrel::test::Since;

const int kPages = vandrel::test::BenchCount(200, 10);
constexpr const char* kFigure = "print_200_pages_s";

// Ends the process when a step outlasts its bound, so the benchmark cannot
// hang scripts/bench: it names the step, lets the caller say what it knows
// (the print service's jobs and log) and exits with a failure.
class StepBound {
 public:
  explicit StepBound(std::function<void()> onExpiry) : onExpiry_(std::move(onExpiry)), thread_([this] { Watch(); }) {}
  ~StepBound() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  StepBound(const StepBound&) = delete;
  StepBound& operator=(const StepBound&) = delete;

  void Begin(const char* step, std::chrono::seconds bound) {
    {
      std::lock_guard lock(mutex_);
      step_ = step;
      bound_ = bound;
      deadline_ = SteadyClock::now() + bound;
    }
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!finished_) {
      if (changed_.wait_until(lock, deadline_) == std::cv_status::no_timeout || SteadyClock::now() < deadline_)
        continue;
      std::fprintf(stderr, "%s failed: %s did not end within %lld s\n", kFigure, step_,
                   static_cast<long long>(bound_.count()));
      onExpiry_();
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }

  std::function<void()> onExpiry_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* step_ = "start";
  std::chrono::seconds bound_{0};
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
  bool finished_ = false;
  std::thread thread_;
};

int Fail(const QString& why) {
  std::fprintf(stderr, "%s failed: %s\n", kFigure, qPrintable(why));
  return 1;
}

int CountPages(TDelegateReport& report) {
  EventLog log;
  int pages = 0;
  report.PrinterFactory = [&] { return std::make_unique<CountingPrinter>(log, pages); };
  report.Print();
  report.PrinterFactory = nullptr;
  return pages;
}

// Adds delegates first .. first + count - 1 in one transaction: one row at a
// time through the data module waits for the disk on every row, which for
// the thousands of rows 200 pages hold takes minutes on a busy machine.
bool AddDelegates(const std::filesystem::path& file, int first, int count, QString& error) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_busy_timeout(db, 5000) == SQLITE_OK && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == 0 &&
       sqlite3_prepare_v2(db,
                          "INSERT INTO Delegate (FirstName, LastName, Organisation, DelFunction, VoteWeight) "
                          "VALUES (?, ?, 'Organisation', 'Member', 1.0)",
                          -1, &insert, nullptr) == SQLITE_OK;
  for (int i = first; ok && i < first + count; ++i) {
    const QByteArray firstName = QStringLiteral("First %1").arg(i).toUtf8();
    const QByteArray lastName = QStringLiteral("Delegate %1").arg(i, 6, 10, QChar(u'0')).toUtf8();
    sqlite3_bind_text(insert, 1, firstName.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, lastName.constData(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) error = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vandrel::test::PrivateCups cups;
  StepBound bound([&cups] {
    std::fprintf(stderr, "%s\n", qPrintable(cups.Diagnosis()));
    cups.Discard();
  });

  using std::chrono::seconds;
  bound.Begin("starting the print service", seconds(60));
  QString reason;
  if (!cups.Start(reason)) {
    std::fprintf(stderr, "%s skipped: %s\n", kFigure, qPrintable(reason));
    return 0;
  }
  if (!cups.AddQueue(QStringLiteral("bench"), true, reason)) return Fail(QStringLiteral("no queue: ") + reason);
  printqueue::ForgetServer();

  bound.Begin("filling the delegate list", seconds(240));
  ReportData data;
  const std::filesystem::path table = data.folder / "Delegate.DB";
  // Rows go in as many at a time as a sample says the missing pages hold,
  // until the list fills the pages.
  int rows = 0;
  auto addRows = [&](int count) {
    const bool added = AddDelegates(table, rows, count, reason);
    rows += count;
    data.dm1->DelegateTable.Refresh();
    return added;
  };
  constexpr int kSample = 500;
  if (!addRows(kSample)) return Fail(reason);
  TDelegateReport report(data.DelegatesInput());
  int pages = CountPages(report);
  if (pages <= 0) return Fail(QStringLiteral("the sample list has no pages"));
  const double rowsPerPage = static_cast<double>(kSample) / pages;
  for (int round = 0; round < 3 && pages < kPages; ++round) {
    if (!addRows(static_cast<int>(std::ceil((kPages - pages) * rowsPerPage)))) return Fail(reason);
    pages = CountPages(report);
  }
  if (pages < kPages) return Fail(QStringLiteral("the list has %1 pages, not %2").arg(pages).arg(kPages));

  bound.Begin("the PDF writer's export", seconds(180));
  const auto folder = vandrel::test::MakeTempFolder("bench");
  const QString pdf = QString::fromStdString((folder / "delegates.pdf").string());
  auto start = SteadyClock::now();
  {
    vandrel::reportviewers::TRgPDFDocumentFilter writer(pdf);
    if (!report.ExportToFilter(writer)) return Fail(QStringLiteral("the PDF writer wrote no ") + pdf);
  }
  const double pdfSeconds = Since(start);

  bound.Begin("drawing and sending the print job", seconds(180));
  ProgramPrinter printer;
  printer.Install();
  printer.PrepareForPrint(QString());
  if (printer.PrinterName() != QStringLiteral("bench"))
    return Fail(QStringLiteral("the program's printer is \"%1\", not the queue \"bench\"").arg(printer.PrinterName()));
  start = SteadyClock::now();
  report.Print();
  if (!printer.System().JobError().isEmpty()) return Fail(printer.System().JobError());
  if (printer.System().LastJobId() <= 0) return Fail(QStringLiteral("no job reached the queue"));
  const double sentSeconds = Since(start);

  bound.Begin("the queue's job", seconds(180));
  if (!cups.WaitForJobs(std::chrono::seconds(150), &reason)) return Fail(reason);
  const double printSeconds = Since(start);
  bound.Begin("reading the queue's file", seconds(60));
  const QFileInfo output(cups.OutputFile(QStringLiteral("bench")));
  if (output.size() <= 0) return Fail(QStringLiteral("the queue wrote nothing to ") + output.filePath());
  // The whole list went through: its last delegate is on the paper.
  const QString last = QStringLiteral("Delegate %1").arg(rows - 1, 6, 10, QChar(u'0'));
  if (!vandrel::test::PrivateCups::PdfText(output.filePath()).contains(last))
    return Fail(QStringLiteral("the queue's file %1 lacks the list's last row, %2").arg(output.filePath(), last));
  bound.Begin("ending", seconds(30));

  std::printf("%s %.2f s\n", kFigure, printSeconds);
  std::printf("print_200_pages_sent_s %.2f s\n", sentSeconds);
  std::printf("print_200_pages_pdf_writer_s %.2f s\n", pdfSeconds);
  std::printf("print_200_pages_pages %d pages\n", pages);
  return 0;
}
