// The program's printer over a print service the test starts: a report goes
// through the print dialog's printer to a CUPS queue's file, the printer and
// paper chosen are the ones used, a queue that cannot print gives one message
// naming it and a failed action, and with no queue the print is a PDF file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/forms/FormSeams.h"
#include "platform/forms/PrintQueue.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogSeam.h"
#include "programreports/ReportAction.h"
#include "programreports/ShortVoteReport.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::test::PrivateCups;

namespace {

constexpr auto kJobBound = std::chrono::seconds(30);

// The main window's print dialog as the program runs it, over the installed printer.
struct SystemDialogHost : reports::test::TestReportHost {
  std::optional<PrintChoice> RunPrintDialog() override { return ReportHost::RunPrintDialog(); }
};

// Two voters with names and a tally; the program's printer installed; the
// print dialog confirmed (with a file name when given).
struct PrintData : vandrel::test::DelegateDatabase {
  SystemDialogHost host;
  ProgramPrinter printer;
  std::optional<QString> dialogFile;
  int dialogs = 0;
  dialogseam::ScopedStdDialogAnswerer answerer{[this](const dialogseam::StdDialogRequest& request) {
    dialogseam::StdDialogAnswer answer;
    if (request.kind != dialogseam::StdDialogKind::Print) return std::optional(answer);
    ++dialogs;
    answer.accepted = true;
    answer.printFlags = request.printFlags;
    if (dialogFile) answer.fileName = *dialogFile;
    return std::optional(answer);
  }};

  PrintData() {
    SetReportHost(&host);
    printqueue::ForgetServer();
    printer.Install();
    for (int seat = 1; seat <= 2; ++seat) AddSeat(seat, 1000 + seat);
    StartRunTimeTables();
    vandrel::test::Sqlite(dataRoot / "SeatInformation.DB",
                          "UPDATE SeatInformation SET DoesVote = 1, IsPresent = 1, VoteWeight = 1, "
                          "VoteResultManuallyEntered = 0;"
                          "UPDATE SeatInformation SET LastName = 'Adams', FirstName = 'Zed', VoteResult = 3 "
                          "WHERE SeatNumber = 1;"
                          "UPDATE SeatInformation SET LastName = 'Brown', FirstName = 'Ann', VoteResult = 1 "
                          "WHERE SeatNumber = 2;");
    dm3->SeatInfoForVoteControlTable.Refresh();
    host.tally.YesWeight = 1;
    host.tally.NoWeight = 1;
    host.matter = QStringLiteral("Budget 2027");
  }
  ~PrintData() { SetReportHost(nullptr); }

  ReportActionResult PrintShortResult(const QString& pdfFolder = {}) {
    ReportAction action;
    action.PdfFolder = pdfFolder;
    action.PdfName = QStringLiteral("Short vote result");
    return RunReportAction(
        action,
        [this] {
          return std::unique_ptr<TProgramReport>(std::make_unique<TShortVoteReport>(reports::test::HostVote(dataRoot)));
        },
        [](TProgramReport* report) { ShortVoteReport = static_cast<TShortVoteReport*>(report); }, {});
  }
};

struct Cups {
  PrivateCups cups;
  QString reason;
  bool started = cups.Start(reason);
};

void ExpectTheShortResult(const QString& text) {
  EXPECT_TRUE(text.contains(QStringLiteral("Adams"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Brown"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Budget 2027"))) << text.toStdString();
}

}  // namespace

TEST(ProgramPrinter, TheShortResultReachesTheDefaultQueuesFile) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("first"), false, error)) << error.toStdString();
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  PrintData data;
  EXPECT_EQ(data.printer.PrinterCount(), 2);
  EXPECT_EQ(data.printer.PrinterName(), QStringLiteral("hall"));

  const ReportActionResult result = data.PrintShortResult();
  ASSERT_EQ(result.Outcome, ReportActionOutcome::Done) << result.Error.toStdString();
  EXPECT_EQ(data.dialogs, 1);
  EXPECT_GT(data.printer.System().LastJobId(), 0);
  ASSERT_TRUE(service.cups.WaitForJobs(kJobBound));
  const QString text = PrivateCups::PdfText(service.cups.OutputFile(QStringLiteral("hall")));
  ExpectTheShortResult(text);
  EXPECT_FALSE(QFileInfo::exists(service.cups.OutputFile(QStringLiteral("first"))));
}

