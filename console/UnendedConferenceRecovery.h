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

namespace vandrel {

class TDM1;

// "Vandrel Control - Attendance recovered.rtf" and "... - Fee recovered.rtf".
QString RecoveredAttendanceFileName();
QString RecoveredFeeFileName();

// What a start's recovery did: nothing (an empty log), or per list the file
// written or the reason none could be.
struct UnendedConferenceRecovery {
  struct File {
    QString path;
    QString error;  // empty: written
  };
  bool found = false;
  std::vector<File> files;
  bool Failed() const;
  // The one message for the operator; empty when nothing was found.
  QString Message() const;
};

// Before the delegate log of dm1's database is emptied: when it holds rows,
// the attendance and fee lists of the delegates it names (by last name, as
// the stop makes them) are written as rich text into the automatic result
// files' folder (the personal folder when the stored one is missing). The
// delegate table gets its filter, order and marks back; the log is left to
// the start's reset.
UnendedConferenceRecovery RecoverUnendedConference(TDM1& dm1, const std::filesystem::path& personalFolder);

}  // namespace vandrel
