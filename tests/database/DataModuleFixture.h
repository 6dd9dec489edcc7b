#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "platform/os/DialogSeam.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel::test {

// The windows as the data modules see them, with every answer settable.
class TestHost : public DataModuleHost {
 public:
  ConferenceStatus status;
  QDate today{2026, 5, 4};
  std::int32_t noVoteFrom = 0;
  QString departureTerminal = "EXIT";
  QString filterOrganisation, filterFunction, filterRegion;
  QString editorFilterOrganisation, editorFilterFunction, editorFilterRegion;
  bool presentOnly = false;
  bool editorExists = false;
  PendingSeatEvents pending;
  bool editingGroupTime = false;
  QString phoneFilter;
  int votingFilter = 0;
  std::vector<std::pair<PickListTarget, std::string>> refilled;
  std::vector<std::pair<std::int32_t, std::string>> events;  // the event log's entries

  const ConferenceStatus& Status() const override { return status; }
  QDate CurrentDate() const override { return today; }
  QDateTime conferenceStart;  // none: never started
  QDateTime ConferenceStart() const override { return conferenceStart; }
  std::int32_t SeatBeginningThisNumberDoesNotVote() const override { return noVoteFrom; }
  QString DepartureTerminalName() const override { return departureTerminal; }
  QString DelegateFilterOrganisation() const override { return filterOrganisation; }
  QString DelegateFilterFunction() const override { return filterFunction; }
  QString DelegateFilterRegion() const override { return filterRegion; }
  bool DelegateFilterPresentOnly() const override { return presentOnly; }
  bool SeatingEditorExists() const override { return editorExists; }
  QString SeatingEditorFilterOrganisation() const override { return editorFilterOrganisation; }
  QString SeatingEditorFilterFunction() const override { return editorFilterFunction; }
  QString SeatingEditorFilterRegion() const override { return editorFilterRegion; }
  PendingSeatEvents* SeatingEditorPendingEvents() override { return editorExists ? &pending : nullptr; }
  bool EditingGroupTime() const override { return editingGroupTime; }
  QString PhoneBookFilterText() const override { return phoneFilter; }
  int VotingControlFilterItem() const override { return votingFilter; }
  void PickListRefilled(PickListTarget target, const std::string& field, const QStringList&) override {
    refilled.emplace_back(target, field);
  }
  void LogEvent(std::int32_t code, bool, const std::string& text) override { events.emplace_back(code, text); }
  // Whose presence changes wait for the tables, by source, as last told.
  std::map<PresenceWaitSource, QString> presenceWaiting;
  void PresenceChangesWaiting(PresenceWaitSource source, const QString& names) override {
    presenceWaiting[source] = names;
  }
  std::vector<std::string> EventTexts(std::int32_t code) const {
    std::vector<std::string> texts;
    for (const auto& [c, text] : events)
      if (c == code) texts.push_back(text);
    return texts;
  }
};

// The engine as the data modules reach it: counts refresh requests and keeps
// group-time counters.
class EngineRecorder : public ConferenceEngineLink {
 public:
  int refreshRequests = 0;
  std::map<QString, std::int64_t> groupCounters;  // tenths of a second

  void RequestSeatInformationRefresh() override { ++refreshRequests; }
  bool AdjustGroupTimeCounter(const QString& organisation, std::int64_t deltaTenths) override {
    auto found = groupCounters.find(organisation);
    if (found == groupCounters.end()) return false;
    found->second = std::max<std::int64_t>(0, found->second + deltaTenths);
    return true;
  }
  void AddGroupTime(const QString& organisation, std::int32_t minutes) override {
    groupCounters[organisation] = static_cast<std::int64_t>(minutes) * 600;
  }
};

// Every message box shown: its text and icon; answers taken from a queue
// (the default button once the queue is empty).
struct BoxRecorder {
  struct Box {
    QString text;
    int icon;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;
  dialogseam::ScopedAnswerer answerer{[this](const dialogseam::BoxQuestion& q) {
    boxes.push_back({q.text, q.iconKind});
    if (answers.empty()) return q.DefaultResult();
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }};
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Box& box : boxes) out.push_back(box.text.toStdString());
    return out;
  }
};

