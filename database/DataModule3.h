#pragma once

// TDM3: the run-time data module: speaker and reply lists, seat information, unit test results.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/DataModuleHost.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"

namespace vandrel {

class TDM1;

// The run-time tables of the data root: the speaker and reply lists, the
// per-seat SeatInformation table a vote is counted from, and the delegate
// unit test results. Keeps SeatInformation in step with the open database's
// Seating and Delegate tables and asks the engine to re-read it after every
// change. Main thread only.
class TDM3 {
 public:
  static constexpr std::int32_t FIRST_DELEGATE_UNIT_ID = 1000;

  TDM3(TableSession& session, DataModuleHost& host, ConferenceEngineLink* engine, const std::filesystem::path& dataRoot,
       const std::filesystem::path& programFolder);
  ~TDM3();
  TDM3(const TDM3&) = delete;
  TDM3& operator=(const TDM3&) = delete;

  void SetDatabaseFolder(const std::filesystem::path& folder);
  bool OpenTables();
  void CloseTables();
  bool OpenDelegateUnitTestTable();
  void CloseDelegateUnitTestTable();
  const std::string& LastError() const { return lastError_; }

  // Rebuilds SeatInformation from the open database's seats. Seats that stay
  // keep their run-time values (speaking time, battery, vote state). Refused
  // (false, nothing changed) while vote mode is on.
  bool RebuildSeatInformation();
  // Adds the row of a seat (a dataset on a Seating row), subject to the unit
  // and attendance-only rules.
  void AddSeatInformationRow(const Dataset& seating);
  // A seat's row follows its Seating row (seating, just posted; or the seat
  // deleted). Refused, it waits with the seat rows below, told as they are,
  // and is written from the seat's Seating row as it is when written.
  void UpdateSeatInformationFromSeating(std::int32_t seatInfoID, const Dataset& seating);
  void DeleteSeatInformationRow(std::int32_t seatInfoID);
  void UpdateDelegateInSeatInformation(std::int32_t delegateID, const Dataset& delegate);
  // The seats of these delegates take their rows from delegates (a view of
  // the Delegate table) in one commit; the views and the engine re-read once.
  // Rows the table refuses (a lock, a full disk) wait, with the operator told
  // whose presence waits, and are written again with the next such write,
  // every kWaitingRetryInterval (each try waiting only briefly for a lock
  // another user holds) and before every reset of the vote results. A write
  // that fails otherwise drops none of the rows: they wait the same way, the
  // error told once. A write that joins rows already waiting waits for
  // another user's lock only a moment: the operator knows of it.
  // Where a box about rows that wait opens: at once (an operator's step), or
  // once the call under way is through (the attendance reader's hand-off,
  // whose thread a box inside it would hold until the operator answers).
  enum class Boxes { Now, AfterThisCall };
  void UpdateDelegatesInSeatInformation(const std::vector<std::int32_t>& delegateIDs, Table& delegates,
                                        Boxes boxes = Boxes::Now);
  // Writes the seat rows that wait. Throws DatabaseError, naming the
  // delegates, while the table still refuses them: for the operator's own
  // steps, which refuse to go on without them.
  void WriteWaitingSeatRows();
  // Writes the seat rows that wait, for work nobody clicked (the retry
  // timer, a held vote's passes): waits only briefly for another user's
  // lock, and throws nothing. Rows the table still refuses go on waiting, an
  // error other than a refusal is told once, and they are tried again.
  void TryWaitingSeatRows();
  const std::vector<std::int32_t>& WaitingSeatRows() const { return waiting_; }
  static constexpr std::chrono::milliseconds kWaitingRetryInterval{5000};
  void ClearDelegateFromSeatInformation(std::int32_t delegateID);
  // Hands the attendance reader's lines that wait and writes the seat rows
  // that wait first: vote mode's start, a vote and a reset all pass here, so
  // none counts a presence the delegate list has and the seat table lacks.
  // The lines' hand-off processes events, up to kAttendanceHandOffBound.
  void ResetVoteResults();
  static constexpr std::chrono::milliseconds kAttendanceHandOffBound{2000};

