#pragma once

// A file a start recovers from what a crash left (a finished vote's result,
// an unstopped conference's lists) goes into the automatic result files'
// folder; where that folder refuses it (read-only, full, a name it cannot
// hold), into the personal folder, where the result files go when no folder
// is set. Only when both refuse is the file not written: what it is made
// from is then kept for the next start.

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

#include "console/VoteResultFiles.h"

namespace vandrel {

namespace reports {
class TProgramReport;
}

// The folders a recovered file may go to, the first first.
struct RecoveryFolders {
  QString results;
  QString personal;
};

// The automatic result files' folder (the personal folder when the stored one
// is missing) and the personal folder (personalFolder; empty: the system's).
RecoveryFolders RecoveredFilesFolders(const std::filesystem::path& personalFolder);

struct RecoveredFile {
  QString path;   // where the file was written, or the name last tried
  QString error;  // empty: written
  // The result folder's refusal, when the file went to the personal folder
  // or was not written at all (then error is the personal folder's).
  QString refusal;
  bool Written() const { return error.isEmpty(); }
  bool Moved() const { return !refusal.isEmpty() && error.isEmpty(); }
};

// Writes the report that make gives (one for each folder tried) as an RTF
// file under the first free name for name, into the result folder, and where
// that refuses into the personal folder (made when missing). A failure to
// make the report is the file's failure in that folder.
using ReportMaker = std::function<std::unique_ptr<reports::TProgramReport>()>;
RecoveredFile WriteRecoveredFile(const ReportMaker& make, const RecoveryFolders& folders, const ResultFileName& name);

}  // namespace vandrel
