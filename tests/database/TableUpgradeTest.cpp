// The upgrade of older databases. The old layouts are written here as the
// older field lists, and the results are read back with the sqlite3 program.
#include "database/TableUpgrade.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "database/TableDefinitions.h"
#include "platform/os/AtomicFile.h"
#include "platform/tables/Dataset.h"
#include "tests/database/OldDatabases.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using namespace test::old_layouts;

// What the sqlite3 program prints for a query (or dot command) on a file.
std::string Query(const fs::path& file, const std::string& sql) {
  test::CommandResult r = test::RunCommand("sqlite3 -header '" + file.string() + "' \"" + sql + "\" 2>&1");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return r.output;
}

// Every file below a folder with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[entry.path()] = test::ReadFileText(entry.path());
  return files;
}

class TableUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = test::MakeTempFolder("upgrade");
    program_ = base_ / "program";
    root_ = base_ / "root";
    fs::create_directories(program_);
    fs::create_directories(root_);
    tables::GenerateTemplateFolders(program_);
    upgrade_.ProgramFolder = program_;
    upgrade_.DataRoot = root_;
    upgrade_.DatabaseList = {"Standard", "\\DB_Standard", "Second", "\\DB_1"};
    upgrade_.DatabaseFolder = root_ / "DB_Standard";
    upgrade_.PresentNoText = "No";
    upgrade_.FeeMethodHourText = "Hour";
  }
  void TearDown() override { SetFileFaultHook(nullptr); }

  // A database folder holding the given old tables and current ones otherwise
  // (PhoneBook and AudioSettings only with current).
  void MakeDatabase(const fs::path& folder, unsigned old, bool current = true) {
    test::MakeOldDatabase(program_ / "DBTemplates", folder, old, current);
  }

  fs::path Db(const char* name = "DB_Standard") const { return root_ / name; }

  fs::path base_, program_, root_;
  TableUpgrade upgrade_;
};

