// The main window's after-vote actions: the display's view change, the
// automatic prints and result files, and the operator's own print and export
// of the result. A result is never lost to a failed print or file: it stays
// on screen and in SeatInformation until the operator resets it.

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <memory>

#include "console/FinishedVoteRecovery.h"
#include "console/MainFormSettings.h"
#include "console/SmallDialogs.h"
#include "console/VoteControlRules.h"
#include "console/VoteResultFiles.h"
#include "console/VotingTab.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/Menus.h"
#include "platform/os/DialogService.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsStore.h"
#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/ReportAction.h"
#include "programreports/ReportHost.h"
#include "programreports/RgPrintProgressForm.h"
#include "programreports/ShortVoteClosedReport.h"
#include "programreports/ShortVoteReport.h"
#include "reports/ProgramPrinter.h"
#include "seating/DisplayForm.h"

namespace vandrel {

namespace {

// Fills the %s places of a string table text in order, a first and then b. A text with one place
// ignores b, a text without any comes back unchanged, and a second place with b left out becomes
// empty.
QString AfterVoteText(int id, const QString& a, const QString& b = {}) {
  QString text = LoadStr(id);
  const int first = text.indexOf(QLatin1String("%s"));
  if (first >= 0) text.replace(first, 2, a);
  const int second = text.indexOf(QLatin1String("%s"));
  if (second >= 0) text.replace(second, 2, b);
  return text;
}

// An exception_ptr cannot be read directly, so the exception is thrown again here to reach its
// what(). The pointer must not be null, since std::rethrow_exception has no defined behaviour for
// that.
QString AfterVoteErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The report of a kind for the vote type, held in its global while it runs.
std::unique_ptr<reports::TProgramReport> MakeVoteReport(VoteReportKind kind, bool closed) {
  // Both full kinds get the same report class. What makes one of them by name and the other by
  // seat is the filter and index that WithVoteReportRows sets before the report runs.
  if (kind == VoteReportKind::Short) {
    if (closed) return std::make_unique<reports::TShortVoteClosedReport>();
    return std::make_unique<reports::TShortVoteReport>();
  }
  if (closed) return std::make_unique<reports::TFullVoteClosedReport>();
  return std::make_unique<reports::TFullVoteReport>();
}

VoteResultFileKind FileKindOf(VoteReportKind kind) {
  switch (kind) {
    case VoteReportKind::Short: return VoteResultFileKind::Short;
    case VoteReportKind::FullByName: return VoteResultFileKind::FullByName;
    case VoteReportKind::FullBySeat: return VoteResultFileKind::FullBySeat;
  }
  // Only a value outside the three kinds gets here; it is treated as Short.
  return VoteResultFileKind::Short;
}

// Holds a vote report in the global of its kind and type (the report's
// expressions find it there) until the guard goes, on every way out.
class PublishedVoteReport {
 public:
  PublishedVoteReport(VoteReportKind kind, bool closed, reports::TProgramReport* report)
      : kind_(kind), closed_(closed) {
    Publish(kind_, closed_, report);
  }
  // Clears the global instead of restoring an earlier value, so two guards of the same kind and
  // type must not overlap: the inner one would leave the outer report unpublished.
  ~PublishedVoteReport() { Publish(kind_, closed_, nullptr); }
  PublishedVoteReport(const PublishedVoteReport&) = delete;
  PublishedVoteReport& operator=(const PublishedVoteReport&) = delete;

  // The casts are unchecked: report must be null or come from MakeVoteReport with the same kind
  // and closed. The method is static so that RunVoteReport can pass it on in a callback without a
  // guard object.
  static void Publish(VoteReportKind kind, bool closed, reports::TProgramReport* report) {
    if (kind == VoteReportKind::Short) {
      if (closed)
        reports::ShortVoteClosedReport = static_cast<reports::TShortVoteClosedReport*>(report);
      else
        reports::ShortVoteReport = static_cast<reports::TShortVoteReport*>(report);
    } else if (closed) {
      reports::FullVoteClosedReport = static_cast<reports::TFullVoteClosedReport*>(report);
    } else {
      reports::FullVoteReport = static_cast<reports::TFullVoteReport*>(report);
    }
  }

