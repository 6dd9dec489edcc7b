#include "console/UnendedConferenceRecovery.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "console/ConferenceTimes.h"
#include "console/FailureText.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainFormClockwork.h"
#include "console/RecoveredFile.h"
#include "console/SetAsideFolder.h"
#include "console/VoteResultFiles.h"
#include "database/DataModule1.h"
#include "engine/TimeTexts.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/ProgramIdentity.h"
#include "programreports/AttendingReport.h"
#include "programreports/FeeReport.h"

namespace vandrel {

namespace {

ResultFileName RecoveredListFileName(const char* list) {
  std::string title = kProgramTitle;
  CleanFileName(title);
  return {QString::fromStdString(title), QStringLiteral(" - %1 recovered.rtf").arg(QLatin1String(list))};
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
UnendedConferenceRecovery::File WriteList(TDM1& dm1, const RecoveryFolders& folders, const ResultFileName& name,
                                          const std::optional<reports::RecoveredConferenceTimes>& times) {
  const RecoveredFile file = WriteRecoveredFile(
      [&]() -> std::unique_ptr<reports::TProgramReport> {
        auto report = std::make_unique<Report>(reports::DelegateLogReportInput{&dm1});
        report->ShowRecovered(times);
        return report;
      },
      folders, name);
  return {file.path, file.error, file.refusal};
}

// The log table over the log in folder for as long as it lives, then over
// its own again.
class LogFolderSwitch {
 public:
  LogFolderSwitch(Table& log, const std::filesystem::path& folder) : log_(log), own_(log.DatabaseName()) {
    try {
      Point(folder);
    } catch (...) {
      // No destructor runs for a switch that failed: the live log goes back
      // to its own folder here, open, before the failure goes on.
      try {
        Point(own_);
      } catch (...) {
        // The start's reset opens the live log again and names what fails.
      }
      throw;
    }
  }
  ~LogFolderSwitch() {
    try {
      Point(own_);
    } catch (...) {
      // The start's reset opens the live log again and names what fails.
    }
  }
  LogFolderSwitch(const LogFolderSwitch&) = delete;
  LogFolderSwitch& operator=(const LogFolderSwitch&) = delete;

 private:
  void Point(const std::filesystem::path& folder) {
    log_.Close();
    log_.SetDatabaseName(folder);
    log_.Open();
  }
  Table& log_;
  std::filesystem::path own_;
};

constexpr const char* kKeptLogStem = "DelegateLog";

// The lists of the rows in the log table as it stands; nothing when it has
// none. A log that cannot be read throws: that is not a log without rows.
std::optional<UnendedConferenceRecovery::Conference> WriteLists(TDM1& dm1, const RecoveryFolders& folders) {
  std::vector<std::int32_t> ids;
  dm1.CollectLoggedDelegateIDs(ids);
  if (ids.empty()) return std::nullopt;
  UnendedConferenceRecovery::File attendance{
      FreeVoteResultPath(folders.results, RecoveredAttendanceFileName()), {}, {}};
  UnendedConferenceRecovery::File fee{FreeVoteResultPath(folders.results, RecoveredFeeFileName()), {}, {}};
  try {
    const std::optional<reports::RecoveredConferenceTimes> times = RecoveredTimes(dm1.DelegateLogTable.DatabaseName());
    AttendedView view(dm1, ids);
    attendance = WriteList<reports::TAttendingReport>(dm1, folders, RecoveredAttendanceFileName(), times);
    fee = WriteList<reports::TFeeReport>(dm1, folders, RecoveredFeeFileName(), times);
  } catch (...) {
    const QString error = FailureText(std::current_exception());
    if (attendance.error.isEmpty()) attendance.error = error;
    if (fee.error.isEmpty()) fee.error = error;
  }
  UnendedConferenceRecovery::Conference conference;
  conference.folder = folders.results;
  conference.personal = folders.personal;
  conference.files = {attendance, fee};
  return conference;
}

// The live log's rows and times go aside (into kept) and the log begins
// again empty; false (everything back in place) when that cannot be done. A
// log that cannot be opened again stays closed: what it held is kept all the
// same, and the start's reset leaves a closed log alone.
bool SetLogAside(Table& log, const std::filesystem::path& emptyLog, std::filesystem::path& kept) {
  const std::filesystem::path folder = log.DatabaseName();
  const std::string file = log.FilePath().filename().string();
  log.Close();
  bool done = !SetAside(folder, kKeptLogStem, {file, kConferenceStartFile, kConferenceLastSeenFile}, kept);
  if (done && CopyFileAtomically(emptyLog, folder / file)) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
      std::filesystem::rename(entry.path(), folder / entry.path().filename(), error);
    DropSetAside(kept);
    done = false;
  }
  try {
    log.Open();
  } catch (const DatabaseError&) {
    // The log's own error tells when the next conference logs into it.
  }
  return done;
}

// A log that could not be read, with why, and whether its content cannot
// be: a failure that escaped from reading it.
UnendedConferenceRecovery::Conference NotRead(std::exception_ptr failure) {
  UnendedConferenceRecovery::Conference conference;
  conference.notRead = FailureText(failure);
  conference.damaged = ContentCannotBeRead(failure);
  return conference;
}

}  // namespace

ResultFileName RecoveredAttendanceFileName() { return RecoveredListFileName("Attendance"); }
ResultFileName RecoveredFeeFileName() { return RecoveredListFileName("Fee"); }

bool UnendedConferenceRecovery::Conference::Failed() const {
  if (!notRead.isEmpty()) return true;
  for (const File& file : files)
    if (!file.error.isEmpty()) return true;
  return false;
}

bool UnendedConferenceRecovery::Failed() const {
  for (const Conference& conference : conferences)
    if (conference.Failed()) return true;
  return false;
}

namespace {

QString FolderText(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

// What the box says of a log that could not be read: where from, why, and
// the folder that holds it now.
QString NotReadMessage(const UnendedConferenceRecovery::Conference& conference, bool keepLog) {
  const QString lineBreak = QStringLiteral("\r\n");
  const UnreadPlace& place = conference.place;
  QString text;
  if (conference.live)
    text = QStringLiteral("The last conference was not stopped: the program ended while it ran.") + lineBreak +
           QStringLiteral("Its attendance could not be read from the delegate log in the folder");
  else if (conference.damaged)
    text = QStringLiteral("The attendance of a conference kept by an earlier start cannot be read from the folder");
  else
    text = QStringLiteral("The attendance of a conference kept by an earlier start could not be read from the folder");
  text += lineBreak + FolderText(place.readFrom) + lineBreak + conference.notRead + lineBreak;
  if (place.setApart)
    return text + QStringLiteral("It is kept, no more tried, as the folder") + lineBreak + FolderText(place.folder);
  if (place.Moved())
    return text + QStringLiteral("Its attendance is kept in the folder") + lineBreak + FolderText(place.folder) +
           lineBreak + QStringLiteral("and the next start tries again to write its lists.");
  if (conference.damaged && !conference.live) return text + QStringLiteral("It stays where it is.");
  if (keepLog && conference.live)
    return text + QStringLiteral(
                      "Its attendance stays in the delegate log: the next start tries again to write its "
                      "lists.");
  return text + QStringLiteral("Its attendance is kept: the next start tries again to write its lists.");
}

QString ConferenceMessage(const UnendedConferenceRecovery::Conference& conference, bool keepLog) {
  const QString lineBreak = QStringLiteral("\r\n");
  if (!conference.notRead.isEmpty()) return NotReadMessage(conference, keepLog);
  QString text = QStringLiteral("The last conference was not stopped: the program ended while it ran.");
  bool refused = false;
  for (const UnendedConferenceRecovery::File& file : conference.files)
    if (!file.refusal.isEmpty()) refused = true;
  if (!conference.Failed() && !refused) {
    text += lineBreak + QStringLiteral("Its attendance and fee lists are in the files");
    for (const UnendedConferenceRecovery::File& file : conference.files) text += lineBreak + file.path;
    return text;
  }
  text += lineBreak + QStringLiteral("Its attendance and fee lists could not all be written to the folder") +
          lineBreak + conference.folder;
  if (!conference.Failed()) {
    for (const UnendedConferenceRecovery::File& file : conference.files)
      if (!file.refusal.isEmpty()) {
        text += lineBreak + file.refusal;
        break;
      }
    text += lineBreak + QStringLiteral("They are in the files");
    for (const UnendedConferenceRecovery::File& file : conference.files) text += lineBreak + file.path;
    return text;
  }
  for (const UnendedConferenceRecovery::File& file : conference.files) {
    text += lineBreak + file.path + QStringLiteral(": ");
    if (file.error.isEmpty())
      text += QStringLiteral("written");
    else if (file.refusal.isEmpty())
      text += file.error;
    else
      text += file.refusal + QStringLiteral("; nor to the personal folder ") + conference.personal +
              QStringLiteral(": ") + file.error;
  }
  text += lineBreak + (keepLog ? QStringLiteral("Its attendance stays in the delegate log: the next start tries "
                                                "again to write its lists.")
                               : QStringLiteral("Its attendance is kept: the next start tries again to write its "
                                                "lists."));
  return text;
}

}  // namespace

QString UnendedConferenceRecovery::Message() const {
  if (!found) return {};
  const QString lineBreak = QStringLiteral("\r\n");
  QString text;
  for (const Conference& conference : conferences) {
    if (!text.isEmpty()) text += lineBreak + lineBreak;
    text += ConferenceMessage(conference, keepLog);
  }
  return text;
}

UnendedConferenceRecovery RecoverUnendedConference(TDM1& dm1, const std::filesystem::path& personalFolder,
                                                   const std::filesystem::path& emptyLog) {
  UnendedConferenceRecovery recovery;
  Table& log = dm1.DelegateLogTable;
  if (!log.Active()) return recovery;
  const std::filesystem::path own = log.DatabaseName();
  const RecoveryFolders folders = RecoveredFilesFolders(personalFolder);
  // The conferences earlier starts could not write come first, oldest first.
  for (const std::filesystem::path& kept : SetAsideFolders(own, kKeptLogStem)) {
    std::optional<UnendedConferenceRecovery::Conference> lists;
    try {
      LogFolderSwitch over(log, kept);
      lists = WriteLists(dm1, folders);
    } catch (...) {
      // A log set aside that cannot be opened or read: one whose content
      // cannot be is told once and goes out of every later start's way,
      // kept whole; any other stays for the next start.
      UnendedConferenceRecovery::Conference& notRead =
          recovery.conferences.emplace_back(NotRead(std::current_exception()));
      notRead.place = PlaceUnread(kept, kept, notRead.damaged);
      continue;
    }
    if (lists) recovery.conferences.push_back(*lists);
    if (!lists || !lists->Failed()) DropSetAside(kept);
  }
  // The live log, back in its own folder unless that failed: a live log
  // this start cannot reach is left as it is.
  if (!log.Active()) {
    recovery.found = !recovery.conferences.empty();
    return recovery;
  }
  std::optional<UnendedConferenceRecovery::Conference> live;
  try {
    live = WriteLists(dm1, folders);
  } catch (...) {
    // A live log that cannot be read is not a log without rows: what it
    // holds is kept as when its lists are refused.
    live = NotRead(std::current_exception());
    live->live = true;
    live->folder = folders.results;
    live->personal = folders.personal;
  }
  if (live) {
    UnendedConferenceRecovery::Conference& conference = recovery.conferences.emplace_back(*live);
    std::filesystem::path kept;
    if (conference.Failed()) recovery.keepLog = !SetLogAside(log, emptyLog, kept);
    if (recovery.keepLog) kept.clear();
    if (!conference.notRead.isEmpty()) conference.place = PlaceUnread(own, kept, conference.damaged);
  }
  recovery.found = !recovery.conferences.empty();
  return recovery;
}

}  // namespace vandrel