std::string IndexNames(const fs::path& file) {
  return Query(file, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite%' ORDER BY name");
}

// Each old layout: the old columns read the same before and after, the new
// columns hold their first values, and the current indexes exist.
TEST_F(TableUpgradeTest, UpgradesEveryOldLayoutKeepingRows) {
  MakeDatabase(Db(), kAllOld);
  struct Case {
    const char* file;
    const char* oldColumns;  // query over the columns the old layout has
    const char* newColumns;  // query over what the upgrade adds
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Delegate.DB",
       "SELECT DelegateID, LastName, FirstName, Organisation, Function, OrderNumber, Region, SocSecNumber, VoteWeight, "
       "SpeakingTime, ReplyTime, VoteResult, VoteResultSeatNumber FROM Delegate ORDER BY DelegateID",
       "SELECT DelegateID, IDNumber, Present, DelFunction FROM Delegate ORDER BY DelegateID",
       "DelegateID|IDNumber|Present|DelFunction\n1|0|No|Chair\n4|0|No|Member\n7|0|No|\n9|0|No|Member\n"},
      {"Organisation.db", "SELECT OrganisationID, OrganisationName FROM Organisation ORDER BY OrganisationID",
       "SELECT OrganisationID, GroupTime, GroupColor FROM Organisation ORDER BY OrganisationID",
       "OrganisationID|GroupTime|GroupColor\n3|0|0\n8|0|0\n"},
      {"Agenda.db", "SELECT MatterID, quote(MatterOrderNumber), Matter FROM Agenda ORDER BY MatterID",
       "SELECT MatterID, quote(VotingYesDescription), quote(VotingNoDescription) FROM Agenda ORDER BY MatterID",
       "MatterID|quote(VotingYesDescription)|quote(VotingNoDescription)\n1|NULL|NULL\n2|NULL|NULL\n"},
      {"Seating.DB",
       "SELECT SeatNumber, quote(OrdinaryDelegateID), quote(DelegateID), quote(Present), quote(Voting), "
       "DelegateUnitID FROM Seating ORDER BY SeatNumber",
       "SELECT SeatNumberID, SeatNumber, CameraPreset FROM Seating ORDER BY SeatNumberID",
       "SeatNumberID|SeatNumber|CameraPreset\n1|3|3\n2|12|12\n3|500|500\n"},
  };
  std::map<std::string, std::string> before;
  for (const Case& c : cases) before[c.file] = Query(Db() / c.file, c.oldColumns);

  upgrade_.UpgradeTables();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Query(Db() / c.file, c.oldColumns), before[c.file]);
    EXPECT_EQ(Query(Db() / c.file, c.newColumns), c.expected);
    EXPECT_EQ(Query(Db() / c.file, "PRAGMA integrity_check"), "integrity_check\nok\n");
    // Every index of the current layout is there.
    const TableDef* def = tables::FindTable(c.file);
    ASSERT_NE(def, nullptr);
    std::string names = IndexNames(Db() / c.file);
    for (const IndexDef& index : def->indexes)
      EXPECT_NE(names.find(index.name + "\n"), std::string::npos) << index.name;
  }
  // The current layout's columns, with their types as the table layer reads them.
  EXPECT_EQ(Query(Db() / "Organisation.db", "SELECT name, type FROM pragma_table_info('Organisation')"),
            "name|type\nOrganisationID|INTEGER\nOrganisationName|VARCHAR(64)\nGroupTime|INTEGER\nGroupColor|INTEGER\n");
  // The rebuilt seating table is the template's.
  EXPECT_EQ(Query(Db() / "Seating.DB", "SELECT sql FROM sqlite_master WHERE name='Seating'"),
            Query(program_ / "DBTemplates" / "Seating.DB", "SELECT sql FROM sqlite_master WHERE name='Seating'"));
  // Keep copies: the replaced fee and seating tables, the delegate table
  // before its last alteration.
  EXPECT_EQ(Query(Db() / "DBUD1" / "FeeType.db", "SELECT * FROM FeeType ORDER BY FeeTypeID"),
            "FeeTypeID|FeeName\n2|Alpha\n5|Zeta\n9|Mid\n");
  EXPECT_TRUE(fs::exists(Db() / "DBUD1" / "Fee.DB"));
  EXPECT_NE(Query(Db() / "DBUD2" / "Seating.DB", "SELECT count(*) FROM Seating").find("\n3\n"), std::string::npos);
}

