/*
 * Carries one print or export from its dialog to its result, one at a time for the whole program.
 * RunReportAction first asks for a file or a printer, then makes the report, publishes it, lets
 * the caller prepare it, opens the progress window and runs it. Cleanup rests on local objects
 * destroyed in reverse order of declaration, so early returns and exceptions need no code of their
 * own. The export folder is read before the save dialog and stored after a finished export.
 */
#include "programreports/ReportAction.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include "engine/Regstri.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/Paths.h"
#include "programreports/ReportHost.h"
#include "programreports/RgPrintProgressForm.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgQtSystemPrinter.h"

namespace vandrel::reports {

namespace {

// Stays set while the action's dialogs and boxes are open, so an action started from their event
// loops is refused. It has no lock, so actions belong on one thread.
bool actionRunning = false;

QString WithSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString DefaultExtension(ReportFormat format) {
  switch (format) {
    case ReportFormat::RTF: return QStringLiteral("RTF");
    case ReportFormat::CSV: return QStringLiteral("CSV");
    case ReportFormat::Excel: return QStringLiteral("XLS");
  }
  return {};
}

bool Export(TProgramReport& report, ReportFormat format, const QString& fileName) {
  switch (format) {
    case ReportFormat::RTF: return report.ExportAsRTF(fileName);
    case ReportFormat::CSV: return report.ExportAsCSV(fileName);
    case ReportFormat::Excel: return report.ExportAsExcel(fileName);
  }
  return false;
}

}  // namespace

QString ReportExportFolder() {
  const QString stored = QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\"));
  // "C:\" was the default of the system the settings come from.
  const bool oldDefault = stored.compare(QLatin1String("C:\\"), Qt::CaseInsensitive) == 0;
  // An unset value reads as "C:\" and so leads home too, as does a folder that has since been
  // removed; the stored value is left as it is.
  if (oldDefault || stored.isEmpty() || !QFileInfo(stored).isDir())
    return WithSlash(QString::fromStdString(paths::HomeFolder().string()));
  return WithSlash(stored);
}

void StoreReportExportFolder(const QString& chosenFile) {
  const QString folder = WithSlash(QFileInfo(chosenFile).absolutePath());
  OpenedSettingsRegistry().WriteString(ReportExportDirValueName, folder.toStdString());
}

bool ReportActionRunning() { return actionRunning; }

ReportActionResult RunReportAction(const ReportAction& action, const ReportFactory& makeReport,
                                   const ReportPublisher& publish, const ReportPreparation& prepare) {
  ReportActionResult result;
  if (actionRunning) {
    result.Outcome = ReportActionOutcome::Refused;
    return result;
  }
  actionRunning = true;
  // Declared before the objects below and so destroyed after them: the flag clears only once the
  // window and the report are gone.
  struct Running {
    ~Running() { actionRunning = false; }
  } running;

  std::optional<PrintChoice> choice;
  if (action.Export) {
    SaveDialog dialog(nullptr, QStringLiteral("SaveDialog"));
    dialog.SetTitle(action.SaveTitle);
    dialog.SetFilter(action.SaveFilter);
    dialog.SetFilterIndex(1);
    // With one file type the dialog itself completes a name without an
    // extension; with several, the extension follows the type chosen.
    if (action.Formats.size() <= 1)
      dialog.SetDefaultExt(DefaultExtension(action.Formats.empty() ? ReportFormat::RTF : action.Formats.front()));
    dialog.SetInitialDir(ReportExportFolder());
    dialog.SetFileName(QString());
    if (!dialog.Execute()) return result;
    result.FileName = dialog.FileName();
    // The dialog counts its filters from 1, Formats from 0: filter 2 gives type 1, and an index of
    // 0 is taken as the first. An index past the list falls back to the first format, an empty
    // list to RTF.
    const std::size_t type = static_cast<std::size_t>(std::max(1, dialog.FilterIndex()) - 1);
    result.Format = type < action.Formats.size() ? action.Formats[type]
                    : action.Formats.empty()     ? ReportFormat::RTF
                                                 : action.Formats.front();
    // A typed extension is kept while the format still follows the filter: with CSV chosen,
    // "votes" becomes "votes.CSV" but "votes.txt" stays.
    if (QFileInfo(result.FileName).suffix().isEmpty()) result.FileName += u'.' + DefaultExtension(result.Format);
  } else {
    if (ProgramPrinter* printer = InstalledProgramPrinter()) {
      // The queue, or with none the PDF file the dialog offers.
      const bool toFile = !printer->HasQueues();
      printer->PrepareForPrint(toFile
                                   ? PdfPrintFile(action.PdfFolder.isEmpty() ? ReportExportFolder() : action.PdfFolder,
                                                  action.PdfName, action.PdfNameEnding)
                                   : QString());
    }
    choice = CurrentReportHost().RunPrintDialog();
    if (!choice) return result;
  }

  // The report and its window go on every way out, the window first; the
  // globals never name a freed object.
  struct Objects {
    const ReportPublisher& publish;
    std::unique_ptr<TProgramReport> report;
    std::unique_ptr<TRgPrintProgressForm> window;
    ~Objects() {
      RgPrintProgressForm = nullptr;
      window.reset();
      if (publish) publish(nullptr);
      report.reset();
    }
  } objects{publish, makeReport(), nullptr};
  // A factory that returns null ends the action with the default outcome, Cancelled.
  if (!objects.report) return result;
  TProgramReport& report = *objects.report;
  if (publish) publish(&report);
  if (choice) {
    // Set before prepare, which can therefore still change the operator's choice. An export has no
    // choice and keeps the report's own orientation.
    report.PrinterSettings.PrinterIndex = choice->PrinterIndex;
    report.PrinterSettings.Copies = choice->Copies;
    report.Page.SetOrientation(choice->Orientation);
  }
  if (prepare) prepare(report);
  // The window keeps a plain pointer to the report, so it is made after the report and freed
  // before it.
  objects.window = std::make_unique<TRgPrintProgressForm>(action.Owner, &report);
  RgPrintProgressForm = objects.window.get();
  objects.window->show();

  bool finished = false;
  if (action.Export) {
    finished = Export(report, result.Format, result.FileName);
  } else {
    try {
      report.Print();
    } catch (const ERgPrintError& e) {
      result.Outcome = ReportActionOutcome::Failed;
      result.Error = QString::fromStdString(e.what());
      // The report and its progress window go before the box.
      objects.window.reset();
      RgPrintProgressForm = nullptr;
      if (action.TellPrintFailure) formkit::MessageBox(result.Error, MSGBOX_ICON_STOP);
      return result;
    }
    finished = !report.Cancelled();
  }
  // Outcome is still Cancelled here by default. A cancelled export already has FileName set, so
  // callers must go by Outcome, not by the name.
  if (!finished) return result;
  result.Outcome = ReportActionOutcome::Done;
  if (action.Export) {
    StoreReportExportFolder(result.FileName);
  } else if (ProgramPrinter* printer = InstalledProgramPrinter(); printer && printer->System().IsPdf()) {
    // A print into a file says where the file is.
    result.FileName = printer->Printer().outputFileName();
    objects.window.reset();
    RgPrintProgressForm = nullptr;
    formkit::MessageBox(QStringLiteral("The print was written to the PDF file \"%1\".").arg(result.FileName),
                        MSGBOX_ICON_INFORMATION);
  }
  return result;
}

}  // namespace vandrel::reports