  static bool IsVoter(const Dataset& seatInformation);
  static bool IsPresentVoter(const Dataset& seatInformation);
  static bool IsBadReading(const Dataset& seatInformation);

  Table DelegateUnitTestTable, SpeakerListTable, ReplyListTable, SeatInfoForBatteryStatusTable,
      SeatInfoForVoteControlTable, SeatInfoWorkTable;

  // The data sources the windows bind to, over the tables above.
  DataSource SpeakerListTableDS{&SpeakerListTable, "SpeakerListTableDS"};
  DataSource ReplyListTableDS{&ReplyListTable, "ReplyListTableDS"};
  DataSource SeatInfoForBatteryStatusDataSource{&SeatInfoForBatteryStatusTable, "SeatInfoForBatteryStatusDataSource"};
  DataSource SeatInfoForVoteControlDataSource{&SeatInfoForVoteControlTable, "SeatInfoForVoteControlDataSource"};

 private:
  // The values the program gave a seat's row while it ran.
  struct RunTimeValues {
    std::int32_t unit = 0;         // the seat's unit when the values were read
    std::vector<QVariant> values;  // in the order of the run-time fields
  };
  Table& Writer();
  void AddRow(const Dataset& seating, const RunTimeValues* kept);
  static RunTimeValues ReadRunTimeValues(const Table& t, int row);
  void FillDelegatePart(Table& row, const Dataset& delegate, bool unitCounts);
  void ClearDelegatePart(Table& row);
  void RefreshViews();
  void RequestEngineRefresh();
  const Dataset* FindDelegate(std::int32_t delegateID);
  // The row of a delegate to write from, or none (the delegate list's then).
  using DelegateSource = std::function<const Dataset*(std::int32_t delegateID)>;
  // A seat whose row is to follow its Seating row: that row as just posted,
  // or none (read from its table, where a seat deleted has none).
  struct SeatChange {
    std::int32_t seatInfoID = 0;
    QString name;  // whose seat, for the operator
    const Dataset* seating = nullptr;
  };
  // Writes the waiting rows in one commit; throws what the table threw.
  void WriteSeatRows(const DelegateSource& source, const SeatChange* change = nullptr);
  // Writes a seat's row from its Seating row (none: the seat is gone).
  void WriteSeatRow(Table& t, std::int32_t seatInfoID, const Dataset* seating);
  // Adds the delegates (and the seat) to the waiting rows and writes them;
  // rows the table refuses wait, told to the operator once.
  void WriteOrWait(const std::vector<std::int32_t>& delegateIDs, const DelegateSource& source, Boxes boxes = Boxes::Now,
                   const SeatChange* change = nullptr);
  bool RowsWait() const { return !waiting_.empty() || !waitingSeats_.empty(); }
  QString WaitingNames();
  void RetryWaitingLater();
  // A write of the waiting rows failed otherwise than refused: told once per
  // error, naming whose presence waits.
  void TellSeatRowsError(const std::string& error, Boxes boxes = Boxes::Now);
  void Tell(const QString& text, int icon, Boxes boxes);
  // Tells the host whose presence waits for the seat table (none: empty).
  void TellHostWhoWaits();

  TableSession& session_;
  DataModuleHost& host_;
  ConferenceEngineLink* engine_;
  std::filesystem::path dataRoot_;
  QString YesText;
  std::string lastError_;
  bool rebuilding_ = false;
  // The run-time values of the seats whose unit was taken away, by
  // SeatInfoID, for the unit's return; until the next rebuild.
  std::map<std::int32_t, RunTimeValues> setAside_;
  std::vector<std::int32_t> waiting_;  // delegates whose seat rows wait
  // Seats whose rows wait for their Seating rows, by SeatInfoID, with whose
  // seat it is (the delegate's name, or the seat's number).
  std::vector<std::pair<std::int32_t, QString>> waitingSeats_;
  QString waitingTold_;    // the names of the last box
  std::string errorTold_;  // the last error told that was no refusal
  std::unique_ptr<QTimer> retry_;
  // The context of the boxes waiting to open: gone with the module.
  QObject boxes_;
};

// The program's one run-time data module, while it exists.
extern TDM3* DM3;

}  // namespace vandrel
