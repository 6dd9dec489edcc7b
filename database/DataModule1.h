#pragma once

// TDM1: the delegate data module (seats, delegates, organisations, attendance).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/AttendanceReadRecord.h"
#include "database/DataModuleHost.h"
#include "database/GEVrsSeat.h"
#include "engine/aa_rita30.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"

namespace vandrel {

class DatabaseFolders;

// The picture editor's operations that the seat-list check calls.
class SeatPictureEditor {
 public:
  virtual ~SeatPictureEditor() = default;
  virtual void AddSeat(std::uint32_t seatNumber) = 0;  // with the default seat as template
  virtual void RemoveSeat(std::uint32_t seatNumber) = 0;
  virtual void MarkViewModified() = 0;
};

// The results of FindSeatNumbers.
struct SeatNumbersFound {
  std::int32_t ordinarySeat = 0;  // seat whose OrdinaryDelegateID is the first identity
  std::int32_t delegateSeat = 0;  // seat whose DelegateID is the second
  bool found = false;
};

// The data module of the open delegate database: its datasets, the checks
// and derived values that keep them consistent, the attendance marks and
// the delegate log, and the whole-seat-list operations. Main thread only.
class TDM1 : public AttendanceConsumer {
 public:
  static constexpr std::int32_t kHighestSeatNumber = 500;
  // A seat number the seat table stores: 1 to kHighestSeatNumber.
  static bool SeatNumberInRange(const QVariant& seat) {
    return !seat.isNull() && seat.toInt() >= 1 && seat.toInt() <= kHighestSeatNumber;
  }

  // folders names the database to open (its DatabaseFolder) and what the
  // upgrade pass visits: the data root with its database list, and the
  // program folder holding the templates. They are read at every
  // OpenTables (the first runs here), so a list the database manager
  // changed is the one upgraded; folders outlives the data module.
  TDM1(TableSession& session, DataModuleHost& host, ConferenceEngineLink* engine, const DatabaseFolders& folders);
  ~TDM1() override;
  TDM1(const TDM1&) = delete;
  TDM1& operator=(const TDM1&) = delete;

  // Runs the upgrade pass over every listed database, then opens the datasets.
  bool OpenTables();
  void CloseTables();
  // Brings older databases of the list (and their backups) to the current
  // layout; ends with CloseTables. Throws DatabaseError.
  void UpgradeTables();
  void SetDatabaseFolder(const std::filesystem::path& folder);
  const std::filesystem::path& DatabaseFolder() const { return databaseFolder_; }
  // The database error that made the last OpenTables fail.
  const std::string& LastError() const { return lastError_; }
  void RefreshDelegateTables();
  int CountAgendaMatters() const;
  int CountSeats() const;
  void FillPickList(Table& table, QStringList& strings, bool addEmptyFirst, const std::string& fieldName);

  // Attendance marks and the delegate log.
  bool SetDelegatePresent(std::int32_t delegateID, const QString& text);
  void SetSeatedDelegatesPresent();
  void LogDelegateArrived(std::int32_t delegateID, std::int32_t seatNumber, const QString& timeText);
  void LogDelegateDeparted(std::int32_t delegateID, std::int32_t seatNumber, const QString& timeText);
  void EmptyDelegateLog();
  void TransferDelegateLogEntries(std::int32_t fromID, std::int32_t toID);
  void DeleteDelegateLogEntries(std::int32_t delegateID);
  void CollectLoggedDelegateIDs(std::vector<std::int32_t>& ids);
  void FlagAttendingDelegates(const std::vector<std::int32_t>& ids);
  void ClearAttendanceFlags();
  // Marks each line's delegate present or absent and logs his arrival or
  // departure once: a line repeating what his last log row says writes none.
  // Lines the tables refuse are left for the reader to hand again; the
  // operator is told whose arrivals and departures wait.
  // Lines read late (their writer ended them after the quiet bound) that a
  // later line of the same delegate has overtaken change nothing and are
  // noted in the event log. With the read points given, the marks, the log
  // rows and the points commit together.
  AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) override;
  // How many access-terminal lines have set the delegate's presence since
  // the module opened: a step that wrote presence tells by it whether a
  // terminal has written it since.
  std::uint64_t AttendanceMarks(std::int32_t delegateID) const;
  void RecordWithNextLines(std::vector<AttendanceReadPoint> points) override;
  std::vector<AttendanceReadPoint> RecordedReadPoints() override;
  // Tells the operator in a box, opened once the hand-off is through.
  void AttendanceLineDropped(const std::string& text) override;
  void WaitingLinesLeftToTheFile() override;

  // Whole-seat-list operations.
  SeatNumbersFound FindSeatNumbers(std::int32_t ordinaryDelegateID, std::int32_t delegateID);
  void SeatOrdinaryDelegates();
  void SetVotingForAllSeats(const QString& yesText, const QString& noText);
  bool VerifySeatingView(bool silent, SeatMap seatMap, SeatPictureEditor* editor);

  // Datasets, in declaration order.
  Table DelegateTable, DelegateLookupTable, DelegateSearchTable, AutoAttendanceDelegateTable,
      DelegateWorkInSeatingListTable;
  Table OrganisationTable, FunctionTable, SpeakingTimeTable, FeeTypeTable, FeeTable;
  Table SeatingTable, SeatingSearchTable, AgendaTable, RegionTable, DelegateLogTable, PhoneBookTable,
      AudioSettingsTable;

