// The report printer onto a PDF printer: pages, ranges, stored pages and
// their progress, checked with the PDF tools.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QProgressBar>
#include <filesystem>
#include <string>

#include "reports/RgPrinter.h"
#include "reports/RgProgressForm.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

namespace fs = std::filesystem;

// Writes "Page <number>" at its place: the test's witness of each page.
class PageNumberText : public TRgPrintable {
 public:
  // The base class prints first, then the text goes 200 to the right of and 100 below the band's
  // offset. The number is read while printing, so it is the report's current page and not a stored
  // value.
  void Print(double offsetX, double offsetY) override {
    TRgPrintable::Print(offsetX, offsetY);
    TRgReportPrinter* printer = Report()->Printer();
    // Without a canvas nothing is written.
    if (Canvas* canvas = printer->GetCanvas()) {
      canvas->SetFont(Font{"Arial", -printer->YSize(60)});
      canvas->TextOut(printer->XPos(offsetX + 200), printer->YPos(offsetY + 100),
                      "Page " + std::to_string(Report()->PageNumber));
    }
  }
};

// A progress window that notes what it is told and may cancel at a percentage.
class NotingWindow : public TRgProgressWindow {
 public:
  // The default of -1 matches no percentage, so such a window just takes notes. The log belongs to
  // the test and has to outlive the window.
  explicit NotingWindow(std::vector<std::string>& log, int cancelAt = -1) : log_(log), cancelAt_(cancelAt) {}
  void Show(const QString& caption) override { log_.push_back("show " + caption.toStdString()); }
  void Step(int percent) override {
    // Noted before the cancel, so the step that cancels still appears in the log.
    log_.push_back(std::to_string(percent));
    if (percent == cancelAt_ && OnCancel) OnCancel();
  }
  void Close() override { log_.push_back("close"); }

 private:
  std::vector<std::string>& log_;
  int cancelAt_;
};

// The system printer over a PDF file, noting aborted jobs.
class PdfPrinter : public TRgQtSystemPrinter {
 public:
  explicit PdfPrinter(QPrinter& printer) : TRgQtSystemPrinter(printer) {}
  void AbortJob() override {
    // Has to be asked before the base class call, which closes the job. An abort without an open
    // job is not counted.
    if (JobOpen()) ++aborted;
    TRgQtSystemPrinter::AbortJob();
  }
  int aborted = 0;
};

// The system printer holds a reference to the Qt printer, which is therefore declared before it.
// SetUp names the PDF file and builds the report; a test adds rows with Rows, prints, and then
// reads the file back through command line tools.
class RgPrinterPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::MakeTempFolder("pdf");
    pdf = folder / "report.pdf";
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(pdf.string()));
    qprinter.setPageSize(QPageSize(QPageSize::A4));
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    report.ReportTitle = "Votes";
    // One record per page: the detail band fills the page body.
    auto* detail = report.Add<TRgBand>(rbDetail);
    // Two such bands would need 4000 of a page that is 2970 long, so each record starts a new
    // page.
    detail->Size.SetHeight(2000);
    detail->AddPrintable<PageNumberText>();
  }

  // Rows are appended before the dataset is opened and handed to the report, so this comes before
  // any printing.
  void Rows(int count) {
    for (int i = 0; i < count; ++i) data.AppendRow({i});
    data.SetActive(true);
    report.SetDataSet(&data);
  }

  // Gives -1 when the tool printed no page count, for example because the file is missing. The
  // offset of 6 skips "Pages:", and stoi skips the spaces after it.
  int PdfPages() {
    const auto info = test::RunCommand("pdfinfo '" + pdf.string() + "'");
    const auto at = info.output.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.output.substr(at + 6));
  }
  // The same number as first and last page limits the output to one page; the final dash sends the
  // text to standard output.
  std::string PageText(int page) {
    return test::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                            pdf.string() + "' -")
        .output;
  }
  void ExpectCleanA4() {
    const auto info = test::RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.output.find("pts (A4)"), std::string::npos) << info.output;
    // qpdf returns 0 only if it found neither errors nor warnings.
    const auto check = test::RunCommand("qpdf --check '" + pdf.string() + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }

  fs::path folder, pdf;
  QPrinter qprinter{QPrinter::HighResolution};
  PdfPrinter system{qprinter};
  TReport report;
  MemoryDataset data{{{"N", FieldType::Integer}}};
};

TEST_F(RgPrinterPdf, ThirtyPagesEachWithItsNumber) {
  Rows(30);
  // The report asks this function for its printer, so the pages go straight to the PDF without
  // being stored first.
  report.PrinterFactory = [&] {
    auto printer = std::make_unique<TRgPrinter>(&report, &system);
    printer->SetDestination(TRgPrinterDestination::rgdPrinter);
    return printer;
  };
  report.Print();
  EXPECT_EQ(PdfPages(), 30);
  // The line break belongs to the search text: without it "Page 3" would also be found on page 30.
  for (int page = 1; page <= 30; ++page)
    EXPECT_NE(PageText(page).find("Page " + std::to_string(page) + "\n"), std::string::npos) << page;
  ExpectCleanA4();
}

