#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QTime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/os/AsciiCase.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

// A thin layer over the system's file layer that lets storage tests fail
// the writes of a table or its journal (FileFault): a failed write, a disk
// that fills half-way through one, or syncs that fail while the writes pass;
// and its reads, as a failing or removed medium fails them. Everything else
// passes straight through.
constexpr const char* kFaultVfsName = "vandrel-tables";

struct FaultFile {
  sqlite3_file base;
  fs::path* path;
  sqlite3_file* real;  // lives right behind this struct
};

sqlite3_vfs g_faultVfs;
sqlite3_io_methods g_faultMethods;

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

int FaultClose(sqlite3_file* file) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  delete f->path;
  f->path = nullptr;
  return rc;
}
bool ReadsFail(sqlite3_file* file) {
  const auto* f = reinterpret_cast<FaultFile*>(file);
  return f->path && ReadFailsFor(*f->path);
}
int FaultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (ReadsFail(file)) return SQLITE_IOERR_READ;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int FaultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  FileFault fault = f->path ? InjectedFileFault(*f->path) : FileFault::None;
  if (fault == FileFault::DiskFull) {
    if (amount > 1) f->real->pMethods->xWrite(f->real, buffer, amount / 2, offset);
    return SQLITE_FULL;
  }
  if (fault == FileFault::WriteError || fault == FileFault::CrashBeforeRename) return SQLITE_IOERR_WRITE;
  return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}
int FaultTruncate(sqlite3_file* file, sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); }
int FaultSync(sqlite3_file* file, int flags) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  if (f->path && SyncFailsUnder(InjectedFileFault(*f->path))) return SQLITE_IOERR_FSYNC;
  return f->real->pMethods->xSync(f->real, flags);
}
int FaultFileSize(sqlite3_file* file, sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); }
// The file whose lock another connection last refused this thread, while
// it stays refused: a transaction over several files (its own and those
// joined to it) names the one another user holds, not the first of them.
thread_local std::string t_lockRefused;
int FaultLock(sqlite3_file* file, int lock) {
  const int rc = Real(file)->pMethods->xLock(Real(file), lock);
  const auto* f = reinterpret_cast<FaultFile*>(file);
  if (f->path && (rc & 0xff) == SQLITE_BUSY)
    t_lockRefused = f->path->string();
  else if (f->path && rc == SQLITE_OK && !t_lockRefused.empty() && t_lockRefused == f->path->string())
    t_lockRefused.clear();
  return rc;
}
int FaultUnlock(sqlite3_file* file, int lock) { return Real(file)->pMethods->xUnlock(Real(file), lock); }
int FaultCheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FaultFileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int FaultSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int FaultDeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }
int FaultShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int FaultShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void FaultShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int FaultShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
int FaultFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  // No mapped page while reads fail: the engine then reads, and fails there.
  if (ReadsFail(file)) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int FaultUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

int FaultOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  auto* f = reinterpret_cast<FaultFile*>(file);
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->path = nullptr;
  int rc = real->xOpen(real, name, f->real, flags, outFlags);
  if (f->real->pMethods == nullptr) {
    file->pMethods = nullptr;
    return rc;
  }
  // The method table of the version the real file offers.
  static std::once_flag once;
  std::call_once(once, [&] {
    const sqlite3_io_methods* m = f->real->pMethods;
    g_faultMethods = sqlite3_io_methods{};
    g_faultMethods.iVersion = m->iVersion < 3 ? m->iVersion : 3;
    g_faultMethods.xClose = FaultClose;
    g_faultMethods.xRead = FaultRead;
    g_faultMethods.xWrite = FaultWrite;
    g_faultMethods.xTruncate = FaultTruncate;
    g_faultMethods.xSync = FaultSync;
    g_faultMethods.xFileSize = FaultFileSize;
    g_faultMethods.xLock = FaultLock;
    g_faultMethods.xUnlock = FaultUnlock;
    g_faultMethods.xCheckReservedLock = FaultCheckReservedLock;
    g_faultMethods.xFileControl = FaultFileControl;
    g_faultMethods.xSectorSize = FaultSectorSize;
    g_faultMethods.xDeviceCharacteristics = FaultDeviceCharacteristics;
    if (g_faultMethods.iVersion >= 2) {
      g_faultMethods.xShmMap = FaultShmMap;
      g_faultMethods.xShmLock = FaultShmLock;
      g_faultMethods.xShmBarrier = FaultShmBarrier;
      g_faultMethods.xShmUnmap = FaultShmUnmap;
    }
    if (g_faultMethods.iVersion >= 3) {
      g_faultMethods.xFetch = FaultFetch;
      g_faultMethods.xUnfetch = FaultUnfetch;
    }
  });
  if (name) f->path = new fs::path(name);
  file->pMethods = &g_faultMethods;
  return rc;
}

int FaultDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDelete(real, name, syncDir);
}
int FaultAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xAccess(real, name, flags, out);
}
int FaultFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xFullPathname(real, name, size, out);
}
void* FaultDlOpen(sqlite3_vfs* vfs, const char* name) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlOpen(real, name);
}
void FaultDlError(sqlite3_vfs* vfs, int size, char* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlError(real, size, out);
}
void (*FaultDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlSym(real, handle, symbol);
}
void FaultDlClose(sqlite3_vfs* vfs, void* handle) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlClose(real, handle);
}
int FaultRandomness(sqlite3_vfs* vfs, int size, char* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xRandomness(real, size, out);
}
int FaultSleep(sqlite3_vfs* vfs, int micro) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xSleep(real, micro);
}
int FaultCurrentTime(sqlite3_vfs* vfs, double* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTime(real, out);
}
int FaultGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}
int FaultCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTimeInt64(real, out);
}

const char* FaultVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each connection takes its cache pages one at a time, as it reads them,
    // instead of a block of twenty set up at its first read: with a
    // connection per table file, the blocks cost the start a third of a
    // millisecond per table in pages first touched. Only possible before the
    // engine is initialised; should something have done that first, the
    // blocks stay.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite3_initialize();
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    g_faultVfs = sqlite3_vfs{};
    g_faultVfs.iVersion = 2;
    g_faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
    g_faultVfs.mxPathname = real->mxPathname;
    g_faultVfs.zName = kFaultVfsName;
    g_faultVfs.pAppData = real;
    g_faultVfs.xOpen = FaultOpen;
    g_faultVfs.xDelete = FaultDelete;
    g_faultVfs.xAccess = FaultAccess;
    g_faultVfs.xFullPathname = FaultFullPathname;
    g_faultVfs.xDlOpen = FaultDlOpen;
    g_faultVfs.xDlError = FaultDlError;
    g_faultVfs.xDlSym = FaultDlSym;
    g_faultVfs.xDlClose = FaultDlClose;
    g_faultVfs.xRandomness = FaultRandomness;
    g_faultVfs.xSleep = FaultSleep;
    g_faultVfs.xCurrentTime = FaultCurrentTime;
    g_faultVfs.xGetLastError = FaultGetLastError;
    g_faultVfs.xCurrentTimeInt64 = FaultCurrentTimeInt64;
    sqlite3_vfs_register(&g_faultVfs, 0);
  });
  return kFaultVfsName;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The field kind from the declared type and the kind note the table's own
// declaration carries behind it.
FieldDef FieldFromDeclaration(const std::string& name, const std::string& declared, bool notNull,
                              const std::string& tableSql) {
  FieldDef field;
  field.name = name;
  field.required = notNull;
  std::string type = AsciiUpper(declared);
  if (type.rfind("VARCHAR", 0) == 0 || type.rfind("CHAR", 0) == 0) {
    field.type = FieldType::String;
    size_t open = type.find('(');
    if (open != std::string::npos) field.size = std::atoi(type.c_str() + open + 1);
    return field;
  }
  if (type.find("INT") != std::string::npos)
    field.type = FieldType::Integer;
  else if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
           type.find("DOUB") != std::string::npos)
    field.type = FieldType::Float;
  else if (type.find("TEXT") != std::string::npos || type.find("CLOB") != std::string::npos)
    field.type = FieldType::Memo;
  else if (type.find("BLOB") != std::string::npos)
    field.type = FieldType::Blob;
  else
    field.type = FieldType::Unknown;
  // Find this column's declaration, written with its name quoted as the
  // table was made, and the kind note behind the name: the name itself may
  // hold any text, a note's words included.
  const std::string quoted = QuotedSqlName(name);
  size_t at = tableSql.find(quoted);
  if (at != std::string::npos) {
    const size_t from = at + quoted.size();
    size_t end = tableSql.find_first_of(",)", from);
    std::string declaration = tableSql.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (declaration.find("/* Short */") != std::string::npos)
      field.type = FieldType::SmallInt;
    else if (declaration.find("/* Time */") != std::string::npos)
      field.type = FieldType::Time;
    else if (declaration.find("/* Money */") != std::string::npos)
      field.type = FieldType::Currency;
    if (AsciiUpper(declaration).find("AUTOINCREMENT") != std::string::npos) field.type = FieldType::AutoInc;
  }
  return field;
}

