#include "database/TableUpgrade.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <system_error>
#include <variant>

#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/StringTable.h"
#include "platform/os/Paths.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDelegateFile = "Delegate.DB";
constexpr const char* kOrganisationFile = "Organisation.db";
constexpr const char* kFeeTypeFile = "FeeType.db";
constexpr const char* kFeeFile = "Fee.DB";
constexpr const char* kSeatingFile = "Seating.DB";
constexpr const char* kAgendaFile = "Agenda.db";
constexpr const char* kPhoneBookFile = "PhoneBook.db";
constexpr const char* kAudioSettingsFile = "AudioSettings.db";
// Keep folders: the replaced fee tables, and the replaced seating table with
// the delegate table as it was before each alteration.
constexpr const char* kFeeKeepFolder = "\\DBUD1";
constexpr const char* kDelegateKeepFolder = "\\DBUD2";

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw DatabaseError("Table '" + TableNameOfFile(file.filename().string()) + "' (" + file.string() + "): " + what);
}

bool HasField(const TableConnection& connection, const std::string& name) {
  for (const FieldDef& field : connection.Layout().fields)
    if (SameName(field.name, name)) return true;
  return false;
}

// A table about to be changed must hold only columns this program knows:
// those of its current layout and the old ones an upgrade leaves in place.
// Anything else may be another program's data that a rebuild would drop.
void CheckKnownColumns(const TableConnection& connection, const std::vector<std::string>& oldColumns = {}) {
  const TableDef* def = tables::FindTable(connection.File().filename().string());
  if (!def) connection.Fail("not a table of a delegate database");
  for (const FieldDef& field : connection.Layout().fields) {
    bool known = std::any_of(def->fields.begin(), def->fields.end(),
                             [&](const FieldDef& f) { return SameName(f.name, field.name); }) ||
                 std::any_of(oldColumns.begin(), oldColumns.end(),
                             [&](const std::string& name) { return SameName(name, field.name); });
    if (!known) connection.Fail("unknown column '" + field.name + "'; the table is left as it is");
  }
}

// A connection held by this pass, given back when the holder goes.
class Held {
 public:
  Held(TableSession& session, const fs::path& file) : session_(session), connection_(&session.Acquire(file)) {}
  ~Held() { session_.Release(*connection_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  TableConnection* operator->() const { return connection_; }
  TableConnection& operator*() const { return *connection_; }

 private:
  TableSession& session_;
  TableConnection* connection_;
};

// Keep copies made by a step that fails are removed again, so that a failed
// step leaves no trace.
class KeepCopies {
 public:
  ~KeepCopies() {
    if (done_) return;
    std::error_code error;
    for (const fs::path& file : created_) fs::remove(file, error);
    for (const fs::path& folder : folders_) fs::remove(folder, error);  // only when empty
  }
  // Copies file into keepFolder (created when needed). With overwrite an
  // earlier copy is replaced; without, an earlier copy stays and this one is
  // kept beside it under a free name ("FeeType-2.db"). The copy is written
  // whole under a temporary name first. Throws DatabaseError: a table is
  // never changed without its keep copy.
  void Make(const fs::path& file, const fs::path& keepFolder, bool overwrite) {
    std::error_code error;
    if (!fs::exists(keepFolder, error) && !error) folders_.push_back(keepFolder);
    if (!paths::CreateFolder(keepFolder, error))
      Fail(file, "cannot create the keep folder " + keepFolder.string() + ": " + error.message());
    fs::path target = keepFolder / file.filename();
    if (!overwrite) {
      for (int n = 2; fs::exists(target, error) || error; ++n) {
        if (error) Fail(file, "cannot test the keep copy " + target.string() + ": " + error.message());
        target = keepFolder / (file.stem().string() + "-" + std::to_string(n) + file.extension().string());
      }
    }
    bool existed = fs::exists(target, error);
    fs::path temporary = keepFolder / ("." + file.filename().string() + ".keep");
    fs::remove(temporary, error);
    if (!fs::copy_file(file, temporary, error)) {
      std::string reason = error.message();
      fs::remove(temporary, error);
      Fail(file, "cannot make the keep copy " + target.string() + ": " + reason);
    }
    fs::rename(temporary, target, error);
    if (error) {
      std::string reason = error.message();
      fs::remove(temporary, error);
      Fail(file, "cannot make the keep copy " + target.string() + ": " + reason);
    }
    if (!existed) created_.push_back(target);
  }
  void Done() { done_ = true; }

 private:
  std::vector<fs::path> created_;
  std::vector<fs::path> folders_;
  bool done_ = false;
};

// A value as the engine stores it, carried across a rebuild unchanged.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

SqlValue ReadSql(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return std::monostate{};
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
}

void BindSql(sqlite3_stmt* statement, int parameter, const SqlValue& value) {
  if (auto* i = std::get_if<std::int64_t>(&value))
    sqlite3_bind_int64(statement, parameter, *i);
  else if (auto* d = std::get_if<double>(&value))
    sqlite3_bind_double(statement, parameter, *d);
  else if (auto* s = std::get_if<std::string>(&value))
    sqlite3_bind_text(statement, parameter, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_null(statement, parameter);
}

// Every row of a table: the row identity and the named columns.
struct SqlRow {
  std::int64_t id = 0;
  std::vector<SqlValue> values;
};

std::vector<SqlRow> ReadRows(TableConnection& connection, const std::vector<std::string>& columns) {
  std::string sql = "SELECT rowid";
  for (const std::string& column : columns) sql += ", \"" + column + "\"";
  sql += " FROM " + connection.QualifiedName() + " ORDER BY rowid";
  sqlite3_stmt* statement = connection.Prepare(sql);
  std::vector<SqlRow> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    SqlRow row;
    row.id = sqlite3_column_int64(statement, 0);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) row.values.push_back(ReadSql(statement, i + 1));
    rows.push_back(std::move(row));
  }
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE) connection.FailWithEngine("cannot read the rows");
  return rows;
}

