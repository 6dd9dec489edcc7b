// The program's start on a database list that names a folder which is gone:
// the operator is told, the standard database is opened, and no file is made
// outside the data root (the working directory least of all), also when the
// list names no folder that exists and a conference is started.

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

// The list's only database folder is gone: no database opens, yet a
// conference can start. Its times are kept nowhere without a delegate log,
// and nothing goes into the working directory.
TEST(MainFormStartUp, AConferenceWithoutADatabaseWritesNothingIntoTheWorkingDirectory) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(2)) << run.Error();
  test::WriteFileText(run.DataRoot() / "qvdbconf2", "Standard\r\n\\DB_Gone\r\n");
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  std::string made;
  for (const fs::directory_entry& entry : fs::directory_iterator(run.WorkingDirectory()))
    made += " " + entry.path().filename().string();
  EXPECT_EQ(made, "") << "files made in the working directory";
  EXPECT_FALSE(fs::exists(run.DataRoot() / "DB_Gone"));
}

}  // namespace
}  // namespace vandrel
