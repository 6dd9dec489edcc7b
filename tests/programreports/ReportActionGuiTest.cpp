// The action every window runs to print or export a report: the dialogs,
// the export folder's rules, the report and its progress window while the
// run lasts, a cancel at any step, a failing run and a second action.
#include "programreports/ReportAction.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>

#include "engine/Regstri.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Paths.h"
#include "programreports/AgendaReport.h"
#include "programreports/RgPrintProgressForm.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::KeptPrinter;
using vandrel::reports::test::ReportData;

namespace {

// Ends in a slash because ReportExportFolder returns its folders that way and the tests compare
// the two strings exactly.
QString Home() { return QString::fromStdString(paths::HomeFolder().string()) + u'/'; }

// Reads the registry value itself and not what ReportExportFolder makes of it. For a stored "C:\"
// that function gives the home folder, while this still gives "C:\", so a test can tell a value
// left alone from one written anew.
std::string StoredFolder() { return ReadRegistryString(ReportExportDirValueName, "<none>"); }

// The agenda over a few matters, the settings file open, and the save
// dialog answered with a file name (or cancelled).
struct ActionData : ReportData {
  // The settings file and the exports go to separate folders, so a test that counts the files in
  // the export folder does not count the registry file.
  std::filesystem::path settings = vandrel::test::MakeTempFolder("settings") / "QVControl.reg";
  std::filesystem::path folder = vandrel::test::MakeTempFolder("exports");
  std::optional<dialogseam::StdDialogAnswer> saveAnswer;
  std::vector<dialogseam::StdDialogRequest> saveRequests;
  // The answerer captures this, so an ActionData must stay where it was made. It is declared after
  // saveAnswer and saveRequests, which makes it go before them when the fixture is destroyed.
  dialogseam::ScopedStdDialogAnswerer answerer{
      [this](const dialogseam::StdDialogRequest& request) -> std::optional<dialogseam::StdDialogAnswer> {
        saveRequests.push_back(request);
        // With no answer set, the dialog gets a default StdDialogAnswer, which the action takes as
        // a cancel. ACancelledDialogMakesNoReport relies on this by not calling Answer.
        if (!saveAnswer) return dialogseam::StdDialogAnswer{};
        return saveAnswer;
      }};
  QWidget owner;

  ActionData() {
    std::string error;
    // EXPECT and not ASSERT: a constructor cannot use the return inside googletest's fatal checks.
    // A test therefore goes on after a failed open, and this message is the one to look at first.
    EXPECT_TRUE(OpenSettingsRegistry(settings, error)) << error;
    // Four matters give the runs several rows, so a cancel at the first or second one still has
    // rows left to leave out.
    for (int n = 1; n <= 4; ++n) AddMatter(QString::number(n), QStringLiteral("Matter %1").arg(n));
  }
  // The settings registry is shared by the whole process, so it is closed here for the next
  // fixture to open its own file.
  ~ActionData() { CloseSettingsRegistry(); }

