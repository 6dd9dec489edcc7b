// The attendance and fee dialog at conference stop: its items, the close
// question, printing to PDF and exporting to RTF and XLS read back by
// their peers, and the delegate log's filter after every run.
#include "seating/SaveAttendanceForm.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <stdexcept>

#include "engine/Regstri.h"
#include "platform/forms/FormSeams.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

namespace vandrel {
namespace {

using reports::TCustomReport;

// Two delegates who attended (Anna twice), one who did not; the delegate
// table marked and filtered as the conference stop leaves it.
struct StopData : reports::test::ReportData {
  // Set before the constructor body runs, which opens the settings registry on this path; an
  // export later stores its folder there.
  std::filesystem::path settings = test::MakeTempFolder("settings") / "QVControl.reg";
  std::filesystem::path folder = test::MakeTempFolder("exports");
  test::BoxRecorder boxes;
  // Empty until Answer() fills it. While it is empty each save dialog gets a default answer, and
  // the cancel test relies on that answer saving nothing.
  std::optional<dialogseam::StdDialogAnswer> saveAnswer;
  std::vector<QString> saveTitles;
  // The lambda holds this, so a StopData has to stay where it was built. Declared after saveAnswer
  // and saveTitles, it is built after both and destroyed before them.
  dialogseam::ScopedStdDialogAnswerer answerer{
      [this](const dialogseam::StdDialogRequest& request) -> std::optional<dialogseam::StdDialogAnswer> {
        saveTitles.push_back(request.title);
        return saveAnswer ? saveAnswer : dialogseam::StdDialogAnswer{};
      }};

  StopData() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(settings, error)) << error;
    const std::int32_t anna = AddDelegate("Anna", "Berg");
    const std::int32_t karl = AddDelegate("Karl", "Dahl");
    AddDelegate("Ola", "Fors");
    // Anna gets two stays and Karl one. Ola gets no log row, so that id is missing from the ids
    // collected below.
    dm1->LogDelegateArrived(anna, 3, "09:00:00");
    dm1->LogDelegateDeparted(anna, 3, "10:30:00");
    dm1->LogDelegateArrived(karl, 5, "09:15:00");
    dm1->LogDelegateDeparted(karl, 5, "11:00:00");
    dm1->LogDelegateArrived(anna, 4, "11:00:00");
    // The PDF test looks for 11:45, a time no other log row holds, to show that Anna's second stay
    // was printed.
    dm1->LogDelegateDeparted(anna, 4, "11:45:00");
    std::vector<std::int32_t> ids;
    // The order matters: the ids come from the log rows above, the flags from the ids, and the
    // filter then works on the flags, which keeps Fors out of the reports.
    dm1->CollectLoggedDelegateIDs(ids);
    dm1->FlagAttendingDelegates(ids);
    dm1->DelegateTable.SetIndexName("byLastName");
    dm1->AttendedOnlyFilter = true;
    dm1->DelegateTable.SetFiltered(true);
    dm1->DelegateTable.First();
    // Between runs the log's filter switch is off.
    dm1->DelegateLogTable.SetFiltered(false);
  }
  ~StopData() { CloseSettingsRegistry(); }

  // Makes the save dialogs that follow accept a path in the exports folder. The name carries no
  // extension because the export appends its own: for "a" this returns folder/a and the attendance
  // RTF lands in folder/a.RTF.
  QString Answer(const std::string& name) {
    const QString file = QString::fromStdString((folder / name).string());
    saveAnswer = dialogseam::StdDialogAnswer{};
    saveAnswer->accepted = true;
    saveAnswer->fileName = file;
    saveAnswer->filterIndex = 1;
    return file;
  }
};

// Reports print into a PDF file while it lives.
struct PdfSystemPrinter {
  QPrinter qprinter;
  // Built on qprinter and declared after it, so it is destroyed first.
  std::unique_ptr<reports::TRgQtSystemPrinter> system;
  std::filesystem::path pdf;
  // Format and file name are set before the wrapper becomes the default printer. Build this before
  // the form: the print items are checked as enabled on a form created while a default printer is
  // set.
  explicit PdfSystemPrinter(const std::filesystem::path& file) : pdf(file) {
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(file.string()));
    system = std::make_unique<reports::TRgQtSystemPrinter>(qprinter);
    TCustomReport::DefaultSystemPrinter = system.get();
  }
  // The body runs before the members are destroyed, so the shared pointer is cleared while system
  // still exists and is not left dangling.
  ~PdfSystemPrinter() { TCustomReport::DefaultSystemPrinter = nullptr; }
  // Runs the converter anew on each call, with the final dash sending the text to standard output,
  // so a later call reads what the file holds by then.
  std::string Text() const { return test::RunCommand("pdftotext -layout '" + pdf.string() + "' -").output; }
};