// The rows in the order of a named index, as the program's cursors see it;
// row-identity order when the old table lacks the index.
void SortByIndex(TableSession& session, TableConnection& connection, const std::string& index,
                 std::vector<SqlRow>& rows) {
  if (!connection.FindIndex(index)) return;
  Table cursor(session);
  cursor.SetDatabaseName(connection.File().parent_path());
  cursor.SetTableName(connection.File().filename().string());
  cursor.SetIndexName(index);
  cursor.Open();
  std::map<std::int64_t, size_t> rank;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) rank.emplace(cursor.GetBookmark(), rank.size());
  cursor.Close();
  std::stable_sort(rows.begin(), rows.end(), [&](const SqlRow& a, const SqlRow& b) { return rank[a.id] < rank[b.id]; });
}

// The statements that create a table and its indexes, read from its empty
// template file.
std::vector<std::string> TemplateStatements(const fs::path& templateFile) {
  std::error_code error;
  if (!fs::is_regular_file(templateFile, error)) Fail(templateFile, "the template table is missing");
  sqlite3* db = nullptr;
  std::vector<std::string> statements;
  std::string failure;
  if (sqlite3_open_v2(templateFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    const char* sql =
        "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY type <> 'table', rowid";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db);
    } else {
      failure = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
  } else {
    failure = db ? sqlite3_errmsg(db) : "cannot open";
  }
  sqlite3_close(db);
  if (!failure.empty()) Fail(templateFile, "cannot read the template table: " + failure);
  if (statements.empty()) Fail(templateFile, "the template holds no table");
  return statements;
}

// Puts a CREATE statement into the schema the connection serves the table
// under (an attached file's schema; nothing for the connection's own file).
std::string InSchema(const TableConnection& connection, const std::string& statement) {
  std::string qualified = connection.QualifiedName();
  size_t dot = qualified.rfind("\".\"");
  if (dot == std::string::npos) return statement;
  std::string schema = qualified.substr(0, dot + 2);  // "\"joined1\"."
  for (const char* head : {"CREATE TABLE ", "CREATE UNIQUE INDEX ", "CREATE INDEX "}) {
    std::string prefix = head;
    if (statement.size() > prefix.size() && SameName(statement.substr(0, prefix.size()), prefix))
      return statement.substr(0, prefix.size()) + schema + statement.substr(prefix.size());
  }
  return statement;
}

// Replaces the table by the empty one of its template. Only inside the
// caller's transaction.
void RecreateTable(TableConnection& connection, const std::vector<std::string>& statements) {
  connection.Exec("DROP TABLE " + connection.QualifiedName());
  for (const std::string& statement : statements) connection.Exec(InSchema(connection, statement));
}

void Insert(TableConnection& connection, const std::vector<std::string>& columns, const std::vector<SqlValue>& values) {
  std::string sql = "INSERT INTO " + connection.QualifiedName() + " (";
  std::string marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", \"" : "\"") + columns[i] + "\"";
    marks += i ? ", ?" : "?";
  }
  sqlite3_stmt* statement = connection.Prepare(sql + ") VALUES (" + marks + ")");
  for (size_t i = 0; i < values.size(); ++i) BindSql(statement, static_cast<int>(i) + 1, values[i]);
  connection.StepToDone(statement);
}

