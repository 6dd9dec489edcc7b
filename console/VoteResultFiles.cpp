/*
 * Builds the names of the automatic vote-result files, picks a path nothing occupies yet and hands
 * it to the report to write. A name travels as two parts, the cleaned matter and the fixed ending,
 * so that only the matter is shortened to fit the folder. The folder choice is separate and
 * touches no file: it turns the stored setting into the folder to use.
 */
#include "console/VoteResultFiles.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <string>

#include "platform/os/FileNameFit.h"
#include "platform/os/Paths.h"
#include "platform/os/ProgramIdentity.h"
#include "programreports/ProgramReport.h"

namespace vandrel {

void CleanFileName(std::string& text) {
  // Works byte by byte on UTF-8: the bytes of a multi-byte character are all above the ASCII
  // range, so none is mistaken for one of these.
  for (char& c : text)
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') c = '_';
}

ResultFileName VoteResultFileName(const QString& matter, VoteResultFileKind kind, int serial) {
  const QString title = matter.isEmpty() ? QString::fromUtf8(kProgramTitle) : matter;
  const char* part = kind == VoteResultFileKind::Short        ? " - Short_"
                     : kind == VoteResultFileKind::FullByName ? " - LN_"
                                                              : " - LS_";
  std::string text = title.toStdString();
  CleanFileName(text);
  return {QString::fromStdString(text), QLatin1String(part) + QString::number(serial) + QStringLiteral(".rtf")};
}

ResultFileName RecoveredVoteResultFileName(const QString& matter, VoteResultFileKind kind, int serial) {
  ResultFileName name = VoteResultFileName(matter, kind, serial);
  // The 4 is the length of ".rtf", so " - LS_3.rtf" becomes " - LS_3 recovered.rtf"; a change of
  // extension must change it too.
  name.ending.insert(name.ending.size() - 4, QStringLiteral(" recovered"));
  return name;
}

namespace {
// Nothing has the name, not even a symbolic link: the link itself is looked
// at, never what it points to. (A name that cannot be looked at is left to
// the write, which then tells why.)
bool NameFree(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
}
}  // namespace

QString FreeVoteResultPath(const QString& folder, const ResultFileName& name) {
  QString base = folder;
  if (!base.isEmpty() && !base.endsWith(u'/')) base += u'/';
  // An empty folder means the current one, matching the relative path that an empty base gives.
  const std::size_t limit =
      FileNameLimit(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).toStdString());
  const std::string text = QFile::encodeName(name.text).toStdString();
  const int dot = name.ending.lastIndexOf(u'.');
  const QString stem = dot >= 0 ? name.ending.left(dot) : name.ending;
  const QString extension = dot >= 0 ? name.ending.mid(dot) : QString();
  for (int n = 1;; ++n) {
    // For n = 2, " - Short_3.rtf" becomes " - Short_3 (2).rtf".
    const QString ending = n == 1 ? name.ending : stem + QStringLiteral(" (%1)").arg(n) + extension;
    // Fitted anew each round, in encoded bytes: a longer number leaves less room for the matter.
    const QString path =
        base +
        QFile::decodeName(QByteArray::fromStdString(FitFileName(text, QFile::encodeName(ending).toStdString(), limit)));
    if (NameFree(path)) return path;
  }
}

bool ExportVoteResultFile(reports::TProgramReport& report, const QString& folder, const ResultFileName& name,
                          QString& path) {
  path = FreeVoteResultPath(folder, name);
  // The callback searches the folder again from the plain name, so it sees files that appeared
  // since the first search.
  return report.ExportAsNewRTF(path, [&] { return FreeVoteResultPath(folder, name); });
}

ReportFolderChoice CheckReportExportFolder(const QString& stored, const QString& personalFolder) {
  ReportFolderChoice choice;
  // A drive's root ("C:\") is the stored default of the system the settings
  // come from: the home folder here.
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\?$"));
  // Matches "C:" and "C:\" but not "C:\Votes"; changed stays false.
  if (drive.match(stored).hasMatch()) {
    choice.folder = QString::fromStdString(paths::HomeFolder().string());
    return choice;
  }
  if (!stored.isEmpty() && QFileInfo(stored).isDir()) {
    choice.folder = stored;
    return choice;
  }
  // Reached for an empty setting, a missing folder or a path that is no folder; personalFolder
  // itself is not checked here.
  choice.folder = personalFolder;
  choice.changed = true;
  return choice;
}

}  // namespace vandrel