TEST(TSaveAttendanceForm, ItemsAndPrintingNeedAPrinter) {
  StopData data;
  {
    // Scoped so that this form is gone before a printer is set up; the form after the block is
    // built with one present.
    TSaveAttendanceForm form(nullptr, data.dm1.get());
    EXPECT_EQ(form.Caption(), "Save Attendance and Fee");
    EXPECT_FALSE(form.PrintScMenuButton->isEnabled()) << "no printer";
    EXPECT_FALSE(form.PrintPresencePopupMenu->isEnabled());
    EXPECT_TRUE(form.ExportScMenuButton->isEnabled());
    QStringList exportItems;
    // Separators have their own mark in the list, so the comparison also fixes the grouping and
    // order of the items.
    for (QAction* a : form.ExportPopupMenu->actions())
      exportItems << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(exportItems, (QStringList{"ExportPresenceAsRTFPopupMenu", "ExportPresenceAsExcelPopupMenu", "-",
                                        "ExportFeeAsRTFPopupMenu", "ExportFeeAsExcelPopupMenu"}));
    // Calling the handler directly bypasses the disabled item: the handler itself must stop before
    // any print dialog and leave the flag alone.
    form.PrintPresencePopupMenuClick();
    EXPECT_FALSE(form.AttendanceSaved);
    EXPECT_EQ(data.reportHost.printDialogs, 0);
  }
  PdfSystemPrinter printer(test::MakeTempFolder("pdf") / "attendance.pdf");
  TSaveAttendanceForm form(nullptr, data.dm1.get());
  EXPECT_TRUE(form.PrintScMenuButton->isEnabled());
  EXPECT_TRUE(form.PrintFeePopupMenu->isEnabled());
}

// Attendance alone decides whether a question comes; an unsaved fee only changes its wording. Four
// flag pairs with two answers each give eight runs.
TEST(TSaveAttendanceForm, TheCloseQuestionNamesWhatIsNotSaved) {
  const struct {
    bool attendance, fee;
    const char* question;  // empty: closes without asking
  } cases[] = {
      {false, false, "The attendance and fee report has not been saved, exit anyway?"},
      {false, true, "The attendance report has not been saved, exit anyway?"},
      {true, false, ""},
      {true, true, ""},
  };
  for (const auto& c : cases) {
    for (const int answer : {kModalYes, kModalNo}) {
      SCOPED_TRACE(std::string(c.question) + (answer == kModalYes ? " yes" : " no"));
      // Built anew for each run, so the box count below covers this run only.
      StopData data;
      TSaveAttendanceForm form(nullptr, data.dm1.get());
      form.AttendanceSaved = c.attendance;
      form.FeeSaved = c.fee;
      // Also queued for the silent cases, where the empty box list shows that it was not asked
      // for.
      data.boxes.answers = {answer};
      const bool closes = form.CloseQuery();
      if (*c.question) {
        // An ASSERT, because the next lines read element 0.
        ASSERT_EQ(data.boxes.boxes.size(), 1u);
        EXPECT_EQ(data.boxes.boxes[0].text.toStdString(), c.question);
        EXPECT_EQ(data.boxes.boxes[0].icon, MSGBOX_ICON_WARNING);
        EXPECT_EQ(closes, answer == kModalYes);
      } else {
        EXPECT_TRUE(data.boxes.boxes.empty());
        EXPECT_TRUE(closes);
      }
    }
  }
}