// A commit over several files writes a super-journal beside the host file
// ("FeeType.db-mj1A2B3C4D"). When the commit fails while writing it, the
// engine leaves it behind; once no journal of the files remains, nothing
// refers to it any more.
void RemoveStaleSuperJournals(const fs::path& host, const std::vector<fs::path>& files) {
  std::error_code error;
  for (const fs::path& file : files)
    if (fs::exists(file.string() + "-journal", error) || error) return;
  const std::string prefix = host.filename().string() + "-mj";
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(host.parent_path(), error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().rfind(prefix, 0) == 0) stale.push_back(it->path());
  for (const fs::path& file : stale) fs::remove(file, error);
}

}  // namespace

TableUpgrade::TableUpgrade() : PresentNoText(StringText(strNo)), FeeMethodHourText(StringText(strFeeMethodHour)) {}

fs::path TableUpgrade::TemplateFolder() const { return ProgramFolder / DATABASE_TEMPLATE_FOLDER; }

void TableUpgrade::UpgradeTables() {
  UpgradeDelegateTables();
  UpgradeOrganisationTables();
  UpgradeFeeTables();
  UpgradeSeatingTables();
  UpgradeAgendaTables();
  EnsurePhoneBookTable();
  EnsureAudioSettingsTable();
}

template <typename Step>
void TableUpgrade::VisitDatabases(const std::string& tableFile, bool backupAlways, Step step) {
  DatabaseFolders folders(DatabaseLocations{});
  folders.DataRoot = DataRoot;
  folders.DatabaseList = DatabaseList;
  for (std::int32_t i = 0; i < folders.DatabaseCount(); ++i) {
    fs::path folder = folders.FolderOf(i);
    std::error_code error;
    // An entry leading out of the data root, or a database whose folder is
    // gone, has nothing to upgrade; the database set-up reports those.
    if (folder.empty() || !fs::is_directory(folder, error)) continue;
    bool upgraded = step(folder);
    fs::path backup = paths::JoinStored(folder, BACKUP_FOLDER);
    if ((backupAlways || upgraded) && fs::is_regular_file(backup / tableFile, error)) step(backup);
  }
}

void TableUpgrade::UpgradeDelegateTables() {
  VisitDatabases(kDelegateFile, true, [this](const fs::path& folder) { return UpgradeDelegateFolder(folder); });
}
void TableUpgrade::UpgradeOrganisationTables() {
  VisitDatabases(kOrganisationFile, true, [this](const fs::path& folder) { return UpgradeOrganisationFolder(folder); });
}
void TableUpgrade::UpgradeFeeTables() {
  VisitDatabases(kFeeTypeFile, false, [this](const fs::path& folder) { return UpgradeFeeFolder(folder); });
}
void TableUpgrade::UpgradeSeatingTables() {
  VisitDatabases(kSeatingFile, false, [this](const fs::path& folder) { return UpgradeSeatingFolder(folder); });
}
void TableUpgrade::UpgradeAgendaTables() {
  VisitDatabases(kAgendaFile, false, [this](const fs::path& folder) { return UpgradeAgendaFolder(folder); });
}

bool TableUpgrade::UpgradeDelegateFolder(const fs::path& folder) {
  const fs::path file = folder / kDelegateFile;
  const fs::path keep = paths::JoinStored(folder, kDelegateKeepFolder);
  TableSession session("Upgrade");
  Held delegates(session, file);
  bool changed = false;
  if (!HasField(*delegates, "IDNumber")) {
    CheckKnownColumns(*delegates, {"Function"});
    KeepCopies copies;
    copies.Make(file, keep, true);
    TableTransaction transaction(*delegates);
    delegates->Exec("ALTER TABLE DELEGATE ADD IDNumber INTEGER");
    delegates->Exec("ALTER TABLE DELEGATE ADD Present CHAR(16)");
    delegates->Exec("CREATE INDEX byIDNumber ON DELEGATE(IDNumber)");
    sqlite3_stmt* update = delegates->Prepare("UPDATE DELEGATE SET IDNumber = 0, Present = ?");
    BindSql(update, 1, PresentNoText.empty() ? SqlValue{} : SqlValue{PresentNoText});
    delegates->StepToDone(update);
    transaction.Commit();
    copies.Done();
    delegates->ReloadLayout();
    changed = true;
  }
  if (!delegates->FindIndex("byOrgFuncOrd")) {
    CheckKnownColumns(*delegates, {"Function"});
    KeepCopies copies;
    copies.Make(file, keep, true);
    TableTransaction transaction(*delegates);
    delegates->Exec("ALTER TABLE DELEGATE ADD DelFunction CHAR(40)");
    delegates->Exec("UPDATE DELEGATE SET DelFunction = Function");
    delegates->Exec("CREATE INDEX byOrgFuncOrd ON DELEGATE(Organisation, DelFunction, OrderNumber)");
    delegates->Exec("CREATE INDEX byVoteResultSeatNumber ON DELEGATE(VoteResultSeatNumber)");
    transaction.Commit();
    copies.Done();
    delegates->ReloadLayout();
    changed = true;
  }
  return changed;
}

