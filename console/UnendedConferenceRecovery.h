#pragma once

// A conference's attendance is never lost to a crash without a word. The
// delegate log holds the arrivals and departures of the running conference,
// from which the attendance and fee lists are made at its stop; the stop
// empties it after them, and so does every start. A start that still finds
// rows in it (the last conference was killed, or closed silently with the
// session, and never stopped) writes the lists of those rows into the
// automatic result files' folder before the log is emptied.

#include <QString>

#include <filesystem>
#include <vector>

#include "console/SetAsideFolder.h"
#include "console/VoteResultFiles.h"

namespace vandrel {

class TDM1;

// "Vandrel Control - Attendance recovered.rtf" and "... - Fee recovered.rtf".
ResultFileName RecoveredAttendanceFileName();
ResultFileName RecoveredFeeFileName();

// What a start's recovery did: nothing (an empty log), or per conference
// found (those set aside by earlier starts first, then the log's) the files
// written (into the result folder, or where that refused them, into the
// personal folder) or the reason none could be. A conference whose lists
// were not both written whole, or whose log could not be read for a failure
// that may pass, is set aside out of the live log, with its times, for the
// next start to try again. A log whose content cannot be read (missing, not
// a database or damaged) is told once and set apart, never tried again.
struct UnendedConferenceRecovery {
  struct File {
    QString path;
    QString error;    // empty: written
    QString refusal;  // the result folder's, when the personal folder was tried
  };
  struct Conference {
    QString folder;    // the result folder
    QString personal;  // the personal folder
    std::vector<File> files;
    // Why the log could not be read (empty: it was read), whether it was the
    // live one (else one an earlier start set aside), and where it lies.
    // Content that cannot be read (damaged) is set apart; any other failure
    // may pass, and the log is kept for the next start.
    QString notRead;
    bool damaged = false;
    bool live = false;
    UnreadPlace place;
    bool Failed() const;
  };
  bool found = false;
  std::vector<Conference> conferences;
  // The log's rows could not be set aside: the start leaves them in the log.
  bool keepLog = false;
  bool Failed() const;
  // The one message for the operator; empty when nothing was found.
  QString Message() const;
};

// Before the delegate log of dm1's database is emptied: for each log set
// aside and for the live one when it holds rows, the attendance and fee
// lists of the delegates it names (by last name, as the stop makes them) are
// written as rich text into the automatic result files' folder (the personal
// folder when the stored one is missing or refuses a file). A set-aside log
// whose lists are written goes; one whose content cannot be read is set
// apart; the live log's rows, when their lists are not written or the log
// cannot be read, are set aside and the log begins again from emptyLog (the
// database template's table).
// The delegate table gets its filter, order and marks back; the live log is
// left to the start's reset.
UnendedConferenceRecovery RecoverUnendedConference(TDM1& dm1, const std::filesystem::path& personalFolder,
                                                   const std::filesystem::path& emptyLog);

}  // namespace vandrel
