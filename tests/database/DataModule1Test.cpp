#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <fstream>
#include <thread>

#include "engine/EngineNames.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/tables/FieldDataLink.h"
#include "platform/tables/TableEngine.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using test::BoxRecorder;
using test::DelegateDatabase;
using namespace std::chrono_literals;

const char* const kSeatRange = "Enter at seat number between 1 and 500";
const char* const kPreset = "Valid position number is 1 or higher";
const char* const kSaveFirst = "The seat must be save before if can be edited!";

TEST(DataModule1Test, OpeningAMissingTableClosesEverythingAndNamesIt) {
  DelegateDatabase db;
  db.dm1->CloseTables();
  fs::remove(db.folder / "Agenda.db");
  EXPECT_FALSE(db.dm1->OpenTables());
  EXPECT_NE(db.dm1->LastError().find("Agenda"), std::string::npos) << db.dm1->LastError();
  EXPECT_FALSE(db.dm1->DelegateTable.Active());
  EXPECT_FALSE(db.dm1->SeatingTable.Active());
}

// A list entry that names no folder of the data root leaves the database
// folder empty: the tables of the working directory are never taken instead.
TEST(DataModule1Test, NoTablesAreOpenedWithoutAFullDatabaseFolder) {
  DelegateDatabase db;
  const fs::path before = fs::current_path();
  fs::current_path(db.folder);  // a working directory holding whole tables
  for (const char* folder : {"", "db", "."}) {
    SCOPED_TRACE(folder);
    db.dm1->CloseTables();
    db.dm1->SetDatabaseFolder(folder);
    EXPECT_FALSE(db.dm1->OpenTables());
    EXPECT_NE(db.dm1->LastError().find("No database folder"), std::string::npos) << db.dm1->LastError();
    EXPECT_FALSE(db.dm1->DelegateTable.Active());
    EXPECT_FALSE(db.dm1->SeatingTable.Active());
  }
  fs::current_path(before);
  db.dm1->SetDatabaseFolder(db.folder);
  EXPECT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
}

TEST(DataModule1Test, DataSourcesFollowTheirTablesForTheWindowsThatBindThem) {
  DelegateDatabase db;
  const std::int32_t ann = db.AddDelegate("Ann", "Lee");
  struct Case {
    DataSource& source;
    Table& table;
    bool autoEdit;
  } cases[] = {{db.dm1->SeatingDS, db.dm1->SeatingTable, true},
               {db.dm1->DelegateDS, db.dm1->DelegateTable, true},
               {db.dm1->DelegateWorkInSeatingListDS, db.dm1->DelegateWorkInSeatingListTable, false},
               {db.dm1->FeeDS, db.dm1->FeeTable, true},
               {db.dm1->PhoneBookDataSource, db.dm1->PhoneBookTable, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.source.DataSet(), &c.table) << c.source.Name();
    EXPECT_EQ(c.source.AutoEdit, c.autoEdit) << c.source.Name();
  }
  // A field link over a data module's source reads the current row.
  FieldDataLink link;
  link.SetDataSource(&db.dm1->DelegateDS);
  link.SetFieldName("LastName");
  db.dm1->DelegateTable.Refresh();
  ASSERT_TRUE(db.dm1->DelegateTable.Locate("DelegateID", ann));
  EXPECT_EQ(link.DisplayText(), "Lee");
}

TEST(DataModule1Test, OpeningTheTablesFirstUpgradesOlderDatabasesOfTheList) {
  DelegateDatabase db;
  db.dm1->CloseTables();
  // An organisation table from before group speaking times.
  fs::remove(db.folder / "Organisation.db");
  test::Sqlite(
      db.folder / "Organisation.db",
      "CREATE TABLE Organisation (OrganisationID INTEGER PRIMARY KEY AUTOINCREMENT, OrganisationName VARCHAR(64) "
      "NOT NULL); CREATE INDEX byOrganisationName ON Organisation(OrganisationName); "
      "INSERT INTO Organisation VALUES (3, 'North');");
  db.folders.ProgramFolder = test::MakeProgramFolder();
  ASSERT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
  EXPECT_NE(test::Sqlite(db.folder / "Organisation.db", "PRAGMA table_info(Organisation);").find("GroupTime"),
            std::string::npos);
  EXPECT_EQ(test::Sqlite(db.folder / "Organisation.db", "SELECT OrganisationName FROM Organisation;"), "North\n");
  EXPECT_TRUE(db.dm1->OrganisationTable.Active());
}

// A damaged database elsewhere in the list does not keep the chosen one from
// opening: it is left as it was and named in one warning.
TEST(DataModule1Test, ADamagedDatabaseOfTheListIsNamedAndTheChosenOneOpens) {
  DelegateDatabase db;
  db.dm1->CloseTables();
  const fs::path other = db.folder.parent_path() / (db.folder.filename().string() + "-other");
  fs::copy(db.folder, other);
  const std::string damage(4096, 'x');
  test::WriteFileText(other / "Seating.DB", damage);
  db.folders.DatabaseList.push_back("Other");
  db.folders.DatabaseList.push_back("\\" + other.filename().string());
  db.folders.ProgramFolder = test::MakeProgramFolder();
  BoxRecorder boxes;
  ASSERT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
  EXPECT_TRUE(db.dm1->SeatingTable.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string text = boxes.boxes.front().text.toStdString();
  EXPECT_NE(text.find(other.string()), std::string::npos) << text;
  EXPECT_NE(text.find("Table 'Seating'"), std::string::npos) << text;
  EXPECT_EQ(boxes.boxes.front().icon, MSGBOX_ICON_WARNING);
  EXPECT_EQ(test::ReadFileText(other / "Seating.DB"), damage);
}

TEST(DataModule1Test, NewSeatRowsOutsideTheRulesAreRefusedWithTheirMessage) {
  DelegateDatabase db;
  const std::int32_t ann = db.AddDelegate("Ann", "Lee");
  struct Case {
    const char* name;
    QVariant seat, preset, delegate;
    int unit;
    const char* message;  // nullptr: stored
  };
  const std::vector<Case> cases{
      {"seat 0", 0, 1, {}, 0, kSeatRange},
      {"seat 501", 501, 1, {}, 0, kSeatRange},
      {"no seat number", {}, 1, {}, 0, kSeatRange},
      {"preset 0", 7, 0, {}, 0, kPreset},
      {"no preset", 7, {}, {}, 0, kPreset},
      {"new seat naming a delegate", 7, 1, ann, 0, kSaveFirst},
      {"new seat with a unit", 7, 1, {}, 1001, kSaveFirst},
      {"seat 500", 500, 3, {}, 0, nullptr},
      {"seat 1", 1, 1, {}, 0, nullptr},
  };
  Table& t = db.dm1->SeatingTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRecorder boxes;
    t.Append();
    t.SetFieldValue("SeatNumber", c.seat);
    t.SetFieldValue("CameraPreset", c.preset);
    t.SetFieldValue("DelegateID", c.delegate);
    t.SetFieldValue("DelegateUnitID", c.unit);
    if (c.message) {
      EXPECT_THROW(t.Post(), DatabaseAbort);
      ASSERT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(boxes.boxes[0].icon, MSGBOX_ICON_INFORMATION);
      // The row stays in edit for the operator to correct.
      EXPECT_EQ(t.GetState(), Table::State::Insert);
      t.Cancel();
    } else {
      t.Post();
      EXPECT_TRUE(boxes.boxes.empty());
    }
  }
  EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber, CameraPreset, Voting FROM Seating ORDER BY SeatNumber"),
            "1|1|No\n500|3|No\n");
}

TEST(DataModule1Test, ConflictsAreAllShownInOrderThenTheEditIsCancelled) {
  DelegateDatabase db;
  std::int32_t d[4];
  for (int i = 1; i <= 3; ++i) d[i] = db.AddDelegate("D", QString::number(i));
  for (int i = 1; i <= 3; ++i) db.AddSeat(i, 1000 + i, d[i], d[i]);
  db.AddSeat(4);
  db.AddSeat(5);
  const std::string before = db.Db("Seating.DB", "SELECT * FROM Seating ORDER BY SeatNumberID");

  struct Case {
    const char* name;
    int seat;  // the seat edited
    QVariant number, unit, ordinary, delegate;
    std::vector<std::string> messages;  // empty: stored
  };
  const std::vector<Case> cases{
      {"every kind",
       5,
       1,
       1002,
       d[3],
       d[1],
       {"The seat number is already used!", "Unit-ID is already used by seat 2!",
        "Ordinary delegate is already used at seat 3!", "Delegate is already used at seat 1!"}},
      {"unit only", 4, 4, 1003, {}, {}, {"Unit-ID is already used by seat 3!"}},
      {"delegate only", 4, 4, 0, {}, d[2], {"Delegate is already used at seat 2!"}},
      {"first seat without a unit", 4, 4, 0, {}, {}, {}},
      {"second seat without a unit", 5, 5, 0, {}, {}, {}},
  };
  Table& t = db.dm1->SeatingTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRecorder boxes;
    ASSERT_TRUE(t.Locate("SeatNumber", c.seat));
    t.Edit();
    t.SetFieldValue("SeatNumber", c.number);
    t.SetFieldValue("DelegateUnitID", c.unit);
    t.SetFieldValue("OrdinaryDelegateID", c.ordinary);
    t.SetFieldValue("DelegateID", c.delegate);
    if (c.messages.empty()) {
      t.Post();
      EXPECT_TRUE(boxes.boxes.empty());
      continue;
    }
    try {
      t.Post();
      ADD_FAILURE() << "stored";
    } catch (const DatabaseError& error) {
      EXPECT_STREQ(error.what(), "SeatingTable");
    }
    EXPECT_EQ(boxes.Texts(), c.messages);
    for (const auto& box : boxes.boxes) EXPECT_EQ(box.icon, MSGBOX_ICON_STOP);
    t.Cancel();
    EXPECT_EQ(db.Db("Seating.DB", "SELECT * FROM Seating ORDER BY SeatNumberID"), before);
  }
}

TEST(DataModule1Test, ChecksReadTheRowOfTheViewThatPosts) {
  DelegateDatabase db;
  db.AddSeat(1, 1001);
  db.AddSeat(2, 1002);
  db.AddSeat(3);
  // The editable view stays on a valid seat while the look-up view posts.
  ASSERT_TRUE(db.dm1->SeatingTable.Locate("SeatNumber", 1));
  Table& search = db.dm1->SeatingSearchTable;
  struct Case {
    const char* field;
    QVariant value;
    std::string message;
  };
  for (const Case& c : {Case{"CameraPreset", 0, kPreset}, Case{"SeatNumber", 600, kSeatRange},
                        Case{"DelegateUnitID", 1001, "Unit-ID is already used by seat 1!"}}) {
    SCOPED_TRACE(c.field);
    BoxRecorder boxes;
    ASSERT_TRUE(search.Locate("SeatNumber", 3));
    search.Edit();
    search.SetFieldValue(c.field, c.value);
    EXPECT_ANY_THROW(search.Post());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
    search.Cancel();
  }
  EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber, CameraPreset, quote(DelegateUnitID) FROM Seating ORDER BY 1"),
            "1|1|1001\n2|2|1002\n3|3|NULL\n");
}