TEST_F(RgPrinterPdf, APageRangePrintsOnlyItsPages) {
  Rows(5);
  report.PrinterFactory = [&] {
    auto printer = std::make_unique<TRgPrinter>(&report, &system);
    printer->SetDestination(TRgPrinterDestination::rgdPrinter);
    // The report still makes all five pages, so the printed ones keep their numbers: the first PDF
    // page reads "Page 2".
    printer->FirstPage = 2;
    printer->LastPage = 3;
    return printer;
  };
  report.Print();
  ASSERT_EQ(PdfPages(), 2);
  EXPECT_NE(PageText(1).find("Page 2"), std::string::npos);
  EXPECT_NE(PageText(2).find("Page 3"), std::string::npos);
  ExpectCleanA4();
}

TEST_F(RgPrinterPdf, WithoutAFactoryTheReportPrintsOnTheProgramsPrinter) {
  Rows(2);
  TCustomReport::DefaultSystemPrinter = &system;
  report.Print();
  // The pointer is shared by all reports and would otherwise outlive the fixture's printer.
  TCustomReport::DefaultSystemPrinter = nullptr;
  ASSERT_EQ(PdfPages(), 2);
  EXPECT_NE(PageText(2).find("Page 2"), std::string::npos);
}

// Runs the report into the store of a printer of its own.
void RunIntoStore(TCustomReport& report, TRgPrinter& printer) {
  // The previous printer is put back at the end, because the one passed in is local to the test
  // and the report must not keep pointing to it.
  TRgReportPrinter* previous = report.Printer();
  report.SetReportPrinter(&printer);
  report.CreateReport();
  report.SetReportPrinter(previous);
}

TEST_F(RgPrinterPdf, StoredPagesPrintWithProgress) {
  Rows(5);
  std::vector<std::string> log;
  report.ProgressFactory = [&] { return std::make_unique<NotingWindow>(log); };
  int afterPrint = 0;
  report.AfterPrint = [&](TCustomReport&) { ++afterPrint; };
  TRgPrinter printer(&report, &system);
  RunIntoStore(report, printer);
  ASSERT_EQ(printer.Status(), TRgPrinterStatus::mpFinished);
  ASSERT_EQ(printer.PageCount(), 5);
  // Filling the store may already have fired the event, so the count starts again and covers Print
  // alone.
  afterPrint = 0;
  // Three pages are printed, so the progress is 1/3, 2/3 and 3/3, rounded to 33, 67 and 100.
  printer.FirstPage = 3;
  printer.LastPage = 5;
  ASSERT_TRUE(printer.Print());
  EXPECT_EQ(log, (std::vector<std::string>{"show Printing progress", "33", "67", "100", "close"}));
  EXPECT_EQ(afterPrint, 1);
  ASSERT_EQ(PdfPages(), 3);
  // PDF page 1 holds stored page 3, hence the shift by 2.
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(PageText(page).find("Page " + std::to_string(page + 2)), std::string::npos) << page;
  ExpectCleanA4();
}

// The engine's own window: of 33, 67 and 100 it shows only 100.
class GaugeWatch : public TRgProgressForm {
 public:
  explicit GaugeWatch(std::vector<int>& shown) : shown_(shown) {}
  void Step(int percent) override {
    // The real window handles the step first, so the value noted is what the gauge shows
    // afterwards.
    TRgProgressForm::Step(percent);
    shown_.push_back(Gauge->value());
  }

 private:
  std::vector<int>& shown_;
};

TEST_F(RgPrinterPdf, TheProgressWindowRedrawsOnlyOnFifths) {
  Rows(5);
  TRgPrinter printer(&report, &system);
  RunIntoStore(report, printer);
  std::vector<int> shown;
  report.ProgressFactory = [&] { return std::make_unique<GaugeWatch>(shown); };
  // With no last page set, printing runs to the end of the store: again three steps. 33 and 67 are
  // not multiples of 5, so the gauge stays at 0 until 100.
  printer.FirstPage = 3;
  ASSERT_TRUE(printer.Print());
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 100}));
}

TEST_F(RgPrinterPdf, ACancelStopsAfterThePageAndAbortsTheJob) {
  Rows(5);
  std::vector<std::string> log;
  TRgPrinter printer(&report, &system);
  RunIntoStore(report, printer);
  // Five pages advance by 20 percent each, so 40 is reached after the second page and the third is
  // not printed.
  report.ProgressFactory = [&] { return std::make_unique<NotingWindow>(log, 40); };
  // A cancelled print still returns true; the cancel shows only in the aborted job.
  ASSERT_TRUE(printer.Print());
  EXPECT_EQ(log, (std::vector<std::string>{"show Printing progress", "20", "40", "close"}));
  EXPECT_EQ(system.aborted, 1);
  EXPECT_FALSE(system.JobOpen());
}

}  // namespace