// Fee types get new identities in name order; every fee step and every
// delegate stays with its type.
TEST_F(TableUpgradeTest, FeeRebuildKeepsStepsAndDelegatesOnTheirType) {
  MakeDatabase(Db(), kFeesOld);
  // Delegates on each type, on a type that is gone (7), on none.
  test::SqlScript(
      Db() / "Delegate.DB",
      "INSERT INTO Delegate (DelegateID, LastName, FirstName, FeeID) VALUES (1, 'A', 'a', 5), (2, 'B', 'b', 2), "
      "(3, 'C', 'c', 9), (4, 'D', 'd', 7), (5, 'E', 'e', NULL), (6, 'F', 'f', 0)");
  const std::string byName =
      "ATTACH '" + (Db() / "Fee.DB").string() +
      "' AS f; SELECT t.FeeName, f.FeeAmount, quote(f.FeeTime) FROM FeeType t JOIN f.Fee f USING (FeeTypeID) "
      "ORDER BY t.FeeName, f.FeeID";
  const std::string delegates = "ATTACH '" + (Db() / "FeeType.db").string() +
                                "' AS t; SELECT d.DelegateID, quote(t.FeeName) FROM Delegate d LEFT JOIN t.FeeType t "
                                "ON t.FeeTypeID = d.FeeID ORDER BY d.DelegateID";
  std::string stepsBefore = Query(Db() / "FeeType.db", byName);
  std::string delegatesBefore = Query(Db() / "Delegate.DB", delegates);

  EXPECT_TRUE(upgrade_.UpgradeFeeFolder(Db()));

  EXPECT_EQ(Query(Db() / "FeeType.db", byName), stepsBefore);
  EXPECT_EQ(Query(Db() / "FeeType.db", "SELECT * FROM FeeType ORDER BY FeeTypeID"),
            "FeeTypeID|FeeName|FeeMethod\n1|Alpha|Hour\n2|Mid|Hour\n3|Zeta|Hour\n");
  // The steps are numbered anew type by type in the types' new order, each
  // type's in their old order; the step of the vanished type 7 is gone.
  EXPECT_EQ(Query(Db() / "Fee.DB", "SELECT FeeID, FeeTypeID, FeeAmount FROM Fee ORDER BY FeeID"),
            "FeeID|FeeTypeID|FeeAmount\n1|1|20.0\n2|2|7.0\n3|3|10.5\n4|3|11.25\n");
  // The delegate on the vanished type 7 must not land on a new type.
  std::string expected = delegatesBefore;
  EXPECT_EQ(Query(Db() / "Delegate.DB", delegates), expected);
  EXPECT_EQ(Query(Db() / "Delegate.DB", "SELECT DelegateID, quote(FeeID) FROM Delegate ORDER BY DelegateID"),
            "DelegateID|quote(FeeID)\n1|3\n2|1\n3|2\n4|NULL\n5|NULL\n6|0\n");
  EXPECT_EQ(Query(Db() / "Fee.DB", "SELECT sql FROM sqlite_master WHERE name='Fee'"),
            Query(program_ / "DBTemplates" / "Fee.DB", "SELECT sql FROM sqlite_master WHERE name='Fee'"));
}

// The delegate table's two parts: a table between the layouts gets only the
// second, and the keep copy is the table as it was before that part.
TEST_F(TableUpgradeTest, DelegatePartsRunOnlyWhereNeeded) {
  struct Case {
    unsigned old;
    const char* idNumbers;  // after the upgrade
  };
  const std::vector<Case> cases = {
      {kDelegateOld, "IDNumber|Present\n0|No\n0|No\n0|No\n0|No\n"},
      {kDelegateOld | kDelegateMiddle, "IDNumber|Present\n100|Yes\n400|Yes\n700|Yes\n900|Yes\n"},
  };
  for (const Case& c : cases) {
    fs::path folder = base_ / ("case" + std::to_string(c.old));
    MakeDatabase(folder, c.old);
    std::string before = test::ReadFileText(folder / "Delegate.DB");
    EXPECT_TRUE(upgrade_.UpgradeDelegateFolder(folder));
    EXPECT_EQ(Query(folder / "Delegate.DB", "SELECT IDNumber, Present FROM Delegate ORDER BY DelegateID"), c.idNumbers);
    // The copy was taken before the function column was added.
    fs::path kept = folder / "DBUD2" / "Delegate.DB";
    EXPECT_EQ(Query(kept, "SELECT count(*) FROM pragma_table_info('Delegate') WHERE name='IDNumber'") +
                  Query(kept, "SELECT count(*) FROM pragma_table_info('Delegate') WHERE name='DelFunction'"),
              std::string("count(*)\n1\ncount(*)\n0\n"));
    if (c.old & kDelegateMiddle) {
      EXPECT_EQ(test::ReadFileText(kept), before);
    }
    EXPECT_FALSE(upgrade_.UpgradeDelegateFolder(folder));
  }
}

// A second run changes no byte anywhere and makes no new keep copies.
TEST_F(TableUpgradeTest, SecondRunChangesNothing) {
  MakeDatabase(Db(), kAllOld);
  MakeDatabase(Db("DB_1"), kAllOld);
  MakeDatabase(Db() / "Backup", kAllOld);
  upgrade_.UpgradeTables();
  auto first = Snapshot(root_);
  upgrade_.UpgradeTables();
  EXPECT_EQ(Snapshot(root_), first);
  // Both databases and the backup were upgraded.
  for (fs::path folder : {Db(), Db("DB_1"), Db() / "Backup"})
    EXPECT_EQ(Query(folder / "Seating.DB",
                    "SELECT count(*) FROM pragma_table_info('Seating') WHERE "
                    "name='CameraPreset'"),
              "count(*)\n1\n")
        << folder;
}

