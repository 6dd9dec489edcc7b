/*
 * Runs copies, moves, renames and deletes on real files in temporary folders and compares the
 * resulting tree, return value and error code. A command that is malformed or names a missing
 * source makes Execute throw ESsFileOpError; a failure during the run returns false and leaves
 * code, text and path on the component. Progress, questions and errors go to an observer set on
 * the component, here RecordingObserver, or without one to the dialog service that
 * FsFileOperationServiceTest installs. A fault hook and a kill point break copies midway to show
 * that a target file holds either its old or its new contents in full.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>
#include <set>

#include "database/DatabaseFolders.h"
#include "database/FsFileOp.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using Option = TFsFileOpOption;

// A database folder with two tables and the sub-folders the program keeps
// beside them.
fs::path MakeDatabase(const std::string& hint) {
  // The tree has seven entries below DB_1, five files and two folders; later tests compare against
  // that 7 to show the source is untouched.
  fs::path folder = test::MakeTempFolder(hint) / "DB_1";
  test::WriteFileText(folder / "Delegate.db", "delegates");
  test::WriteFileText(folder / "Seating.db", "seats");
  // The text differs from the table of the same name above, so a test can tell whether a backup
  // replaced this file.
  test::WriteFileText(folder / "Backup" / "Delegate.db", "old delegates");
  test::WriteFileText(folder / "Backup" / "BT", "");
  test::WriteFileText(folder / "DBUD1" / "Fee.db", "fees");
  return folder;
}

// Turns the callbacks into one list of texts, so that a test compares their order and number in a
// single step. The same `answer` is given to whatever is asked.
struct RecordingObserver : FileOperationObserver {
  std::vector<std::string> events;
  Answer answer = Answer::Yes;
  // Compared with the number of files already done, which starts at 0; -1 therefore matches no
  // step and lets the run finish.
  int cancelAtStep = -1;
  void ProgressBegin(const std::string& title, std::size_t total) override {
    events.push_back("begin " + title + " " + std::to_string(total));
  }
  bool ProgressStep(std::size_t done, std::size_t, const fs::path& item) override {
    events.push_back("step " + item.filename().string());
    // Returning false cancels the run before the announced item is processed. The cast to int
    // makes the comparison with -1 a signed one.
    return static_cast<int>(done) != cancelAtStep;
  }
  void ProgressEnd() override { events.push_back("end"); }
  Answer Ask(Question question, const fs::path& item) override {
    // The question is recorded by its enum number, so reordering the Question values changes the
    // expected texts, such as "ask 1 out".
    events.push_back("ask " + std::to_string(static_cast<int>(question)) + " " + item.filename().string());
    return answer;
  }
  void ShowError(const std::string& text, const fs::path&) override { events.push_back("error " + text); }
};

TEST(FsFileOperationTest, RefusesBadCommandsBeforeTouchingAnything) {
  fs::path dir = test::MakeTempFolder("refuse");
  test::WriteFileText(dir / "a.db", "a");
  // Each row is a command that must be refused up front. In the last two the first source exists
  // and the second does not, so a run that checked its sources one by one would already have
  // copied or deleted a.db when it met the missing one.
  struct Case {
    TFsFileOp operation;
    std::vector<std::string> sources;
    std::string destination;
    int code;
    const char* text;
  } cases[] = {
      {TFsFileOp::fopCopy, {}, (dir / "out").string(), 111, "No source files specified"},
      {TFsFileOp::fopCopy, {(dir / "a.db").string()}, "", 112, "No destination files specified"},
      {TFsFileOp::fopMove, {(dir / "*.*").string()}, "", 112, "No destination files specified"},
      {TFsFileOp::fopDelete,
       {(dir / "a.db").string() + "=" + (dir / "b.db").string()},
       "",
       131,
       "Cannot use file mappings in a delete operation"},
      {TFsFileOp::fopCopy,
       {(dir / "a.db").string(), (dir / "missing.db").string()},
       (dir / "out").string(),
       132,
       "Source file error, file not found"},
      {TFsFileOp::fopDelete,
       {(dir / "a.db").string(), (dir / "gone").string()},
       "",
       132,
       "Source file error, file not found"},
  };
  for (const auto& c : cases) {
    TFsFileOperation op;
    op.SetOperation(c.operation);
    op.SetSourceFiles(c.sources);
    op.SetDestination(c.destination);
    // These refusals arrive as exceptions, not as a false return; an Execute that comes back at
    // all is a failure of the test.
    try {
      op.Execute();
      ADD_FAILURE() << "no error for code " << c.code;
    } catch (const ESsFileOpError& error) {
      EXPECT_EQ(error.Code(), c.code);
      EXPECT_STREQ(error.what(), c.text);
    }
    // The tree still holds a.db alone: nothing was deleted, and the "out" folder was not made
    // either.
    EXPECT_EQ(test::FileTree(dir), (std::map<std::string, std::string>{{"a.db", "a"}})) << c.code;
  }
  // The version reader's texts belong to the same table.
  EXPECT_EQ(FsErrorText(73), "Error opening file");
  EXPECT_EQ(FsErrorText(100), "File does not contain version info");
  EXPECT_EQ(FsErrorText(101), "Unable to read version info");
  EXPECT_EQ(FsErrorText(134), "The specified key cannnot be found in version info");
  EXPECT_EQ(ESsVersionInfoError(73).Code(), 73);
  EXPECT_EQ(TFsFileOperation().Version(), "1.02");
}

TEST(FsFileOperationTest, DestinationLosesTrailingSeparatorsAndDeleteNeedsNone) {
  struct Case {
    const char* set;
    const char* stored;
  } cases[] = {
      {"C:\\Data\\\\", "C:\\Data"}, {"/data/db//", "/data/db"}, {"/data\\/\\", "/data"}, {"/", "/"}, {"", ""},
  };
  TFsFileOperation op;
  for (const auto& c : cases) {
    op.SetDestination(c.set);
    EXPECT_EQ(op.Destination(), c.stored) << c.set;
  }

  fs::path dir = test::MakeTempFolder("delete");
  test::WriteFileText(dir / "a.db", "a");
  test::WriteFileText(dir / "b.db", "b");
  test::WriteFileText(dir / "Backup" / "a.db", "old");
  op.SetOperation(TFsFileOp::fopDelete);
  op.SetDestination("");
  op.SetOptions(kDatabaseCommandOptions);
  // The pattern takes in names without a dot too: Backup matches it, and it is the options that
  // decide whether a matched folder is touched.
  op.SetSourceFiles({(dir / "*.*").string()});
  ASSERT_TRUE(op.Execute()) << op.ErrorText();
  EXPECT_EQ(test::FileTree(dir), (std::map<std::string, std::string>{{"Backup", "<folder>"}, {"Backup/a.db", "old"}}))
      << "files only: the sub-folder stays";
  EXPECT_EQ(op.ErrorCode(), 0);
  EXPECT_EQ(op.ErrorText(), "");

  // The same pattern runs a second time on what the first run left, the Backup folder, now without
  // the files-only restriction.
  op.SetOptions(TFsFileOpOption::foNoConfirmation);
  ASSERT_TRUE(op.Execute()) << op.ErrorText();
  EXPECT_TRUE(test::FileTree(dir).empty()) << "without files only the sub-folder goes too";
}

TEST(FsFileOperationTest, CopyOfAFolderTakesFilesOnlyOrSubFoldersWhole) {
  fs::path source = MakeDatabase("copy");
  // The first entry is the access time, left as it is; the second sets the modification time to
  // 1000000000 seconds, in September 2001. A copy stamped with the current time could not be
  // mistaken for it.
  struct timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (source / "Delegate.db").c_str(), old, 0), 0);

  // The same source is copied under two option sets: the database options take the two tables at
  // the top, while the plain confirmation switches bring both sub-folders with their contents.
  struct Case {
    TFsFileOpOptions options;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {kDatabaseCommandOptions, {{"Delegate.db", "delegates"}, {"Seating.db", "seats"}}},
      {TFsFileOpOption::foNoConfirmation | TFsFileOpOption::foNoConfirmMkDir,
       {{"Delegate.db", "delegates"},
        {"Seating.db", "seats"},
        {"Backup", "<folder>"},
        {"Backup/Delegate.db", "old delegates"},
        {"Backup/BT", ""},
        {"DBUD1", "<folder>"},
        {"DBUD1/Fee.db", "fees"}}},
  };
  for (const auto& c : cases) {
    fs::path target = test::MakeTempFolder("copy-target") / "DB_2";  // made by the copy
    TFsFileOperation op;
    EXPECT_TRUE(RunFileCommand(
        op, {TFsFileOp::fopCopy, "Creating database...", {(source / "*.*").string()}, target.string(), c.options}))
        << op.ErrorText();
    EXPECT_EQ(test::FileTree(target), c.expected);
    EXPECT_EQ(fs::last_write_time(target / "Delegate.db"), fs::last_write_time(source / "Delegate.db"))
        << "a copy keeps its source's time";
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits. A folder made by the copy is open to owner and group and
    // closed to others.
    EXPECT_EQ(st.st_mode & 0777, 0770u);
  }
  EXPECT_EQ(test::FileTree(source).size(), 7u) << "the source is left as it was";
}

TEST(FsFileOperationTest, ABackupNeverCopiesAFolderIntoItself) {
  fs::path db = MakeDatabase("backup");
  const auto before = test::FileTree(db);
  // Three ways to name the same mistake: the folder's contents into its own sub-folder, the folder
  // itself into that sub-folder, and the folder onto itself. The options used here do not limit
  // the copy to files, so Backup would be among the sources of its own copy.
  struct Case {
    std::string source;
    fs::path destination;
  } cases[] = {
      {(db / "*.*").string(), db / "Backup"},
      {db.string(), db / "Backup"},
      {db.string(), db},
  };
  for (const auto& c : cases) {
    TFsFileOperation op;
    RecordingObserver observer;
    op.SetObserver(&observer);
    bool reported = false;
    // The handler reads the error code from the component, so the code has to be set before
    // OnError is called.
    op.OnError = [&](TFsCustomFileOperation& failed) { reported = failed.ErrorCode() != 0; };
    EXPECT_FALSE(RunFileCommand(
        op, {TFsFileOp::fopCopy, "Backup", {c.source}, c.destination.string(), TFsFileOpOption::foNoConfirmation}));
    EXPECT_EQ(op.ErrorCode(), kFsDestinationInsideSource) << c.source;
    EXPECT_EQ(op.ErrorText(), "The destination folder is the source folder or lies inside it.");
    EXPECT_TRUE(reported);
    // A single event, without a "begin" before it, means the refusal came before any progress was
    // shown.
    ASSERT_EQ(observer.events.size(), 1u);
    EXPECT_EQ(observer.events[0], "error " + op.ErrorText());
    EXPECT_EQ(test::FileTree(db), before) << "nothing touched";
  }
  // The database command's own options copy the tables alone.
  TFsFileOperation op;
  op.SetOptions(kImportOptions);  // what an earlier command left behind
  // The command's options have to replace the stale ones. If sub-folders were still included, this
  // would be refused like the cases above, as Backup lies inside the source.
  ASSERT_TRUE(RunFileCommand(
      op, {TFsFileOp::fopCopy, "Backup", {(db / "*.*").string()}, (db / "Backup").string(), kDatabaseCommandOptions}));
  // The earlier text was "old delegates", so the table in the backup really was replaced.
  EXPECT_EQ(test::ReadFileText(db / "Backup" / "Delegate.db"), "delegates");
  EXPECT_FALSE(fs::exists(db / "Backup" / "Backup"));
  EXPECT_FALSE(fs::exists(db / "Backup" / "DBUD1"));
}

TEST(FsFileOperationTest, CollisionsRenameOverwriteAskOrFail) {
  // Every row starts with a.db holding "A" and b.db holding "B" and works from a.db onto b.db, so
  // `after` shows which contents survived under which name. A rename collision inserts a number
  // before the extension: b.db is taken, so the file becomes "b (2).db".
  struct Case {
    const char* name;
    TFsFileOp operation;
    TFsFileOpOptions options;
    // Some rows carry an answer that would give the other result if it were used: the copy without
    // confirmation replaces b.db although the answer is No, and the plain rename fails although it
    // is Yes.
    FileOperationObserver::Answer answer;
    bool ok;
    int code;
    std::map<std::string, std::string> after;  // the folder holding a.db and b.db
  } cases[] = {
      {"rename onto existing",
       TFsFileOp::fopRename,
       {},
       FileOperationObserver::Answer::Yes,
       false,
       EEXIST,
       {{"a.db", "A"}, {"b.db", "B"}}},
      {"rename with rename-collision",
       TFsFileOp::fopRename,
       TFsFileOpOption::foRenameCollision,
       FileOperationObserver::Answer::Yes,
       true,
       0,
       {{"b.db", "B"}, {"b (2).db", "A"}}},
      {"copy with rename-collision",
       TFsFileOp::fopCopy,
       TFsFileOpOption::foRenameCollision,
       FileOperationObserver::Answer::Yes,
       true,
       0,
       {{"a.db", "A"}, {"b.db", "B"}, {"b (2).db", "A"}}},
      {"copy, no confirmation",
       TFsFileOp::fopCopy,
       TFsFileOpOption::foNoConfirmation,
       FileOperationObserver::Answer::No,
       true,
       0,
       {{"a.db", "A"}, {"b.db", "A"}}},
      {"copy, asked, No",
       TFsFileOp::fopCopy,
       {},
       FileOperationObserver::Answer::No,
       true,
       0,
       {{"a.db", "A"}, {"b.db", "B"}}},
      {"copy, asked, Yes",
       TFsFileOp::fopCopy,
       {},
       FileOperationObserver::Answer::Yes,
       true,
       0,
       {{"a.db", "A"}, {"b.db", "A"}}},
      {"copy, asked, Cancel",
       TFsFileOp::fopCopy,
       {},
       FileOperationObserver::Answer::Cancel,
       false,
       kFsCancelledByUser,
       {{"a.db", "A"}, {"b.db", "B"}}},
      {"move, no confirmation",
       TFsFileOp::fopMove,
       TFsFileOpOption::foNoConfirmation,
       FileOperationObserver::Answer::Yes,
       true,
       0,
       {{"b.db", "A"}}},
  };
  for (const auto& c : cases) {
    fs::path dir = test::MakeTempFolder("collide");
    test::WriteFileText(dir / "a.db", "A");
    test::WriteFileText(dir / "b.db", "B");
    TFsFileOperation op;
    RecordingObserver observer;
    observer.answer = c.answer;
    op.SetObserver(&observer);
    op.SetOperation(c.operation);
    // foSilent keeps progress away but not the replace question, as the rows that depend on the
    // answer show.
    op.SetOptions(c.options | TFsFileOpOption::foSilent);
    op.SetSourceFiles({(dir / "a.db").string()});
    op.SetDestination((dir / "b.db").string());
    // No to a replace question skips that file and still counts as success with code 0; Cancel
    // ends the run with false.
    EXPECT_EQ(op.Execute(), c.ok) << c.name << ": " << op.ErrorText();
    EXPECT_EQ(op.ErrorCode(), c.code) << c.name;
    // Aborted means stopped by the user. The rename that fails with EEXIST also returns false but
    // does not count as aborted.
    EXPECT_EQ(op.AnyOperationsAborted(), c.code == kFsCancelledByUser) << c.name;
    EXPECT_EQ(test::FileTree(dir), c.after) << c.name;
  }

  // A copy of a folder's files onto themselves never truncates them.
  fs::path dir = test::MakeTempFolder("same");
  test::WriteFileText(dir / "a.db", "A");
  TFsFileOperation op;
  EXPECT_FALSE(RunFileCommand(
      op, {TFsFileOp::fopCopy, "", {(dir / "*.*").string()}, dir.string(), TFsFileOpOption::foNoConfirmation}));
  // With a pattern as source the clash is found per file, a.db onto a.db. Naming the folder itself
  // as source and destination gives kFsDestinationInsideSource instead, as the backup test shows.
  EXPECT_EQ(op.ErrorCode(), kFsSameFile);
  EXPECT_EQ(op.ErrorPath(), dir / "a.db");
  EXPECT_EQ(test::FileTree(dir), (std::map<std::string, std::string>{{"a.db", "A"}}));
}

TEST(FsFileOperationTest, InjectedFaultsLeaveEveryFileWhole) {
  // The code reported for a fault is an errno value: a write error gives EIO, a full disk ENOSPC,
  // and the simulated crash EINTR.
  struct Case {
    FileFault fault;
    int code;
  } cases[] = {
      {FileFault::WriteError, EIO},
      {FileFault::DiskFull, ENOSPC},
      {FileFault::CrashBeforeRename, EINTR},
  };
  for (const auto& c : cases) {
    fs::path source = test::MakeTempFolder("fault-src");
    fs::path target = test::MakeTempFolder("fault-dst");
    test::WriteFileText(source / "A.db", std::string(100000, 'a'));
    test::WriteFileText(source / "B.db", std::string(100000, 'b'));
    test::WriteFileText(source / "C.db", std::string(100000, 'c'));
    for (const char* name : {"A.db", "B.db", "C.db"}) test::WriteFileText(target / name, "old");
    // The fault hits the second of three files, so one run shows a file finished before it, the
    // file it strikes and a file not yet reached.
    SetFileFaultHook([&](const fs::path& path) { return path.filename() == "B.db" ? c.fault : FileFault::None; });
    TFsFileOperation op;
    EXPECT_FALSE(RunFileCommand(
        op, {TFsFileOp::fopCopy, "", {(source / "*.*").string()}, target.string(), kDatabaseCommandOptions}));
    // Cleared before the checks, because the hook would otherwise act on later copies in this
    // process too.
    SetFileFaultHook({});
    EXPECT_EQ(op.ErrorCode(), c.code);
    EXPECT_EQ(op.ErrorPath(), target / "B.db");
    EXPECT_FALSE(op.ErrorText().empty());
    // These three checks rely on the files being copied in name order: A.db is new, B.db failed,
    // C.db was not started.
    EXPECT_EQ(test::ReadFileText(target / "A.db"), std::string(100000, 'a')) << "done before the fault";
    EXPECT_EQ(test::ReadFileText(target / "B.db"), "old") << "the failed file keeps its old contents";
    EXPECT_EQ(test::ReadFileText(target / "C.db"), "old") << "the run ends at the first error";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(target)) names.insert(entry.path().filename().string());
    // Three names are the tables themselves. The simulated crash leaves a fourth, its temporary
    // file, because a process that died there could not have cleaned up; the two ordinary errors
    // remove theirs.
    EXPECT_EQ(names.size(), c.fault == FileFault::CrashBeforeRename ? 4u : 3u) << "no temporary file stays";
  }
}

// The copying process killed (SIGKILL in a child) with a file's copy complete
// but not yet renamed: that file keeps its old contents, the copy's temporary
// stays beside it, and the next copy of the same file removes it.
TEST(FsFileOperationTest, AKilledCopyLeavesOldFilesAndTheNextCopyItsTemporaryGone) {
  fs::path source = test::MakeTempFolder("killed-src");
  fs::path target = test::MakeTempFolder("killed-dst");
  for (const char* name : {"A.db", "B.db", "C.db"}) {
    // The contents follow from the name's first letter, 50000 times 'A' for A.db, so a file can be
    // recognised by its bytes even under a temporary name.
    test::WriteFileText(source / name, std::string(50000, name[0]));
    test::WriteFileText(target / name, "old");
  }
  // One command serves the killed child and the later run in this process, so the second copy
  // meets exactly the files the first one left.
  const FsFileCommand copy{
      TFsFileOp::fopCopy, "", {(source / "*.*").string()}, target.string(), kDatabaseCommandOptions};
  // The death test runs the block in a child process, so the kill point set through the
  // environment does not reach the parent. The #2 picks the second time a copy is written: A.db is
  // renamed by then, B.db is not. If the kill point did not fire, the child would exit with 0 and
  // the check for SIGKILL would fail.
  EXPECT_EXIT(
      {
        ::setenv("VANDREL_KILL_POINT", "file-copy.written#2", 1);
        ReadKillPointsFromEnvironment();
        TFsFileOperation op;
        RunFileCommand(op, copy);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "kill point file-copy");
  // Kept in a variable because the tree is searched twice: by name here, then entry by entry for
  // the temporary file, whose name is not known in advance.
  auto tree = test::FileTree(target);
  EXPECT_EQ(tree["A.db"], std::string(50000, 'A'));
  EXPECT_EQ(tree["B.db"], "old");
  EXPECT_EQ(tree["C.db"], "old");
  // The three tables and one temporary. The lookups by [] above would add a missing name, but such
  // a name would already have failed its own check with empty contents.
  ASSERT_EQ(tree.size(), 4u);
  size_t temporaries = 0;
  for (const auto& [name, bytes] : tree)
    if (IsTemporaryFileName(name)) {
      ++temporaries;
      EXPECT_EQ(bytes, std::string(50000, 'B')) << "the whole copy, not yet renamed";
    }
  EXPECT_EQ(temporaries, 1u);

  TFsFileOperation op;
  // No kill point is active in this process, so the run goes through; the exact comparison below
  // also fails if the earlier temporary is still there.
  EXPECT_TRUE(RunFileCommand(op, copy));
  EXPECT_EQ(test::FileTree(target), (std::map<std::string, std::string>{{"A.db", std::string(50000, 'A')},
                                                                        {"B.db", std::string(50000, 'B')},
                                                                        {"C.db", std::string(50000, 'C')}}));
}

TEST(FsFileOperationTest, MoveDeleteAndVanishedFolders) {
  fs::path base = test::MakeTempFolder("move");
  fs::path db = base / "DB_1";
  test::WriteFileText(db / "Delegate.db", "d");
  test::WriteFileText(db / "Backup" / "BT", "");
  test::WriteFileText(base / "DB_2" / "Old.db", "o");

  TFsFileOperation op;
  op.SetOptions(TFsFileOpOption::foNoConfirmation);
  // A folder moved to an existing folder goes into it.
  ASSERT_TRUE(RunFileCommand(
      op, {TFsFileOp::fopMove, "", {db.string()}, (base / "DB_2").string(), TFsFileOpOption::foNoConfirmation}))
      << op.ErrorText();
  // DB_1 became a sub-folder beside Old.db, which was kept: the move neither merged the two
  // folders nor replaced the destination.
  EXPECT_EQ(test::FileTree(base / "DB_2"), (std::map<std::string, std::string>{{"Old.db", "o"},
                                                                               {"DB_1", "<folder>"},
                                                                               {"DB_1/Delegate.db", "d"},
                                                                               {"DB_1/Backup", "<folder>"},
                                                                               {"DB_1/Backup/BT", ""}}));
  EXPECT_FALSE(fs::exists(db));

  // One named folder and a destination that does not exist: the new name.
  ASSERT_TRUE(RunFileCommand(op, {TFsFileOp::fopCopy,
                                  "",
                                  {(base / "DB_2" / "DB_1").string()},
                                  (base / "DB_3").string(),
                                  TFsFileOpOption::foNoConfirmation}));
  // DB_3 did not exist, so it became the copy itself; had the folder gone into it, the table would
  // be at DB_3/DB_1/Delegate.db.
  EXPECT_EQ(test::ReadFileText(base / "DB_3" / "Delegate.db"), "d");

  // A source folder that vanished is named in the error.
  EXPECT_FALSE(RunFileCommand(
      op,
      {TFsFileOp::fopCopy, "", {(base / "DB_9" / "*.*").string()}, (base / "DB_4").string(), kDatabaseCommandOptions}));
  // A pattern in a missing folder is reported as a failed run with ENOENT, unlike a missing file
  // named outright, which makes Execute throw code 132.
  EXPECT_EQ(op.ErrorCode(), ENOENT);
  EXPECT_EQ(op.ErrorPath(), base / "DB_9");
  EXPECT_EQ(op.ErrorText(), "No such file or directory");
  EXPECT_FALSE(fs::exists(base / "DB_4")) << "nothing made for a failed copy";

  // A mapped source goes to its own target.
  op.SetSourceFiles({(base / "DB_3" / "Delegate.db").string() + "=" + (base / "copy.db").string()});
  // No new destination is given: the part after the equals sign names the target file, here
  // copy.db.
  op.SetOperation(TFsFileOp::fopCopy);
  ASSERT_TRUE(op.Execute()) << op.ErrorText();
  EXPECT_EQ(test::ReadFileText(base / "copy.db"), "d");
}

// A folder whose innermost paths pass the system's limit of a path's length
// (made one level at a time from the level above) is deleted whole.
TEST(FsFileOperationTest, DeleteRemovesAFolderDeeperThanAPathCanName) {
  const fs::path base = test::MakeTempFolder("deepdelete");
  const fs::path top = base / "deep";
  // One name of 200 bytes is still allowed, as a single component may have 255 on Linux; it is the
  // sum of the levels that passes the limit, 30 * 201 = 6030 bytes.
  const std::string level(200, 'd');
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::mkdirat(fd, "deep", 0700), 0);
  std::string name = "deep";
  for (int i = 0; i < 30; ++i) {  // 30 * 201 bytes: past the 4096 of a path
    // Opened relative to the folder above, so a call here is given a single name, however deep the
    // tree already is. The upper descriptor is closed before the check, so a failed step does not
    // leak it.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
    name = level;
  }
  // A file at the very bottom means the delete has to reach the innermost folder, since a folder
  // that is not empty cannot be removed.
  const int file = ::openat(fd, "last.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(fd);

  TFsFileOperation op;
  // The path handed over is short; it is the paths below it that cannot be written out in full.
  ASSERT_TRUE(RunFileCommand(op, {TFsFileOp::fopDelete, "", {top.string()}, "", TFsFileOpOption::foNoConfirmation}))
      << op.ErrorText();
  EXPECT_FALSE(fs::exists(top));
}

TEST(FsFileOperationTest, ProgressQuestionsAndCancel) {
  fs::path source = MakeDatabase("progress");
  // The rows show what each option does to the events. The database options announce steps without
  // a file name, foSilent drops the progress altogether, and without foNoConfirmMkDir the folder
  // question comes before "begin", so a refusal there would precede any progress.
  struct Case {
    TFsFileOpOptions options;
    int cancelAt;
    std::vector<std::string> events;
    bool ok;
  } cases[] = {
      {TFsFileOpOption::foFilesOnly | TFsFileOpOption::foNoConfirmMkDir,
       -1,
       {"begin T 2", "step Delegate.db", "step Seating.db", "end"},
       true},
      {kDatabaseCommandOptions, -1, {"begin T 2", "step ", "step ", "end"}, true},
      {kDatabaseCommandOptions | TFsFileOpOption::foSilent, -1, {}, true},
      {TFsFileOpOption::foFilesOnly,
       -1,
       {"ask 1 out", "begin T 2", "step Delegate.db", "step Seating.db", "end"},
       true},
      {kDatabaseCommandOptions, 1, {"begin T 2", "step ", "step ", "end"}, false},
  };
  for (const auto& c : cases) {
    fs::path target = test::MakeTempFolder("progress-dst") / "out";
    TFsFileOperation op;
    RecordingObserver observer;
    observer.cancelAtStep = c.cancelAt;
    op.SetObserver(&observer);
    EXPECT_EQ(RunFileCommand(op, {TFsFileOp::fopCopy, "T", {(source / "*.*").string()}, target.string(), c.options}),
              c.ok);
    EXPECT_EQ(observer.events, c.events);
    if (!c.ok) {
      EXPECT_EQ(op.ErrorCode(), kFsCancelledByUser);
      EXPECT_EQ(op.ErrorText(), "The operation was canceled by the user.");
      EXPECT_TRUE(op.AnyOperationsAborted());
      // A step is announced before its file is copied. Cancelling when one file is done therefore
      // leaves Delegate.db in place and Seating.db uncopied; what was finished is not rolled back.
      EXPECT_EQ(test::FileTree(target), (std::map<std::string, std::string>{{"Delegate.db", "delegates"}}));
    }
  }

  // A delete is asked first; No leaves everything.
  TFsFileOperation op;
  RecordingObserver observer;
  observer.answer = FileOperationObserver::Answer::No;
  op.SetObserver(&observer);
  // For a delete the question covers the whole command, so No cancels it, whereas No to a replace
  // question passes over one file.
  EXPECT_FALSE(RunFileCommand(op, {TFsFileOp::fopDelete, "", {(source / "*.*").string()}, "", {}}));
  EXPECT_EQ(op.ErrorCode(), kFsCancelledByUser);
  EXPECT_EQ(test::FileTree(source).size(), 7u);
}

// A component without an observer of its own asks through the dialog service.
class FsFileOperationServiceTest : public ::testing::Test {
 protected:
  // The words are given by position, and German ones differ from any English default, so a test
  // that finds "Ja" on a button knows it came from this service. "Gut" stands for OK, "Abbrechen"
  // for Cancel.
  void SetUp() override {
    dialogs_.SetButtonWords(
        {"Gut", "Abbrechen", "Ja", "Nein", "Ja, alle", "Nein, keine", "Abbruch", "Wiederholen", "Ignorieren"});
    dialogs_.SetCaption("Cap");
    InstallDialogService(&dialogs_);
  }
  // Uninstalled here because the service is a member of the fixture; the installed pointer would
  // otherwise outlive it.
  void TearDown() override { InstallDialogService(nullptr); }

  HeadlessDialogService dialogs_;
};

TEST_F(FsFileOperationServiceTest, ReplaceQuestionsAreAnsweredThroughTheService) {
  fs::path source = test::MakeTempFolder("svc-src");
  fs::path target = test::MakeTempFolder("svc-dst");
  // d.db has no counterpart in the target, so it is copied without a question.
  for (const char* name : {"a.db", "b.db", "c.db", "d.db"}) test::WriteFileText(source / name, "new");
  for (const char* name : {"a.db", "b.db", "c.db"}) test::WriteFileText(target / name, "old");
  std::vector<dialogseam::BoxQuestion> asked;
  // One answer for each expected question, used in order: No for a.db, Yes to all for b.db.
  std::vector<int> answers{kModalNo, kModalYesToAll};
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q);
    return answers[asked.size() - 1];
  });
  TFsFileOperation op;
  ASSERT_TRUE(RunFileCommand(op, {TFsFileOp::fopCopy, "Copying", {(source / "*.*").string()}, target.string(), {}}))
      << op.ErrorText();
  // a kept (No), b replaced (Yes to all), c replaced without a question.
  EXPECT_EQ(test::FileTree(target),
            (std::map<std::string, std::string>{{"a.db", "old"}, {"b.db", "new"}, {"c.db", "new"}, {"d.db", "new"}}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Cap");
  EXPECT_EQ(asked[0].text.toStdString(),
            "The file \"" + (target / "a.db").string() + "\" exists already.\r\nDo you want to replace it?");
  EXPECT_EQ(asked[0].buttonWords, QStringList({"Ja", "Ja, alle", "Nein", "Abbrechen"}));
  // Enter replaces the file, while Escape cancels the whole copy rather than standing for No.
  EXPECT_EQ(asked[0].DefaultResult(), kModalYes);
  EXPECT_EQ(asked[0].escapeResult, kModalCancel);
  // The progress went through the service and is closed.
  EXPECT_EQ(dialogs_.ProgressCaption(), "Copying");
  // The maximum counts the four source files, and the position reaches it although a.db was kept:
  // a skipped file still counts as done.
  EXPECT_EQ(dialogs_.ProgressMaximum(), 4);
  EXPECT_EQ(dialogs_.ProgressPosition(), 4);
  EXPECT_FALSE(dialogs_.ProgressOpen());
}

TEST_F(FsFileOperationServiceTest, EachQuestionHasItsHeadlessDefaultAndCancelStops) {
  struct Case {
    const char* name;
    TFsFileOp operation;
    bool targetExists;  // the destination folder
    // Rows with an answer are refusals and expect the run to fail; rows with 0 check what the
    // service decides by itself.
    int answer;         // 0: nobody answers
    bool ok;
    const char* question;
  } cases[] = {
      {"replace, headless", TFsFileOp::fopCopy, true, 0, true, "exists already"},
      {"replace, Cancel", TFsFileOp::fopCopy, true, kModalCancel, false, "exists already"},
      {"create folder, headless", TFsFileOp::fopCopy, false, 0, true, "does not exist"},
      {"create folder, No", TFsFileOp::fopCopy, false, kModalNo, false, "does not exist"},
      {"delete, headless", TFsFileOp::fopDelete, true, 0, true, "delete"},
      {"delete, No", TFsFileOp::fopDelete, true, kModalNo, false, "delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path source = test::MakeTempFolder("hd-src");
    fs::path target = test::MakeTempFolder("hd-dst") / "out";
    test::WriteFileText(source / "a.db", "new");
    if (c.targetExists) test::WriteFileText(target / "a.db", "old");
    std::vector<QString> asked;
    // Left empty for the headless rows, so that no answerer is registered and the service has to
    // fall back on its default. When filled, it lasts until the end of this round and does not
    // answer for the next row.
    std::optional<dialogseam::ScopedAnswerer> answerer;
    if (c.answer)
      answerer.emplace([&](const dialogseam::BoxQuestion& q) {
        asked.push_back(q.text);
        return c.answer;
      });
    TFsFileOperation op;
    const std::string destination = c.operation == TFsFileOp::fopDelete ? "" : target.string();
    EXPECT_EQ(RunFileCommand(op, {c.operation, "T", {(source / "*.*").string()}, destination, {}}), c.ok)
        << op.ErrorText();
    // The refusals share one outcome: a single question, then kFsCancelledByUser, whether the
    // button was No or Cancel.
    if (c.answer) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_TRUE(asked[0].contains(QString::fromUtf8(c.question))) << asked[0].toStdString();
      EXPECT_EQ(op.ErrorCode(), kFsCancelledByUser);
    } else if (c.operation == TFsFileOp::fopDelete) {
      // With nobody to answer, the delete is carried out; likewise the copies below replace the
      // file or make the folder. An unattended run therefore goes ahead with what it was told to
      // do.
      EXPECT_FALSE(fs::exists(source / "a.db"));
    } else {
      EXPECT_EQ(test::ReadFileText(target / "a.db"), "new");
    }
  }
}

TEST_F(FsFileOperationServiceTest, ErrorsAreShownThroughTheServiceUnlessSuppressed) {
  fs::path dir = test::MakeTempFolder("svc-err");
  test::WriteFileText(dir / "a.db", "A");
  std::vector<dialogseam::BoxQuestion> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q);
    return kModalOk;
  });
  // Both rounds copy a file onto itself and record into the same list, so one box in total means
  // the suppressed round showed none. The error code is set in either case.
  for (bool suppressed : {false, true}) {
    TFsFileOperation op;
    TFsFileOpOptions options = TFsFileOpOption::foNoConfirmation;
    if (suppressed) options = options | TFsFileOpOption::foNoErrorUI;
    EXPECT_FALSE(RunFileCommand(op, {TFsFileOp::fopCopy, "", {(dir / "*.*").string()}, dir.string(), options}));
    EXPECT_EQ(op.ErrorCode(), kFsSameFile);
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].iconKind, MSGBOX_ICON_STOP);
  // There is nothing to decide, so the box has the OK button alone, with the word installed in
  // SetUp.
  EXPECT_EQ(shown[0].buttonWords, QStringList({"Gut"}));
  EXPECT_FALSE(shown[0].text.isEmpty());
}

}  // namespace
}  // namespace vandrel
