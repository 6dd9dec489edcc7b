#pragma once

// The table engine: TableSession, TableConnection and TableTransaction over SQLite.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/Dataset.h"
#include "platform/tables/RowJournal.h"
#include "platform/tables/TableSchema.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel {

// One open table file of a session: the connection, the table's layout as
// the file declares it, and a cache of prepared statements. Cursors of one
// session share it; it never crosses a thread.
class TableConnection {
 public:
  TableConnection(const std::filesystem::path& file, std::chrono::milliseconds busyTimeout);
  // A file served through another connection of the session (attached to
  // it under schema), so that one transaction spans both files.
  TableConnection(const std::filesystem::path& file, TableConnection& host, std::string schema);
  ~TableConnection();
  TableConnection(const TableConnection&) = delete;
  TableConnection& operator=(const TableConnection&) = delete;

  const std::filesystem::path& File() const { return file_; }
  const std::string& TableName() const { return tableName_; }
  // The table's name as statements on this connection write it.
  const std::string& QualifiedName() const { return qualifiedName_; }
  // The layout read from the file: fields in file order and named indexes.
  const TableDef& Layout() const { return layout_; }
  // Index of the auto-increment field (the row identity), or -1.
  int AutoIncField() const { return autoIncField_; }
  const IndexDef* FindIndex(const std::string& name) const;

  // A prepared statement, reset and with its bindings cleared, owned by the
  // connection. Throws DatabaseError.
  sqlite3_stmt* Prepare(const std::string& sql);
  // Runs statements without results. Throws DatabaseError.
  void Exec(const std::string& sql);
  // Runs one statement with its parameters bound in order: a null QVariant
  // binds null, whole numbers and reals bind as numbers, anything else as
  // text. Throws DatabaseError.
  void Exec(const std::string& sql, const std::vector<QVariant>& parameters);
  // Re-reads the layout after local SQL changed it.
  void ReloadLayout();

  // An error naming the table and the file, with the engine's text.
  std::string Message(const std::string& what) const;
  [[noreturn]] void Fail(const std::string& what, DatabaseFailure failure = DatabaseFailure::Other) const;
  // The engine's last error: a file that is not a database or is damaged
  // says so (DatabaseFailure::Damaged), a lock or a disk that did not take
  // the work now says Refused; any other may pass.
  [[noreturn]] void FailWithEngine(const std::string& what) const;
  // The connection of the file whose lock another user refused this
  // thread's last statement: among the files one transaction spans, the
  // one that holds it (this one when it cannot tell).
  const TableConnection& RefusedLockHolder() const;
  // Steps a statement to its end; throws DatabaseError on failure.
  void StepToDone(sqlite3_stmt* statement);

  sqlite3* Handle() const { return db_; }
  int users = 0;

  // The rows written through this connection's handle (shared with the files
  // joined to it).
  RowJournal& Journal() { return host_ ? host_->Journal() : *journal_; }
  // The schema the table lives in on this connection ("main" unless joined).
  const std::string& Schema() const { return schema_; }
  // Changes when another connection (another session or process) committed
  // to this file. Throws DatabaseError (refused) while another user's
  // exclusive lock keeps it from being read.
  std::int64_t DataVersion();

  // Whether a commit to this file waits until the disk holds it (on by
  // default). Off, a commit still reaches the other connections at once and
  // outlives a crash of the process, but a power cut can lose it or spoil the
  // file: only for rows that nothing needs after a power cut. Turned on
  // again, it first brings onto the disk what was committed meanwhile, so
  // from then on those rows are as safe as any. Throws DatabaseError.
  void SetWaitForDisk(bool wait);

 private:
  friend class TableSession;
  // Fails unless the table's file is there as a file: one that is not
  // there is missing, one the system cannot tell (a permission, an I/O
  // error) may be there.
  void FailUnlessThere() const;
  void ReadLayout();
  // Puts the old rows back after a commit whose sync the disk refused.
  void RollBackUnsynced() const;
  // Brings the file and its folder entry onto the disk.
  void SyncToDisk();

  std::filesystem::path file_;
  std::string tableName_;
  std::string schema_ = "main";
  std::string qualifiedName_;
  TableConnection* host_ = nullptr;
  sqlite3* db_ = nullptr;
  TableDef layout_;
  int autoIncField_ = -1;
  std::map<std::string, sqlite3_stmt*> statements_;
  std::unique_ptr<RowJournal> journal_;   // of the handle's owner only
  std::vector<TableConnection*> joined_;  // the files joined to this one's handle
  int waitingLevel_ = -1;                 // the synchronous level while it does not wait; -1 while it waits
};

// A session: the connections of one thread (the main thread's default
// session, or one of the engine thread's own). Rows posted through one session
// are seen by another after that one re-reads its table. Not thread-safe: one
// session per thread.
class TableSession {
 public:
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

