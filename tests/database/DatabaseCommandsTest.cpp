/*
 * Runs the create, rename, delete, backup and restore commands on real files in a temporary folder
 * and compares what is left on disk with what should be there. Each test builds its own Home,
 * whose folders object and file operation are shared with the commands, so a change to the
 * database list shows in memory as well as in the list file. Databases are addressed by their
 * position in the list, counted from 0. Failures are brought about in two ways: a hook that makes
 * writing a chosen file name fail, and kill points that end a child process in the middle of a
 * command.
 */
#include "database/DatabaseCommands.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// A private home with a data root holding DB_Standard and DB_1, and a program
// folder with small stand-in templates.
struct Home {
  // The order of these members matters: they are initialised from top to bottom, root and folders
  // are built from base, and commands is given folders and fileOperation.
  fs::path base = test::MakeTempFolder("dbcommands");
  fs::path root = base / "QVDB3";
  DatabaseFolders folders{DatabaseLocations{base / "bin", base / "appdata", base / "documents"}};
  TFsFileOperation fileOperation;
  DatabaseCommands commands{folders, fileOperation};

  Home() {
    // Each file holds a text of its own, so a test can tell from the content alone whether a table
    // came from the templates, from DB_Standard or from DB_1.
    test::WriteFileText(base / "bin" / "DBTemplates" / "Delegate.db", "empty delegates");
    test::WriteFileText(base / "bin" / "DBTemplates" / "Seating.db", "empty seats");
    test::WriteFileText(root / "DB_Standard" / "Delegate.db", "standard delegates");
    test::WriteFileText(root / "DB_Standard" / "Seating.db", "standard seats");
    test::WriteFileText(root / "DB_1" / "Delegate.db", "board delegates");
    test::WriteFileText(root / "VRSViews.db", "shared views");
    folders.ProgramFolder = base / "bin";
    folders.DataRoot = root;
    // The list holds two strings for each database, its display name and then its folder. Position
    // 0 is therefore Standard in DB_Standard and position 1 is Council in DB_1.
    folders.DatabaseList = {"Standard", "\\DB_Standard", "Council", "\\DB_1"};
    fileOperation.SetOptions(kDatabaseCommandOptions);
    // Puts the list on disk, where the tests compare it byte for byte. The result is false on
    // success, the reverse of the command results. EXPECT is used because a constructor cannot
    // contain gtest's ASSERT macros.
    EXPECT_FALSE(folders.SaveDatabaseList());
  }
  std::string ListFile() const { return test::ReadFileText(root / "qvdbconf2"); }
};

TEST(DatabaseCommandsTest, CreateMakesTheNextFolderFromTheTemplatesAndNamesItInTheList) {
  Home home;
  EXPECT_EQ(home.commands.NextFreeFolderName(), "\\DB_2");
  ASSERT_TRUE(home.commands.Create("Board"));
  EXPECT_EQ(home.ListFile(), "Standard\r\n\\DB_Standard\r\nCouncil\r\n\\DB_1\r\nBoard\r\n\\DB_2\r\n");
  // FileTree maps each relative path to its content, so this one comparison proves that no
  // template is left out, altered or joined by another file.
  EXPECT_EQ(test::FileTree(home.root / "DB_2"), test::FileTree(home.base / "bin" / "DBTemplates"));
  EXPECT_EQ(home.commands.NextFreeFolderName(), "\\DB_3");

  // A copy takes the tables of the database chosen, never its backup.
  test::WriteFileText(home.root / "DB_1" / "Backup" / "Delegate.db", "old board");
  // The second argument is the position of the database to copy from; without it, as for Board
  // above, the templates are used.
  ASSERT_TRUE(home.commands.Create("Council copy", 1));
  EXPECT_EQ(test::FileTree(home.root / "DB_3"),
            (std::map<std::string, std::string>{{"Delegate.db", "board delegates"}}));
  EXPECT_EQ(home.folders.DatabaseList.back(), "\\DB_3");
}

