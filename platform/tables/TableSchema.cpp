/*
 * Turns a table definition into CREATE statements and runs them in a new SQLite file.
 * CreateTableFile joins the statements into one script with a single transaction, and on failure
 * closes the database, removes the file and throws. Names enter the SQL through QuotedSqlName.
 */
#include "platform/tables/TableSchema.h"

#include <sqlite3.h>

#include "platform/tables/TableEngine.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

// The kind of a field that its storage type alone does not tell; the layer
// reads it back from the table's own declaration.
const char* KindComment(FieldType type) {
  // SQLite keeps the column list as written, comments included, so the mark lasts as long as the
  // table.
  switch (type) {
    case FieldType::SmallInt: return " /* Short */";
    case FieldType::Time: return " /* Time */";
    case FieldType::Currency: return " /* Money */";
    default: return "";
  }
}
}  // namespace

std::string TableNameOfFile(const std::string& fileName) { return fs::path(fileName).stem().string(); }

std::string TableDef::TableName() const { return TableNameOfFile(fileName); }

std::string DeclaredType(const FieldDef& field) {
  switch (field.type) {
    // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY.
    case FieldType::AutoInc: return "INTEGER";
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Time:
    case FieldType::Boolean: return "INTEGER";
    case FieldType::Float:
    case FieldType::Currency: return "REAL";
    case FieldType::String: return "VARCHAR(" + std::to_string(field.size) + ")";
    case FieldType::Blob: return "BLOB";
    default: return "TEXT";
  }
}

std::vector<std::string> CreateTableStatements(const TableDef& def) {
  std::string table = QuotedSqlName(def.TableName());
  std::string sql = "CREATE TABLE " + table + " (";
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& field = def.fields[i];
    if (i > 0) sql += ", ";
    sql += QuotedSqlName(field.name) + " " + DeclaredType(field);
    if (field.type == FieldType::AutoInc) sql += " PRIMARY KEY AUTOINCREMENT";
    if (field.required && field.type != FieldType::AutoInc) sql += " NOT NULL";
    sql += KindComment(field.type);
  }
  sql += ")";
  std::vector<std::string> statements{sql};
  for (const IndexDef& index : def.indexes) {
    std::string create = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    create += QuotedSqlName(index.name) + " ON " + table + " (";
    for (size_t i = 0; i < index.fields.size(); ++i) {
      if (i > 0) create += ", ";
      create += QuotedSqlName(index.fields[i]);
      // SQLite's NOCASE folds ASCII letters only: a unique index takes abc and ABC as duplicates,
      // but not é and É.
      if (index.caseInsensitive) create += " COLLATE NOCASE";
    }
    statements.push_back(create + ")");
  }
  return statements;
}

void CreateTableFile(const fs::path& folder, const TableDef& def) {
  fs::path file = folder / def.fileName;
  std::string name = "Table '" + def.TableName() + "' (" + file.string() + "): ";
  std::error_code error;
  if (fs::exists(file, error)) throw DatabaseError(name + "the file exists already");
  sqlite3* db = nullptr;
  PrepareTableEngine();
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string failure;
  if (rc == SQLITE_OK) {
    // The journal mode comes before BEGIN because SQLite does not change it inside a transaction.
    std::string sql = "PRAGMA journal_mode=DELETE; BEGIN;";
    for (const std::string& statement : CreateTableStatements(def)) sql += statement + ";";
    sql += "COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      failure = message ? message : "cannot create the table";
      sqlite3_free(message);
    }
  } else {
    failure = db ? sqlite3_errmsg(db) : "cannot create the file";
  }
  // A failed open usually leaves a handle to close as well, and closing null does nothing. Closing
  // also rolls back a transaction the script left open, before the file is removed.
  sqlite3_close(db);
  if (!failure.empty()) {
    fs::remove(file, error);
    throw DatabaseError(name + failure);
  }
}

// SQL reads a doubled quote inside a quoted name as one, so a"b becomes "a""b" and cannot end the
// name early.
std::string QuotedSqlName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace vandrel
