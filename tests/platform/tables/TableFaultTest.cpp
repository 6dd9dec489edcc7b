// Posts replayed with injected write failures, a full disk, a lock held by
// another user and two threads on one file: the only outcomes allowed are
// success with the data whole, or a named error with the data as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/os/AtomicFile.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  return test::Sqlite(file, "SELECT Id, Name, quote(Score) FROM Person ORDER BY Id");
}

struct FaultHookGuard {
  ~FaultHookGuard() {
    SetFileFaultHook({});
    SetReadFaultHook({});
  }
};

TEST(TableFaultTest, FailedWritesLeaveTheTableWholeAndTheEditPending) {
  struct Case {
    const char* suffix;  // which file's writes fail
    FileFault fault;
    const char* op;
  };
  std::vector<Case> cases;
  for (const char* suffix : {"Person.db", "Person.db-journal"})
    for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull})
      for (const char* op : {"insert", "edit", "delete"}) cases.push_back({suffix, fault, op});
  FaultHookGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suffix) + " " + c.op + (c.fault == FileFault::DiskFull ? " full" : " error"));
    fs::path folder = test::PersonFolder();
    fs::path file = folder / "Person.db";
    TableSession session;
    Table table(session);
    table.SetDatabaseName(folder);
    table.SetTableName("Person.db");
    table.SetIndexName("byName");
    table.Open();
    {
      TableTransaction fill(session, file);
      for (int i = 0; i < 40; ++i) test::AddPerson(table, QString("p%1").arg(i, 2, 10, QChar('0')), i);
      fill.Commit();
    }
    std::string before = Contents(file);
    ASSERT_TRUE(table.Locate("Name", QString("p07")));

    std::string suffix = c.suffix;
    FileFault fault = c.fault;
    SetFileFaultHook([suffix, fault](const fs::path& target) {
      std::string path = target.string();
      return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0
                 ? fault
                 : FileFault::None;
    });
    std::string op = c.op;
    try {
      if (op == "insert") {
        table.Insert();
        table.SetFieldValue("Name", "new");
        table.Post();
      } else if (op == "edit") {
        table.Edit();
        table.SetFieldValue("Score", 700);
        table.Post();
      } else {
        table.Delete();
      }
      ADD_FAILURE() << "the write went through";
    } catch (const DatabaseError& error) {
      std::string message = error.what();
      EXPECT_NE(message.find("Person"), std::string::npos) << message;
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
    SetFileFaultHook({});
    // The cursor is as before the failed step: the edit is still pending,
    // the row not deleted.
    EXPECT_EQ(table.GetState(), op == "insert" ? Table::State::Insert
                                : op == "edit" ? Table::State::Edit
                                               : Table::State::Browse);
    EXPECT_EQ(table.RecordCount(), 40);
    // A new session finds the file whole and unchanged.
    EXPECT_EQ(test::Sqlite(file, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Contents(file), before);
    // And the same step succeeds once the disk works again.
    if (op == "delete")
      table.Delete();
    else
      table.Post();
    EXPECT_EQ(test::Sqlite(file, "SELECT count(*) FROM Person"), op == "insert" ? "41\n"
                                                                 : op == "edit" ? "40\n"
                                                                                : "39\n");
    EXPECT_EQ(test::Sqlite(file, "PRAGMA integrity_check"), "ok\n");
  }
}

// A process killed in the middle of writing a transaction into the table
// file leaves a journal behind; whoever opens the table next gets the rows as
// they were before the transaction.
// Emptying writes the file only when there is a row to delete: with every
// write to the table failing, an empty table empties without a word and its
// file stays as it was, while one with rows names the failure and keeps them.
TEST(TableFaultTest, EmptyingWritesOnlyATableThatHoldsRows) {
  FaultHookGuard guard;
  for (int rows : {0, 3}) {
    SCOPED_TRACE(rows);
    fs::path folder = test::PersonFolder();
    fs::path file = folder / "Person.db";
    TableSession session;
    Table table(session);
    test::OpenPersons(table, folder);
    for (int i = 0; i < rows; ++i) test::AddPerson(table, QString("p%1").arg(i), i);
    const std::string bytes = test::ReadFileText(file), before = Contents(file);
    SetFileFaultHook([](const fs::path& target) {
      return target.filename().string().rfind("Person.db", 0) == 0 ? FileFault::WriteError : FileFault::None;
    });
    if (rows == 0) {
      EXPECT_NO_THROW(table.EmptyTable());
      EXPECT_EQ(test::ReadFileText(file), bytes);
    } else {
      EXPECT_THROW(table.EmptyTable(), DatabaseError);
    }
    SetFileFaultHook({});
    EXPECT_EQ(Contents(file), before);
  }
}

