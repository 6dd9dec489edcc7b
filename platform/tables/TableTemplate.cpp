/*
 * Reads the CREATE statements out of a template database's own schema table. Open collects them in
 * a local result and the first error text in failure, closes the database, and only then throws,
 * so no handle leaks and no partial list is returned.
 */
#include "platform/tables/TableTemplate.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/tables/Dataset.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {
[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw DatabaseError("Table '" + TableNameOfFile(file.filename().string()) + "' (" + file.string() + "): " + what);
}
}  // namespace

TableTemplate TableTemplate::Open(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) Fail(file, "the template table is missing");
  TableTemplate result;
  result.file_ = file;
  sqlite3* db = nullptr;
  std::string failure;
  PrepareTableEngine();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    // SQLite's automatic indexes have no sql text, and sqlite_ names such as sqlite_sequence are
    // its own and cannot be created by statement. The underscore is escaped because LIKE takes it
    // as a wildcard. The type test gives 0 for tables and 1 for the rest, which puts tables first.
    const char* sql =
        "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY type <> 'table', rowid";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        result.statements_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db);
    } else {
      failure = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
  } else {
    failure = db ? sqlite3_errmsg(db) : "cannot open";
  }
  sqlite3_close(db);
  if (!failure.empty()) Fail(file, "cannot read the template table: " + failure);
  if (result.statements_.empty()) Fail(file, "the template holds no table");
  return result;
}

}  // namespace vandrel