// The backup is upgraded with its database: delegate and organisation tables
// always, the others only when the database folder itself needed it.
TEST_F(TableUpgradeTest, BackupFollowsItsDatabase) {
  MakeDatabase(Db(), 0);
  MakeDatabase(Db() / "Backup", kAllOld);
  MakeDatabase(Db("DB_1"), kSeatingOld);
  MakeDatabase(Db("DB_1") / "Backup", kSeatingOld);
  upgrade_.UpgradeTables();
  auto has = [](const fs::path& file, const char* table, const char* column) {
    return Query(file, std::string("SELECT count(*) FROM pragma_table_info('") + table + "') WHERE name='" + column +
                           "'") == "count(*)\n1\n";
  };
  fs::path backup = Db() / "Backup";
  EXPECT_TRUE(has(backup / "Delegate.DB", "Delegate", "IDNumber"));
  EXPECT_TRUE(has(backup / "Organisation.db", "Organisation", "GroupTime"));
  EXPECT_FALSE(has(backup / "FeeType.db", "FeeType", "FeeMethod"));
  EXPECT_FALSE(has(backup / "Seating.DB", "Seating", "CameraPreset"));
  EXPECT_FALSE(has(backup / "Agenda.db", "Agenda", "VotingYesDescription"));
  EXPECT_TRUE(has(Db("DB_1") / "Backup" / "Seating.DB", "Seating", "CameraPreset"));
}

// Missing phone-book and audio tables come from the templates, for the open
// database only; an existing one is left alone.
TEST_F(TableUpgradeTest, MissingTablesOnlyForTheOpenDatabase) {
  MakeDatabase(Db(), 0, false);
  MakeDatabase(Db("DB_1"), 0, false);
  test::SqlScript(Db() / "AudioSettings.db",
                  "CREATE TABLE AudioSettings (AudioPresetID INTEGER PRIMARY KEY); INSERT INTO "
                  "AudioSettings VALUES (42)");
  std::string audio = test::ReadFileText(Db() / "AudioSettings.db");
  upgrade_.UpgradeTables();
  EXPECT_EQ(test::ReadFileText(Db() / "PhoneBook.db"), test::ReadFileText(program_ / "DBTemplates" / "PhoneBook.db"));
  EXPECT_EQ(test::ReadFileText(Db() / "AudioSettings.db"), audio);
  EXPECT_FALSE(fs::exists(Db("DB_1") / "PhoneBook.db"));
  EXPECT_FALSE(fs::exists(Db("DB_1") / "AudioSettings.db"));
}

// An earlier keep copy stays, and the newest copy is kept beside it.
TEST_F(TableUpgradeTest, EarlierKeepCopyStaysAndNewestGetsItsOwnName) {
  MakeDatabase(Db(), kFeesOld | kSeatingOld);
  fs::create_directories(Db() / "DBUD1");
  test::WriteFileText(Db() / "DBUD1" / "FeeType.db", "an earlier copy");
  test::WriteFileText(Db() / "DBUD1" / "FeeType-2.db", "a later one");
  std::string feeTypes = test::ReadFileText(Db() / "FeeType.db");
  std::string fees = test::ReadFileText(Db() / "Fee.DB");
  upgrade_.UpgradeTables();
  EXPECT_EQ(test::ReadFileText(Db() / "DBUD1" / "FeeType.db"), "an earlier copy");
  EXPECT_EQ(test::ReadFileText(Db() / "DBUD1" / "FeeType-2.db"), "a later one");
  EXPECT_EQ(test::ReadFileText(Db() / "DBUD1" / "FeeType-3.db"), feeTypes);
  EXPECT_EQ(test::ReadFileText(Db() / "DBUD1" / "Fee.DB"), fees);
}

