// Composite reports: several reports in one document, page numbers running
// on, a cancel that ends the whole job, and the print path's second call of
// OnAddReports. Bands without text: no display needed.
#include <gtest/gtest.h>

#include "reports/RgBand.h"
#include "reports/RgCompositeReport.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "tests/reports/FakeSystemPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::FakeSystemPrinter;

namespace {

// A report of `records` detail bands of 10 cm: two to a page.
struct Part {
  explicit Part(int records, std::vector<int>& pages) : records_(records) {
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    for (int i : {TRgPage::kTopMargin, TRgPage::kBottomMargin, TRgPage::kLeftMargin, TRgPage::kRightMargin})
      report.Page.SetValue(i, 100);
    report.ShowProgress = false;
    report.Add<TRgBand>(rbDetail)->Size.SetHeight(1000);
    report.OnNeedData = [this](TRgComponent&, bool& more) { more = asked++ < records_; };
    report.BeforePrint = [this](TCustomReport&, bool&) { asked = 0; };
    report.OnStartPage = [&pages](TCustomReport& r) { pages.push_back(r.PageNumber); };
  }
  TReport report;

 private:
  int records_;
  int asked = 0;
};

class CompositeReport : public ::testing::Test {
 protected:
  void SetUp() override {
    composite.OnAddReports = [this](TRgCompositeReport& c) {
      ++addCalls;
      for (Part* p : parts) c.AddReport(&p->report);
    };
    composite.OnFinished = [this](TRgCompositeReport&, TCustomReport* report) {
      finished.push_back(report ? report->Name : QStringLiteral("composite"));
    };
  }
  std::vector<int> pages;
  Part a{3, pages}, b{3, pages}, c{3, pages};
  std::vector<Part*> parts{&a, &b, &c};
  TRgCompositeReport composite;
  int addCalls = 0;
  std::vector<QString> finished;
};

TEST_F(CompositeReport, NoReportsStartNoDocumentButFinish) {
  parts.clear();
  composite.Prepare();
  ASSERT_NE(composite.ReportPrinter(), nullptr);
  EXPECT_EQ(composite.ReportPrinter()->Status(), TRgPrinterStatus::mpReady);
  EXPECT_EQ(finished, std::vector<QString>{QStringLiteral("composite")});
}

TEST_F(CompositeReport, ThreeReportsRunOnInOneDocument) {
  a.report.Name = "A";
  b.report.Name = "B";
  c.report.Name = "C";
  std::vector<int> started;
  composite.OnStartReport = [&](TRgCompositeReport&, TCustomReport&, int index) { started.push_back(index); };
  composite.Prepare();
  TRgPrinter* printer = composite.ReportPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->Status(), TRgPrinterStatus::mpFinished);
  // Nine bands, two to a page, the next report going on where the last stopped.
  EXPECT_EQ(printer->PageCount(), 5);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(finished, (std::vector<QString>{"A", "B", "C", "composite"}));
  // The reports have their own printers and tags back.
  EXPECT_EQ(a.report.Tag, 0);
  EXPECT_EQ(c.report.Tag, 0);
  EXPECT_EQ(c.report.Printer(), nullptr);

  // Reports that start on a new page: no page shared.
  pages.clear();
  b.report.StartNewPageInComposite = true;
  c.report.StartNewPageInComposite = true;
  composite.Prepare();
  EXPECT_EQ(composite.ReportPrinter()->PageCount(), 6);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CompositeReport, CancellingTheSecondReportStopsTheJob) {
  FakeSystemPrinter system;
  composite.PrinterFactory = [&](TCustomReport& carrier) { return std::make_unique<TRgPrinter>(&carrier, &system); };
  b.report.BeforePrint = [&](TCustomReport& r, bool&) { r.Cancel(); };
  std::vector<int> started;
  composite.OnStartReport = [&](TRgCompositeReport&, TCustomReport&, int index) { started.push_back(index); };
  composite.Print();
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  // The job was begun and aborted, never ended.
  ASSERT_FALSE(system.job.empty());
  EXPECT_EQ(system.job.front().rfind("begin", 0), 0u);
  EXPECT_EQ(system.job.back(), "abort");
  EXPECT_EQ(std::count(system.job.begin(), system.job.end(), "end"), 0);
  EXPECT_EQ(composite.ReportPrinter(), nullptr);
  EXPECT_FALSE(composite.Generating());
  // Print asks for the reports twice; the list is cleared between.
  EXPECT_EQ(addCalls, 2);
  EXPECT_EQ(composite.Reports().size(), 3u);
}

TEST_F(CompositeReport, PrintMakesOneJob) {
  FakeSystemPrinter system;
  composite.PrinterFactory = [&](TCustomReport& carrier) { return std::make_unique<TRgPrinter>(&carrier, &system); };
  composite.ReportTitle = "Agenda";
  composite.Print();
  EXPECT_EQ(std::count(system.job.begin(), system.job.end(), "begin Agenda"), 1);
  EXPECT_EQ(std::count(system.job.begin(), system.job.end(), "end"), 1);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(addCalls, 2);
}

TEST_F(CompositeReport, PrinterSetupWithoutAPrinterIsCancelled) {
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  TCustomReport::DefaultSystemPrinter = nullptr;
  composite.Tag = 5;
  composite.PrinterSetup();
  EXPECT_EQ(composite.Tag, 1);
  a.report.PrinterSetup();
  EXPECT_EQ(a.report.Tag, 1);
  TCustomReport::DefaultSystemPrinter = saved;
}

// Background printing needs a printer; without one nothing runs.
TEST(ReportBackgroundPrint, WithoutAPrinterNothingHappens) {
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  TCustomReport::DefaultSystemPrinter = nullptr;
  std::vector<int> pages;
  Part p(3, pages);
  p.report.PrintBackground();
  EXPECT_FALSE(p.report.RunningInBackground());
  EXPECT_EQ(p.report.PreviewPrinter(), nullptr);
  EXPECT_TRUE(pages.empty());
  TCustomReport::DefaultSystemPrinter = saved;
}

}  // namespace