TEST(DataModule1Test, ADelegateWithoutWeightStopsVotingWhicheverViewPostsHim) {
  for (const char* view : {"DelegateTable", "DelegateSearchTable", "AutoAttendanceDelegateTable"}) {
    SCOPED_TRACE(view);
    DelegateDatabase db;
    const std::int32_t weighted = db.AddDelegate("W", "W", 1.0);
    const std::int32_t other = db.AddDelegate("Z", "Z", 1.0);
    db.AddSeat(1, 1001, weighted, weighted, "Yes");
    db.AddSeat(2, 1002, other, other, "Yes");
    // The main delegate view stays on the weighted delegate.
    ASSERT_TRUE(db.dm1->DelegateTable.Locate("DelegateID", weighted));
    Table& t = std::string(view) == "DelegateTable"         ? db.dm1->DelegateTable
               : std::string(view) == "DelegateSearchTable" ? db.dm1->DelegateSearchTable
                                                            : db.dm1->AutoAttendanceDelegateTable;
    ASSERT_TRUE(t.Locate("DelegateID", other));
    t.Edit();
    t.SetFieldValue("VoteWeight", 0.0);
    t.Post();
    EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber, Voting FROM Seating ORDER BY SeatNumber"), "1|Yes\n2|No\n");
  }
}

TEST(DataModule1Test, BadFieldInputIsRefusedOrCutAndNothingElseChanges) {
  DelegateDatabase db;
  // A 200-character name is stored cut to the field's 32 characters.
  db.AddDelegate(QString(200, 'x'), QString(200, 'y'));
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT length(FirstName), length(LastName), Present, IDNumber FROM Delegate"),
            "32|32|No|0\n");
  db.AddSeat(12);
  Table& t = db.dm1->SeatingTable;
  t.Edit();
  EXPECT_THROW(t.SetFieldValue("SeatNumber", QString("twelve")), DatabaseError);
  t.Cancel();
  EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber FROM Seating"), "12\n");
}

TEST(DataModule1Test, FeeMethodDefaultsToHourAndOthersAreRefused) {
  DelegateDatabase db;
  Table& t = db.dm1->FeeTypeTable;
  struct Case {
    const char* name;
    QVariant method;
    bool stored;
  };
  for (const Case& c : {Case{"A", {}, true}, Case{"B", QString("Period"), true}, Case{"C", QString("Weekly"), false}}) {
    SCOPED_TRACE(c.name);
    BoxRecorder boxes;
    t.Append();
    t.SetFieldValue("FeeName", QString(c.name));
    t.SetFieldValue("FeeMethod", c.method);
    if (c.stored) {
      t.Post();
    } else {
      EXPECT_THROW(t.Post(), DatabaseAbort);
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Invalid fee method"});
      EXPECT_EQ(boxes.boxes[0].icon, MSGBOX_ICON_STOP);
      t.Cancel();
    }
  }
  EXPECT_EQ(db.Db("FeeType.db", "SELECT FeeName, FeeMethod FROM FeeType ORDER BY FeeName"), "A|Hour\nB|Period\n");
}

TEST(DataModule1Test, GroupTimeQuestionsPresetOrChangeTheRunningCounter) {
  struct Case {
    const char* name;
    bool editingGroupTime;
    int conference;
    int groupTime;
    int answer;
    bool hasCounter;
    const char* question;  // nullptr: none asked
    int storedGroupTime;
    std::int64_t counter;  // -1: none
  };
  const std::vector<Case> cases{
      {"name edit", false, 0, 90, kModalYes, false, nullptr, 90, -1},
      {"preset yes", true, 0, 90, kModalYes, false, "Do you want to PRESET the Group Time for 'Blue' to 01:30?", 90,
       -1},
      {"preset no", true, 0, 90, kModalNo, false, "Do you want to PRESET the Group Time for 'Blue' to 01:30?", 10, -1},
      {"add to running", true, 1, 5, kModalYes, true, "Do you want to ADD 00:05 to the active Group Time for 'Blue'?",
       10, 9000},
      {"reduce below zero", true, 1, -125, kModalYes, true,
       "Do you want to REDUCE 02:05 from the active Group Time for 'Blue'?", 10, 0},
      {"start counting", true, 1, 5, kModalYes, false, "Do you want to ADD 00:05 to the active Group Time for 'Blue'?",
       10, 3000},
      {"answer no", true, 1, 5, kModalNo, true, "Do you want to ADD 00:05 to the active Group Time for 'Blue'?", 10,
       6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelegateDatabase db;
    Table& t = db.dm1->OrganisationTable;
    t.Append();
    t.SetFieldValue("OrganisationName", QString("Blue"));
    t.SetFieldValue("GroupTime", 10);
    t.Post();
    if (c.hasCounter) db.engine.groupCounters["Blue"] = 6000;
    db.host.editingGroupTime = c.editingGroupTime;
    db.host.status.SetConferenceState(c.conference);
    BoxRecorder boxes;
    boxes.answers = {c.answer};
    t.Edit();
    t.SetFieldValue("GroupTime", c.groupTime);
    if (c.storedGroupTime == c.groupTime) {
      t.Post();
    } else {
      EXPECT_THROW(t.Post(), DatabaseError);
      t.Cancel();
    }
    EXPECT_EQ(boxes.Texts(), c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    EXPECT_EQ(db.Db("Organisation.db", "SELECT GroupTime FROM Organisation"), std::to_string(c.storedGroupTime) + "\n");
    auto counter = db.engine.groupCounters.find("Blue");
    EXPECT_EQ(counter == db.engine.groupCounters.end() ? -1 : counter->second, c.counter);
  }
}

TEST(DataModule1Test, DelegateListsFilterByTheChosenBoxes) {
  DelegateDatabase db;
  struct Person {
    const char* first;
    const char* organisation;
    const char* function;
    const char* region;
    bool present;
  };
  for (Person p : {Person{"A", "Blue", "Chair", "North", true}, Person{"B", "Blue", "Member", "South", false},
                   Person{"C", "Red", "Chair", "North", false}, Person{"D", "Red", "Member", "North", true}}) {
    const std::int32_t id = db.AddDelegate(p.first, "X", 1.0, {}, p.organisation);
    Table& t = db.dm1->DelegateTable;
    ASSERT_TRUE(t.Locate("DelegateID", id));
    t.Edit();
    t.SetFieldValue("DelFunction", QString(p.function));
    t.SetFieldValue("Region", QString(p.region));
    t.Post();
    if (p.present) db.dm1->SetDelegatePresent(id, "Yes");
  }
  struct Case {
    const char *organisation, *function, *region;
    bool presentOnly;
    const char* list;    // the delegate list
    const char* editor;  // the seating editor's list (no presence rule)
  };
  for (Case c : {Case{"", "", "", false, "ABCD", "ABCD"}, Case{"Blue", "", "", false, "AB", "AB"},
                 Case{"", "Chair", "North", false, "AC", "AC"}, Case{"", "", "North", true, "AD", "ACD"},
                 Case{"Green", "", "", false, "", ""}}) {
    SCOPED_TRACE(std::string(c.organisation) + "/" + c.function + "/" + c.region + (c.presentOnly ? "/present" : ""));
    db.host.filterOrganisation = db.host.editorFilterOrganisation = c.organisation;
    db.host.filterFunction = db.host.editorFilterFunction = c.function;
    db.host.filterRegion = db.host.editorFilterRegion = c.region;
    db.host.presentOnly = c.presentOnly;
    for (auto [table, expected] :
         {std::pair{&db.dm1->DelegateTable, c.list}, std::pair{&db.dm1->DelegateWorkInSeatingListTable, c.editor}}) {
      table->SetFiltered(true);
      table->Refresh();
      QStringList names;
      db.dm1->FillPickList(*table, names, false, "FirstName");
      EXPECT_EQ(names.join("").toStdString(), expected);
    }
  }
}

TEST(DataModule1Test, PredefinedListsRefillThePickListsAndThePhoneBookFiltersByPrefix) {
  DelegateDatabase db;
  db.host.editorExists = true;
  Table& org = db.dm1->OrganisationTable;
  org.Append();
  org.SetFieldValue("OrganisationName", QString("Blue"));
  org.Post();
  using Target = PickListTarget;
  const std::vector<std::pair<Target, std::string>> expected{{Target::DelegateGridColumn, "Organisation"},
                                                             {Target::DelegateListFilter, "Organisation"},
                                                             {Target::SeatingEditorFilter, "Organisation"}};
  EXPECT_EQ(db.host.refilled, expected);
  QStringList list;
  db.dm1->FillPickList(org, list, true, "OrganisationName");
  EXPECT_EQ(list, QStringList({"", "Blue"}));

  Table& phone = db.dm1->PhoneBookTable;
  for (const char* name : {"Abbey", "Cab", "ABC"}) {
    phone.Append();
    phone.SetFieldValue("EntryName", QString(name));
    phone.Post();
  }
  db.host.phoneFilter = "ab";
  phone.SetFiltered(true);
  QStringList shown;
  db.dm1->FillPickList(phone, shown, false, "EntryName");
  shown.sort();
  EXPECT_EQ(shown, QStringList({"ABC", "Abbey"}));
}

// ---------------------------------------------------------------------------
// Attendance and the delegate log

std::string Log(const DelegateDatabase& db) {
  return db.Db("DelegateLog.DB", "SELECT DelegateID, SeatNumber, EventType FROM DelegateLog ORDER BY LogEntryID");
}

TEST(DataModule1Test, SeatChangesAreLoggedOnlyWhileTheConferenceRuns) {
  for (int running : {1, 0}) {
    SCOPED_TRACE(running);
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("A", "A");
    const std::int32_t b = db.AddDelegate("B", "B");
    ASSERT_TRUE(db.dm1->SetDelegatePresent(a, "Yes"));
    db.AddSeat(7, 1007, a, a);
    db.host.editorExists = true;
    db.host.status.SetConferenceState(running);
    db.host.pending = {true, a, b, true, false, 0, 0};
    Table& t = db.dm1->SeatingTable;
    t.Edit();
    t.SetFieldValue("DelegateID", b);
    t.Post();
    const std::string ids = std::to_string(a) + "|7|Departed\n" + std::to_string(b) + "|7|Arrived\n";
    EXPECT_EQ(Log(db), running ? ids : "");
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate WHERE DelegateID = " + std::to_string(b)),
              running ? "Yes\n" : "No\n");
    EXPECT_FALSE(db.host.pending.pendingSeatChange);
    EXPECT_FALSE(db.host.pending.pendingLogTransfer);
    EXPECT_TRUE(db.host.pending.arrivalCounts);
  }
}

TEST(DataModule1Test, CorrectingAPresentSeatsDelegateMovesHisLogRows) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    DelegateDatabase db;
    const std::int32_t wrong = db.AddDelegate("W", "W");
    const std::int32_t right = db.AddDelegate("R", "R");
    const std::int32_t other = db.AddDelegate("O", "O");
    db.dm1->SetDelegatePresent(right, present ? "Yes" : "No");
    db.AddSeat(3, 1003, wrong, wrong);
    db.dm1->LogDelegateArrived(wrong, 3, "09:00:00");
    db.dm1->LogDelegateArrived(other, 4, "09:00:01");
    db.dm1->LogDelegateDeparted(wrong, 3, "09:30:00");
    db.host.editorExists = true;
    db.host.status.SetConferenceState(1);
    db.host.pending.pendingLogTransfer = true;
    db.host.pending.logTransferFromID = wrong;
    db.host.pending.logTransferToID = right;
    db.dm1->LogFilterDelegateID = other;  // the transfer sees every row all the same
    db.dm1->DelegateLogTable.Refresh();
    Table& t = db.dm1->SeatingTable;
    t.Edit();
    t.SetFieldValue("DelegateID", right);
    t.SetFieldValue("OrdinaryDelegateID", right);
    t.Post();
    const std::int32_t moved = present ? right : wrong;
    EXPECT_EQ(Log(db), std::to_string(moved) + "|3|Arrived\n" + std::to_string(other) + "|4|Arrived\n" +
                           std::to_string(moved) + "|3|Departed\n");
    EXPECT_EQ(db.dm1->DelegateLogTable.RecordCount(), 1);  // the filter is back
  }
}

