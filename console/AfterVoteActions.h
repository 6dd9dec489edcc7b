#pragma once

// AfterVoteActions: what becomes of a finished vote's result. It counts the
// votes' serial numbers, marks a result that is not kept yet (a start after a
// crash writes its files from the marker), runs the automatic prints and
// files, and the operator's own print and export; the marker records each
// automatic file once it is whole on the disk, so that the start writes only
// those still missing. A result is never lost to a failed print or file: it
// stays on screen and in SeatInformation until the operator resets it. Every
// report, the marker and a print's file name are made from the vote as it was
// held: taken when Vote was pressed, completed when the engine ended it with
// a result (marked first, then its seat rows copied as they stood then), kept
// until the result is reset. No report reads a window, and what the window
// shows by then (another matter made current, a delegate's presence changed)
// does not change the vote's files.

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/FinishedVoteRecovery.h"

class QWidget;

namespace vandrel {

struct MainFormSettings;
enum class VoteReportKind;

// What the after-vote actions reach of the rest of the program.
class AfterVoteHost {
 public:
  virtual ~AfterVoteHost() = default;
  // The automatic prints and files, the report settings.
  virtual const MainFormSettings& Settings() const = 0;
  virtual int PrinterCount() const = 0;
  // Where the automatic files go when their stored folder is missing.
  virtual std::filesystem::path PersonalFolder() const = 0;
  // The folder of the run-time tables: the live seat rows, the marker of an
  // unkept result and the held vote's copy of its seat rows; empty while
  // there are none.
  virtual std::filesystem::path WorkTableFolder() const = 0;
};

class AfterVoteActions {
 public:
  // owner: the window the dialogs and progress windows belong to.
  AfterVoteActions(QWidget* owner, AfterVoteHost& host);
  // The held vote's copy of the seat rows goes with it.
  ~AfterVoteActions();
  AfterVoteActions(const AfterVoteActions&) = delete;
  AfterVoteActions& operator=(const AfterVoteActions&) = delete;

  // Vote was pressed: the vote held from now on is this one (its matter,
  // descriptions and type); an earlier vote's record goes.
  void VoteTaken(const FinishedVote& vote);
  // The engine ended the held vote with a result: the record takes the
  // tally, whether the weights are whole and the number it is about to get
  // (the last kept + 1); the vote is marked finished (MarkFinished) before
  // anything slower, so that a kill from then on leaves it to the next
  // start; then the record takes a copy of the seat rows as they stand now.
  // A copy that cannot be made (the seat table locked past a short bound,
  // the disk refusing it) leaves the record on the live rows, in the event
  // log. Once per vote: a second call keeps what the first took.
  void VoteEnded(const VoteTally& tally, bool wholeWeights);
  // The vote held, ended with a result (null: none).
  const FinishedVote* EndedVote() const { return held_ && ended_ ? &*held_ : nullptr; }

  // The held vote finished with a result: it is marked as not kept yet, under
  // the number it is about to get (a marker written already stays as it is).
  // Returns the operator's message when the marker could not be written
  // (empty when it was, or there are no run-time tables): such a vote could
  // not be recovered if the program ended before its result is kept.
  std::string MarkFinished();
  // The finished vote gets its number and is kept as the settings say: the
  // automatic prints (with a printer), then the automatic files. Without a
  // vote ended the number is counted and nothing else done.
  void KeepResult();
  // A failed or cancelled vote leaves nothing to keep.
  void NothingToKeep();
  // The results were reset: the marker and the vote's record go, nothing
  // counts as kept.
  void ResultReset();
  // Every conference numbers its votes from 1 again.
  void RestartSerialNumbers();

  // The operator's print and export of the held vote's result; each that is
  // done keeps it. A print or export that fails is told to the operator.
  // Without a vote ended there is nothing to print.
  void Print(VoteReportKind kind);
  void Export(VoteReportKind kind);

  // The number of the last finished vote (0: none yet in this conference).
  std::int32_t SerialNumber() const { return serial_; }
  bool ResultPrinted() const { return printed_; }
  bool ResultStored() const { return stored_; }
  // The automatic files of the last vote, in the order written.
  const std::vector<QString>& FilesWritten() const { return filesWritten_; }

  // A test starts a print from a result not printed yet.
  void SetResultPrinted(bool printed) { printed_ = printed; }
  // The pause after each print or export (the print spooler's breath).
  void SetPauseAfterPrint(std::chrono::milliseconds pause) { pauseAfterPrint_ = pause; }

  // The automatic files' folder: a missing one becomes the personal folder,
  // which the operator is told of and which is stored.
  QString ReportFolder();

 private:
  // A report's input: the vote, the settings, the rows of the kind.
  reports::VoteReportInput InputFor(const FinishedVote& vote, VoteReportKind kind) const;
  // True when the print or export was done.
  bool RunReport(const FinishedVote& vote, VoteReportKind kind, bool exportCommand);
  // Writes the automatic files the settings ask for, each recorded in the
  // vote's marker once it is whole on the disk (RecordFile).
  void WriteAutomaticFiles(const FinishedVote& vote);
  // The file of marked.files at index file is whole at path: the marker, if
  // the vote still has one, records it.
  void RecordFile(FinishedVote& marked, std::size_t file, const QString& path);
  void ForgetOnceKept();
  void Forget();
  // The held vote's copy of the seat rows goes (none: nothing to do).
  void DropSeatCopy();

  QWidget* owner_;
  AfterVoteHost& host_;
  std::int32_t serial_ = 0;
  // The vote as held, ended or not, and the folder of the seat rows its
  // reports list (the copy taken at its end, else the live table's).
  std::optional<FinishedVote> held_;
  bool ended_ = false;
  // Its marker is written (and not yet gone with its result kept or reset).
  bool marked_ = false;
  std::filesystem::path seatFolder_;
  bool seatCopy_ = false;
  bool printed_ = false, stored_ = false;
  std::vector<QString> filesWritten_;
  std::chrono::milliseconds pauseAfterPrint_{std::chrono::seconds(1)};
};

}  // namespace vandrel
