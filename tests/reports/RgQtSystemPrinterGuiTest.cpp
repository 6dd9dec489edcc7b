/*
 * Runs the print settings against a real QPrinter that writes PDF, and reads the finished files
 * with pdfinfo and pdftotext. The first test sends settings to the printer, prints a page and
 * compares the page size in the file, then reads the settings back from Qt. The second prints a
 * three-page job through the system printer while its spool folder is on a full disk, and then
 * again with room. A PDF can be examined only after its painter or job has ended.
 */
#include "reports/RgQtSystemPrinter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "reports/RgPrnSu.h"
#include "tests/support/FailingDisk.h"
#include "tests/support/TestSupport.h"

namespace vandrel::reports {
namespace {

// PDF output stands in for a printer queue; pdfinfo reads the page size the
// settings put on the paper.
std::string PdfPageSize(const std::filesystem::path& pdf) {
  const auto result = test::RunCommand("pdfinfo '" + pdf.string() + "'");
  // The label has 10 characters; the text after it up to " pts" is returned, still with its
  // leading blanks. Without the label the whole output comes back, so a failed comparison shows
  // what pdfinfo said.
  const auto at = result.output.find("Page size:");
  if (at == std::string::npos) return result.output;
  const auto end = result.output.find(" pts", at);
  return result.output.substr(at + 10, end - at - 10);
}

// The painter must end before the file is read, as that finishes the PDF. A failed ASSERT leaves
// only this helper, not the calling test.
void PrintOnePage(QPrinter& printer) {
  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  painter.drawText(100, 100, "Vote results");
  painter.end();
}

std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

TEST(RgQtSystemPrinterGuiTest, SettingsReadAndWriteTheQtPrinter) {
  QPrinter qprinter(QPrinter::HighResolution);
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  const auto folder = test::MakeTempFolder("pdf");
  qprinter.setOutputFileName(QString::fromStdString((folder / "a.pdf").string()));
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  qprinter.setPageOrientation(QPageLayout::Portrait);

  TRgQtSystemPrinter system(qprinter);
  TPrinterSettings settings;
  settings.SetPrinter(&system);
  ASSERT_TRUE(settings.HasDevMode());
  EXPECT_EQ(settings.GetPaperSize(), TRgPaperSize::A4);
  EXPECT_EQ(settings.PaperWidth, 2100);
  EXPECT_EQ(settings.PaperLength, 2970);
  EXPECT_EQ(settings.GetPixelsPerX(), qprinter.resolution());
  EXPECT_EQ(settings.GetOrientation(), TRgOrientation::poPortrait);
  EXPECT_TRUE(settings.GetPaperSizeSupported(TRgPaperSize::Legal));

  settings.SetPaperSize(TRgPaperSize::Letter);
  settings.SetOrientation(TRgOrientation::poLandscape);
  settings.SetCopies(2);
  settings.ApplySettings();
  EXPECT_EQ(qprinter.pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(qprinter.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(qprinter.copyCount(), 2);
  PrintOnePage(qprinter);
  // Letter is 8 1/2 x 11 in at 72 points per inch, 612 x 792, and landscape swaps the two.
  EXPECT_EQ(Trimmed(PdfPageSize(folder / "a.pdf")), "792 x 612");

  // A paper with no Qt name of its own prints at its own measures.
  qprinter.setOutputFileName(QString::fromStdString((folder / "b.pdf").string()));
  settings.SetPaperSize(TRgPaperSize::TabloidExtra);
  settings.SetOrientation(TRgOrientation::poPortrait);
  settings.ApplySettings();
  PrintOnePage(qprinter);
  // 296.9 x 457.2 mm in whole points
  EXPECT_EQ(Trimmed(PdfPageSize(folder / "b.pdf")), "842 x 1296");

  // Qt knows this size only as a custom one, so the paper has to be found again by its measures.
  settings.GetPrinterSettings();
  EXPECT_EQ(settings.GetPaperSize(), TRgPaperSize::TabloidExtra);
  EXPECT_EQ(DefaultPrinterPaperSize(system), TRgPaperSize::TabloidExtra);
  EXPECT_FALSE(GetFonts(&system).isEmpty());
}

// The PDF engine says a job ended well even when the disk under its spool
// file refused the bytes: such a print is told as not written, and nothing
// is put at the PDF file's name. With room the same job is written.
TEST(RgQtSystemPrinterGuiTest, APdfPrintWhoseSpoolFileIsCutIsNotWritten) {
  const std::filesystem::path spool = test::MakeTempFolder("spool");
  const std::filesystem::path target = test::MakeTempFolder("pdf") / "result.pdf";
  // Run twice, first on the failing disk and then normally. It throws on a job error, which is how
  // the failure text gets out to the checks.
  const auto print = [&] {
    ::setenv("TMPDIR", spool.c_str(), 1);
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(target.string()));
    TRgQtSystemPrinter system(qprinter);
    if (!system.BeginJob(QStringLiteral("Vote results"))) throw std::runtime_error(system.JobError().toStdString());
    for (int page = 0; page < 3; ++page) {
      // BeginJob already opens the first page, so three pages need only two calls.
      if (page > 0) system.NewJobPage();
      system.JobCanvas()->TextOut(100, 100, "Vote results, page " + std::to_string(page + 1));
    }
    system.EndJob();
    // Has to be asked after EndJob, because a cut spool file can only be noticed once the job has
    // been finished.
    if (!system.JobError().isEmpty()) throw std::runtime_error(system.JobError().toStdString());
  };
  const test::ChildWrite child = test::WriteOnAFailingDisk(spool, test::DiskFault::FullDisk, print);
  if (!child.unavailable.empty()) GTEST_SKIP() << child.unavailable;
  ASSERT_TRUE(child.reported) << "the child did not report";
  EXPECT_FALSE(child.written) << "a cut spool file was reported as printed";
  EXPECT_NE(child.failure.find("could not be written whole"), std::string::npos) << child.failure;
  EXPECT_FALSE(std::filesystem::exists(target));

  const char* const tmp = std::getenv("TMPDIR");
  // Copied before print() runs, since setenv may invalidate the pointer that getenv returned.
  const std::string before = tmp ? tmp : "";
  print();
  if (before.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", before.c_str(), 1);
  // The last page's text shows that the job was written to its end.
  EXPECT_NE(test::RunCommand("pdftotext '" + target.string() + "' -").output.find("page 3"), std::string::npos);
}

}  // namespace
}  // namespace vandrel::reports