// A refused name is told with its cause, naming the character where one is
// the cause.
TEST(DatabaseCommandsTest, NamesAreCheckedExactlyAndUnsafeOnesRefused) {
  Home home;
  using Check = DatabaseCommands::NameCheck;
  // Names are compared exactly, so "standard" and "Standard " are free although "Standard" is
  // used. One literal is split after \xB5 because a hex escape would otherwise swallow the letters
  // "da" that follow it.
  const struct {
    std::string name;
    Check check;
    const char* cause = "";  // in the refusal's text
  } cases[] = {
      {"Standard", Check::Used},
      {"standard", Check::Free},
      {"Standard ", Check::Free},
      {"", Check::Free},
      {"Café 2027", Check::Free},
      {"..", Check::Invalid, "cannot be \"..\""},
      {".", Check::Invalid, "cannot be \".\""},
      {"..\\..\\etc", Check::Invalid, "the character \"\\\""},
      {"a/b", Check::Invalid, "the character \"/\""},
      {"two\r\nlines", Check::Invalid, "a line break"},
      {"tab\there", Check::Invalid, "a control character (U+0009)"},
      {"\xE2\x82\xAC uro", Check::Free},  // in the list file's code page
      {"\xE4\xB8\xAD\xE6\x96\x87", Check::Invalid, "\"\xE4\xB8\xAD\" (U+4E2D) is not one of them"},
      {"Zas\xD0\xB5"
       "dani\xD0\xB5",
       Check::Invalid, "\"\xD0\xB5\" (U+0435)"},
      {"\xFF\xFE", Check::Invalid, "UTF-8 text"},
  };
  const std::string before = home.ListFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(home.commands.CheckName(c.name), c.check);
    // Free names stop here, before Create, so that the list and the folders stay as they were for
    // the comparison after the loop.
    if (c.check == DatabaseCommands::NameCheck::Free) continue;
    DatabaseCommandResult created = home.commands.Create(c.name);
    EXPECT_FALSE(created);
    EXPECT_FALSE(created.error.empty());
    EXPECT_NE(created.error.find(c.cause), std::string::npos) << created.error;
    if (c.check == Check::Invalid) {
      // For an invalid name Create passes on the text of NameFault unchanged. A used name has its
      // own message, which is checked at the end of the test.
      EXPECT_EQ(created.error, DatabaseCommands::NameFault(c.name));
    }
    EXPECT_FALSE(home.commands.Rename(1, c.name));
  }
  EXPECT_EQ(home.ListFile(), before);
  EXPECT_FALSE(fs::exists(home.root / "DB_2")) << "no folder is left by a refused name";
  // Renaming a database to its own name is refused like any used name.
  EXPECT_EQ(home.commands.Rename(1, "Council").error, "The database name is already used!");
}

TEST(DatabaseCommandsTest, RenameChangesOnlyTheDisplayName) {
  Home home;
  ASSERT_TRUE(home.commands.Rename(1, "Board"));
  // Only the third line of the file differs. The folder line below it stays the same, and that is
  // what keeps the renamed database joined to its tables.
  EXPECT_EQ(home.ListFile(), "Standard\r\n\\DB_Standard\r\nBoard\r\n\\DB_1\r\n");
  EXPECT_TRUE(fs::is_directory(home.root / "DB_1"));
}

TEST(DatabaseCommandsTest, AListThatCannotBeSavedLeavesFoldersAndListAsTheyWere) {
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    Home home;
    const std::string before = home.ListFile();
    // The list in memory is kept as well as the file, since a command that fails to save must also
    // take back its change to folders.DatabaseList.
    const auto memory = home.folders.DatabaseList;
    const auto tree = test::FileTree(home.root);
    // Only writing the list file fails. Create can thus copy its tables into a new folder and must
    // remove it again, and Delete must not lose the tables when the shortened list cannot be
    // stored.
    SetFileFaultHook(
        [&](const fs::path& target) { return target.filename() == "qvdbconf2" ? fault : FileFault::None; });
    DatabaseCommandResult created = home.commands.Create("Board");
    DatabaseCommandResult renamed = home.commands.Rename(0, "Main");
    DatabaseCommandResult deleted = home.commands.Delete(1);
    // The hook refers to the loop's own fault variable, so it is removed before that ends, and
    // before the checks, so that no later write meets the fault.
    SetFileFaultHook({});
    EXPECT_FALSE(created);
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(deleted);
    EXPECT_NE(created.error.find("qvdbconf2"), std::string::npos) << created.error;
    EXPECT_EQ(home.ListFile(), before);
    EXPECT_EQ(home.folders.DatabaseList, memory);
    auto after = test::FileTree(home.root);
    // A crash before the rename leaves the writer's temporary, for the next writer to remove.
    std::erase_if(after, [](const auto& e) { return IsTemporaryFileName(e.first); });
    EXPECT_EQ(after, tree) << "the new folder is gone and the deleted database's files stay";
  }
}