  // Sets the save dialog's next answer and returns the full path as typed, before the action adds
  // an extension. The name may hold a subfolder, which is not created;
  // AFailingRunFreesBothAndThrowsToTheWindow uses that. filterIndex counts from 1.
  QString Answer(const std::string& name, int filterIndex = 1) {
    const QString file = QString::fromStdString((folder / name).string());
    saveAnswer = dialogseam::StdDialogAnswer{};
    saveAnswer->accepted = true;
    saveAnswer->fileName = file;
    saveAnswer->filterIndex = filterIndex;
    return file;
  }
  // An export to a dialog that offers RTF alone. Tests that offer other types replace SaveFilter
  // and set Formats to match. Owner points into the fixture, so the fixture has to outlive the
  // run.
  ReportAction ExportAction() {
    ReportAction action;
    action.Export = true;
    action.Owner = &owner;
    action.SaveTitle = "Export agenda";
    action.SaveFilter = "Rich Text (*.RTF)|*.RTF";
    return action;
  }
  // Prints on a recording printer.
  ReportActionResult Print(std::function<void(TAgendaReport&)> during = {}) {
    // Export is left at its default, so this action prints, and the print dialog is answered by
    // reportHost.printChoice.
    ReportAction action;
    action.Owner = &owner;
    return RunReportAction<TAgendaReport>(action, AgendaReport, AgendaInput(), [&](TAgendaReport& report) {
      // The run frees the printer before Print returns. The printer therefore writes to the
      // fixture's log and takes its texts over to the fixture's list in its destructor, where
      // tests can read both afterwards.
      report.PrinterFactory = [this] { return std::make_unique<KeptPrinter>(log, texts); };
      // The report calls ProcessMessages as it goes from row to row, which gives a test its way
      // into the middle of a run. Without a callback the report keeps the handler it has.
      if (during) report.ProcessMessages = [&report, during] { during(report); };
    });
  }
  vandrel::reports::test::EventLog log;
  std::vector<std::string> texts;
};

TEST(ReportExportFolder, OldDefaultAndMissingFoldersMeanTheHomeFolder) {
  ActionData data;
  const QString existing = QString::fromStdString(data.folder.string());
  const struct {
    const char* name;
    std::optional<QString> stored;
    QString folder;
  } cases[] = {
      {"nothing stored", std::nullopt, Home()},
      {"the old default", QStringLiteral("C:\\"), Home()},
      {"the old default in lower case", QStringLiteral("c:\\"), Home()},
      {"empty", QString(), Home()},
      {"a folder of another system", QStringLiteral("D:\\Reports\\"), Home()},
      {"a folder that is gone", existing + "/gone", Home()},
      {"a folder", existing, existing + u'/'},
      {"a folder with its slash", existing + u'/', existing + u'/'},
  };
  // The cases share one registry, so their order matters: "nothing stored" must come first, while
  // no value is written. Each later case overwrites the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) OpenedSettingsRegistry().WriteString(ReportExportDirValueName, c.stored->toStdString());
    EXPECT_EQ(ReportExportFolder(), c.folder);
  }
  // Storing takes the path of a file and keeps the folder part with its slash. The folder sub does
  // not exist, so storing does not check for it; a missing folder is dealt with on reading.
  StoreReportExportFolder(existing + "/sub/file.rtf");
  EXPECT_EQ(StoredFolder(), existing.toStdString() + "/sub/");
}

TEST(RunReportAction, ExportWritesTheFileAndStoresItsFolder) {
  ActionData data;
  // The old default serves two checks: the dialog must open in the home folder, and the value must
  // be replaced by the folder chosen.
  OpenedSettingsRegistry().WriteString(ReportExportDirValueName, "C:\\");
  const QString file = data.Answer("agenda");  // the dialog adds the extension
  // Kept just to compare with null after the run. By then the window is freed, so the pointer must
  // not be followed.
  TRgPrintProgressForm* window = nullptr;
  bool globalDuringRun = false, modal = false;
  const ReportActionResult result =
      RunReportAction<TAgendaReport>(data.ExportAction(), AgendaReport, data.AgendaInput(), [&](TAgendaReport& report) {
        // This callback runs when the report is made and its global set, but before the progress
        // window exists. Whatever needs the window has to wait for ProcessMessages below.
        EXPECT_EQ(AgendaReport, &report);
        EXPECT_EQ(RgPrintProgressForm, nullptr) << "the window comes after the report is ready";
        report.ProcessMessages = [&] {
          window = RgPrintProgressForm;
          globalDuringRun = AgendaReport == &report;
          // Taken during the run, since the window is gone when RunReportAction returns.
          modal = window && window->isVisible() && window->parentWidget() == &data.owner &&
                  window->windowModality() == Qt::WindowModal;
        };
      });
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Done);
  EXPECT_EQ(result.FileName, file + ".RTF");
  EXPECT_TRUE(QFile::exists(result.FileName));
  EXPECT_TRUE(vandrel::reports::test::FileBytes(result.FileName).startsWith("{\\rtf"));
  ASSERT_EQ(data.saveRequests.size(), 1u);
  EXPECT_EQ(data.saveRequests[0].kind, dialogseam::StdDialogKind::Save);
  EXPECT_EQ(data.saveRequests[0].initialDir, Home()) << "the old default opens the home folder";
  EXPECT_EQ(data.saveRequests[0].title, "Export agenda");
  EXPECT_TRUE(data.saveRequests[0].fileName.isEmpty());
  EXPECT_EQ(StoredFolder(), data.folder.string() + "/");
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(globalDuringRun);
  EXPECT_TRUE(modal) << "the progress window is shown, owned by the window and modal to it";
  EXPECT_EQ(RgPrintProgressForm, nullptr);
  EXPECT_EQ(AgendaReport, nullptr);
  EXPECT_EQ(data.reportHost.printDialogs, 0);
  EXPECT_FALSE(ReportActionRunning());
}

