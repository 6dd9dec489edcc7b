// The upgrade pass on a 500-seat database of the oldest layout (2000
// delegates, 500 seats, 50 fee types of 5 steps), and the pass on the same
// database once it is up to date (what every start pays).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/TableDefinitions.h"
#include "database/TableUpgrade.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vandrel;

namespace {
// Times the upgrade pass twice over: once on a database built in old layouts, then repeatedly on
// the same database, which the first pass has changed. The main function generates the templates,
// sets up the TableUpgrade, lets MakeOldDatabase fill the folder through Sql, and calls
// Milliseconds for each pass. The order is fixed, since the old database starts from copies of the
// templates and only the first pass meets old tables. Sql prints a failing script's message to
// stderr and carries on, so look there before trusting the figures.
void Sql(const fs::path& file, const std::string& script) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char* message = nullptr;
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    std::fprintf(stderr, "%s: %s\n", file.c_str(), message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
}

// The program folder must already hold the generated templates. Tables that are not rebuilt below
// stay as empty copies in the current layout.
void MakeOldDatabase(const fs::path& program, const fs::path& folder) {
  fs::create_directories(folder);
  for (const TableDef& def : tables::DatabaseTables())
    fs::copy_file(program / "DBTemplates" / def.fileName, folder / def.fileName);
  // The copies have to go first: CREATE TABLE would fail in a file that already has a table of
  // that name.
  for (const char* name : {"Delegate.DB", "Organisation.db", "FeeType.db", "Fee.DB", "Seating.DB", "Agenda.db"})
    fs::remove(folder / name);
  // This layout has no IDNumber or Present, and calls Function what the template calls
  // DelFunction. The recursive query counts i from 1 to 2000; row 41, for instance, is Last41 of
  // Org1 with Function6, order number 5 and FeeID 42.
  Sql(folder / "Delegate.DB",
      "PRAGMA journal_mode=DELETE; BEGIN;"
      "CREATE TABLE Delegate (DelegateID INTEGER PRIMARY KEY AUTOINCREMENT, LastName VARCHAR(32) NOT NULL, "
      "FirstName VARCHAR(32) NOT NULL, Organisation VARCHAR(64), Function VARCHAR(40), OrderNumber INTEGER, "
      "Region VARCHAR(32), SocSecNumber VARCHAR(32), VoteWeight REAL, FeeID INTEGER, SpeakingTime INTEGER, "
      "ReplyTime INTEGER, VoteResult VARCHAR(16), VoteResultSeatNumber INTEGER);"
      "CREATE INDEX byLastName ON Delegate(LastName);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO Delegate (LastName, FirstName, Organisation, Function, OrderNumber, FeeID) "
      "SELECT 'Last' || i, 'First' || i, 'Org' || (i % 40), 'Function' || (i % 7), i % 9, 1 + i % 50 FROM n;"
      "COMMIT;");
  Sql(folder / "Organisation.db",
      "CREATE TABLE Organisation (OrganisationID INTEGER PRIMARY KEY AUTOINCREMENT, OrganisationName VARCHAR(64));"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
      "INSERT INTO Organisation (OrganisationName) SELECT 'Org' || i FROM n;");
  // Names run against the identities, from Fee99 for row 1 down to Fee50 for row 50, so sorting by
  // name reverses the order of the rows.
  Sql(folder / "FeeType.db",
      "CREATE TABLE FeeType (FeeTypeID INTEGER PRIMARY KEY AUTOINCREMENT, FeeName VARCHAR(16) NOT NULL);"
      "CREATE INDEX byFeeName ON FeeType(FeeName);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
      "INSERT INTO FeeType (FeeName) SELECT 'Fee' || (100 - i) FROM n;");
  // The 250 rows spread over 50 types, five to each. Row 1 goes to type 2 with amount 1.5 and time
  // 60000.
  Sql(folder / "Fee.DB",
      "CREATE TABLE Fee (FeeID INTEGER PRIMARY KEY AUTOINCREMENT, FeeTypeID INTEGER, FeeAmount REAL NOT NULL, "
      "FeeTime INTEGER);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
      "INSERT INTO Fee (FeeTypeID, FeeAmount, FeeTime) SELECT 1 + i % 50, i * 1.5, i * 60000 FROM n;");
  // Seat numbers run backwards too: row 1 is seat 500 and row 500 is seat 1. Present is left NULL,
  // and there is no CameraPreset column.
  Sql(folder / "Seating.DB",
      "CREATE TABLE Seating (SeatNumberID INTEGER PRIMARY KEY AUTOINCREMENT, SeatNumber INTEGER, OrdinaryDelegateID "
      "INTEGER, DelegateID INTEGER, Present VARCHAR(16), Voting VARCHAR(16), DelegateUnitID INTEGER);"
      "CREATE INDEX bySeatNumber ON Seating(SeatNumber);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "INSERT INTO Seating (SeatNumber, OrdinaryDelegateID, DelegateID, Voting, DelegateUnitID) "
      "SELECT 501 - i, i, i, 'Yes', 1000 + i FROM n;");
  Sql(folder / "Agenda.db",
      "CREATE TABLE Agenda (MatterID INTEGER PRIMARY KEY AUTOINCREMENT, MatterOrderNumber VARCHAR(8), Matter "
      "VARCHAR(128)); INSERT INTO Agenda (MatterOrderNumber, Matter) VALUES ('1', 'Budget');");
}

// Only UpgradeTables is inside the measured span. The steady clock keeps a change of the system
// time out of the result.
double Milliseconds(TableUpgrade& upgrade) {
  auto start = std::chrono::steady_clock::now();
  upgrade.UpgradeTables();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

int main() {
  test::PrepareTestEnvironment();
  const fs::path base = test::MakeTempFolder("bench");
  const fs::path program = base / "program";
  fs::create_directories(program);
  tables::GenerateTemplateFolders(program);
  TableUpgrade upgrade;
  upgrade.ProgramFolder = program;
  upgrade.DataRoot = base / "root";
  upgrade.DatabaseList = {"Standard", "\\DB_Standard"};
  upgrade.DatabaseFolder = base / "root" / "DB_Standard";
  upgrade.PresentNoText = "No";
  upgrade.FeeMethodHourText = "Hour";
  MakeOldDatabase(program, upgrade.DatabaseFolder);

  // Must come before the loop, as this call is the one that finds the old layouts.
  const double full = Milliseconds(upgrade);
  double current = 0;
  const int rounds = test::BenchCount(20, 1);
  for (int i = 0; i < rounds; ++i) current += Milliseconds(upgrade);
  std::printf("upgrade_oldest_500_seat_database %.2f ms\n", full);
  std::printf("pass_on_current_database %.2f ms\n", current / rounds);
  return 0;
}