TEST(DataModule1Test, LogRowsOfADelegateAreDeletedEvenWhenAdjacentAndCollectedOnce) {
  DelegateDatabase db;
  for (auto [id, event] : {std::pair{5, "Arrived"}, std::pair{5, "Departed"}, std::pair{6, "Arrived"},
                           std::pair{5, "Arrived"}, std::pair{7, "Arrived"}, std::pair{5, "Departed"}}) {
    if (std::string(event) == "Arrived")
      db.dm1->LogDelegateArrived(id, 1, "10:00:00");
    else
      db.dm1->LogDelegateDeparted(id, 1, "10:00:00");
  }
  std::vector<std::int32_t> ids;
  db.dm1->CollectLoggedDelegateIDs(ids);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 6, 7}));
  db.dm1->DeleteDelegateLogEntries(5);
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT DelegateID FROM DelegateLog ORDER BY LogEntryID"), "6\n7\n");
  db.dm1->EmptyDelegateLog();
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
}

TEST(DataModule1Test, MarkAllPresentMarksTheOrdinaryDelegateOfEveryOccupiedSeatWithAUnit) {
  DelegateDatabase db;
  const std::int32_t ordinary = db.AddDelegate("O", "O");
  const std::int32_t substitute = db.AddDelegate("S", "S");
  const std::int32_t noUnit = db.AddDelegate("N", "N");
  const std::int32_t plain = db.AddDelegate("P", "P");
  db.AddSeat(1, 1001, ordinary, substitute);
  db.AddSeat(2, 0, noUnit, noUnit);
  db.AddSeat(3, 1003, plain, plain);
  ASSERT_TRUE(db.dm1->SeatingTable.Locate("SeatNumber", 2));
  db.dm1->SetSeatedDelegatesPresent();
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT FirstName, Present FROM Delegate ORDER BY DelegateID"),
            "O|Yes\nS|No\nN|No\nP|Yes\n");
  EXPECT_EQ(db.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 2);
  EXPECT_TRUE(db.dm1->SeatValidationEnabled);
  EXPECT_FALSE(db.dm1->SetDelegatePresent(9999, "Yes"));
}

// The marks are written in one write each way, and the seats' rows and the
// engine follow once, not once per delegate: per delegate, the stop of a
// 500-seat meeting held the window for a minute.
TEST(DataModule1Test, AttendedMarksAreFollowedByTheSeatsOnceNotPerDelegate) {
  DelegateDatabase db;
  std::vector<std::int32_t> ids;
  for (int seat = 1; seat <= 20; ++seat) {
    const std::int32_t id = db.AddDelegate("First", QString("Last %1").arg(seat));
    db.AddSeat(seat, 1000 + seat, id, id);
    ids.push_back(id);
  }
  db.StartRunTimeTables();
  const int before = db.engine.refreshRequests;
  db.dm1->FlagAttendingDelegates(ids);
  EXPECT_EQ(db.engine.refreshRequests, before + 1);
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT count(*) FROM Delegate WHERE VoteResultSeatNumber = 1"), "20\n");

  HeadlessDialogService dialogs;
  InstallDialogService(&dialogs);
  db.dm1->ClearAttendanceFlags();
  InstallDialogService(nullptr);
  EXPECT_EQ(db.engine.refreshRequests, before + 2);
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT count(*) FROM Delegate WHERE VoteResultSeatNumber IS NOT NULL"), "0\n");
  // The seats' rows still name their delegates.
  Table& seats = db.dm3->SeatInfoWorkTable;
  ASSERT_EQ(seats.RecordCount(), 20);
  EXPECT_EQ(seats.ValueAt(19, seats.FieldIndex("LastName")).toString(), "Last 20");
}

TEST(DataModule1Test, AttendedMarksFollowTheLogAndAreClearedUnderAProgressWindow) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("A", "A");
  db.AddDelegate("B", "B");
  const std::int32_t c = db.AddDelegate("C", "C");
  db.dm1->LogDelegateArrived(c, 3, "09:00:00");
  db.dm1->LogDelegateArrived(a, 1, "09:00:01");
  db.dm1->LogDelegateDeparted(c, 3, "09:10:00");
  std::vector<std::int32_t> ids;
  db.dm1->CollectLoggedDelegateIDs(ids);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{c, a}));
  db.dm1->FlagAttendingDelegates(ids);
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT FirstName, quote(VoteResultSeatNumber) FROM Delegate ORDER BY 1"),
            "A|1\nB|NULL\nC|1\n");

  Table& list = db.dm1->DelegateTable;
  db.host.filterOrganisation = "Nobody";  // ignored while only the attended are shown
  db.dm1->AttendedOnlyFilter = true;
  list.SetFiltered(true);
  QStringList shown;
  db.dm1->FillPickList(list, shown, false, "FirstName");
  EXPECT_EQ(shown, QStringList({"A", "C"}));

  HeadlessDialogService dialogs;
  InstallDialogService(&dialogs);
  db.dm1->ClearAttendanceFlags();
  InstallDialogService(nullptr);
  EXPECT_EQ(dialogs.ProgressCaption(), "Updating database...");
  EXPECT_EQ(dialogs.ProgressMaximum(), 3);
  EXPECT_EQ(dialogs.ProgressPosition(), 3);
  EXPECT_FALSE(dialogs.ProgressOpen());
  EXPECT_TRUE(list.Filtered());
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT count(*) FROM Delegate WHERE VoteResultSeatNumber IS NOT NULL"), "0\n");
}

line_information Line(const char* digits, std::int64_t number, const char* terminal, QDate date) {
  line_information line;
  line.year = date.year();
  line.month = date.month();
  line.day = date.day();
  line.hour = 9;
  line.minute = 8;
  line.second = 7;
  line.identityDigits = digits;
  line.identityNumber = number;
  line.terminalName = terminal;
  return line;
}

TEST(DataModule1Test, AttendanceLinesMarkOnlyExactIdentitiesAndLogTodaysDuringAConference) {
  struct Case {
    const char* name;
    int conference;
    line_information line;
    const char* presence;  // Present of delegates A, B, Z in order
    std::string log;
  };
  const QDate today(2026, 5, 4);
  const std::vector<Case> cases{
      {"arrival", 1, Line("12", 12, "GATE", today), "Yes|Yes|No", "A|0|Arrived|09:08:07\n"},
      {"departure terminal", 1, Line("345", 345, "EXIT", today), "No|No|No", "B|0|Departed|09:08:07\n"},
      {"yesterday", 1, Line("12", 12, "GATE", today.addDays(-1)), "Yes|Yes|No", ""},
      {"before the conference", 0, Line("12", 12, "GATE", today), "Yes|Yes|No", ""},
      {"identity 0", 1, Line("0", 0, "GATE", today), "No|Yes|No", ""},
      {"identity too long", 1, Line("18446744073709551628", 0, "GATE", today), "No|Yes|No", ""},
      {"no such identity", 1, Line("13", 13, "GATE", today), "No|Yes|No", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("A", "A", 1, 12);
    const std::int32_t b = db.AddDelegate("B", "B", 1, 345);
    db.AddDelegate("Z", "Z");  // identity 0
    db.dm1->SetDelegatePresent(b, "Yes");
    db.dm1->LogDelegateArrived(b, 2, "08:00:00");  // as the conference's start logs him
    db.host.status.SetConferenceState(c.conference);
    std::vector<line_information> lines{c.line};
    db.dm1->ApplyAttendanceLines(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(db.Db("Delegate.DB",
                    "SELECT group_concat(Present, '|') FROM (SELECT Present FROM Delegate ORDER BY "
                    "DelegateID)"),
              std::string(c.presence) + "\n");
    std::string log = db.Db(
        "DelegateLog.DB", "SELECT DelegateID, SeatNumber, EventType, EventTime FROM DelegateLog WHERE SeatNumber = 0");
    std::string expected = c.log;
    if (!expected.empty()) expected.replace(0, 1, std::to_string(expected[0] == 'A' ? a : b));
    EXPECT_EQ(log, expected);
  }
}

// The lines of one read are written together: every mark and log row in the
// lines' order, and the delegate views, the seats' run-time rows and the
// engine follow once.
TEST(DataModule1Test, AttendanceLinesOfOneReadReachTheViewsTheSeatsAndTheEngine) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("A", "A", 1, 12);
  const std::int32_t b = db.AddDelegate("B", "B", 1, 345);
  const std::int32_t c = db.AddDelegate("C", "C", 1, 678);
  db.AddSeat(1, 1001, a, a);
  db.AddSeat(2, 1002, b, b);
  db.AddSeat(3, 1003, c, c);
  db.StartRunTimeTables();
  db.host.status.SetConferenceState(1);
  const int refreshes = db.engine.refreshRequests;
  std::vector<line_information> lines{Line("12", 12, "GATE", db.host.today), Line("345", 345, "GATE", db.host.today),
                                      Line("12", 12, "EXIT", db.host.today), Line("678", 678, "GATE", db.host.today),
                                      Line("13", 13, "GATE", db.host.today)};
  db.dm1->ApplyAttendanceLines(lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(db.Db("Delegate.DB",
                  "SELECT group_concat(Present, '|') FROM (SELECT Present FROM Delegate ORDER BY "
                  "DelegateID)"),
            "No|Yes|Yes\n");
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT group_concat(DelegateID || EventType, '|') FROM DelegateLog"),
            std::to_string(a) + "Arrived|" + std::to_string(b) + "Arrived|" + std::to_string(a) + "Departed|" +
                std::to_string(c) + "Arrived\n");
  EXPECT_EQ(test::Sqlite(db.dataRoot / kSeatInformationFile,
                         "SELECT group_concat(IsPresent, '|') FROM (SELECT IsPresent FROM SeatInformation ORDER BY "
                         "SeatNumber)"),
            "0|1|1\n");
  ASSERT_TRUE(db.dm1->DelegateTable.Locate("DelegateID", b));
  EXPECT_EQ(db.dm1->DelegateTable.FieldByName("Present").toString(), "Yes");
  ASSERT_TRUE(db.dm3->SeatInfoWorkTable.Locate("SeatNumber", 3));
  EXPECT_EQ(db.dm3->SeatInfoWorkTable.FieldByName("IsPresent").toInt(), 1);

  EXPECT_EQ(db.engine.refreshRequests, refreshes + 1);
}

// A line at a minute past nine, on the day given.
line_information At(const char* terminal, int minute, QDate date = QDate(2026, 5, 4)) {
  line_information line = Line("12", 12, terminal, date);
  line.minute = minute;
  return line;
}

// The attendance and fee lists pair a delegate's log rows as arrival and
// departure: whatever the terminals repeat, each stay is logged once, and
// every line not logged is noted in the event log.
TEST(DataModule1Test, AttendanceLinesLogEachStayOnceWhateverTheTerminalsRepeat) {
  const QDate yesterday(2026, 5, 3);
  struct Case {
    const char* name;
    bool arrivedAtStart;  // the conference's start logged the delegate's arrival
    std::vector<line_information> lines;
    const char* log;
    const char* present;
    std::size_t notes;
  };
  const std::vector<Case> cases{
      {"badge read twice", false, {At("GATE", 1), At("GATE", 2)}, "Arrived 09:01:07", "Yes", 1},
      {"badge read after the start's arrival", true, {At("GATE", 1)}, "Arrived 08:00:00", "Yes", 1},
      {"leaving and coming back",
       false,
       {At("GATE", 1), At("EXIT", 2), At("GATE", 3), At("EXIT", 4)},
       "Arrived 09:01:07|Departed 09:02:07|Arrived 09:03:07|Departed 09:04:07",
       "No",
       0},
      {"departure read twice",
       false,
       {At("GATE", 1), At("EXIT", 2), At("EXIT", 3)},
       "Arrived 09:01:07|Departed 09:02:07",
       "No",
       1},
      {"departure of an absent delegate", false, {At("EXIT", 1)}, "", "No", 1},
      {"a stale line, then an arrival", false, {At("GATE", 1, yesterday), At("GATE", 2)}, "Arrived 09:02:07", "Yes", 0},
      {"a stale departure, then a departure",
       false,
       {At("GATE", 1), At("EXIT", 2, yesterday), At("EXIT", 3)},
       "Arrived 09:01:07|Departed 09:03:07",
       "No",
       0},
  };
  for (const Case& c : cases) {
    for (bool oneRead : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (oneRead ? ", one read" : ", a read per line"));
      DelegateDatabase db;
      const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
      db.host.status.SetConferenceState(1);
      if (c.arrivedAtStart) {
        db.dm1->SetDelegatePresent(a, "Yes");
        db.dm1->LogDelegateArrived(a, 0, "08:00:00");
      }
      if (oneRead) {
        std::vector<line_information> lines = c.lines;
        db.dm1->ApplyAttendanceLines(lines);
      } else {
        for (const line_information& line : c.lines) {
          std::vector<line_information> lines{line};
          db.dm1->ApplyAttendanceLines(lines);
        }
      }
      EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT group_concat(EventType || ' ' || EventTime, '|') FROM DelegateLog"),
                std::string(c.log) + "\n");
      EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), std::string(c.present) + "\n");
      EXPECT_EQ(db.host.EventTexts(kAttendanceRepeatNotLoggedEvent).size(), c.notes);
    }
  }
  DelegateDatabase db;
  db.AddDelegate("Ann", "Lee", 1, 12);
  db.host.status.SetConferenceState(1);
  std::vector<line_information> lines{At("EXIT", 1)};
  db.dm1->ApplyAttendanceLines(lines);
  EXPECT_EQ(db.host.EventTexts(kAttendanceRepeatNotLoggedEvent),
            std::vector<std::string>{"Departure of Ann Lee at 09:01:07 not logged: the delegate has not arrived"});
}