// Waiting for another connection's lock in steps of a millisecond, up to the
// busy timeout (carried in the handler's argument). The engine's built-in wait
// sleeps 1, 2, 5, 10, 15... ms: a reader that meets a writer's commit of a
// few milliseconds then waits 8 ms or more, which a window re-reading its
// tables several times a second feels.
thread_local std::chrono::steady_clock::time_point t_busySince;

// The bound a ShortWriteLockWait sets: every statement waits under it but the
// reads of rows, marked as such (ReadingRows), which wait under the bound a
// ShortReadLockWait sets. A write's wait to begin, to write a file its
// transaction had not locked yet, and to commit are all bounded alike.
constexpr std::chrono::milliseconds kNoBound = std::chrono::milliseconds::max();
thread_local std::chrono::milliseconds t_writeLockBound = kNoBound;
thread_local std::chrono::milliseconds t_readLockBound = kNoBound;
thread_local bool t_reading = false;

int WaitWhileBusy(void* timeoutMs, int attempt) {
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) t_busySince = now;
  auto bound = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(timeoutMs));
  bound = std::min(bound, t_reading ? t_readLockBound : t_writeLockBound);
  if (now - t_busySince >= bound) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// The files whose last write the disk refused. Counted apart so that the
// taken writes of a healthy disk do not queue on the lock.
std::mutex g_refusedMutex;
std::map<fs::path, std::string> g_refused;
std::atomic<int> g_refusedCount{0};

