/*
 * Runs the database part of the program's start on throwaway homes and checks the folders, list
 * file, settings and tables it leaves. Install builds a program folder with tiny templates, and
 * its Start calls SetUpDataRoot, SetUpDatabases and ReplaceWorkTables in that order, so calling it
 * again on the same Install acts as the next start. The tests prepare the disk or set the global
 * file fault hook before a start, then read the files and the reported problems. Much of this
 * rests on the list file qvdbconf2: while it is missing, a start creates, converts or imports the
 * databases; once it is there, the start reads it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"  // with the folders: one definition of their value name
#include "platform/os/AtomicFile.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// A program folder with small stand-in template folders, and an empty home.
struct Install {
  // The members below are built from base in the order of declaration, so it has to stay first.
  fs::path base = test::MakeTempFolder("install");
  fs::path program = base / "bin";
  // The order is program, application data, documents. The data root goes below the second one.
  DatabaseLocations where{program, base / "appdata", base / "documents"};
  SettingsStore settings{base / "config" / "QVControl.reg"};

  Install() {
    // The contents differ from table to table, so a test can tell which template a file was copied
    // from.
    test::WriteFileText(program / "DBTemplates" / "Delegate.db", "empty delegates");
    test::WriteFileText(program / "DBTemplates" / "Seating.db", "empty seats");
    test::WriteFileText(program / "DBTemplates2" / "VRSViews.db", "empty views");
    test::WriteFileText(program / "DBTemplates2" / "VISCAPresets.db", "empty presets");
    // DelegateUnitTest gets a template as well, although a start does not copy it; one test asks
    // for it by name.
    for (const char* table : {"SpeakerList", "ReplyList", "SeatInformation", "DelegateUnitTest"})
      test::WriteFileText(program / "DBWork" / WorkTableFileName(table), std::string("empty ") + table);
    // Opened here once, so the tests can read and write the selected database without naming the
    // key again.
    settings.OpenKey("\\Software\\Vandrel\\QVControl", true);
  }

  // One start: the steps of the constructor that concern the layout.
  DatabaseFolders Start(std::vector<DatabaseSetupProblem>* problems = nullptr) {
    // SetUpDataRoot has to come first, as it fixes the data root the other two steps work in. Each
    // call uses a new object, so nothing carries over from an earlier start except the files and
    // settings.
    DatabaseFolders folders(where);
    folders.SetUpDataRoot();
    TFsFileOperation fileOperation;
    auto found = folders.SetUpDatabases(fileOperation, &settings);
    auto work = folders.ReplaceWorkTables();
    // Problems with the databases come before those with the work tables. Tests that look at
    // problems[0] depend on this order.
    found.insert(found.end(), work.begin(), work.end());
    // The caller's vector is replaced, not added to, so it can be reused for several starts.
    // Without a vector any problem fails the test, even one that is not an error, so a plain
    // Start() also checks that nothing was reported.
    if (problems)
      *problems = found;
    else
      for (const auto& p : found) ADD_FAILURE() << p.text;
    return folders;
  }
  // Spelled out here instead of read from DatabaseFolders, so a test can put files into the data
  // root before the first start.
  fs::path Root() const { return base / "appdata" / "Vandrel" / "QVDB3"; }
  // The bytes are written as given, so the caller supplies the CR LF line ends.
  void WriteList(const std::string& bytes) { test::WriteFileText(Root() / "qvdbconf2", bytes); }
};

TEST(DatabaseFoldersTest, FirstStartOnAnEmptyHomeMakesTheStandardDatabase) {
  Install install;
  DatabaseFolders folders = install.Start();
  const fs::path root = install.Root();
  EXPECT_EQ(folders.DataRoot, root);
  EXPECT_EQ(folders.OldDataRoot, install.base / "appdata" / "Vandrel" / "QVDB");
  EXPECT_EQ(folders.EnginePrivateFolder, root / "QVControl");
  EXPECT_EQ(folders.PersonalFolder, install.base / "documents");
  EXPECT_EQ(folders.ProgramFolder, install.program);
  EXPECT_TRUE(fs::is_directory(install.base / "documents"));
  EXPECT_TRUE(fs::is_directory(root / "QVControl"));

  // The list is plain text with two lines for each database, the display name and then its folder
  // below the data root.
  EXPECT_EQ(test::ReadFileText(root / "qvdbconf2"), "Standard\r\n\\DB_Standard\r\n");
  EXPECT_EQ(folders.DatabaseList, (std::vector<std::string>{"Standard", "\\DB_Standard"}));
  EXPECT_EQ(folders.DatabaseFolder, root / "DB_Standard");
  EXPECT_EQ(folders.SelectedDatabaseIndex, 0);
  // The first start also stores its choice, so the value exists for the next one.
  EXPECT_EQ(install.settings.ReadInteger("SelectedDatabase"), 0);
  EXPECT_STREQ(SelectedDatabaseValueName, "SelectedDatabase");
  // The whole tree is compared, so a missing or an extra table would show.
  EXPECT_EQ(test::FileTree(root / "DB_Standard"), test::FileTree(install.program / "DBTemplates"));
  EXPECT_EQ(test::ReadFileText(root / "VRSViews.db"), "empty views");
  EXPECT_EQ(test::ReadFileText(root / "VISCAPresets.db"), "empty presets");
  for (const char* table : {"SpeakerList", "ReplyList", "SeatInformation"})
    EXPECT_EQ(test::ReadFileText(root / WorkTableFileName(table)), std::string("empty ") + table);
  EXPECT_FALSE(fs::exists(root / WorkTableFileName("DelegateUnitTest"))) << "copied by its own data module";

  // The next start reads the list and copies no template again.
  test::WriteFileText(root / "DB_Standard" / "Delegate.db", "my delegates");
  // A changed table stands in for the user's data: copying the template again would bring back
  // "empty delegates".
  DatabaseFolders again = install.Start();
  EXPECT_EQ(again.DatabaseFolder, root / "DB_Standard");
  EXPECT_EQ(test::ReadFileText(root / "DB_Standard" / "Delegate.db"), "my delegates");
  EXPECT_EQ(again.DisplayName(again.SelectedDatabaseIndex), "Standard");

  // A lost list file: the next start makes the list again and keeps the
  // tables it finds.
  fs::remove(root / "qvdbconf2");
  test::WriteFileText(root / "VRSViews.db", "my views");
  std::vector<DatabaseSetupProblem> problems;
  install.Start(&problems);
  EXPECT_EQ(test::ReadFileText(root / "qvdbconf2"), "Standard\r\n\\DB_Standard\r\n");
  EXPECT_EQ(test::ReadFileText(root / "DB_Standard" / "Delegate.db"), "my delegates");
  EXPECT_EQ(test::ReadFileText(root / "VRSViews.db"), "my views");
  // One notice for each table that was there already and was kept: two in DB_Standard and two
  // shared ones. The work tables add none, as replacing them is normal.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].path, root / "DB_Standard" / "Delegate.db");
  // Keeping a table is reported but is not an error.
  EXPECT_FALSE(problems[0].error);
}

TEST(DatabaseFoldersTest, AFirstStartCutShortIsDoneAgainAtTheNextStart) {
  Install install;
  // A broken installation: no database templates.
  fs::rename(install.program / "DBTemplates", install.base / "aside");
  std::vector<DatabaseSetupProblem> problems;
  install.Start(&problems);
  // The missing folder is reported once, not once for each table in it.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].error);
  EXPECT_EQ(problems[0].path, install.program / "DBTemplates");
  EXPECT_NE(problems[0].text.find("DBTemplates"), std::string::npos) << problems[0].text;
  EXPECT_FALSE(fs::exists(install.Root() / "qvdbconf2")) << "no list names a database without tables";

  // A full disk while the list is written.
  fs::rename(install.base / "aside", install.program / "DBTemplates");
  // The fault concerns the list file alone. The tables are copied, and just the last step fails.
  SetFileFaultHook(
      [](const fs::path& p) { return p.filename() == "qvdbconf2" ? FileFault::DiskFull : FileFault::None; });
  install.Start(&problems);
  SetFileFaultHook({});
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].path, install.Root() / "qvdbconf2");
  // A list cut short must not stay behind, because the next start would take it for a finished
  // setup.
  EXPECT_FALSE(fs::exists(install.Root() / "qvdbconf2"));

  DatabaseFolders folders = install.Start(&problems);
  EXPECT_EQ(test::ReadFileText(install.Root() / "qvdbconf2"), "Standard\r\n\\DB_Standard\r\n");
  EXPECT_EQ(test::FileTree(install.Root() / "DB_Standard"), test::FileTree(install.program / "DBTemplates"));
  // The same four tables as after a lost list: two of the database and two shared ones, already
  // copied when writing the list failed.
  EXPECT_EQ(problems.size(), 4u) << "the tables copied before are kept";
  for (const auto& p : problems) EXPECT_FALSE(p.error) << p.text;
}

TEST(DatabaseFoldersTest, TheOlderListFileIsConverted) {
  Install install;
  // These files exist before the first start, so that start finds the older list in place of an
  // empty home.
  const fs::path root = install.Root();
  test::WriteFileText(
      root / "qvdbconf",
      "Board\r\nD:\\Data\\Board\r\nCommittee\r\nC:\\Vandrel\\QVDB3\\DB_1\\\r\nLinux\r\n/srv/data/Plenary\r\n");
  // Of the three folders just the selected one exists. The plain Start() below reports nothing, so
  // the missing folders of the other databases are no problem.
  fs::create_directories(root / "Board");
  install.settings.WriteInteger("SelectedDatabase", 0);
  DatabaseFolders folders = install.Start();
  EXPECT_EQ(test::ReadFileText(root / "qvdbconf2"),
            "Board\r\n\\Board\r\nCommittee\r\n\\DB_1\r\nLinux\r\n\\Plenary\r\n");
  EXPECT_FALSE(fs::exists(root / "qvdbconf"));
  EXPECT_EQ(folders.DatabaseFolder, root / "Board");
  EXPECT_FALSE(fs::exists(root / "DB_Standard")) << "not a first start";

  // A failed write keeps the older list for the next start.
  Install other;
  test::WriteFileText(other.Root() / "qvdbconf", "Board\r\nD:\\Data\\Board\r\n");
  // This fault hits each write, including those of the work tables. That is why only the first
  // problem is looked at below.
  SetFileFaultHook([](const fs::path&) { return FileFault::WriteError; });
  std::vector<DatabaseSetupProblem> problems;
  other.Start(&problems);
  SetFileFaultHook({});
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].path, other.Root() / "qvdbconf2");
  // The older list may go only once the new one is written; otherwise the names of the databases
  // would be lost.
  EXPECT_EQ(test::ReadFileText(other.Root() / "qvdbconf"), "Board\r\nD:\\Data\\Board\r\n");
  EXPECT_FALSE(fs::exists(other.Root() / "qvdbconf2"));
}

TEST(DatabaseFoldersTest, AMissingSelectionFallsBackToTheFirstDatabaseThatExists) {
  // index and folder are what the start should settle on, error whether it has to report one. With
  // index 1 stored and just DB_3 on disk, DB_2 is missing, the search from the top finds DB_1
  // missing too, and DB_3 at index 2 is taken.
  struct Case {
    const char* name;
    std::int32_t selected;
    std::vector<const char*> folders;  // made in the data root
    std::int32_t index;
    const char* folder;
    bool error;
  } cases[] = {
      {"index in range", 2, {"DB_1", "DB_2", "DB_3"}, 2, "DB_3", false},
      {"index beyond the list", 7, {"DB_1", "DB_2", "DB_3"}, 0, "DB_1", false},
      {"negative index", -1, {"DB_1", "DB_2", "DB_3"}, 0, "DB_1", false},
      {"folder vanished", 1, {"DB_1", "DB_3"}, 0, "DB_1", false},
      {"first folder vanished too", 1, {"DB_3"}, 2, "DB_3", false},
      {"no folder left", 1, {}, 0, "DB_1", true},
  };
  for (const auto& c : cases) {
    Install install;
    install.WriteList("Board\r\n\\DB_1\r\nCommittee\r\n\\DB_2\r\nPlenary\r\n\\DB_3\r\n");
    // The list names three databases in each case; only the folders made here differ.
    for (const char* f : c.folders) fs::create_directories(install.Root() / f);
    install.settings.WriteInteger("SelectedDatabase", c.selected);
    std::vector<DatabaseSetupProblem> problems;
    DatabaseFolders folders = install.Start(&problems);
    EXPECT_EQ(folders.SelectedDatabaseIndex, c.index) << c.name;
    EXPECT_EQ(folders.DatabaseFolder, install.Root() / c.folder) << c.name;
    // The index in use is written back, so the next start does not stumble over the old value
    // again. With no folder left this is 0, the first entry.
    EXPECT_EQ(install.settings.ReadInteger("SelectedDatabase"), c.index) << c.name;
    // A problem is reported exactly when the stored index could not be used. In the last case 1
    // becomes 0, so that one counts as well.
    EXPECT_EQ(problems.empty(), c.index == c.selected) << c.name;
    bool anyError = false, told = false;
    for (const auto& p : problems) {
      anyError |= p.error;
      told |= p.tell;
    }
    EXPECT_EQ(anyError, c.error) << c.name;
    // A folder that is gone is told to the operator; an index past the list quietly falls back.
    EXPECT_EQ(told, std::string(c.name).find("vanished") != std::string::npos || c.error) << c.name;
    EXPECT_FALSE(fs::exists(install.Root() / "DB_Standard")) << c.name << ": nothing is created";
    for (const char* f : {"DB_1", "DB_2", "DB_3"}) {
      // Compared as strings, because comparing the two char pointers would compare addresses.
      bool made = std::find_if(c.folders.begin(), c.folders.end(),
                               [&](const char* m) { return std::string(m) == f; }) != c.folders.end();
      EXPECT_EQ(fs::exists(install.Root() / f), made) << c.name << " " << f;
    }
  }
}

TEST(DatabaseFoldersTest, ListFileLinesPairsAndEntries) {
  Install install;
  fs::create_directories(install.Root() / "DB_1");
  fs::create_directories(install.Root() / "DB_2");
  // Five lines: two databases; the stray fifth is reported and never saved.
  install.WriteList("Board\r\n\\DB_1\r\n\r\n\\DB_2\r\nStray\r\n");
  // Index 1 is the pair with the empty name. Choosing it shows that the empty line was kept and
  // did not shift the lines after it.
  install.settings.WriteInteger("SelectedDatabase", 1);
  std::vector<DatabaseSetupProblem> problems;
  DatabaseFolders folders = install.Start(&problems);
  // Five lines make two whole pairs, with one line left over.
  EXPECT_EQ(folders.DatabaseCount(), 2);
  EXPECT_EQ(folders.DisplayName(1), "") << "an empty display name is a name";
  EXPECT_EQ(folders.DatabaseFolder, install.Root() / "DB_2");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_FALSE(problems[0].error);
  EXPECT_NE(problems[0].text.find("Stray"), std::string::npos);
  EXPECT_EQ(problems[0].path, install.Root() / "qvdbconf2");
  // The stray line is no longer in DatabaseList, so these two lines form the third pair. Had it
  // stayed, "Stray" would have been paired with "Plenary".
  folders.DatabaseList.push_back("Plenary");
  folders.DatabaseList.push_back("\\DB_3");
  // The call returns an error code, which converts to false on success.
  ASSERT_FALSE(folders.SaveDatabaseList());
  EXPECT_EQ(test::ReadFileText(install.Root() / "qvdbconf2"), "Board\r\n\\DB_1\r\n\r\n\\DB_2\r\nPlenary\r\n\\DB_3\r\n");

  // Entries lead into the data root only.
  struct Entry {
    // stored is the folder line as it stands in the list; inside tells whether FolderOf accepts
    // it. An empty path means refused.
    const char* stored;
    bool inside;
  } entries[] = {
      {"\\DB_1", true},    {"DB_1", true},        {"\\Sub\\DB_1", true},      {"\\DB_1\\", true},       {"\\", false},
      {"", false},         {"\\..\\etc", false},  {"\\DB_1\\..\\..", false},  {".\\", false},           {".", false},
      {"\\.\\.\\", false}, {"\\DB_1\\..", false}, {"\\DB_1\\..\\.\\", false}, {"\\Sub\\..\\DB_1", true}};
  for (const auto& e : entries) {
    // A list of one pair, so index 0 is the entry under test. \Sub\..\DB_1 comes down to DB_1 and
    // is accepted, while \DB_1\.. comes down to the data root itself and is refused like a path
    // that leads out of it.
    folders.DatabaseList = {"x", e.stored};
    const fs::path folder = folders.FolderOf(0);
    EXPECT_EQ(!folder.empty(), e.inside) << e.stored;
    if (!folder.empty()) {
      // A purely textual comparison, as most of these folders do not exist on disk. A result of
      // "." would mean the entry names the data root itself, where a database command would reach
      // the shared tables and the other databases.
      const fs::path relative = folder.lexically_normal().lexically_relative(install.Root().lexically_normal());
      EXPECT_FALSE(relative.empty() || relative == "." || relative == "./") << e.stored << " gives " << folder;
    }
  }
  // With one pair, index 1 is just past the end and -1 before the start. Both give an empty path.
  EXPECT_TRUE(folders.FolderOf(1).empty());
  EXPECT_TRUE(folders.FolderOf(-1).empty());
}

TEST(DatabaseFoldersTest, ListFileIsWrittenWholeInItsCodePage) {
  Install install;
  DatabaseFolders folders = install.Start();
  const fs::path file = install.Root() / "qvdbconf2";
  const std::string before = test::ReadFileText(file);

  // Faults while the list is saved leave the old list whole.
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    // The list in memory differs from the file, so a save that got through would change the bytes
    // compared below.
    folders.DatabaseList = {"Standard", "\\DB_Standard", "Board", "\\DB_1"};
    SetFileFaultHook([&](const fs::path&) { return fault; });
    // True means an error was returned. With CrashBeforeRename the new text has been written but
    // has not taken the file's name yet.
    EXPECT_TRUE(folders.SaveDatabaseList());
    SetFileFaultHook({});
    EXPECT_EQ(test::ReadFileText(file), before);
  }

  // Names in the code page of the file, and back.
  folders.DatabaseList = {"Caf\u00e9 \u20ac \u00fcber \u201cRat\u201d", "\\DB_1"};
  ASSERT_FALSE(folders.SaveDatabaseList());
  // The file is in Windows-1252: é is E9, the euro sign 80, ü FC and the curly quotes 93 and 94.
  // The literal is split after \xfc because a hex escape takes in all hex digits that follow, and
  // the b and e of "ber" are two of them.
  EXPECT_EQ(test::ReadFileText(file),
            "Caf\xe9 \x80 \xfc"
            "ber \x93Rat\x94\r\n\\DB_1\r\n");
  std::vector<std::string> lines;
  std::vector<DatabaseSetupProblem> problems;
  // Loading turns the bytes back into the same UTF-8 text, so a name survives saving and loading
  // unchanged.
  ASSERT_FALSE(folders.LoadDatabaseList(file, lines, problems));
  EXPECT_EQ(lines, folders.DatabaseList);

  // A name the code page cannot hold is refused; the file stays.
  folders.DatabaseList = {"\u65e5\u672c", "\\DB_2"};
  // Windows-1252 has no Japanese characters. Refusing the whole save is better than storing a name
  // with replacement characters, which could not be turned back.
  EXPECT_EQ(folders.SaveDatabaseList(), std::errc::illegal_byte_sequence);
  EXPECT_EQ(test::ReadFileText(file),
            "Caf\xe9 \x80 \xfc"
            "ber \x93Rat\x94\r\n\\DB_1\r\n");

  // Line ends: CR LF, LF or CR; a missing last line end loses nothing.
  EXPECT_EQ(DecodeListFile("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The empty line between the two line ends counts, as it may be an empty display name. The last
  // line end closes that line and does not begin a third.
  EXPECT_EQ(DecodeListFile("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(DecodeListFile("").empty());
}

TEST(DatabaseFoldersTest, AnEarlierDataRootIsImportedWhole) {
  Install install;
  const fs::path old = install.base / "appdata" / "Vandrel" / "QVDB";
  test::WriteFileText(old / "qvdbconf2", "Board\r\n\\DB_1\r\n");
  test::WriteFileText(old / "DB_1" / "Delegate.db", "board delegates");
  test::WriteFileText(old / "DB_1" / "Backup" / "Delegate.db", "backup");
  test::WriteFileText(old / "DB_1" / "Backup" / "BT", "");
  test::WriteFileText(old / "VRSViews.db", "board views");
  // Taken before the start, to compare both the copy and the earlier root with it afterwards.
  const auto oldTree = test::FileTree(old);

  DatabaseFolders folders = install.Start();
  const fs::path root = install.Root();
  // Checked entry by entry instead of comparing whole trees, because the new root also gets the
  // work tables and the QVControl folder.
  for (const auto& [name, contents] : oldTree) {
    ASSERT_TRUE(fs::exists(root / name)) << name;
    if (contents != "<folder>") {
      EXPECT_EQ(test::ReadFileText(root / name), contents) << name;
    }
  }
  EXPECT_EQ(test::FileTree(old), oldTree) << "the earlier root is left as it was";
  // The imported list counts as the setup, so no standard database is made beside it.
  EXPECT_FALSE(fs::exists(root / "DB_Standard"));
  EXPECT_EQ(folders.DatabaseFolder, root / "DB_1");
  EXPECT_EQ(folders.DatabaseList, (std::vector<std::string>{"Board", "\\DB_1"}));

  // The import's options stay with the import: a later backup through the
  // same component copies the tables only.
  TFsFileOperation fileOperation;
  DatabaseFolders second(install.where);
  second.SetUpDataRoot();
  // Without the list the root looks unfinished, and the earlier one is imported once more. The
  // tables from the first import are still there, yet no problem is reported.
  fs::remove(root / "qvdbconf2");  // so that this start imports again
  ASSERT_TRUE(second.SetUpDatabases(fileOperation, &install.settings).empty());
  const fs::path db = second.DatabaseFolder;
  // This is the copy a backup makes: the files of the database folder go into its own Backup
  // folder.
  ASSERT_TRUE(RunFileCommand(fileOperation, {TFsFileOp::fopCopy,
                                             "Making backup of the selected database...",
                                             {(db / "*.*").string()},
                                             (db / "Backup").string(),
                                             kDatabaseCommandOptions}))
      << fileOperation.ErrorText();
  EXPECT_EQ(test::ReadFileText(db / "Backup" / "Delegate.db"), "board delegates");
  // The source already contains a Backup folder. Copying subfolders as well would put it into
  // itself, as Backup/Backup.
  EXPECT_FALSE(fs::exists(db / "Backup" / "Backup"));

  // An import cut short is done again: the list comes last.
  Install cut;
  const fs::path cutOld = cut.base / "appdata" / "Vandrel" / "QVDB";
  test::WriteFileText(cutOld / "qvdbconf2", "Board\r\n\\DB_1\r\n");
  test::WriteFileText(cutOld / "DB_1" / "Delegate.db", "board delegates");
  // The fault hits the table inside DB_1, so the import stops partway through.
  SetFileFaultHook(
      [](const fs::path& p) { return p.filename() == "Delegate.db" ? FileFault::DiskFull : FileFault::None; });
  std::vector<DatabaseSetupProblem> problems;
  cut.Start(&problems);
  SetFileFaultHook({});
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].path, cut.Root() / "DB_1" / "Delegate.db");
  // With no list in the new root, the next start knows that the import has to be done again.
  EXPECT_FALSE(fs::exists(cut.Root() / "qvdbconf2"));
  // Called without a vector, so the repeated import also has to finish without a problem to
  // report.
  cut.Start();
  EXPECT_EQ(test::ReadFileText(cut.Root() / "DB_1" / "Delegate.db"), "board delegates");
}

TEST(DatabaseFoldersTest, RunTimeTablesAreEmptyAfterEveryStart) {
  Install install;
  install.Start();
  const fs::path root = install.Root();
  // The second round shows that a table which has already been replaced is replaced again.
  for (int run = 0; run < 2; ++run) {
    test::WriteFileText(root / "SpeakerList.db", "rows of the last meeting");
    // SQLite takes a journal beside a table as an unfinished change and would play its old pages
    // back into the new file. It has to go together with the table.
    test::WriteFileText(root / "SpeakerList.db-journal", "hot journal");
    test::WriteFileText(root / WorkTableFileName("SeatInformation"), "seats of the last meeting");
    install.Start();
    EXPECT_EQ(test::ReadFileText(root / "SpeakerList.db"), "empty SpeakerList");
    EXPECT_EQ(test::ReadFileText(root / WorkTableFileName("SeatInformation")), "empty SeatInformation");
    EXPECT_FALSE(fs::exists(root / "SpeakerList.db-journal"));
  }

  // A template that cannot be copied: no row of the last run survives.
  test::WriteFileText(root / "ReplyList.db", "replies of the last meeting");
  test::WriteFileText(root / WorkTableFileName("SeatInformation"), "seats of the last meeting");
  // One table fails because its template is missing, the other because the disk is full while its
  // copy is written.
  fs::remove(install.program / "DBWork" / "ReplyList.db");
  SetFileFaultHook([](const fs::path& p) {
    return p.filename() == WorkTableFileName("SeatInformation") ? FileFault::DiskFull : FileFault::None;
  });
  std::vector<DatabaseSetupProblem> problems;
  install.Start(&problems);
  SetFileFaultHook({});
  ASSERT_EQ(problems.size(), 2u);
  // A missing template is reported under its own path, a failed copy under that of the target.
  EXPECT_EQ(problems[0].path, install.program / "DBWork" / "ReplyList.db");
  EXPECT_EQ(problems[1].path, root / WorkTableFileName("SeatInformation"));
  EXPECT_NE(problems[1].text.find("No space left on device"), std::string::npos) << problems[1].text;
  // Better no table than an old one: the rows of the last meeting must not appear in the next.
  EXPECT_FALSE(fs::exists(root / "ReplyList.db"));
  EXPECT_FALSE(fs::exists(root / WorkTableFileName("SeatInformation")));
  // One table's failure does not stop the rest; this one is replaced as usual.
  EXPECT_EQ(test::ReadFileText(root / "SpeakerList.db"), "empty SpeakerList");

  // The unit-test table on its own.
  DatabaseFolders folders(install.where);
  folders.SetUpDataRoot();
  // A list of names takes the place of the usual set, so just this table is copied.
  EXPECT_TRUE(folders.ReplaceWorkTables({"DelegateUnitTest"}).empty());
  EXPECT_EQ(test::ReadFileText(root / WorkTableFileName("DelegateUnitTest")), "empty DelegateUnitTest");

  // A data root that vanished is named, and no file takes its place.
  fs::remove_all(root);
  problems = folders.ReplaceWorkTables();
  // The missing root is reported once, and no table is tried after that.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, root);
  EXPECT_FALSE(fs::exists(root));
}

TEST(DatabaseFoldersTest, DataRootFallsBackToTheHomeFolder) {
  // The second location, for application data, is left empty. The personal folder then falls back
  // to the home folder too, although a documents folder is given.
  DatabaseLocations where{test::MakeTempFolder("prog"), {}, test::MakeTempFolder("docs")};
  DatabaseFolders folders(where);
  folders.SetUpDataRoot();
  // HOME has to be set, since a path cannot be made from the null pointer getenv would return. The
  // same goes for XDG_DATA_HOME below.
  const fs::path home = std::getenv("HOME");
  EXPECT_EQ(folders.DataRoot, home / "Vandrel" / "QVDB3");
  EXPECT_EQ(folders.PersonalFolder, home);

  // Without locations the object asks the system: the data root goes below XDG_DATA_HOME, and the
  // program folder is the one the executables are in.
  DatabaseFolders system;
  system.SetUpDataRoot();
  EXPECT_EQ(system.DataRoot, fs::path(std::getenv("XDG_DATA_HOME")) / "Vandrel" / "QVDB3");
  EXPECT_EQ(system.ProgramFolder, test::BinDir());
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(DatabaseFoldersTest, TheGeneratedWorkTablesReplaceTheRunTimeTablesByTheirOwnNames) {
  // The real templates beside the executables, not stand-ins: file names are
  // case-sensitive, so a name spelled apart from its definition would be missed.
  fs::path base = test::MakeTempFolder("realwork");
  DatabaseLocations where{test::BinDir(), base / "appdata", base / "documents"};
  DatabaseFolders folders(where);
  folders.SetUpDataRoot();
  // Made by hand because SetUpDatabases is not called here, and ReplaceWorkTables reports a
  // missing data root instead of creating it.
  fs::create_directories(folders.DataRoot);
  for (const std::string& table : StartupWorkTables())
    test::WriteFileText(folders.DataRoot / WorkTableFileName(table), "old rows");
  // Each target already holds "old rows", so a table that was skipped would still have them and
  // fail the comparison below.
  auto problems = folders.ReplaceWorkTables();
  for (const auto& p : problems) ADD_FAILURE() << p.text;
  for (const std::string& table : StartupWorkTables()) {
    fs::path file = folders.DataRoot / WorkTableFileName(table);
    // The copy is compared with the template byte for byte, both found through WorkTableFileName.
    EXPECT_EQ(test::ReadFileText(file), test::ReadFileText(test::BinDir() / "DBWork" / WorkTableFileName(table)))
        << table;
  }
}

}  // namespace
}  // namespace vandrel
