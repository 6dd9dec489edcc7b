#pragma once

// TDM3: the run-time data module: speaker and reply lists, seat information, unit test results.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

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
  void UpdateSeatInformationFromSeating(std::int32_t seatInfoID, const Dataset& seating);
  void DeleteSeatInformationRow(std::int32_t seatInfoID);
  void UpdateDelegateInSeatInformation(std::int32_t delegateID, const Dataset& delegate);
  // The seats of these delegates take their rows from delegates (a view of
  // the Delegate table) in one commit; the views and the engine re-read once.
  void UpdateDelegatesInSeatInformation(const std::vector<std::int32_t>& delegateIDs, Table& delegates);
  void ClearDelegateFromSeatInformation(std::int32_t delegateID);
  void ResetVoteResults();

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
  struct RunTimeValues;
  Table& Writer();
  void AddRow(const Dataset& seating, const RunTimeValues* kept);
  void FillDelegatePart(Table& row, const Dataset& delegate, bool unitCounts);
  void ClearDelegatePart(Table& row);
  void RefreshViews();
  void RequestEngineRefresh();
  const Dataset* FindDelegate(std::int32_t delegateID);

  TableSession& session_;
  DataModuleHost& host_;
  ConferenceEngineLink* engine_;
  std::filesystem::path dataRoot_;
  QString YesText;
  std::string lastError_;
  bool rebuilding_ = false;
};

// The program's one run-time data module, while it exists.
extern TDM3* DM3;

}  // namespace vandrel