 private:
  VoteReportKind kind_;
  bool closed_;
};

// The print progress window of an automatic file, held in its global while
// the file is written.
class ShownPrintProgress {
 public:
  ShownPrintProgress(QWidget* owner, reports::TProgramReport* report)
      : form_(std::make_unique<reports::TRgPrintProgressForm>(owner, report)) {
    reports::RgPrintProgressForm = form_.get();
    form_->show();
  }
  // The body runs before form_ is destroyed, so the global does not point to a deleted window.
  ~ShownPrintProgress() { reports::RgPrintProgressForm = nullptr; }
  ShownPrintProgress(const ShownPrintProgress&) = delete;
  ShownPrintProgress& operator=(const ShownPrintProgress&) = delete;

 private:
  std::unique_ptr<reports::TRgPrintProgressForm> form_;
};

}  // namespace

// ---- After the vote ----

void VotingTab::RunAfterVoteActions(std::int32_t outcome) {
  if (outcome == VOTE_OUTCOME_DONE) {
    // The marker is written before the wait, the prints and the files, which can take long and let
    // events run. If the program ends in between, the marker still lies in the tables' folder.
    MarkUnkeptVoteResult();
    VANDREL_KILL_POINT("vote.result-unkept");
    const std::int32_t delay = host_.Settings().VoteResultDisplayDelayTime;
    if (delay > 0) {
      // The window may go meanwhile (the program closed during the wait).
      QPointer<TProgressBarForm> progress = new TProgressBarForm(owner_);
      progress->SetCaption(LoadStr(strWaitingForViewChange));
      // The bar counts steps of 100 ms, so a delay of 3 gives a maximum of 30 and 30 turns of the
      // loop below, about three seconds.
      progress->ProgressBar->setMaximum(delay * 10);
      ProgressBarForm = progress;
      progress->show();
      for (int i = 0; i < delay * 10; ++i) {
        // The condition never holds, so a turn lasts its full time while events are handled. Those
        // events can close the window, which is why it is tested again before every step.
        WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(100));
        if (progress && ProgressBarForm == progress) progress->ProgressBar->StepIt();
      }
      // Cleared only while it still names this window; another one put there during the wait
      // stays.
      if (ProgressBarForm == progress) ProgressBarForm = nullptr;
      if (progress) {
        progress->close();
        progress->deleteLater();
      }
    }
    VoteControlResultViewAfterScComboBoxChange(nullptr);
    QCoreApplication::processEvents();

    // Raised before the prints and files, because the result files carry the number in their
    // names. The two flags start again at false, as they belong to the result and not to the tab.
    ++VoteSerialNumber;
    VoteResultPrinted = false;
    VoteResultStored = false;

    // Each automatic print shows the print dialog: the operator confirms or
    // skips it. With no queue installed the printer is a PDF file, beside
    // the automatic result files.
    if (host_.PrinterCount() != 0) {
      // The automatic prints take the same way as the menu items. The handler does not use its
      // sender, so null will do.
      if (host_.Settings().AutoShortResultPrint) ShortVoteResultPopupMenuClick(nullptr);
      if (host_.Settings().AutoLongByNameResultPrint) PrintFullVoteResult(true);
      if (host_.Settings().AutoLongBySeatResultPrint) PrintFullVoteResult(false);
    }
    WriteAutomaticVoteFiles();
    // The prints above do this for themselves; this call is for the files, which only set
    // VoteResultStored.
    ForgetVoteResultOnceKept();

    ShowVoteInfo(strVoteInfoVotingDone);
    VoteControlStartVoteScToolButton->setEnabled(false);
    VoteControlPrintVoteResultScToolButton->setEnabled(host_.PrinterCount() != 0);
    VoteControlExportVoteResultScToolButton->setEnabled(true);
    VoteControlResetVoteResultScToolButton->setEnabled(true);
    VoteControlCancelVoteScToolButton->setEnabled(false);
    // Runs FollowCurrentRow, so the bad reading button and the grid's menu are worked out again
    // for the current row now that the vote has ended.
    VotingScDBGridColEnter(nullptr);
    // The audience sees the time run out too, also when Done ended it early.
    ShowVoteDisplayTimes(0);
    return;
  }
  // An outcome other than these leaves the tab as it is.
  if (outcome != VOTE_OUTCOME_FAILED && outcome != VOTE_OUTCOME_CANCELLED) return;
  ShowVoteInfo(outcome == VOTE_OUTCOME_FAILED ? strVoteInfoVotingFailed : strVoteInfoVotingInterrupted);
  // Nothing to keep: the reset asks no question and the units go back to
  // vote mode for the next vote.
  VoteResultPrinted = true;
  VoteResultStored = true;
  VoteControlCancelVoteScToolButton->setEnabled(false);
  VoteControlResetVoteResultScToolButtonClick(VoteControlResetVoteResultScToolButton);
}

