// The unit test window's results on paper and in files: printed to a PDF
// (read back by pdftotext), exported as RTF (read by LibreOffice) and as an
// XLS worksheet (read by xlrd and LibreOffice), from the window's buttons.

#include <gtest/gtest.h>

#include <QPrinter>
#include <optional>
#include "platform/forms/Menus.h"

#include "platform/forms/FormSeams.h"
#include "programreports/DelegateUnitTestReport.h"
#include "programreports/ReportHost.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"
#include "seating/DelegateUnitTestForm.h"
#include "tests/reports/ExportFixtures.h"
#include "tests/seating/DelegateUnitTestFormFixture.h"

namespace vandrel {
namespace {

namespace rt = reports::test;

// Answers the reports' print dialog without showing one: each call is counted and returns whatever
// `choice` holds at that moment, where an empty optional stands for a cancelled dialog.
class PrintingHost : public reports::ReportHost {
 public:
  QString ApplicationTitle() const override { return QStringLiteral("Vandrel Control"); }
  std::optional<reports::PrintChoice> RunPrintDialog() override {
    ++dialogs;
    return choice;
  }
  std::optional<reports::PrintChoice> choice = reports::PrintChoice{};
  int dialogs = 0;
};

// A finished contact test of three units, the third lost.
struct Results : test::UnitTestWindow {
  PrintingHost reportHost;
  // Kept in the order the dialogs were asked for, so that a test can check filter and folder of
  // each export after all of them have run.
  std::vector<dialogseam::StdDialogRequest> saveRequests;
  QString saveAs;
  // Declared after `saveRequests` and `saveAs`, which its lambda reaches through `this`: members
  // are destroyed in reverse order, so the answerer goes before the data it uses.
  dialogseam::ScopedStdDialogAnswerer saver{
      [this](const dialogseam::StdDialogRequest& request) -> std::optional<dialogseam::StdDialogAnswer> {
        saveRequests.push_back(request);
        dialogseam::StdDialogAnswer answer;
        // An empty `saveAs` plays the user who cancels the save dialog, so a test has to set a
        // name before it triggers an export.
        answer.accepted = !saveAs.isEmpty();
        answer.fileName = saveAs;
        return answer;
      }};