// Lines whose write the tables refuse (a full disk) stay with the reader, to
// be handed again; the operator is told once whose arrivals and departures
// wait, and once the disk takes writes each is applied with its own time.
TEST(DataModule1Test, AttendanceLinesTheTablesRefuseWaitAndAreAppliedOnceWritesAreTaken) {
  for (const char* refusing : {"Delegate.DB", "DelegateLog.DB"}) {
    SCOPED_TRACE(refusing);
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
    const std::int32_t b = db.AddDelegate("Bob", "Ray", 1, 345);
    db.AddSeat(1, 1001, a, a);
    db.AddSeat(2, 1002, b, b);
    db.StartRunTimeTables();
    db.host.status.SetConferenceState(1);
    db.dm1->SetDelegatePresent(b, "Yes");
    db.dm1->LogDelegateArrived(b, 2, "08:00:00");
    line_information leaving = Line("345", 345, "EXIT", db.host.today);
    leaving.minute = 30;
    const std::vector<line_information> read{Line("12", 12, "GATE", db.host.today), leaving,
                                             Line("13", 13, "GATE", db.host.today)};
    BoxRecorder boxes;
    SetFileFaultHook([&](const fs::path& target) {
      return target.filename().string().rfind(refusing, 0) == 0 ? FileFault::DiskFull : FileFault::None;
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::vector<line_information> lines = read;
      EXPECT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Refused);
      EXPECT_EQ(lines.size(), read.size()) << "the lines stay, in their order";
    }
    SetFileFaultHook({});
    EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "1\n");
    EXPECT_TRUE(boxes.boxes.empty()) << "a box opened inside the hand-off";
    // The box opens from the event loop, once the hand-off is through.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u) << "told once, not at every attempt";
    const std::string told = boxes.Texts()[0];
    EXPECT_NE(told.find("disk is full"), std::string::npos) << told;
    EXPECT_NE(told.find("Ann Lee (arrived 09:08:07), Bob Ray (departed 09:30:07)"), std::string::npos) << told;

    std::vector<line_information> lines = read;
    EXPECT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Taken);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(db.Db("Delegate.DB",
                    "SELECT group_concat(Present, '|') FROM (SELECT Present FROM Delegate ORDER BY DelegateID)"),
              "Yes|No\n");
    EXPECT_EQ(
        db.Db("DelegateLog.DB", "SELECT group_concat(DelegateID || EventType || EventTime, '|') FROM DelegateLog"),
        std::to_string(b) + "Arrived08:00:00|" + std::to_string(a) + "Arrived09:08:07|" + std::to_string(b) +
            "Departed09:30:07\n");
    EXPECT_EQ(test::Sqlite(db.dataRoot / kSeatInformationFile,
                           "SELECT group_concat(IsPresent, '|') FROM (SELECT IsPresent FROM SeatInformation ORDER BY "
                           "SeatNumber)"),
              "1|0\n");
    EXPECT_EQ(db.host.EventTexts(kAttendanceWaitsEvent).size(), 1u);
    EXPECT_EQ(db.host.EventTexts(kAttendanceAppliedAfterWaitEvent),
              std::vector<std::string>{"Attendance applied after waiting: Ann Lee (arrived 09:08:07), Bob Ray "
                                       "(departed 09:30:07)"});
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
}

// A presence the delegate list took and the seat table the votes count from
// refused (another user holds its lock, or the disk is full) waits, named to
// the operator; it is written before the next vote's reset, never logged
// twice, and a reset the table still refuses changes nothing.
TEST(DataModule1Test, APresenceTheSeatTableRefusesIsWrittenBeforeTheNextVote) {
  for (const char* fault : {"locked", "disk full"}) {
    SCOPED_TRACE(fault);
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
    const std::int32_t b = db.AddDelegate("Bob", "Ray", 1, 345);
    db.AddSeat(1, 1001, a, a, "Yes");
    db.AddSeat(2, 1002, b, b, "Yes");
    db.StartRunTimeTables();
    db.host.status.SetConferenceState(1);
    db.dm1->SetDelegatePresent(a, "Yes");
    db.dm1->LogDelegateArrived(a, 1, "08:00:00");
    const fs::path seatFile = db.dataRoot / kSeatInformationFile;
    const char* presence =
        "SELECT group_concat(IsPresent, '|') FROM (SELECT IsPresent FROM SeatInformation ORDER BY SeatNumber)";
    ASSERT_EQ(test::Sqlite(seatFile, presence), "1|0\n");

    BoxRecorder boxes;
    auto other = std::make_unique<TableSession>("Other");
    std::unique_ptr<TableTransaction> hold;
    if (std::string(fault) == "locked") {
      hold = std::make_unique<TableTransaction>(*other, seatFile);
    } else {
      SetFileFaultHook([](const fs::path& target) {
        return target.filename() == kSeatInformationFile ? FileFault::DiskFull : FileFault::None;
      });
    }
    std::vector<line_information> lines{Line("12", 12, "EXIT", db.host.today), Line("345", 345, "GATE", db.host.today)};
    db.dm1->ApplyAttendanceLines(lines);
    EXPECT_EQ(db.Db("Delegate.DB",
                    "SELECT group_concat(Present, '|') FROM (SELECT Present FROM Delegate ORDER BY DelegateID)"),
              "No|Yes\n");
    EXPECT_EQ(test::Sqlite(seatFile, presence), "1|0\n");
    EXPECT_EQ(db.dm3->WaitingSeatRows(), (std::vector<std::int32_t>{a, b}));
    EXPECT_TRUE(boxes.boxes.empty()) << "a box opened inside the hand-off";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("presence of Ann Lee, Bob Ray"), std::string::npos) << boxes.Texts()[0];

    if (std::string(fault) == "disk full") {
      // Vote mode's start, a vote and a reset all pass the reset: refused
      // while the seat rows wait, it names whose presence waits.
      try {
        db.dm3->ResetVoteResults();
        ADD_FAILURE() << "reset taken with seat rows waiting";
      } catch (const DatabaseError& error) {
        EXPECT_EQ(error.Failure(), DatabaseFailure::Refused);
        EXPECT_NE(std::string(error.what()).find("presence of Ann Lee, Bob Ray"), std::string::npos) << error.what();
      }
      EXPECT_EQ(test::Sqlite(seatFile, presence), "1|0\n");
    }
    hold.reset();
    SetFileFaultHook({});
    db.dm3->ResetVoteResults();
    EXPECT_EQ(test::Sqlite(seatFile, presence), "0|1\n");
    EXPECT_TRUE(db.dm3->WaitingSeatRows().empty());
    EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT group_concat(DelegateID || EventType, '|') FROM DelegateLog"),
              std::to_string(a) + "Arrived|" + std::to_string(a) + "Departed|" + std::to_string(b) + "Arrived\n");
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
}

// The longest time the main thread went without serving its events while it
// served them for the time given: what the operator feels as a frozen window.
std::chrono::milliseconds LongestStall(std::chrono::milliseconds during) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + during;
  auto last = Clock::now();
  Clock::duration longest{};
  WaitProcessingEvents(
      [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        return now >= end;
      },
      nullptr, during * 10);
  return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

// Seat rows that wait are written again by themselves once the table takes
// writes, with no vote or presence change to carry them. While another user
// holds the table's lock, each try holds the window only briefly: the rows
// waited already, and a try that waited for the lock as long as the
// operator's own write froze the window for most of every interval.
TEST(DataModule1Test, WaitingSeatRowsAreWrittenByThemselvesOnceTheDiskTakesWrites) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.AddSeat(1, 1001, a, a, "Yes");
  db.StartRunTimeTables();
  const fs::path seatFile = db.dataRoot / kSeatInformationFile;
  BoxRecorder boxes;
  SetFileFaultHook([](const fs::path& target) {
    return target.filename() == kSeatInformationFile ? FileFault::DiskFull : FileFault::None;
  });
  std::vector<line_information> lines{Line("12", 12, "GATE", db.host.today)};
  db.dm1->ApplyAttendanceLines(lines);
  ASSERT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "0\n");
  {
    // The retry comes within one interval of the refusal.
    TableSession other("Other");
    TableTransaction hold(other, seatFile);
    SetFileFaultHook({});
    EXPECT_LT(LongestStall(TDM3::kWaitingRetryInterval + 1000ms), 1000ms);
    EXPECT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "0\n");
    EXPECT_EQ(db.dm3->WaitingSeatRows(), std::vector<std::int32_t>{a});
  }
  EXPECT_EQ(
      WaitProcessingEvents([&] { return test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation") == "1\n"; },
                           nullptr, TDM3::kWaitingRetryInterval * 3),
      WaitResult::Done);
  EXPECT_TRUE(db.dm3->WaitingSeatRows().empty());
}

