#pragma once

// Delegate databases in the layouts older versions of the program wrote:
// the delegate table without identity numbers (and the one between, with
// them but without a function column of its own), the organisation table
// without group times, the fee tables without a fee method, the seating
// table without camera presets and the agenda without vote descriptions.
// Written here as the older field lists, with a few rows each.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/TableDefinitions.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel::test {
namespace old_layouts {

inline constexpr const char* kOldDelegate =
    "CREATE TABLE Delegate (DelegateID INTEGER PRIMARY KEY AUTOINCREMENT, LastName VARCHAR(32) NOT NULL, "
    "FirstName VARCHAR(32) NOT NULL, Organisation VARCHAR(64), Function VARCHAR(40), OrderNumber INTEGER /* Short */, "
    "Region VARCHAR(32), SocSecNumber VARCHAR(32), VoteWeight REAL, FeeID INTEGER, SpeakingTime INTEGER /* Time */, "
    "ReplyTime INTEGER /* Time */, VoteResult VARCHAR(16), VoteResultSeatNumber INTEGER);"
    "CREATE INDEX byLastName ON Delegate(LastName); CREATE INDEX byFirstName ON Delegate(FirstName);"
    "CREATE INDEX byOrganisation ON Delegate(Organisation); CREATE INDEX byFunction ON Delegate(Function);"
    "CREATE INDEX byRegion ON Delegate(Region); CREATE INDEX byLastNameFirstName ON Delegate(LastName, FirstName);"
    "INSERT INTO Delegate VALUES (1, 'Ames', 'Ann', 'North', 'Chair', 1, 'East', 'S1', 1.5, 5, 120000, 30000, NULL, "
    "NULL);"
    "INSERT INTO Delegate VALUES (4, 'Bo', 'Ben', 'South', 'Member', 2, NULL, NULL, 0, 2, NULL, NULL, 'x', 3);"
    "INSERT INTO Delegate VALUES (7, 'Cy', 'Cat', NULL, NULL, NULL, 'West', 'S3', 2, 7, 1000, 0, NULL, NULL);"
    "INSERT INTO Delegate VALUES (9, 'Di', 'Dan', 'North', 'Member', 3, NULL, NULL, 1, NULL, 0, 0, NULL, NULL);";
// The layout between: identity numbers, but no function column of its own.
inline constexpr const char* kMiddleDelegate =
    "ALTER TABLE Delegate ADD IDNumber INTEGER; ALTER TABLE Delegate ADD Present VARCHAR(16);"
    "CREATE INDEX byIDNumber ON Delegate(IDNumber); UPDATE Delegate SET IDNumber = DelegateID * 100, Present = 'Yes';";
inline constexpr const char* kFunctionOnlyDelegate =
    "ALTER TABLE Delegate ADD DelFunction VARCHAR(40); UPDATE Delegate SET DelFunction = Function;"
    "CREATE INDEX byOrgFuncOrd ON Delegate(Organisation, DelFunction, OrderNumber);";
inline constexpr const char* kOldOrganisation =
    "CREATE TABLE Organisation (OrganisationID INTEGER PRIMARY KEY AUTOINCREMENT, OrganisationName VARCHAR(64) NOT "
    "NULL); CREATE INDEX byOrganisationName ON Organisation(OrganisationName);"
    "INSERT INTO Organisation VALUES (3, 'North'), (8, 'South');";
inline constexpr const char* kOldFeeType =
    "CREATE TABLE FeeType (FeeTypeID INTEGER PRIMARY KEY AUTOINCREMENT, FeeName VARCHAR(16) NOT NULL);"
    "CREATE INDEX byFeeName ON FeeType(FeeName);"
    "INSERT INTO FeeType VALUES (5, 'Zeta'), (2, 'Alpha'), (9, 'Mid');";
inline constexpr const char* kOldFee =
    "CREATE TABLE Fee (FeeID INTEGER PRIMARY KEY AUTOINCREMENT, FeeTypeID INTEGER, FeeAmount REAL NOT NULL /* Money "
    "*/, FeeTime INTEGER /* Time */); CREATE INDEX FeeTypeID ON Fee(FeeTypeID);"
    "INSERT INTO Fee VALUES (1, 5, 10.5, 3600000), (2, 2, 20, 7200000), (3, 5, 11.25, 0), (4, 9, 7, NULL), "
    "(5, 7, 99, 0);";
inline constexpr const char* kOldSeating =
    "CREATE TABLE Seating (SeatNumberID INTEGER PRIMARY KEY AUTOINCREMENT, SeatNumber INTEGER, OrdinaryDelegateID "
    "INTEGER, DelegateID INTEGER, Present VARCHAR(16), Voting VARCHAR(16), DelegateUnitID INTEGER);"
    "CREATE UNIQUE INDEX SeatingTableIndex1 ON Seating(SeatNumberID);"
    "CREATE INDEX bySeatNumber ON Seating(SeatNumber COLLATE NOCASE);"
    "INSERT INTO Seating VALUES (1, 12, 1, 4, 'Yes', 'No', 1012), (2, 3, NULL, NULL, NULL, 'Yes', 0), "
    "(6, 500, 7, 7, 'No', NULL, 16777215);";
inline constexpr const char* kOldAgenda =
    "CREATE TABLE Agenda (MatterID INTEGER PRIMARY KEY AUTOINCREMENT, MatterOrderNumber VARCHAR(8), Matter "
    "VARCHAR(128)); CREATE UNIQUE INDEX AgendaTableIndex1 ON Agenda(MatterID);"
    "CREATE INDEX byMatterNumber ON Agenda(MatterOrderNumber COLLATE NOCASE);"
    "INSERT INTO Agenda VALUES (1, '1a', 'Budget'), (2, NULL, 'Any other business');";

// The older tables a fixture database holds; the rest comes from the templates.
enum Old : unsigned {
  kDelegateOld = 1,
  kDelegateMiddle = 2,
  kOrganisationOld = 4,
  kFeesOld = 8,
  kSeatingOld = 16,
  kAgendaOld = 32,
  kDelegateFunctionOnly = 64,  // a function column and its index, no identity numbers
  kAllOld = kDelegateOld | kOrganisationOld | kFeesOld | kSeatingOld | kAgendaOld,
};

}  // namespace old_layouts

