#include "console/FinishedVoteRecovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <exception>
#include <memory>
#include <utility>

#include "console/FailureText.h"
#include "console/MainFormSettings.h"
#include "console/RecoveredFile.h"
#include "console/SetAsideFolder.h"
#include "console/VoteControlRules.h"
#include "console/VoteReports.h"
#include "console/VoteResultFiles.h"
#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/WholeVoteWeights.h"
#include "engine/logging.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableFileCopy.h"
#include "programreports/ReportHost.h"

namespace vandrel {

namespace fs = std::filesystem;

namespace {

fs::path MarkerPath(const fs::path& workFolder) { return workFolder / kFinishedVoteMarkerFile; }

// The names of the files' kinds in the marker.
constexpr std::pair<VoteResultFileKind, const char*> kFileKindNames[] = {
    {VoteResultFileKind::Short, "Short"},
    {VoteResultFileKind::FullByName, "FullByName"},
    {VoteResultFileKind::FullBySeat, "FullBySeat"}};

QJsonArray FilesJson(const std::vector<FinishedVoteFile>& files) {
  QJsonArray list;
  for (const FinishedVoteFile& file : files) {
    QJsonObject entry;
    for (const auto& [kind, name] : kFileKindNames)
      if (kind == file.kind) entry[QStringLiteral("kind")] = QLatin1String(name);
    if (!file.path.isEmpty()) entry[QStringLiteral("path")] = file.path;
    list.append(entry);
  }
  return list;
}

// The files a marker lists; an entry of a kind not known is no file of the
// vote's.
std::vector<FinishedVoteFile> FilesOf(const QJsonObject& marker) {
  std::vector<FinishedVoteFile> files;
  for (const QJsonValue& value : marker.value(QStringLiteral("files")).toArray()) {
    const QJsonObject entry = value.toObject();
    const QString kindName = entry.value(QStringLiteral("kind")).toString();
    for (const auto& [kind, name] : kFileKindNames)
      if (kindName == QLatin1String(name)) files.push_back({kind, entry.value(QStringLiteral("path")).toString()});
  }
  return files;
}

bool WholeWeightsOf(const QJsonObject& marker, const VoteTally& tally) {
  const QJsonValue kept = marker.value(QStringLiteral("wholeWeights"));
  if (kept.isBool()) return kept.toBool();
  WholeVoteWeights whole;
  for (const float weight : {tally.YesWeight, tally.NoWeight, tally.AbstainWeight}) whole.Count(weight);
  return whole.Whole();
}

}  // namespace

reports::VoteReportInput VoteReportInputOf(const FinishedVote& vote, const MainFormSettings& settings,
                                           const fs::path& seatFolder, reports::VoteRowFilter filter,
                                           const std::string& index) {
  reports::VoteReportInput input;
  input.applicationTitle = reports::DefaultApplicationTitle();
  input.reportHeader = QString::fromStdString(settings.ReportHeader);
  input.emphasizeManualVoteResult = settings.EmphasizeManualVoteResult;
  input.excludeAbsentFromVoteResult = settings.ExcludeAbsentFromVoteResult;
  input.organisationSummaryMode = settings.IncludeOrganisationSummaryInVoteResultReportsMode;
  input.matter = vote.matter;
  input.yesDescription = vote.yesDescription;
  input.noDescription = vote.noDescription;
  input.serial = vote.serial;
  input.closed = vote.closed;
  input.tally = vote.tally;
  input.wholeWeights = vote.wholeWeights;
  input.seatFolder = seatFolder;
  input.filter = filter;
  input.index = index;
  return input;
}

std::string CopySeatRows(const fs::path& workFolder, const fs::path& copyFolder) {
  // A writer holds the table only for its commit: a read meets at most that.
  constexpr std::chrono::milliseconds kBound{1000};
  const std::string name = WorkTableFileName("SeatInformation");
  std::error_code error;
  fs::remove_all(copyFolder, error);
  if (error || !fs::create_directory(copyFolder, error)) return copyFolder.string() + ": " + error.message();
  try {
    TableConnection table(workFolder / name, kBound);
    CopyTableFile(table, copyFolder / name);
    return {};
  } catch (const DatabaseError& e) {
    fs::remove_all(copyFolder, error);
    return e.what();
  }
}

std::error_code MarkFinishedVote(const fs::path& workFolder, const FinishedVote& vote) {
  QJsonObject tally;
  tally[QStringLiteral("yesWeight")] = vote.tally.YesWeight;
  tally[QStringLiteral("noWeight")] = vote.tally.NoWeight;
  tally[QStringLiteral("abstainWeight")] = vote.tally.AbstainWeight;
  tally[QStringLiteral("yes")] = vote.tally.YesCount;
  tally[QStringLiteral("no")] = vote.tally.NoCount;
  tally[QStringLiteral("abstain")] = vote.tally.AbstainCount;
  tally[QStringLiteral("absent")] = vote.tally.Absent;
  QJsonObject marker;
  marker[QStringLiteral("matter")] = vote.matter;
  marker[QStringLiteral("yesDescription")] = vote.yesDescription;
  marker[QStringLiteral("noDescription")] = vote.noDescription;
  marker[QStringLiteral("serial")] = vote.serial;
  marker[QStringLiteral("closed")] = vote.closed;
  marker[QStringLiteral("tally")] = tally;
  marker[QStringLiteral("wholeWeights")] = vote.wholeWeights;
  if (!vote.files.empty()) marker[QStringLiteral("files")] = FilesJson(vote.files);
  const QByteArray text = QJsonDocument(marker).toJson();
  return WriteFileAtomically(MarkerPath(workFolder), std::string_view(text.constData(), text.size()));
}

void ForgetFinishedVote(const fs::path& workFolder) { ::unlink(MarkerPath(workFolder).c_str()); }

FinishedVoteMarker ReadFinishedVote(const fs::path& workFolder) {
  FinishedVoteMarker read;
  const QString path = QString::fromStdString(MarkerPath(workFolder).string());
  std::error_code error;
  std::string text;
  const bool there = fs::exists(MarkerPath(workFolder), error);
  if (!error && !there) return read;
  if (error || !ReadWholeFile(MarkerPath(workFolder), text, error)) {
    read.error = QStringLiteral("The vote's marker %1 could not be read: %2")
                     .arg(path, QString::fromLocal8Bit(error.message().c_str()));
    return read;
  }
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
  if (!document.isObject()) {
    read.error = QStringLiteral("The vote's marker %1 holds no vote.").arg(path);
    read.damaged = true;
    return read;
  }
  const QJsonObject marker = document.object();
  const QJsonObject tally = marker.value(QStringLiteral("tally")).toObject();
  FinishedVote& vote = read.vote.emplace();
  vote.matter = marker.value(QStringLiteral("matter")).toString();
  vote.yesDescription = marker.value(QStringLiteral("yesDescription")).toString();
  vote.noDescription = marker.value(QStringLiteral("noDescription")).toString();
  vote.serial = marker.value(QStringLiteral("serial")).toInt();
  vote.closed = marker.value(QStringLiteral("closed")).toBool();
  vote.tally.YesWeight = static_cast<float>(tally.value(QStringLiteral("yesWeight")).toDouble());
  vote.tally.NoWeight = static_cast<float>(tally.value(QStringLiteral("noWeight")).toDouble());
  vote.tally.AbstainWeight = static_cast<float>(tally.value(QStringLiteral("abstainWeight")).toDouble());
  vote.tally.YesCount = tally.value(QStringLiteral("yes")).toInt();
  vote.tally.NoCount = tally.value(QStringLiteral("no")).toInt();
  vote.tally.AbstainCount = tally.value(QStringLiteral("abstain")).toInt();
  vote.tally.Absent = tally.value(QStringLiteral("absent")).toInt();
  vote.wholeWeights = WholeWeightsOf(marker, vote.tally);
  vote.files = FilesOf(marker);
  return read;
}

bool FinishedVoteRecovery::Failed() const {
  for (const Vote& vote : votes)
    if (!vote.error.isEmpty()) return true;
  return false;
}

namespace {

QString FolderText(const fs::path& folder) { return QString::fromStdString(folder.string()); }

// What the box says of a vote that could not be read: where from, why, and
// the folder that holds it now.
QString NotReadMessage(const FinishedVoteRecovery::Vote& vote) {
  const QString lineBreak = QStringLiteral("\r\n");
  const UnreadPlace& place = vote.place;
  QString text = (vote.damaged ? QStringLiteral("The result of a finished vote cannot be read from the folder")
                               : QStringLiteral("The result of a finished vote could not be read from the folder")) +
                 lineBreak + FolderText(place.readFrom) + lineBreak + vote.notRead + lineBreak;
  if (place.setApart)
    return text + QStringLiteral("It is kept, no more tried, as the folder") + lineBreak + FolderText(place.folder);
  if (!place.Moved())
    return text + (vote.damaged ? QStringLiteral("It stays where it is.")
                                : QStringLiteral("The vote is kept: the next start tries again to write its result."));
  return text + QStringLiteral("The vote is kept in the folder") + lineBreak + FolderText(place.folder) + lineBreak +
         QStringLiteral("and the next start tries again to write its result.");
}

// What the box says first of a vote that was read: what its marker records.
QString FoundMessage(const FinishedVoteRecovery::Vote& vote) {
  const QString lineBreak = QStringLiteral("\r\n");
  if (vote.found.empty())
    return QStringLiteral("The last vote was finished, but the program ended before its result files were written.");
  QString text = LoadStr(vote.files.empty() ? strRecoveredVoteFilesAllFound : strRecoveredVoteFilesFound);
  for (const QString& path : vote.found) text += lineBreak + path;
  if (vote.files.empty()) text += lineBreak + LoadStr(strRecoveredVoteNoFileAgain);
  return text;
}

// What the box says of a file written now, or tried.
QString FileMessage(const FinishedVoteRecovery::Vote& vote, const RecoveredFile& file) {
  const QString lineBreak = QStringLiteral("\r\n");
  const QString written =
      vote.listed ? LoadStr(strRecoveredVoteFileWrittenNow) : QStringLiteral("Its full result is in the file");
  if (file.Written() && file.refusal.isEmpty()) return lineBreak + written + lineBreak + file.path;
  QString text = lineBreak + QStringLiteral("Its result could not be written to the folder") + lineBreak + vote.folder +
                 lineBreak + (file.refusal.isEmpty() ? file.error : file.refusal);
  if (file.Written()) return text + lineBreak + written + lineBreak + file.path;
  if (!file.refusal.isEmpty())
    text +=
        lineBreak + QStringLiteral("nor to the personal folder") + lineBreak + vote.personal + lineBreak + file.error;
  return text;
}

}  // namespace

QString FinishedVoteRecovery::Message() const {
  if (!found) return {};
  const QString lineBreak = QStringLiteral("\r\n");
  QString text;
  for (const Vote& vote : votes) {
    if (!text.isEmpty()) text += lineBreak + lineBreak;
    if (!vote.notRead.isEmpty()) {
      text += NotReadMessage(vote);
      continue;
    }
    text += FoundMessage(vote);
    for (const RecoveredFile& file : vote.files) text += FileMessage(vote, file);
    if (!vote.error.isEmpty())
      text += lineBreak + QStringLiteral("The vote is kept: the next start tries again to write its result.");
  }
  return text;
}

QString RecoveredFilesFolder(const fs::path& personalFolder) {
  return CheckReportExportFolder(
             QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\")),
             QString::fromStdString((personalFolder.empty() ? paths::PersonalFolder() : personalFolder).string()))
      .folder;
}

namespace {

// Where a vote whose file could not be written is set aside, its marker with
// the seat table it refers to.
constexpr const char* kKeptVoteStem = "FinishedVote";

// The report of the vote's file of kind over the seat table in seatFolder.
ReportMaker RecoveredReport(const FinishedVote& vote, VoteResultFileKind kind, const fs::path& seatFolder,
                            const MainFormSettings& settings) {
  const VoteReportKind report = ReportKindOf(kind);
  const VoteReportRows rows = RowsForVoteReport(report);
  const reports::VoteReportInput input = VoteReportInputOf(vote, settings, seatFolder, rows.filter, rows.index);
  return [report, input] { return MakeVoteReport(report, input); };
}

// The vote's files its marker in folder does not record, written from the
// seat table there, each recorded in the marker as soon as it is whole (a
// marker that lists none stands for the full result by seat alone, which
// goes with the marker). A seat table that cannot be opened is a vote not
// read, not a refused file.
FinishedVoteRecovery::Vote WriteRecoveredVote(FinishedVote vote, const fs::path& folder, const RecoveryFolders& folders,
                                              const MainFormSettings& settings) {
  FinishedVoteRecovery::Vote result;
  result.folder = folders.results;
  result.personal = folders.personal;
  result.listed = !vote.files.empty();
  if (!result.listed) vote.files.push_back({VoteResultFileKind::FullBySeat, {}});
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < vote.files.size(); ++i) {
    if (vote.files[i].path.isEmpty())
      missing.push_back(i);
    else
      result.found.push_back(vote.files[i].path);
  }
  if (missing.empty()) return result;
  try {
    RecoveredReport(vote, vote.files[missing.front()].kind, folder, settings)();
  } catch (...) {
    result.notRead = result.error = FailureText(std::current_exception());
    result.damaged = ContentCannotBeRead(std::current_exception());
    return result;
  }
  for (const std::size_t i : missing) {
    FinishedVoteFile& wanted = vote.files[i];
    const RecoveredFile& file = result.files.emplace_back(
        WriteRecoveredFile(RecoveredReport(vote, wanted.kind, folder, settings), folders,
                           RecoveredVoteResultFileName(vote.matter, wanted.kind, vote.serial)));
    if (!file.Written()) {
      if (result.error.isEmpty()) result.error = file.error;
      continue;
    }
    if (!result.listed) continue;
    // Should the marker refuse the record, a later start that finds the
    // vote kept writes this file a second time; none is lost.
    wanted.path = file.path;
    if (const std::error_code error = MarkFinishedVote(folder, vote); error && EventLogger)
      EventLogger->Log(3, true,
                       "The recovered vote's marker in " + folder.string() + " does not record its file " +
                           file.path.toStdString() + ": " + error.message() + ".");
  }
  return result;
}

// A vote whose marker could not be read, with why.
FinishedVoteRecovery::Vote NotRead(const FinishedVoteMarker& marker) {
  FinishedVoteRecovery::Vote vote;
  vote.notRead = vote.error = marker.error;
  vote.damaged = marker.damaged;
  return vote;
}

}  // namespace