// The seat table fails a write of one seat for a reason other than a refusal
// (a rule another program put on the table) while another delegate's row
// waits for a full disk: neither row is dropped, the error is told once
// however often the rows are tried, the tries go on by themselves, and both
// rows are written once the table takes them.
TEST(DataModule1Test, ASeatRowWriteFailingOtherwiseKeepsEveryWaitingRowAndIsToldOnce) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  const std::int32_t b = db.AddDelegate("Bob", "Ray", 1, 345);
  db.AddSeat(1, 1001, a, a, "Yes");
  db.AddSeat(2, 1002, b, b, "Yes");
  db.StartRunTimeTables();
  const fs::path seatFile = db.dataRoot / kSeatInformationFile;
  const char* presence =
      "SELECT group_concat(IsPresent, '|') FROM (SELECT IsPresent FROM SeatInformation ORDER BY SeatNumber)";
  BoxRecorder boxes;
  SetFileFaultHook([](const fs::path& target) {
    return target.filename() == kSeatInformationFile ? FileFault::DiskFull : FileFault::None;
  });
  EXPECT_NO_THROW(db.dm1->SetDelegatePresent(a, "Yes"));
  SetFileFaultHook({});
  ASSERT_EQ(db.dm3->WaitingSeatRows(), std::vector<std::int32_t>{a});
  test::Sqlite(seatFile,
               "CREATE TRIGGER NoSeatTwo BEFORE UPDATE ON SeatInformation WHEN NEW.SeatNumber = 2 "
               "BEGIN SELECT RAISE(ABORT, 'seat two is not to be changed'); END");
  EXPECT_NO_THROW(db.dm1->SetDelegatePresent(b, "Yes")) << "the delegate list has taken it";
  EXPECT_EQ(db.dm3->WaitingSeatRows(), (std::vector<std::int32_t>{a, b})) << "a row was dropped";
  EXPECT_EQ(test::Sqlite(seatFile, presence), "0|0\n");
  // Tried again by itself, still failing: told no more.
  const auto tried = [&](int times) {
    for (int i = 0; i < times; ++i)
      WaitProcessingEvents([] { return false; }, nullptr, TDM3::kWaitingRetryInterval + 200ms);
  };
  tried(1);
  EXPECT_EQ(db.dm3->WaitingSeatRows(), (std::vector<std::int32_t>{a, b}));
  ASSERT_EQ(boxes.boxes.size(), 2u) << "the disk's refusal, and the error once";
  EXPECT_NE(boxes.Texts()[1].find("seat two is not to be changed"), std::string::npos) << boxes.Texts()[1];
  EXPECT_NE(boxes.Texts()[1].find("presence of Ann Lee, Bob Ray"), std::string::npos) << boxes.Texts()[1];
  test::Sqlite(seatFile, "DROP TRIGGER NoSeatTwo");
  EXPECT_EQ(WaitProcessingEvents([&] { return test::Sqlite(seatFile, presence) == "1|1\n"; }, nullptr,
                                 TDM3::kWaitingRetryInterval * 3),
            WaitResult::Done);
  EXPECT_TRUE(db.dm3->WaitingSeatRows().empty());
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// A batch of attendance lines is noted and reported by what was taken: a
// repeat the delegate log gets no row for is noted once, not again at every
// hand-off a refused write rolled back; lines whose marks and rows were
// committed count as applied when the seat rows cannot follow at once.
TEST(DataModule1Test, AttendanceLinesAreNotedOnceAndAppliedWhateverTheSeatRowsDo) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  const std::int32_t b = db.AddDelegate("Bob", "Ray", 1, 345);
  db.AddSeat(1, 1001, a, a, "Yes");
  db.AddSeat(2, 1002, b, b, "Yes");
  db.StartRunTimeTables();
  db.host.status.SetConferenceState(1);
  BoxRecorder boxes;
  // A departure of a delegate who has not arrived, then an arrival.
  const std::vector<line_information> read{Line("12", 12, "EXIT", db.host.today),
                                           Line("345", 345, "GATE", db.host.today)};
  SetFileFaultHook([](const fs::path& target) {
    return target.filename().string().rfind("DelegateLog.DB", 0) == 0 ? FileFault::DiskFull : FileFault::None;
  });
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<line_information> lines = read;
    EXPECT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Refused);
  }
  SetFileFaultHook({});
  EXPECT_TRUE(db.host.EventTexts(kAttendanceRepeatNotLoggedEvent).empty()) << "noted for a write rolled back";
  const fs::path seatFile = db.dataRoot / kSeatInformationFile;
  test::Sqlite(seatFile,
               "CREATE TRIGGER NoSeatTwo BEFORE UPDATE ON SeatInformation WHEN NEW.SeatNumber = 2 "
               "BEGIN SELECT RAISE(ABORT, 'seat two is not to be changed'); END");
  std::vector<line_information> lines = read;
  AttendanceApplied applied = AttendanceApplied::Refused;
  EXPECT_NO_THROW(applied = db.dm1->ApplyAttendanceLines(lines)) << "taken lines reported as not applied";
  EXPECT_EQ(applied, AttendanceApplied::Taken);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(db.host.EventTexts(kAttendanceRepeatNotLoggedEvent),
            std::vector<std::string>{"Departure of Ann Lee at 09:08:07 not logged: the delegate has not arrived"});
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT DelegateID || EventType FROM DelegateLog"),
            std::to_string(b) + "Arrived\n");
  EXPECT_EQ(db.dm3->WaitingSeatRows(), (std::vector<std::int32_t>{a, b})) << "the seat rows wait";
  test::Sqlite(seatFile, "DROP TRIGGER NoSeatTwo");
}

// The delegate data module behind the attendance reader, timing each hand-off.
class TimedConsumer : public AttendanceConsumer {
 public:
  explicit TimedConsumer(TDM1& dm1) : dm1_(dm1) {}
  AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) override {
    const auto start = std::chrono::steady_clock::now();
    const AttendanceApplied applied = dm1_.ApplyAttendanceLines(lines);
    tries.push_back({applied, std::chrono::steady_clock::now() - start});
    return applied;
  }
  struct Try {
    AttendanceApplied applied;
    std::chrono::steady_clock::duration took;
  };
  std::vector<Try> tries;

 private:
  TDM1& dm1_;
};

// Lines the tables refused are handed again by the reader; while another user
// holds the delegate table's lock, each hand-off holds the window only
// briefly, and the lines are applied once the lock is let go.
TEST(DataModule1Test, AttendanceLinesHandedAgainHoldTheWindowBrieflyWhileATableIsLocked) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.AddSeat(1, 1001, a, a);
  db.StartRunTimeTables();
  db.host.status.SetConferenceState(1);
  const fs::path attendance = test::MakeTempFolder("attendance");
  test::WriteFileText(attendance / "registrations.txt",
                      db.host.today.toString("MM-dd-yyyy").toStdString() + " 09:08:07,12,03:GATE (03)\r\n");
  BoxRecorder boxes;
  // The first hand-off is refused at once (a full disk); the lock is taken
  // before the second.
  SetFileFaultHook([](const fs::path& target) {
    return target.filename().string().rfind("Delegate.DB", 0) == 0 ? FileFault::DiskFull : FileFault::None;
  });
  TimedConsumer consumer(*db.dm1);
  autoattendance_rita30 reader(attendance.string(), "registrations.txt", consumer,
                               [](std::int32_t, bool, const std::string&) {});
  reader.Start();
  const auto until = [](const std::function<bool()>& done) {
    return WaitProcessingEvents(done, nullptr, 20s) == WaitResult::Done;
  };
  ASSERT_TRUE(until([&] { return !consumer.tries.empty(); }));
  auto other = std::make_unique<TableSession>("Other");
  auto hold = std::make_unique<TableTransaction>(*other, db.folder / "Delegate.DB");
  SetFileFaultHook({});
  ASSERT_TRUE(until([&] { return consumer.tries.size() >= 2; }));
  EXPECT_EQ(consumer.tries[1].applied, AttendanceApplied::Refused);
  EXPECT_LT(consumer.tries[1].took, 1000ms);
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
  hold.reset();
  EXPECT_TRUE(until([&] { return db.Db("Delegate.DB", "SELECT Present FROM Delegate") == "Yes\n"; }));
  reader.Stop();
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT EventType || ' ' || EventTime FROM DelegateLog"), "Arrived 09:08:07\n");
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The data root made the database's own, with the program folder's
// templates, as the program has them: the reader's read points are kept there.
void GiveOwnDataRoot(DelegateDatabase& db) {
  db.folders.DataRoot = test::MakeTempFolder("root");
  db.folders.ProgramFolder = test::MakeProgramFolder();
  db.dm1->CloseTables();
  ASSERT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
}

// A terminal's line of today, at the time given.
std::string TerminalLine(const DelegateDatabase& db, const char* time, const char* terminal) {
  return db.host.today.toString("MM-dd-yyyy").toStdString() + " " + time + ",12,01:" + terminal + " (01)";
}

const char* kLogRows = "SELECT group_concat(EventType || ' ' || EventTime, '|') FROM DelegateLog";

// Ann, present since the conference's start at eight.
std::int32_t AnnArrivedAtEight(DelegateDatabase& db) {
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.host.status.SetConferenceState(1);
  db.dm1->SetDelegatePresent(a, "Yes");
  db.dm1->LogDelegateArrived(a, 0, "08:00:00");
  return a;
}

