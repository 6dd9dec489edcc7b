#include "console/AfterVoteActions.h"

#include <exception>
#include <memory>

#include "console/FailureText.h"
#include "console/MainFormSettings.h"
#include "console/VoteControlRules.h"
#include "console/VoteReports.h"
#include "console/VoteResultFiles.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsStore.h"
#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/ReportAction.h"
#include "programreports/RgPrintProgressForm.h"
#include "programreports/ShortVoteClosedReport.h"
#include "programreports/ShortVoteReport.h"
#include "reports/ProgramPrinter.h"

namespace vandrel {

namespace {

QString AfterVoteText(int id, const QString& a, const QString& b = {}) {
  QString text = LoadStr(id);
  const int first = text.indexOf(QLatin1String("%s"));
  if (first >= 0) text.replace(first, 2, a);
  const int second = text.indexOf(QLatin1String("%s"));
  if (second >= 0) text.replace(second, 2, b);
  return text;
}

// Holds a vote report in the global of its kind and type (the report's
// expressions find it there) until the guard goes, on every way out.
class PublishedVoteReport {
 public:
  PublishedVoteReport(VoteReportKind kind, bool closed, reports::TProgramReport* report)
      : kind_(kind), closed_(closed) {
    Publish(kind_, closed_, report);
  }
  ~PublishedVoteReport() { Publish(kind_, closed_, nullptr); }
  PublishedVoteReport(const PublishedVoteReport&) = delete;
  PublishedVoteReport& operator=(const PublishedVoteReport&) = delete;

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
  ~ShownPrintProgress() { reports::RgPrintProgressForm = nullptr; }
  ShownPrintProgress(const ShownPrintProgress&) = delete;
  ShownPrintProgress& operator=(const ShownPrintProgress&) = delete;