namespace {
// The folder of the run-time tables, where the marker lies; empty without them.
std::filesystem::path WorkTableFolder() {
  if (!DM3) return {};
  return DM3->SeatInfoWorkTable.FilePath().parent_path();
}
}  // namespace

void VotingTab::MarkUnkeptVoteResult() {
  const std::filesystem::path folder = WorkTableFolder();
  // Without the run-time tables there is no place for a marker, and the after-vote actions go on
  // without one.
  if (folder.empty()) return;
  const reports::ReportHost& report = reports::CurrentReportHost();
  FinishedVote vote;
  vote.matter = report.MatterText();
  vote.yesDescription = report.CurrentYesDescription();
  vote.noDescription = report.CurrentNoDescription();
  vote.serial = VoteSerialNumber + 1;  // the number its files get
  vote.closed = VoteControlVoteTypeRadioGroup->ItemIndex() == 1;
  vote.tally = report.Tally();
  // A failed write is only logged, and only if there is a logger. It does not hold up the view
  // change, the prints or the files.
  if (const std::error_code error = MarkFinishedVote(folder, vote))
    if (EventLogger) EventLogger->Log(3, true, "The finished vote's marker was not written: " + error.message());
}

void VotingTab::ForgetVoteResultOnceKept() {
  // One success is enough, print or file. With neither flag set the marker stays.
  if (VoteResultPrinted || VoteResultStored) ForgetUnkeptVoteResult();
}

void VotingTab::ForgetUnkeptVoteResult() {
  const std::filesystem::path folder = WorkTableFolder();
  if (!folder.empty()) ForgetFinishedVote(folder);
}

// Runs a report over the rows and order it needs, then gives the grid its own filter and index
// back. While the table is not open rows is null: only the radio group changes then, and run is
// still called.
void VotingTab::WithVoteReportRows(int filter, const std::string& index, const std::function<void()>& run) {
  Table* rows = DM3 && DM3->SeatInfoForVoteControlTable.Active() ? &DM3->SeatInfoForVoteControlTable : nullptr;
  const int keptFilter = VotingControlFilterGridScRadioGroup->ItemIndex();
  const std::string keptIndex = rows ? rows->IndexName() : std::string();
  // The radio group is set inside Quietly and the table is refreshed here, after the index change,
  // so that filter and index take effect together.
  auto setRows = [this, rows](int f, const std::string& i) {
    Quietly([this, f] { VotingControlFilterGridScRadioGroup->SetItemIndex(f); });
    if (!rows) return;
    if (rows->IndexName() != i) rows->SetIndexName(i);
    rows->Refresh();
  };
  // The destructor puts the view back even when run throws. Its lambda holds locals by reference,
  // which works because they are declared before putBack and so outlive it. The cursor ends on the
  // first row, not where the operator had left it, and EnableControls comes last so that the grid
  // does not follow the steps in between.
  struct PutBack {
    std::function<void()> undo;
    ~PutBack() { undo(); }
  } putBack{[&] {
    setRows(keptFilter, keptIndex);
    if (rows) {
      rows->First();
      rows->EnableControls();
    }
  }};
  if (rows) rows->DisableControls();
  setRows(filter, index);
  run();
}

