#include "console/UnendedConferenceRecovery.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "console/ConferenceTimes.h"
#include "console/FailureText.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainForm.h"
#include "console/MainFormClockwork.h"
#include "console/VoteResultFiles.h"
#include "database/DataModule1.h"
#include "engine/TimeTexts.h"
#include "platform/os/ProgramIdentity.h"
#include "programreports/AttendingReport.h"
#include "programreports/FeeReport.h"

namespace vandrel {

namespace {

QString RecoveredListFileName(const char* list) {
  // Appended to one string: g++ 12 takes the chain of + on a temporary for a
  // copy past the end of its inline buffer (-Warray-bounds).
  std::string name = kProgramTitle;
  name += " - ";
  name += list;
  name += " recovered.rtf";
  CleanFileName(name);
  return QString::fromStdString(name);
}

// The attendance and fee lists see only the logged delegates, by last name,
// each delegate's log rows picked by the log's filter. However the writing
// ends, the delegate table gets its filter, order and marks back and the log
// its filter.
class AttendedView {
 public:
  AttendedView(TDM1& dm1, const std::vector<std::int32_t>& ids)
      : dm1_(dm1),
        filtered_(dm1.DelegateTable.Filtered()),
        index_(dm1.DelegateTable.IndexName()),
        logFiltered_(dm1.DelegateLogTable.Filtered()) {
    dm1_.FlagAttendingDelegates(ids);
    dm1_.DelegateTable.SetIndexName("byLastName");
    dm1_.AttendedOnlyFilter = true;
    dm1_.DelegateTable.SetFiltered(true);
    dm1_.DelegateLogTable.SetFiltered(true);
  }
  ~AttendedView() {
    try {
      dm1_.ClearAttendanceFlags();
    } catch (...) {
      // The marks only show the lists' delegates; the stop of the next
      // conference sets and clears them again.
    }
    dm1_.AttendedOnlyFilter = false;
    if (dm1_.DelegateTable.Active()) {
      dm1_.DelegateTable.SetFiltered(filtered_);
      dm1_.DelegateTable.SetIndexName(index_);
    }
    if (dm1_.DelegateLogTable.Active()) dm1_.DelegateLogTable.SetFiltered(logFiltered_);
  }
  AttendedView(const AttendedView&) = delete;
  AttendedView& operator=(const AttendedView&) = delete;

 private:
  TDM1& dm1_;
  bool filtered_;
  std::string index_;
  bool logFiltered_;
};

// The times kept beside the log: the start, and the last moment the program
// was known to run the conference as its stop and as the end of every visit
// still open. None kept (a log of an older run): the lists print none.
std::optional<reports::RecoveredConferenceTimes> RecoveredTimes(const std::filesystem::path& logFolder) {
  const std::optional<ConferenceTimes> kept = ReadConferenceTimes(logFolder);
  if (!kept) return std::nullopt;
  reports::RecoveredConferenceTimes times;
  times.start = kept->startStamp;
  times.stop = kept->lastSeen;
  // Counted as the stop counts them: from the start's time of day as chosen.
  times.minutes = clockwork::ConferenceLengthMinutes(kept->startTime, kept->lastSeen.time());
  times.openDeparture = timetexts::TimeText(kept->lastSeen.time());
  return times;
}

template <class Report>
QString WriteList(const QString& path, const std::optional<reports::RecoveredConferenceTimes>& times) {
  try {
    Report report;
    report.ShowRecovered(times);
    if (!report.ExportAsRTF(path)) return QStringLiteral("the file was not written");
  } catch (...) {
    return FailureText(std::current_exception());
  }
  return {};
}

}  // namespace

QString RecoveredAttendanceFileName() { return RecoveredListFileName("Attendance"); }
QString RecoveredFeeFileName() { return RecoveredListFileName("Fee"); }

bool UnendedConferenceRecovery::Failed() const {
  for (const File& file : files)
    if (!file.error.isEmpty()) return true;
  return false;
}

QString UnendedConferenceRecovery::Message() const {
  if (!found) return {};
  const QString lineBreak = QStringLiteral("\r\n");
  QString text = QStringLiteral("The last conference was not stopped: the program ended while it ran.");
  text += lineBreak + (Failed() ? QStringLiteral("Its attendance and fee lists could not all be written:")
                                : QStringLiteral("Its attendance and fee lists are in the files"));
  for (const File& file : files) {
    text += lineBreak + file.path;
    if (!file.error.isEmpty()) text += QStringLiteral(": ") + file.error;
  }
  return text;
}

UnendedConferenceRecovery RecoverUnendedConference(TDM1& dm1, const std::filesystem::path& personalFolder) {
  UnendedConferenceRecovery recovery;
  if (!dm1.DelegateLogTable.Active()) return recovery;
  std::vector<std::int32_t> ids;
  try {
    dm1.CollectLoggedDelegateIDs(ids);
  } catch (...) {
    return recovery;  // a log that cannot be read holds nothing to write
  }
  if (ids.empty()) return recovery;
  recovery.found = true;
  const QString folder = RecoveredFilesFolder(personalFolder);
  UnendedConferenceRecovery::File attendance{FreeVoteResultPath(folder, RecoveredAttendanceFileName()), {}};
  UnendedConferenceRecovery::File fee{FreeVoteResultPath(folder, RecoveredFeeFileName()), {}};
  try {
    const std::optional<reports::RecoveredConferenceTimes> times = RecoveredTimes(dm1.DelegateLogTable.DatabaseName());
    AttendedView view(dm1, ids);
    attendance.error = WriteList<reports::TAttendingReport>(attendance.path, times);
    fee.error = WriteList<reports::TFeeReport>(fee.path, times);
  } catch (...) {
    const QString error = FailureText(std::current_exception());
    if (attendance.error.isEmpty()) attendance.error = error;
    if (fee.error.isEmpty()) fee.error = error;
  }
  recovery.files = {attendance, fee};
  return recovery;
}

}  // namespace vandrel