  // Runs a whole test before the test body starts. With time "0" the run ends after one pass: 1001
  // answers with status 200, 1002 with 128, and 1003 stays silent for two ticks, which use up its
  // single allowed try. The outputs therefore show 5.7 Volt, 3.7 Volt and a failed unit without a
  // battery reading.
  Results() : UnitTestWindow({{1, 1001}, {2, 1002}, {3, 1003}}) {
    reports::SetReportHost(&reportHost);
    TDelegateUnitTestForm& f = Open(2, 1);
    EXPECT_TRUE(SetTestTime("0"));
    f.StartButtonClick(f.StartButton);
    Answer(200);
    Answer(128);
    Tick(2);
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  }
  // The destructor's body runs before the members are destroyed, so the global host pointer is
  // cleared while `reportHost` still exists.
  ~Results() { reports::SetReportHost(nullptr); }
};

// Each search starts at the first character of the part found before, not behind it. Two equal
// parts in a row would thus match the same place; in the lists below a different part, such as
// "1002" between two "Passed", forces the second match further on.
void ExpectInOrder(const QString& text, const std::vector<const char*>& parts) {
  qsizetype at = 0;
  for (const char* part : parts) {
    const qsizetype found = text.indexOf(QString::fromUtf8(part), at);
    EXPECT_GE(found, 0) << part << " after " << at << " in:\n" << text.toStdString();
    // A missing part is reported but leaves the position alone, so the remaining parts are still
    // checked.
    if (found >= 0) at = found;
  }
}

TEST(TDelegateUnitTestFormOutput, PrintsUnitsVerdictsAndSummary) {
  if (!rt::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  Results r;
  const auto pdf = test::MakeTempFolder("print") / "units.pdf";
  QPrinter qprinter(QPrinter::HighResolution);
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setOutputFileName(QString::fromStdString(pdf.string()));
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  reports::TRgQtSystemPrinter system(qprinter);
  // Points at a local object, hence the reset to null once both clicks are done.
  reports::TCustomReport::DefaultSystemPrinter = &system;
  // Cancelling the print dialog prints nothing.
  r.reportHost.choice.reset();
  ASSERT_TRUE(FindAutomationTarget(r.form.get(), "PrintButton")->Click().ok);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  r.reportHost.choice = reports::PrintChoice{};
  ASSERT_TRUE(FindAutomationTarget(r.form.get(), "PrintButton")->Click().ok);
  reports::TCustomReport::DefaultSystemPrinter = nullptr;
  // The cancelled click and the accepted one each asked once.
  EXPECT_EQ(r.reportHost.dialogs, 2);
  EXPECT_EQ(reports::DelegateUnitTestReport, nullptr);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // Collapsing white space removes the column padding and line breaks that `-layout` keeps, so
  // parts of several words match however the page was laid out.
  const QString text =
      QString::fromStdString(test::RunCommand("pdftotext -layout '" + pdf.string() + "' -").output).simplified();
  ExpectInOrder(text, {"Delegate unit test", "Tested:", "All seats", "Test type:", "Contact",
                       "Comments:", "The delegate contact test failed.", "Contact was lost with one or more units.",
                       "1001", "Passed", "5.7 Volt", "1002", "Passed", "3.7 Volt", "1003", "Failed"});
}

TEST(TDelegateUnitTestFormOutput, ExportsRtfAndXlsThatOtherProgramsRead) {
  if (!rt::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  Results r;
  const auto folder = test::MakeTempFolder("exports");
  // The save dialog opens in the home folder (the stored default "C:\") with
  // each format's file type; the chosen folder is stored for the next time.
  r.saveAs = QString::fromStdString((folder / "units.rtf").string());
  r.form->AsRTFMenu->trigger();
  // Given without an extension, unlike the RTF name, to see the export complete it to "units.XLS".
  r.saveAs = QString::fromStdString((folder / "units").string());
  r.form->AsExcelMenu->trigger();
  // Stops the test here if a dialog was missing, since the checks below index both requests.
  ASSERT_EQ(r.saveRequests.size(), 2u);
  EXPECT_EQ(r.saveRequests[0].kind, dialogseam::StdDialogKind::Save);
  EXPECT_EQ(r.saveRequests[0].filter, "Rich Text (*.RTF)|*.RTF");
  EXPECT_EQ(r.saveRequests[1].filter, "Excel (*.XLS)|*.XLS");
  EXPECT_EQ(r.saveRequests[0].initialDir.toStdString(), std::string(getenv("HOME")) + "/");
  EXPECT_EQ(r.saveRequests[1].initialDir.toStdString(), folder.string() + "/");
  EXPECT_EQ(ReadRegistryString(ReportExportDirValueName, ""), folder.string() + "/");
  const QString rtf = QString::fromStdString((folder / "units.rtf").string());
  const QString xls = QString::fromStdString((folder / "units.XLS").string());
  ASSERT_TRUE(std::filesystem::exists(xls.toStdString())) << "the default extension is added";

  // Cells are compared whole, so "1001" has to fill a cell by itself. The dashes are the battery
  // column of 1003, which never answered.
  const QStringList cells = rt::XlsCells(xls);
  for (const char* expected :
       {"Delegate unit test", "All seats", "Contact", "1001", "1003", "Passed", "Failed", "5.7 Volt", "- - - -"})
    EXPECT_TRUE(cells.contains(expected)) << expected << " in " << cells.join('|').toStdString();
  std::string log;
  const QString text = rt::LibreOfficeConvert(rtf, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  ExpectInOrder(QString::fromUtf8(rt::FileBytes(text)).simplified(),
                {"Delegate unit test", "All seats", "The delegate contact test failed.", "1001", "Passed", "1002",
                 "Passed", "1003", "Failed"});
  const QString csv = rt::LibreOfficeConvert(xls, "csv", log);
  ASSERT_FALSE(csv.isEmpty()) << log;
  // "Failed" is looked for from "1003" onwards, which ties the verdict to the third unit's row.
  ExpectInOrder(QString::fromUtf8(rt::FileBytes(csv)), {"Delegate unit test", "1001", "1002", "1003", "Failed"});
}

}  // namespace
}  // namespace vandrel