// The reader stopped (the settings restart it) while the taken file still
// waits for the end of its last line: the next reader hands over only that
// line, not the departure and the return applied before.
TEST(DataModule1Test, AttendanceLinesAreAppliedOnceAcrossAReaderStop) {
  DelegateDatabase db;
  GiveOwnDataRoot(db);
  AnnArrivedAtEight(db);
  const fs::path attendance = test::MakeTempFolder("attendance");
  const fs::path taken = attendance / "registrations.txt.reading";
  const std::string last = TerminalLine(db, "09:10:00", "EXIT") + "\r\n";
  test::WriteFileText(attendance / "registrations.txt", TerminalLine(db, "09:00:00", "EXIT") + "\r\n" +
                                                            TerminalLine(db, "09:05:00", "GATE") + "\r\n" +
                                                            last.substr(0, 20));
  ManualClock clock;
  const auto quiet = [](std::int32_t, bool, const std::string&) {};
  const auto until = [&](const std::function<bool()>& done) {
    return WaitProcessingEvents(
               [&] {
                 clock.Advance(autoattendance_rita30::kPollInterval);
                 return done();
               },
               nullptr, 20s) == WaitResult::Done;
  };
  auto reader =
      std::make_unique<autoattendance_rita30>(attendance.string(), "registrations.txt", *db.dm1, quiet, clock);
  reader->Start();
  ASSERT_TRUE(until([&] { return db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog") == "3\n"; }));
  reader.reset();
  ASSERT_TRUE(fs::exists(taken)) << "its last line has not ended";
  EXPECT_TRUE(fs::exists(db.folders.DataRoot / tables::kAttendanceReadFile)) << "made in a data root without it";
  reader = std::make_unique<autoattendance_rita30>(attendance.string(), "registrations.txt", *db.dm1, quiet, clock);
  reader->Start();
  {
    std::ofstream out(taken, std::ios::binary | std::ios::app);  // its writer ends the line
    out << last.substr(20);
  }
  EXPECT_TRUE(until([&] { return !fs::exists(taken); }));
  reader.reset();
  EXPECT_EQ(db.Db("DelegateLog.DB", kLogRows),
            "Arrived 08:00:00|Departed 09:00:00|Arrived 09:05:00|Departed 09:10:00\n");
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
}

// A process killed (SIGKILL, a child) around the commit of the lines and
// before the taken file's removal: the next start applies every line once,
// whatever the moment.
TEST(DataModule1Test, AttendanceLinesAreAppliedOnceAcrossAKill) {
  const char* points[] = {"delegate-log.row-posted#2", "table.before-commit", "table.after-commit",
                          "attendance.before-removal"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    auto db = std::make_unique<DelegateDatabase>();
    GiveOwnDataRoot(*db);
    AnnArrivedAtEight(*db);
    const fs::path attendance = test::MakeTempFolder("attendance");
    test::WriteFileText(attendance / "registrations.txt", TerminalLine(*db, "09:00:00", "EXIT") + "\r\n" +
                                                              TerminalLine(*db, "09:05:00", "GATE") + "\r\n");
    ManualClock clock;
    const auto quiet = [](std::int32_t, bool, const std::string&) {};
    const auto run = [&](TDM1& dm1) {
      autoattendance_rita30 reader(attendance.string(), "registrations.txt", dm1, quiet, clock);
      reader.Start();
      return WaitProcessingEvents(
                 [&] {
                   clock.Advance(autoattendance_rita30::kPollInterval);
                   return !fs::exists(attendance / "registrations.txt") &&
                          !fs::exists(attendance / "registrations.txt.reading");
                 },
                 nullptr, 20s) == WaitResult::Done;
    };
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_KILL_POINT", point, 1);
          ReadKillPointsFromEnvironment();
          run(*db->dm1);
          ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "kill point ");
    EXPECT_EQ(db->Db("Delegate.DB", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(db->Db("DelegateLog.DB", "PRAGMA integrity_check"), "ok\n");
    // Started again: a new session reads the files the kill left.
    const DatabaseFolders folders = db->folders;
    const fs::path folder = db->folder;
    db->dm1.reset();
    TableSession again;
    test::TestHost host;
    host.status.SetConferenceState(1);
    TDM1 next(again, host, nullptr, folders);
    ASSERT_TRUE(run(next));
    EXPECT_EQ(test::Sqlite(folder / "DelegateLog.DB", kLogRows),
              "Arrived 08:00:00|Departed 09:00:00|Arrived 09:05:00\n");
    EXPECT_EQ(test::Sqlite(folder / "Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
  }
}

// A writer adds to a terminal file.
void AppendText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
}

// The file's identity as the reader records it.
std::string FileIdentity(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

// Whether the reader's record holds that the file was applied to its end.
bool RecordedThroughItsEnd(TDM1& dm1, const fs::path& file) {
  const std::string identity = FileIdentity(file);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (identity.empty() || error) return false;
  for (const AttendanceReadPoint& point : dm1.RecordedReadPoints())
    if (point.file == identity) return point.offset == size;
  return false;
}

// Two terminal files an earlier run left: one set aside for Ann's return at
// 09:05, cut inside its line (its 09:00 departure applied), and the taken
// file after it, whose 09:20 arrival and 09:30 departure were applied and
// whose 09:50 arrival is cut. Across starts, kills and the moments the two
// lines get their ends, every line counts once: the return read late is
// overtaken by the lines applied before it, also when it is read after a start.
// One process a kill point (the start is killed there, or not at all).
class AttendanceAcrossStartsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AttendanceAcrossStartsTest, LinesOfASetAsideAndALeftTakenFileAreAppliedOnceWhateverTheEnds) {
  const char* point = GetParam();
  enum Ending { Before, During, After };  // the line's end comes before the next start, while it runs, or after it
  struct Case {
    const char* name;
    Ending aside, taken;  // the ends of the set-aside file's line and of the taken file's
    bool takenFirst;      // both ended while the start runs: the taken file's first
  };
  const Case cases[] = {
      {"both ended before", Before, Before, false},
      {"the set-aside line before, the taken one during", Before, During, false},
      {"the set-aside line before, the taken one after", Before, After, false},
      {"the taken line before, the set-aside one during", During, Before, false},
      {"both during, the taken line first", During, During, true},
      {"the taken line during, the set-aside one after", After, During, false},
  };
  int kills = 0;
  const auto quiet = [](std::int32_t, bool, const std::string&) {};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (*point ? std::string(", killed at ") + point : ", not killed"));
    auto db = std::make_unique<DelegateDatabase>();
    GiveOwnDataRoot(*db);
    AnnArrivedAtEight(*db);
    const fs::path attendance = test::MakeTempFolder("attendance");
    const fs::path file = attendance / "registrations.txt", taken = attendance / "registrations.txt.reading";
    const std::string asideLine = TerminalLine(*db, "09:05:00", "GATE") + "\r\n";
    const std::string takenLine = TerminalLine(*db, "09:50:00", "GATE") + "\r\n";
    const std::size_t cut = asideLine.find(":GATE") + 3;
    ManualClock clock;
    // The clock goes on at most half a minute in one wait: a reader kept
    // from its passes on a busy machine never sees a line's minute run out.
    const auto until = [&](const std::function<bool()>& done, std::chrono::milliseconds step) {
      std::chrono::milliseconds advanced{0};
      return WaitProcessingEvents(
                 [&] {
                   if (advanced < 30s) {
                     clock.Advance(step);
                     advanced += step;
                   }
                   return done();
                 },
                 nullptr, 20s) == WaitResult::Done;
    };
    const auto logged = [&](int rows) {
      return db->Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog") == std::to_string(rows) + "\n";
    };
    fs::path aside;
    {
      autoattendance_rita30 reader(attendance.string(), "registrations.txt", *db->dm1, quiet, clock);
      reader.Start();
      test::WriteFileText(file, TerminalLine(*db, "09:00:00", "EXIT") + "\r\n" + asideLine.substr(0, cut));
      ASSERT_TRUE(until([&] { return logged(2); }, 0ms));
      ASSERT_TRUE(until([&] { return !fs::exists(taken); }, autoattendance_rita30::kPollInterval));
      test::WriteFileText(file, TerminalLine(*db, "09:20:00", "GATE") + "\r\n" + TerminalLine(*db, "09:30:00", "EXIT") +
                                    "\r\n" + takenLine.substr(0, cut));
      ASSERT_TRUE(until([&] { return logged(4) && fs::exists(taken); }, 0ms));
    }
    for (const auto& entry : fs::directory_iterator(attendance))
      if (entry.path().filename().string().rfind("registrations.txt.unended.", 0) == 0) aside = entry.path();
    ASSERT_FALSE(aside.empty()) << "no file set aside";
    ASSERT_TRUE(fs::exists(taken)) << "no taken file left";
    // The taken file, where it is: set aside in its turn once quiet with its line unended.
    const std::string takenInode = FileIdentity(taken).substr(FileIdentity(taken).find(':') + 1);
    const auto takenNow = [&] {
      const fs::path setAside = attendance / ("registrations.txt.unended." + takenInode);
      return fs::exists(setAside) ? setAside : taken;
    };
    const auto end = [&](Ending ending) {
      if (ending == c.aside && fs::exists(aside)) AppendText(aside, asideLine.substr(cut));
      if (ending == c.taken && fs::exists(takenNow())) AppendText(takenNow(), takenLine.substr(cut));
    };
    end(Before);
    const DatabaseFolders folders = db->folders;
    const fs::path folder = db->folder;
    db->dm1.reset();
    // The start: its reader hands what is ended, then the lines ended while it runs, in the case's order.
    bool killed = false;
    const auto start = [&] {
      ::setenv("VANDREL_KILL_POINT", point, 1);
      ReadKillPointsFromEnvironment();
      TableSession session;
      test::TestHost host;
      host.status.SetConferenceState(1);
      TDM1 dm1(session, host, nullptr, folders);
      autoattendance_rita30 reader(attendance.string(), "registrations.txt", dm1, quiet, clock);
      reader.Start();
      const auto handed = [&](const fs::path& held) {
        return until([&] { return RecordedThroughItsEnd(dm1, held); }, 0ms);
      };
      if (!until([&] { return reader.Passes() >= 1; }, 0ms)) ::_exit(2);
      std::vector<bool> during;  // the set-aside file's line (true) or the taken one's, in their order
      if (c.aside == During) during.push_back(true);
      if (c.taken == During) during.insert(c.takenFirst ? during.begin() : during.end(), false);
      for (bool isAside : during) {
        const fs::path held = isAside ? aside : takenNow();
        AppendText(held, isAside ? asideLine.substr(cut) : takenLine.substr(cut));
        if (!handed(held)) ::_exit(3);
      }
      // Every file whose line has ended is applied and removed.
      if (!until(
              [&] { return (c.aside == After || !fs::exists(aside)) && (c.taken == After || !fs::exists(takenNow())); },
              autoattendance_rita30::kPollInterval))
        ::_exit(4);
      ::_exit(0);
    };
    const auto killedOrDone = [&](int status) {
      killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      return killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    EXPECT_EXIT(start(), killedOrDone, "");
    if (killed) ++kills;
    EXPECT_EQ(test::Sqlite(folder / "Delegate.DB", "PRAGMA integrity_check"), "ok\n");
    // Started again, the lines not yet ended get their ends.
    end(During);
    end(After);
    TableSession again;
    test::TestHost host;
    host.status.SetConferenceState(1);
    TDM1 next(again, host, nullptr, folders);
    {
      autoattendance_rita30 reader(attendance.string(), "registrations.txt", next, quiet, clock);
      reader.Start();
      EXPECT_TRUE(until([&] { return fs::is_empty(attendance); }, autoattendance_rita30::kPollInterval));
    }
    EXPECT_EQ(test::Sqlite(folder / "DelegateLog.DB", kLogRows),
              "Arrived 08:00:00|Departed 09:00:00|Arrived 09:20:00|Departed 09:30:00|Arrived 09:50:00\n");
    EXPECT_EQ(test::Sqlite(folder / "Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
  }
  if (*point) {
    EXPECT_GT(kills, 0) << point << " never reached";
  }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, AttendanceAcrossStartsTest,
                         ::testing::Values("", "table.before-commit", "table.after-commit", "delegate-log.row-posted",
                                           "attendance.before-removal"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = *info.param ? "" : "NotKilled";
                           bool upper = true;
                           for (const char* c = info.param; *c; ++c) {
                             if (*c == '.' || *c == '-') {
                               upper = true;
                             } else {
                               name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
                               upper = false;
                             }
                           }
                           return name;
                         });

// A line of the access terminals, parsed as the reader hands it.
line_information ParsedLine(const std::string& text, bool late = false) {
  line_information line;
  EXPECT_TRUE(autoattendance_rita30::ParseLine(text, line)) << text;
  line.late = late;
  return line;
}

// A conference started at ten: a line read after the start but dated before
// it changes the presence as it says and is logged as of the start, never
// before the start's own rows; a line of another day changes the presence
// only.
TEST(DataModule1Test, AnAttendanceLineDatedBeforeTheConferencesStartCountsAsOfTheStart) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.AddDelegate("Bob", "Ray", 1, 345);
  db.host.status.SetConferenceState(1);
  db.host.conferenceStart = QDateTime(db.host.today, QTime(10, 0));
  db.dm1->SetDelegatePresent(a, "Yes");
  db.dm1->LogDelegateArrived(a, 0, "10:00:00");
  const std::string today = db.host.today.toString("MM-dd-yyyy").toStdString();
  const std::string yesterday = db.host.today.addDays(-1).toString("MM-dd-yyyy").toStdString();
  struct Step {
    std::string line;
    bool late;
    const char* presence;  // Ann's and Bob's afterwards
    const char* log;       // every row so far
  };
  const Step steps[] = {
      {today + " 09:58:00,12,01:EXIT (01)", true, "No,No", "Arrived 10:00:00|Departed 10:00:00"},
      {today + " 09:59:00,345,01:GATE (01)", false, "No,Yes", "Arrived 10:00:00|Departed 10:00:00|Arrived 10:00:00"},
      {today + " 10:05:00,345,01:EXIT (01)", false, "No,No",
       "Arrived 10:00:00|Departed 10:00:00|Arrived 10:00:00|Departed 10:05:00"},
      {yesterday + " 11:00:00,12,01:GATE (01)", false, "Yes,No",
       "Arrived 10:00:00|Departed 10:00:00|Arrived 10:00:00|Departed 10:05:00"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    std::vector<line_information> lines{ParsedLine(step.line, step.late)};
    ASSERT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Taken);
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"),
              std::string(step.presence) + "\n");
    EXPECT_EQ(db.Db("DelegateLog.DB", kLogRows), std::string(step.log) + "\n");
  }
}

// A data root whose read points' table is of the layout before the badges'
// latest lines were kept opens with its points and gains the fields; the
// latest line committed with a batch then judges a line read late after a
// start as it would have in the same run.
TEST(DataModule1Test, TheLatestLineOfEachBadgeIsKeptAcrossAStartAlsoInAnOlderDataRoot) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.host.status.SetConferenceState(1);
  db.folders.DataRoot = test::MakeTempFolder("root");
  db.folders.ProgramFolder = test::MakeProgramFolder();
  const fs::path record = db.folders.DataRoot / tables::kAttendanceReadFile;
  test::Sqlite(record,
               "CREATE TABLE AttendanceRead (FileIdentity VARCHAR(64), ReadThrough REAL, Digest VARCHAR(16)); "
               "INSERT INTO AttendanceRead VALUES ('1:2', 40, 'abc')");
  db.dm1->CloseTables();
  ASSERT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
  EXPECT_EQ(db.dm1->RecordedReadPoints(), (std::vector<AttendanceReadPoint>{{"1:2", 40, 0xabc}}));
  EXPECT_EQ(test::Sqlite(record, "SELECT group_concat(name, ',') FROM pragma_table_info('AttendanceRead')"),
            "FileIdentity,ReadThrough,Digest,IDNumber,LatestLine\n");
  const std::string today = db.host.today.toString("MM-dd-yyyy").toStdString();
  db.dm1->SetDelegatePresent(a, "Yes");
  db.dm1->LogDelegateArrived(a, 0, "08:00:00");
  std::vector<line_information> lines{ParsedLine(today + " 09:30:00,12,01:EXIT (01)")};
  db.dm1->RecordWithNextLines({{"1:2", 80, 0xdef}});
  ASSERT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Taken);
  EXPECT_EQ(test::Sqlite(record,
                         "SELECT group_concat(coalesce(FileIdentity, IDNumber || ' ' || LatestLine), '|') "
                         "FROM AttendanceRead"),
            "1:2|12 2026-05-04T09:30:00\n");

  // A start: a new session and data module over the same files.
  const DatabaseFolders folders = db.folders;
  db.dm1.reset();
  TableSession again;
  test::TestHost host;
  host.status.SetConferenceState(1);
  TDM1 next(again, host, nullptr, folders);
  for (const char* time : {"09:05:00", "09:40:00"}) {
    std::vector<line_information> late{ParsedLine(today + " " + time + ",12,01:GATE (01)", true)};
    ASSERT_EQ(next.ApplyAttendanceLines(late), AttendanceApplied::Taken);
  }
  EXPECT_EQ(db.Db("DelegateLog.DB", kLogRows), "Arrived 08:00:00|Departed 09:30:00|Arrived 09:40:00\n");
  EXPECT_EQ(host.EventTexts(kAttendanceSupersededEvent),
            std::vector<std::string>{"Arrival of Ann Lee at 09:05:00 read late and not applied: a later line of the "
                                     "delegate was applied before it"});
}

// A hand-off with no lines but a read point (bytes passed over) that the
// tables refuse waits as lines do: handed again until its point is
// committed, holding no vote meanwhile, so a kill does not read those bytes
// again.
TEST(DataModule1Test, AReadPointAloneThatTheTablesRefuseWaitsAsLinesDo) {
  DelegateDatabase db;
  GiveOwnDataRoot(db);
  db.AddDelegate("Ann", "Lee", 1, 12);
  db.host.status.SetConferenceState(1);
  std::vector<line_information> none;
  db.dm1->RecordWithNextLines({{"1:2", 40, 7}});
  const auto diskFull = [] {
    SetFileFaultHook([](const fs::path& target) {
      return target.filename().string().rfind(tables::kAttendanceReadFile, 0) == 0 ? FileFault::DiskFull
                                                                                   : FileFault::None;
    });
  };
  diskFull();
  EXPECT_EQ(db.dm1->ApplyAttendanceLines(none), AttendanceApplied::Refused);
  SetFileFaultHook({});
  EXPECT_TRUE(db.dm1->RecordedReadPoints().empty());
  diskFull();

  // The reader: a file of a line that reads as no registration, handed while the disk refuses.
  const fs::path attendance = test::MakeTempFolder("attendance");
  test::WriteFileText(attendance / "registrations.txt", "no registration\r\n");
  ManualClock clock;
  autoattendance_rita30 reader(
      attendance.string(), "registrations.txt", *db.dm1, [](std::int32_t, bool, const std::string&) {}, clock);
  reader.Start();
  const auto until = [](const std::function<bool()>& done) {
    return WaitProcessingEvents(done, nullptr, 20s) == WaitResult::Done;
  };
  ASSERT_TRUE(until([&] { return reader.HandOffs() >= 2; })) << "not handed again";
  EXPECT_FALSE(reader.LinesWait()) << "a point alone holds a vote";
  SetFileFaultHook({});
  const fs::path taken = attendance / "registrations.txt.reading";
  EXPECT_TRUE(until([&] { return RecordedThroughItsEnd(*db.dm1, taken); })) << "the point was never recorded";
  reader.Stop();
}

// A terminal whose writer keeps the file open stops inside Ann's arrival for
// longer than the quiet bound; her arrival and departure at another
// terminal are applied meanwhile. Ended, the late arrival changes nothing
// and is noted; never ended, it is dropped and the operator told in a box
// naming the line.
TEST(DataModule1Test, AnAttendanceLineEndedLateIsAppliedOnlyIfNotOvertakenAndOneNeverEndedIsTold) {
  for (bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended late" : "never ended");
    DelegateDatabase db;
    db.AddDelegate("Ann", "Lee", 1, 12);
    db.host.status.SetConferenceState(1);
    const fs::path attendance = test::MakeTempFolder("attendance");
    const fs::path file = attendance / "registrations.txt";
    ManualClock clock;
    const auto until = [&](const std::function<bool()>& done, std::chrono::milliseconds step) {
      return WaitProcessingEvents(
                 [&] {
                   clock.Advance(step);
                   return done();
                 },
                 nullptr, 30s) == WaitResult::Done;
    };
    BoxRecorder boxes;
    autoattendance_rita30 reader(
        attendance.string(), "registrations.txt", *db.dm1, [](std::int32_t, bool, const std::string&) {}, clock);
    reader.Start();
    const std::string slow = TerminalLine(db, "09:00:00", "GATE") + "\r\n";
    const std::size_t cut = slow.find(":GATE") + 3;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, slow.data(), cut), static_cast<ssize_t>(cut));
    // Past the quiet bound: the terminals' next file is read meanwhile.
    ASSERT_TRUE(until([&] { return !fs::exists(file) && !fs::exists(attendance / "registrations.txt.reading"); },
                      autoattendance_rita30::kPollInterval));
    test::WriteFileText(file,
                        TerminalLine(db, "09:05:00", "GATE") + "\r\n" + TerminalLine(db, "09:10:00", "EXIT") + "\r\n");
    ASSERT_TRUE(until([&] { return db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog") == "2\n"; }, 0ms));
    if (ended) {
      ASSERT_EQ(::write(fd, slow.data() + cut, slow.size() - cut), static_cast<ssize_t>(slow.size() - cut));
      EXPECT_TRUE(until([&] { return !db.host.EventTexts(kAttendanceSupersededEvent).empty(); }, 0ms));
    }
    ::close(fd);
    EXPECT_TRUE(until([&] { return fs::is_empty(attendance); }, autoattendance_rita30::kPollInterval));
    reader.Stop();
    EXPECT_EQ(db.Db("DelegateLog.DB", kLogRows), "Arrived 09:05:00|Departed 09:10:00\n");
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
    if (ended) {
      EXPECT_EQ(db.host.EventTexts(kAttendanceSupersededEvent),
                std::vector<std::string>{"Arrival of Ann Lee at 09:00:00 read late and not applied: a later line of "
                                         "the delegate was applied before it"});
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.Texts()[0].find(slow.substr(0, cut)), std::string::npos) << boxes.Texts()[0];
    }
  }
}

// A box about an attendance line stands until the operator answers it; the
// reader goes on under it: it hands the lines that wait and takes the
// terminals' next file, so a departure or an arrival read while the box
// stands is applied at once, in time for a vote that ends meanwhile. Both
// boxes: a line whose end never came, dropped; lines that wait for the tables.
TEST(DataModule1Test, TheReaderGoesOnWhileABoxAboutAnAttendanceLineStands) {
  for (const bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "a line dropped" : "lines waiting for the tables");
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
    db.AddDelegate("Bob", "Ray", 1, 345);
    db.host.status.SetConferenceState(1);
    const fs::path attendance = test::MakeTempFolder("attendance");
    const fs::path file = attendance / "registrations.txt";
    const std::string date = db.host.today.toString("MM-dd-yyyy").toStdString();
    const char* presence = "SELECT group_concat(Present, ',') FROM Delegate";
    ManualClock clock;
    const auto until = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
      return WaitProcessingEvents(
                 [&] {
                   clock.Advance(1s);
                   return done();
                 },
                 nullptr, bound) == WaitResult::Done;
    };
    std::vector<std::string> boxes;
    bool appliedUnderTheBox = false;
    dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& question) {
      boxes.push_back(question.text.toStdString());
      if (boxes.size() > 1) return question.DefaultResult();
      // The operator reads the box; meanwhile the tables take writes again
      // and Bob arrives.
      SetFileFaultHook({});
      test::WriteFileText(file, date + " 09:20:00,345,01:GATE (01)\r\n");
      appliedUnderTheBox = until([&] { return db.Db("Delegate.DB", presence) == "No,Yes\n"; }, 10s);
      return question.DefaultResult();
    });
    int fd = -1;
    if (dropped) {
      const std::string line = TerminalLine(db, "09:00:00", "GATE");
      const std::size_t cut = line.find(":GATE") + 3;
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, line.data(), cut), static_cast<ssize_t>(cut));
    } else {
      db.dm1->SetDelegatePresent(a, "Yes");
      db.dm1->LogDelegateArrived(a, 1, "08:00:00");
      SetFileFaultHook([](const fs::path& target) {
        return target.filename().string().rfind("DelegateLog.DB", 0) == 0 ? FileFault::DiskFull : FileFault::None;
      });
      test::WriteFileText(file, TerminalLine(db, "09:08:07", "EXIT") + "\r\n");
    }
    autoattendance_rita30 reader(
        attendance.string(), "registrations.txt", *db.dm1, [](std::int32_t, bool, const std::string&) {}, clock);
    reader.Start();
    EXPECT_TRUE(until([&] { return !boxes.empty(); }, 30s));
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(appliedUnderTheBox) << "the reader stood still while the box stood: " << db.Db("Delegate.DB", presence);
    EXPECT_TRUE(until([&] { return db.Db("Delegate.DB", presence) == "No,Yes\n"; }, 10s));
    reader.Stop();
    SetFileFaultHook({});
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(dropped ? "its writer never ended it" : "applied as soon as the tables take writes"),
              std::string::npos)
        << boxes[0];
  }
}

