#include "console/FinishedVoteRecovery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <exception>

#include "console/FailureText.h"
#include "console/MainFormSettings.h"
#include "console/VoteResultFiles.h"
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

QString FinishedVoteRecovery::Message() const {
  if (!found) return {};
  if (error.isEmpty())
    return QStringLiteral(
               "The last vote was finished, but the program ended before its result files were written.\r\n"
               "Its full result is in the file\r\n") +
           path;
  return QStringLiteral(
             "The last vote was finished, but the program ended before its result files were written.\r\n"
             "Its result could not be written to the file\r\n") +
         path + QStringLiteral("\r\n") + error;
}

QString RecoveredFilesFolder(const fs::path& personalFolder) {
  return CheckReportExportFolder(
             QString::fromStdString(ReadRegistryString(ReportExportDirValueName, "C:\\")),
             QString::fromStdString((personalFolder.empty() ? paths::PersonalFolder() : personalFolder).string()))
      .folder;
}

FinishedVoteRecovery RecoverFinishedVote(const fs::path& dataRoot, const fs::path& personalFolder,
                                         const MainFormSettings& settings) {
  FinishedVoteRecovery recovery;
  const std::optional<FinishedVote> vote = ReadFinishedVote(dataRoot);
  if (!vote) return recovery;
  recovery.found = true;
  const QString folder = RecoveredFilesFolder(personalFolder);
  const QString name = RecoveredVoteResultFileName(vote->matter, vote->serial);
  recovery.path = FreeVoteResultPath(folder, name);
  try {
    const reports::VoteReportInput input =
        VoteReportInputOf(*vote, settings, dataRoot, reports::VoteRowFilter::Voters, "bySeatNumber");
    std::unique_ptr<reports::TProgramReport> report;
    if (vote->closed)
      report = std::make_unique<reports::TFullVoteClosedReport>(input);
    else
      report = std::make_unique<reports::TFullVoteReport>(input);
    if (!ExportVoteResultFile(*report, folder, name, recovery.path))
      recovery.error = QStringLiteral("the file was not written");
  } catch (...) {
    recovery.error = FailureText(std::current_exception());
  }
  ForgetFinishedVote(dataRoot);
  return recovery;
}

}  // namespace vandrel
