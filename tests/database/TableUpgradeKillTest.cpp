// The upgrade pass killed (SIGKILL, in a child) at a moment drawn from a seed
// among all the points it passes: its keep copies, the template copies and
// each step's commits. Whatever the moment, each table is whole, in its
// older layout or in the current one with all its rows, and the next start
// finishes the upgrade as if it had never been interrupted.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/DataModule1.h"
#include "database/DatabaseFolders.h"
#include "platform/os/KillPoint.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/database/OldDatabases.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace test::old_layouts;

// Enough delegates that the copies and the rebuilds are not instant; the
// moments drawn per run.
constexpr int kDelegates = 1500;
constexpr int kSeeds = 8;

// The first line of each row of a query on a table file (other table files
// of its folder attached by their table's name), "|" between columns.
std::string Rows(const fs::path& file, const std::string& sql, const std::vector<std::string>& attach = {}) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file.string();
  }
  sqlite3_busy_timeout(db, 5000);
  std::string out;
  std::string script;
  for (const std::string& other : attach)
    script += "ATTACH '" + (file.parent_path() / (other + (other == "Fee" ? ".DB" : ".db"))).string() + "' AS " +
              other + "File;";
  char* message = nullptr;
  if (!script.empty() && sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    out = "cannot attach: " + std::string(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    out = "cannot query: " + std::string(sqlite3_errmsg(db));
    sqlite3_close(db);
    return out;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    out += "\n";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return out;
}

// A table's layout: its columns and indexes as the file declares them.
std::string Layout(const fs::path& file) {
  return Rows(file, "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY type, name");
}

// What the upgrade keeps of each table: the values of the columns the older
// layout already had (fee types and steps by the type's name, since the
// rebuild gives the types new identities, and each delegate with the name
// of his fee type, which follows the type to its new identity).
struct Kept {
  const char* file;
  std::string sql;
  std::vector<std::string> attach;
};
const std::vector<Kept>& KeptRows() {
  static const std::vector<Kept> kept = {
      {"Delegate.DB",
       "SELECT d.DelegateID, d.LastName, d.FirstName, d.Organisation, d.Function, d.OrderNumber, d.Region, "
       "d.SocSecNumber, d.VoteWeight, d.SpeakingTime, d.ReplyTime, d.VoteResult, d.VoteResultSeatNumber, t.FeeName "
       "FROM Delegate d LEFT JOIN FeeTypeFile.FeeType t ON t.FeeTypeID = d.FeeID ORDER BY d.DelegateID",
       {"FeeType"}},
      {"Organisation.db", "SELECT OrganisationID, OrganisationName FROM Organisation ORDER BY OrganisationID", {}},
      {"FeeType.db", "SELECT FeeName FROM FeeType ORDER BY FeeName", {}},
      {"FeeType.db",
       "SELECT t.FeeName, f.FeeAmount, f.FeeTime FROM FeeType t JOIN FeeFile.Fee f USING (FeeTypeID) "
       "ORDER BY t.FeeName, f.FeeAmount",
       {"Fee"}},
      {"Seating.DB",
       "SELECT SeatNumber, OrdinaryDelegateID, DelegateID, Present, Voting, DelegateUnitID FROM Seating "
       "ORDER BY SeatNumber",
       {}},
      {"Agenda.db", "SELECT MatterID, MatterOrderNumber, Matter FROM Agenda ORDER BY MatterID", {}},
  };
  return kept;
}

const char* const kUpgradedFiles[] = {"Delegate.DB", "Organisation.db", "FeeType.db",
                                      "Fee.DB",      "Seating.DB",      "Agenda.db"};

// A data root with two databases and a backup inside the first, all in the
// older layouts (the opened one without phone book and audio presets),
// and the program folder with the templates.
struct OldDataRoot {
  fs::path program = test::MakeProgramFolder();
  fs::path root = test::MakeTempFolder("oldroot");
  DatabaseFolders folders{DatabaseLocations{}};

  OldDataRoot() {
    const fs::path templates = program / "DBTemplates";
    test::MakeOldDatabase(templates, root / "DB_Standard", kAllOld, false);
    test::AddOldDelegates(root / "DB_Standard", kDelegates);
    test::MakeOldDatabase(templates, root / "DB_Standard" / "Backup", kAllOld);
    test::AddOldDelegates(root / "DB_Standard" / "Backup", kDelegates / 2);
    test::MakeOldDatabase(templates, root / "DB_1", kAllOld);
    test::AddOldDelegates(root / "DB_1", kDelegates);
    folders.ProgramFolder = program;
    folders.DataRoot = root;
    folders.DatabaseList = {"Standard", "\\DB_Standard", "Second", "\\DB_1"};
    folders.DatabaseFolder = root / "DB_Standard";
  }
  std::vector<fs::path> Databases() const {
    return {root / "DB_Standard", root / "DB_Standard" / "Backup", root / "DB_1"};
  }
  // The same data root in a fresh place.
  OldDataRoot Copy() const {
    OldDataRoot copy(*this);
    copy.root = test::MakeTempFolder("oldroot");
    fs::remove_all(copy.root);
    fs::copy(root, copy.root, fs::copy_options::recursive);
    copy.folders.DataRoot = copy.root;
    copy.folders.DatabaseFolder = copy.root / "DB_Standard";
    return copy;
  }

 private:
  OldDataRoot(const OldDataRoot&) = default;
};

// The start's data module over a data root: the upgrade pass runs as it opens.
bool Start(const DatabaseFolders& folders, std::string& error) {
  test::TestHost host;
  test::EngineRecorder engine;
  TableSession session;
  TDM1 dm1(session, host, &engine, folders);
  error = dm1.LastError();
  return error.empty() && dm1.DelegateTable.Active();
}

// Every table file of a database and what it holds, as text.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const TableDef& def : tables::DatabaseTables())
    if (fs::exists(folder / def.fileName)) contents[def.fileName] = test::DumpTable(folder / def.fileName);
  return contents;
}