 private:
  std::unique_ptr<reports::TRgPrintProgressForm> form_;
};

}  // namespace

// ---- A finished vote ----

AfterVoteActions::AfterVoteActions(QWidget* owner, AfterVoteHost& host) : owner_(owner), host_(host) {}

AfterVoteActions::~AfterVoteActions() { DropSeatCopy(); }

void AfterVoteActions::VoteTaken(const FinishedVote& vote) {
  DropSeatCopy();
  held_ = vote;
  ended_ = false;
  marked_ = false;
  seatFolder_.clear();
}

void AfterVoteActions::VoteEnded(const VoteTally& tally, bool wholeWeights) {
  if (!held_ || ended_) return;
  ended_ = true;
  held_->tally = tally;
  held_->wholeWeights = wholeWeights;
  held_->serial = serial_ + 1;  // the number its files get
  // Durable first: the copy below may wait for the seat table's lock and
  // takes as long as the file is large; a kill meanwhile must find the
  // marker, from which the next start recovers the vote out of the live rows
  // (it removes a copy left behind). A marker refused is in the event log
  // now and told to the operator when the vote's end runs.
  MarkFinished();
  const std::filesystem::path folder = host_.WorkTableFolder();
  if (folder.empty()) return;
  // The reports list the seats as they voted, whatever a later step writes
  // into the live rows (a delegate marked absent, the next vote's reset).
  const std::filesystem::path copy = folder / kHeldVoteSeatsFolder;
  const std::string refused = CopySeatRows(folder, copy);
  VANDREL_KILL_POINT("vote.seats-copied");
  if (refused.empty()) {
    seatFolder_ = copy;
    seatCopy_ = true;
    return;
  }
  seatFolder_ = folder;
  if (EventLogger)
    EventLogger->Log(3, true,
                     "The finished vote's seat rows were not copied (" + refused +
                         "): its reports list the seat rows as they stand when each is made.");
}

void AfterVoteActions::DropSeatCopy() {
  if (!seatCopy_) return;
  std::error_code ignored;
  std::filesystem::remove_all(seatFolder_, ignored);
  seatCopy_ = false;
  seatFolder_.clear();
}

std::string AfterVoteActions::MarkFinished() {
  if (marked_) return {};
  const std::filesystem::path folder = host_.WorkTableFolder();
  std::string refused;
  if (!folder.empty() && EndedVote()) {
    if (const std::error_code error = MarkFinishedVote(folder, *held_)) {
      refused = "The finished vote's marker (" + (folder / kFinishedVoteMarkerFile).string() +
                ") was not written: " + error.message() +
                ". Should the program end before the result is printed or stored, the vote cannot be recovered.";
      if (EventLogger) EventLogger->Log(3, true, refused);
    } else {
      marked_ = true;
    }
  }
  VANDREL_KILL_POINT("vote.result-unkept");
  return refused;
}

void AfterVoteActions::KeepResult() {
  ++serial_;
  printed_ = false;
  stored_ = false;
  if (!EndedVote()) return;
  held_->serial = serial_;
  const FinishedVote vote = *held_;
  // Each automatic print shows the print dialog: the operator confirms or
  // skips it. With no queue installed the printer is a PDF file, beside
  // the automatic result files.
  const MainFormSettings& settings = host_.Settings();
  if (host_.PrinterCount() != 0) {
    for (const auto& [wanted, kind] : {std::pair{settings.AutoShortResultPrint, VoteReportKind::Short},
                                       std::pair{settings.AutoLongByNameResultPrint, VoteReportKind::FullByName},
                                       std::pair{settings.AutoLongBySeatResultPrint, VoteReportKind::FullBySeat}}) {
      if (!wanted) continue;
      if (RunReport(vote, kind, false)) printed_ = true;
      ForgetOnceKept();
    }
  }
  WriteAutomaticFiles(vote);
  VANDREL_KILL_POINT("vote.result-files-written");
  ForgetOnceKept();
}

void AfterVoteActions::NothingToKeep() {
  // The reset then asks no question.
  printed_ = true;
  stored_ = true;
}

void AfterVoteActions::ResultReset() {
  Forget();
  DropSeatCopy();
  held_.reset();
  ended_ = false;
  marked_ = false;
  printed_ = false;
  stored_ = false;
}

void AfterVoteActions::RestartSerialNumbers() { serial_ = 0; }

void AfterVoteActions::ForgetOnceKept() {
  if (printed_ || stored_) Forget();
}

void AfterVoteActions::Forget() {
  const std::filesystem::path folder = host_.WorkTableFolder();
  if (!folder.empty()) ForgetFinishedVote(folder);
  marked_ = false;
}

reports::VoteReportInput AfterVoteActions::InputFor(const FinishedVote& vote, VoteReportKind kind) const {
  const VoteReportRows rows = RowsForVoteReport(kind);
  return VoteReportInputOf(vote, host_.Settings(), seatFolder_, rows.filter, rows.index);
}

QString AfterVoteActions::ReportFolder() {
  QString folder = QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\"));
  const QString personal = QString::fromStdString(
      (host_.PersonalFolder().empty() ? paths::PersonalFolder() : host_.PersonalFolder()).string());
  const ReportFolderChoice choice = CheckReportExportFolder(folder, personal);
  if (!choice.changed) return choice.folder;
  formkit::MessageBox(AfterVoteText(strReportFolderChanged, choice.folder), MSGBOX_ICON_STOP);
  try {
    OpenedSettingsRegistry().WriteString(ReportExportDirValueName, choice.folder.toStdString());
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }
  return choice.folder;
}

namespace {

// Writes the vote's marker in folder anew (what: what it records, for the
// event log's line should the disk refuse it).
void Remark(const std::filesystem::path& folder, const FinishedVote& marked, const QString& what) {
  if (const std::error_code error = MarkFinishedVote(folder, marked); error && EventLogger)
    EventLogger->Log(3, true,
                     "The finished vote's marker (" + (folder / kFinishedVoteMarkerFile).string() +
                         ") does not record " + what.toStdString() + ": " + error.message() +
                         ". Should the program end before the result is kept, the next start writes what the "
                         "marker does not record.");
}

}  // namespace

void AfterVoteActions::RecordFile(FinishedVote& marked, std::size_t file, const QString& path) {
  const std::filesystem::path folder = host_.WorkTableFolder();
  marked.files[file].path = path;
  // A result kept already (printed) has no marker left to record in.
  if (!marked_ || folder.empty()) return;
  Remark(folder, marked, QStringLiteral("its file ") + path);
  VANDREL_KILL_POINT("vote.result-file-recorded");
}

void AfterVoteActions::WriteAutomaticFiles(const FinishedVote& finished) {
  filesWritten_.clear();
  const MainFormSettings& settings = host_.Settings();
  // The vote's files, each recorded in its marker once it is whole on the
  // disk: a start after a kill writes only those it does not record.
  FinishedVote marked = finished;
  for (const auto& [wanted, fileKind] :
       {std::pair{settings.AutoShortResultExport, VoteResultFileKind::Short},
        std::pair{settings.AutoLongByNameResultExport, VoteResultFileKind::FullByName},
        std::pair{settings.AutoLongBySeatResultExport, VoteResultFileKind::FullBySeat}})
    if (wanted) marked.files.push_back({fileKind, {}});
  // Listed before the first is written: a kill from here on leaves the start
  // to write each file the marker does not record. (A result kept already,
  // printed, has no marker left to list them in.)
  const std::filesystem::path workFolder = host_.WorkTableFolder();
  if (marked_ && !workFolder.empty() && !marked.files.empty()) {
    Remark(workFolder, marked, QStringLiteral("the files it is to have"));
    VANDREL_KILL_POINT("vote.result-files-listed");
  }
  // True when the file is written whole under a name of its own.
  auto write = [&](VoteReportKind kind, VoteResultFileKind fileKind) {
    const QString folder = ReportFolder();
    const ResultFileName name = VoteResultFileName(finished.matter, fileKind, finished.serial);
    QString path = FreeVoteResultPath(folder, name);
    bool written = false;
    std::exception_ptr failure;
    try {
      const reports::VoteReportInput vote = InputFor(finished, kind);
      std::unique_ptr<reports::TProgramReport> report = MakeVoteReport(kind, vote);
      const PublishedVoteReport published(kind, vote.closed, report.get());
      const ShownPrintProgress progress(owner_, report.get());
      written = ExportVoteResultFile(*report, folder, name, path);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // The vote counts as finished all the same; the operator can still
      // print or export the result on screen.
      formkit::MessageBox(AfterVoteText(strVoteResultFileFailed, path, FailureText(failure)), MSGBOX_ICON_STOP);
      return false;
    }
    if (written) filesWritten_.push_back(path);
    return written;
  };
  bool writtenAll = true;
  for (std::size_t file = 0; file < marked.files.size(); ++file) {
    const VoteResultFileKind fileKind = marked.files[file].kind;
    if (write(ReportKindOf(fileKind), fileKind))
      RecordFile(marked, file, filesWritten_.back());
    else
      writtenAll = false;
  }
  // The result is stored only when every file it was to have is written: a
  // file that is missing keeps the vote marked (a start after a crash then
  // writes it) and the reset asks before the result goes.
  if (!marked.files.empty() && writtenAll) stored_ = true;
}

// ---- The operator's print and export ----

bool AfterVoteActions::RunReport(const FinishedVote& finished, VoteReportKind kind, bool exportCommand) {
  const reports::VoteReportInput vote = InputFor(finished, kind);
  reports::ReportAction action;
  action.Owner = owner_;
  // A failed print is told below, with the result staying on screen.
  action.TellPrintFailure = false;
  if (exportCommand) {
    action.Export = true;
    action.SaveTitle = LoadStr(strExportVoteResults);
    action.SaveFilter = LoadStr(strVoteResultFileFilter);
    action.Formats = {reports::ReportFormat::RTF, reports::ReportFormat::CSV, reports::ReportFormat::Excel};
  } else if (!reports::ProgramPrinter::HasQueues()) {
    // With no printer queue a print goes to a PDF file: in the automatic
    // files' folder, named as the automatic file of its kind with ".pdf".
    action.PdfFolder = ReportFolder();
    const ResultFileName name = VoteResultFileName(vote.matter, FileKindOf(kind), vote.serial);
    action.PdfName = name.text;
    action.PdfNameEnding = name.ending;
    if (action.PdfNameEnding.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)) action.PdfNameEnding.chop(4);
  }
  bool done = false;
  try {
    const reports::ReportActionResult result = reports::RunReportAction(
        action, [&vote, kind] { return MakeVoteReport(kind, vote); },
        [&vote, kind](reports::TProgramReport* r) { PublishedVoteReport::Publish(kind, vote.closed, r); }, {});
    done = result.Outcome == reports::ReportActionOutcome::Done;
    if (result.Outcome == reports::ReportActionOutcome::Failed)
      formkit::MessageBox(AfterVoteText(strVoteResultExportFailed, result.Error), MSGBOX_ICON_STOP);
  } catch (...) {
    formkit::MessageBox(AfterVoteText(strVoteResultExportFailed, FailureText(std::current_exception())),
                        MSGBOX_ICON_STOP);
  }
  if (done) WaitProcessingEvents([] { return false; }, nullptr, pauseAfterPrint_);
  return done;
}

void AfterVoteActions::Print(VoteReportKind kind) {
  if (!EndedVote()) return;
  const FinishedVote vote = *held_;
  if (RunReport(vote, kind, false)) printed_ = true;
  ForgetOnceKept();
}

void AfterVoteActions::Export(VoteReportKind kind) {
  if (!EndedVote()) return;
  const FinishedVote vote = *held_;
  if (RunReport(vote, kind, true)) stored_ = true;
  ForgetOnceKept();
}

}  // namespace vandrel