// The extension of the name typed picks the format where the dialog offers
// it; another extension, or none, keeps the type shown.
TEST(RunReportAction, TheFileTypeChosenPicksTheFormat) {
  // With several types on offer, a typed extension that is none of them is kept as it is:
  // "agenda.out" with type 2 becomes a CSV file still named agenda.out. A known one wins over the
  // type shown: "agenda.csv" with type 1 is written as CSV. Without an extension, type 2 gives
  // agenda.CSV.
  const struct {
    int filterIndex;
    const char* name;
    const char* start;
    const char* file;  // the name written
    int formatIndex;   // the format written, counted from 1
  } cases[] = {
      {1, "agenda.out", "{\\rtf", "agenda.out", 1},   {2, "agenda.out", "\xEF\xBB\xBF\"Agenda\"", "agenda.out", 2},
      {3, "agenda.out", "\x09\x08", "agenda.out", 3}, {2, "agenda", "\xEF\xBB\xBF\"Agenda\"", "agenda.CSV", 2},
      {3, "agenda", "\x09\x08", "agenda.XLS", 3},     {1, "agenda.csv", "\xEF\xBB\xBF\"Agenda\"", "agenda.csv", 2},
      {1, "agenda.xls", "\x09\x08", "agenda.xls", 3}, {3, "agenda.Rtf", "{\\rtf", "agenda.Rtf", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.filterIndex));
    // A new fixture for each case, so no file or stored folder is carried over from the one
    // before.
    ActionData data;
    data.Answer(c.name, c.filterIndex);
    ReportAction action = data.ExportAction();
    // The filter's entries and Formats must be in the same order, because the dialog's filterIndex
    // counts along the one and picks from the other: index 3 is Formats[2], Excel.
    action.SaveFilter = "Rich Text (*.RTF)|*.RTF|CSV (*.CSV)|*.CSV|Excel (*.XLS)|*.XLS";
    action.Formats = {ReportFormat::RTF, ReportFormat::CSV, ReportFormat::Excel};
    const ReportActionResult result = RunReportAction<TAgendaReport>(action, AgendaReport, data.AgendaInput());
    ASSERT_EQ(result.Outcome, ReportActionOutcome::Done);
    // formatIndex counts from 1. For "agenda.xls" with type 1 it is 3, so Formats[2], Excel, is
    // expected although RTF was the type shown.
    EXPECT_EQ(result.Format, action.Formats[static_cast<std::size_t>(c.formatIndex - 1)]);
    EXPECT_EQ(QFileInfo(result.FileName).fileName(), c.file);
    // The first bytes of the file are checked too, since the name and result.Format do not show
    // what was really written.
    EXPECT_TRUE(vandrel::reports::test::FileBytes(result.FileName).startsWith(c.start))
        << vandrel::reports::test::FileBytes(result.FileName).left(40).toStdString();
  }
}