// A departure read while the tables refuse it (a full disk, another user's
// lock) holds a vote's end: the host is told whose change waits, by where it
// waits, until it is written. Asked, the reader hands it again at once, not
// at the end of its growing retry interval; a vote's reset hands it first.
TEST(DataModule1Test, APresenceChangeThatWaitsIsToldUntilWrittenAndHandedAgainAtOnce) {
  using Source = DataModuleHost::PresenceWaitSource;
  struct Case {
    const char* name;
    const char* refusing;  // the file the disk refuses at first
    bool thenLocked;       // after the first refusal another user's lock holds it instead
    Source waits;
    bool byReset;          // handed by a vote's reset, not by the engine's request
    bool stopped = false;  // the reader stops while the line waits: it stays in the file, and holds no vote
  };
  const Case cases[] = {
      {"delegate table full", "Delegate.DB", false, Source::AttendanceLines, false},
      {"delegate log full, then locked", "DelegateLog.DB", true, Source::AttendanceLines, false},
      {"delegate table full, then a reset", "Delegate.DB", false, Source::AttendanceLines, true},
      {"seat table full", kSeatInformationFile, false, Source::SeatRows, true},
      {"delegate table full, the reader stopped", "Delegate.DB", false, Source::AttendanceLines, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelegateDatabase db;
    const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
    db.AddSeat(1, 1001, a, a, "Yes");
    db.StartRunTimeTables();
    db.host.status.SetConferenceState(1);
    db.dm1->SetDelegatePresent(a, "Yes");
    db.dm1->LogDelegateArrived(a, 1, "08:00:00");
    const fs::path seatFile = db.dataRoot / kSeatInformationFile;
    ASSERT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "1\n");
    const fs::path attendance = test::MakeTempFolder("attendance");
    test::WriteFileText(attendance / "registrations.txt",
                        db.host.today.toString("MM-dd-yyyy").toStdString() + " 09:08:07,12,01:EXIT (01)\r\n");
    BoxRecorder boxes;
    const std::string refusing = c.refusing;
    SetFileFaultHook([refusing](const fs::path& target) {
      return target.filename().string().rfind(refusing, 0) == 0 ? FileFault::DiskFull : FileFault::None;
    });
    // The program's reader, as the main window makes it.
    auto reader = std::make_unique<autoattendance_rita30>(attendance.string(), "registrations.txt", *db.dm1,
                                                          [](std::int32_t, bool, const std::string&) {});
    reader->Start();
    SetProgramAttendanceReader(reader.get());
    const auto until = [](const std::function<bool()>& done, std::chrono::milliseconds bound = 20s) {
      return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
    };
    const QString told = c.waits == Source::AttendanceLines ? "Ann Lee (departed 09:08:07)" : "Ann Lee";
    ASSERT_TRUE(until([&] { return db.host.presenceWaiting[c.waits] == told; })) << "not told whose change waits";
    std::unique_ptr<TableSession> other;
    std::unique_ptr<TableTransaction> hold;
    if (c.waits == Source::AttendanceLines) {
      // The reader's second try comes a second after the first; its next
      // would come two seconds after that.
      const std::uint64_t first = reader->HandOffs();
      if (c.thenLocked) {
        other = std::make_unique<TableSession>("Other");
        hold = std::make_unique<TableTransaction>(*other, db.folder / refusing);
        SetFileFaultHook({});
      }
      ASSERT_TRUE(until([&] { return reader->HandOffs() > first; }));
      EXPECT_TRUE(reader->LinesWait());
      EXPECT_EQ(db.host.presenceWaiting[c.waits], told) << "told as written while it waits";
    }
    if (c.stopped) {
      reader.reset();
      EXPECT_EQ(db.host.presenceWaiting[c.waits], "");
      EXPECT_TRUE(fs::exists(attendance / "registrations.txt.reading"));
      SetFileFaultHook({});
      continue;
    }
    hold.reset();
    SetFileFaultHook({});
    const auto start = std::chrono::steady_clock::now();
    if (c.byReset) {
      db.dm3->ResetVoteResults();
    } else {
      EXPECT_TRUE(HandWaitingAttendanceLines(2s));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms) << "not handed at once";
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
    EXPECT_EQ(test::Sqlite(seatFile, "SELECT IsPresent FROM SeatInformation"), "0\n");
    EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT group_concat(EventType || ' ' || EventTime, '|') FROM DelegateLog"),
              "Arrived 08:00:00|Departed 09:08:07\n");
    EXPECT_EQ(db.host.presenceWaiting[Source::AttendanceLines], "");
    EXPECT_EQ(db.host.presenceWaiting[Source::SeatRows], "");
    reader.reset();
    EXPECT_EQ(ProgramAttendanceReader(), nullptr);
  }
}

