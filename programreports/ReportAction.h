#pragma once

// RunReportAction: how every window of the program prints or exports one of
// its reports; the rules of the export folder (ReportExportDir).

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "programreports/ProgramReport.h"

class QWidget;

namespace vandrel::reports {

// The folder the export dialogs open in: the stored ReportExportDir, or the
// home folder when it holds the old default "C:\" or names no folder there
// is; always ending in "/".
QString ReportExportFolder();
// Stores the folder of the chosen file, ending in "/", as ReportExportDir.
void StoreReportExportFolder(const QString& chosenFile);

enum class ReportFormat { RTF, CSV, Excel };

// What the offering window asks for.
struct ReportAction {
  // False: print (after the main window's print dialog); true: export
  // (after a save dialog in the export folder).
  bool Export = false;
  // The offering window: it owns the progress window, which is modal to it.
  QWidget* Owner = nullptr;
  // Export: the save dialog's title and file types ("Rich Text (*.RTF)|*.RTF"),
  // and the format of each file type in the filter's order.
  QString SaveTitle;
  QString SaveFilter;
  std::vector<ReportFormat> Formats{ReportFormat::RTF};
  // Print with no printer queue installed: the PDF file the print dialog
  // offers is PdfName (the report's kind, e.g. "Short vote result") and
  // PdfNameEnding (a fixed ending, kept whole where the name must be cut to
  // fit) in PdfFolder (the automatic files' folder after a vote; empty: the
  // export folder).
  QString PdfFolder;
  QString PdfName;
  QString PdfNameEnding;
  // A print the printer does not take is told in one box naming the printer;
  // false where the caller tells it in words of its own.
  bool TellPrintFailure = true;
};

enum class ReportActionOutcome {
  Done,       // printed, or the file written
  Cancelled,  // a dialog or the run was cancelled: nothing printed, no file
  Refused,    // another action was running
  Failed,     // the printer did not take the print (Error says why)
};

struct ReportActionResult {
  ReportActionOutcome Outcome = ReportActionOutcome::Cancelled;
  // Export: the chosen file and its format. A print into a PDF file (no
  // queue): the file, which a box has named to the operator.
  QString FileName;
  ReportFormat Format = ReportFormat::RTF;
  // Failed: one message naming the printer.
  QString Error;
};

// True while an action runs (from its dialog to the end of its run).
bool ReportActionRunning();

// Runs one action: the dialog (a cancel ends it); the report from makeReport,
// handed to publish while it exists (publish(null) before it is freed), with
// the chosen printer's index, copies and orientation when printing; prepare
// (may be empty) gets it before the run; a progress window for it, held in
// RgPrintProgressForm; the print or the export; then both are freed and the
// globals cleared. A finished export stores its folder as ReportExportDir. A
// second action while one runs is refused. A print the printer does not take
// (a stopped or removed queue, no print service, a PDF file that cannot be
// written) is Failed with the printer's message, told in a box unless the
// action says otherwise; any other failure frees both
// the same way and lets the exception go on to the window.
using ReportFactory = std::function<std::unique_ptr<TProgramReport>()>;
using ReportPublisher = std::function<void(TProgramReport*)>;
using ReportPreparation = std::function<void(TProgramReport&)>;
ReportActionResult RunReportAction(const ReportAction& action, const ReportFactory& makeReport,
                                   const ReportPublisher& publish, const ReportPreparation& prepare);

// The same for a report class R made from its input (R::Input, which the
// caller fills), held in its global while it runs.
template <class R>
ReportActionResult RunReportAction(const ReportAction& action, R*& global, const typename R::Input& input,
                                   const std::function<void(R&)>& prepare = {}) {
  return RunReportAction(
      action, [&input] { return std::unique_ptr<TProgramReport>(std::make_unique<R>(input)); },
      [&global](TProgramReport* report) { global = static_cast<R*>(report); },
      [&prepare](TProgramReport& report) {
        if (prepare) prepare(static_cast<R&>(report));
      });
}

}  // namespace vandrel::reports