// A write that fails at any point of a step leaves every table file of the
// database as it was, and the step succeeds once the fault is gone. Each run
// fails the n-th write into the database folder, for every n the step makes.
TEST_F(TableUpgradeTest, FailedWriteAnywhereLeavesTablesAsTheyWere) {
  struct Case {
    const char* name;
    unsigned old;
    bool (TableUpgrade::*step)(const fs::path&);
  };
  const std::vector<Case> cases = {
      // The two parts of the delegate upgrade are separate changes: one
      // case for each.
      {"delegate identity", kDelegateFunctionOnly, &TableUpgrade::UpgradeDelegateFolder},
      {"delegate function", kDelegateOld | kDelegateMiddle, &TableUpgrade::UpgradeDelegateFolder},
      {"organisation", kOrganisationOld, &TableUpgrade::UpgradeOrganisationFolder},
      {"fees", kFeesOld, &TableUpgrade::UpgradeFeeFolder},
      {"seating", kSeatingOld, &TableUpgrade::UpgradeSeatingFolder},
      {"agenda", kAgendaOld, &TableUpgrade::UpgradeAgendaFolder},
  };
  for (const Case& c : cases) {
    for (FileFault kind : {FileFault::WriteError, FileFault::DiskFull}) {
      SCOPED_TRACE(std::string(c.name) + (kind == FileFault::DiskFull ? " disk full" : " write error"));
      fs::path folder = base_ / (std::string(c.name) + std::to_string(static_cast<int>(kind)));
      MakeDatabase(folder, c.old);
      std::map<std::string, std::string> dumps;
      for (const TableDef& def : tables::DatabaseTables()) dumps[def.fileName] = test::DumpTable(folder / def.fileName);
      auto files = Snapshot(folder);
      int failures = 0;
      bool done = false;
      for (int n = 1; n <= 400 && !done; ++n) {
        int writes = 0;
        SetFileFaultHook([&](const fs::path& target) {
          if (target.parent_path().filename() != folder.filename() || ++writes != n) return FileFault::None;
          return kind;
        });
        try {
          done = (upgrade_.*c.step)(folder);
          EXPECT_TRUE(done);
        } catch (const DatabaseError& error) {
          ++failures;
          EXPECT_NE(std::string(error.what()).find("Table '"), std::string::npos) << error.what();
        }
        SetFileFaultHook(nullptr);
        if (done) break;
        for (const auto& [file, dump] : dumps) ASSERT_EQ(test::DumpTable(folder / file), dump) << file << " n=" << n;
        // No keep copy and no stray file remains from the failed run.
        auto now = Snapshot(folder);
        for (const auto& [path, bytes] : now) EXPECT_TRUE(files.count(path)) << path << " n=" << n;
      }
      EXPECT_TRUE(done);
      EXPECT_GE(failures, 2);
    }
  }
}

