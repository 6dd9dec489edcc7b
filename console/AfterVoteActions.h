#pragma once

// AfterVoteActions: what becomes of a finished vote's result. It counts the
// votes' serial numbers, marks a result that is not kept yet (a start after a
// crash writes its file from the marker), runs the automatic prints and
// files, and the operator's own print and export. A result is never lost to
// a failed print or file: it stays on screen and in SeatInformation until the
// operator resets it. Every report is made from one value of the vote, read
// once from the host; no report reads a window.

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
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
  // The folder of the run-time tables: the seat rows the reports list and
  // the marker of an unkept result; empty while there are none.
  virtual std::filesystem::path WorkTableFolder() const = 0;
  // The vote on show: its matter, descriptions, type and tally (the serial
  // number is counted here).
  virtual FinishedVote ShownVote() const = 0;
};

class AfterVoteActions {
 public:
  // owner: the window the dialogs and progress windows belong to.
  AfterVoteActions(QWidget* owner, AfterVoteHost& host);
  AfterVoteActions(const AfterVoteActions&) = delete;
  AfterVoteActions& operator=(const AfterVoteActions&) = delete;

  // The vote finished with a result: it is marked as not kept yet, under
  // the number it is about to get. Returns the operator's message when the
  // marker could not be written (empty when it was, or there are no
  // run-time tables): such a vote could not be recovered if the program
  // ended before its result is kept.
  std::string MarkFinished();
  // The finished vote gets its number and is kept as the settings say: the
  // automatic prints (with a printer), then the automatic files.
  void KeepResult();
  // A failed or cancelled vote leaves nothing to keep.
  void NothingToKeep();
  // The results were reset: the marker goes, nothing counts as kept.
  void ResultReset();
  // Every conference numbers its votes from 1 again.
  void RestartSerialNumbers();

  // The operator's print and export of the result; each that is done keeps
  // it. A print or export that fails is told to the operator.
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
  // The vote on show under its number.
  FinishedVote NumberedVote() const;
  // A report's input: the vote, the settings, the rows of the kind and command.
  reports::VoteReportInput InputFor(const FinishedVote& vote, VoteReportKind kind, bool exportCommand) const;
  // True when the print or export was done.
  bool RunReport(const FinishedVote& vote, VoteReportKind kind, bool exportCommand);
  void WriteAutomaticFiles(const FinishedVote& vote);
  void ForgetOnceKept();
  void Forget();

  QWidget* owner_;
  AfterVoteHost& host_;
  std::int32_t serial_ = 0;
  bool printed_ = false, stored_ = false;
  std::vector<QString> filesWritten_;
  std::chrono::milliseconds pauseAfterPrint_{std::chrono::seconds(1)};
};

}  // namespace vandrel