// When the check picks another folder, the operator is told and the choice is stored under the
// value the callers read, so the next print or file starts from it. If storing fails there is a
// second message, but the new folder is still used this time.
void VotingTab::CheckReportExportFolder(QString& folder) {
  const QString personal = QString::fromStdString(
      (host_.PersonalFolder().empty() ? paths::PersonalFolder() : host_.PersonalFolder()).string());
  // The vandrel:: prefix picks the free function; without it the name would find this method,
  // which takes other arguments.
  const ReportFolderChoice choice = vandrel::CheckReportExportFolder(folder, personal);
  folder = choice.folder;
  if (!choice.changed) return;
  formkit::MessageBox(AfterVoteText(strReportFolderChanged, folder), MSGBOX_ICON_STOP);
  try {
    OpenedSettingsRegistry().WriteString(ReportExportDirValueName, folder.toStdString());
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }
}

void VotingTab::WriteAutomaticVoteFiles() {
  VoteResultFilesWritten.clear();
  const bool closed = VoteControlVoteTypeRadioGroup->ItemIndex() == 1;
  const QString matter = host_.CurrentMatterText();
  auto write = [&](VoteReportKind kind, VoteResultFileKind fileKind) {
    QString folder = QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\"));
    CheckReportExportFolder(folder);
    const QString path = FreeVoteResultPath(folder, VoteResultFileName(matter, fileKind, VoteSerialNumber));
    bool written = false;
    // A failure is kept and reported after the inner block, so the message box opens once the
    // progress window is gone and the report is no longer published.
    std::exception_ptr failure;
    {
      // The order of these three matters. They are destroyed in reverse: the progress window goes
      // first, then the global is cleared, and the report is freed last, when the global no longer
      // points to it.
      std::unique_ptr<reports::TProgramReport> report = MakeVoteReport(kind, closed);
      const PublishedVoteReport published(kind, closed, report.get());
      const ShownPrintProgress progress(owner_, report.get());
      try {
        written = report->ExportAsRTF(path);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure) {
      // The vote counts as finished all the same; the operator can still
      // print or export the result on screen.
      formkit::MessageBox(AfterVoteText(strVoteResultFileFailed, path, AfterVoteErrorText(failure)), MSGBOX_ICON_STOP);
      return;
    }
    // A false return without an exception gives no message; the path is not listed and the result
    // does not count as stored.
    if (!written) return;
    VoteResultFilesWritten.push_back(path);
    // Nothing here sets this back, so one written file counts even when a later one fails.
    VoteResultStored = true;
  };
  const std::pair<bool, VoteResultFileKind> files[] = {
      {host_.Settings().AutoShortResultExport, VoteResultFileKind::Short},
      {host_.Settings().AutoLongByNameResultExport, VoteResultFileKind::FullByName},
      {host_.Settings().AutoLongBySeatResultExport, VoteResultFileKind::FullBySeat}};
  for (const auto& file : files) {
    if (!file.first) continue;
    // A plain name, not a structured binding: clang 14 cannot capture one.
    const VoteResultFileKind fileKind = file.second;
    const VoteReportKind kind = fileKind == VoteResultFileKind::Short        ? VoteReportKind::Short
                                : fileKind == VoteResultFileKind::FullByName ? VoteReportKind::FullByName
                                                                             : VoteReportKind::FullBySeat;
    const VoteReportRows rows = RowsForVoteReport(kind, false);
    // The rows are set and put back for each file on its own, since filter and index depend on the
    // kind.
    WithVoteReportRows(rows.filter, rows.index, [&] { write(kind, fileKind); });
  }
}

// ---- The operator's print and export ----

void VotingTab::PlacePdfPrint(VoteReportKind kind, QString& folder, QString& name) {
  folder = QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\"));
  CheckReportExportFolder(folder);
  name = VoteResultFileName(host_.CurrentMatterText(), FileKindOf(kind), VoteSerialNumber);
  // The name is made for an .rtf result file, and the PDF print takes it without that ending:
  // Budget.RTF becomes Budget.
  if (name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)) name.chop(4);
}