// A disk's write-back error: the table file's syncs fail while its writes
// pass. Every commit of the file is refused from then on, not only the first,
// with the table's message naming it, and the rows stay as they were; the
// file is held as refused until a write of it is taken again. A fault at the
// explicit flush alone leaves the commits alone.
TEST(TableFaultTest, ASyncThatFailsRefusesEveryCommitUntilTheDiskTakesWritesAgain) {
  FaultHookGuard guard;
  const fs::path folder = test::PersonFolder();
  const fs::path file = folder / "Person.db";
  TableSession session;
  Table table(session);
  test::OpenPersons(table, folder);
  for (int i = 0; i < 3; ++i) test::AddPerson(table, QString("p%1").arg(i), i);
  const std::string before = Contents(file);
  const auto refused = [&] {
    for (const RefusedTableWrite& r : RefusedTableWrites())
      if (r.file == file) return r.message;
    return std::string();
  };
  SetFileFaultHook(
      [](const fs::path& p) { return p.filename() == "Person.db" ? FileFault::SyncError : FileFault::None; });
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      test::AddPerson(table, "late", 9);
      ADD_FAILURE() << "a commit the disk did not sync was taken";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("I/O error"), std::string::npos) << e.what();
    }
    if (table.GetState() != Table::State::Browse) table.Cancel();
    EXPECT_NE(refused().find(file.string()), std::string::npos) << refused();
  }
  EXPECT_EQ(Contents(file), before);
  EXPECT_EQ(test::Sqlite(file, "PRAGMA integrity_check"), "ok\n");

  SetFileFaultHook([](const fs::path&) { return FileFault::FlushError; });
  test::AddPerson(table, "flushed", 4);
  EXPECT_EQ(refused(), "") << "a taken write still counts the file as refused";
  SetFileFaultHook({});
  EXPECT_EQ(test::Sqlite(file, "SELECT count(*) FROM Person"), "4\n");
}

TEST(TableFaultTest, AProcessKilledWhileCommittingLosesNothing) {
  for (int killAt : {1, 2, 5}) {
    SCOPED_TRACE("killed before write " + std::to_string(killAt));
    fs::path folder = test::PersonFolder();
    fs::path file = folder / "Person.db";
    {
      TableSession session;
      Table table(session);
      table.SetDatabaseName(folder);
      table.SetTableName("Person.db");
      table.Open();
      for (int i = 0; i < 60; ++i) test::AddPerson(table, QString("r%1").arg(i), i);
    }
    std::string before = Contents(file);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto writes = std::make_shared<int>(0);
      std::string target = file.string();
      SetFileFaultHook([writes, target, killAt](const fs::path& path) {
        if (path.string() == target && ++*writes >= killAt) ::_exit(0);
        return FileFault::None;
      });
      TableSession session;
      Table table(session);
      table.SetDatabaseName(folder);
      table.SetTableName("Person.db");
      table.Open();
      TableTransaction transaction(session, file);
      for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        table.SetFieldValue("Name", "changed");
        table.SetFieldValue("Weight", 1e300);
        table.Post();
      }
      transaction.Commit();
      ::_exit(9);  // the kill never came
    }
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 3000 && !ended; ++waited) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) ::usleep(10000);
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the writer process hung";
    }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    fs::path journal = file;
    journal += "-journal";
    EXPECT_TRUE(fs::exists(journal));
    TableSession session;
    Table table(session);
    table.SetDatabaseName(folder);
    table.SetTableName("Person.db");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 60);
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(test::Sqlite(file, "PRAGMA integrity_check"), "ok\n");
  }
}

TEST(TableFaultTest, ALockHeldByAnotherUserIsANamedErrorAndNothingChanges) {
  fs::path folder = test::PersonFolder();
  fs::path file = folder / "Person.db";
  TableSession session("Default", std::chrono::milliseconds(150));
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.Open();
  test::AddPerson(table, "a", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  table.Edit();
  table.SetFieldValue("Score", 2);
  try {
    table.Post();
    ADD_FAILURE() << "posted through an exclusive lock";
  } catch (const DatabaseError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("locked"), std::string::npos) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  }
  EXPECT_EQ(table.GetState(), Table::State::Edit);
  {
    TableSession late("Late", std::chrono::milliseconds(100));
    Table blocked(late);
    blocked.SetDatabaseName(folder);
    blocked.SetTableName("Person.db");
    EXPECT_THROW(blocked.Open(), DatabaseError);
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Contents(file), "1|a|1\n");
  table.Post();
  EXPECT_EQ(Contents(file), "1|a|2\n");
}