// A dialog of one file type writes that type under the name typed only when
// the name ends in the type's extension; any other name gets the extension
// added, so no file of one format is written under another's extension.
TEST(RunReportAction, ASingleTypeDialogAddsItsExtensionToAnyOtherName) {
  // Just the last extension counts, so list.rtf.pdf becomes list.rtf.pdf.RTF. Case is ignored and
  // kept as typed, as in List.Rtf, while an added extension is in capitals.
  const struct {
    ReportFormat format;
    const char* name;
    const char* file;  // the name written
  } cases[] = {
      {ReportFormat::RTF, "list.pdf", "list.pdf.RTF"},
      {ReportFormat::RTF, "list2.xls", "list2.xls.RTF"},
      {ReportFormat::RTF, "list.RTF", "list.RTF"},
      {ReportFormat::RTF, "list.rtf", "list.rtf"},
      {ReportFormat::RTF, "List.Rtf", "List.Rtf"},
      {ReportFormat::RTF, "list", "list.RTF"},
      {ReportFormat::RTF, "list.rtf.pdf", "list.rtf.pdf.RTF"},
      {ReportFormat::Excel, "fees.rtf", "fees.rtf.XLS"},
      {ReportFormat::Excel, "fees.xls", "fees.xls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionData data;
    const QString typed = data.Answer(c.name);
    ReportAction action = data.ExportAction();
    const bool excel = c.format == ReportFormat::Excel;
    action.SaveFilter = excel ? "Excel (*.XLS)|*.XLS" : "Rich Text (*.RTF)|*.RTF";
    action.Formats = {c.format};
    const ReportActionResult result = RunReportAction<TAgendaReport>(action, AgendaReport, data.AgendaInput());
    ASSERT_EQ(result.Outcome, ReportActionOutcome::Done);
    EXPECT_EQ(result.Format, c.format);
    EXPECT_EQ(QFileInfo(result.FileName).fileName().toStdString(), c.file);
    EXPECT_TRUE(vandrel::reports::test::FileBytes(result.FileName).startsWith(excel ? "\x09\x08" : "{\\rtf"));
    // When the name was kept, the file at the typed path is the export itself, so there is nothing
    // to rule out.
    if (result.FileName != typed) {
      EXPECT_FALSE(QFile::exists(typed)) << "a file under the name typed";
    }
    // One file in the folder means neither a scratch file nor a second copy was left by the run.
    EXPECT_EQ(QDir(QString::fromStdString(data.folder.string())).entryList(QDir::Files).size(), 1);
  }
}

TEST(RunReportAction, ACancelledDialogMakesNoReport) {
  ActionData data;
  // Stored without a closing slash. Storing through the action would add one, so the comparison at
  // the end notices a write even of the same folder.
  OpenedSettingsRegistry().WriteString(ReportExportDirValueName, data.folder.string());
  int made = 0;
  // Counts how often a report is asked for. Both dialogs come before the factory is called, so a
  // cancel must leave the count at 0.
  const ReportFactory factory = [&] {
    ++made;
    return std::unique_ptr<TProgramReport>(std::make_unique<TAgendaReport>(data.AgendaInput()));
  };
  EXPECT_EQ(RunReportAction(data.ExportAction(), factory, {}, {}).Outcome, ReportActionOutcome::Cancelled);
  // The host's default choice accepts the print dialog; an empty one stands for Cancel.
  data.reportHost.printChoice.reset();
  EXPECT_EQ(RunReportAction(ReportAction{}, factory, {}, {}).Outcome, ReportActionOutcome::Cancelled);
  EXPECT_EQ(data.reportHost.printDialogs, 1);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(StoredFolder(), data.folder.string());
  EXPECT_EQ(RgPrintProgressForm, nullptr);
}

// Cancel in the progress window during the run: no file under the chosen
// name (an earlier file of that name stays as it was) and the export folder
// is not written.
TEST(RunReportAction, ACancelledExportKeepsNoFileAndNoFolder) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "new file");
    ActionData data;
    // Differs from the folder chosen in the dialog, so a folder stored in spite of the cancel
    // would show.
    OpenedSettingsRegistry().WriteString(ReportExportDirValueName, "C:\\");
    const QString file = data.Answer("agenda.rtf");
    if (earlier) vandrel::test::WriteFileText(file.toStdString(), "earlier");
    int rows = 0;
    const ReportActionResult result = RunReportAction<TAgendaReport>(data.ExportAction(), AgendaReport,
                                                                     data.AgendaInput(), [&](TAgendaReport& report) {
                                                                       report.ProcessMessages = [&] {
                                                                         // The click comes from inside the run at the second
                                                                         // of four rows, as it would from a user while
                                                                         // messages are processed.
                                                                         if (++rows == 2)
                                                                           RgPrintProgressForm->CancelButton->click();
                                                                       };
                                                                     });
    EXPECT_EQ(result.Outcome, ReportActionOutcome::Cancelled);
    EXPECT_EQ(rows, 2) << "the run stops before the next row";
    EXPECT_EQ(QFile::exists(file), earlier);
    if (earlier) {
      EXPECT_EQ(vandrel::reports::test::FileBytes(file), "earlier");
    }
    EXPECT_EQ(QDir(QString::fromStdString(data.folder.string())).entryList(QDir::Files).size(), earlier ? 1 : 0)
        << "no scratch file is left either";
    EXPECT_EQ(StoredFolder(), "C:\\");
    EXPECT_EQ(RgPrintProgressForm, nullptr);
    EXPECT_EQ(AgendaReport, nullptr);
  }
}