  explicit TableSession(std::string name = "Default", std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  ~TableSession();
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  const std::string& Name() const { return name_; }

  // The connection to a table file, opened on first use. Opening never
  // creates a file: a missing, corrupt or foreign file is a DatabaseError.
  TableConnection& Acquire(const std::filesystem::path& file);
  // Gives a connection back; the last user closes it.
  void Release(TableConnection& connection);

  // Serves file through the connection of host, so that a TableTransaction
  // on either commits changes to both files at once (or to neither). Call
  // before any cursor of this session opens file. Throws DatabaseError.
  void Join(const std::filesystem::path& host, const std::filesystem::path& file);
  // Runs local SQL against one table file (table upgrades).
  void ExecSql(const std::filesystem::path& file, const std::string& sql);

 private:
  std::string name_;
  std::chrono::milliseconds busyTimeout_;
  std::map<std::filesystem::path, std::unique_ptr<TableConnection>> connections_;
  std::map<std::filesystem::path, std::filesystem::path> joined_;  // file -> host file
  int schemas_ = 0;
};

// While it lives, a write this thread makes (its beginning, a statement
// outside a transaction, its commit), and any other statement that is no
// read of rows (ReadingRows), waits at most bound (or the session's own
// wait, if shorter) for the lock another connection holds on its file, and
// fails as refused after it as the full wait would; a commit refused so is
// rolled back by its transaction. For work the program makes again by itself
// (a retry, a tick's write, the attendance reader's hand-off): while another
// user holds the lock, or reads the file in a transaction of his own (a
// commit waits for every reader), each try then holds the thread that little
// instead of the whole wait, and the work waits for its next try. Reads keep
// the session's wait: another connection's write lock stops them only while
// it commits (an exclusive one for its whole time: a ShortReadLockWait bounds
// those). Nested, the shorter bound holds.
class ShortWriteLockWait {
 public:
  static constexpr std::chrono::milliseconds kDefaultBound{50};

  explicit ShortWriteLockWait(std::chrono::milliseconds bound = kDefaultBound);
  ~ShortWriteLockWait();
  ShortWriteLockWait(const ShortWriteLockWait&) = delete;
  ShortWriteLockWait& operator=(const ShortWriteLockWait&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// While it lives, a read of a table's rows or of its version on this thread
// waits at most bound (or the session's own wait, if shorter) for another
// user's lock that keeps readers out (an exclusive transaction, a commit),
// and fails as refused after it. For reads that come again by themselves (a
// window's tick following a table): one skipped is read at the next, while
// one that waited the session's wait held the window for it, back to back
// for as long as the other user holds the lock. Writes and commits keep
// their waits. Nested, the shorter bound holds.
class ShortReadLockWait {
 public:
  static constexpr std::chrono::milliseconds kDefaultBound = ShortWriteLockWait::kDefaultBound;

  explicit ShortReadLockWait(std::chrono::milliseconds bound = kDefaultBound);
  ~ShortReadLockWait();
  ShortReadLockWait(const ShortReadLockWait&) = delete;
  ShortReadLockWait& operator=(const ShortReadLockWait&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// Both short waits at once, for a retry or a tick's work that reads and
// writes tables another user may hold locked in either way.
class ShortLockWaits {
 private:
  ShortWriteLockWait write_;
  ShortReadLockWait read_;
};

// Marks the thread's statements as reads while it lives: the waits a
// ShortReadLockWait bounds (the cursors' reads of their rows).
class ReadingRows {
 public:
  ReadingRows();
  ~ReadingRows();
  ReadingRows(const ReadingRows&) = delete;
  ReadingRows& operator=(const ReadingRows&) = delete;

 private:
  bool previous_;
};

// A transaction over one connection: rolls back unless committed. It takes
// the write lock of its own file at once, and of the files joined to the
// connection that it names; all it writes commits together. Another user's
// lock on a joined file it neither names nor writes refuses none of it (a
// joined file it writes unnamed is locked at its first write). A refused
// lock is told naming the file that holds it. Cursors that posted inside a
// transaction that rolled back re-read their rows with Refresh.
class TableTransaction {
 public:
  explicit TableTransaction(TableConnection& connection);
  TableTransaction(TableSession& session, const std::filesystem::path& file,
                   const std::vector<std::filesystem::path>& joinedFiles = {});
  ~TableTransaction();
  TableTransaction(const TableTransaction&) = delete;
  TableTransaction& operator=(const TableTransaction&) = delete;
  void Commit();

 private:
  void Begin(const std::vector<TableConnection*>& joined);

  TableSession* session_ = nullptr;
  TableConnection& connection_;
  std::vector<TableConnection*> joined_;
  bool open_ = false;
};

// Sets the table engine up, once, before its first file is opened: every
// opener of a table file calls it first.
void PrepareTableEngine();

// The table files whose last write the disk refused (an I/O error, a full
// disk), each with the table's message naming it; a file leaves the list once
// a write of it is taken. Process-wide: every session's writes count.
struct RefusedTableWrite {
  std::filesystem::path file;
  std::string message;
};
std::vector<RefusedTableWrite> RefusedTableWrites();
// Those of them whose file a failure's text names.
std::vector<RefusedTableWrite> RefusedTableWritesNamedIn(const std::string& text);

// Time fields hold milliseconds since midnight. The engine counts speaking
// times in tenths of a second: whole tenths, truncated, exact for every whole
// second of the day. A null or invalid time is 0.
int TimeToTenths(const QVariant& time);

}  // namespace vandrel