// A program folder with the three template folders.
inline std::filesystem::path MakeProgramFolder() {
  std::filesystem::path folder = MakeTempFolder("program");
  for (const tables::TemplateFolder& templates : tables::TemplateFolders()) {
    std::filesystem::create_directories(folder / templates.name);
    for (const TableDef& def : *templates.tables) CreateTableFile(folder / templates.name, def);
  }
  return folder;
}

// A data root holding the seating-picture tables only (the camera tables
// come from the templates).
inline std::filesystem::path MakePictureRoot() {
  std::filesystem::path root = MakeTempFolder("root");
  for (const TableDef& def : tables::SharedTables())
    if (def.fileName.rfind("VRS", 0) == 0) CreateTableFile(root, def);
  return root;
}

// The folders a data module is given over one database: listed alone in a
// data root of its own (the folder's parent), so that each opening of its
// tables runs the upgrade pass over it as the program's do. No program
// folder: only an upgrade that rebuilds a table needs its templates.
inline DatabaseFolders FoldersOf(const std::filesystem::path& databaseFolder) {
  DatabaseFolders folders(DatabaseLocations{});
  folders.DataRoot = databaseFolder.parent_path();
  folders.DatabaseList = {"Test database", "\\" + databaseFolder.filename().string()};
  folders.DatabaseFolder = databaseFolder;
  return folders;
}

// A delegate database with DM1 over it, and, on request, the run-time
// tables with DM3.
struct DelegateDatabase {
  TestHost host;
  EngineRecorder engine;
  TableSession session;  // waiting for another user's lock as the program's own does, or as given
  std::filesystem::path folder = MakeTables(tables::DatabaseTables(), "db");
  DatabaseFolders folders = FoldersOf(folder);
  std::unique_ptr<TDM1> dm1;
  std::filesystem::path dataRoot;
  std::filesystem::path programFolder;
  std::unique_ptr<TDM3> dm3;

  explicit DelegateDatabase(std::chrono::milliseconds lockWait = TableSession::kDefaultBusyTimeout)
      : session("Default", lockWait) {
    dm1 = std::make_unique<TDM1>(session, host, &engine, folders);
    EXPECT_TRUE(dm1->SeatingTable.Active()) << dm1->LastError();
  }
  ~DelegateDatabase() {
    dm3.reset();
    dm1.reset();
  }

  void StartRunTimeTables() {
    dataRoot = MakeTables(tables::WorkTables(), "root");
    programFolder = MakeProgramFolder();
    dm3 = std::make_unique<TDM3>(session, host, &engine, dataRoot, programFolder);
    EXPECT_TRUE(dm3->SeatInfoWorkTable.Active()) << dm3->LastError();
  }

  std::int32_t AddDelegate(const QString& first, const QString& last, double weight = 1.0,
                           const QVariant& idNumber = QVariant(), const QString& organisation = QString()) {
    Table& t = dm1->DelegateTable;
    t.Append();
    t.SetFieldValue("FirstName", first);
    t.SetFieldValue("LastName", last);
    t.SetFieldValue("VoteWeight", weight);
    if (!idNumber.isNull()) t.SetFieldValue("IDNumber", idNumber);
    if (!organisation.isEmpty()) t.SetFieldValue("Organisation", organisation);
    t.Post();
    return t.FieldByName("DelegateID").toInt();
  }

  // Stores a seat the way the seating editor does: the bare seat first, then
  // its delegates and unit, with the checks on.
  std::int32_t AddSeat(int number, int unit = 0, const QVariant& ordinary = QVariant(),
                       const QVariant& delegate = QVariant(), const QString& voting = QString()) {
    Table& t = dm1->SeatingTable;
    t.Append();
    t.SetFieldValue("SeatNumber", number);
    t.SetFieldValue("CameraPreset", number);
    t.Post();
    if (unit || !ordinary.isNull() || !delegate.isNull() || !voting.isEmpty()) {
      t.Edit();
      t.SetFieldValue("DelegateUnitID", unit);
      t.SetFieldValue("OrdinaryDelegateID", ordinary);
      t.SetFieldValue("DelegateID", delegate);
      if (!voting.isEmpty()) t.SetFieldValue("Voting", voting);
      t.Post();
    }
    return t.FieldByName("SeatNumberID").toInt();
  }

  std::string Db(const char* file, const std::string& sql) const { return Sqlite(folder / file, sql); }
};

}  // namespace vandrel::test