TEST(TableUpgradeKillTest, APassKilledAnywhereLeavesWholeTablesAndTheNextStartFinishesIt) {
  const OldDataRoot old;
  // What each table holds before, and its layouts: the older one, the
  // current one, and for the delegates the one between its two parts.
  std::map<fs::path, std::map<std::string, std::string>> oldLayout, kept;
  for (const fs::path& folder : old.Databases()) {
    for (const char* file : kUpgradedFiles) oldLayout[folder][file] = Layout(folder / file);
    for (const Kept& k : KeptRows()) kept[folder][k.file + k.sql] = Rows(folder / k.file, k.sql, k.attach);
  }

  // The pass run whole, counting the points it passes (armed with a moment
  // it never reaches).
  const OldDataRoot whole = old.Copy();
  ::setenv("VANDREL_KILL_SEED", "7/1000000000000000000", 1);
  ReadKillPointsFromEnvironment();
  std::string error;
  const bool started = Start(whole.folders, error);
  const std::uint64_t points = KillPointPasses();
  ::unsetenv("VANDREL_KILL_SEED");
  ReadKillPointsFromEnvironment();
  ASSERT_TRUE(started) << error;
  ASSERT_GE(points, 40u) << "the pass passes too few points to be killed all over";
  std::map<fs::path, std::map<std::string, std::string>> upgraded, newLayout;
  for (const fs::path& folder : whole.Databases()) {
    const fs::path relative = folder.lexically_relative(whole.root);
    upgraded[relative] = Contents(folder);
    for (const char* file : kUpgradedFiles) newLayout[relative][file] = Layout(folder / file);
  }

  for (int seed = 1; seed <= kSeeds; ++seed) {
    const std::string value = std::to_string(seed) + "/" + std::to_string(points);
    SCOPED_TRACE("VANDREL_KILL_SEED=" + value);
    const OldDataRoot killed = old.Copy();
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_KILL_SEED", value.c_str(), 1);
          ReadKillPointsFromEnvironment();
          std::string ignored;
          Start(killed.folders, ignored);
          ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "kill point ");

    for (const fs::path& folder : killed.Databases()) {
      const fs::path relative = folder.lexically_relative(killed.root);
      const fs::path before = old.root / relative;
      SCOPED_TRACE(relative.string());
      for (const char* file : kUpgradedFiles) {
        EXPECT_EQ(Rows(folder / file, "PRAGMA integrity_check"), "ok\n") << file;
        const std::string layout = Layout(folder / file);
        // The delegates' two parts are changes of their own: the layout
        // between them is one older versions wrote too.
        const bool between = std::string(file) == "Delegate.DB" && layout.find("byIDNumber") != std::string::npos &&
                             layout.find("byOrgFuncOrd") == std::string::npos;
        EXPECT_TRUE(layout == oldLayout[before][file] || layout == newLayout[relative][file] || between)
            << file << " is neither in its older layout nor in the current one:\n"
            << layout;
      }
      for (const Kept& k : KeptRows())
        EXPECT_EQ(Rows(folder / k.file, k.sql, k.attach), kept[before][k.file + k.sql]) << k.file << ": " << k.sql;
    }

    // The next start: every table upgraded, as the uninterrupted pass left it.
    ASSERT_TRUE(Start(killed.folders, error)) << error;
    for (const fs::path& folder : killed.Databases()) {
      const fs::path relative = folder.lexically_relative(killed.root);
      SCOPED_TRACE(relative.string());
      const std::map<std::string, std::string> now = Contents(folder);
      for (const auto& [file, contents] : upgraded[relative])
        EXPECT_EQ(now.count(file) ? now.at(file) : "missing", contents) << file << " after the next start";
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("-journal") == std::string::npos && name.find("-mj") == std::string::npos)
            << name << " left behind";
      }
    }
  }
}

}  // namespace
}  // namespace vandrel