// The common way of the prints and exports. It returns true only for the outcome Done, which the
// callers turn into VoteResultPrinted or VoteResultStored. A failure or an exception shows a
// message and gives false; another outcome gives false without one.
bool VotingTab::RunVoteReport(VoteReportKind kind, bool exportCommand) {
  const bool closed = VoteControlVoteTypeRadioGroup->ItemIndex() == 1;
  const VoteReportRows rows = RowsForVoteReport(kind, exportCommand);
  bool done = false;
  WithVoteReportRows(rows.filter, rows.index, [&] {
    reports::ReportAction action;
    action.Owner = owner_;
    if (exportCommand) {
      action.Export = true;
      action.SaveTitle = LoadStr(strExportVoteResults);
      action.SaveFilter = LoadStr(strVoteResultFileFilter);
      action.Formats = {reports::ReportFormat::RTF, reports::ReportFormat::CSV, reports::ReportFormat::Excel};
    } else if (!reports::ProgramPrinter::HasQueues()) {
      PlacePdfPrint(kind, action.PdfFolder, action.PdfName);
    }
    try {
      // The action gets the means to make and publish a report instead of a finished one. Both
      // callbacks must carry the same kind and closed, because the casts in Publish rely on it.
      const reports::ReportActionResult result = reports::RunReportAction(
          action, [closed, kind] { return MakeVoteReport(kind, closed); },
          [closed, kind](reports::TProgramReport* r) { PublishedVoteReport::Publish(kind, closed, r); }, {});
      done = result.Outcome == reports::ReportActionOutcome::Done;
      if (result.Outcome == reports::ReportActionOutcome::Failed)
        formkit::MessageBox(AfterVoteText(strVoteResultExportFailed, result.Error), MSGBOX_ICON_STOP);
    } catch (...) {
      formkit::MessageBox(AfterVoteText(strVoteResultExportFailed, AfterVoteErrorText(std::current_exception())),
                          MSGBOX_ICON_STOP);
    }
  });
  // The pause comes after WithVoteReportRows has returned, so the grid has its own rows back while
  // events run.
  if (done) WaitProcessingEvents([] { return false; }, nullptr, pauseAfterPrint);
  return done;
}

void VotingTab::ShortVoteResultPopupMenuClick(QObject*) {
  // A print that did not finish leaves the flag as it was, so an earlier success still counts.
  if (RunVoteReport(VoteReportKind::Short, false)) VoteResultPrinted = true;
  ForgetVoteResultOnceKept();
}

void VotingTab::LongVoteResultByNamePopupMenuClick(QObject*) { PrintFullVoteResult(true); }

void VotingTab::LongVoteResultBySeatPopupMenuClick(QObject*) { PrintFullVoteResult(false); }

void VotingTab::PrintFullVoteResult(bool byName) {
  if (RunVoteReport(byName ? VoteReportKind::FullByName : VoteReportKind::FullBySeat, false)) VoteResultPrinted = true;
  ForgetVoteResultOnceKept();
}

void VotingTab::ExportShortVoteResultPopupMenuClick(QObject* sender) {
  auto* item = dynamic_cast<QAction*>(sender);
  // The item's data chooses the report: 1 is short, 2 is by name, and another number is by seat. A
  // sender that is no QAction counts as 1, while a QAction without data gives 0 and so by seat.
  const int tag = item ? item->data().toInt() : 1;
  const VoteReportKind kind = tag == 1   ? VoteReportKind::Short
                              : tag == 2 ? VoteReportKind::FullByName
                                         : VoteReportKind::FullBySeat;
  if (RunVoteReport(kind, true)) VoteResultStored = true;
  ForgetVoteResultOnceKept();
}

}  // namespace vandrel