TEST(DatabaseCommandsTest, ACreateWhoseCopyFailsLeavesNoFolderAndNoLine) {
  Home home;
  const std::string before = home.ListFile();
  // The fault is tied to the file name Seating.db, so Delegate.db may already have been copied
  // when Create fails. The half-filled DB_2 has to go as a whole.
  SetFileFaultHook(
      [](const fs::path& target) { return target.filename() == "Seating.db" ? FileFault::DiskFull : FileFault::None; });
  DatabaseCommandResult created = home.commands.Create("Board");
  SetFileFaultHook({});
  EXPECT_FALSE(created);
  EXPECT_FALSE(fs::exists(home.root / "DB_2"));
  EXPECT_EQ(home.ListFile(), before);
  // The template folder gone: a clear message, nothing made.
  fs::remove_all(home.base / "bin" / "DBTemplates");
  created = home.commands.Create("Board");
  EXPECT_NE(created.error.find("DBTemplates"), std::string::npos) << created.error;
  EXPECT_FALSE(fs::exists(home.root / "DB_2"));
}

TEST(DatabaseCommandsTest, DeleteRemovesTheEntryTheFilesAndAnEmptyFolder) {
  Home home;
  ASSERT_TRUE(home.commands.Delete(1));
  EXPECT_EQ(home.ListFile(), "Standard\r\n\\DB_Standard\r\n");
  EXPECT_FALSE(fs::exists(home.root / "DB_1"));

  // A sub-folder (a backup) keeps the folder, so its number is not used again.
  ASSERT_TRUE(home.commands.Create("Board"));
  // Board was created in DB_1 again, because the first Delete had removed that folder and freed
  // its number. Its position in the list is 1 once more.
  ASSERT_TRUE(home.commands.Backup(1));
  ASSERT_TRUE(home.commands.Delete(1));
  EXPECT_TRUE(fs::is_directory(home.root / "DB_1" / "Backup"));
  EXPECT_FALSE(fs::exists(home.root / "DB_1" / "Delegate.db"));
  // The list no longer names DB_1, yet the number counts as taken because the folder still exists.
  // The free name depends on the disk, not on the list alone.
  EXPECT_EQ(home.commands.NextFreeFolderName(), "\\DB_2");

  // A folder deleted by another process leaves only its entry to remove.
  ASSERT_TRUE(home.commands.Create("Gone"));
  fs::remove_all(home.root / "DB_2");
  // "Gone" went into DB_2 and took position 1, as Board's entry had been removed. Delete succeeds
  // with no folder there, so such an entry can still be cleared from the list.
  EXPECT_TRUE(home.commands.Delete(1));
  EXPECT_EQ(home.ListFile(), "Standard\r\n\\DB_Standard\r\n");
}