// A short write-lock wait bounds the wait to begin a write while another
// user holds the lock: nested, the shorter bound holds; a bound longer than
// the session's wait does not lengthen it; reads go on under the lock. A
// commit that waits for another user's read is refused after the bound and
// rolled back; without it, it waits for the read to end.
TEST(TableFaultTest, AShortWriteLockWaitBoundsTheWaitsToBeginAndToCommitAWrite) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  constexpr auto kSessionWait = 600ms;
  fs::path folder = test::PersonFolder();
  fs::path file = folder / "Person.db";
  TableSession session("Default", kSessionWait);
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.Open();
  test::AddPerson(table, "a", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> bounds;  // outermost first
    bool shortWait;
  } cases[] = {
      {"no bound", {}, false},
      {"bound", {50ms}, true},
      {"a longer bound inside a shorter one", {50ms, 5000ms}, true},
      {"a bound longer than the session's wait", {5000ms}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ShortWriteLockWait>> bounds;
    for (auto bound : c.bounds) bounds.push_back(std::make_unique<ShortWriteLockWait>(bound));
    table.Refresh();  // a read goes on under the other user's write lock
    EXPECT_EQ(table.RecordCount(), 1);
    const auto start = Clock::now();
    try {
      TableTransaction write(session, file);
      ADD_FAILURE() << "began a write through another user's lock";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.Failure(), DatabaseFailure::Refused) << error.what();
    }
    const auto waited = Clock::now() - start;
    if (c.shortWait) {
      EXPECT_GE(waited, 50ms);
      EXPECT_LT(waited, 400ms);
    } else {
      EXPECT_GE(waited, kSessionWait);
      EXPECT_LT(waited, kSessionWait + 1000ms);
    }
    while (!bounds.empty()) bounds.pop_back();  // innermost first, as scopes end
  }
  {
    // Gone, the bound no longer holds.
    { ShortWriteLockWait bound(50ms); }
    const auto start = Clock::now();
    EXPECT_THROW(TableTransaction(session, file), DatabaseError);
    EXPECT_GE(Clock::now() - start, kSessionWait);
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);

  // The other user reads: under the bound the commit is refused after it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Person", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    ShortWriteLockWait bound(50ms);
    const auto start = Clock::now();
    TableTransaction write(session, file);
    test::AddPerson(table, "x", 9);
    try {
      write.Commit();
      ADD_FAILURE() << "committed through another user's read";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.Failure(), DatabaseFailure::Refused) << error.what();
    }
    EXPECT_LT(Clock::now() - start, 400ms);
  }
  EXPECT_EQ(Contents(file), "1|a|1\n") << "the refused commit was not rolled back";
  table.Refresh();
  // Without it, the commit waits for the read to end.
  std::thread reading([other] {
    std::this_thread::sleep_for(200ms);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  {
    TableTransaction write(session, file);
    test::AddPerson(table, "b", 2);
    EXPECT_NO_THROW(write.Commit());
  }
  reading.join();
  sqlite3_close(other);
  EXPECT_EQ(Contents(file), "1|a|1\n2|b|2\n");
}

// Another user's exclusive transaction keeps readers out for its whole time:
// under a short read-lock wait a cursor's read (a full one, or one of the
// changes since) fails as refused at once instead of after the session's
// wait, the rows it holds untouched; a write keeps its own wait; once the
// lock is gone the next read takes in what the other user committed.
TEST(TableFaultTest, AShortReadLockWaitBoundsReadsThroughAnExclusiveLock) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  constexpr auto kSessionWait = 600ms;
  fs::path folder = test::PersonFolder();
  fs::path file = folder / "Person.db";
  TableSession session("Default", kSessionWait);
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.Open();
  test::AddPerson(table, "a", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Person SET Score = 5", nullptr, nullptr, nullptr), SQLITE_OK);
  const struct {
    const char* name;
    bool bound;
    bool changesOnly;
  } cases[] = {
      {"a full read, no bound", false, false},
      {"the changes since, no bound", false, true},
      {"a full read, bound", true, false},
      {"the changes since, bound", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ShortReadLockWait> brief;
    if (c.bound) brief.emplace(50ms);
    const auto start = Clock::now();
    try {
      if (c.changesOnly)
        table.RefreshChanges();
      else
        table.Refresh();
      ADD_FAILURE() << "read through another user's exclusive lock";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.Failure(), DatabaseFailure::Refused) << error.what();
      EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    const auto waited = Clock::now() - start;
    if (c.bound) {
      EXPECT_LT(waited, 400ms);
    } else {
      EXPECT_GE(waited, kSessionWait);
    }
    ASSERT_EQ(table.RecordCount(), 1) << "the rows read before stay";
    EXPECT_EQ(table.FieldByName("Score").toInt(), 1);
  }
  {
    // A write keeps its wait under a read bound alone.
    ShortReadLockWait brief(50ms);
    const auto start = Clock::now();
    EXPECT_THROW(TableTransaction(session, file), DatabaseError);
    EXPECT_GE(Clock::now() - start, kSessionWait);
  }
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  {
    ShortReadLockWait brief(50ms);
    table.RefreshChanges();
  }
  EXPECT_EQ(table.FieldByName("Score").toInt(), 5) << "read once the lock is gone";
}

TEST(TableFaultTest, AChangeAcrossJoinedFilesCommitsWholeOrNotAtAll) {
  fs::path left = test::PersonFolder(), right = test::PersonFolder();
  FaultHookGuard guard;
  struct Case {
    const char* name;
    bool commit;
    bool fail;  // the second file's writes fail during the commit
  };
  for (Case c : {Case{"committed", true, false}, Case{"rolled back", false, false}, Case{"failed", true, true}}) {
    SCOPED_TRACE(c.name);
    std::string leftBefore = Contents(left / "Person.db"), rightBefore = Contents(right / "Person.db");
    TableSession session;
    session.Join(left / "Person.db", right / "Person.db");
    Table a(session), b(session);
    a.SetDatabaseName(left);
    b.SetDatabaseName(right);
    for (Table* t : {&a, &b}) {
      t->SetTableName("Person.db");
      t->Open();
    }
    bool failed = false;
    try {
      TableTransaction transaction(session, left / "Person.db");
      test::AddPerson(a, c.name, 1);
      test::AddPerson(b, c.name, 2);
      if (c.fail) {
        fs::path target = right / "Person.db";
        SetFileFaultHook(
            [target](const fs::path& path) { return path == target ? FileFault::DiskFull : FileFault::None; });
      }
      if (c.commit) transaction.Commit();
    } catch (const DatabaseError&) {
      failed = true;
    }
    SetFileFaultHook({});
    EXPECT_EQ(failed, c.fail);
    EXPECT_EQ(test::Sqlite(right / "Person.db", "PRAGMA integrity_check"), "ok\n");
    if (c.commit && !c.fail) {
      EXPECT_NE(Contents(left / "Person.db"), leftBefore);
      EXPECT_NE(Contents(right / "Person.db"), rightBefore);
    } else {
      EXPECT_EQ(Contents(left / "Person.db"), leftBefore);
      EXPECT_EQ(Contents(right / "Person.db"), rightBefore);
    }
  }
  TableSession session;
  Table open(session);
  open.SetDatabaseName(right);
  open.SetTableName("Person.db");
  open.Open();
  EXPECT_THROW(session.Join(left / "Person.db", right / "Person.db"), DatabaseError);
}

TEST(TableFaultTest, AFolderThatVanishedIsANamedErrorAndNoTableAppears) {
  fs::path folder = test::PersonFolder();
  TableSession session;
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.Open();
  test::AddPerson(table, "a", 1);
  fs::path moved = folder;
  moved += ".moved";
  fs::rename(folder, moved);
  table.Edit();
  table.SetFieldValue("Score", 2);
  try {
    table.Post();
    ADD_FAILURE() << "posted into a vanished folder";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find((folder / "Person.db").string()), std::string::npos) << error.what();
  }
  table.Cancel();
  table.Close();
  EXPECT_THROW(table.Open(), DatabaseError);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Contents(moved / "Person.db"), "1|a|1\n");
}