// The engine's codes for a file whose content it cannot read: not a
// database at all, or damaged. Every other failure may pass.
bool DamagedBy(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool RefusedByTheDisk(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_IOERR || primary == SQLITE_FULL;
}

bool Locked(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

DatabaseFailure FailureOf(int code) {
  if (DamagedBy(code)) return DatabaseFailure::Damaged;
  if (RefusedByTheDisk(code) || Locked(code)) return DatabaseFailure::Refused;
  return DatabaseFailure::Other;
}

void NoteWriteRefused(const fs::path& file, const std::string& message) {
  std::lock_guard lock(g_refusedMutex);
  g_refused[file] = message;
  g_refusedCount = static_cast<int>(g_refused.size());
}

void NoteWriteTaken(const fs::path& file) {
  if (g_refusedCount.load() == 0) return;
  std::lock_guard lock(g_refusedMutex);
  g_refused.erase(file);
  g_refusedCount = static_cast<int>(g_refused.size());
}

}  // namespace

void PrepareTableEngine() { FaultVfs(); }

std::vector<RefusedTableWrite> RefusedTableWrites() {
  std::vector<RefusedTableWrite> out;
  if (g_refusedCount.load() == 0) return out;
  std::lock_guard lock(g_refusedMutex);
  for (const auto& [file, message] : g_refused) out.push_back({file, message});
  return out;
}

std::vector<RefusedTableWrite> RefusedTableWritesNamedIn(const std::string& text) {
  std::vector<RefusedTableWrite> named;
  for (RefusedTableWrite& refused : RefusedTableWrites())
    if (text.find(refused.file.string()) != std::string::npos) named.push_back(std::move(refused));
  return named;
}

// ---------------------------------------------------------------------------

TableConnection::TableConnection(const fs::path& file, std::chrono::milliseconds busyTimeout)
    : file_(file), tableName_(TableNameOfFile(file.filename().string())), qualifiedName_(QuotedSqlName(tableName_)) {
  FailUnlessThere();
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, FaultVfs());
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open";
    sqlite3_close(db_);
    db_ = nullptr;
    Fail(message, FailureOf(rc));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, &WaitWhileBusy, reinterpret_cast<void*>(static_cast<std::intptr_t>(busyTimeout.count())));
  try {
    Exec("PRAGMA journal_mode=DELETE");
    ReadLayout();
    journal_ = std::make_unique<RowJournal>(db_);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

TableConnection::TableConnection(const fs::path& file, TableConnection& host, std::string schema)
    : file_(file),
      tableName_(TableNameOfFile(file.filename().string())),
      schema_(std::move(schema)),
      qualifiedName_(QuotedSqlName(schema_) + "." + QuotedSqlName(tableName_)),
      host_(&host),
      db_(host.db_) {
  FailUnlessThere();
  sqlite3_stmt* attach = nullptr;
  if (sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS ?", -1, &attach, nullptr) != SQLITE_OK) FailWithEngine({});
  sqlite3_bind_text(attach, 1, file_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(attach, 2, schema_.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(attach);
  sqlite3_finalize(attach);
  if (rc != SQLITE_DONE) FailWithEngine("cannot join it to " + host.file_.string());
  ++host_->users;
  host_->joined_.push_back(this);
  try {
    Exec("PRAGMA " + QuotedSqlName(schema_) + ".journal_mode=DELETE");
    ReadLayout();
  } catch (...) {
    sqlite3_exec(db_, ("DETACH DATABASE " + QuotedSqlName(schema_)).c_str(), nullptr, nullptr, nullptr);
    --host_->users;
    std::erase(host_->joined_, this);
    throw;
  }
}

std::int64_t TableConnection::DataVersion() {
  const ReadingRows reading;
  sqlite3_stmt* statement = Prepare("PRAGMA " + QuotedSqlName(schema_) + ".data_version");
  const int rc = sqlite3_step(statement);
  const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_reset(statement);
  // Another user's exclusive lock: the version cannot be known, and a read
  // of the rows after it would wait for the same lock again.
  if (rc != SQLITE_ROW) FailWithEngine("cannot read whether other users changed it");
  return version;
}

void TableConnection::SetWaitForDisk(bool wait) {
  const std::string pragma = "PRAGMA " + QuotedSqlName(schema_) + ".synchronous";
  if (!wait) {
    if (waitingLevel_ >= 0) return;
    sqlite3_stmt* statement = Prepare(pragma);
    const int level = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_reset(statement);
    if (level < 0) FailWithEngine("cannot read how its commits wait for the disk");
    Exec(pragma + "=OFF");
    waitingLevel_ = level;
    return;
  }
  if (waitingLevel_ < 0) return;
  Exec(pragma + "=" + std::to_string(waitingLevel_));
  waitingLevel_ = -1;
  SyncToDisk();
}

void TableConnection::SyncToDisk() {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, schema_.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    FailWithEngine("cannot reach its file to bring it onto the disk");
  if (InjectedFileFault(file_) == FileFault::FlushError || file->pMethods->xSync(file, SQLITE_SYNC_FULL) != SQLITE_OK) {
    const std::string what = "the disk did not take its rows (disk I/O error)";
    NoteWriteRefused(file_, Message(what));
    Fail(what);
  }
  // The folder too, so that a journal already removed stays removed.
  const int folder = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = folder >= 0 && ::fsync(folder) == 0;
  if (folder >= 0) ::close(folder);
  if (!synced) Fail("the disk did not take its folder");
  NoteWriteTaken(file_);
}

TableConnection::~TableConnection() {
  journal_.reset();
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  if (host_) {
    sqlite3_exec(db_, ("DETACH DATABASE " + QuotedSqlName(schema_)).c_str(), nullptr, nullptr, nullptr);
    std::erase(host_->joined_, this);
  } else
    sqlite3_close(db_);
}

std::string TableConnection::Message(const std::string& what) const {
  return "Table '" + tableName_ + "' (" + file_.string() + "): " + what;
}

void TableConnection::Fail(const std::string& what, DatabaseFailure failure) const {
  throw DatabaseError(Message(what), failure);
}

void TableConnection::FailUnlessThere() const {
  std::error_code error;
  const fs::file_status status = fs::status(file_, error);
  if (fs::is_regular_file(status)) return;
  if (status.type() == fs::file_type::not_found) Fail("the table file does not exist", DatabaseFailure::Missing);
  if (error) Fail("the table file cannot be reached: " + error.message());
  Fail("the table file is not a file", DatabaseFailure::Damaged);
}

void TableConnection::FailWithEngine(const std::string& what) const {
  int code = sqlite3_extended_errcode(db_);
  std::string text = sqlite3_errmsg(db_);
  const TableConnection* named = this;
  if (Locked(code)) {
    text = "the table is locked by another user (" + text + ")";
    named = &RefusedLockHolder();
  }
  text = what.empty() ? text : what + ": " + text;
  if (named != this) named->Fail(text, FailureOf(code));
  if (RefusedByTheDisk(code)) NoteWriteRefused(file_, Message(text));
  if (code == SQLITE_IOERR_FSYNC) RollBackUnsynced();
  Fail(text, FailureOf(code));
}

const TableConnection& TableConnection::RefusedLockHolder() const {
  const std::string refused = std::exchange(t_lockRefused, {});
  if (refused.empty()) return *this;
  const TableConnection& host = host_ ? *host_ : *this;
  const auto holds = [&](const TableConnection& c) {
    const char* name = sqlite3_db_filename(db_, c.schema_.c_str());
    return name && refused == name;
  };
  if (holds(host)) return host;
  for (const TableConnection* joined : host.joined_)
    if (holds(*joined)) return *joined;
  return *this;
}

void TableConnection::RollBackUnsynced() const {
  // A sync the disk refused leaves the commit's journal behind, and putting
  // the old rows back from it ends with a sync of its own, which the disk
  // refuses as well: every reader of the file would fail on it. The old
  // rows go back here without that sync (the failed commit's rows were
  // never on the disk either), so the file stays readable.
  const std::string pragma = "PRAGMA " + QuotedSqlName(schema_) + ".synchronous";
  sqlite3_stmt* statement = nullptr;
  int level = -1;
  if (sqlite3_prepare_v2(db_, pragma.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    level = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  if (level < 0) return;
  sqlite3_exec(db_, (pragma + "=OFF").c_str(), nullptr, nullptr, nullptr);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  const std::string read = "SELECT count(*) FROM " + QuotedSqlName(schema_) + ".sqlite_master";
  sqlite3_exec(db_, read.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db_, (pragma + "=" + std::to_string(level)).c_str(), nullptr, nullptr, nullptr);
}

void TableConnection::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    FailWithEngine({});
  }
}

void TableConnection::Exec(const std::string& sql, const std::vector<QVariant>& parameters) {
  sqlite3_stmt* statement = Prepare(sql);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const QVariant& value = parameters[i];
    const int at = static_cast<int>(i) + 1;
    switch (value.isNull() ? QMetaType::UnknownType : value.metaType().id()) {
      case QMetaType::UnknownType: sqlite3_bind_null(statement, at); break;
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong: sqlite3_bind_int64(statement, at, value.toLongLong()); break;
      case QMetaType::Double: sqlite3_bind_double(statement, at, value.toDouble()); break;
      default: {
        QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, at, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
  }
  StepToDone(statement);
}

sqlite3_stmt* TableConnection::Prepare(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    FailWithEngine({});
  statements_.emplace(sql, statement);
  return statement;
}

void TableConnection::StepToDone(sqlite3_stmt* statement) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    sqlite3_reset(statement);
    FailWithEngine({});
  }
  sqlite3_reset(statement);
  if (!sqlite3_stmt_readonly(statement) && sqlite3_get_autocommit(db_)) NoteWriteTaken(file_);
}

void TableConnection::ReloadLayout() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  ReadLayout();
}

void TableConnection::ReadLayout() {
  layout_ = TableDef{};
  layout_.fileName = file_.filename().string();
  autoIncField_ = -1;
  std::string tableSql;
  {
    sqlite3_stmt* s = nullptr;
    // The schema table of this file: a joined file's own, not the host's.
    std::string sql =
        "SELECT sql FROM " + QuotedSqlName(schema_) + ".sqlite_master WHERE type='table' AND name=? COLLATE NOCASE";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) FailWithEngine({});
    sqlite3_bind_text(s, 1, tableName_.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) tableSql = ColumnText(s, 0);
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) Fail("the file holds no table of that name", DatabaseFailure::Damaged);
    if (rc != SQLITE_ROW) FailWithEngine({});
  }
  {
    sqlite3_stmt* s = nullptr;
    std::string sql = "PRAGMA " + QuotedSqlName(schema_) + ".table_info(" + QuotedSqlName(tableName_) + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) FailWithEngine({});
    while (sqlite3_step(s) == SQLITE_ROW) {
      FieldDef field =
          FieldFromDeclaration(ColumnText(s, 1), ColumnText(s, 2), sqlite3_column_int(s, 3) != 0, tableSql);
      if (field.type == FieldType::AutoInc) autoIncField_ = static_cast<int>(layout_.fields.size());
      layout_.fields.push_back(field);
    }
    sqlite3_finalize(s);
  }
  std::vector<std::pair<std::string, bool>> names;
  {
    sqlite3_stmt* s = nullptr;
    std::string sql = "PRAGMA " + QuotedSqlName(schema_) + ".index_list(" + QuotedSqlName(tableName_) + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) FailWithEngine({});
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string origin = ColumnText(s, 3);
      if (origin == "c") names.emplace_back(ColumnText(s, 1), sqlite3_column_int(s, 2) != 0);
    }
    sqlite3_finalize(s);
  }
  for (auto& [name, unique] : names) {
    IndexDef index{name, {}, unique, false};
    sqlite3_stmt* s = nullptr;
    std::string sql = "PRAGMA " + QuotedSqlName(schema_) + ".index_xinfo(" + QuotedSqlName(name) + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) FailWithEngine({});
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (sqlite3_column_int(s, 5) == 0) continue;  // the row identity behind the key
      index.fields.push_back(ColumnText(s, 2));
      if (EqualsAsciiNoCase(ColumnText(s, 4), "NOCASE")) index.caseInsensitive = true;
    }
    sqlite3_finalize(s);
    layout_.indexes.push_back(index);
  }
}