bool TableUpgrade::UpgradeOrganisationFolder(const fs::path& folder) {
  TableSession session("Upgrade");
  Held organisations(session, folder / kOrganisationFile);
  if (HasField(*organisations, "GroupTime")) return false;
  CheckKnownColumns(*organisations);
  TableTransaction transaction(*organisations);
  organisations->Exec("ALTER TABLE ORGANISATION ADD GroupTime INTEGER");
  organisations->Exec("UPDATE ORGANISATION SET GroupTime = 0");
  organisations->Exec("ALTER TABLE ORGANISATION ADD GroupColor INTEGER");
  organisations->Exec("UPDATE ORGANISATION SET GroupColor = 0");
  transaction.Commit();
  return true;
}

bool TableUpgrade::UpgradeAgendaFolder(const fs::path& folder) {
  TableSession session("Upgrade");
  Held agenda(session, folder / kAgendaFile);
  if (HasField(*agenda, "VotingYesDescription")) return false;
  CheckKnownColumns(*agenda);
  TableTransaction transaction(*agenda);
  agenda->Exec("ALTER TABLE AGENDA ADD VotingYesDescription CHAR(16)");
  agenda->Exec("ALTER TABLE AGENDA ADD VotingNoDescription CHAR(16)");
  transaction.Commit();
  return true;
}

// The fee tables are rebuilt from their templates: the fee types get new
// identities in name order, each keeps its fee steps, and every delegate's
// FeeID (a fee-type identity) follows its type to the new identity. The
// three files are attached to one connection and commit together.
bool TableUpgrade::UpgradeFeeFolder(const fs::path& folder) {
  const fs::path typeFile = folder / kFeeTypeFile;
  const fs::path feeFile = folder / kFeeFile;
  const fs::path delegateFile = folder / kDelegateFile;
  {
    TableSession probe("Upgrade");
    Held types(probe, typeFile);
    if (HasField(*types, "FeeMethod")) return false;
    CheckKnownColumns(*types);
  }
  const std::vector<std::string> typeTemplate = TemplateStatements(TemplateFolder() / kFeeTypeFile);
  const std::vector<std::string> feeTemplate = TemplateStatements(TemplateFolder() / kFeeFile);

  std::error_code error;
  const bool withDelegates = fs::is_regular_file(delegateFile, error);
  try {
    RebuildFees(folder, typeTemplate, feeTemplate, withDelegates);
  } catch (...) {
    RemoveStaleSuperJournals(typeFile, {typeFile, feeFile, delegateFile});
    throw;
  }
  return true;
}

