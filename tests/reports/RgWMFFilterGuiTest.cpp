// The metafile export: the pages of the report's earlier run, one picture
// file per page, as stored (EMF) or converted (WMF), opened by LibreOffice
// Draw.
#include <gtest/gtest.h>

#include <QDir>

#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgWMFFilter.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

TEST(TRgWMFExportFilter, TheBaseNameEndsBeforeTheFilesExtension) {
  struct Case {
    const char* fileName;
    const char* base;
  };
  // The last dot after the last slash starts the extension. The dot in "out.dir" therefore stays,
  // "report.v2.emf" loses just ".emf", and ".hidden" counts wholly as an extension, which leaves
  // the bare folder.
  const Case cases[] = {{"/tmp/out.dir/report", "/tmp/out.dir/report"},
                        {"/tmp/out.dir/report.wmf", "/tmp/out.dir/report"},
                        {"report.v2.emf", "report.v2"},
                        {"report", "report"},
                        {"/tmp/.hidden", "/tmp/"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TRgWMFExportFilter::BaseNameOf(c.fileName), c.base) << c.fileName;
    TRgWMFExportFilter filter(c.fileName);
    // Checks that a started filter uses the same rule as the static function. Discard then drops
    // the export, as no page is wanted here.
    filter.Start(2100, 2970, nullptr);
    EXPECT_EQ(filter.BaseName(), c.base);
    filter.Discard();
  }
}

// Three rows on two pages (each row after the first ends its page), drawn
// into the page store.
class MetafileReport : public ::testing::Test {
 protected:
  void SetUp() override {
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    for (int i = 0; i < 3; ++i) data.AppendRow({QString("Page text %1").arg(i + 1)});
    data.SetActive(true);
    report.SetDataSet(&data);
    auto* detail = report.Add<TRgBand>(rbDetail);
    detail->Size.SetHeight(100);
    // Makes the detail band force page changes, so rows 1 and 2 share the first page and row 3
    // goes to the second.
    detail->ForceNewPage = true;
    auto* text = detail->AddPrintable<TRgDBText>();
    text->Size.SetLeft(200);
    text->Size.SetWidth(800);
    text->Size.SetHeight(50);
    text->SetDataSet(&data);
    text->SetDataField("Name");
    folder = QString::fromStdString(vandrel::test::MakeTempFolder("wmf").string());
  }

  // Sorted by name and with hidden files included, so the lists compared below have a fixed order
  // and a leftover temporary file would show.
  QStringList Files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  TReport report;
  MemoryDataset data{{{"Name", FieldType::String, 20}}};
  QString folder;
};

TEST_F(MetafileReport, WithoutAnEarlierRunNothingIsWritten) {
  TRgWMFExportFilter filter(folder + "/pages.wmf");
  // The text handed over page by page is ignored, since this filter writes stored pages and there
  // are none. Having nothing to write is not an error: the call on the report below still returns
  // true.
  RunFilter(filter, {{{100, 100, "x"}}});
  EXPECT_TRUE(Files().isEmpty());
  // A report whose earlier printer is not the page store's writes none either.
  EXPECT_TRUE(report.ExportToFilter(filter));
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(MetafileReport, EveryStoredPageBecomesAPictureThatDrawOpens) {
  TRgPrinter printer(&report);
  report.SetReportPrinter(&printer);
  // The run has to come before the exports, because it fills the page store that the filter copies
  // from.
  report.CreateReport();
  ASSERT_EQ(printer.PageCount(), 2);

  {
    // Having the component in scope is what registers the filter under "wmf"; the lookup after the
    // block shows that the entry is gone with it.
    TRgWMFFilter component;
    EXPECT_NE(RgExportFilterLibrary().GetFilterByExtension("wmf"), nullptr);
    EXPECT_FALSE(component.GetEnhanced());
    TRgWMFExportFilter wmf(folder + "/pages-w.wmf");
    ASSERT_TRUE(report.ExportToFilter(wmf));
    // The filter below is built without a reference to the component, yet it writes EMF, so the
    // setting reaches it through state they share. It is put back to false after the export.
    component.SetEnhanced(true);
    // The extension "x" is cut off and plays no part in the format: the files come out as
    // pages-e001.emf and pages-e002.emf because of the setting.
    TRgWMFExportFilter emf(folder + "/pages-e.x");
    ASSERT_TRUE(report.ExportToFilter(emf));
    component.SetEnhanced(false);
  }
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension("wmf"), nullptr);
  EXPECT_EQ(Files(), (QStringList{"pages-e001.emf", "pages-e002.emf", "pages-w001.wmf", "pages-w002.wmf"}));
  // The enhanced pictures are the stored pages byte for byte; the others
  // start with the placeable header's key.
  for (int n = 1; n <= 2; ++n) {
    const std::optional<TRgPageImage> page = printer.GetPage(n);
    // GetPage may return no page, so this stops the test before the pointer is used.
    ASSERT_TRUE(page);
    // The page number is padded to three digits, so page 1 becomes "001" and the names sort in
    // page order.
    EXPECT_EQ(FileBytes(folder + QString("/pages-e%1.emf").arg(n, 3, 10, QChar('0'))),
              QByteArray(reinterpret_cast<const char*>(page->data()), static_cast<qsizetype>(page->size())));
    EXPECT_TRUE(FileBytes(folder + QString("/pages-w%1.wmf").arg(n, 3, 10, QChar('0'))).startsWith("\xd7\xcd\xc6\x9a"));
  }

  QStringList pictures;
  for (const QString& name : Files()) pictures << folder + "/" + name;
  std::string log;
  const QStringList pdfs = LibreOfficeConvert(pictures, "pdf", log);
  for (int i = 0; i < pictures.size(); ++i) {
    ASSERT_FALSE(pdfs[i].isEmpty()) << pictures[i].toStdString() << "\n" << log;
    // Error output is merged in, so a failing pdftotext explains itself in the message of the
    // check.
    const auto text = vandrel::test::RunCommand("pdftotext '" + pdfs[i].toStdString() + "' - 2>&1");
    const std::vector<std::string> texts =
        i % 2 == 0 ? std::vector<std::string>{"Page text 1", "Page text 2"} : std::vector<std::string>{"Page text 3"};
    for (const std::string& expected : texts)
      EXPECT_NE(text.output.find(expected), std::string::npos) << pictures[i].toStdString() << ": " << text.output;
    if (i % 2 == 1) {
      // Makes sure the second picture holds its own page and not the first one again.
      EXPECT_EQ(text.output.find("Page text 1"), std::string::npos);
    }
  }
}

}  // namespace