  // The data sources the windows bind to, over the tables above.
  DataSource DelegateDS{&DelegateTable, "DelegateDS"};
  DataSource DelegateWorkInSeatingListDS{&DelegateWorkInSeatingListTable, "DelegateWorkInSeatingListDS"};
  DataSource OrganisationDS{&OrganisationTable, "OrganisationDS"};
  DataSource FunctionDS{&FunctionTable, "FunctionDS"};
  DataSource SpeakingTimeDS{&SpeakingTimeTable, "SpeakingTimeDS"};
  DataSource FeeTypeDS{&FeeTypeTable, "FeeTypeDS"};
  DataSource FeeDS{&FeeTable, "FeeDS"};
  DataSource SeatingDS{&SeatingTable, "SeatingDS"};
  DataSource AgendaDS{&AgendaTable, "AgendaDS"};
  DataSource RegionDS{&RegionTable, "RegionDS"};
  DataSource PhoneBookDataSource{&PhoneBookTable, "PhoneBookDataSource"};

  bool SeatValidationEnabled = true;
  bool AttendedOnlyFilter = false;
  std::int32_t LogFilterDelegateID = -1;
  QString FeeMethodHourText;
  QString FeeMethodPeriodText;
  const std::string SeatingErrorText = "SeatingTable";
  const std::string OrganisationErrorText = "OrganisationTable";
  std::int32_t DeletedRowID = 0;

  // The yes and no words of Present and Voting.
  QString PresentYesText, PresentNoText;

 private:
  void BindEvents();
  std::vector<Table*> OpenOrder();
  std::vector<Table*> DeclarationOrder();
  void DelegateTableAfterPost(Table& posted);
  // The Delegate views see the rows posted, and the list's buttons follow.
  void RefreshAfterDelegatePosts();
  // Runs work's posts of the delegate table in one write (all or none),
  // the views and the seats' rows following once afterwards.
  void PostDelegatesInOneWrite(const std::function<void()>& work);
  void SeatingTableBeforePost(Table& posting);
  void SeatingTableAfterPost(Table& posted);
  void OrganisationTableBeforePost(Table& posting);
  void FeeTypeTableBeforePost(Table& posting);
  bool DelegateTableFilterRecord(Table& table);
  bool DelegateWorkInSeatingListTableFilterRecord(Table& table);
  bool PhoneBookTableFilterRecord(Table& table);
  void RefillPickLists(Table& table, const std::string& fieldName, bool gridColumns);
  // The delegates' last log rows (true: an arrival), as far as lines have
  // been read against them.
  using LastLogged = std::map<std::int32_t, bool>;
  // An event-log note of a line that wrote no row (a repeat, a line read late
  // and overtaken), logged once the batch's write is taken.
  struct AttendanceNote {
    std::int32_t code;
    std::string text;
  };
  // Applies one line inside the batch's write; its notes go to notes, so a
  // write refused and rolled back does not note the same line again at every
  // hand-off.
  void ApplyAttendanceLine(const line_information& line, const QString& departure, LastLogged& last,
                           LatestAttendanceLines& times, std::vector<AttendanceNote>& notes);
  // Serves the delegate log and the read points' table through the delegate
  // table's connection, so that the attendance lines' write can hold all
  // three (a write that names only its own file takes only that file's
  // lock); the read points' table is made in the data root when missing.
  void JoinAttendanceTables();
  // Whether an open table's writes go into the delegate table's transaction.
  bool SharesTheDelegateWrite(const Table& table);
  void TellAttendanceWaits(const std::vector<line_information>& lines, const std::string& error);
  // After a batch of lines was taken: the views and the seat rows follow.
  void FollowAppliedAttendance(const std::vector<std::int32_t>& posted);
  void WriteLogRow(std::int32_t delegateID, std::int32_t seatNumber, const char* eventType, const QString& timeText);
  void ShowBox(const QString& text, int icon);
  // A box about attendance lines, opened once the reader's hand-off under
  // way is through: inside it the box would hold the reader (no file taken,
  // no line handed, a vote's departure missed) until the operator answers.
  void TellAfterTheHandOff(const QString& text, int icon);

  DataModuleHost& host_;
  ConferenceEngineLink* engine_;
  const DatabaseFolders& folders_;
  std::filesystem::path databaseFolder_;
  std::string lastError_;
  // The delegates and times of the lines whose write the tables refused, as
  // last told; empty once they were applied.
  QString attendanceWaiting_;
  // The read points of the attendance reader (in the data root), open while
  // joined to the delegate table, as the delegate log is.
  Table attendanceReadTable_;
  std::optional<std::vector<AttendanceReadPoint>> nextReadPoints_;
  // The latest line applied to each badge in this run, where the data root
  // keeps no record of it.
  LatestAttendanceLines lineTimes_;
  // While set, the delegates posted are collected here and followed once.
  std::vector<std::int32_t>* postedDelegates_ = nullptr;
  // The access-terminal lines applied to each delegate.
  std::map<std::int32_t, std::uint64_t> attendanceMarks_;
  // The context of the boxes waiting to open: gone with the module.
  QObject boxes_;
};

// The program's one delegate data module, while it exists.
extern TDM1* DM1;

}  // namespace vandrel