const IndexDef* TableConnection::FindIndex(const std::string& name) const {
  for (const IndexDef& index : layout_.indexes)
    if (EqualsAsciiNoCase(index.name, name)) return &index;
  return nullptr;
}

// ---------------------------------------------------------------------------

TableSession::TableSession(std::string name, std::chrono::milliseconds busyTimeout)
    : name_(std::move(name)), busyTimeout_(busyTimeout) {}

TableSession::~TableSession() {
  // The files joined to another's handle first: each detaches itself
  // through that handle, and leaves the host's list of its joined files.
  for (auto it = connections_.begin(); it != connections_.end();)
    it = it->second->host_ ? connections_.erase(it) : std::next(it);
}

TableConnection& TableSession::Acquire(const fs::path& file) {
  fs::path key = file.lexically_normal();
  auto found = connections_.find(key);
  if (found == connections_.end()) {
    auto join = joined_.find(key);
    if (join == joined_.end()) {
      found = connections_.emplace(key, std::make_unique<TableConnection>(key, busyTimeout_)).first;
    } else {
      TableConnection& host = Acquire(join->second);
      try {
        std::string schema = "joined" + std::to_string(++schemas_);
        found = connections_.emplace(key, std::make_unique<TableConnection>(key, host, schema)).first;
      } catch (...) {
        Release(host);
        throw;
      }
      Release(host);  // the joined connection holds its own use of the host
    }
  }
  ++found->second->users;
  return *found->second;
}