TEST(TSaveAttendanceForm, ExportsAreReadBackAndCountAsSaved) {
  // Probed once for all cases; without the module only the cell check of the XLS files is dropped.
  const bool haveXlrd = test::RunCommand("/usr/bin/python3 -c 'import xlrd'").exitCode == 0;
  const struct {
    const char* name;
    void (TSaveAttendanceForm::*item)();
    const char* file;
    const char* title;
    // The flag the export must set. Each case saves one report, so the fee flag is expected to be
    // the opposite.
    bool attendance;
  } cases[] = {
      {"attendance RTF", &TSaveAttendanceForm::ExportPresenceAsRTFPopupMenuClick, "a", "Export attendance", true},
      {"attendance XLS", &TSaveAttendanceForm::ExportPresenceAsExcelPopupMenuClick, "b", "Export attendance", true},
      {"fee RTF", &TSaveAttendanceForm::ExportFeeAsRTFPopupMenuClick, "c", "Export fee", false},
      {"fee XLS", &TSaveAttendanceForm::ExportFeeAsExcelPopupMenuClick, "d", "Export fee", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopData data;
    TSaveAttendanceForm form(nullptr, data.dm1.get());
    const QString chosen = data.Answer(c.file);
    (form.*c.item)();
    EXPECT_EQ(form.AttendanceSaved, c.attendance);
    EXPECT_EQ(form.FeeSaved, !c.attendance);
    EXPECT_EQ(data.saveTitles, std::vector<QString>{c.title});
    EXPECT_FALSE(data.dm1->DelegateLogTable.Filtered()) << "the log's filter is off again";
    const bool excel = std::string(c.name).find("XLS") != std::string::npos;
    const QString file = chosen + (excel ? ".XLS" : ".RTF");
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    // The export remembers the chosen file's folder, with a trailing slash, and not the file name.
    EXPECT_EQ(ReadRegistryString(ReportExportDirValueName, ""), data.folder.string() + "/");
    std::string text;
    if (excel) {
      // Leaves only this case; its flags, title, file and stored folder have been checked by now.
      if (!haveXlrd) continue;
      // Joins all cells of the first sheet with bars into one searchable line; the path reaches
      // the script as sys.argv[1].
      text = test::RunCommand(
                 "/usr/bin/python3 -c \"import xlrd,sys; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0);"
                 " print('|'.join(str(c.value) for r in range(s.nrows) for c in s.row(r)))\" '" +
                 file.toStdString() + "'")
                 .output;
    } else {
      // The names are plain ASCII, so they can be searched for in the raw RTF bytes.
      text = reports::test::FileBytes(file).toStdString();
    }
    EXPECT_NE(text.find("Berg"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Dahl"), std::string::npos);
    EXPECT_EQ(text.find("Fors"), std::string::npos) << "only delegates who attended";
  }
}

// Answer() is not called, so both dialogs get the default answer. The two recorded titles show
// that each export did reach its dialog.
TEST(TSaveAttendanceForm, ACancelledSaveDialogSavesNothing) {
  StopData data;
  TSaveAttendanceForm form(nullptr, data.dm1.get());
  form.ExportPresenceAsExcelPopupMenuClick();
  form.ExportFeeAsRTFPopupMenuClick();
  EXPECT_FALSE(form.AttendanceSaved);
  EXPECT_FALSE(form.FeeSaved);
  EXPECT_EQ(data.saveTitles.size(), 2u);
}

// One form goes through four runs in a fixed order. The fee flag must stay false through the
// failed and the cancelled run, so the successful fee run has to come last.
TEST(TSaveAttendanceForm, PrintsToPdfAndPutsTheLogFilterBackAfterAFailedRun) {
  if (test::RunCommand("pdftotext -v").exitCode != 0) GTEST_SKIP() << "pdftotext is not installed";
  StopData data;
  PdfSystemPrinter printer(test::MakeTempFolder("pdf") / "attendance.pdf");
  TSaveAttendanceForm form(nullptr, data.dm1.get());
  form.PrintPresencePopupMenuClick();
  EXPECT_TRUE(form.AttendanceSaved);
  EXPECT_FALSE(form.FeeSaved);
  EXPECT_EQ(data.reportHost.printDialogs, 1);
  const std::string text = printer.Text();
  EXPECT_NE(text.find("Berg"), std::string::npos) << text;
  EXPECT_NE(text.find("Dahl"), std::string::npos);
  EXPECT_NE(text.find("11:45"), std::string::npos);
  EXPECT_FALSE(data.dm1->DelegateLogTable.Filtered());

  // A run that fails: nothing is marked saved and the filter is off again.
  form.PrepareReport = [](reports::TProgramReport&) { throw std::runtime_error("printer on fire"); };
  // The exception must pass through the handler to the caller, and the log filter must be switched
  // off on that path too.
  EXPECT_THROW(form.PrintFeePopupMenuClick(), std::runtime_error);
  EXPECT_FALSE(form.FeeSaved);
  EXPECT_FALSE(data.dm1->DelegateLogTable.Filtered());

  // The print dialog cancelled: nothing printed, nothing saved.
  form.PrepareReport = nullptr;
  // An empty choice stands for a cancelled dialog; the default PrintChoice further down confirms
  // it.
  data.reportHost.printChoice = std::nullopt;
  form.PrintFeePopupMenuClick();
  EXPECT_FALSE(form.FeeSaved);

  // The fee list printed.
  data.reportHost.printChoice = reports::PrintChoice{};
  form.PrintFeePopupMenuClick();
  EXPECT_TRUE(form.FeeSaved);
  const std::string fee = printer.Text();
  EXPECT_NE(fee.find("Fee"), std::string::npos) << fee;
  EXPECT_NE(fee.find("Dahl"), std::string::npos) << fee;
}

}  // namespace
}  // namespace vandrel