// Bad input: a clear error naming the table, and no file changed.
TEST_F(TableUpgradeTest, BadInputNamesTheTableAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* table;  // the name the error must carry
  };
  const std::vector<Case> cases = {
      {"not a table", [](const fs::path& f) { test::WriteFileText(f / "Seating.DB", std::string(4096, 'x')); },
       "Table 'Seating'"},
      {"foreign table",
       [](const fs::path& f) {
         fs::remove(f / "Agenda.db");
         test::SqlScript(f / "Agenda.db", "CREATE TABLE Other (a INTEGER)");
       },
       "Table 'Agenda'"},
      {"unknown column in an old fee table",
       [](const fs::path& f) {
         fs::remove(f / "FeeType.db");
         test::SqlScript(f / "FeeType.db", std::string(kOldFeeType) + "; ALTER TABLE FeeType ADD Colour INTEGER");
         fs::remove(f / "Fee.DB");
         test::SqlScript(f / "Fee.DB", kOldFee);
       },
       "unknown column 'Colour'"},
      {"unknown column in an old seating table",
       [](const fs::path& f) {
         fs::remove(f / "Seating.DB");
         test::SqlScript(f / "Seating.DB", std::string(kOldSeating) + "; ALTER TABLE Seating ADD Extra VARCHAR(9)");
       },
       "Table 'Seating'"},
      {"keep folder cannot be made",
       [](const fs::path& f) {
         fs::remove(f / "Seating.DB");
         test::SqlScript(f / "Seating.DB", kOldSeating);
         test::WriteFileText(f / "DBUD2", "in the way");
       },
       "Table 'Seating'"},
      {"template missing",
       [this](const fs::path& f) {
         fs::remove(f / "Seating.DB");
         test::SqlScript(f / "Seating.DB", kOldSeating);
         fs::remove(program_ / "DBTemplates" / "Seating.DB");
       },
       "Table 'Seating'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    MakeDatabase(Db(), 0);
    tables::GenerateTemplateFolders(program_);
    c.spoil(Db());
    auto before = Snapshot(root_);
    try {
      upgrade_.UpgradeTables();
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(c.table), std::string::npos) << error.what();
    }
    EXPECT_EQ(Snapshot(root_), before);
  }
}

// A damaged database that is not the open one is left as it was and named;
// the pass goes on, so the open database is brought up to date all the same.
// The same fault in the open database still ends the pass.
TEST_F(TableUpgradeTest, AnotherDatabasesFaultLeavesItAsItWasAndTheOpenOneIsUpgraded) {
  for (const bool inTheOpenOne : {false, true}) {
    SCOPED_TRACE(inTheOpenOne ? "in the open database" : "in another database");
    fs::remove_all(root_);
    MakeDatabase(Db(), kSeatingOld | kAgendaOld);
    MakeDatabase(Db("DB_1"), kSeatingOld | kAgendaOld);
    const fs::path damaged = inTheOpenOne ? Db() : Db("DB_1");
    test::WriteFileText(damaged / "Seating.DB", std::string(4096, 'x'));
    const auto before = Snapshot(damaged);
    if (inTheOpenOne) {
      EXPECT_THROW(upgrade_.UpgradeTables(), DatabaseError);
      continue;
    }
    ASSERT_NO_THROW(upgrade_.UpgradeTables());
    EXPECT_EQ(Snapshot(damaged), before) << "the damaged database as it was";
    ASSERT_EQ(upgrade_.OtherDatabaseErrors.size(), 1u);
    EXPECT_NE(upgrade_.OtherDatabaseErrors.front().find(damaged.string()), std::string::npos);
    EXPECT_NE(upgrade_.OtherDatabaseErrors.front().find("Table 'Seating'"), std::string::npos);
    EXPECT_NE(Query(Db() / "Seating.DB", "PRAGMA table_info(Seating)").find("CameraPreset"), std::string::npos);
    EXPECT_NE(Query(Db() / "Agenda.db", "PRAGMA table_info(Agenda)").find("VotingYesDescription"), std::string::npos);
  }
}

TEST_F(TableUpgradeTest, ReadOnlyDatabaseFolderNamesTheTableAndChangesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  // A change in place (needs a journal beside the table) and a rebuild
  // (needs its keep folder).
  const std::vector<std::pair<unsigned, const char*>> cases = {{kOrganisationOld, "Table 'Organisation'"},
                                                               {kSeatingOld, "Table 'Seating'"}};
  for (const auto& [old, table] : cases) {
    SCOPED_TRACE(table);
    fs::remove_all(root_);
    MakeDatabase(Db(), old);
    auto before = Snapshot(root_);
    fs::permissions(Db(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    try {
      upgrade_.UpgradeTables();
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(table), std::string::npos) << error.what();
    }
    fs::permissions(Db(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(Snapshot(root_), before);
  }
}

}  // namespace
}  // namespace vandrel
