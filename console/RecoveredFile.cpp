#include "console/RecoveredFile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <exception>

#include "console/FailureText.h"
#include "console/FinishedVoteRecovery.h"
#include "platform/os/Paths.h"
#include "programreports/ProgramReport.h"

namespace vandrel {

namespace {

// The file written into folder; path the name it got or last tried; the
// reason when none was written.
QString WriteInto(const ReportMaker& make, const QString& folder, const ResultFileName& name, QString& path) {
  path = FreeVoteResultPath(folder, name);
  try {
    const std::unique_ptr<reports::TProgramReport> report = make();
    if (!ExportVoteResultFile(*report, folder, name, path)) return QStringLiteral("the file was not written");
  } catch (...) {
    return FailureText(std::current_exception());
  }
  return {};
}

bool SameFolder(const QString& a, const QString& b) { return QDir(a).canonicalPath() == QDir(b).canonicalPath(); }

}  // namespace

RecoveryFolders RecoveredFilesFolders(const std::filesystem::path& personalFolder) {
  return {RecoveredFilesFolder(personalFolder),
          QString::fromStdString((personalFolder.empty() ? paths::PersonalFolder() : personalFolder).string())};
}

RecoveredFile WriteRecoveredFile(const ReportMaker& make, const RecoveryFolders& folders, const ResultFileName& name) {
  RecoveredFile file;
  file.error = WriteInto(make, folders.results, name, file.path);
  if (file.Written() || folders.personal.isEmpty() || SameFolder(folders.results, folders.personal)) return file;
  file.refusal = file.error;
  const QString refusedPath = file.path;
  // The personal folder is made where it is missing, as a fresh home lacks
  // it; one level, owner and group only.
  ::mkdir(QFile::encodeName(folders.personal).constData(), 0750);
  file.error = WriteInto(make, folders.personal, name, file.path);
  // Not written anywhere: the result folder's name is the one to tell.
  if (!file.Written()) file.path = refusedPath;
  return file;
}

}  // namespace vandrel