TEST(ProgramPrinter, TheChosenQueueIsUsedByEveryPrintWithTheReportsPaper) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("office"), false, error)) << error.toStdString();
  PrintData data;
  EXPECT_FALSE(data.printer.ChoosePrinter(QStringLiteral("nowhere")));
  ASSERT_TRUE(data.printer.ChoosePrinter(QStringLiteral("office")));
  // A page set up for another paper before: the report's own paper prints.
  data.printer.Printer().setPageSize(QPageSize(QPageSize::A5));

  for (int print = 0; print < 2; ++print) {
    const ReportActionResult result = data.PrintShortResult();
    ASSERT_EQ(result.Outcome, ReportActionOutcome::Done) << result.Error.toStdString();
    ASSERT_TRUE(service.cups.WaitForJobs(kJobBound));
    const QString file = service.cups.OutputFile(QStringLiteral("office"));
    ExpectTheShortResult(PrivateCups::PdfText(file));
    EXPECT_TRUE(PrivateCups::PdfPageSize(file).contains(QStringLiteral("A4")))
        << PrivateCups::PdfPageSize(file).toStdString();
    EXPECT_TRUE(service.cups.JobOptions(QStringLiteral("office")).contains(QStringLiteral("media=A4")))
        << service.cups.JobOptions(QStringLiteral("office")).toStdString();
    QFile::remove(file);
  }
  EXPECT_FALSE(QFileInfo::exists(service.cups.OutputFile(QStringLiteral("hall"))));
}

TEST(ProgramPrinter, APrintThatCannotHappenFailsWithOneMessageNamingThePrinter) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("spare"), false, error)) << error.toStdString();
  PrintData data;
  const struct {
    const char* name;
    std::function<void()> breakIt;
    const char* reason;
    const char* printer;  // the one the dialog showed
  } cases[] = {
      {"stopped", [&] { ASSERT_TRUE(service.cups.StopQueue(QStringLiteral("hall"), error)); }, "stopped", "hall"},
      {"removed", [&] { ASSERT_TRUE(service.cups.RemoveQueue(QStringLiteral("hall"), error)); }, "not installed",
       "hall"},
      // With the chosen queue gone, the remaining one is shown.
      {"no service", [&] { service.cups.Stop(); }, "does not answer", "spare"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Chosen while it was there; the cases break it one after the other.
    data.printer.ChoosePrinter(QStringLiteral("hall"));
    // The dialog showed the queue; it goes before the print is sent.
    dialogseam::ScopedStdDialogAnswerer breaking([&](const dialogseam::StdDialogRequest& request) {
      dialogseam::StdDialogAnswer answer;
      answer.accepted = request.kind == dialogseam::StdDialogKind::Print;
      answer.printFlags = request.printFlags;
      if (answer.accepted) c.breakIt();
      return std::optional(answer);
    });
    const ReportActionResult result = data.PrintShortResult();
    EXPECT_EQ(result.Outcome, ReportActionOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(u'"' + QLatin1String(c.printer) + u'"')) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.contains(QLatin1String(c.reason))) << result.Error.toStdString();
    EXPECT_EQ(data.printer.System().LastJobId(), 0);
  }
}

TEST(ProgramPrinter, WithNoQueueThePrintIsAPdfFile) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  PrintData data;
  EXPECT_FALSE(data.printer.HasQueues());
  EXPECT_EQ(data.printer.PrinterCount(), 1);

  // The automatic print: the PDF goes into the folder given, named after the report.
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("auto-files").string());
  ReportActionResult result = data.PrintShortResult(folder);
  ASSERT_EQ(result.Outcome, ReportActionOutcome::Done) << result.Error.toStdString();
  ExpectTheShortResult(PrivateCups::PdfText(folder + QStringLiteral("/Short vote result.pdf")));
  result = data.PrintShortResult(folder);
  ASSERT_EQ(result.Outcome, ReportActionOutcome::Done);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Short vote result (2).pdf")));

  // A file named in the print dialog.
  data.dialogFile = folder + QStringLiteral("/chosen.pdf");
  ASSERT_EQ(data.PrintShortResult(folder).Outcome, ReportActionOutcome::Done);
  ExpectTheShortResult(PrivateCups::PdfText(*data.dialogFile));

  // A file that cannot be written is no print.
  data.dialogFile = folder + QStringLiteral("/missing/folder/x.pdf");
  result = data.PrintShortResult(folder);
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Failed);
  EXPECT_TRUE(result.Error.contains(*data.dialogFile)) << result.Error.toStdString();
}