// Lines that wait for the tables are handed again under another program's
// lock that keeps even readers out (an exclusive transaction on the delegate
// table): a vote held for them asks for them at every pass, so each hand-off
// the lock refuses holds the window a moment, not the table's whole wait.
TEST(DataModule1Test, WaitingLinesHandedAgainUnderAnExclusiveLockHoldTheWindowOnlyAMoment) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("Ann", "Lee", 1, 12);
  db.AddSeat(1, 1001, a, a, "Yes");
  db.StartRunTimeTables();
  db.host.status.SetConferenceState(1);
  db.dm1->SetDelegatePresent(a, "Yes");
  db.dm1->LogDelegateArrived(a, 1, "08:00:00");
  const fs::path attendance = test::MakeTempFolder("attendance");
  test::WriteFileText(attendance / "registrations.txt",
                      db.host.today.toString("MM-dd-yyyy").toStdString() + " 09:08:07,12,01:EXIT (01)\r\n");
  BoxRecorder boxes;
  SetFileFaultHook([](const fs::path& target) {
    return target.filename().string().rfind("Delegate.DB", 0) == 0 ? FileFault::DiskFull : FileFault::None;
  });
  auto reader = std::make_unique<autoattendance_rita30>(attendance.string(), "registrations.txt", *db.dm1,
                                                        [](std::int32_t, bool, const std::string&) {});
  reader->Start();
  SetProgramAttendanceReader(reader.get());
  using Source = DataModuleHost::PresenceWaitSource;
  ASSERT_EQ(
      WaitProcessingEvents([&] { return !db.host.presenceWaiting[Source::AttendanceLines].isEmpty(); }, nullptr, 20s),
      WaitResult::Done);

  std::atomic<bool> locked{false}, release{false};
  const fs::path delegates = db.folder / "Delegate.DB";
  std::thread other([&] {
    sqlite3* lock = nullptr;
    sqlite3_open(delegates.c_str(), &lock);
    sqlite3_exec(lock, "BEGIN EXCLUSIVE; UPDATE Delegate SET Present = Present", nullptr, nullptr, nullptr);
    locked = true;
    while (!release) std::this_thread::sleep_for(5ms);
    sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
  });
  while (!locked) std::this_thread::sleep_for(1ms);
  SetFileFaultHook({});
  // The longest time between two turns of a 20 ms timer over three hand-offs.
  using Steady = std::chrono::steady_clock;
  Steady::time_point last = Steady::now();
  Steady::duration longest{};
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    longest = std::max(longest, Steady::now() - last);
    last = Steady::now();
  });
  beat.start(20);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(HandWaitingAttendanceLines(1500ms));
  beat.stop();
  release = true;
  other.join();
  EXPECT_LT(longest, 1000ms) << "the window served no event for "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  EXPECT_TRUE(HandWaitingAttendanceLines(2s));
  EXPECT_EQ(db.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
  reader.reset();
}

// ---------------------------------------------------------------------------
// Whole-seat-list operations

TEST(DataModule1Test, FindSeatNumbersMatchesOnlyRealIdentities) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("A", "A");
  const std::int32_t b = db.AddDelegate("B", "B");
  db.AddSeat(1);  // no delegates: its identities read as 0
  db.AddSeat(2, 1002, a, b);
  struct Case {
    std::int32_t ordinary, delegate, ordinarySeat, delegateSeat;
    bool found;
  };
  for (Case c : {Case{0, 0, 0, 0, false}, Case{-1, -1, 0, 0, false}, Case{a, b, 2, 2, true}, Case{b, a, 0, 0, false},
                 Case{a, 0, 2, 0, true}, Case{-1, b, 0, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.ordinary) + "," + std::to_string(c.delegate));
    SeatNumbersFound found = db.dm1->FindSeatNumbers(c.ordinary, c.delegate);
    EXPECT_EQ(found.ordinarySeat, c.ordinarySeat);
    EXPECT_EQ(found.delegateSeat, c.delegateSeat);
    EXPECT_EQ(found.found, c.found);
  }
}

TEST(DataModule1Test, VotingForAllSeatsFollowsWeightAndTheAttendanceOnlyLimit) {
  for (int limit : {100, 0}) {
    SCOPED_TRACE(limit);
    DelegateDatabase db;
    const std::int32_t w1 = db.AddDelegate("W", "1", 1.0);
    const std::int32_t zero = db.AddDelegate("Z", "0", 0.0);
    const std::int32_t w2 = db.AddDelegate("W", "2", 2.5);
    db.AddSeat(1, 1001, w1, w1);
    db.AddSeat(2, 1002, zero, zero);
    db.AddSeat(3, 1003);
    db.AddSeat(100, 1100, w2, w2);
    db.host.noVoteFrom = limit;
    db.dm1->SetVotingForAllSeats("Yes", "No");
    EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber, Voting FROM Seating ORDER BY SeatNumber"),
              std::string("1|Yes\n2|No\n3|No\n100|") + (limit ? "No\n" : "Yes\n"));
  }
}

TEST(DataModule1Test, SeatingOrdinaryDelegatesRunsWithoutTheChecks) {
  DelegateDatabase db;
  const std::int32_t a = db.AddDelegate("A", "A");
  const std::int32_t b = db.AddDelegate("B", "B");
  db.AddSeat(1, 1001, {}, b);
  db.AddSeat(2, 1002, a, {});
  // A seat the checks would refuse: the bulk operation must not stop on it.
  db.dm1->SeatValidationEnabled = false;
  Table& t = db.dm1->SeatingTable;
  t.Edit();
  t.SetFieldValue("CameraPreset", 0);
  t.Post();
  db.dm1->SeatValidationEnabled = true;
  BoxRecorder boxes;
  db.dm1->SeatOrdinaryDelegates();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(db.dm1->SeatValidationEnabled);
  EXPECT_EQ(db.Db("Seating.DB", "SELECT SeatNumber, quote(DelegateID) FROM Seating ORDER BY SeatNumber"),
            "1|NULL\n2|" + std::to_string(a) + "\n");
}

struct PictureEditor : SeatPictureEditor {
  std::vector<std::uint32_t> added, removed;
  bool modified = false;
  void AddSeat(std::uint32_t seat) override { added.push_back(seat); }
  void RemoveSeat(std::uint32_t seat) override { removed.push_back(seat); }
  void MarkViewModified() override { modified = true; }
};

TEST(DataModule1Test, VerifyingASeatingViewAsksPerDifferenceAndAppliesOnlyWhenNotCancelled) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> picture;
    bool silent;
    std::deque<int> answers;
    bool same;
    std::vector<std::string> boxes;
    std::vector<std::uint32_t> added, removed;
  };
  const std::string ask1 = "Seat 1 is not in the seating view list, add?";
  const std::string ask3 = "Seat 3 is not in the seating list, remove?";
  const std::vector<Case> cases{
      {"yes to both",
       {2, 3, 5},
       false,
       {kModalYes, kModalYes},
       false,
       {ask1, ask3, "Seating view list verified. Created: 1 seat(s). Removed: 1 seat(s)"},
       {1},
       {3}},
      {"no then yes",
       {2, 3, 5},
       false,
       {kModalNo, kModalYes},
       false,
       {ask1, ask3, "Seating view list verified. Created: 0 seat(s). Removed: 1 seat(s)"},
       {},
       {3}},
      {"cancel at the second", {2, 3, 5}, false, {kModalYes, kModalCancel}, false, {ask1, ask3}, {}, {}},
      {"silent", {2, 3, 5}, true, {}, false, {}, {}, {}},
      {"same, silent", {1, 2, 5}, true, {}, true, {}, {}, {}},
      {"same", {1, 2, 5}, false, {}, true, {"Seating view list verified, no differences found"}, {}, {}},
      {"picture beyond the list",
       {1, 2, 5, 9},
       false,
       {kModalYes},
       false,
       {"Seat 9 is not in the seating list, remove?",
        "Seating view list verified. Created: 0 seat(s). Removed: 1 seat(s)"},
       {},
       {9}},
  };
  DelegateDatabase db;
  for (int seat : {1, 2, 5}) db.AddSeat(seat);
  const std::string before = db.Db("Seating.DB", "SELECT * FROM Seating");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatMap map;
    for (std::uint32_t seat : c.picture) map.emplace(seat, GEVrsSeat());
    PictureEditor editor;
    BoxRecorder boxes;
    boxes.answers = c.answers;
    EXPECT_EQ(db.dm1->VerifySeatingView(c.silent, map, &editor), c.same);
    EXPECT_EQ(boxes.Texts(), c.boxes);
    EXPECT_EQ(editor.added, c.added);
    EXPECT_EQ(editor.removed, c.removed);
    EXPECT_EQ(editor.modified, !c.added.empty() || !c.removed.empty());
  }
  EXPECT_EQ(db.Db("Seating.DB", "SELECT * FROM Seating"), before);
}

}  // namespace
}  // namespace vandrel
