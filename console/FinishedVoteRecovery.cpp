#include "console/FinishedVoteRecovery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <exception>
#include <memory>

#include "console/FailureText.h"
#include "console/MainFormSettings.h"
#include "console/RecoveredFile.h"
#include "console/SetAsideFolder.h"
#include "console/VoteResultFiles.h"
#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"
#include "engine/WholeVoteWeights.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/ReportHost.h"

namespace vandrel {

namespace fs = std::filesystem;

namespace {

fs::path MarkerPath(const fs::path& workFolder) { return workFolder / kFinishedVoteMarkerFile; }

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
  const QByteArray text = QJsonDocument(marker).toJson();
  return WriteFileAtomically(MarkerPath(workFolder), std::string_view(text.constData(), text.size()));
}

void ForgetFinishedVote(const fs::path& workFolder) { ::unlink(MarkerPath(workFolder).c_str()); }

std::optional<FinishedVote> ReadFinishedVote(const fs::path& workFolder) {
  std::string text;
  std::error_code error;
  if (!fs::exists(MarkerPath(workFolder), error)) return std::nullopt;
  FinishedVote vote;
  if (!ReadWholeFile(MarkerPath(workFolder), text, error)) return vote;
  const QJsonObject marker = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  const QJsonObject tally = marker.value(QStringLiteral("tally")).toObject();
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
  return vote;
}

bool FinishedVoteRecovery::Failed() const {
  for (const Vote& vote : votes)
    if (!vote.error.isEmpty()) return true;
  return false;
}

QString FinishedVoteRecovery::Message() const {
  if (!found) return {};
  const QString lineBreak = QStringLiteral("\r\n");
  QString text;
  for (const Vote& vote : votes) {
    if (!text.isEmpty()) text += lineBreak + lineBreak;
    if (!vote.unreadable.isEmpty()) {
      text += QStringLiteral("The result of a finished vote cannot be read from the folder") + lineBreak +
              vote.keptFolder + lineBreak + vote.unreadable + lineBreak;
      text += vote.apartFolder.isEmpty()
                  ? QStringLiteral("It stays where it is.")
                  : QStringLiteral("It is kept, no more tried, as the folder") + lineBreak + vote.apartFolder;
      continue;
    }
    text += QStringLiteral("The last vote was finished, but the program ended before its result files were written.");
    if (vote.error.isEmpty() && vote.refusal.isEmpty()) {
      text += lineBreak + QStringLiteral("Its full result is in the file") + lineBreak + vote.path;
      continue;
    }
    text += lineBreak + QStringLiteral("Its result could not be written to the folder") + lineBreak + vote.folder +
            lineBreak + (vote.refusal.isEmpty() ? vote.error : vote.refusal);
    if (vote.error.isEmpty()) {
      text += lineBreak + QStringLiteral("Its full result is in the file") + lineBreak + vote.path;
      continue;
    }
    if (!vote.refusal.isEmpty())
      text +=
          lineBreak + QStringLiteral("nor to the personal folder") + lineBreak + vote.personal + lineBreak + vote.error;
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

// The full result file of vote from the seat table in seatFolder. A seat
// table that cannot be opened is an unreadable vote, not a refused file.
FinishedVoteRecovery::Vote WriteRecoveredVote(const FinishedVote& vote, const fs::path& seatFolder,
                                              const RecoveryFolders& folders, const MainFormSettings& settings) {
  const ResultFileName name = RecoveredVoteResultFileName(vote.matter, vote.serial);
  FinishedVoteRecovery::Vote result;
  result.folder = folders.results;
  result.personal = folders.personal;
  result.path = FreeVoteResultPath(folders.results, name);
  const reports::VoteReportInput input =
      VoteReportInputOf(vote, settings, seatFolder, reports::VoteRowFilter::Voters, "bySeatNumber");
  const ReportMaker make = [&]() -> std::unique_ptr<reports::TProgramReport> {
    if (vote.closed) return std::make_unique<reports::TFullVoteClosedReport>(input);
    return std::make_unique<reports::TFullVoteReport>(input);
  };
  try {
    make();
  } catch (...) {
    result.unreadable = result.error = FailureText(std::current_exception());
    return result;
  }
  const RecoveredFile file = WriteRecoveredFile(make, folders, name);
  result.path = file.path;
  result.error = file.error;
  result.refusal = file.refusal;
  return result;
}

// A vote set aside in kept that cannot be read goes out of every later
// start's way, kept whole.
void SetUnreadableVoteApart(FinishedVoteRecovery::Vote& vote, const fs::path& kept) {
  vote.keptFolder = QString::fromStdString(kept.string());
  fs::path apart;
  if (!SetApart(kept, apart)) vote.apartFolder = QString::fromStdString(apart.string());
}

}  // namespace

FinishedVoteRecovery RecoverFinishedVote(const fs::path& dataRoot, const fs::path& personalFolder,
                                         const MainFormSettings& settings) {
  FinishedVoteRecovery recovery;
  const RecoveryFolders folders = RecoveredFilesFolders(personalFolder);
  // The votes earlier starts could not write come first, oldest first.
  for (const fs::path& kept : SetAsideFolders(dataRoot, kKeptVoteStem)) {
    recovery.found = true;
    const std::optional<FinishedVote> vote = ReadFinishedVote(kept);
    if (!vote) {
      FinishedVoteRecovery::Vote missing;
      missing.unreadable = missing.error = QStringLiteral("The vote's marker %1 is missing.")
                                               .arg(QString::fromStdString((kept / kFinishedVoteMarkerFile).string()));
      SetUnreadableVoteApart(missing, kept);
      recovery.votes.push_back(missing);
      continue;
    }
    recovery.votes.push_back(WriteRecoveredVote(*vote, kept, folders, settings));
    if (!recovery.votes.back().unreadable.isEmpty())
      SetUnreadableVoteApart(recovery.votes.back(), kept);
    else if (recovery.votes.back().error.isEmpty())
      DropSetAside(kept);
  }
  const std::optional<FinishedVote> vote = ReadFinishedVote(dataRoot);
  if (!vote) return recovery;
  recovery.found = true;
  recovery.votes.push_back(WriteRecoveredVote(*vote, dataRoot, folders, settings));
  FinishedVoteRecovery::Vote& last = recovery.votes.back();
  if (last.error.isEmpty()) {
    ForgetFinishedVote(dataRoot);
    return recovery;
  }
  // Set aside from the seat table the start replaces and from the marker of
  // the next vote; where even that fails, both stay where they are. A vote
  // that cannot be read is told now and set apart at once.
  fs::path kept;
  if (SetAside(dataRoot, kKeptVoteStem, {kFinishedVoteMarkerFile, WorkTableFileName("SeatInformation")}, kept)) {
    recovery.keepSeatTable = true;
    last.keptFolder = QString::fromStdString(dataRoot.string());
  } else if (!last.unreadable.isEmpty()) {
    SetUnreadableVoteApart(last, kept);
  }
  return recovery;
}

}  // namespace vandrel