TEST(DatabaseCommandsTest, BackupTwiceReplacesTheFilesAndTheTime) {
  Home home;
  EXPECT_FALSE(home.commands.BackupOf(0).exists);
  ASSERT_TRUE(home.commands.Backup(0));
  const fs::path backup = home.root / "DB_Standard" / "Backup";
  // BT is an empty file written along with the tables. Its modification time serves as the time of
  // the backup, which is why the test can age the backup by touching this file alone.
  EXPECT_EQ(test::FileTree(backup),
            (std::map<std::string, std::string>{
                {"BT", ""}, {"Delegate.db", "standard delegates"}, {"Seating.db", "standard seats"}}));
  // Age the first backup's stamp so that the second one shows a later time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(5);
  fs::last_write_time(backup / "BT", old);
  DatabaseBackupState first = home.commands.BackupOf(0);
  ASSERT_TRUE(first.exists && first.time);

  test::WriteFileText(home.root / "DB_Standard" / "Delegate.db", "changed delegates");
  // A file that is in the backup but not in the database. It must disappear with the second
  // backup, which shows that the folder is replaced and not merely written over.
  test::WriteFileText(backup / "Extra.db", "only in the backup");
  ASSERT_TRUE(home.commands.Backup(0));
  EXPECT_EQ(test::FileTree(backup),
            (std::map<std::string, std::string>{
                {"BT", ""}, {"Delegate.db", "changed delegates"}, {"Seating.db", "standard seats"}}))
      << "the new backup replaces the old one as a whole";
  DatabaseBackupState second = home.commands.BackupOf(0);
  ASSERT_TRUE(second.time);
  // The first stamp was set five hours back and the second is about now, so they lie some five
  // hours apart. Asking for more than four leaves room for clock and file-time rounding.
  EXPECT_GT(*second.time, *first.time + std::chrono::hours(4));
  // Nothing of the commands' own work is left in the database folder.
  EXPECT_EQ(test::FileTree(home.root / "DB_Standard").count(".Backup.new"), 0u);
  EXPECT_EQ(test::FileTree(home.root / "DB_Standard").count(".Backup.old"), 0u);
}

// The program's file-operation component may carry the collision option
// (a target that exists gets a "name (2)" beside it): a second backup must
// still replace the first, and a restore bring back the latest backup alone.
TEST(DatabaseCommandsTest, BackupTwiceThenRestoreBringsBackTheSecondBackupWhateverTheCollisionOption) {
  for (TFsFileOpOptions options :
       {kDatabaseCommandOptions, kFsDefaultOptions, kDatabaseCommandOptions | TFsFileOpOption::foRenameCollision}) {
    Home home;
    // Replaces the options set by Home's constructor. The commands use this same object, so they
    // meet whatever options the program has left on it.
    home.fileOperation.SetOptions(options);
    const fs::path folder = home.root / "DB_Standard";
    ASSERT_TRUE(home.commands.Backup(0));
    test::WriteFileText(folder / "Delegate.db", "second delegates");
    test::WriteFileText(folder / "Seating.db", "second seats");
    ASSERT_TRUE(home.commands.Backup(0));
    test::WriteFileText(folder / "Delegate.db", "changed after both");
    test::WriteFileText(folder / "Seating.db", "changed after both");
    ASSERT_TRUE(home.commands.Restore(0));
    // The whole tree is compared, so a copy placed beside an existing file under a numbered name
    // would show up as an extra entry, in the database folder as well as in the backup.
    EXPECT_EQ(test::FileTree(folder), (std::map<std::string, std::string>{{"Backup", "<folder>"},
                                                                          {"Backup/BT", ""},
                                                                          {"Backup/Delegate.db", "second delegates"},
                                                                          {"Backup/Seating.db", "second seats"},
                                                                          {"Delegate.db", "second delegates"},
                                                                          {"Seating.db", "second seats"}}));
  }
}

TEST(DatabaseCommandsTest, ABackupThatFailsHalfWayLeavesThePreviousBackupWhole) {
  Home home;
  ASSERT_TRUE(home.commands.Backup(0));
  const fs::path folder = home.root / "DB_Standard";
  const auto previous = test::FileTree(folder / "Backup");
  test::WriteFileText(folder / "Delegate.db", "new delegates");
  test::WriteFileText(folder / "Seating.db", "new seats");
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Backup meets the fault at Seating.db, when the new Delegate.db may already be copied.
    // Comparing with the previous tree shows that the new copies are gathered elsewhere until they
    // are complete.
    SetFileFaultHook(
        [&](const fs::path& target) { return target.filename() == "Seating.db" ? fault : FileFault::None; });
    DatabaseCommandResult result = home.commands.Backup(0);
    SetFileFaultHook({});
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(test::FileTree(folder / "Backup"), previous);
    // Two tables, the Backup folder and its three entries make 6. A working folder left behind
    // would raise the number.
    EXPECT_EQ(test::FileTree(folder).size(), 2 + 1 + previous.size()) << "no working folder stays";
  }
  // A database folder removed by another process: a message, no folder made.
  fs::remove_all(home.root / "DB_1");
  DatabaseCommandResult result = home.commands.Backup(1);
  EXPECT_NE(result.error.find("DB_1"), std::string::npos);
  EXPECT_FALSE(fs::exists(home.root / "DB_1"));
}