void TableUpgrade::RebuildFees(const fs::path& folder, const std::vector<std::string>& typeTemplate,
                               const std::vector<std::string>& feeTemplate, bool withDelegates) {
  const fs::path typeFile = folder / kFeeTypeFile;
  const fs::path feeFile = folder / kFeeFile;
  const fs::path delegateFile = folder / kDelegateFile;
  TableSession session("Upgrade");
  session.Join(typeFile, feeFile);
  if (withDelegates) session.Join(typeFile, delegateFile);
  Held types(session, typeFile);
  Held fees(session, feeFile);
  std::unique_ptr<Held> delegates;
  if (withDelegates) delegates = std::make_unique<Held>(session, delegateFile);
  CheckKnownColumns(*fees);

  KeepCopies copies;
  const fs::path keep = paths::JoinStored(folder, kFeeKeepFolder);
  copies.Make(typeFile, keep, false);
  copies.Make(feeFile, keep, false);

  TableTransaction transaction(*types);
  std::vector<SqlRow> oldTypes = ReadRows(*types, {"FeeTypeID", "FeeName"});
  SortByIndex(session, *types, "byFeeName", oldTypes);
  std::vector<SqlRow> oldFees = ReadRows(*fees, {"FeeTypeID", "FeeAmount", "FeeTime"});
  // Cached statements would hold the old tables open.
  types->ReloadLayout();
  fees->ReloadLayout();

  RecreateTable(*types, typeTemplate);
  RecreateTable(*fees, feeTemplate);
  const SqlValue method = FeeMethodHourText.empty() ? SqlValue{} : SqlValue{FeeMethodHourText};
  std::map<std::int64_t, std::int64_t> newIdentity;
  for (const SqlRow& type : oldTypes) {
    Insert(*types, {"FeeName", "FeeMethod"}, {type.values[1], method});
    const std::int64_t id = sqlite3_last_insert_rowid(types->Handle());
    const auto* oldId = std::get_if<std::int64_t>(&type.values[0]);
    if (!oldId) continue;  // a type without identity owns no fee steps
    newIdentity[*oldId] = id;
    for (const SqlRow& fee : oldFees)
      if (fee.values[0] == type.values[0])
        Insert(*fees, {"FeeTypeID", "FeeAmount", "FeeTime"}, {id, fee.values[1], fee.values[2]});
  }

  if (delegates) {
    TableConnection& d = **delegates;
    if (HasField(d, "FeeID")) {
      std::vector<SqlRow> rows = ReadRows(d, {"FeeID"});
      sqlite3_stmt* update = d.Prepare("UPDATE " + d.QualifiedName() + " SET FeeID = ? WHERE rowid = ?");
      for (const SqlRow& row : rows) {
        const auto* oldId = std::get_if<std::int64_t>(&row.values[0]);
        if (!oldId || *oldId <= 0) continue;  // no fee type
        auto found = newIdentity.find(*oldId);
        // A delegate on a fee type that no longer existed keeps having none,
        // rather than landing on whichever new type got that number.
        BindSql(update, 1, found == newIdentity.end() ? SqlValue{} : SqlValue{found->second});
        BindSql(update, 2, row.id);
        d.StepToDone(update);
      }
    }
  }
  transaction.Commit();
  copies.Done();
}

// The seating table is rebuilt from its template: every seat keeps its
// values and gets the camera preset equal to its seat number.
bool TableUpgrade::UpgradeSeatingFolder(const fs::path& folder) {
  const fs::path file = folder / kSeatingFile;
  TableSession session("Upgrade");
  Held seats(session, file);
  if (HasField(*seats, "CameraPreset")) return false;
  CheckKnownColumns(*seats);
  const std::vector<std::string> seatTemplate = TemplateStatements(TemplateFolder() / kSeatingFile);

  KeepCopies copies;
  copies.Make(file, paths::JoinStored(folder, kDelegateKeepFolder), false);

  TableTransaction transaction(*seats);
  const std::vector<std::string> columns{"SeatNumber", "OrdinaryDelegateID", "DelegateID", "Present",
                                         "Voting",     "DelegateUnitID"};
  std::vector<SqlRow> rows = ReadRows(*seats, columns);
  SortByIndex(session, *seats, "bySeatNumber", rows);
  seats->ReloadLayout();
  RecreateTable(*seats, seatTemplate);
  std::vector<std::string> newColumns = columns;
  newColumns.push_back("CameraPreset");
  for (SqlRow& row : rows) {
    row.values.push_back(row.values[0]);
    Insert(*seats, newColumns, row.values);
  }
  transaction.Commit();
  copies.Done();
  return true;
}

void TableUpgrade::EnsurePhoneBookTable() { EnsureTable(kPhoneBookFile); }
void TableUpgrade::EnsureAudioSettingsTable() { EnsureTable(kAudioSettingsFile); }

// A table missing from the open database is copied from the templates,
// written whole under a temporary name first.
void TableUpgrade::EnsureTable(const std::string& tableFile) {
  if (DatabaseFolder.empty()) return;
  const fs::path file = DatabaseFolder / tableFile;
  std::error_code error;
  if (fs::exists(file, error)) return;
  const fs::path source = TemplateFolder() / tableFile;
  const fs::path temporary = DatabaseFolder / ("." + tableFile + ".new");
  fs::remove(temporary, error);
  if (fs::copy_file(source, temporary, error)) fs::rename(temporary, file, error);
  if (error) {
    std::string reason = error.message();
    fs::remove(temporary, error);
    Fail(file, "cannot copy the empty table from " + source.string() + ": " + reason);
  }
}

}  // namespace vandrel