void TableSession::Release(TableConnection& connection) {
  if (--connection.users > 0) return;
  TableConnection* host = connection.host_;
  connections_.erase(connection.File());
  if (host) {
    --host->users;
    if (host->users <= 0) connections_.erase(host->File());
  }
}

void TableSession::Join(const fs::path& host, const fs::path& file) {
  fs::path key = file.lexically_normal();
  fs::path hostKey = host.lexically_normal();
  if (connections_.count(key))
    throw DatabaseError("Table '" + TableNameOfFile(key.filename().string()) + "' (" + key.string() +
                        "): already open in session " + name_ + ", cannot join it");
  if (joined_.count(hostKey)) hostKey = joined_[hostKey];
  joined_[key] = hostKey;
}

void TableSession::ExecSql(const fs::path& file, const std::string& sql) {
  TableConnection& connection = Acquire(file);
  try {
    connection.Exec(sql);
    connection.ReloadLayout();
  } catch (...) {
    Release(connection);
    throw;
  }
  Release(connection);
}

// ---------------------------------------------------------------------------

ShortWriteLockWait::ShortWriteLockWait(std::chrono::milliseconds bound) : previous_(t_writeLockBound) {
  t_writeLockBound = std::min(previous_, bound);
}

ShortWriteLockWait::~ShortWriteLockWait() { t_writeLockBound = previous_; }