TEST(DatabaseCommandsTest, RestorePutsTheBackupBackAndKeepsItsMarker) {
  Home home;
  const fs::path folder = home.root / "DB_Standard";
  ASSERT_TRUE(home.commands.Backup(0));
  test::WriteFileText(folder / "Delegate.db", "ruined");
  test::WriteFileText(folder / "New.db", "made after the backup");
  ASSERT_TRUE(home.commands.Restore(0));
  EXPECT_EQ(test::ReadFileText(folder / "Delegate.db"), "standard delegates");
  // A restore writes back the tables the backup holds and leaves other files alone, unlike a
  // backup, which replaces its target as a whole.
  EXPECT_EQ(test::ReadFileText(folder / "New.db"), "made after the backup");
  // The marker belongs to the backup folder only. Copied into the database folder, it would be
  // saved with the tables by the next backup.
  EXPECT_FALSE(fs::exists(folder / "BT"));
  EXPECT_TRUE(fs::exists(folder / "Backup" / "BT"));
  EXPECT_EQ(test::FileTree(folder).size(), 3u + 1u + 3u);  // three files, the backup folder and its three
}

TEST(DatabaseCommandsTest, ARestoreThatFailsLeavesTheDatabaseAsItWas) {
  Home home;
  const fs::path folder = home.root / "DB_Standard";
  ASSERT_TRUE(home.commands.Backup(0));
  test::WriteFileText(folder / "Delegate.db", "current delegates");
  test::WriteFileText(folder / "Seating.db", "current seats");
  const auto before = test::FileTree(folder);
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Failing at the second table checks that a restore does not mix states: the restored
    // Delegate.db must not appear beside the current Seating.db.
    SetFileFaultHook(
        [&](const fs::path& target) { return target.filename() == "Seating.db" ? fault : FileFault::None; });
    DatabaseCommandResult result = home.commands.Restore(0);
    SetFileFaultHook({});
    EXPECT_FALSE(result);
    EXPECT_EQ(test::FileTree(folder), before);
  }
  // A backup removed by another process: a message, the database untouched.
  fs::remove_all(folder / "Backup");
  EXPECT_FALSE(home.commands.Restore(0));
  EXPECT_EQ(test::FileTree(folder).count("Delegate.db"), 1u);
}

TEST(DatabaseCommandsTest, ABackupWithoutItsMarkerIsOfUnknownTimeAndStillRestores) {
  Home home;
  const fs::path folder = home.root / "DB_Standard";
  ASSERT_TRUE(home.commands.Backup(0));
  fs::remove(folder / "Backup" / "BT");
  // Whether a backup exists is judged by its folder, and its time by the marker, so losing BT
  // costs only the time.
  DatabaseBackupState state = home.commands.BackupOf(0);
  EXPECT_TRUE(state.exists);
  EXPECT_FALSE(state.time);
  test::WriteFileText(folder / "Delegate.db", "ruined");
  ASSERT_TRUE(home.commands.Restore(0));
  EXPECT_EQ(test::ReadFileText(folder / "Delegate.db"), "standard delegates");
}

// A backup or a restore killed (SIGKILL in a child) at a kill point: what the
// next look at the database finds is the whole old state or the whole new
// one, never the half-swapped folders the kill left.
#define EXPECT_KILLED_AT(point, body)             \
  EXPECT_EXIT(                                    \
      {                                           \
        ::setenv("VANDREL_KILL_POINT", point, 1); \
        ReadKillPointsFromEnvironment();          \
        body;                                     \
        ::_exit(0);                               \
      },                                          \
      ::testing::KilledBySignal(SIGKILL), "kill point")

