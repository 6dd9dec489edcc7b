#include "console/FinishedVoteRecovery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <exception>
#include <memory>

#include "console/FailureText.h"
#include "console/MainFormSettings.h"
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
    text += QStringLiteral("The last vote was finished, but the program ended before its result files were written.");
    if (vote.error.isEmpty()) {
      text += lineBreak + QStringLiteral("Its full result is in the file") + lineBreak + vote.path;
      continue;
    }
    text += lineBreak + QStringLiteral("Its result could not be written to the folder") + lineBreak + vote.folder +
            lineBreak + vote.error + lineBreak +
            QStringLiteral("The vote is kept: the next start tries again to write its result.");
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

// The full result file of vote from the seat table in seatFolder.
FinishedVoteRecovery::Vote WriteRecoveredVote(const FinishedVote& vote, const fs::path& seatFolder,
                                              const QString& folder, const MainFormSettings& settings) {
  const QString name = RecoveredVoteResultFileName(vote.matter, vote.serial);
  FinishedVoteRecovery::Vote result{folder, FreeVoteResultPath(folder, name), {}};
  try {
    const reports::VoteReportInput input =
        VoteReportInputOf(vote, settings, seatFolder, reports::VoteRowFilter::Voters, "bySeatNumber");
    std::unique_ptr<reports::TProgramReport> report;
    if (vote.closed)
      report = std::make_unique<reports::TFullVoteClosedReport>(input);
    else
      report = std::make_unique<reports::TFullVoteReport>(input);
    if (!ExportVoteResultFile(*report, folder, name, result.path))
      result.error = QStringLiteral("the file was not written");
  } catch (...) {
    result.error = FailureText(std::current_exception());
  }
  return result;
}

}  // namespace

FinishedVoteRecovery RecoverFinishedVote(const fs::path& dataRoot, const fs::path& personalFolder,
                                         const MainFormSettings& settings) {
  FinishedVoteRecovery recovery;
  const QString folder = RecoveredFilesFolder(personalFolder);
  // The votes earlier starts could not write come first, oldest first.
  for (const fs::path& kept : SetAsideFolders(dataRoot, kKeptVoteStem)) {
    const std::optional<FinishedVote> vote = ReadFinishedVote(kept);
    if (!vote) continue;
    recovery.found = true;
    recovery.votes.push_back(WriteRecoveredVote(*vote, kept, folder, settings));
    if (recovery.votes.back().error.isEmpty()) DropSetAside(kept);
  }
  const std::optional<FinishedVote> vote = ReadFinishedVote(dataRoot);
  if (!vote) return recovery;
  recovery.found = true;
  recovery.votes.push_back(WriteRecoveredVote(*vote, dataRoot, folder, settings));
  FinishedVoteRecovery::Vote& last = recovery.votes.back();
  if (last.error.isEmpty()) {
    ForgetFinishedVote(dataRoot);
    return recovery;
  }
  // Set aside from the seat table the start replaces and from the marker of
  // the next vote; where even that fails, both stay where they are.
  fs::path kept;
  if (SetAside(dataRoot, kKeptVoteStem, {kFinishedVoteMarkerFile, WorkTableFileName("SeatInformation")}, kept))
    recovery.keepSeatTable = true;
  return recovery;
}

}  // namespace vandrel
