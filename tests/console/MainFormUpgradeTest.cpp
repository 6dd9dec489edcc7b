// The program on databases an older version wrote: its start upgrades every
// listed database before it opens the chosen one with all its rows, and the
// close of the database manager upgrades what was put in meanwhile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"
#include "tests/database/OldDatabases.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// The columns the upgrades add, one per older layout.
void ExpectCurrentLayout(const fs::path& folder) {
  const struct {
    const char* file;
    const char* table;
    const char* column;
  } added[] = {{"Delegate.DB", "Delegate", "IDNumber"},          {"Delegate.DB", "Delegate", "DelFunction"},
               {"Organisation.db", "Organisation", "GroupTime"}, {"FeeType.db", "FeeType", "FeeMethod"},
               {"Seating.DB", "Seating", "CameraPreset"},        {"Agenda.db", "Agenda", "VotingYesDescription"}};
  for (const auto& c : added)
    EXPECT_EQ(test::Sqlite(folder / c.file, std::string("SELECT count(*) FROM pragma_table_info('") + c.table +
                                                "') WHERE name = '" + c.column + "';"),
              "1\n")
        << (folder / c.file) << " has no " << c.column;
}

TEST(MainFormUpgrade, EveryOpeningOfTheTablesUpgradesTheListedDatabasesWithAllTheirRows) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(2)) << run.Error();
  const fs::path standard = run.DataRoot() / "DB_Standard", second = run.DataRoot() / "DB_1";
  fs::copy(standard, second, fs::copy_options::recursive);
  const fs::path list = run.DataRoot() / "qvdbconf2";
  test::WriteFileText(list, test::ReadFileText(list) + "Second\r\n\\DB_1\r\n");
  // The opened database with 4 + 300 delegates and 2 agenda matters, the
  // other one as small, both in every older layout.
  test::ReplaceWithOldTables(standard, test::old_layouts::kAllOld);
  test::AddOldDelegates(standard, 300);
  test::ReplaceWithOldTables(second, test::old_layouts::kAllOld);
  const std::size_t boxes = run.Boxes().size();

  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), boxes) << test::ReadFileText(run.Root() / "dialogs.log");
  ASSERT_TRUE(run.ShowPageOf("DelegateDBGrid")) << run.Error();
  EXPECT_EQ(run.Value("rows DelegateDBGrid"), "304");
  ASSERT_TRUE(run.ShowPageOf("AgendaDBGrid")) << run.Error();
  EXPECT_EQ(run.Value("rows AgendaDBGrid"), "2");
  ExpectCurrentLayout(standard);
  ExpectCurrentLayout(second);
  EXPECT_EQ(test::Sqlite(standard / "Delegate.DB",
                         "SELECT LastName, DelFunction, Present FROM Delegate WHERE "
                         "DelegateID = 1;"),
            "Ames|Chair|No\n");

  // The second database back in its older layouts while the program runs:
  // the database manager's close opens the tables again, upgrading it.
  test::ReplaceWithOldTables(second, test::old_layouts::kAllOld);
  ASSERT_TRUE(run.Step("click ManageDatabaseMenu")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return test::ProgramRun::Listed(run.Command("windows"), "ManageDatabaseForm"); },
                          std::chrono::seconds(30)))
      << "the database manager did not open";
  ASSERT_TRUE(run.Step("click CloseButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return !test::ProgramRun::Listed(run.Command("windows"), "ManageDatabaseForm"); },
                          std::chrono::seconds(30)))
      << "the database manager did not close";
  EXPECT_EQ(run.Boxes().size(), boxes) << test::ReadFileText(run.Root() / "dialogs.log");
  ExpectCurrentLayout(second);
  EXPECT_EQ(test::Sqlite(second / "Seating.DB", "SELECT SeatNumber, CameraPreset FROM Seating ORDER BY SeatNumber;"),
            "3|3\n12|12\n500|500\n");
  ASSERT_TRUE(run.ShowPageOf("DelegateDBGrid")) << run.Error();
  EXPECT_EQ(run.Value("rows DelegateDBGrid"), "304");
  ASSERT_TRUE(run.Close()) << run.Error();
}

}  // namespace
}  // namespace vandrel