TEST(DatabaseCommandsTest, AKilledBackupLeavesTheOldOrTheNewBackupWhole) {
  // The number after # tells which passing of the point kills the process. With two tables to
  // copy, the first case ends the child at the second written file, before the finished backup has
  // taken the old one's place.
  const struct {
    const char* point;
    const char* delegates;  // in the backup afterwards
  } cases[] = {
      {"file-copy.written#2", "standard delegates"},  // copying: the old backup stays
      {"backup.old-set-aside", "new delegates"},      // between the renames: the new one is complete
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    Home home;
    const fs::path folder = home.root / "DB_Standard";
    ASSERT_TRUE(home.commands.Backup(0));
    test::WriteFileText(folder / "Delegate.db", "new delegates");
    // The child process alone sets the variable and dies, so this process keeps its Home and sees
    // just the files left on disk. If the point were never reached, the child would exit with 0
    // and the expectation would fail.
    EXPECT_KILLED_AT(c.point, home.commands.Backup(0));

    // This call has to come before the file checks: it is the first look at the database after the
    // kill, and the folders must be whole again once it returns.
    EXPECT_TRUE(home.commands.BackupOf(0).exists);
    EXPECT_EQ(test::ReadFileText(folder / "Backup" / "Delegate.db"), c.delegates);
    EXPECT_EQ(test::ReadFileText(folder / "Backup" / "Seating.db"), "standard seats");
    EXPECT_TRUE(fs::exists(folder / "Backup" / "BT"));
    EXPECT_FALSE(fs::exists(folder / ".Backup.new"));
    EXPECT_FALSE(fs::exists(folder / ".Backup.old"));
    // And the next backup works on it.
    ASSERT_TRUE(home.commands.Backup(0));
    EXPECT_EQ(test::ReadFileText(folder / "Backup" / "Delegate.db"), "new delegates");
  }
}

TEST(DatabaseCommandsTest, AKilledRestoreLeavesTheDatabaseAsItWasOrWhollyRestored) {
  // Once the first table has been swapped in, the restore is carried through to the end and not
  // undone. Before that, the copies beside the database are dropped and the current tables stay.
  const struct {
    const char* point;
    bool restored;
  } cases[] = {
      {"file-copy.written#1", false},     // copying beside the database
      {"restore.entry-swapped#1", true},  // one table swapped in, the other not yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    Home home;
    const fs::path folder = home.root / "DB_Standard";
    ASSERT_TRUE(home.commands.Backup(0));
    test::WriteFileText(folder / "Delegate.db", "current delegates");
    test::WriteFileText(folder / "Seating.db", "current seats");
    EXPECT_KILLED_AT(c.point, home.commands.Restore(0));

    // The next start sets up the databases and opens this one.
    DatabaseFolders again = home.folders;
    again.EnginePrivateFolder = home.root / "QVControl";
    // Setting up the databases is what settles the interrupted restore here, so the tree is read
    // only afterwards. Any problem it reports fails the test with its text.
    const auto problems = again.SetUpDatabases(home.fileOperation, nullptr);
    for (const DatabaseSetupProblem& p : problems) ADD_FAILURE() << p.text;
    EXPECT_EQ(again.DatabaseFolder, folder);
    const auto tree = test::FileTree(folder);
    EXPECT_EQ(test::ReadFileText(folder / "Delegate.db"), c.restored ? "standard delegates" : "current delegates");
    EXPECT_EQ(test::ReadFileText(folder / "Seating.db"), c.restored ? "standard seats" : "current seats");
    EXPECT_FALSE(fs::exists(folder / ".Restore.new"));
    EXPECT_FALSE(fs::exists(folder / ".Restore.old"));
    EXPECT_FALSE(fs::exists(folder / "BT"));
    // Two tables, the Backup folder and its three entries again make 6, so neither working folders
    // nor temporary files remain.
    EXPECT_EQ(tree.size(), 2u + 1u + 3u);
  }
}

}  // namespace
}  // namespace vandrel