TEST(RunReportAction, AFailingRunFreesBothAndThrowsToTheWindow) {
  ActionData data;
  OpenedSettingsRegistry().WriteString(ReportExportDirValueName, "C:\\");
  // The dialog is accepted, but the folder named does not exist, so the failure comes in the run
  // itself, when the report and its window are already there.
  data.Answer("no-such-folder/agenda.rtf");
  EXPECT_ANY_THROW(RunReportAction<TAgendaReport>(data.ExportAction(), AgendaReport, data.AgendaInput()));
  EXPECT_EQ(RgPrintProgressForm, nullptr);
  EXPECT_EQ(AgendaReport, nullptr);
  EXPECT_FALSE(ReportActionRunning());
  EXPECT_EQ(StoredFolder(), "C:\\");
  // The next action runs.
  data.Answer("agenda.rtf");
  // Uses the same fixture on purpose: the running flag and both globals must be clear again, or
  // this action would be refused.
  EXPECT_EQ(RunReportAction<TAgendaReport>(data.ExportAction(), AgendaReport, data.AgendaInput()).Outcome,
            ReportActionOutcome::Done);
}

TEST(RunReportAction, ASecondActionIsRefusedWhileOneRuns) {
  ActionData data;
  std::vector<ReportActionOutcome> inner;
  int made = 0;
  // The callback runs inside the outer action, so the second action starts in the middle of the
  // first, as one started from another window would.
  const ReportActionResult result = data.Print([&](TAgendaReport&) {
    const ReportFactory factory = [&] {
      ++made;
      return std::unique_ptr<TProgramReport>(std::make_unique<TAgendaReport>(data.AgendaInput()));
    };
    inner.push_back(RunReportAction(ReportAction{}, factory, {}, {}).Outcome);
    // A refused action must leave the running mark of the outer one in place.
    EXPECT_TRUE(ReportActionRunning());
  });
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Done);
  // Without this, an inner action that was not reached would pass, as the loop below would have
  // nothing to check.
  ASSERT_FALSE(inner.empty());
  for (ReportActionOutcome outcome : inner) EXPECT_EQ(outcome, ReportActionOutcome::Refused);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(data.reportHost.printDialogs, 1) << "a refused action shows no dialog";
}

TEST(RunReportAction, PrintTakesThePrintersChoiceAndShowsNoProgressForOtherReports) {
  ActionData data;
  // Printer index 2, three copies and landscape all differ from the starting values of the
  // variables below, so a callback that did not run would fail the test.
  data.reportHost.printChoice = PrintChoice{2, 3, TRgOrientation::poLandscape};
  std::vector<QString> shown;
  int index = 0, copies = 0;
  TRgOrientation orientation = TRgOrientation::poPortrait;
  // The settings are copied out during the run because the report is freed by its end.
  const ReportActionResult result = data.Print([&](TAgendaReport& report) {
    index = report.PrinterSettings.PrinterIndex;
    copies = report.PrinterSettings.Copies;
    orientation = report.Page.Orientation();
    shown.push_back(RgPrintProgressForm->ProgressLabel->text());
    EXPECT_EQ(RgPrintProgressForm->Gague->value(), 0);
  });
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Done);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(copies, 3);
  EXPECT_EQ(orientation, TRgOrientation::poLandscape);
  ASSERT_GE(shown.size(), 4u) << "once per matter at least";
  EXPECT_EQ(shown, std::vector<QString>(shown.size(), "0% done"))
      << "the window moves only on the print-progress message";
  // The last matter among the printed texts shows that the run went through to the end.
  EXPECT_NE(std::find(data.texts.begin(), data.texts.end(), "Matter 4"), data.texts.end());
}

TEST(RunReportAction, ACancelledPrintPrintsNothing) {
  ActionData data;
  int rows = 0;
  const ReportActionResult result = data.Print([&](TAgendaReport&) {
    if (++rows == 1) RgPrintProgressForm->CancelButton->click();
  });
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Cancelled);
  EXPECT_EQ(rows, 1);
  // The log belongs to the fixture and is still there after the printer is freed; an EndDoc in it
  // would mean the document was sent.
  EXPECT_EQ(std::find(data.log.begin(), data.log.end(), "EndDoc"), data.log.end()) << "the document is dropped";
}

}  // namespace
