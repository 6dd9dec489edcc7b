#pragma once

// A finished vote is never lost to a crash without a word. Every start
// replaces the run-time seat table, and with it the last run's vote results.
// So while a finished vote's result is neither printed nor stored in a file,
// a small marker file beside the run-time tables holds what its result file
// needs besides the seats' rows (matter, descriptions, serial number, type,
// tally), and records each of the vote's automatic files once it is whole
// on the disk. A start that finds the marker writes, from the last run's
// seat table before that table is replaced, the vote's files the marker does
// not record (its full result by seat when it records none), and no file of
// a vote whose files it records all.

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/RecoveredFile.h"
#include "console/SetAsideFolder.h"
#include "console/VoteResultFiles.h"
#include "engine/VoteMachine.h"
#include "programreports/VoteReport.h"

namespace vandrel {

struct MainFormSettings;

// One of the automatic result files a finished vote's keeping writes, and
// where it lies once it is whole on the disk.
struct FinishedVoteFile {
  VoteResultFileKind kind = VoteResultFileKind::Short;
  QString path;  // empty: not whole on the disk (yet)
};

// What the result files of a finished vote print beside the seats.
struct FinishedVote {
  QString matter;
  QString yesDescription;
  QString noDescription;
  int serial = 0;
  bool closed = false;
  VoteTally tally{};
  // Every weight the tally counted is whole: the weights print without
  // decimals (the engine's WholeVoteWeights, taken with the tally).
  bool wholeWeights = true;
  // The automatic files its keeping writes, listed in its marker before the
  // first of them is written. None: their writing has not begun (or the
  // marker was written before markers listed them).
  std::vector<FinishedVoteFile> files;
};

// What a vote report of the vote prints: the vote, the program's report
// settings, and the seats of the SeatInformation table in seatFolder (none:
// no seat) in the filter and index given.
reports::VoteReportInput VoteReportInputOf(const FinishedVote& vote, const MainFormSettings& settings,
                                           const std::filesystem::path& seatFolder, reports::VoteRowFilter filter,
                                           const std::string& index);

// The folder, in the folder of the run-time tables, of a held vote's copy of
// the seat rows as they stood at its end.
inline constexpr const char* kHeldVoteSeatsFolder = "HeldVoteSeats";
// Copies the SeatInformation table of workFolder into copyFolder (made anew)
// in one read: the rows as they stand. The read waits for a writer's commit
// a short bounded time, never for the engine's whole pass. Returns why it
// could not be copied (empty: copied; copyFolder then holds the copy, else
// nothing). The copy is no write of the seat table: a refused copy lists
// no refused write of it, a copy taken clears none.
std::string CopySeatRows(const std::filesystem::path& workFolder, const std::filesystem::path& copyFolder);

// The marker's file in the folder of the run-time tables.
inline constexpr const char* kFinishedVoteMarkerFile = "FinishedVote.pending";

// Writes the marker atomically (owner and group only), with the vote's files
// and the paths of those whole on the disk: a file is recorded only once it
// is written and synced, so a file the marker records is never written
// again, and one it does not may be written a second time, never lost.
std::error_code MarkFinishedVote(const std::filesystem::path& workFolder, const FinishedVote& vote);
// The result is kept (printed, stored or reset by the operator): the marker goes.
void ForgetFinishedVote(const std::filesystem::path& workFolder);
// A marker as read: its vote, or why it could not be read. Neither: there
// is no marker.
struct FinishedVoteMarker {
  std::optional<FinishedVote> vote;
  QString error;
  // What is there is no marker (no vote in it), which no later read mends;
  // otherwise the failure (an I/O error, too many open files, a
  // permission) may pass.
  bool damaged = false;
};
// The marker in workFolder. A marker written before it held wholeWeights
// decides it by the same rule from the weights it holds.
FinishedVoteMarker ReadFinishedVote(const std::filesystem::path& workFolder);

// What a start's recovery did: nothing (no marker), or per vote found the
// files its marker records and the files written now (into the result
// folder, or where that refused, into the personal folder) or the reason
// one could not be. Each file written now is recorded in the vote's marker
// at once. A vote with a file not written whole, or that could not be read
// for a failure that may pass, is set aside with the seat table it refers
// to, for the next start to write what is still missing; the marker goes
// only once every file is written. A vote whose content cannot be read (its
// marker missing or not a marker, its seat table missing, not a database or
// damaged) is told once and set apart, never tried again.
struct FinishedVoteRecovery {
  struct Vote {
    QString folder;    // the result folder
    QString personal;  // the personal folder
    // The marker listed the vote's files; otherwise its full result by seat
    // stands for them.
    bool listed = false;
    // The vote's files its marker records as whole on the disk: none of
    // them is written again.
    std::vector<QString> found;
    // The files written now, or tried (each with the result folder's
    // refusal when it went to the personal folder or was tried there in
    // vain).
    std::vector<RecoveredFile> files;
    // Empty: every file written; else the first file's failure, or why the
    // vote could not be read.
    QString error;
    // Why the vote could not be read (empty: it was read) and where it
    // lies. Content that cannot be read (damaged) is set apart; any other
    // failure may pass, and the vote stays kept for the next start.
    QString notRead;
    bool damaged = false;
    UnreadPlace place;
  };
  bool found = false;
  std::vector<Vote> votes;
  // The last run's vote could not be set aside: its marker and seat table
  // stay in place, and the start does not replace the seat table.
  bool keepSeatTable = false;
  bool Failed() const;
  // The one message for the operator; empty when nothing was found.
  QString Message() const;
};

// The folder a start writes recovered files into: the automatic result
// files' folder, or the personal folder (personalFolder; empty: the
// system's) when the stored one is missing.
QString RecoveredFilesFolder(const std::filesystem::path& personalFolder);

// Before the run-time tables in dataRoot are replaced: for each vote set
// aside by an earlier start, then for the marker's, each of its files its
// marker does not record (the full result by seat when it lists none) is
// written, as the automatic file of its kind with "recovered" in its name,
// from its seat table into the automatic result files' folder (the personal
// folder when the stored one is missing or refuses the file).
FinishedVoteRecovery RecoverFinishedVote(const std::filesystem::path& dataRoot,
                                         const std::filesystem::path& personalFolder, const MainFormSettings& settings);

}  // namespace vandrel