// What a failure to open or read a table says of its file. A file that is
// not there, is not a database, is damaged, or holds a layout that is not
// the table's fails however often it is tried; reads the medium refuses and a
// lock another user holds may pass, and the same file opens and reads once
// they have.
TEST(TableFaultTest, AFailureTellsAFileThatCannotBeReadFromOneThatMayPass) {
  FaultHookGuard guard;
  struct Case {
    const char* name;
    DatabaseFailure failure;
    bool beforeOpen;  // false: the table opens, then fails at its next read
  };
  const Case cases[] = {
      {"missing", DatabaseFailure::Missing, true},
      {"not a database", DatabaseFailure::Damaged, true},
      {"pages overwritten", DatabaseFailure::Damaged, true},
      {"another table's file", DatabaseFailure::Damaged, true},
      {"its index dropped", DatabaseFailure::Damaged, true},
      {"reads refused", DatabaseFailure::Refused, true},
      {"reads refused once open", DatabaseFailure::Refused, false},
      {"locked by another user", DatabaseFailure::Refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::PersonFolder();
    const fs::path file = folder / "Person.db";
    {
      TableSession fill;
      Table table(fill);
      test::OpenPersons(table, folder);
      for (int i = 0; i < 200; ++i) test::AddPerson(table, QString("p%1").arg(i), i);
    }
    TableSession session("Default", std::chrono::milliseconds(100));
    Table table(session);
    if (!c.beforeOpen) test::OpenPersons(table, folder, "byName");
    const std::string name = c.name;
    sqlite3* other = nullptr;
    if (name == "missing") fs::remove(file);
    if (name == "not a database") test::WriteFileText(file, "not a table file at all, but long enough to be read");
    if (name == "pages overwritten") {
      // The first page (the file's layout) stays; the rows' pages go.
      std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(4096);
      bytes << std::string(static_cast<std::size_t>(fs::file_size(file)) - 4096, '\x5a');
    }
    if (name == "another table's file") {
      fs::remove(file);
      test::Sqlite(file, "CREATE TABLE Other (Id INTEGER)");
    }
    if (name == "its index dropped") test::Sqlite(file, "DROP INDEX byName");
    if (name.rfind("reads refused", 0) == 0)
      SetReadFaultHook([file](const fs::path& target) { return target == file; });
    if (name == "locked by another user") {
      ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    try {
      if (c.beforeOpen)
        test::OpenPersons(table, folder, "byName");
      else
        table.Refresh();
      ADD_FAILURE() << "read";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.Failure(), c.failure) << error.what();
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    if (c.failure != DatabaseFailure::Refused) continue;
    // The cause passes: the file opens and reads, whole.
    SetReadFaultHook({});
    sqlite3_close(other);
    if (c.beforeOpen) test::OpenPersons(table, folder, "byName");
    table.Refresh();
    EXPECT_EQ(table.RecordCount(), 200);
  }
}

TEST(TableFaultTest, AWriterAndAReaderThreadShareAFileUnderTheBusyTimeout) {
  fs::path folder = test::PersonFolder();
  constexpr int kRows = 150;
  std::atomic<bool> writerDone{false};
  std::string writerError, readerError;
  int refreshes = 0;
  std::thread writer([&] {
    try {
      TableSession session("Writer");
      Table table(session);
      table.SetDatabaseName(folder);
      table.SetTableName("Person.db");
      table.Open();
      for (int i = 0; i < kRows; ++i) {
        table.Append();
        table.SetFieldValue("Name", QString("w%1").arg(i));
        table.SetFieldValue("Score", i);
        table.Post();
        if (i % 10 == 0) {  // an edit of an earlier row, too
          table.Edit();
          table.SetFieldValue("Weight", i);
          table.Post();
        }
        // Short writes with gaps, as the engine writes; a writer that never
        // pauses would keep a reader waiting out its whole busy time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } catch (const std::exception& error) {
      writerError = error.what();
    }
    writerDone = true;
  });
  std::thread reader([&] {
    try {
      TableSession session("Reader");
      Table table(session);
      table.SetDatabaseName(folder);
      table.SetTableName("Person.db");
      table.Open();
      int last = 0;
      auto check = [&] {
        table.Refresh();
        ++refreshes;
        int count = table.RecordCount();
        if (count < last) throw std::runtime_error("rows went missing");
        last = count;
        for (table.First(); !table.Eof(); table.Next())
          if (table.FieldByName("Name").toString() != QString("w%1").arg(table.FieldByName("Score").toInt()))
            throw std::runtime_error("a torn row");
      };
      while (!writerDone) check();
      check();
      if (last != kRows) throw std::runtime_error("the reader saw " + std::to_string(last) + " rows");
    } catch (const std::exception& error) {
      readerError = error.what();
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(writerError, "");
  EXPECT_EQ(readerError, "");
  EXPECT_GT(refreshes, 3);
}

}  // namespace
}  // namespace vandrel
