// The program's start on a database list that names a folder which is gone:
// the operator is told, the standard database is opened, and no file is made
// outside the data root (the working directory least of all).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

TEST(MainFormStartUp, AListEntryNamingAMissingFolderIsReportedAndTheStandardDatabaseOpens) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(2)) << run.Error();
  const fs::path list = run.DataRoot() / "qvdbconf2";
  test::WriteFileText(list, test::ReadFileText(list) + "Gone\r\n\\DB_Gone\r\n");
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("SelectedDatabase", 1);
  }
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();

  const std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), before + 1) << test::ReadFileText(run.Root() / "dialogs.log");
  EXPECT_NE(boxes.back().find("The database folder " + (run.DataRoot() / "DB_Gone").string() + " does not exist"),
            std::string::npos)
      << boxes.back();
  // The standard database's two delegates are the meeting's.
  ASSERT_TRUE(run.ShowPageOf("DelegateDBGrid")) << run.Error();
  EXPECT_EQ(run.Value("rows DelegateDBGrid"), "2");
  EXPECT_FALSE(fs::exists(run.DataRoot() / "DB_Gone"));
  EXPECT_TRUE(fs::is_empty(run.WorkingDirectory())) << "files made in the working directory";
  ASSERT_TRUE(run.Close()) << run.Error();
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    EXPECT_EQ(store.ReadInteger("SelectedDatabase"), 0) << "the next start opens the standard database";
  }
}

}  // namespace
}  // namespace vandrel
