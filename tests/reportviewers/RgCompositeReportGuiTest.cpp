// A composite report through the viewers: one PDF of every report with
// running page numbers, one preview window, the page-document viewer; and a
// report's own PreviewXML.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "platform/forms/FormSeams.h"
#include "reports/RgCompositeReport.h"
#include "reports/RgExport.h"
#include "reports/RgExprCtrls.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgXBrowser.h"
#include "tests/reportviewers/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::previewtest::LinesReport;
namespace fs = std::filesystem;

namespace {

// Puts a footer band on the report whose one item prints the page number after the text "Folio ".
// The number then reaches the exported PDF as plain text, so a test can search for "Folio 3"
// instead of measuring the layout.
void AddPageFooter(LinesReport& r) {
  TRgBand* footer = r.report.Add<TRgBand>(rbPageFooter);
  footer->Size.SetHeight(100);
  auto* number = footer->AddPrintable<TRgSysData>();
  number->SetData(rgsPageNumber);
  number->SetText(QStringLiteral("Folio "));
  number->Size.SetLeft(1500);
  number->Size.SetTop(10);
  number->Size.SetWidth(400);
  number->Size.SetHeight(60);
}

class CompositeViewers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page breaks the tests count on are computed with this global, so it is set before any
    // report is laid out.
    MetafileDPI = 96;
    RegisterReportViewers();
    for (LinesReport* r : {&a, &b, &c}) AddPageFooter(*r);
    // The composite asks for its reports through this callback, and the order of the AddReport
    // calls is the print order. It receives pointers to fixture members, which stay valid because
    // a, b and c are declared before the composite and so are destroyed after it.
    composite.OnAddReports = [this](TRgCompositeReport& comp) {
      for (LinesReport* r : {&a, &b, &c}) comp.AddReport(&r->report);
    };
  }
  void TearDown() override {
    // A widget released with deleteLater is destroyed only when its DeferredDelete event is
    // delivered, so that happens here, before the viewers are unregistered.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UnregisterReportViewers();
  }
  // 24 lines to a page with the footer: 90 lines on 4 pages.
  LinesReport a{30, QStringLiteral("A")}, b{30, QStringLiteral("B")}, c{30, QStringLiteral("C")};
  TRgCompositeReport composite;
};

TEST_F(CompositeViewers, OnePdfWithEveryPageAndRunningNumbers) {
  const fs::path folder = vandrel::test::MakeTempFolder("composite");
  const fs::path pdf = folder / "all.pdf";
  const auto* entry = RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("PDF"));
  ASSERT_NE(entry, nullptr);
  auto filter = entry->ExportFilterClass.Create(QString::fromStdString(pdf.string()));
  ASSERT_TRUE(composite.ExportToFilter(*filter));
  const auto info = vandrel::test::RunCommand("pdfinfo '" + pdf.string() + "'");
  // Four pages prove that a report starts on the page where the previous one stopped: 90 lines at
  // 24 to a page need 4. Three reports of 30 lines that each began a new page would need 2 + 2 + 2
  // = 6.
  EXPECT_NE(info.output.find("Pages:           4"), std::string::npos) << info.output;
  const auto text = vandrel::test::RunCommand("pdftotext -layout '" + pdf.string() + "' -").output;
  // Every report's lines, in order, and the numbers running over all pages.
  for (const char* s : {"Folio 1", "Folio 2", "Folio 3", "Folio 4", "Line 30"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // Page 3 is extracted alone to tie the number to its page; the search over the whole text only
  // shows that the number occurs somewhere.
  const auto page3 = vandrel::test::RunCommand("pdftotext -f 3 -l 3 '" + pdf.string() + "' -").output;
  EXPECT_NE(page3.find("Folio 3"), std::string::npos) << page3;
  EXPECT_EQ(text.find("Folio 5"), std::string::npos);
  EXPECT_EQ(vandrel::test::RunCommand("qpdf --check '" + pdf.string() + "'").exitCode, 0);

  // A cancelled composite export leaves no file under the final name.
  const fs::path cut = folder / "cut.pdf";
  // The cancel comes from the second of the three reports, so the export has to be dropped as a
  // whole after the first one has had its turn.
  b.report.BeforePrint = [](TCustomReport& r, bool&) { r.Cancel(); };
  auto second = entry->ExportFilterClass.Create(QString::fromStdString(cut.string()));
  EXPECT_FALSE(composite.ExportToFilter(*second));
  EXPECT_FALSE(fs::exists(cut));
}

TEST_F(CompositeViewers, OnePreviewWindowForAll) {
  composite.ReportTitle = QStringLiteral("All three");
  composite.Preview();
  TRgPrinter* printer = composite.ReportPrinter();
  ASSERT_NE(printer, nullptr);
  auto* w = dynamic_cast<TRgStandardPreview*>(printer->PreviewForm());
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(printer->PageCount(), 4);
  EXPECT_EQ(w->ThumbGrid->rowCount(), 4);
  ASSERT_NE(w->PreviewReport(), nullptr);
  EXPECT_EQ(w->PreviewReport()->CompositeReport, &composite);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Preview : All three"));
  w->close();
  QApplication::processEvents();
  // The composite gives up its printer only once the window is really destroyed, so after close()
  // the deferred deletion has to be delivered before the null check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(composite.ReportPrinter(), nullptr);
}

TEST_F(CompositeViewers, PreviewXmlOpensThePageDocumentViewer) {
  int viewers = 0, pages = 0;
  // Each viewer is counted and its page count read while it is open, then closed with result 2. A
  // viewer without a document would give -1, which cannot be mistaken for a real count.
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
    if (auto* viewer = dynamic_cast<TRgXStandardViewer*>(&form)) {
      ++viewers;
      pages = viewer->ShownDocument() ? viewer->ShownDocument()->Pagecount() : -1;
    }
    return 2;
  });
  composite.PreviewXML();
  EXPECT_EQ(viewers, 1);
  EXPECT_EQ(pages, 4);
  a.report.PreviewXML();
  EXPECT_EQ(viewers, 2);
  // Report a alone has 30 lines, 24 on the first page and 6 on the second.
  EXPECT_EQ(pages, 2);
  EXPECT_FALSE(a.report.PreviewShown);
}

}  // namespace
