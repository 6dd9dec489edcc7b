// A list built over a real table file, run with a display's fonts: every row
// of the table reaches the pages, in the table's order, under the headings.
#include <gtest/gtest.h>

#include "reports/RgReport.h"
#include "reportviewers/RgExtra.h"
#include "tests/reportviewers/DelegateTable.h"

namespace vandrel::reportviewers::tabletest {
namespace {

using namespace vandrel::reports;

// The numbers of the prepared pages that hold the text.
std::vector<int> PagesHolding(TRgPrinter& printer, const QString& text) {
  std::vector<int> pages;
  for (int n = 1; n <= printer.PageCount(); ++n) {
    const std::optional<TRgPageImage> page = printer.GetPage(n);
    if (page && StrInMetafile(text, *page, true)) pages.push_back(n);
  }
  return pages;
}

TEST(RgCreateListOverATableRun, EveryRowReachesThePages) {
  MetafileDPI = 96;
  QStringList names;
  for (int i = 0; i < 60; ++i) names << QStringLiteral("Delegate%1").arg(i, 2, 10, QLatin1Char('0'));
  const std::filesystem::path folder = DelegateTables(names);
  TableSession session;
  Table table(session);
  OpenDelegates(table, folder);
  std::unique_ptr<TCustomReport> report;
  RgCreateList(report, &table, "Delegates", {"Name", "Seat", "Town"});
  ASSERT_NE(report, nullptr);
  report->ShowProgress = false;
  report->Prepare();
  TRgPrinter* printer = report->PreviewPrinter();
  ASSERT_NE(printer, nullptr);
  const int pageCount = printer->PageCount();
  ASSERT_GE(pageCount, 2);  // sixty rows do not fit on one page
  // The headings and the title on every page's head, the page number at its foot.
  for (const char* heading : {"Name", "Seat"})
    EXPECT_EQ(PagesHolding(*printer, QString::fromUtf8(heading)).size(), static_cast<std::size_t>(pageCount));
  EXPECT_EQ(PagesHolding(*printer, QStringLiteral("Page 2")), std::vector<int>{2});
  // Every row once, the pages in the table's order.
  int lastPage = 1;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const std::vector<int> pages = PagesHolding(*printer, QStringLiteral("Town of ") + name);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GE(pages[0], lastPage);
    lastPage = pages[0];
  }
  EXPECT_EQ(lastPage, pageCount);
  EXPECT_EQ(PagesHolding(*printer, QStringLiteral("60")), std::vector<int>{pageCount});  // the last seat
}

}  // namespace
}  // namespace vandrel::reportviewers::tabletest