// With no queue every print dialog offers the PDF file chosen and named, also
// to a window that asks for no print to file; the file is put in place whole
// or not at all, and a box says where it went.
TEST(ProgramPrinter, WithNoQueueTheDialogOffersThePdfFileAndTheBoxSaysWhere) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  PrintData data;
  ASSERT_FALSE(data.printer.HasQueues());
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("offered").string());
  std::vector<dialogseam::StdDialogRequest> requests;
  dialogseam::ScopedStdDialogAnswerer recording([&](const dialogseam::StdDialogRequest& request) {
    requests.push_back(request);
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.printFlags = request.printFlags;
    return std::optional(answer);
  });
  QStringList boxes;
  dialogseam::ScopedAnswerer boxAnswerer([&](const dialogseam::BoxQuestion& box) {
    boxes << box.text;
    return static_cast<int>(kModalOk);
  });

  const QString expected = folder + QStringLiteral("/Short vote result.pdf");
  ReportActionResult result = data.PrintShortResult(folder);
  ASSERT_EQ(result.Outcome, ReportActionOutcome::Done) << result.Error.toStdString();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].printFlags & printdlg::kPrintToFile);
  EXPECT_FALSE(requests[0].printFlags & (printdlg::kHidePrintToFile | printdlg::kDisablePrintToFile));
  EXPECT_EQ(requests[0].fileName, expected);
  EXPECT_EQ(result.FileName, expected);
  ExpectTheShortResult(PrivateCups::PdfText(expected));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(u'"' + expected + u'"')) << boxes[0].toStdString();

  // A dialog of a window that asks for no file (the preview's Print) offers
  // it too: beside the last file, under a name nothing has.
  requests.clear();
  TRgPrintDialog dialog(TCustomReport::DefaultSystemPrinter);
  dialog.Options = poPageNums;
  ASSERT_TRUE(dialog.Execute());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].printFlags & printdlg::kPrintToFile);
  EXPECT_FALSE(requests[0].printFlags & printdlg::kHidePrintToFile);
  EXPECT_EQ(requests[0].fileName, folder + QStringLiteral("/Short vote result (2).pdf"));

  // The printer settings show the file as well.
  requests.clear();
  ASSERT_TRUE(data.printer.RunPrinterSettings());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].printFlags & printdlg::kPrintToFile);
  EXPECT_FALSE(requests[0].fileName.isEmpty());

  // A disk that fills while the file is written: no file at its name, no
  // box but the failure, and the error names the file.
  const QString second = folder + QStringLiteral("/Short vote result (2).pdf");
  SetFileFaultHook([](const std::filesystem::path& target) {
    return target.filename() == "Short vote result (2).pdf" ? FileFault::DiskFull : FileFault::None;
  });
  struct Unhook {
    ~Unhook() { SetFileFaultHook(nullptr); }
  } unhook;
  boxes.clear();
  result = data.PrintShortResult(folder);
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Failed);
  EXPECT_TRUE(result.Error.contains(second)) << result.Error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(second));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Short vote result.pdf")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(second)) << boxes[0].toStdString();
}

TEST(ProgramPrinter, APdfFileNamedInTheDialogLeavesTheQueueForTheNextPrint) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  PrintData data;
  data.dialogFile =
      QString::fromStdString(vandrel::test::MakeTempFolder("chosen").string()) + QStringLiteral("/vote.pdf");
  ASSERT_EQ(data.PrintShortResult().Outcome, ReportActionOutcome::Done);
  ExpectTheShortResult(PrivateCups::PdfText(*data.dialogFile));
  EXPECT_EQ(data.printer.System().LastJobId(), 0);

  data.dialogFile.reset();
  ASSERT_EQ(data.PrintShortResult().Outcome, ReportActionOutcome::Done);
  ASSERT_TRUE(service.cups.WaitForJobs(kJobBound));
  ExpectTheShortResult(PrivateCups::PdfText(service.cups.OutputFile(QStringLiteral("hall"))));
}

TEST(ProgramPrinter, WithoutThePrintClientLibraryThereIsNoQueueAndNothingIsSent) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  printqueue::ForgetServer();
  struct Restore {
    ~Restore() { printqueue::UseClientLibrary("libcups.so.2"); }
  } restore;
  printqueue::UseClientLibrary("libvandrel-absent-client.so.0");

  EXPECT_TRUE(printqueue::QueueNames().isEmpty());
  EXPECT_FALSE(ProgramPrinter::HasQueues());
  EXPECT_EQ(ProgramPrinter::PrinterCount(), 1);
  const QString problem = printqueue::QueueProblem(QStringLiteral("hall"));
  for (const char* part : {"\"hall\"", "does not answer", "libvandrel-absent-client.so.0"})
    EXPECT_TRUE(problem.contains(QLatin1String(part))) << problem.toStdString();
  const printqueue::Submitted sent =
      printqueue::SubmitPdf(QStringLiteral("hall"), QStringLiteral("/nonexistent.pdf"), QStringLiteral("Vote"), {});
  EXPECT_FALSE(sent.Sent());
  EXPECT_EQ(sent.error, problem);

  // The library named again, the queue is there.
  printqueue::UseClientLibrary("libcups.so.2");
  printqueue::ForgetServer();
  EXPECT_EQ(printqueue::QueueNames(), QStringList{QStringLiteral("hall")});
  EXPECT_TRUE(printqueue::QueueProblem(QStringLiteral("hall")).isEmpty());
}

TEST(ProgramPrinter, TheQueueListReadAheadIsTakenOnceThenAskedAgain) {
  Cups service;
  if (!service.started) GTEST_SKIP() << service.reason.toStdString();
  QString error;
  ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  printqueue::ForgetServer();
  {
    const printqueue::QueueNamesAhead ahead;
    EXPECT_EQ(ProgramPrinter::PrinterCount(), 1);
    ASSERT_TRUE(service.cups.AddQueue(QStringLiteral("office"), false, error)) << error.toStdString();
    // The queue added after the read is seen by the next question.
    QStringList names = printqueue::QueueNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("hall"), QStringLiteral("office")}));
  }
  // A read no one took leaves no answer behind.
  { const printqueue::QueueNamesAhead unused; }
  ASSERT_TRUE(service.cups.RemoveQueue(QStringLiteral("office"), error)) << error.toStdString();
  EXPECT_EQ(printqueue::QueueNames(), QStringList{QStringLiteral("hall")});
}