// Replaces the tables named by old (old_layouts::Old) in a database folder
// by their older layouts and rows.
inline void ReplaceWithOldTables(const std::filesystem::path& folder, unsigned old) {
  using namespace old_layouts;
  auto replace = [&](const char* name, const std::string& script) {
    std::filesystem::remove(folder / name);
    SqlScript(folder / name, script);
  };
  if (old & (kDelegateOld | kDelegateMiddle | kDelegateFunctionOnly))
    replace("Delegate.DB", std::string(kOldDelegate) + (old & kDelegateMiddle ? kMiddleDelegate : "") +
                               (old & kDelegateFunctionOnly ? kFunctionOnlyDelegate : ""));
  if (old & kOrganisationOld) replace("Organisation.db", kOldOrganisation);
  if (old & kFeesOld) {
    replace("FeeType.db", kOldFeeType);
    replace("Fee.DB", kOldFee);
  }
  if (old & kSeatingOld) replace("Seating.DB", kOldSeating);
  if (old & kAgendaOld) replace("Agenda.db", kOldAgenda);
}

// A database folder holding the tables of a template folder, those named
// by old in their older layouts; the phone book and the audio presets only
// withPhoneBook (older databases had neither).
inline void MakeOldDatabase(const std::filesystem::path& templates, const std::filesystem::path& folder, unsigned old,
                            bool withPhoneBook = true) {
  std::filesystem::create_directories(folder);
  for (const TableDef& def : tables::DatabaseTables()) {
    const std::string& name = def.fileName;
    if (!withPhoneBook && (name == "PhoneBook.db" || name == "AudioSettings.db")) continue;
    std::filesystem::copy_file(templates / name, folder / name);
  }
  ReplaceWithOldTables(folder, old);
}

// A table file's schema and rows as text, read in process (the fault loops
// read thousands of them). Opening a file rolls back a journal left behind.
inline std::string DumpTable(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  auto rows = [&](const std::string& sql) {
    std::vector<std::string> lines;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return lines;
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* text = sqlite3_column_text(s, i);
        line +=
            std::to_string(sqlite3_column_type(s, i)) + ":" + (text ? reinterpret_cast<const char*>(text) : "") + "|";
      }
      lines.push_back(line);
    }
    sqlite3_finalize(s);
    return lines;
  };
  std::vector<std::string> tables;
  for (const std::string& line : rows("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
    out += line + "\n";
    if (line.rfind("3:table|", 0) == 0) tables.push_back(line.substr(8, line.find('|', 8) - 8).substr(2));
  }
  for (const std::string& table : tables)
    for (const std::string& line : rows("SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid")) out += line + "\n";
  sqlite3_close(db);
  return out;
}

// Adds count delegates to an old delegate table, after its own rows: two
// organisations, each delegate on one of the old fee types.
inline void AddOldDelegates(const std::filesystem::path& folder, int count) {
  SqlScript(folder / "Delegate.DB",
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(99 + count) +
                ") INSERT INTO Delegate (DelegateID, LastName, FirstName, Organisation, Function, OrderNumber, "
                "VoteWeight, FeeID) SELECT i, 'Last ' || i, 'First ' || i, CASE i % 2 WHEN 0 THEN 'North' ELSE "
                "'South' END, 'Member', i % 7, 1, CASE i % 3 WHEN 0 THEN 5 WHEN 1 THEN 2 ELSE 9 END FROM n;");
}

}  // namespace vandrel::test