FinishedVoteRecovery RecoverFinishedVote(const fs::path& dataRoot, const fs::path& personalFolder,
                                         const MainFormSettings& settings) {
  FinishedVoteRecovery recovery;
  // A copy of a held vote's seat rows that a killed run left: the vote is
  // recovered from the seat table itself, as it was marked.
  std::error_code ignored;
  fs::remove_all(dataRoot / kHeldVoteSeatsFolder, ignored);
  const RecoveryFolders folders = RecoveredFilesFolders(personalFolder);
  // The votes earlier starts could not write come first, oldest first.
  for (const fs::path& kept : SetAsideFolders(dataRoot, kKeptVoteStem)) {
    recovery.found = true;
    FinishedVoteMarker marker = ReadFinishedVote(kept);
    if (!marker.vote && marker.error.isEmpty()) {
      marker.error = QStringLiteral("The vote's marker %1 is missing.")
                         .arg(QString::fromStdString((kept / kFinishedVoteMarkerFile).string()));
      marker.damaged = true;
    }
    FinishedVoteRecovery::Vote& vote = recovery.votes.emplace_back(
        marker.vote ? WriteRecoveredVote(*marker.vote, kept, folders, settings) : NotRead(marker));
    if (!vote.notRead.isEmpty()) {
      vote.place = PlaceUnread(kept, kept, vote.damaged);
    } else if (vote.error.isEmpty()) {
      DropSetAside(kept);
    }
  }
  const FinishedVoteMarker marker = ReadFinishedVote(dataRoot);
  if (!marker.vote && marker.error.isEmpty()) return recovery;
  recovery.found = true;
  FinishedVoteRecovery::Vote& last = recovery.votes.emplace_back(
      marker.vote ? WriteRecoveredVote(*marker.vote, dataRoot, folders, settings) : NotRead(marker));
  if (last.error.isEmpty()) {
    ForgetFinishedVote(dataRoot);
    return recovery;
  }
  // Set aside from the seat table the start replaces and from the marker of
  // the next vote; where even that fails, both stay where they are. A vote
  // whose content cannot be read is told now and set apart at once.
  fs::path kept;
  if (SetAside(dataRoot, kKeptVoteStem, {kFinishedVoteMarkerFile, WorkTableFileName("SeatInformation")}, kept)) {
    recovery.keepSeatTable = true;
    kept.clear();
  }
  if (!last.notRead.isEmpty()) last.place = PlaceUnread(dataRoot, kept, last.damaged);
  return recovery;
}

}  // namespace vandrel