ShortReadLockWait::ShortReadLockWait(std::chrono::milliseconds bound) : previous_(t_readLockBound) {
  t_readLockBound = std::min(previous_, bound);
}

ShortReadLockWait::~ShortReadLockWait() { t_readLockBound = previous_; }

ReadingRows::ReadingRows() : previous_(t_reading) { t_reading = true; }

ReadingRows::~ReadingRows() { t_reading = previous_; }

namespace {

// Takes the write lock of one file the connection serves (its own or one
// joined to it), and no other: a statement that writes nothing still takes
// its file's lock. Refused, the error names that file.
void TakeWriteLock(TableConnection& connection) {
  connection.Exec("DELETE FROM " + connection.QualifiedName() + " WHERE 0");
}

}  // namespace

TableTransaction::TableTransaction(TableConnection& connection) : connection_(connection) { Begin({}); }

TableTransaction::TableTransaction(TableSession& session, const fs::path& file,
                                   const std::vector<fs::path>& joinedFiles)
    : session_(&session), connection_(session.Acquire(file)) {
  try {
    for (const fs::path& joined : joinedFiles) {
      TableConnection& other = session.Acquire(joined);
      joined_.push_back(&other);
      if (other.Handle() != connection_.Handle())
        other.Fail("not joined to " + connection_.File().string() + ", cannot commit with it");
    }
    Begin(joined_);
  } catch (...) {
    for (TableConnection* other : joined_) session_->Release(*other);
    session_->Release(connection_);
    throw;
  }
}

void TableTransaction::Begin(const std::vector<TableConnection*>& joined) {
  // A deferred transaction that takes the locks of the files it writes, each
  // by itself: BEGIN IMMEDIATE would take the lock of every file joined to
  // the connection, and another user's lock on any of them would refuse a
  // write that touches only this one.
  connection_.Exec("BEGIN");
  try {
    TakeWriteLock(connection_);
    for (TableConnection* other : joined) TakeWriteLock(*other);
  } catch (...) {
    sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  open_ = true;
}

TableTransaction::~TableTransaction() {
  if (open_) sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  if (!session_) return;
  for (TableConnection* other : joined_) session_->Release(*other);
  session_->Release(connection_);
}

void TableTransaction::Commit() {
  VANDREL_KILL_POINT("table.before-commit");
  // Another user's read holds the commit until it ends: under a short write
  // wait the commit is refused after it, and rolled back.
  connection_.Exec("COMMIT");
  NoteWriteTaken(connection_.File());
  for (TableConnection* other : joined_) NoteWriteTaken(other->File());
  VANDREL_KILL_POINT("table.after-commit");
  open_ = false;
}

int TimeToTenths(const QVariant& time) {
  if (time.isNull()) return 0;
  int ms = 0;
  if (time.metaType().id() == QMetaType::QTime) {
    QTime t = time.toTime();
    if (!t.isValid()) return 0;
    ms = t.msecsSinceStartOfDay();
  } else {
    ms = time.toInt();
  }
  return ms / 100;
}

}  // namespace vandrel
